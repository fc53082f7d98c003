// The manual's control lists against the panels: every model record has its panel, panel art and list; every
// name a list gives is a caption printed on that panel, every control a player works is listed, the ranges
// are what the panels' value labels write, and what a line says a control cuts or lifts is what the model's
// processor does.

#include "EditorTestSupport.h"
#include "art/ArtCatalogue.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "manual/PanelControlLists.h"
#include "views/ViewsFixture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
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
    there) played for a second, its last half compared with the input under a Hann window. */
double gainDb(KavaroModule::Instance::Processor& processor, double hz)
{
    const double rate = processor.getSampleRate();
    const int length = static_cast<int>(rate);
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
double gainDbAt(KavaroModule::Instance::Processor& processor, int parameter, float value, double hz)
{
    const float before = processor.getParameterValue(parameter);
    processor.setParameterValue(parameter, value);
    const double db = gainDb(processor, hz);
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
