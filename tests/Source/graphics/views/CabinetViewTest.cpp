#include "GeneratedCabinetFolder.h"
#include "ScaledLength.h"
#include "ScriptedDialogs.h"
#include "ViewsFixture.h"
#include "cabinet/KavaroCabinetManager.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "render/WavFile.h"

#include <cmath>
#include <set>

using Metadata = KavaroAudioApplication::Metadata;
using ViewsTest::Application;

namespace
{
using PyravinTest::roundHalfEven;

/** A short sine burst as a 16-bit mono WAV file. */
void writeWav(const juce::File& file, int samples = 512)
{
    Pyravin::Render::AudioData audio;
    audio.sampleRate = 48000.0;
    audio.channels.resize(1);
    for (int i = 0; i < samples; ++i)
        audio.channels[0].push_back(0.5f * std::exp(-i / 64.0f) * std::sin(0.3f * i));
    std::string error;
    ASSERT_TRUE(Pyravin::Render::WavFile::write(file.getFullPathName().toStdString(), audio, error)) << error;
}

/** Texts of the menu: submenus as "name[items]", items as "text#id", disabled items with "!", ticked ones
    with "*". */
std::string describe(const juce::PopupMenu& menu)
{
    std::string out;
    for (juce::PopupMenu::MenuItemIterator it(menu, false); it.next();)
    {
        const auto& item = it.getItem();
        if (!out.empty())
            out += " ";
        if (item.isSeparator)
        {
            out += "|";
            continue;
        }
        out += item.text.toStdString();
        if (item.subMenu != nullptr)
            out += (item.isTicked ? "*[" : "[") + describe(*item.subMenu) + "]";
        else
            out +=
                "#" + std::to_string(item.itemID) + (item.isEnabled ? "" : "!") + (item.isTicked ? "*" : "");
    }
    return out;
}
} // namespace

