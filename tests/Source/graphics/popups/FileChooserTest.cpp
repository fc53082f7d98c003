// The file chooser that "Load..." opens, as JUCE draws it with the program's look-and-feel: every file and
// folder row shows its name readably against the list. A screenshot lands in the test binary folder.

#include "GuiTestEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace
{
/** How far a pixel's brightness lies from the background's, 0 to 1. */
float contrast(juce::Colour pixel, juce::Colour background)
{
    return std::abs(pixel.getPerceivedBrightness() - background.getPerceivedBrightness());
}

juce::FileListComponent* findList(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* list = dynamic_cast<juce::FileListComponent*>(child))
            return list;
        if (auto* found = findList(*child))
            return found;
    }
    return nullptr;
}
} // namespace

TEST(FileChooserFaults, EveryRowShowsItsNameReadably)
{
    PyravinTest::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "Cabinets");
    for (const char* name : {"Alpha Cab.wav", "Bright Room.wav", "Close Mic.wav"})
        std::ofstream(folder.file(name)) << std::string(2048, 'x');

    const juce::WildcardFileFilter filter("*.wav", "*", "Impulse responses");
    juce::FileBrowserComponent browser(juce::FileBrowserComponent::openMode |
                                           juce::FileBrowserComponent::canSelectFiles,
                                       juce::File(folder.path().string()), &filter, nullptr);
    juce::FileChooserDialogBox box("Load impulse response", {}, browser, false,
                                   browser.findColour(juce::AlertWindow::backgroundColourId));
    box.setSize(800, 600);
    auto* list = findList(box);
    ASSERT_NE(list, nullptr);
    const auto rows = [list] { return static_cast<juce::ListBox*>(list)->getModel()->getNumRows(); };

    // The folder is read on a thread of JUCE's: wait (within a bound) until its four rows are listed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (rows() < 4 && std::chrono::steady_clock::now() < deadline)
    {
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(rows(), 4);
    PyravinTest::dispatchPendingMessages();

    const juce::Image image = PyravinTest::paintToImage(box);
    const juce::File file =
        juce::File(PYRAVIN_TEST_BINARY_DIR).getChildFile("snapshots").getChildFile("file-chooser.png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    {
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    }

    // Each row's name area (right of the icon, left of the size and date columns) holds text that stands out
    // from the list's background.
    const juce::Colour background = list->findColour(juce::ListBox::backgroundColourId);
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        const auto rowArea = box.getLocalArea(list, list->getRowPosition(row, true));
        const int nameLeft = rowArea.getX() + 32;
        const int nameRight = rowArea.getX() + static_cast<int>(rowArea.getWidth() * 0.7f);
        int textPixels = 0;
        for (int y = rowArea.getY(); y < rowArea.getBottom(); ++y)
            for (int x = nameLeft; x < nameRight; ++x)
                if (contrast(image.getPixelAt(x, y), background) > 0.5f)
                    ++textPixels;
        EXPECT_GT(textPixels, 30) << "the name is not readable";
    }
}
