// Paints the pictures of the user manual with the program's own window, and writes the lists of the panels'
// controls the manual includes:
//
//   marrowind-manual-pictures <common data folder> <output folder>
//
// The common data folder holds the build's resource archives (<build>/share). Into the output folder go
// view-<view>.png (the four views), popup-<popup>.png (the window with each popup open), menu-presets.png
// (the preset menu with a sub-menu open), panel-<model>.png (each pedal and effect panel as its view shows
// it), panel-<model>-<n>.png (each amplifier's control plate alone, painted larger and cut into parts side
// by side, so that its captions read on the manual's page),
// PanelCaptions.txt (for each of those parts, the cap height of its smallest caption in the picture's
// pixels), audio-settings.png (the "Audio/MIDI Settings" dialog), Controls.txt (one section per model, one
// line per control by its caption on the panel, in the manual source's form), CabinetControls.txt (the
// cabinet view's controls in the same form) and Version.txt (the program's version, for the cover). The
// window runs on a private X server at its default size (1200 x 675), on the factory preset, with an empty
// home folder; the pictures are RGB PNG files, which the manual's PDF generator embeds as they are.

#include "KavaroPluginFilter.h"
#include "PanelControlLists.h"
#include "XvfbServer.h"
#include "art/ArtCatalogue.h"
#include "art/Painters.h"
#include "engine/application/PluginProperties.h"
#include "engine/model/KavaroModel.h"
#include "engine/model/ModelRecords.h"
#include "engine/slots/ModelFactory.h"
#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/modules/KavaroModuleEditor.h"
#include "graphics/modules/ModuleEditorHandle.h"
#include "graphics/modules/ModuleEditors.h"
#include "graphics/popups/UpdatedVersionAvailableComponent.h"
#include "graphics/views/AmplifierComponent.h"
#include "graphics/views/FooterComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"
#include "standalone/StandalonePluginHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace juce
{
// JUCE's Linux message loop step: dispatches one pending message; false when none was waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Session = KavaroAudioApplication::Metadata::Session;
using View = KavaroAudioApplicationEditor::View;

void dispatchPendingMessages()
{
    for (int i = 0; i < 50; ++i)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            return;
}

template <typename Type>
Type* findChild(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*>(child))
            return found;
        if (auto* found = findChild<Type>(*child))
            return found;
    }
    return nullptr;
}

template <typename Type, typename Visit>
void forEachChild(juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*>(child))
            visit(*found);
        forEachChild<Type>(*child, visit);
    }
}

/** "Digital Delay" -> "digital-delay". */
juce::String fileNameOf(const Pyravin::String& name)
{
    juce::String out;
    for (const auto c : juce::String(name.toStdString()).toLowerCase())
        out << (juce::CharacterFunctions::isLetterOrDigit(c) ? juce::String::charToString(c) : "-");
    while (out.contains("--"))
        out = out.replace("--", "-");
    return out.trimCharactersAtStart("-").trimCharactersAtEnd("-");
}

/** The audio interface the picture of the audio settings shows: a two-in, two-out USB interface as ALSA lists
    one, its output and its input each a device of their own. It only opens and closes; no audio runs through
    it. */
class ExampleInterface : public juce::AudioIODevice
{
public:
    ExampleInterface(const juce::String& outputName, const juce::String& inputName, const juce::String& type)
        : juce::AudioIODevice(outputName.isNotEmpty() ? outputName : inputName, type), outputName(outputName),
          inputName(inputName)
    {
    }

    juce::StringArray getOutputChannelNames() override
    {
        return outputName.isNotEmpty() ? juce::StringArray{"Output 1", "Output 2"} : juce::StringArray{};
    }
    juce::StringArray getInputChannelNames() override
    {
        return inputName.isNotEmpty() ? juce::StringArray{"Input 1", "Input 2"} : juce::StringArray{};
    }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0, 96000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128, 256, 512, 1024}; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                      int bufferSize) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        sampleRate = rate > 0.0 ? rate : 48000.0;
        bufferSamples = bufferSize > 0 ? bufferSize : getDefaultBufferSize();
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return false; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSamples; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 24; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    const juce::String outputName, inputName;

