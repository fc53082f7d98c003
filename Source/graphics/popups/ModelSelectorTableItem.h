#pragma once

#include "engine/model/KavaroModel.h"
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One row of the model list: the model's picture ("Selector.png" of its archive) across the row, its display
    name and description over the picture and a line at the bottom. Under the mouse the picture is fully
   opaque and the texts take the hover accent; a press anywhere on the row (the labels let the mouse through)
   is the cell's click for the table model. Reference size 1500 x 180, scaled with the row's height. */
class ModelSelectorTableItem : public juce::Component
{
public:
    ModelSelectorTableItem(juce::TableListBoxModel& tableModel, int row, int columnId,
                           Kavaro::Model::Value model);
    ~ModelSelectorTableItem() override;

    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    int getRow() const noexcept { return row; }
    int getColumnId() const noexcept { return columnId; }
    Kavaro::Model::Value getModel() const noexcept { return model; }
    bool isHovered() const noexcept { return hovered; }
    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    const juce::Label& getDescriptionLabel() const noexcept { return descriptionLabel; }

    /** The picture's opacity: full under the mouse, 0.8 otherwise. */
    static constexpr float normalPictureAlpha = 0.8f;
    /** The texts' colour under the mouse: the theme's primary colour, fully saturated and brightened. */
    static juce::Colour getHoverColour();

    static constexpr int referenceWidth = 1500;
    static constexpr int referenceHeight = 180;

private:
    void setTextColour(juce::Colour colour);

    juce::TableListBoxModel& tableModel;
    const int row;
    const int columnId;
    const Kavaro::Model::Value model;
    juce::Label nameLabel;
    juce::Label descriptionLabel;
    Pyravin::juce_ext::ComponentResizeHelper resizeHelper;
    bool hovered = false;
};
