// The manual's control lists against the panels: every model record has its panel, panel art and list; every
// name a list gives is a caption printed on that panel, every control a player works is listed, the ranges
// are what the panels' value labels write, and what a line says a control cuts or lifts is what the model's
// processor does.

#include "EditorTestSupport.h"
#include "art/ArtCatalogue.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "manual/PanelControlLists.h"
#include "models/bossge7/BossGE7.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/reverb/PlateReverb.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_dsp/delays/DelayLine.h"
#include "views/ViewsFixture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <vector>

using Kavaro::Model;

namespace
{
/** The captions printed on the panel art of an archive (of one image of it, when named). */
std::set<std::string> captionsOf(const std::string& archive, const std::string& image = {})
{
    std::set<std::string> captions;
    for (const auto& entry : KavaroArt::catalogue())
        if (entry.archive == archive && entry.kind == KavaroArt::Kind::Panel &&
            (image.empty() || entry.name == image))
            for (const auto& caption : entry.captions)
                captions.insert(caption.text);
    return captions;
}

std::set<std::string> captionsOf(Model::Value model)
{
    return captionsOf(Model::getDescriptor(model)->name.toStdString());
}

/** The list items of the manual's text for the model's panel. */
juce::StringArray itemsOf(Model::Value model, const KavaroModule::Instance& instance,
                          KavaroModuleEditor& panel)
{
    juce::StringArray items;
    for (const auto& line :
         juce::StringArray::fromLines(ManualControls::controlListOf(model, panel, instance)))
        if (line.startsWith("- "))
            items.add(line);
    return items;
}
} // namespace

// Every model record has the parts the window and the manual build on it: the panel the window registers,
// panel art with captions, and the manual's list of the panel's controls with the caption under its picture.
TEST(ManualControlLists, EveryModelRecordHasItsPanelArtCaptionsAndList)
{
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        const std::unique_ptr<KavaroModuleEditorHandle> handle = ModuleEditors::make(record.model);
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(ModuleEditorHandle::editorOf(handle.get()), nullptr);
        EXPECT_FALSE(captionsOf(record.name).empty()) << "no panel art with captions";
        EXPECT_FALSE(ManualControls::controlsOf(record.model).empty()) << "no list of controls";
        EXPECT_FALSE(ManualControls::pictureCaptionOf(record.model).isEmpty()) << "no picture caption";
    }
}

// The manual lists each control its panel's table gives a sentence, once, in the order the manual gives (a
// row left out of that order, or named twice, would drop or repeat a line).
TEST(ManualControlLists, ListEachDescribedRowOfThePanelsTableOnce)
{
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        const auto controls = ManualControls::controlsOf(record.model);
        size_t described = 0;
        for (const PanelControl& row : ModuleEditors::tableOf(record.model).controls)
        {
            if (row.manual.what == nullptr)
                continue;
            ++described;
            const auto lines = std::count_if(controls.begin(), controls.end(),
                                             [&row](const ManualControls::Control& control)
                                             { return control.what == row.manual.what; });
            EXPECT_EQ(lines, 1) << row.name;
        }
        EXPECT_EQ(controls.size(), described);
    }
}

TEST(ManualControlLists, NameEveryControlByACaptionOfItsPanel)
{
    for (int m = 0; m < Model::numModels; ++m)
    {
        const auto model = static_cast<Model::Value>(m);
        SCOPED_TRACE(Model::getDescriptor(model)->name.toStdString());
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const std::set<std::string> captions = captionsOf(model);
        ASSERT_FALSE(captions.empty());

        const juce::StringArray items = itemsOf(model, *instance, panel);
        ASSERT_FALSE(items.isEmpty());
        for (const auto& item : items)
            EXPECT_EQ(captions.count(ManualControls::nameInLine(item).toStdString()), 1u) << item;

        // Each parameter a player sets through an enabled control of the panel has its line.
        const std::vector<int> listed = ManualControls::listedParameters(model);
        for (juce::Component* child : panel.getChildren())
            if (const int parameter = panel.getBinding(*child);
                parameter >= 0 && child->isEnabled() && dynamic_cast<juce::Label*>(child) == nullptr)
            {
                EXPECT_NE(std::find(listed.begin(), listed.end(), parameter), listed.end())
                    << instance->getProcessor(0).getParameterName(parameter).toStdString();
            }
    }
}