private:
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 48000.0;
    int bufferSamples = 256;
    bool opened = false;
};

/** A driver as the settings list it, with outputs and inputs listed apart, as ALSA and JACK list them (so
    that the dialog shows its "Output" and "Input" rows): ALSA with the example interface and a computer's
    own sound card, JACK with the server's own ports, "system". */
class ExampleDriver : public juce::AudioIODeviceType
{
public:
    ExampleDriver(const juce::String& name, juce::StringArray devices)
        : juce::AudioIODeviceType(name), devices(std::move(devices))
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return devices; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        const auto* example = dynamic_cast<ExampleInterface*>(device);
        return example != nullptr ? devices.indexOf(asInput ? example->inputName : example->outputName) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        if (!devices.contains(outputName) && !devices.contains(inputName))
            return nullptr;
        return new ExampleInterface(devices.contains(outputName) ? outputName : juce::String(),
                                    devices.contains(inputName) ? inputName : juce::String(), getTypeName());
    }

private:
    const juce::StringArray devices;
};

/** The name of the example interface as ALSA lists it. */
const juce::String exampleInterfaceName = "USB Audio Interface";

/** A device manager whose drivers are the two the program offers on Linux, ALSA and JACK, with made-up
    devices, so that the picture is the same on every machine that builds it. */
class ExampleDeviceManager : public juce::AudioDeviceManager
{
    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        types.add(new ExampleDriver("ALSA", {exampleInterfaceName, "HDA Intel PCH"}));
        types.add(new ExampleDriver("JACK", {"system"}));
    }
};

class Pictures
{
public:
    explicit Pictures(const juce::File& folder) : folder(folder) {}

