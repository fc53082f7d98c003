// A warning that a name dialog raises opens above that dialog, where the player sees it, with the program's
// own boxes (not scripted ones); screenshots of each land in the test binary folder.

#include "GuiTestEnvironment.h"
#include "KavaroWindowFixture.h"
#include "OpenBoxes.h"
#include "engine/application/KavaroProgramLayout.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"

#include <gtest/gtest.h>

namespace
{
using PyravinTest::makeBank;
/** The window's boxes other than its dialog slot's dialog, topmost last. */
std::vector<juce::AlertWindow*> boxesBesides(juce::Component& window, const juce::AlertWindow* dialog)
{
    std::vector<juce::AlertWindow*> boxes;
    for (auto* child : window.getChildren())
        if (auto* box = dynamic_cast<juce::AlertWindow*>(child); box != nullptr && box != dialog)
            boxes.push_back(box);
    return boxes;
}

/** The window with the program's own boxes, which open inside it (not scripted answers). */
class DialogFaults : public PyravinTest::WindowWithProgramBoxes<>
{
};
} // namespace

TEST_F(DialogFaults, AWarningFromANameDialogShowsAboveIt)
{
    PyravinTest::writeBankFile(makeBank("Default", {"One", "Two"}));
    PyravinTest::writeBankFile(makeBank("Other", {"Three"}));
    start(true, 1.0);
    struct Case
    {
        const char* what;
        const char* bank; // current when the command runs
        void (KavaroAudioApplicationEditor::*command)();
        const char* field;
        const char* typed;
        const char* warningTitle;
    };
    const Case cases[] = {
        {"new-preset-taken-name", "Default", &KavaroAudioApplicationEditor::addPreset, "PresetName", "One",
         "Warning"},
        {"new-bank-bad-name", "Default", &KavaroAudioApplicationEditor::addBank, "BankName",
         "B\xc3\xa4nk/Sub:Test", "Error"},
        {"rename-bank-to-default", "Other", &KavaroAudioApplicationEditor::renameBank, "BankName", "Default",
         "Error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        application().setCurrentProgram(banks().getProgramBankIndex(c.bank), 0, true);
        (window.get()->*c.command)();
        juce::AlertWindow* dialog = window->getAlertWindow();
        ASSERT_NE(dialog, nullptr);
        answerDialog(1, c.field, juce::String::fromUTF8(c.typed));

        // The dialog still shows, and the warning is a box of the same window in front of it.
        ASSERT_EQ(window->getAlertWindow(), dialog);
        EXPECT_TRUE(dialog->isShowing());
        EXPECT_EQ(dialog->getParentComponent(), window.get()) << "the dialog opens inside the window";
        const auto boxes = boxesBesides(*window, dialog);
        ASSERT_EQ(boxes.size(), 1u) << "one warning";
        juce::AlertWindow& warning = *boxes.front();
        EXPECT_TRUE(warning.isShowing());
        EXPECT_EQ(warning.getName(), c.warningTitle);
        EXPECT_TRUE(warning.isCurrentlyModal(true)) << "the warning takes the input";
        EXPECT_GT(window->getIndexOfChildComponent(&warning), window->getIndexOfChildComponent(dialog));
        // What lies under the warning's centre, and where the two overlap, is the warning.
        const auto centre = warning.getBounds().getCentre();
        EXPECT_TRUE(&warning == window->getComponentAt(centre) ||
                    warning.isParentOf(window->getComponentAt(centre)));
        const auto overlap = warning.getBounds().getIntersection(dialog->getBounds());
        if (!overlap.isEmpty())
        {
            auto* top = window->getComponentAt(overlap.getCentre());
            EXPECT_TRUE(top == &warning || warning.isParentOf(top));
        }

        const juce::Image image = PyravinTest::paintToImage(*window);
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("snapshots")
                                    .getChildFile(juce::String("dialog-warning-") + c.what + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);

        // Dismissing the warning brings the dialog back for a new name; Cancel closes it.
        warning.exitModalState(0);
        PyravinTest::dispatchPendingMessages();
        ASSERT_NE(window->getAlertWindow(), nullptr);
        EXPECT_TRUE(window->getAlertWindow()->isCurrentlyModal(true));
        answerDialog(0);
        EXPECT_TRUE(boxesBesides(*window, window->getAlertWindow()).empty());
    }
}
