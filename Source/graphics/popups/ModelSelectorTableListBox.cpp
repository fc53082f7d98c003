/*
 * Picks the models that fit one slot, orders them and serves them as the cells of a table.
 * loadData fills the models vector, and getNumRows and modelOfCell translate between that flat
 * vector and rows and columns. The items built for the cells send their presses back to
 * cellClicked, which inserts the model and then notifies the listeners.
 */
#include "graphics/popups/ModelSelectorTableListBox.h"

#include "engine/application/KavaroAudioApplication.h"
#include "graphics/popups/ModelSelectorTableItem.h"
#include "pyravin_core/text/JuceStringBridge.h"

#include <algorithm>

namespace
{
/** Enabled models first, then by display name ignoring case. */
bool listedBefore(Kavaro::Model::Value a, Kavaro::Model::Value b)
{
    // Both models need a descriptor; loadData has already read it for each model it lists.
    const auto* first = Kavaro::Model::getDescriptor(a);
    const auto* second = Kavaro::Model::getDescriptor(b);
    if (first->enabled != second->enabled)
        return first->enabled;
    // Equal names give false in both directions, as the sort requires of its comparison.
    return first->name.toJuceString().compareIgnoreCase(second->name.toJuceString()) < 0;
}
} // namespace

ModelSelectorTableListBox::ModelSelectorTableListBox(KavaroAudioApplication& application, int slot,
                                                     int columns)
    : juce::TableListBox("ModelSelectorTableListBox", this), application(application), slot(slot),
      columns(juce::jmax(1, columns)),
      resizeHelper(this, this->columns * referenceColumnWidth, referenceHeight)
{
    // Column ids start at 1 because the table header does not accept 0 as an id; the final -1
    // means no maximum width.
    for (int i = 0; i < this->columns; ++i)
        getHeader().addColumn("Column" + juce::String(i), i + 1, referenceColumnWidth, 30, -1);
    setHeaderHeight(0);
    loadData();
    setSize(this->columns * referenceColumnWidth, referenceHeight);
}

ModelSelectorTableListBox::~ModelSelectorTableListBox() = default;

uint64_t ModelSelectorTableListBox::kindOfSlot(int slot) noexcept
{
    using Kind = Kavaro::Model::Kind;
    if (slot == 4)
        return Kind::Amplifier;
    if (slot == 5)
        return Kind::Cabinet;
    if (slot >= 6 && slot <= 9)
        return Kind::Effect;
    return Kind::Stompbox;
}

void ModelSelectorTableListBox::setSlotId(int newSlot)
{
    slot = newSlot;
    // Must come before updateContent, which asks getNumRows for the new count.
    loadData();
    updateContent();
}

void ModelSelectorTableListBox::loadData()
{
    models.clear();
    const uint64_t kind = kindOfSlot(slot);
    for (int id = 0; id < Kavaro::Model::numModels; ++id)
    {
        const auto model = static_cast<Kavaro::Model::Value>(id);
        // The registration test comes first, so descriptors are read for registered models alone.
        if (application.getController().isModuleRegistered(model) &&
            Kavaro::Model::getDescriptor(model)->fits(kind))
            models.push_back(model);
    }
    // The stable sort keeps models whose names differ in case alone in the order of their ids.
    std::stable_sort(models.begin(), models.end(), listedBefore);
}

int ModelSelectorTableListBox::getNumRows()
{
    // Rounds up so that a partly filled last row counts: 7 models in 3 columns give (7 + 2) / 3 =
    // 3 rows, and no models give 0.
    return (static_cast<int>(models.size()) + columns - 1) / columns;
}

bool ModelSelectorTableListBox::modelOfCell(int row, int columnId, Kavaro::Model::Value& model) const
{
    if (row < 0 || columnId < 1 || columnId > columns)
        return false;
    // With 3 columns, row 2 and column 2 give 2 * 3 + 1 = 7, which is past the end of 7 models, so
    // that cell is empty.
    const auto index =
        static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(columnId - 1);
    if (index >= models.size())
        return false;
    model = models[index];
    return true;
}

juce::Component* ModelSelectorTableListBox::refreshComponentForCell(int row, int columnId, bool,
                                                                    juce::Component* existing)
{
    // Rows are built afresh for every refresh of a cell, from the list as it is now.
    delete existing;
    // Left unset when modelOfCell returns false, so it may be read after a true result only.
    Kavaro::Model::Value model;
    if (!modelOfCell(row, columnId, model))
        return nullptr;
    // The table takes ownership of the returned component and hands it back as existing on a later
    // refresh.
    return new ModelSelectorTableItem(*this, row, columnId, model);
}

void ModelSelectorTableListBox::cellClicked(int row, int columnId, const juce::MouseEvent&)
{
    Kavaro::Model::Value model;
    // A press on an empty cell of the last row sends no message, so the selector stays open.
    if (!modelOfCell(row, columnId, model))
        return;
    application.getController().insertModule(model, slot);
    // At once, within the press: the desktop hands over the presses that waited behind this one before any
    // posted message, and they belong to what lies under the selector once it is closed.
    sendSynchronousChangeMessage();
}

void ModelSelectorTableListBox::backgroundClicked(const juce::MouseEvent&)
{
    sendSynchronousChangeMessage();
}
