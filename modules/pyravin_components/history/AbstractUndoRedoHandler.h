#pragma once

#include "pyravin_core/containers/LinkedList.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin
{

/** A linear history of user actions walked backwards (undo) and forwards (redo). The position indexes the
   most recently applied action (-1: nothing to undo); recording discards everything after it. What an action
   means and how it is reverted or repeated is left to the subclass's onUndo and onRedo. Not synchronised:
   call it from one thread at a time. */
class AbstractUndoRedoHandler
{
public:
    /** One recorded change: its kind ("Parameter", "Metadata"), what it changed (an index or a key) and the
        values before and after. */
    class Action
    {
    public:
        Action(const Variant& type, const Variant& parameterIdentifier, const Variant& oldValue,
               const Variant& newValue)
            : type(type), parameterIdentifier(parameterIdentifier), oldValue(oldValue), newValue(newValue)
        {
        }

        const Variant& getType() const noexcept { return type; }
        const Variant& getParameterIdentifier() const noexcept { return parameterIdentifier; }
        const Variant& getParameterOldValue() const noexcept { return oldValue; }
        const Variant& getParameterNewValue() const noexcept { return newValue; }

        void setParameterIdentifier(const Variant& identifier) { parameterIdentifier = identifier; }
        void setParameterOldValue(const Variant& value) { oldValue = value; }
        void setParameterNewValue(const Variant& value) { newValue = value; }

    private:
        Variant type;
        Variant parameterIdentifier;
        Variant oldValue;
        Variant newValue;
    };

    AbstractUndoRedoHandler() = default;
    AbstractUndoRedoHandler(const AbstractUndoRedoHandler&) = delete;
    AbstractUndoRedoHandler& operator=(const AbstractUndoRedoHandler&) = delete;
    virtual ~AbstractUndoRedoHandler() = default;

    /** Discards the redo branch and appends a copy of the action as the newest, which becomes the position.
     */
    virtual void recordAction(const Action& action);
    virtual bool canUndo() const;
    virtual bool canRedo() const;
    /** Steps the position back, then reverts the action it left; false when there is nothing to undo. */
    virtual bool undo();
    /** Steps the position forward, then repeats the action it reached; false when there is nothing to redo.
     */
    virtual bool redo();
    virtual void resetHistory();

    int getNumActions() const noexcept { return history.count; }
    int getPosition() const noexcept { return position; }
    const Action& getAction(int index) const noexcept { return history.get(index); }

protected:
    virtual void onUndo(const Action& action) = 0;
    virtual void onRedo(const Action& action) = 0;

private:
    LinkedList<Action> history;
    int32_t position = -1;
};

} // namespace Pyravin