    bool run()
    {
        filter = std::make_unique<KavaroPluginFilter>(std::make_unique<KavaroAudioApplication>(true));
        application().setSessionMetadataValue(Session::GUIScalingFactor, Pyravin::Variant(0.75));
        window.reset(static_cast<KavaroAudioApplicationEditor*>(filter->createEditorIfNeeded()));
        window->stopTimer();
        window->addToDesktop(0);
        window->setVisible(true);
        dispatchPendingMessages();
        window->setSize(1200, 675);
        tick();

        auto* footer = findChild<FooterComponent>(*window);
        auto* amplifierView = findChild<AmplifierComponent>(*window);
        if (footer == nullptr || amplifierView == nullptr)
            return failed("the window has no footer or no amplifier view");

        // A tone a little sharp of A through the chain, so that the tuners show a note and the meters a
        // level.
        footer->changeTunerVisibility();
        tick();
        playSine(440.0 * std::pow(2.0, 12.0 / 1200.0), 0.5);
        for (int i = 0; i < 200; ++i)
            tick();
        footer->changeTunerVisibility();
        tick();

        const std::pair<View::Value, const char*> views[] = {
            {View::Stomps, "stomps"}, {View::Amp, "amp"}, {View::Cab, "cab"}, {View::Effects, "effects"}};
        for (const auto& [view, name] : views)
        {
            window->setActiveView(view);
            tick();
            if (!write("view-" + juce::String(name), paint()) || !writePanels())
                return false;
        }
        auto* cabinetView = findChild<CabinetComponent>(*window);
        if (cabinetView == nullptr)
            return failed("the window has no cabinet view");
        cabinetControls = ManualControls::cabinetControlListOf(*cabinetView);

        // The other two amplifiers' panels, each in the amplifier view, then the preset's own again.
        window->setActiveView(View::Amp);
        const KavaroModule::Instance* amplifier = application().getController().getInstance(amplifierSlot);
        const auto presetAmplifier =
            amplifier != nullptr ? amplifier->getModel() : Kavaro::Model::VudaveDuzeder;
        for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
        {
            const Kavaro::Model::Value model = record.model;
            if (record.kind != Kavaro::Model::Kind::Amplifier || model == presetAmplifier)
                continue;
            if (application().getController().insertModule(model, amplifierSlot) == nullptr)
                return failed("the amplifier slot refuses a model");
            window->refreshAllViews();
            tick();
            if (!writePanels())
                return false;
        }
        application().getController().insertModule(presetAmplifier, amplifierSlot);
        window->refreshAllViews();
        tick();

        // The popups, each over the amplifier view.
        footer->buttonClicked(&footer->tunerButton);
        tick();
        if (!write("popup-tuner", paintAround(footer->tuner)))
            return false;
        footer->buttonClicked(&footer->tunerButton);
        tick();

        footer->buttonClicked(&footer->inputLevelListenerButton);
        tick();
        if (!write("popup-input-level", paintAround(footer->inputLevelListener)))
            return false;
        footer->inputLevelListener.closeButton.triggerClick();
        dispatchPendingMessages();
        tick();

        application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(true));
        tick(3);
        // The mini tuner sits on the footer: the footer's middle around it.
        const auto mini = window->getLocalArea(&footer->tunerMini, footer->tunerMini.getLocalBounds());
        const auto around = juce::Rectangle<int>(mini.getCentreX() - 300, mini.getY() - 40, 600, 0)
                                .withBottom(window->getHeight())
                                .constrainedWithin(window->getLocalBounds());
        if (!write("popup-mini-tuner", paint().getClippedImage(around)))
            return false;
        application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(false));
        tick();

        footer->buttonClicked(&footer->midiSettingsButton);
        dispatchPendingMessages();
        tick();
        if (!footer->midiSettings.isShowing())
            return failed("the MIDI settings do not open");
        if (!write("popup-midi-settings", paintAround(footer->midiSettings)))
            return false;
        footer->midiSettings.setVisible(false);
        tick();

        amplifierView->getModelButton().triggerClick();
        dispatchPendingMessages();
        tick();
        if (!amplifierView->getModelSelector().isShowing())
            return failed("the model selector does not open");
        if (!write("popup-model-selector", paint()))
            return false;
        amplifierView->getModelSelector().close();
        dispatchPendingMessages();

        // The update notice, with an example of a newer version beside the program's own.
        const juce::String installed(PluginProperties::getInstance().getVersionAsString(false).toStdString());
        window->setVersionSource({[installed] { return installed; }, [] { return juce::String("1.3.0"); },
                                  [] { return juce::String(); }});
        auto* notice = findChild<UpdatedVersionAvailableComponent>(*window);
        if (notice == nullptr)
            return failed("the window has no update notice");
        notice->setVisible(true);
        dispatchPendingMessages();
        tick();
        if (!write("popup-update-notice", paintAround(*notice)))
            return false;
        notice->setVisible(false);
        dispatchPendingMessages();
        if (!writePresetMenu())
            return false;

        window->removeFromDesktop();
        window.reset();
        dispatchPendingMessages();
        filter.reset();
        dispatchPendingMessages();
        return writeAudioSettings() && writeControls() && writeVersion();
    }

