/*
 * Turns mouse drags on a pad into writes to bound host parameters and draws the pointer from those
 * same parameters. mouseDown picks one drag mode and stores starting values, mouseDrag computes
 * and writes new ones, and mouseUp clears the mode and closes the gestures. The mouse handlers
 * leave the pointer where it is: onIdle reads the parameters back and places it, so a drag and a
 * change made by the host take the same path.
 */
#include "graphics/views/cabinet/CabinetMicPositionerComponent.h"

#include "graphics/resources/BinaryResources.h"

#include <cmath>

CabinetMicPositionerComponent::PointerComponent::PointerComponent()
    : knob(BinaryResources::getImage("KnobMicrophone.png"), 45, false, juce::String())
{
    setName("PointerComponent");
    knob.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(knob);
    setSize(128, 128);
}

void CabinetMicPositionerComponent::PointerComponent::resized()
{
    knob.setSize(getWidth(), getHeight());
    knob.setCentrePosition(getWidth() / 2, getHeight() / 2);
}

CabinetMicPositionerComponent::CabinetMicPositionerComponent(KavaroAudioApplication& application,
                                                             const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(application), name), application(application),
      processor(KavaroViews::processorOf(application))
{
    pointer.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(pointer);
    setReferenceSize(400, 400);
}

CabinetMicPositionerComponent::~CabinetMicPositionerComponent()
{
    // Closes gestures still open when the pad is destroyed during a press.
    endGestures();
}

void CabinetMicPositionerComponent::registerParameterBinding(int hostIndex, int positionerIndex)
{
    binder.addBinding(hostIndex, positionerIndex);
}

void CabinetMicPositionerComponent::addMicPositionListener(MicPositionListener* listener)
{
    listeners.add(listener);
}

void CabinetMicPositionerComponent::constrainToDisc(float& x, float& y)
{
    // Maps 0..1 to -1..1, which makes the disc the unit circle. A point outside keeps its angle
    // and gets radius 1: (1, 1) has length 1.41 and becomes about (0.854, 0.854).
    const float u = 2.0f * x - 1.0f;
    const float v = 2.0f * y - 1.0f;
    if (std::sqrt(u * u + v * v) <= 1.0f)
        return;
    float theta = std::atan2(v, u);
    if (theta < 0.0f)
        theta += 2.0f * juce::MathConstants<float>::pi;
    x = (std::cos(theta) + 1.0f) / 2.0f;
    y = (std::sin(theta) + 1.0f) / 2.0f;
}

juce::AudioProcessorParameter* CabinetMicPositionerComponent::parameterAt(int positionerIndex) const
{
    if (!binder.hasReverseBinding(positionerIndex))
        return nullptr;
    return processor.getParameters()[binder.getReverseBinding(positionerIndex)];
}

float CabinetMicPositionerComponent::valueAt(int positionerIndex) const
{
    auto* parameter = parameterAt(positionerIndex);
    // Unbound X and Y read as the centre, unbound Z and angle as 0: the values a double-click
    // writes.
    return parameter != nullptr ? parameter->getValue() : (positionerIndex < zIndex ? 0.5f : 0.0f);
}

void CabinetMicPositionerComponent::write(int positionerIndex, float value)
{
    if (parameterAt(positionerIndex) != nullptr)
        gestures.write(binder.getReverseBinding(positionerIndex), value, pressed);
}

void CabinetMicPositionerComponent::endGestures()
{
    gestures.endAll();
}

void CabinetMicPositionerComponent::notifyPositionChanged()
{
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->onMicPositionChanged(this);
}

void CabinetMicPositionerComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    float x = binder.hasReverseBinding(xIndex) ? valueAt(xIndex) : 0.5f;
    float y = binder.hasReverseBinding(yIndex) ? valueAt(yIndex) : 0.5f;
    constrainToDisc(x, y);
    helper->setCenter(pointer, static_cast<int>(x * 320.0f + 40.0f), static_cast<int>(y * 320.0f + 40.0f));
}

