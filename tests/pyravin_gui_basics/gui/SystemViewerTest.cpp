// The desktop opener's outcome, learned off the message thread: a stand-in xdg-open on PATH that succeeds,
// fails or is missing; the outcome arrives on the message thread and the opener is reaped by then.

#include "pyravin_gui_basics/dialogs/SystemViewer.h"
#include "FakeOpener.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
using Pyravin::juce_ext::SystemViewer;

/** Opens the target and runs the message loop until the outcome arrives (bounded by the viewer's own wait
    and a margin); empty when it never did. */
std::optional<bool> outcomeOf(const juce::String& target)
{
    std::optional<bool> outcome;
    SystemViewer::open(target, [&outcome](bool opened) { outcome = opened; });
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SystemViewer::outcomeWaitMillis + 5000);
    while (!outcome && std::chrono::steady_clock::now() < deadline)
    {
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcome;
}
} // namespace

TEST(SystemViewerFaults, TheOpenersOutcomeArrivesAndTheOpenerIsReaped)
{
    const juce::String manual = "/opt/QVN/Manual/QVN Veloria - Marrowind - User Manual.pdf";
    struct Case
    {
        const char* what;
        std::optional<int> exitStatus;
        juce::String target;
        bool opened;
    };
    const Case cases[] = {{"an opener that succeeds", 0, manual, true},
                          {"an opener that fails", 4, manual, false},
                          {"an opener that finds no viewer", 3, "https://example.com/a b", false},
                          {"no opener at all", std::nullopt, manual, false},
                          {"no target", 0, {}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PyravinTest::FakeOpener opener(c.exitStatus);
        const auto outcome = outcomeOf(c.target);
        ASSERT_TRUE(outcome.has_value()) << "no outcome arrived";
        EXPECT_EQ(*outcome, c.opened);
        const int pid = opener.processId();
        if (c.exitStatus && c.target.isNotEmpty())
        {
            EXPECT_GT(pid, 0) << "the opener ran";
            EXPECT_EQ(opener.argument(), c.target.toStdString());
            EXPECT_FALSE(PyravinTest::FakeOpener::processExists(pid)) << "left behind as a zombie";
        }
        else
            EXPECT_EQ(pid, 0);
    }
}