// Every control at the sizes and centres of its layout at the reference size and at the two scaled sizes; the
// knobs at half a frame, the value labels only moved.
TEST(CabinetView, LayoutAtReferenceAndScaledSizes)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    struct Place
    {
        juce::Component* control;
        int width, height, x, y;
    };
    const int knob = view.cabinet(0).distanceKnob.getWidth();
    const Place places[] = {{&view.cabinet(0).modelWarningIcon, 32, 32, 61, 160},
                            {&view.cabinet(1).modelWarningIcon, 32, 32, 1538, 160},
                            {&view.cabinet(0).internalPowerButton, 36, 36, 101, 160},
                            {&view.cabinet(1).internalPowerButton, 36, 36, 1498, 160},
                            {&view.cabinet(0).previousMicButton, 36, 36, 141, 160},
                            {&view.cabinet(1).previousMicButton, 36, 36, 1418, 160},
                            {&view.cabinet(0).nextMicButton, 36, 36, 181, 160},
                            {&view.cabinet(1).nextMicButton, 36, 36, 1458, 160},
                            {&view.cabinet(0).modelLabel, 330, 36, 368, 160},
                            {&view.cabinet(1).modelLabel, 330, 36, 1201, 160},
                            {&view.cabinet(0).modelSelector, 360, 36, 383, 160},
                            {&view.cabinet(1).modelSelector, 360, 36, 1216, 160},
                            {&view.cabinet(0).blendLabel, 72, 36, 616, 160},
                            {&view.cabinet(1).blendLabel, 72, 36, 984, 160},
                            {&view.blendSlider, 320, 36, 800, 160},
                            {&view.cabinet(0).internalTitleLabel, 480, 18, 320, 198},
                            {&view.cabinet(1).internalTitleLabel, 480, 18, 1280, 198},
                            {&view.cabinet(0).distanceKnob, knob, knob, 202, 309},
                            {&view.cabinet(1).distanceKnob, knob, knob, 1401, 309},
                            {&view.cabinet(0).linkDistanceButton, 36, 36, 262, 309},
                            {&view.cabinet(1).linkDistanceButton, 36, 36, 1341, 309},
                            {&view.cabinet(0).angleKnob, knob, knob, 202, 389},
                            {&view.cabinet(1).angleKnob, knob, knob, 1401, 389},
                            {&view.cabinet(0).levelSlider, 72, 320, 101, 444},
                            {&view.cabinet(1).levelSlider, 72, 320, 1499, 444},
                            {&view.cabinet(0).hpfKnob, knob, knob, 202, 469},
                            {&view.cabinet(1).hpfKnob, knob, knob, 1401, 469},
                            {&view.cabinet(0).linkHPFButton, 36, 36, 262, 469},
                            {&view.cabinet(1).linkHPFButton, 36, 36, 1341, 469},
                            {&view.cabinet(0).micPositioner, 400, 400, 582, 504},
                            {&view.cabinet(1).micPositioner, 400, 400, 1018, 504},
                            {&view.cabinet(0).lpfKnob, knob, knob, 202, 549},
                            {&view.cabinet(1).lpfKnob, knob, knob, 1401, 549},
                            {&view.cabinet(0).linkLPFButton, 36, 36, 262, 549},
                            {&view.cabinet(1).linkLPFButton, 36, 36, 1341, 549},
                            {&view.cabinet(0).resonanceKnob, knob, knob, 202, 629},
                            {&view.cabinet(1).resonanceKnob, knob, knob, 1401, 629},
                            {&view.cabinet(0).phaseButton, 36, 36, 101, 629},
                            {&view.cabinet(1).phaseButton, 36, 36, 1498, 629},
                            {&view.cabinet(0).irTitleLabel, 480, 18, 320, 700},
                            {&view.cabinet(1).irTitleLabel, 480, 18, 1280, 700},
                            {&view.cabinet(0).irWarningIcon, 32, 32, 61, 740},
                            {&view.cabinet(1).irWarningIcon, 32, 32, 1538, 740},
                            {&view.cabinet(0).externalPowerButton, 36, 36, 101, 740},
                            {&view.cabinet(1).externalPowerButton, 36, 36, 1498, 740},
                            {&view.cabinet(0).previousIRButton, 36, 36, 141, 740},
                            {&view.cabinet(1).previousIRButton, 36, 36, 1418, 740},
                            {&view.cabinet(0).nextIRButton, 36, 36, 181, 740},
                            {&view.cabinet(1).nextIRButton, 36, 36, 1458, 740},
                            {&view.cabinet(0).irSelector, 360, 36, 383, 740},
                            {&view.cabinet(1).irSelector, 360, 36, 1216, 740},
                            {&view.cabinet(0).irInfoIcon, 32, 32, 585, 740},
                            {&view.cabinet(1).irInfoIcon, 32, 32, 1014, 740}};
    const int valueLabelWidth = view.cabinet(0).hpfValueLabel.getWidth();

    for (const int height : {900, 675, 450})
    {
        SCOPED_TRACE(height);
        view.setSize(height * 16 / 9, height);
        const double r = height / 900.0;
        for (const auto& p : places)
        {
            SCOPED_TRACE(p.x * 10000 + p.y);
            EXPECT_EQ(p.control->getWidth(), roundHalfEven(p.width * r));
            EXPECT_EQ(p.control->getHeight(), roundHalfEven(p.height * r));
            const auto centre = p.control->getBoundsInParent().toFloat().getCentre();
            EXPECT_NEAR(centre.x, roundHalfEven(p.x * r), 1.0);
            EXPECT_NEAR(centre.y, roundHalfEven(p.y * r), 1.0);
        }
        // The knobs are drawn at half a frame.
        EXPECT_NEAR(view.cabinet(0).hpfKnob.getBoundsInParent().getWidth(), roundHalfEven(knob * r) / 2.0,
                    1.0);
        EXPECT_FLOAT_EQ(view.cabinet(0).modelLabel.getFont().getHeight(), static_cast<float>(18.0 * r));
        EXPECT_FLOAT_EQ(view.cabinet(1).irTitleLabel.getFont().getHeight(), static_cast<float>(16.0 * r));
        EXPECT_EQ(view.cabinet(0).hpfValueLabel.getWidth(), valueLabelWidth);
        EXPECT_NEAR(view.cabinet(1).lpfValueLabel.getBounds().getCentreX(), roundHalfEven(1337 * r), 1);
        EXPECT_NEAR(view.cabinet(1).lpfValueLabel.getBounds().getCentreY(), roundHalfEven(549 * r), 1);
    }
    // A second layout at the same size moves nothing.
    const auto before = ViewsTest::boundsOf(view.cabinet(1).linkLPFButton);
    view.resized();
    EXPECT_EQ(ViewsTest::boundsOf(view.cabinet(1).linkLPFButton), before);
}

