/*
 * Draws one model as a picture row and turns the mouse into hover feedback and table clicks. The
 * constructor takes the texts from the model's descriptor once, and resized places them in
 * reference coordinates. Entering and leaving switch the hovered flag, from which paint picks the
 * picture's opacity, and recolour the texts alongside it.
 */
#include "graphics/popups/ModelSelectorTableItem.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "pyravin_core/text/JuceStringBridge.h"

ModelSelectorTableItem::ModelSelectorTableItem(juce::TableListBoxModel& tableModel, int row, int columnId,
                                               Kavaro::Model::Value model)
    : tableModel(tableModel), row(row), columnId(columnId), model(model),
      resizeHelper(this, referenceWidth, referenceHeight)
{
    // A model without a descriptor still gets a row, with both texts empty.
    const auto* descriptor = Kavaro::Model::getDescriptor(model);
    const auto textColour = KavaroLookAndFeelImpl::getThemeTextColour();

    nameLabel.setText(descriptor != nullptr ? descriptor->name.toJuceString() : juce::String(),
                      juce::dontSendNotification);
    nameLabel.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFontBold()).withHeight(18.0f));
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    nameLabel.setSize(1125, 36);

    descriptionLabel.setText(descriptor != nullptr ? descriptor->description.toJuceString() : juce::String(),
                             juce::dontSendNotification);
    descriptionLabel.setFont(juce::Font(KavaroLookAndFeelImpl::Fonts::getDefaultFont()).withHeight(14.0f));
    descriptionLabel.setJustificationType(juce::Justification::topLeft);
    descriptionLabel.setSize(1109, 120);

    for (auto* label : {&nameLabel, &descriptionLabel})
    {
        // The row takes every hover and press, over the texts too.
        label->setInterceptsMouseClicks(false, true);
        label->setColour(juce::Label::textColourId, textColour);
        addAndMakeVisible(*label);
    }
    // Setting the size calls resized() at once, so the labels have their reference sizes and fonts
    // before this point.
    setSize(referenceWidth, referenceHeight);
}

ModelSelectorTableItem::~ModelSelectorTableItem() = default;

juce::Colour ModelSelectorTableItem::getHoverColour()
{
    // Brightening moves each channel towards 255; at 0.75 a channel of 0 becomes about 109, so
    // even a dark primary colour gives a light accent.
    return KavaroLookAndFeelImpl::getThemePrimaryColour().withSaturation(1.0f).brighter(0.75f);
}

void ModelSelectorTableItem::setTextColour(juce::Colour colour)
{
    nameLabel.setColour(juce::Label::textColourId, colour);
    descriptionLabel.setColour(juce::Label::textColourId, colour);
}

void ModelSelectorTableItem::mouseEnter(const juce::MouseEvent&)
{
    hovered = true;
    setTextColour(getHoverColour());
    repaint();
}

void ModelSelectorTableItem::mouseExit(const juce::MouseEvent&)
{
    hovered = false;
    setTextColour(KavaroLookAndFeelImpl::getThemeTextColour());
    repaint();
}

void ModelSelectorTableItem::mouseDown(const juce::MouseEvent& event)
{
    // The press lands on this component and not on the table's row, so it has to be passed on by
    // hand. With the selector's list as table model, a press on a model closes the selector before
    // this call returns; keep it the last statement.
    tableModel.cellClicked(row, columnId, event);
}

void ModelSelectorTableItem::resized()
{
    // The differing centres line the texts up on the left: 945 - 1125 / 2 and 936 - 1109 / 2 both
    // come to about 382.
    resizeHelper.setCenter(nameLabel, 945, 24);
    resizeHelper.setCenter(descriptionLabel, 936, 108);
    resizeHelper.resizeLabelFont(nameLabel, 30.0f);
    resizeHelper.resizeLabelFont(descriptionLabel, 24.0f);
}

void ModelSelectorTableItem::paint(juce::Graphics& g)
{
    g.fillAll(KavaroLookAndFeelImpl::getThemeBackgroundColour());
    const juce::Image picture = BinaryResources::getImage("Selector.png", model);
    // With no picture, the row keeps its background and the labels, and the bottom line is not
    // drawn either.
    if (!picture.isValid())
        return;
    // Drawing at an opacity scales every alpha value of the picture, without a copy of it.
    g.setOpacity(hovered ? 1.0f : normalPictureAlpha);
    // The placement keeps the picture's proportions, fits it inside the row and holds it to the
    // top left corner.
    g.drawImage(picture, getLocalBounds().toFloat(),
                juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop),
                false);
    g.setOpacity(1.0f);
    g.setColour(KavaroLookAndFeelImpl::getThemeSecondaryColour());
    // The last pixel row inside the component is getHeight() - 1; a line at getHeight() would be
    // clipped away.
    g.drawHorizontalLine(getHeight() - 1, 0.0f, static_cast<float>(getWidth()));
}