// The lines the panels used to contradict: captions where parameter names stood, and the value labels' own
// units and ends instead of bare 0 to 1.
TEST(ManualControlLists, GiveTheRangesTheValueLabelsWrite)
{
    struct Case
    {
        Model::Value model;
        const char* line;
    };
    const Case cases[] = {
        {Model::DigitalDelay, "- MIX: 0.0 % to 100.0 %. "},
        {Model::DigitalDelay, "- TIME (SYNC on): 1/32 T to 2 D. "},
        {Model::MaxonApex, "- DRIVE: 0.0 to 10.0. "},
        {Model::MaxonApex, "- LEVEL: 0.0 to 10.0. "},
        {Model::DigitalReverb, "- PRE DELAY: 5 ms to 200 ms. "},
        {Model::BossGE7, "- LEVEL: -15.0 dB to 15.0 dB. "},
        {Model::DidurarivOvizudAvurazoro, "- SHARP CAP: three positions. "},
        {Model::DidurarivOvizudAvurazoro, "- MODE (lead): crunch or lead. "},
        {Model::VudaveDuzeder, "- CH 2: Plays channel 2"},
    };
    for (const Case& c : cases)
    {
        auto instance = EditorTest::makeInstance(c.model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const juce::String text = ManualControls::controlListOf(c.model, panel, *instance);
        EXPECT_TRUE(text.contains(juce::String("\n") + c.line) || text.startsWith(c.line)) << c.line << "\n"
                                                                                           << text;
        EXPECT_FALSE(text.contains("Status: 0 to 1"));
    }
}

// The reverb's settings that no knob sets are named as stored without a control, and only those.
TEST(ManualControlLists, NameTheStoredSettingsWithoutAControl)
{
    auto instance = EditorTest::makeInstance(Model::DigitalReverb);
    KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
    const juce::String text = ManualControls::controlListOf(Model::DigitalReverb, panel, *instance);
    const juce::String hidden = text.fromFirstOccurrenceOf("without a control on the panel: ", false, false);
    for (const char* name : {"\"Input Level\"", "\"Output Level\"", "\"Dry Level\"", "\"Early Reflections\"",
                             "\"Damping\"", "\"Density\"", "\"Tail Spillover\""})
        EXPECT_TRUE(hidden.contains(name)) << name;
    for (const char* name : {"\"Wet Level\"", "\"Pre Delay\"", "\"Time\"", "\"Status\""})
        EXPECT_FALSE(hidden.contains(name)) << name;
}

// The settings a preset stores without a control are told in a player's words, each with the name the preset
// stores it under in quotes after them: the lists used to give the bare names ("Ch1 Volume", "Circuit Mode").
TEST(ManualControlListsFaults, TellTheStoredSettingsInWords)
{
    const std::regex item(R"([a-z][^"]* \("[A-Za-z0-9 ]+"\))");
    int told = 0;
    for (int m = 0; m < Model::numModels; ++m)
    {
        const auto model = static_cast<Model::Value>(m);
        SCOPED_TRACE(Model::getDescriptor(model)->name.toStdString());
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const juce::String text = ManualControls::controlListOf(model, panel, *instance);
        const juce::String hidden =
            text.fromFirstOccurrenceOf("without a control on the panel: ", false, false)
                .upToFirstOccurrenceOf(".\n", false, false);
        if (hidden.isEmpty())
            continue;
        for (const auto& setting : juce::StringArray::fromTokens(hidden, ";", ""))
        {
            EXPECT_TRUE(std::regex_match(setting.trim().toStdString(), item)) << setting;
            ++told;
        }
    }
    // The three amplifiers' and the two time effects' settings.
    EXPECT_GE(told, 19);
}