// The model selectors group the library by cabinet model, in order of first occurrence, with the library
// index + 1000 as item id; failed entries are listed disabled; the current cabinet is selected and ticked.
TEST(CabinetView, ModelSelectorsGroupTheLibrary)
{
    struct Case
    {
        std::vector<std::string> names;
        std::vector<int> failed;
        const char* cab1;
        std::string expected;
        int cab1Selected;
    } cases[] = {
        {{"A - x", "A - z", "B - y"}, {}, nullptr, "Disconnected#1 | A[x#1000 z#1001] B[y#1002]", 1},
        {{"A - B - C"}, {}, nullptr, "Disconnected#1 | A[B - C#1000]", 1},
        // "A  -  B" is grouped as A and B, but "A - B" is not in the library: an empty sub-menu.
        {{"A  -  B"}, {}, nullptr, "Disconnected#1 | A[]", 1},
        // Two entries that group to the same model and microphone give one item, the first entry's.
        {{"A  - x", "A - x"}, {}, nullptr, "Disconnected#1 | A[x#1001]", 1},
        {{"NoSeparator", "Q - m"}, {}, nullptr, "Disconnected#1 | Q[m#1001]", 1},
        {{"A - x", "A - y", "B - z"}, {1}, "A - y", "Disconnected#1 | A*[x#1000 y#1001!*] B[z#1002]", 1001},
        {{}, {}, nullptr, "Disconnected#1 |", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        Application app(c.names);
        for (int index : c.failed)
            app.manager->loadCabinet(index);
        for (int index : c.failed)
            ASSERT_TRUE(app.manager->getCabinetReferences()[index].isFailed());
        app.application().setMetadataValue(Metadata::Cab1Model,
                                           c.cab1 ? Pyravin::Variant(c.cab1) : Pyravin::Variant());
        app.application().setMetadataValue(Metadata::Cab2Model, Pyravin::Variant());
        CabinetComponent view(app.application(), "CabinetView");
        view.populateCabinetSelectors();
        std::string described = describe(*view.cabinet(0).modelSelector.getRootMenu());
        // JUCE ticks the selected item of a combo box's own menu only when it shows it; compare ours.
        EXPECT_EQ(view.cabinet(0).modelSelector.getSelectedId(), c.cab1Selected);
        EXPECT_EQ(described, c.expected);
        EXPECT_EQ(view.cabinet(1).modelSelector.getSelectedId(), 1);
    }
}

// Choosing in a model selector writes the library name and the chain loads that cabinet; a cabinet that fails
// to load shows its warning and keeps its name; "Disconnected" writes null.
TEST(CabinetView, ChoosingACabinetLoadsItInTheChain)
{
    PyravinTest::GeneratedCabinetFolder generated(PyravinTest::factoryPresetCabinets());
    ASSERT_EQ(generated.written, 2);
    std::ofstream(generated / "Broken Box - Mic.kvc") << "not an archive";
    Application app({}, generated.path().string());
    CabinetComponent view(app.application(), "CabinetView");
    view.populateCabinetSelectors();
    const int index = app.manager->getCabinetIndex("4x12 Cali Rect V30 TL - Dyn 57");
    ASSERT_GE(index, 0);
    view.cabinet(0).modelSelector.setSelectedId(1000 + index, juce::sendNotificationSync);
    EXPECT_EQ(app.metadataText(Metadata::Cab1Model), "4x12 Cali Rect V30 TL - Dyn 57");
    EXPECT_EQ(app.manager->getCabinetReferences()[index].state,
              KavaroCabinetManager::CabinetReference::loaded);
    view.idle(true);
    EXPECT_FALSE(view.cabinet(0).modelWarningIcon.isVisible());
    EXPECT_EQ(view.cabinet(0).modelLabel.getText(), "4x12 Cali Rect V30 TL - Dyn 57");

    const int broken = app.manager->getCabinetIndex("Broken Box - Mic");
    view.cabinet(0).modelSelector.setSelectedId(1000 + broken, juce::sendNotificationSync);
    EXPECT_EQ(app.metadataText(Metadata::Cab1Model), "Broken Box - Mic");
    EXPECT_TRUE(app.manager->getCabinetReferences()[broken].isFailed());
    view.idle(true);
    EXPECT_TRUE(view.cabinet(0).modelWarningIcon.isVisible());
    view.populateCabinetSelectors();
    EXPECT_EQ(view.cabinet(0).modelSelector.getSelectedId(), 1000 + broken);

    // Stepping skips the broken cabinet: next from the last generated one wraps round to a loadable one.
    view.cabinet(0).nextMicButton.onClick();
    EXPECT_NE(app.metadataText(Metadata::Cab1Model), "Broken Box - Mic");
    EXPECT_NE(app.metadataText(Metadata::Cab1Model), "<null>");

    view.cabinet(0).modelSelector.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(app.metadataText(Metadata::Cab1Model), "<null>");
    view.idle(true);
    EXPECT_EQ(view.cabinet(0).modelLabel.getText(), "Disconnected");
    EXPECT_FALSE(view.cabinet(0).modelWarningIcon.isVisible());
}

// The IR selector lists the regular ".wav" files of the stored file's folder, sorted ignoring case.
TEST(CabinetView, ImpulseResponseSelectorListsTheFolder)
{
    PyravinTest::TempFolder irs;
    const juce::File folder(irs.path().string());
    writeWav(folder.getChildFile("b.wav"));
    writeWav(folder.getChildFile("A.WAV"));
    folder.getChildFile("c.aif").replaceWithText("aiff");
    folder.getChildFile("d.wav").createDirectory();

    struct Case
    {
        juce::String stored;
        std::string expected;
        int selected;
        bool warning;
    } cases[] = {
        {folder.getChildFile("b.wav").getFullPathName(), "Load...#1 | A#1000 b#1001", 1001, false},
        {folder.getChildFile("A.WAV").getFullPathName(), "Load...#1 | A#1000 b#1001", 1000, false},
        {"", "Load...#1 |", 0, false},
    };
    Application app;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toStdString());
        ASSERT_TRUE(app.application()
                        .setMetadataValue(Metadata::Cab1IRPath, Pyravin::Variant(c.stored.toRawUTF8()))
                        .isSuccess());
        CabinetComponent view(app.application(), "CabinetView");
        EXPECT_EQ(describe(*view.cabinet(0).irSelector.getRootMenu()), c.expected);
        EXPECT_EQ(view.cabinet(0).irSelector.getSelectedId(), c.selected);
        EXPECT_EQ(view.cabinet(0).irWarningIcon.isVisible(), c.warning);
    }
    // A stored file removed since: only "Load...", no selection, the warning with the path.
    ASSERT_TRUE(
        app.application()
            .setMetadataValue(Metadata::Cab1IRPath,
                              Pyravin::Variant(folder.getChildFile("b.wav").getFullPathName().toRawUTF8()))
            .isSuccess());
    folder.getChildFile("b.wav").deleteFile();
    CabinetComponent view(app.application(), "CabinetView");
    EXPECT_EQ(describe(*view.cabinet(0).irSelector.getRootMenu()), "Load...#1 |");
    EXPECT_EQ(view.cabinet(0).irSelector.getSelectedId(), 0);
    EXPECT_TRUE(view.cabinet(0).irWarningIcon.isVisible());
    EXPECT_TRUE(
        view.cabinet(0).irWarningIcon.getTooltip().contains(folder.getChildFile("b.wav").getFullPathName()));
}

