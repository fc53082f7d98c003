// The manual's control lists against the panels: every name a list gives is a caption printed on that panel,
// every control a player works is listed, and the ranges are what the panels' value labels write.

#include "EditorTestSupport.h"
#include "art/ArtCatalogue.h"
#include "manual/PanelControlLists.h"
#include "views/ViewsFixture.h"

#include <algorithm>
#include <set>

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
