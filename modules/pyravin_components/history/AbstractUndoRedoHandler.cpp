/*
 * Moves an index over a list of actions; recording first cuts off the actions after the index, so
 * the newest action is the last in the list.
 */
#include "pyravin_components/history/AbstractUndoRedoHandler.h"

namespace Pyravin
{

void AbstractUndoRedoHandler::recordAction(const Action& action)
{
    for (int index = history.count - 1; index > position; --index)
        history.remove(index);
    history.add(action);
    ++position;
}

bool AbstractUndoRedoHandler::canUndo() const
{
    return position >= 0;
}

bool AbstractUndoRedoHandler::canRedo() const
{
    return history.count > 0 && position < history.count - 1;
}

bool AbstractUndoRedoHandler::undo()
{
    if (!canUndo())
        return false;
    // The position moves before the hook runs: with two actions, 1 becomes 0, then action 1 goes
    // to onUndo.
    --position;
    onUndo(history.get(position + 1));
    return true;
}

bool AbstractUndoRedoHandler::redo()
{
    if (!canRedo())
        return false;
    ++position;
    onRedo(history.get(position));
    return true;
}

void AbstractUndoRedoHandler::resetHistory()
{
    while (history.head != nullptr)
        history.removeNode(history.head);
    position = -1;
}

} // namespace Pyravin