// A file picked through the chooser is stored and plays; a refused one brings the alert and keeps the old
// path; a cancel changes nothing. A folder named like a WAV file is no impulse response.
TEST(CabinetView, LoadingAnImpulseResponseThroughTheChooser)
{
    PyravinTest::TempFolder irs;
    const juce::File folder(irs.path().string());
    const auto good = folder.getChildFile("room.wav");
    writeWav(good);
    writeWav(folder.getChildFile("hall.wav"));
    const auto junk = folder.getChildFile("junk.wav");
    junk.replaceWithText("not audio");
    folder.getChildFile("dir.wav").createDirectory();

    Application app;
    PyravinTest::ScriptedDialogs dialogs;
    CabinetComponent view(app.application(), "CabinetView");

    dialogs.fileAnswers = {good};
    view.cabinet(0).irSelector.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(app.metadataText(Metadata::Cab1IRPath), good.getFullPathName().toStdString());
    EXPECT_EQ(view.cabinet(0).irSelector.getText(), "room");
    EXPECT_EQ(describe(*view.cabinet(0).irSelector.getRootMenu()),
              "Load...#1 | hall#1000 junk#1001 room#1002");
    ASSERT_GE(dialogs.log.size(), 1);
    EXPECT_TRUE(dialogs.log[0].startsWith("open Select an Impulse Response file to load... "));
    EXPECT_TRUE(dialogs.log[0].endsWith("*.wav"));

    struct Case
    {
        juce::File answer;
        const char* logged;
    } refused[] = {
        {junk, "message Error"}, {folder.getChildFile("dir.wav"), "message Error"}, {juce::File(), nullptr}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.answer.getFullPathName().toStdString());
        dialogs.log.clear();
        dialogs.fileAnswers = {c.answer};
        view.cabinet(0).irSelector.setSelectedId(1, juce::sendNotificationSync);
        EXPECT_EQ(app.metadataText(Metadata::Cab1IRPath), good.getFullPathName().toStdString());
        EXPECT_EQ(dialogs.log.contains("message Error"), c.logged != nullptr);
        EXPECT_EQ(view.cabinet(0).irSelector.getText(), "room");
    }

    // The chooser of the other cabinet starts at this cabinet's file.
    dialogs.log.clear();
    view.cabinet(1).irSelector.setSelectedId(1, juce::sendNotificationSync);
    ASSERT_EQ(dialogs.log.size(), 1);
    EXPECT_TRUE(dialogs.log[0].contains(good.getFullPathName()));

    // Stepping goes round the list.
    view.cabinet(0).nextIRButton.onClick();
    EXPECT_EQ(app.metadataText(Metadata::Cab1IRPath),
              folder.getChildFile("hall.wav").getFullPathName().toStdString());
    EXPECT_EQ(view.cabinet(0).irSelector.getSelectedId(), 1000);
    view.cabinet(0).previousIRButton.onClick();
    EXPECT_EQ(view.cabinet(0).irSelector.getSelectedId(), 1002);
    EXPECT_EQ(app.metadataText(Metadata::Cab1IRPath), good.getFullPathName().toStdString());

    // The stored response plays: cabinet 1 external, an impulse in, sound out.
    app.application().setMetadataValue(
        Metadata::Cab1Type, Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    app.processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    float energy = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample(0, 0, 0.5f), buffer.setSample(1, 0, 0.5f);
        app.processor->processBlock(buffer, midi);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
            energy += buffer.getSample(0, i) * buffer.getSample(0, i);
        }
    }
    EXPECT_GT(energy, 0.0f);
    app.processor->releaseResources();
}

