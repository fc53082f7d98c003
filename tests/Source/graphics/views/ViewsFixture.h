#pragma once

// The real application object behind its JUCE processor, on a cabinet library of the test's own folder, for
// the view tests; and small helpers to drive and inspect the views.

#include "GuiTestEnvironment.h"
#include "TempFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/views/FooterComponent.h"
#include "juce_ext/AudioApplication.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ViewsTest
{

/** A cabinet library over a folder and the application that plays through it. */
class Application
{
public:
    /** Empty archives under the given names ("A - x" gives "A - x.kvc"): listed, unloadable. */
    explicit Application(const std::vector<std::string>& junkCabinets = {}, const std::string& folder = {})
    {
        const std::string where = folder.empty() ? cabinets.path().string() : folder;
        for (const auto& name : junkCabinets)
            std::ofstream(where + "/" + name + ".kvc") << "not an archive";
        manager = std::make_unique<KavaroCabinetManager>(Pyravin::File(where.c_str()), "kvc");
        processor =
            std::make_unique<Pyravin::juce_ext::AudioApplication>(std::make_unique<KavaroAudioApplication>(
                false, KavaroAudioApplication::ServiceLayerFactory{}, *manager));
        application().getUndoRedoHandler().resetHistory();
    }

    ~Application()
    {
        PyravinTest::dispatchPendingMessages();
        processor.reset();
        manager.reset();
    }

    KavaroAudioApplication& application()
    {
        return static_cast<KavaroAudioApplication&>(processor->getApplication());
    }
    juce::AudioProcessorParameter& parameter(int index) { return *processor->getParameters()[index]; }
    float value(int index) { return parameter(index).getValue(); }
    void set(int index, float v) { parameter(index).setValueNotifyingHost(v); }
    const Pyravin::Variant& metadata(const Pyravin::String& key)
    {
        return application().getMetadataValue(key);
    }
    std::string metadataText(const Pyravin::String& key)
    {
        const auto& v = metadata(key);
        return v.isString() ? v.stringValue().toStdString() : (v.isNull() ? "<null>" : "<other>");
    }
    int undoSteps() { return application().getUndoRedoHandler().getPosition(); }

    PyravinTest::TempFolder cabinets;
    std::unique_ptr<KavaroCabinetManager> manager;
    std::unique_ptr<Pyravin::juce_ext::AudioApplication> processor;
};

/** The view shown on the desktop at the given size, so that its idle steps run. */
inline void showAt(juce::Component& view, int width, int height)
{
    view.setSize(width, height);
    if (!view.isOnDesktop())
        view.addToDesktop(0);
    view.setVisible(true);
}

/** The window as the footer sees it: the active view (the amplifier's at first), and a place on the desktop.
 */
struct FooterHost : juce::Component, FooterComponent::ViewHost
{
    int getActiveViewIndex() const override { return view; }
    void setActiveViewIndex(int v) override { view = v; }
    int view = 1;
};

/** The footer in a window of its own on the desktop, so that its popups' showing, modal state and dimmer
    work as in the program. */
struct FooterWindow
{
    explicit FooterWindow(Application& app, int width = 1600, int height = 900)
        : footer(app.application(), "Footer")
    {
        window.addAndMakeVisible(footer);
        window.setSize(width, height);
        footer.setSize(width, height);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~FooterWindow() { window.removeFromDesktop(); }

    FooterHost window;
    FooterComponent footer;
};

/** The component's bounds in its parent, as "x y w h". */
inline std::string boundsOf(const juce::Component& c)
{
    const auto b = c.getBoundsInParent();
    return std::to_string(b.getX()) + " " + std::to_string(b.getY()) + " " + std::to_string(b.getWidth()) +
           " " + std::to_string(b.getHeight());
}

/** Writes the image as a PNG into the test binary folder. */
inline void writeSnapshot(const juce::Image& image, const juce::String& name)
{
    const juce::File file =
        juce::File(PYRAVIN_TEST_BINARY_DIR).getChildFile("snapshots").getChildFile(name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace ViewsTest
