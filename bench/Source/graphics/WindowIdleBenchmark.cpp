// The main window's idle step, microseconds per tick, with each view shown and nothing changing: the tick the
// window's 30 Hz timer runs, beside the forced tick `idle(true)` in the same run as the reference. The window
// is built as the GUI tests build it: the real application behind its JUCE processor, on a private X server,
// the build's generated artwork as its resource archives, a temporary home for the product's folders.
//
//   window_idle_benchmark [--benchmark_repetitions=5 ...]

#include "KavaroPluginFilter.h"
#include "XvfbServer.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/modules/ModuleEditors.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using View = KavaroAudioApplicationEditor::View;

void dispatchPendingMessages()
{
    for (int i = 0; i < 50 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

/** The product's folders below a fresh temporary home; the common data folder is the build's share folder. */
void pointProductFoldersAtTemporaryHome()
{
    std::string home = (std::filesystem::temp_directory_path() / "kavaro-idle-bench-XXXXXX").string();
    if (::mkdtemp(home.data()) != nullptr)
        ::setenv("PYRAVIN_HOME", home.c_str(), 1);
    // KAVARO_RESOURCES_DIR is <share>/QVN/Veloria/Marrowind/Resources.
    const auto share =
        std::filesystem::path(KAVARO_RESOURCES_DIR).parent_path().parent_path().parent_path().parent_path();
    ::setenv("PYRAVIN_COMMON_DATA_DIR", share.c_str(), 1);
}

/** The window on its X server, for the whole run. */
struct WindowSession
{
    WindowSession()
    {
        if (!server.getDisplay().empty())
            ::setenv("DISPLAY", server.getDisplay().c_str(), 1);
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        juce::LookAndFeel::setDefaultLookAndFeel(&KavaroLookAndFeel::getInstance());
        ModuleEditors::registerWithModelFactory();
        filter = std::make_unique<KavaroPluginFilter>(std::make_unique<KavaroAudioApplication>(true));
        window.reset(static_cast<KavaroAudioApplicationEditor*>(filter->createEditorIfNeeded()));
        window->stopTimer();
        window->addToDesktop(0);
        window->setVisible(true);
        dispatchPendingMessages();
    }

    ~WindowSession()
    {
        window->removeFromDesktop();
        window.reset();
        dispatchPendingMessages();
        filter.reset();
        dispatchPendingMessages();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        gui.reset();
    }

    void show(View::Value view)
    {
        window->setActiveView(view);
        for (int i = 0; i < 30; ++i)
            window->timerCallback();
        dispatchPendingMessages();
    }

    PyravinTest::XvfbServer server;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<KavaroPluginFilter> filter;
    std::unique_ptr<KavaroAudioApplicationEditor> window;
};

WindowSession* session = nullptr;

void idleTick(benchmark::State& state, View::Value view)
{
    session->show(view);
    for (auto _ : state)
        session->window->timerCallback();
}

void forcedIdleTick(benchmark::State& state, View::Value view)
{
    session->show(view);
    for (auto _ : state)
        session->window->idle(true);
}

void registerBenchmarks()
{
    const std::pair<View::Value, const char*> views[] = {
        {View::Stomps, "stomps"}, {View::Amp, "amp"}, {View::Cab, "cab"}, {View::Effects, "effects"}};
    for (const auto& [view, name] : views)
    {
        benchmark::RegisterBenchmark((std::string("idle tick/") + name).c_str(), idleTick, view)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("forced idle(true)/") + name).c_str(), forcedIdleTick, view)
            ->Unit(benchmark::kMicrosecond);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    pointProductFoldersAtTemporaryHome();
    registerBenchmarks();
    {
        WindowSession window;
        session = &window;
        benchmark::RunSpecifiedBenchmarks();
        session = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