// The blend labels give each cabinet its share, fractions dropped.
TEST(CabinetView, BlendLabels)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    struct Case
    {
        float balance;
        const char* cab1;
        const char* cab2;
    } cases[] = {{0.0f, "100%", "0%"}, {0.5f, "50%", "50%"}, {0.999f, "1%", "99%"}, {1.0f, "0%", "100%"}};
    for (const auto& c : cases)
    {
        app.set(191, c.balance);
        view.idle(true);
        EXPECT_EQ(view.cabinet(0).blendLabel.getText(), c.cab1) << c.balance;
        EXPECT_EQ(view.cabinet(1).blendLabel.getText(), c.cab2) << c.balance;
        EXPECT_FLOAT_EQ(static_cast<float>(view.blendSlider.getValue()), c.balance);
    }
    // Level 0 and 1 show the ends of the decibel range; a phase of exactly 0.5 is on.
    app.set(181, 0.0f);
    app.set(190, 1.0f);
    app.set(180, 0.5f);
    view.idle(true);
    EXPECT_DOUBLE_EQ(view.cabinet(0).levelSlider.getValue(), -18.0);
    EXPECT_DOUBLE_EQ(view.cabinet(1).levelSlider.getValue(), 18.0);
    EXPECT_TRUE(view.cabinet(0).phaseButton.getToggleState());
}

