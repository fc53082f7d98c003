// The alerts' icons (information, question, warning) stay in the column left of the alert's text: the band
// above the title, right of that column, shows the alert's background only.

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

TEST(AlertIconFaults, IconsStayLeftOfTheTitle)
{
    for (const auto type : {juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::QuestionIcon,
                            juce::MessageBoxIconType::WarningIcon})
    {
        juce::AlertWindow alert("MIDI Learn", "Press or move the MIDI control to bind to this feature", type);
        alert.addButton("Cancel", 1);
        const auto image = PyravinTest::paintToImage(alert);
        const auto background = alert.findColour(juce::AlertWindow::backgroundColourId);
        int covered = 0;
        for (int y = 4; y < 26; ++y)
            for (int x = 82; x < 160; ++x)
                if (image.getPixelAt(x, y) != background)
                    ++covered;
        EXPECT_EQ(covered, 0) << static_cast<int>(type);
    }
}
