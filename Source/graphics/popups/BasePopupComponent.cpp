/*
 * Makes a popup modal while it is showing and puts a dimmer directly behind it. The dimmer is a
 * member of the popup but a child of the popup's parent, so showing, hiding and destruction each
 * have to handle it separately.
 */
#include "graphics/popups/BasePopupComponent.h"

#include "graphics/look_and_feel/KavaroLookAndFeel.h"

namespace
{
/** The outermost audio-processor editor at or above the component, or null. */
juce::Component* outermostEditorFrom(juce::Component* component)
{
    juce::Component* outermost = nullptr;
    // The walk goes on after a match, so the topmost editor wins.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*>(c) != nullptr)
            outermost = c;
    return outermost;
}
} // namespace

BasePopupComponent::BasePopupComponent(juce::AudioProcessor& application, const juce::String& name)
    : Pyravin::juce_ext::AudioApplicationEditor(application, name)
{
}

BasePopupComponent::~BasePopupComponent()
{
    if (auto* parent = dimmer.getParentComponent())
        parent->removeChildComponent(&dimmer);
}

void BasePopupComponent::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                           KavaroLookAndFeelImpl::getDefaultCornerSize());
}

void BasePopupComponent::visibilityChanged()
{
    if (isShowing())
    {
        // The last argument keeps JUCE from deleting the popup when its modal state ends, so it
        // can be shown again.
        enterModalState(true, nullptr, false);
        auto* parent = getParentComponent();
        auto* outermost = outermostEditorFrom(parent);
        // A null parent also ends here, so `parent` can be used below.
        if (outermost == nullptr)
            return;
        parent->addAndMakeVisible(dimmer, -1);
        dimmer.setSize(outermost->getWidth(), outermost->getHeight());
        dimmer.setCentrePosition(outermost->getWidth() / 2, outermost->getHeight() / 2);
        dimmer.toBehind(this);
        onVisibilityChanged();
        return;
    }
    onVisibilityChanged();
    if (auto* parent = dimmer.getParentComponent())
        parent->removeChildComponent(&dimmer);
    exitModalState(0);
}