// The controls of the type that does not play are dimmed; the switch of the playing type takes no clicks.
TEST(CabinetView, AlphasFollowTheCabinetType)
{
    Application app({"A - x"});
    CabinetComponent view(app.application(), "CabinetView");
    struct Case
    {
        Pyravin::Variant type;
        bool internal;
    } cases[] = {{Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal), true},
                 {Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeExternal), false},
                 {Pyravin::Variant(""), false},
                 {Pyravin::Variant(), false}};
    for (const auto& c : cases)
    {
        app.application().setMetadataValue(Metadata::Cab2Type, c.type);
        app.application().setMetadataValue(Metadata::Cab2Model, Pyravin::Variant());
        view.idle(true);
        const float in = c.internal ? 1.0f : 0.4f;
        const float ex = c.internal ? 0.4f : 1.0f;
        for (juce::Component* control : std::initializer_list<juce::Component*>{
                 &view.cabinet(1).modelSelector, &view.cabinet(1).previousMicButton,
                 &view.cabinet(1).nextMicButton, &view.cabinet(1).distanceKnob, &view.cabinet(1).angleKnob,
                 &view.cabinet(1).internalTitleLabel, &view.cabinet(1).micPositioner,
                 &view.cabinet(1).modelLabel})
            EXPECT_FLOAT_EQ(control->getAlpha(), in) << c.internal;
        for (juce::Component* control : std::initializer_list<juce::Component*>{
                 &view.cabinet(1).irSelector, &view.cabinet(1).previousIRButton,
                 &view.cabinet(1).nextIRButton, &view.cabinet(1).irTitleLabel})
            EXPECT_FLOAT_EQ(control->getAlpha(), ex) << c.internal;
        EXPECT_FLOAT_EQ(view.cabinet(1).irInfoIcon.getAlpha(), c.internal ? 0.0f : 0.8f);
        EXPECT_FLOAT_EQ(view.cabinet(1).hpfKnob.getAlpha(), 1.0f);
        EXPECT_EQ(view.cabinet(1).internalPowerButton.getToggleState(), c.internal);
        EXPECT_EQ(view.cabinet(1).externalPowerButton.getToggleState(), !c.internal);
        bool clicksSelf = false, clicksChildren = false;
        view.cabinet(1).internalPowerButton.getInterceptsMouseClicks(clicksSelf, clicksChildren);
        EXPECT_EQ(clicksSelf, !c.internal);
    }
    // A failed internal cabinet: its name dimmed even while internal.
    app.application().setMetadataValue(
        Metadata::Cab2Type, Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeInternal));
    app.application().setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("Not In Library - x"));
    view.idle(true);
    EXPECT_FLOAT_EQ(view.cabinet(1).modelLabel.getAlpha(), 0.4f);
    EXPECT_TRUE(view.cabinet(1).modelWarningIcon.isVisible());
}

