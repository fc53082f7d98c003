#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace Pyravin::juce_ext
{

/** Places an editor's children from a fixed reference layout. Sizes and centres scale with the height ratio
    r = current height / reference height (rounded half to even); setPosition's left edge follows the width
    ratio. A child's size is remembered at its first placement and every later placement scales from it. */
class ComponentResizeHelper : public juce::ComponentListener
{
public:
    struct Dimensions
    {
        int width = 0;
        int height = 0;
        int centreX = 0;
        int centreY = 0;
        int spare = 0;
    };

    ComponentResizeHelper(juce::Component* trackedComponent, int referenceWidth, int referenceHeight);
    ~ComponentResizeHelper() override;

    int getReferenceWidth() const noexcept { return referenceWidth; }
    int getReferenceHeight() const noexcept { return referenceHeight; }
    double getRatio() const;

    void associateComponent(juce::Component& child) const;
    void setPosition(juce::Component& child, int x, int y) const;
    void setCenter(juce::Component& child, int x, int y) const;
    void setCenterPreservingSize(juce::Component& child, int x, int y) const;
    void centerInParent(juce::Component& child, int x, int y) const;
    void resizeLabelFont(juce::Label& label, float height) const;

    bool isRemembered(const juce::Component& child) const { return remembered.count(&child) != 0; }

    void componentBeingDeleted(juce::Component& component) override;

private:
    const Dimensions& rememberedDimensions(juce::Component& child) const;

    juce::Component* trackedComponent;
    int referenceWidth;
    int referenceHeight;
    mutable std::unordered_map<const void*, std::pair<juce::Component*, Dimensions>> remembered;
};

} // namespace Pyravin::juce_ext
