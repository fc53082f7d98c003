/*
 * Exercises a linear undo history through a subclass that notes which actions it is told to revert
 * or repeat. Recording appends an action and moves the position onto it; undo hands over the
 * action at the position and steps back, and redo steps forward and hands over the next one. The
 * position is an index, so -1 means that nothing is left to undo.
 */
#include "pyravin_components/history/AbstractUndoRedoHandler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;

namespace
{

/** Records which actions were reverted and repeated, by their parameter identifier. */
class RecordingHistory : public AbstractUndoRedoHandler
{
public:
    std::vector<int> undone;
    std::vector<int> redone;

protected:
    void onUndo(const Action& action) override { undone.push_back(idOf(action)); }
    void onRedo(const Action& action) override { redone.push_back(idOf(action)); }

private:
    // Parameter actions carry an integer identifier and metadata actions a string. Strings map to
    // -1, which cannot clash with the non-negative indices used in these tests.
    static int idOf(const Action& action)
    {
        const Variant& id = action.getParameterIdentifier();
        return id.isInteger() ? id.intValue() : -1;
    }
};

AbstractUndoRedoHandler::Action parameterAction(int index, double before, double after)
{
    return {Variant("Parameter"), Variant(index), Variant(before), Variant(after)};
}

} // namespace

// Three actions put the position at 2, and two undos move it to 0. Recording 7 then drops actions
// 1 and 2 and lands at index 1, leaving nothing to redo.
TEST(AbstractUndoRedoHandlerTest, RecordingAfterUndoDiscardsTheRedoBranch)
{
    RecordingHistory history;
    for (int i = 0; i < 3; ++i)
        history.recordAction(parameterAction(i, 0.0, 1.0));
    EXPECT_TRUE(history.undo());
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.undone, (std::vector<int>{2, 1}));

    history.recordAction(parameterAction(7, 0.25, 0.5));
    // Asserted rather than expected, so the test stops before it reads index 1 of a history that
    // is too short.
    ASSERT_EQ(history.getNumActions(), 2);
    EXPECT_EQ(history.getAction(0).getParameterIdentifier().intValue(), 0);
    EXPECT_EQ(history.getAction(1).getParameterIdentifier().intValue(), 7);
    EXPECT_EQ(history.getPosition(), 1);
    EXPECT_TRUE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}

TEST(AbstractUndoRedoHandlerTest, NothingToWalkCallsNothing)
{
    RecordingHistory history;
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    EXPECT_FALSE(history.undo());
    EXPECT_FALSE(history.redo());

    // After a recording the position is on the newest action, so redo still has nothing to do and
    // must not reach the hook.
    history.recordAction(parameterAction(1, 0.0, 1.0));
    EXPECT_FALSE(history.redo());
    EXPECT_TRUE(history.undone.empty());
    EXPECT_TRUE(history.redone.empty());
}

TEST(AbstractUndoRedoHandlerTest, UndoThenRedoSeeTheSameActionAndValues)
{
    RecordingHistory history;
    history.recordAction(parameterAction(4, 0.125, 0.75));
    history.recordAction({Variant("Metadata"), Variant("Cab1Model"), Variant("A - B"), Variant("C - D")});

    EXPECT_TRUE(history.undo());
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(history.getPosition(), -1);
    EXPECT_FALSE(history.canUndo());
    EXPECT_TRUE(history.canRedo()); // redo only
    // Redo picks up the action undone last, which is the parameter action at index 0, not the
    // metadata action recorded last.
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(history.undone, (std::vector<int>{-1, 4})); // -1: the metadata action
    EXPECT_EQ(history.redone, (std::vector<int>{4}));

    const auto& first = history.getAction(0);
    EXPECT_TRUE(first.getType() == Variant("Parameter"));
    EXPECT_DOUBLE_EQ(first.getParameterOldValue().doubleValue(), 0.125);
    EXPECT_DOUBLE_EQ(first.getParameterNewValue().doubleValue(), 0.75);
    EXPECT_TRUE(history.canUndo()); // undo and redo
    EXPECT_TRUE(history.canRedo());
}

TEST(AbstractUndoRedoHandlerTest, ResetEmptiesTheHistory)
{
    RecordingHistory history;
    for (int i = 0; i < 4; ++i)
        history.recordAction(parameterAction(i, 0.0, 1.0));
    // One undo first, so that actions exist in both directions and the reset has to clear both.
    history.undo();
    history.resetHistory();
    EXPECT_EQ(history.getNumActions(), 0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    history.recordAction(parameterAction(9, 0.0, 1.0));
    EXPECT_EQ(history.getPosition(), 0);
}
