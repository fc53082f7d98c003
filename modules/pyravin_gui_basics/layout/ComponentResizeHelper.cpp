/*
 * Scales children from a fixed reference layout to the tracked component's current size.
 * Placements that change a child's size go through rememberedDimensions, which records the size on
 * first sight and registers this helper as the child's listener. Later calls scale from that
 * record, not from an already scaled size. A record is dropped when its child is deleted, and the
 * destructor unregisters from the children still held.
 */
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <cmath>

namespace Pyravin::juce_ext
{

namespace
{
/** Round to nearest, halves to the even neighbour (the default floating-point rounding mode). */
int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

ComponentResizeHelper::ComponentResizeHelper(juce::Component* tracked, int width, int height)
    : trackedComponent(tracked), referenceWidth(width), referenceHeight(height)
{
    remembered.reserve(16);
}

ComponentResizeHelper::~ComponentResizeHelper()
{
    for (auto& entry : remembered)
        entry.second.first->removeComponentListener(this);
}

double ComponentResizeHelper::getRatio() const
{
    return static_cast<double>(trackedComponent->getHeight()) / static_cast<double>(referenceHeight);
}

void ComponentResizeHelper::associateComponent(juce::Component& child) const
{
    rememberedDimensions(child);
}

const ComponentResizeHelper::Dimensions&
ComponentResizeHelper::rememberedDimensions(juce::Component& child) const
{
    auto found = remembered.find(&child);
    if (found != remembered.end())
        return found->second.second;
    // The bounds at this moment become the base for good, so a child needs its reference size
    // before its first placement. Recorded at 100 wide, it gets 150 at ratio 1.5 and exactly 100
    // again at ratio 1.
    const auto bounds = child.getBounds();
    Dimensions d{bounds.getWidth(), bounds.getHeight(), bounds.getX() + bounds.getWidth() / 2,
                 bounds.getY() + bounds.getHeight() / 2, 0};
    auto& entry = remembered[&child];
    entry = {&child, d};
    child.addComponentListener(const_cast<ComponentResizeHelper*>(this));
    return entry.second;
}

void ComponentResizeHelper::setPosition(juce::Component& child, int x, int y) const
{
    const Dimensions d = rememberedDimensions(child);
    const double r = getRatio();
    // Multiplying before the integer division keeps the precision: x = 50 in a reference width of
    // 400 lands at 75 when the width is 600, while 50 / 400 first would give 0.
    const int newX = (x * trackedComponent->getWidth()) / referenceWidth;
    const int newY = (y * trackedComponent->getHeight()) / referenceHeight;
    child.setBounds(newX, newY, roundHalfEven(d.width * r), roundHalfEven(d.height * r));
}

void ComponentResizeHelper::setCenter(juce::Component& child, int x, int y) const
{
    const Dimensions d = rememberedDimensions(child);
    const double r = getRatio();
    // The size comes first, because setCentrePosition works out the top left corner from the
    // current size.
    child.setSize(roundHalfEven(d.width * r), roundHalfEven(d.height * r));
    child.setCentrePosition(roundHalfEven(x * r), roundHalfEven(y * r));
}

void ComponentResizeHelper::setCenterPreservingSize(juce::Component& child, int x, int y) const
{
    const double r = getRatio();
    child.setCentrePosition(roundHalfEven(x * r), roundHalfEven(y * r));
}

void ComponentResizeHelper::centerInParent(juce::Component& child, int x, int y) const
{
    setCenter(child, referenceWidth / 2 + x, referenceHeight / 2 + y);
}

void ComponentResizeHelper::resizeLabelFont(juce::Label& label, float height) const
{
    const float fontHeight = height * static_cast<float>(getRatio());
    label.setFont(label.getFont().withHeight(fontHeight));
}

void ComponentResizeHelper::componentBeingDeleted(juce::Component& component)
{
    // Without this the destructor would call removeComponentListener through a dangling pointer.
    remembered.erase(&component);
}

} // namespace Pyravin::juce_ext