// The cabinet view's list names its controls by the view's captions, with the ranges its value labels and
// its level slider's text box write.
TEST(ManualControlLists, NameTheCabinetViewsControlsByItsCaptions)
{
    ViewsTest::Application app;
    CabinetComponent view(app.application(), "CabinetView");
    const std::set<std::string> captions = captionsOf("Commons", "CabinetView.png");
    ASSERT_FALSE(captions.empty());
    const juce::String text = ManualControls::cabinetControlListOf(view);
    juce::StringArray names;
    for (const auto& line : juce::StringArray::fromLines(text))
        if (line.startsWith("- "))
            names.add(ManualControls::nameInLine(line));
    for (const auto& name : names)
        EXPECT_EQ(captions.count(name.toStdString()), 1u) << name;
    // Every caption of the view is listed once.
    EXPECT_EQ(static_cast<size_t>(names.size()), captions.size());
    for (const char* line : {"- HIGH PASS: 10 Hz to 400 Hz. ", "- LEVEL: -18.0 dB to 18.0 dB. "})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text;
}

namespace
{
/** The gain in dB of the processor at the frequency: a sine of small amplitude (each model stays linear
    there) played for a second (or the seconds given), its last half compared with the input under a Hann
   window. */
double gainDb(KavaroModule::Instance::Processor& processor, double hz, double seconds = 1.0)
{
    const double rate = processor.getSampleRate();
    const int length = static_cast<int>(seconds * rate);
    const int start = length / 2;
    std::vector<double> in(static_cast<size_t>(length)), out(in.size(), 0.0);
    for (int n = 0; n < length; ++n)
        in[static_cast<size_t>(n)] = 0.01 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * n / rate);
    processor.resetMemory();
    processor.processMono(in.data(), out.data(), length);
    std::complex<double> input, output;
    for (int n = start; n < length; ++n)
    {
        const double window =
            0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * (n - start) / (length - start));
        const auto turn = std::polar(window, -2.0 * juce::MathConstants<double>::pi * hz * n / rate);
        input += in[static_cast<size_t>(n)] * turn;
        output += out[static_cast<size_t>(n)] * turn;
    }
    return 20.0 * std::log10(std::abs(output) / std::abs(input));
}

/** The frequency in Hz a fader's caption names ("100", "1.6k", "16K"), or 0 for any other caption. */
double faderHz(const juce::String& caption)
{
    const juce::String number = caption.trimCharactersAtEnd("kK");
    if (number.isEmpty() || !number.containsOnly("0123456789."))
        return 0.0;
    return number.getDoubleValue() * (number.length() < caption.length() ? 1000.0 : 1.0);
}

/** The processor's gain at the frequency with the parameter at the value, the others as they were. */
double gainDbAt(KavaroModule::Instance::Processor& processor, int parameter, float value, double hz,
                double seconds = 1.0)
{
    const float before = processor.getParameterValue(parameter);
    processor.setParameterValue(parameter, value);
    const double db = gainDb(processor, hz, seconds);
    processor.setParameterValue(parameter, before);
    return db;
}
} // namespace