private:
    static constexpr int amplifierSlot = 4;
    /** The widest part of an amplifier's panel picture, in units of the artwork's reference layout (1600
        across the window): across the manual's text width (483 points, 644 pixels at 100 % on a 96 dpi
        screen) the capitals of the panels' 13-unit captions (10.2 units high) then stand 8 pixels high or
        more. */
    static constexpr float maxPartWidth = 800.0f;
    /** Room left around an amplifier's captions and controls, in reference units: the plate's edge. */
    static constexpr float margin = 16.0f;
    /** How much larger than the window an amplifier's panel is painted: its parts come out wider than the
        manual shows a picture at 150 pixels per inch across its text, so that they fill the text width. */
    static constexpr float pictureScale = 3.0f;

    KavaroAudioApplication& application() { return filter->getKavaroApplication(); }

    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            window->timerCallback();
    }

    void playSine(double hz, double seconds)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        filter->prepareToPlay(rate, block);
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        const int blocks = static_cast<int>(seconds * rate / block);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const double t = static_cast<double>(b * block + i) / rate;
                const auto x =
                    static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t));
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            filter->processBlock(buffer, midi);
        }
    }

    juce::Image paint()
    {
        juce::Image image(juce::Image::RGB, window->getWidth(), window->getHeight(), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        window->paintEntireComponent(g, true);
        return image;
    }

    /** The window's picture around a popup: the popup with a margin of the dimmed window. */
    juce::Image paintAround(juce::Component& popup)
    {
        const auto area = window->getLocalArea(&popup, popup.getLocalBounds())
                              .expanded(40)
                              .getIntersection(window->getLocalBounds());
        return paint().getClippedImage(area);
    }

    /** menu-presets.png: the preset selector's menu with its "Current preset" sub-menu open, as a click on
        the selector and the keys Down, Down and Right open them; both menus lie inside the window, so that
        they are painted with it. */
    bool writePresetMenu()
    {
        const juce::String current(application()
                                       .getProgramBanks()
                                       .getDefaultProgramBank()
                                       .getDefaultProgram()
                                       .getName()
                                       .toStdString());
        ComboBoxWithClickCallback* selector = nullptr;
        forEachChild<ComboBoxWithClickCallback>(*window, [&](ComboBoxWithClickCallback& box)
                                                { selector = box.getText() == current ? &box : selector; });
        auto* label = selector != nullptr ? findChild<juce::Label>(*selector) : nullptr;
        if (label == nullptr)
            return failed("the window has no preset selector");
        window->refreshPresetSelector(false);
        const int before = window->getNumChildComponents();
        selector->getRootMenu()->showMenuAsync(window->getLookAndFeel()
                                                   .getOptionsForComboBoxPopupMenu(*selector, *label)
                                                   .withParentComponent(window.get()));
        dispatchPendingMessages();
        if (window->getNumChildComponents() != before + 1)
            return failed("the preset menu does not open");
        juce::Component* menu = window->getChildComponent(before);
        for (const int key : {juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::rightKey})
            menu->keyPressed(juce::KeyPress(key));
        dispatchPendingMessages();
        if (window->getNumChildComponents() != before + 2)
            return failed("the preset menu opens no sub-menu");
        tick();
        juce::Rectangle<int> area = window->getLocalArea(selector, selector->getLocalBounds());
        for (int i = before; i < window->getNumChildComponents(); ++i)
            area = area.getUnion(window->getChildComponent(i)->getBounds());
        const bool written =
            write("menu-presets",
                  paint().getClippedImage(area.expanded(24).getIntersection(window->getLocalBounds())));
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
        return written;
    }

    /** The window's picture painted `scale` times larger than the window. */
    juce::Image paintLarger(float scale)
    {
        juce::Image image(juce::Image::RGB, juce::roundToInt(window->getWidth() * scale),
                          juce::roundToInt(window->getHeight() * scale), true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        g.addTransform(juce::AffineTransform::scale(scale));
        window->paintEntireComponent(g, true);
        return image;
    }

    /** An amplifier's panel alone: its control plate (where its captions and controls lie), from the window's
        picture painted larger, in as few parts side by side as keep each at most maxPartWidth of the
        artwork's reference layout wide, cut only where no caption and no control lies. Writes
        panel-<model>-<n>.png from left to right and notes each part's smallest caption in
        PanelCaptions.txt. */
    bool writeAmplifierPanel(KavaroModuleEditor& panel, const Pyravin::String& name)
    {
        const std::string archive = name.toStdString();
        const KavaroArt::Entry* art = nullptr;
        for (const auto& entry : KavaroArt::catalogue())
            if (entry.archive == archive && entry.kind == KavaroArt::Kind::Panel && !entry.captions.empty())
            {
                art = &entry;
                break;
            }
        if (art == nullptr)
            return failed("the artwork has no captions for " + juce::String(archive));
        // The artwork is painted at twice its reference layout; the panel shows that layout at its own size.
        const float referenceWidth = static_cast<float>(art->width) / 2.0f;
        const float toPanel = static_cast<float>(panel.getWidth()) / referenceWidth;

        // What the parts must hold whole: each caption, and each control of the panel beside them.
        std::vector<std::pair<juce::Rectangle<float>, float>> captions; // window area, font height there
        juce::Rectangle<float> region;
        for (const auto& caption : art->captions)
        {
            const auto box = window->getLocalArea(&panel, KavaroArt::captionBox(caption, toPanel));
            captions.emplace_back(box, caption.size * toPanel);
            region = region.isEmpty() ? box : region.getUnion(box);
        }
        std::vector<juce::Rectangle<float>> pieces;
        for (const auto& caption : captions)
            pieces.push_back(caption.first);
        const auto band = region.expanded(0.0f, 40.0f * toPanel);
        for (auto* child : panel.getChildren())
        {
            const auto area = window->getLocalArea(&panel, child->getBounds().toFloat());
            if (child->isVisible() && !area.isEmpty() && band.contains(area))
            {
                pieces.push_back(area);
                region = region.getUnion(area);
            }
        }
        region = region.expanded(margin * toPanel).getIntersection(window->getLocalBounds().toFloat());

        // The places between pieces where a cut may fall, then the fewest parts that keep to the width.
        std::vector<std::pair<float, float>> spans;
        for (const auto& piece : pieces)
            spans.emplace_back(piece.getX(), piece.getRight());
        std::sort(spans.begin(), spans.end());
        std::vector<float> gaps;
        float reach = spans.empty() ? region.getX() : spans.front().second;
        for (const auto& [left, right] : spans)
        {
            if (left > reach)
                gaps.push_back((left + reach) / 2.0f);
            reach = std::max(reach, right);
        }
        const float widest = maxPartWidth * toPanel;
        std::vector<float> cuts = fewestCuts(region.getX(), region.getRight(), gaps, widest);

        const float scale = pictureScale;
        const juce::Image picture = paintLarger(scale);
        const juce::String file = fileNameOf(name);
        // The parts of an earlier run, which may have been more.
        for (const auto& earlier :
             folder.findChildFiles(juce::File::findFiles, false, "panel-" + file + "-*.png"))
            earlier.deleteFile();
        std::vector<float> edges{region.getX()};
        edges.insert(edges.end(), cuts.begin(), cuts.end());
        edges.push_back(region.getRight());
        const int parts = static_cast<int>(edges.size()) - 1;
        for (int part = 0; part < parts; ++part)
        {
            const auto area = region.withLeft(edges[static_cast<size_t>(part)])
                                  .withRight(edges[static_cast<size_t>(part) + 1]);
            // The smallest caption of the part: its capital's height as the caption face draws it.
            float smallest = 0.0f;
            for (const auto& [box, height] : captions)
                if (area.contains(box.getCentre()))
                    smallest = smallest == 0.0f ? height : std::min(smallest, height);
            const juce::String picturePart = "panel-" + file + "-" + juce::String(part + 1);
            const auto pixels =
                (area * scale).getSmallestIntegerContainer().getIntersection(picture.getBounds());
            if (smallest <= 0.0f)
                return failed("a part of " + juce::String(archive) + "'s panel holds no caption");
            if (!write(picturePart, picture.getClippedImage(pixels)))
                return false;
            juce::GlyphArrangement capital;
            capital.addLineOfText(KavaroArt::captionFont(smallest * scale), "H", 0.0f, 0.0f);
            juce::Path outline;
            capital.createPath(outline);
            panelCaptions << picturePart << ".png " << juce::String(outline.getBounds().getHeight(), 2)
                          << "\n";
            const juce::String where = parts == 1          ? "The panel."
                                       : part == 0         ? "The panel, its left part."
                                       : part + 1 == parts ? "The panel, its right part."
                                                           : "The panel, its middle part.";
            panelPictures[name.toStdString()].emplace_back(picturePart + ".png", where);
        }
        return true;
    }

    /** The cuts (from the gaps offered) that split left to right into the fewest parts at most `widest`
        wide, the widest part as narrow as it can be; none when no choice keeps to the width. */
    static std::vector<float> fewestCuts(float left, float right, const std::vector<float>& gaps,
                                         float widest)
    {
        std::vector<float> best;
        float bestWidth = right - left;
        if (bestWidth <= widest)
            return best;
        const int count = static_cast<int>(gaps.size());
        for (int parts = 2; parts <= 4; ++parts)
        {
            // Every choice of parts - 1 gaps, in order.
            std::vector<int> chosen(static_cast<size_t>(parts - 1));
            for (int i = 0; i < parts - 1; ++i)
                chosen[static_cast<size_t>(i)] = i;
            while (parts - 1 <= count)
            {
                float previous = left, width = 0.0f;
                for (const int index : chosen)
                {
                    width = std::max(width, gaps[static_cast<size_t>(index)] - previous);
                    previous = gaps[static_cast<size_t>(index)];
                }
                width = std::max(width, right - previous);
                if (width < bestWidth)
                {
                    bestWidth = width;
                    best.clear();
                    for (const int index : chosen)
                        best.push_back(gaps[static_cast<size_t>(index)]);
                }
                // The next choice.
                int i = parts - 2;
                while (i >= 0 && chosen[static_cast<size_t>(i)] == count - (parts - 1) + i)
                    --i;
                if (i < 0)
                    break;
                ++chosen[static_cast<size_t>(i)];
                for (int j = i + 1; j < parts - 1; ++j)
                    chosen[static_cast<size_t>(j)] = chosen[static_cast<size_t>(j) - 1] + 1;
            }
            if (bestWidth <= widest)
                return best;
        }
        return best;
    }

    /** Each panel the active view shows, cut out of the window's picture. */
    bool writePanels()
    {
        const juce::Image picture = paint();
        for (int slot = 0; slot < 9; ++slot)
        {
            const KavaroModule::Instance* instance = application().getController().getInstance(slot);
            KavaroModuleEditor* panel =
                instance != nullptr ? ModuleEditorHandle::editorOf(instance->getEditor()) : nullptr;
            if (panel == nullptr || !panel->isShowing())
                continue;
            const auto area = window->getLocalArea(panel, panel->getLocalBounds())
                                  .getIntersection(window->getLocalBounds());
            const auto* descriptor = Kavaro::Model::getDescriptor(instance->getModel());
            if (area.isEmpty() || descriptor == nullptr)
                continue;
            if (slot == amplifierSlot)
            {
                if (panelPictures.count(descriptor->name.toStdString()) == 0 &&
                    !writeAmplifierPanel(*panel, descriptor->name))
                    return false;
                continue;
            }
            const juce::String name = "panel-" + fileNameOf(descriptor->name);
            if (!write(name, picture.getClippedImage(area)))
                return false;
            panelPictures[descriptor->name.toStdString()] = {
                {name + ".png", ManualControls::pictureCaptionOf(instance->getModel())}};
        }
        return true;
    }

    bool write(const juce::String& name, const juce::Image& image)
    {
        const juce::File file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        // A clipped image shares its pixels with the whole picture: copy it into an RGB image of its own.
        juce::Image rgb(juce::Image::RGB, image.getWidth(), image.getHeight(), false);
        rgb.clear(rgb.getBounds());
        juce::Graphics(rgb).drawImageAt(image, 0, 0);
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(rgb, stream))
            return failed("cannot write " + file.getFullPathName());
        return true;
    }

    /** audio-settings.png: the standalone program's "Audio/MIDI Settings" dialog at its size, with its title
        bar, on the example interface under ALSA with the first input and both outputs on and the input muted,
        as a first start leaves it. */
    bool writeAudioSettings()
    {
        // The holder opens the machine's own default device too: no sound server may start for it, and the
        // drivers' complaints about absent servers stay out of the build's output.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        using InOuts = StandalonePluginHolder::PluginInOuts;
        std::unique_ptr<StandalonePluginHolder> holder;
        {
            const int savedError = ::dup(STDERR_FILENO);
            const int nowhere = ::open("/dev/null", O_WRONLY);
            if (savedError >= 0 && nowhere >= 0)
                ::dup2(nowhere, STDERR_FILENO);
            holder = std::make_unique<StandalonePluginHolder>(
                nullptr, false, juce::String(),
                juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
            if (savedError >= 0 && nowhere >= 0)
                ::dup2(savedError, STDERR_FILENO);
            for (const int descriptor : {savedError, nowhere})
                if (descriptor >= 0)
                    ::close(descriptor);
        }
        ExampleDeviceManager devices;
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = setup.outputDeviceName = exampleInterfaceName;
        setup.inputChannels.setRange(0, 1, true);
        setup.outputChannels.setRange(0, 2, true);
        setup.useDefaultInputChannels = false;
        setup.useDefaultOutputChannels = false;
        setup.sampleRate = 48000.0;
        setup.bufferSize = 256;
        if (devices.initialise(2, 2, nullptr, false, {}, &setup).isNotEmpty())
            return failed("the example interface does not open");
        if (devices.getCurrentAudioDevice() == nullptr)
            return failed("the example interface does not open");

        const auto bounds = holder->getChannelBounds();
        StandalonePluginHolder::SettingsComponent content(
            *holder, devices, bounds.minInputs, bounds.maxInputs, bounds.minOutputs, bounds.maxOutputs);
        content.setSize(500, 550);
        juce::DocumentWindow dialog(
            "Audio/MIDI Settings",
            content.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            juce::DocumentWindow::closeButton, false);
        dialog.setUsingNativeTitleBar(false);
        dialog.setContentNonOwned(&content, true);
        dialog.setVisible(true);
        dispatchPendingMessages();
        juce::Image image(juce::Image::RGB, dialog.getWidth(), dialog.getHeight(), true);
        {
            juce::Graphics g(image);
            dialog.paintEntireComponent(g, true);
        }
        dialog.clearContentComponent();
        return write("audio-settings", image);
    }

    /** Controls.txt: each model's panel with its controls by their captions, the ranges their value labels
        write and what each does (PanelControlLists), from a panel of the model's own. */
    bool writeControls()
    {
        juce::String text;
        for (int value = 0; value < Kavaro::Model::numModels; ++value)
        {
            const auto model = static_cast<Kavaro::Model::Value>(value);
            const auto* descriptor = Kavaro::Model::getDescriptor(model);
            if (descriptor == nullptr || Kavaro::ModelFactory::getBuilder(model) == nullptr)
                continue;
            const std::unique_ptr<KavaroModule::Instance> instance(
                Kavaro::ModelFactory::getBuilder(model)(descriptor->name));
            KavaroModuleEditor* panel =
                instance != nullptr ? ModuleEditorHandle::editorOf(instance->getEditor()) : nullptr;
            if (panel == nullptr)
                continue;
            const juce::String controls = ManualControls::controlListOf(model, *panel, *instance);
            if (controls.isEmpty())
                return failed("the manual lists no controls for " +
                              juce::String(descriptor->name.toStdString()));
            text << "### " << juce::String(descriptor->name.toStdString()) << "\n\n";
            if (const auto pictures = panelPictures.find(descriptor->name.toStdString());
                pictures != panelPictures.end())
                for (const auto& [picture, caption] : pictures->second)
                    text << "@picture " << picture << " " << caption << "\n\n";
            const juce::String description(descriptor->description.toStdString());
            if (description.isNotEmpty())
                text << description << (description.getLastCharacters(1).containsAnyOf(".!?") ? "" : ".")
                     << "\n\n";
            text << controls << "\n";
        }
        const juce::File file = folder.getChildFile("Controls.txt");
        if (!file.replaceWithText(text, false, false, "\n"))
            return failed("cannot write " + file.getFullPathName());
        const juce::File captions = folder.getChildFile("PanelCaptions.txt");
        if (!captions.replaceWithText(panelCaptions, false, false, "\n"))
            return failed("cannot write " + captions.getFullPathName());
        return writeCabinetControls();
    }

    /** Version.txt: the program's version as its product descriptor gives it, for the manual's cover. */
    bool writeVersion()
    {
        const juce::File file = folder.getChildFile("Version.txt");
        const juce::String version(PluginProperties::getInstance().getVersionAsString(false).toStdString());
        if (!file.replaceWithText(version + "\n", false, false, "\n"))
            return failed("cannot write " + file.getFullPathName());
        return true;
    }

    /** CabinetControls.txt: the cabinet view's controls, as the window's cabinet view shows them. */
    bool writeCabinetControls()
    {
        const juce::File file = folder.getChildFile("CabinetControls.txt");
        if (!file.replaceWithText(cabinetControls, false, false, "\n"))
            return failed("cannot write " + file.getFullPathName());
        return true;
    }

    bool failed(const juce::String& message)
    {
        std::cerr << "marrowind-manual-pictures: " << message << "\n";
        return false;
    }

    juce::File folder;
    /** The cabinet view's list, read while the window is there. */
    juce::String cabinetControls;
    /** Each model's pictures in the manual's order, with their captions, by the model's name. */
    std::map<std::string, std::vector<std::pair<juce::String, juce::String>>> panelPictures;
    /** PanelCaptions.txt as the amplifiers' panels are written. */
    juce::String panelCaptions;
    std::unique_ptr<KavaroPluginFilter> filter;
    std::unique_ptr<KavaroAudioApplicationEditor> window;
};
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: marrowind-manual-pictures <common data folder> <output folder>\n";
        return 2;
    }
    const auto here = juce::File::getCurrentWorkingDirectory();
    const juce::File share = here.getChildFile(argv[1]);
    const juce::File folder = here.getChildFile(argv[2]);
    if (!folder.createDirectory())
    {
        std::cerr << "marrowind-manual-pictures: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    // The factory preset in an empty home folder: nothing of the user's own shows in the manual.
    const juce::TemporaryFile home;
    if (!home.getFile().createDirectory())
        return 1;
    ::setenv("PYRAVIN_HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    ::setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
    ::setenv("PYRAVIN_DOCUMENTS_DIR", home.getFile().getChildFile("Documents").getFullPathName().toRawUTF8(),
             1);
    ::setenv("PYRAVIN_COMMON_DATA_DIR", share.getFullPathName().toRawUTF8(), 1);
    for (const char* variable : {"PYRAVIN_USER_DATA_DIR", "PYRAVIN_SHARED_DIR", "PYRAVIN_CACHE_DIR"})
        ::unsetenv(variable);
    // The build's output shows warnings and errors only.
    ::setenv("PYRAVIN_LOG_LEVEL", "warn", 0);

    PyravinTest::XvfbServer server;
    if (server.getDisplay().empty())
    {
        std::cerr << "marrowind-manual-pictures: Xvfb did not start (Debian package xvfb)\n";
        return 1;
    }
    ::setenv("DISPLAY", server.getDisplay().c_str(), 1);

    bool written = false;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        juce::LookAndFeel::setDefaultLookAndFeel(&KavaroLookAndFeel::getInstance());
        ModuleEditors::registerWithModelFactory();
        written = Pictures(folder).run();
        dispatchPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }
    home.getFile().deleteRecursively();
    return written ? 0 : 1;
}
