/*
 * Turns JUCE names and model values into lookups in KavaroResourceLoader, which does the reading
 * and keeping of the images. No image is held here.
 */
#include "graphics/resources/BinaryResources.h"

#include "graphics/resources/KavaroResourceLoader.h"

using namespace Pyravin;

namespace
{
String toString(const juce::String& text)
{
    return String(text.toStdString());
}
} // namespace

juce::Image BinaryResources::getImage(const juce::String& name)
{
    return KavaroResourceLoader::getInstance().getImage(String("Commons"), toString(name));
}

juce::Image BinaryResources::getImage(const juce::String& name, Kavaro::Model::Value model)
{
    // A value without a descriptor has no archive name to look in, so it gives a null image.
    const Kavaro::Model::Descriptor* descriptor = Kavaro::Model::getDescriptor(model);
    if (descriptor == nullptr)
        return {};
    return KavaroResourceLoader::getInstance().getImage(descriptor->name, toString(name));
}

std::unique_ptr<juce::DrawableImage> BinaryResources::getDrawableImage(const juce::String& name)
{
    return std::make_unique<juce::DrawableImage>(getImage(name));
}

const juce::AffineTransform& BinaryResources::getImageTransform()
{
    // Built on the first call and kept until exit, so callers may hold the reference.
    static const juce::AffineTransform transform = juce::AffineTransform::scale(0.5f);
    return transform;
}