// Where a line of the lists says that a control cuts, lifts or boosts, the model's processor does so at the
// frequency named: "Cuts" loses gain there as the control turns up, "Lifts" and "boosts" gain it, and
// "Boosts or cuts" lifts above the middle setting and cuts below it. The faders of a panel whose paragraph
// says "The faders boost a band at the top and cut it at the bottom" are held to that at their own
// frequencies. Each such word of a line has its claim: none stands unmeasured.
TEST(ManualControlLists, CutAndLiftWhereTheirProcessorsDo)
{
    // A change of at least this much counts as a cut or a lift: well above what a fixed network's ripple
    // gives, well below what any of these controls does at its ends.
    constexpr double least = 0.5;
    const std::regex verb(R"(\b(cuts|lifts|boosts)\b)", std::regex::icase);
    int measured = 0;
    for (int m = 0; m < Model::numModels; ++m)
    {
        const auto model = static_cast<Model::Value>(m);
        const auto controls = ManualControls::controlsOf(model);
        if (controls.empty())
            continue;
        SCOPED_TRACE(Model::getDescriptor(model)->name.toStdString());
        auto instance = EditorTest::makeInstance(model);
        auto& processor = instance->getProcessor(0);
        // The footswitch on, so that the processor plays rather than passes the signal by.
        for (int i = 0; i < processor.getNumParameters(); ++i)
            if (processor.getParameterName(i).toStdString() == "Status")
                processor.setParameterValue(i, 1.0f);
        const juce::String about(ManualControls::aboutOf(model));
        const bool fadersBoostAndCut =
            about.contains("The faders boost a band at the top and cut it at the bottom");

        for (const auto& control : controls)
        {
            SCOPED_TRACE(control.caption);
            std::vector<ManualControls::Claim> claims;
            std::string rest = control.what;
            for (const auto& claim : control.claims)
                if (claim.words != nullptr)
                {
                    claims.push_back(claim);
                    // The claim's words are the line's own; what they cover leaves the line.
                    const auto at = rest.find(claim.words);
                    ASSERT_NE(at, std::string::npos) << claim.words;
                    rest.erase(at, std::strlen(claim.words));
                }
            EXPECT_FALSE(std::regex_search(rest, verb)) << "a word without its claim in: " << control.what;
            if (claims.empty() && fadersBoostAndCut && faderHz(control.caption) > 0.0)
                claims.push_back({"Boosts or cuts", faderHz(control.caption)});

            for (const auto& claim : claims)
            {
                const juce::String words = juce::String(claim.words).toLowerCase();
                const double low = gainDbAt(processor, control.parameter, 0.0f, claim.hz);
                const double high = gainDbAt(processor, control.parameter, 1.0f, claim.hz);
                SCOPED_TRACE(words.toStdString() + " at " + std::to_string(claim.hz) +
                             " Hz: " + std::to_string(low) + " dB down, " + std::to_string(high) + " dB up");
                if (words.contains(" or "))
                {
                    const double middle = gainDbAt(processor, control.parameter, 0.5f, claim.hz);
                    EXPECT_GE(high - middle, least) << middle;
                    EXPECT_GE(middle - low, least) << middle;
                }
                else if (words.startsWith("cut"))
                    EXPECT_GE(low - high, least);
                else
                    EXPECT_GE(high - low, least);
                ++measured;
            }
        }
    }
    // The equalisers' faders, their extras and the boost's knobs.
    EXPECT_GE(measured, 23);
}

namespace
{
/** The user manual's source text. */
juce::String manualText()
{
    return juce::File(KAVARO_USER_MANUAL_SOURCE).loadFileAsString();
}

/** The processor with its footswitch on, so that it plays rather than passes the signal by. */
KavaroModule::Instance::Processor& playing(KavaroModule::Instance& instance)
{
    auto& processor = instance.getProcessor(0);
    for (int i = 0; i < processor.getNumParameters(); ++i)
        if (processor.getParameterName(i).toStdString() == "Status")
            processor.setParameterValue(i, 1.0f);
    return processor;
}

/** An instance of the model playing its wet signal alone, with the knob of its panel bound to the parameter.
 */
struct WetOnly
{
    std::unique_ptr<KavaroModule::Instance> instance;
    juce::Slider* knob = nullptr; // null when no knob is bound to the parameter
};

/** The model's instance with its dry level at 0 and its wet level at 1, once the panel's control list is
    checked for the words; the knob is the panel's slider bound to the parameter. */
WetOnly wetOnlyWithKnob(Model::Value model, int dryParameter, int wetParameter, const char* words,
                        int parameter)
{
    WetOnly made{EditorTest::makeInstance(model)};
    KavaroModuleEditor& panel = EditorTest::panelOf(*made.instance);
    EXPECT_TRUE(ManualControls::controlListOf(model, panel, *made.instance).contains(words));
    for (juce::Component* child : panel.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*>(child);
            slider != nullptr && panel.getBinding(*child) == parameter)
            made.knob = slider;
    if (made.knob != nullptr)
    {
        auto& processor = playing(*made.instance);
        processor.setParameterValue(dryParameter, 0.0f);
        processor.setParameterValue(wetParameter, 1.0f);
    }
    return made;
}

/** The most the control moves the gain from the setting from to the setting to, at a frequency between low
    and high (a grid of 25 steps a third of an octave apart at most, so that a band's peak is found
    within a few hundredths of a dB). */
double furthestMove(KavaroModule::Instance::Processor& processor, int parameter, float from, float to,
                    double low, double high)
{
    const int steps = low == high ? 1 : 25;
    double furthest = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double hz = low * std::pow(high / low, steps == 1 ? 0.0 : i / (steps - 1.0));
        const double moved =
            gainDbAt(processor, parameter, to, hz) - gainDbAt(processor, parameter, from, hz);
        furthest = std::max(furthest, std::abs(moved));
    }
    return furthest;
}
} // namespace

