/*
 * Sends three custom events to one application and checks each refusal's text, then that the
 * program still counts as unmodified.
 */
#include "engine/application/KavaroAudioApplication.h"

#include <gtest/gtest.h>

// The application answers a custom event with a refusal naming the event; nothing else changes.
TEST(CustomEventFaults, AnEventIsRefusedWithItsTextAppended)
{
    KavaroAudioApplication application(false);
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The text follows the prefix untrimmed and with no separator, so "Ping" gives "Unsupported
    // eventPing" and an empty text leaves the bare prefix.
    for (const Case c : {Case{"Ping", "Unsupported eventPing"},
                         {" with blanks ", "Unsupported event with blanks "},
                         {"", "Unsupported event"}})
    {
        const Pyravin::Result result =
            application.onCustomEventReceived(Pyravin::Event{Pyravin::String(c.text)});
        EXPECT_FALSE(result.success) << c.text;
        EXPECT_EQ(result.code, 0) << c.text;
        EXPECT_EQ(result.message.toStdString(), c.message);
    }
    EXPECT_FALSE(application.getCurrentProgram().isModified());
}