// The buttons write the metadata: types whatever the button's state, both links of a pair the same flag.
TEST(CabinetView, ButtonsWriteTypesAndLinks)
{
    Application app({"A - x", "B - y"});
    CabinetComponent view(app.application(), "CabinetView");
    view.cabinet(1).externalPowerButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(app.metadataText(Metadata::Cab2Type), "Cab1TypeExternal");
    view.cabinet(1).internalPowerButton.onClick();
    EXPECT_EQ(app.metadataText(Metadata::Cab2Type), "Cab1TypeInternal");

    view.cabinet(1).linkDistanceButton.setToggleState(true, juce::dontSendNotification);
    view.cabinet(1).linkDistanceButton.onClick();
    EXPECT_TRUE(app.metadata(Metadata::CabsLinkDistance).boolValue());
    view.idle(true);
    EXPECT_TRUE(view.cabinet(0).linkDistanceButton.getToggleState());

    // Stepping through cabinets: from none, next is the first that loads; none loads here, so null.
    app.application().setMetadataValue(Metadata::Cab1Model, Pyravin::Variant());
    view.cabinet(0).nextMicButton.onClick();
    EXPECT_EQ(app.metadataText(Metadata::Cab1Model), "<null>");
}

// Each control of either cabinet is a child of the view that answers to its name ("cab1HPFKnob"), the same
// object as the member of that cabinet's half; no two names share a control.
TEST(CabinetView, EveryControlAnswersToItsName)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    const char* const names[] = {"ModelSelector",
                                 "IRSelector",
                                 "PreviousMicButton",
                                 "NextMicButton",
                                 "PreviousIRButton",
                                 "NextIRButton",
                                 "InternalPowerButton",
                                 "ExternalPowerButton",
                                 "PhaseButton",
                                 "LinkDistanceButton",
                                 "LinkHPFButton",
                                 "LinkLPFButton",
                                 "ModelLabel",
                                 "BlendLabel",
                                 "InternalTitleLabel",
                                 "IRTitleLabel",
                                 "MicPositioner",
                                 "DistanceKnob",
                                 "AngleKnob",
                                 "ResonanceKnob",
                                 "HPFKnob",
                                 "LPFKnob",
                                 "LevelSlider",
                                 "DistanceValueLabel",
                                 "AngleValueLabel",
                                 "ResonanceValueLabel",
                                 "HPFValueLabel",
                                 "LPFValueLabel",
                                 "ModelWarningIcon",
                                 "IRWarningIcon",
                                 "IRInfoIcon"};
    std::set<juce::Component*> found;
    for (const char* cabinet : {"cab1", "cab2"})
        for (const char* name : names)
        {
            const auto id = juce::String(cabinet) + name;
            auto* control = view.findChildWithID(id);
            ASSERT_NE(control, nullptr) << id;
            EXPECT_EQ(control->getParentComponent(), &view) << id;
            found.insert(control);
        }
    EXPECT_EQ(found.size(), 2 * std::size(names));
    // The blend slider and the controls of the two halves are every child of the view.
    EXPECT_EQ(view.getNumChildComponents(), static_cast<int>(found.size()) + 1);

    const std::pair<const char*, juce::Component*> same[] = {
        {"cab1HPFKnob", &view.cabinet(0).hpfKnob},
        {"cab2ModelSelector", &view.cabinet(1).modelSelector},
        {"cab2LinkLPFButton", &view.cabinet(1).linkLPFButton},
        {"cab1ResonanceValueLabel", &view.cabinet(0).resonanceValueLabel},
        {"cab2IRInfoIcon", &view.cabinet(1).irInfoIcon}};
    for (const auto& [id, control] : same)
        EXPECT_EQ(view.findChildWithID(id), control) << id;
}