// Each boost, cut and level range the manual states in words for an equaliser's controls is what the model
// does: the faders at their ends against their middle, at the peak of each band (searched around the band's
// own frequency) or at the frequency the words name. The manual once said "up to 12 dB" for the ten bands
// (they reach about 10.5) and "up to 15 dB" for the seven (about 17.8).
TEST(ManualRangesFaults, StateWhatTheEqualisersMeasure)
{
    using GE7 = Pyravin::BossGE7;
    using GEQ = Pyravin::MarrowindGEQ10;
    struct Case
    {
        Model::Value model;
        const char* words; // as the manual or the panel's list writes them
        int firstParameter, count;
        double hz; // the first band's (each next an octave up), searched over 0.7 to 1.4 times it
        bool search;
        bool cuts; // a cut as well as a boost: from the middle to each end; else from the bottom to the top
        double least, most;
    };
    const Case cases[] = {
        {Model::BossGE7, "by up to about 18 dB at its centre", GE7::firstBandParameter, 6, 100.0, true, true,
         17.3, 18.3},
        {Model::BossGE7, "about 12 dB at 6.4 kHz", GE7::firstBandParameter + 6, 1, 6400.0, false, true, 11.4,
         12.4},
        {Model::BossGE7, "louder or quieter by up to about 14 dB", GE7::levelParameter, 1, 1000.0, false,
         true, 13.6, 14.6},
        {Model::MarrowindGEQ10, "by up to about 10.5 dB at its centre", GEQ::firstBandParameter, 9, 31.2,
         true, true, 10.0, 10.8},
        {Model::MarrowindGEQ10, "about 10 dB at 16 kHz", GEQ::firstBandParameter + 9, 1, 16000.0, false, true,
         9.5, 10.5},
        {Model::MarrowindGEQ10, "- LEVEL: -12.0 dB to 12.0 dB.", GEQ::levelParameter, 1, 1000.0, false, true,
         11.9, 12.1},
        {Model::MarrowindGEQ10, "by up to about 16.4 dB", GEQ::subLowsParameter, 1, 22.0, false, false, 15.9,
         16.9},
        {Model::MarrowindGEQ10, "around 6.3 kHz, where fizz sits, by about 7 dB", GEQ::highNotchParameter, 1,
         6300.0, false, false, 6.0, 8.0},
        {Model::MarrowindGEQ10, "cuts the fizz around 6.3 kHz by about 7 dB", GEQ::highNotchParameter, 1,
         6300.0, false, false, 6.0, 8.0},
        {Model::MarrowindGEQ10, "LEVEL sets the output, from -12 dB to +12 dB", GEQ::levelParameter, 1,
         1000.0, false, true, 11.9, 12.1},
        {Model::MarrowindGEQ10, "around 2.5 kHz a little (under 1 dB)", GEQ::highNotchParameter, 1, 2500.0,
         false, false, 0.1, 1.0},
    };
    const juce::String manual = manualText();
    ASSERT_TRUE(manual.isNotEmpty()) << KAVARO_USER_MANUAL_SOURCE;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        auto instance = EditorTest::makeInstance(c.model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const juce::String list = ManualControls::controlListOf(c.model, panel, *instance);
        EXPECT_TRUE(manual.contains(c.words) || list.contains(c.words)) << "the manual no longer says so";
        auto& processor = playing(*instance);
        for (int band = 0; band < c.count; ++band)
        {
            const double hz = c.hz * std::pow(2.0, band);
            const double low = c.search ? 0.7 * hz : hz, high = c.search ? 1.4 * hz : hz;
            const int parameter = c.firstParameter + band;
            const double boost = furthestMove(processor, parameter, c.cuts ? 0.5f : 0.0f, 1.0f, low, high);
            SCOPED_TRACE("band at " + std::to_string(hz) + " Hz: " + std::to_string(boost) + " dB up");
            EXPECT_GE(boost, c.least);
            EXPECT_LE(boost, c.most);
            if (c.cuts)
            {
                const double cut = furthestMove(processor, parameter, 0.5f, 0.0f, low, high);
                EXPECT_GE(cut, c.least) << cut << " dB down";
                EXPECT_LE(cut, c.most) << cut << " dB down";
            }
        }
    }
}

