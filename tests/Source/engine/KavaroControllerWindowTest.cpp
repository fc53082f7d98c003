// What the slot controller does with the main window through its interface, and the application's learn
// requests, without any GUI toolkit.

#include "engine/application/KavaroAudioApplication.h"
#include "engine/slots/KavaroApplicationWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Layout = KavaroProgramLayout;

/** A window that records the controller's calls and sends the window's messages. */
class RecordingWindow : public KavaroApplicationWindow, public Pyravin::MessageBroadcaster
{
public:
    // The window is its own broadcaster, so its getNumListeners counts what the controller
    // attached, and send reaches those same listeners.
    Pyravin::MessageBroadcaster& getWindowBroadcaster() override { return *this; }
    void refreshAllViews() override { calls.push_back("refresh"); }
    void changeTunerVisibility() override { calls.push_back("tuner"); }
    void send(int type) { broadcast(type, "KavaroAudioApplicationEditor", nullptr); }

    // Kept in order of arrival across both methods, so a test can check the sequence and not just
    // the number.
    std::vector<std::string> calls;
};

void tunerMessage(KavaroAudioApplication& application)
{
    Pyravin::Message message{KavaroAudioApplication::Message::TunerShowHide,
                             KavaroAudioApplication::Message::getCategory(), nullptr};
    // Handed straight to the controller with the application as sender, so it arrives whether or
    // not a window is set.
    application.getController().onMessage(&application, message);
}
} // namespace

TEST(KavaroControllerWindow, RefreshesTunesAndForgetsTheWindow)
{
    RecordingWindow window;
    auto application = std::make_unique<KavaroAudioApplication>();
    KavaroController& controller = application->getController();
    controller.setAudioApplicationEditor(&window);
    EXPECT_EQ(window.getNumListeners(), 1);
    EXPECT_EQ(window.calls, std::vector<std::string>{"refresh"});

    // Every program reload ends with the window's refresh; the tuner message reaches the window.
    application->setCurrentProgram(0, true);
    tunerMessage(*application);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"refresh", "refresh", "tuner"}));

    // The window's closing message: nothing reaches it afterwards.
    window.send(KavaroApplicationWindow::MessageType::WindowClosing);
    EXPECT_EQ(controller.getAudioApplicationEditor(), nullptr);
    application->setCurrentProgram(0, true);
    // With no window left, the controller has to drop both the reload's refresh and this message;
    // the three calls counted below are those from before the closing.
    tunerMessage(*application);
    EXPECT_EQ(window.calls.size(), 3u);
}

TEST(KavaroControllerWindow, CommandMessagesWriteTheSlotsIntoTheCurrentPreset)
{
    RecordingWindow window;
    auto application = std::make_unique<KavaroAudioApplication>();
    KavaroController& controller = application->getController();
    controller.setAudioApplicationEditor(&window);
    ASSERT_NE(controller.insertModule(Kavaro::Model::Value(5), 4), nullptr);
    const Pyravin::String& key = Layout::Metadata::Slot::forSlot(4);

    struct Case
    {
        int type;
        bool writes;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {7, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Each type gets its own value, so an earlier store cannot pass for a new one. Type 7 sets
        // 0.8 while the preset still holds 0.3 from type 2, a gap of 0.5.
        const float value = 0.1f + 0.1f * static_cast<float>(c.type);
        // Set on the processor directly, past the host parameter. The case of type 7 shows that
        // the preset does not pick this up without a writing message.
        controller.getInstance(4)->getProcessor(0).setParameterValue(1, value);
        window.send(c.type);
        const Pyravin::Variant& slot = application->getMetadataValue(key);
        ASSERT_TRUE(slot.isObject());
        // The slot's entry is itself a program in JSON, so index 1 counts within the module and
        // not among the host parameters.
        const float stored = Pyravin::Program::buildFromJSON(slot).getParameterValue(1);
        if (c.writes)
            EXPECT_NEAR(stored, value, 1e-6f);
        else
            EXPECT_GT(std::abs(stored - value), 1e-3f);
    }
}

TEST(KavaroControllerWindow, AWindowOutlivingTheApplicationIsLetGo)
{
    // Declared outside the block so that it outlives the application. The controller has to detach
    // itself when destroyed, or the message sent at the end would call a listener that is gone.
    RecordingWindow window;
    {
        auto application = std::make_unique<KavaroAudioApplication>();
        application->getController().setAudioApplicationEditor(&window);
        EXPECT_EQ(window.getNumListeners(), 1);
    }
    EXPECT_EQ(window.getNumListeners(), 0);
    window.send(KavaroApplicationWindow::MessageType::WindowClosing);
}

TEST(KavaroControllerWindow, LearnRequestsOfBothScopesArmTheHandler)
{
    auto application = std::make_unique<KavaroAudioApplication>();
    Pyravin::MidiLearnHandler* handler = application->getMidiLearnHandler();
    ASSERT_NE(handler, nullptr);
    struct Case
    {
        int scope;
        bool arms;
    };
    // Scopes other than 0 and 1 are ignored, not treated as one of the two.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const auto& c : cases)
    {
        Pyravin::MidiLearnRequest request;
        request.scope = c.scope;
        request.data.parameterId = 192;
        static_cast<Pyravin::MidiLearnListener&>(*application).onMidiLearn(request);
        EXPECT_EQ(handler->isLearning(), c.arms) << c.scope;
        // Disarms between cases; otherwise scope 2 would find the handler still armed by scope 1
        // and fail.
        application->disableMidiLearn();
    }
}
