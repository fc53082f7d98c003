#pragma once

#include "engine/model/KavaroModel.h"
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

class KavaroAudioApplication;

/** The model list of the model selector: a table without header that is its own model, listing the registered
    models that fit one slot, enabled ones first, then by display name ignoring case. Its cells are filled row
    by row with one ModelSelectorTableItem per model. A press on a model puts it into the slot through the
    slot controller and then sends a change message at once, within the press (the selector closes on it); a
    press on the background below the last row sends one without a choice. Message thread only. */
class ModelSelectorTableListBox : public juce::TableListBoxModel,
                                  public juce::TableListBox,
                                  public juce::ChangeBroadcaster
{
public:
    ModelSelectorTableListBox(KavaroAudioApplication& application, int slot, int columns);
    ~ModelSelectorTableListBox() override;

    /** Lists the models of another slot (rows are rebuilt). */
    void setSlotId(int newSlot);
    int getSlotId() const noexcept { return slot; }
    int getNumColumns() const noexcept { return columns; }

    /** Rebuilds the listed models from the catalogue and the slot; the table is not refreshed. */
    void loadData();
    /** The listed models, in display order. */
    const std::vector<Kavaro::Model::Value>& getListedModels() const noexcept { return models; }

    /** The kind of model a slot takes: stompbox for 0 to 3 (and any slot outside 0 to 9), amplifier for 4,
        cabinet for 5 (no model is one), effect for 6 to 9. */
    static uint64_t kindOfSlot(int slot) noexcept;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics&, int, int, int, bool) override {}
    void paintCell(juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell(int row, int columnId, bool isRowSelected,
                                             juce::Component* existing) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& event) override;
    void backgroundClicked(const juce::MouseEvent& event) override;
    void paint(juce::Graphics&) override {}

    static constexpr int referenceColumnWidth = 1500;
    static constexpr int referenceHeight = 540;

private:
    /** The model of a cell, or false for an empty cell. */
    bool modelOfCell(int row, int columnId, Kavaro::Model::Value& model) const;

    KavaroAudioApplication& application;
    int slot;
    const int columns;
    std::vector<Kavaro::Model::Value> models;
    Pyravin::juce_ext::ComponentResizeHelper resizeHelper;
};