namespace
{
/** When, in ms, the effect's wet output first answers an impulse: the first sample above a hundredth of its
    loudest, over 2.5 s played in blocks of 256, after a second of silence in which a change of setting has
    passed whatever crossfade the effect makes of it. */
double onsetMs(KavaroModule::Instance::Processor& processor)
{
    const double rate = processor.getSampleRate();
    const int settle = static_cast<int>(rate), length = settle + static_cast<int>(2.5 * rate), block = 256;
    std::vector<double> in(static_cast<size_t>(length), 0.0), out(in.size(), 0.0);
    in[static_cast<size_t>(settle)] = 0.5;
    processor.setBlockSize(block);
    processor.resetMemory();
    for (int start = 0; start < length; start += block)
        processor.processMono(in.data() + start, out.data() + start, std::min(block, length - start));
    double loudest = 0.0;
    for (int n = settle; n < length; ++n)
        loudest = std::max(loudest, std::abs(out[static_cast<size_t>(n)]));
    for (int n = settle; n < length; ++n)
        if (std::abs(out[static_cast<size_t>(n)]) > 0.01 * loudest)
            return 1000.0 * (n - settle) / rate;
    return -1.0;
}
} // namespace

// The times the lists give for the delay's TIME and the reverb's PRE DELAY are when the first repeat and the
// reverb's tail come: an impulse through the wet path alone (the dry level, the wavering and the reverb's
// early reflections at 0, one repeat), the control at each end. The control's travel is the range's span; the
// shortest is the range's start plus what the effect's own path adds, as the line says.
TEST(ManualRangesFaults, StateTheTimesTheEffectsTake)
{
    using D = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;
    using R = Pyravin::PlateReverb;
    struct Case
    {
        Model::Value model;
        const char* words;
        int parameter, dry, wet, depth;
        double shortest, longest; // ms
        double added;             // ms the effect's own path adds at both ends
        double within;            // ms either side
    };
    const Case cases[] = {
        {Model::DigitalDelay, "- TIME (SYNC off): 1 ms to 2000 ms.", D::delayTimeParameter,
         D::dryLevelParameter, D::wetLevelParameter, D::modulationDepthParameter, 1.0, 2000.0, 0.0, 0.5},
        {Model::DigitalReverb, "- PRE DELAY: 5 ms to 200 ms.", R::preDelayParameter, R::dryLevelParameter,
         R::wetLevelParameter, R::modulationDepthParameter, 5.0, 200.0, 0.0, 0.0},
        {Model::DigitalReverb, "the plate itself adds about 9 ms", R::preDelayParameter, R::dryLevelParameter,
         R::wetLevelParameter, R::modulationDepthParameter, 5.0, 200.0, 9.0, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        auto instance = EditorTest::makeInstance(c.model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        EXPECT_TRUE(ManualControls::controlListOf(c.model, panel, *instance).contains(c.words));
        auto& processor = playing(*instance);
        processor.setParameterValue(c.dry, 0.0f);
        processor.setParameterValue(c.wet, 1.0f);
        processor.setParameterValue(c.depth, 0.0f);
        if (c.model == Model::DigitalDelay)
            processor.setParameterValue(D::feedbackParameter, 0.0f);
        else
        {
            // The early reflections, which come before the pre-delay, left out: the slot locks their level,
            // so it is set in the program past the lock.
            processor.getProgram().setParameterValue(R::earlyReflectionsParameter, 0.0f);
            processor.refreshParameterValue(R::earlyReflectionsParameter, true, true);
        }
        processor.setParameterValue(c.parameter, 0.0f);
        const double shortest = onsetMs(processor);
        processor.setParameterValue(c.parameter, 1.0f);
        const double longest = onsetMs(processor);
        EXPECT_NEAR(longest - shortest, c.longest - c.shortest, 0.5)
            << shortest << " ms to " << longest << " ms";
        if (c.within > 0.0)
        {
            EXPECT_NEAR(shortest, c.shortest + c.added, c.within);
        }
    }
}

// The delay's LOW CUT and HIGH CUT ranges are where the repeats' filters turn: with the knob at each end of
// its travel, the repeats lose about 3 dB at the frequency the list gives against the middle of what passes.
TEST(ManualRangesFaults, StateTheDelayFiltersCorners)
{
    using D = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;
    struct Case
    {
        const char* words;
        int parameter, other;
        float otherValue;
        double lowHz, highHz, referenceHz;
    };
    const Case cases[] = {
        {"- LOW CUT: 20 Hz to 400 Hz.", D::hpfFrequencyParameter, D::lpfFrequencyParameter, 1.0f, 20.0, 400.0,
         2000.0},
        {"- HIGH CUT: 0.8 KHz to 22.0 KHz.", D::lpfFrequencyParameter, D::hpfFrequencyParameter, 0.0f, 800.0,
         22000.0, 200.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        const auto [instance, knob] = wetOnlyWithKnob(Model::DigitalDelay, D::dryLevelParameter,
                                                      D::wetLevelParameter, c.words, c.parameter);
        ASSERT_NE(knob, nullptr);
        auto& processor = instance->getProcessor(0);
        processor.setParameterValue(D::feedbackParameter, 0.0f);
        processor.setParameterValue(D::modulationDepthParameter, 0.0f);
        processor.setParameterValue(D::delayTimeParameter, 0.0f);
        processor.setParameterValue(c.other, c.otherValue);
        for (const auto& [value, hz] :
             {std::pair{knob->getMinimum(), c.lowHz}, std::pair{knob->getMaximum(), c.highHz}})
        {
            const double reference = c.parameter == D::hpfFrequencyParameter
                                         ? std::max(c.referenceHz, 5.0 * hz)
                                         : std::min(c.referenceHz, hz / 5.0);
            processor.setParameterValue(c.parameter, static_cast<float>(value));
            const double loss = gainDb(processor, reference) - gainDb(processor, hz);
            SCOPED_TRACE("knob at " + std::to_string(value) + ": " + std::to_string(loss) + " dB down at " +
                         std::to_string(hz) + " Hz against " + std::to_string(reference) + " Hz");
            EXPECT_NEAR(loss, 3.0, 0.5);
        }
    }
}

// The reverb's LOW CUT and HIGH CUT turn where the list says at the far end of each knob's travel: against
// the other end of the same knob, the reverb loses about 3 dB at that frequency (the tank's own response, the
// same at both settings, drops out of the ratio; 4 s of sine, so that the tail's build-up has settled).
TEST(ManualRangesFaults, StateTheReverbFiltersCorners)
{
    using R = Pyravin::PlateReverb;
    struct Case
    {
        const char* words;
        int parameter;
        bool atTop; // the corner the list gives at the knob's top (else at its bottom)
        double hz;
    };
    const Case cases[] = {
        {"- LOW CUT: 10 Hz to 1000 Hz.", R::hpfFrequencyParameter, true, 1000.0},
        {"- HIGH CUT: 0.1 KHz to 22.1 KHz.", R::lpfFrequencyParameter, false, 100.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words);
        const auto [instance, knob] = wetOnlyWithKnob(Model::DigitalReverb, R::dryLevelParameter,
                                                      R::wetLevelParameter, c.words, c.parameter);
        ASSERT_NE(knob, nullptr);
        auto& processor = instance->getProcessor(0);
        processor.setParameterValue(R::modulationDepthParameter, 0.0f);
        const auto top = static_cast<float>(knob->getMaximum()),
                   bottom = static_cast<float>(knob->getMinimum());
        const double atCorner = gainDbAt(processor, c.parameter, c.atTop ? top : bottom, c.hz, 4.0);
        const double away = gainDbAt(processor, c.parameter, c.atTop ? bottom : top, c.hz, 4.0);
        // First-order filters: 3 dB at their corner; the low cut's one-pole form puts its 1000 Hz corner
        // about 15 % higher, 3.7 dB down at 1000 Hz.
        EXPECT_NEAR(away - atCorner, 3.25, 0.75) << atCorner << " dB against " << away << " dB";
    }
}