// The value labels read the ranges of the built-in cabinet's parameters, in the unit shown; the low-pass top
// is 22.05 kHz in single precision, so it reads 22.0, not 22.1.
TEST(CabinetView, ValueLabelsShowTheCabinetRanges)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    struct Case
    {
        FilmStripKnob CabinetHalf::*knob;
        KnobListeningValueLabel CabinetHalf::*label;
        double position;
        const char* text;
    } cases[] = {
        {&CabinetHalf::distanceKnob, &CabinetHalf::distanceValueLabel, 0.0, "0 %"},
        {&CabinetHalf::distanceKnob, &CabinetHalf::distanceValueLabel, 1.0, "100 %"},
        {&CabinetHalf::angleKnob, &CabinetHalf::angleValueLabel, 1.0, "45 \xc2\xb0"},
        {&CabinetHalf::resonanceKnob, &CabinetHalf::resonanceValueLabel, 0.5, "50.0 %"},
        {&CabinetHalf::hpfKnob, &CabinetHalf::hpfValueLabel, 0.0, "10 Hz"},
        {&CabinetHalf::hpfKnob, &CabinetHalf::hpfValueLabel, 1.0, "400 Hz"},
        {&CabinetHalf::lpfKnob, &CabinetHalf::lpfValueLabel, 0.0, "6.0 KHz"},
        {&CabinetHalf::lpfKnob, &CabinetHalf::lpfValueLabel, 1.0, "22.0 KHz"},
    };
    for (int cabinet : {0, 1})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.text);
            auto& half = view.cabinet(cabinet);
            (half.*c.knob).setValue(c.position, juce::dontSendNotification);
            (half.*c.label).synchronizeValue();
            EXPECT_EQ((half.*c.label).getText(), juce::String::fromUTF8(c.text)) << cabinet;
        }
    // The level sliders span the decibels of the impulse-response cabinet's input level.
    EXPECT_DOUBLE_EQ(view.cabinet(1).levelSlider.getMinimum(), -18.0);
    EXPECT_DOUBLE_EQ(view.cabinet(1).levelSlider.getMaximum(), 18.0);
}

// The idle step rewrites a control only when what it shows changed: a label written over by hand keeps its
// text while its source stays, and takes the new one when the source moves; a knob moved away from its
// parameter is brought back, and follows the parameter when that moves.
TEST(CabinetView, IdleStepTouchesOnlyWhatChanged)
{
    Application app({"A - x"});
    CabinetComponent view(app.application(), "CabinetView");
    app.set(191, 0.25f);
    app.application().setMetadataValue(Metadata::Cab2Model, Pyravin::Variant("A - x"));
    view.idle(true);
    auto& cab1 = view.cabinet(0);
    auto& cab2 = view.cabinet(1);
    EXPECT_EQ(cab1.blendLabel.getText(), "75%");
    EXPECT_EQ(cab2.modelLabel.getText(), "A - x");

    cab1.blendLabel.setText("mark", juce::dontSendNotification);
    cab2.modelLabel.setText("mark", juce::dontSendNotification);
    view.idle(true);
    EXPECT_EQ(cab1.blendLabel.getText(), "mark");
    EXPECT_EQ(cab2.modelLabel.getText(), "mark");

    app.set(191, 0.5f);
    app.application().setMetadataValue(Metadata::Cab2Model, Pyravin::Variant());
    view.idle(true);
    EXPECT_EQ(cab1.blendLabel.getText(), "50%");
    EXPECT_EQ(cab2.modelLabel.getText(), "Disconnected");

    struct Case
    {
        juce::Slider* control;
        int parameter;
        double away;
        float moved;
        double shown;
    } cases[] = {{&cab2.hpfKnob, 187, 0.9, 0.3f, 0.3f},
                 {&cab1.levelSlider, 181, 12.0, 0.75f, 9.0},
                 {&view.blendSlider, 191, 0.1, 0.8f, 0.8f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameter);
        const double before = c.control->getValue();
        c.control->setValue(c.away, juce::dontSendNotification);
        view.idle(true);
        EXPECT_DOUBLE_EQ(c.control->getValue(), before);
        app.set(c.parameter, c.moved);
        view.idle(true);
        EXPECT_NEAR(c.control->getValue(), c.shown, 1e-6);
    }
}