void CabinetMicPositionerComponent::onIdle()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    float x = valueAt(xIndex);
    float y = valueAt(yIndex);
    // Host values may lie outside the disc. Only the drawn position is pulled in; the parameters
    // stay as they are.
    constrainToDisc(x, y);
    const int px = static_cast<int>(x * 320.0f + 40.0f);
    const int py = static_cast<int>(y * 320.0f + 40.0f);
    const float z = valueAt(zIndex);
    if (z != shownZ)
    {
        // The factor runs from 0.5 at Z = 0 to 0.75 at Z = 1. Scaling about the parent's origin
        // also shifts the pointer, so it is centred again even when X and Y are unchanged.
        pointer.setTransform(juce::AffineTransform::scale(0.5f + 0.25f * z));
        helper->setCenter(pointer, px, py);
        shownZ = z;
    }
    if (x != shownX || y != shownY)
    {
        helper->setCenter(pointer, px, py);
        shownX = x;
        shownY = y;
    }
    pointer.knob.setValue(valueAt(angleIndex), juce::dontSendNotification);
}

bool CabinetMicPositionerComponent::hitsPointer(const juce::MouseEvent& e) const
{
    // These bounds include the transform, so the area that takes a press grows with Z.
    return pointer.getBoundsInParent().contains(e.getPosition());
}

void CabinetMicPositionerComponent::mouseDown(const juce::MouseEvent& e)
{
    pressed = true;
    if (!hitsPointer(e))
        return;
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->onMicDraggingStarted(this);
    const auto& mods = e.mods;
    const bool left = mods.isLeftButtonDown();
    const bool right = mods.isRightButtonDown();
    const bool ctrl = mods.isCtrlDown();
    if (left && !ctrl)
        positionDragging = true;
    else if (left && ctrl)
        (right ? angleDragging : distanceDragging) = true;
    else if (right)
        angleDragging = true;
    // mouseDrag adds the whole distance since the press to these; adding it to the current values
    // would count it again on each event.
    dragStartZ = valueAt(zIndex);
    dragStartAngle = valueAt(angleIndex);
}

void CabinetMicPositionerComponent::mouseDrag(const juce::MouseEvent& e)
{
    const double ratio = getHeight() / 400.0;
    if (ratio <= 0.0)
        return;
    const float t = static_cast<float>(80.0 * ratio);
    const float dy = juce::jlimit(-t, t, static_cast<float>(e.getDistanceFromDragStartY()));
    // Runs from -1 to 1, full at 80 reference units either way. On a pad 200 pixels high t is 40,
    // so 20 pixels down give 0.5, which raises Z or lowers the angle by 0.5 before the clamp.
    const float d = 2.0f * ((dy + t) / (2.0f * t) - 0.5f);
    if (distanceDragging)
    {
        write(zIndex, juce::jlimit(0.0f, 1.0f, dragStartZ + d));
        notifyPositionChanged();
    }
    else if (angleDragging)
    {
        write(angleIndex, juce::jlimit(0.0f, 1.0f, dragStartAngle - d));
        notifyPositionChanged();
    }
    else if (positionDragging)
    {
        const double px = (e.getMouseDownX() + e.getDistanceFromDragStartX()) / ratio;
        const double py = (e.getMouseDownY() + e.getDistanceFromDragStartY()) / ratio;
        // Inverse of the placement in onIdle: 40 to 360 maps to 0 to 1, so 200 gives 0.5.
        auto axis = [](double p) {
            return p > 360.0 ? 1.0f : p < 40.0 ? 0.0f : static_cast<float>((p - 40.0) / 320.0);
        };
        float x = axis(px);
        float y = axis(py);
        constrainToDisc(x, y);
        write(xIndex, x);
        write(yIndex, y);
        notifyPositionChanged();
    }
}

void CabinetMicPositionerComponent::mouseUp(const juce::MouseEvent&)
{
    distanceDragging = positionDragging = angleDragging = false;
    pressed = false;
    // Runs before the listeners are called, so they find the gestures closed and isPressed()
    // false.
    endGestures();
    for (int i = 0; i < listeners.size(); ++i)
        listeners[i]->onMicDraggingEnded(this);
}

void CabinetMicPositionerComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!hitsPointer(e))
        return;
    // JUCE reports a double-click after the second release, so these writes run with pressed
    // already false.
    write(xIndex, 0.5f);
    write(yIndex, 0.5f);
    write(zIndex, 0.0f);
    write(angleIndex, 0.0f);
    notifyPositionChanged();
}
