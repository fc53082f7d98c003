#pragma once

#include "engine/model/KavaroModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The user interface's access to its images: the shared archive "Commons" and one archive per model, named
    after the model's display name (KavaroResourceLoader). */
class BinaryResources
{
public:
    /** The image of entry name in the archive "Commons"; null when it is missing. */
    static juce::Image getImage(const juce::String& name);
    /** The image of entry name in the archive of the model. */
    static juce::Image getImage(const juce::String& name, Kavaro::Model::Value model);
    /** A drawable holding getImage(name) (never null, its image may be). */
    static std::unique_ptr<juce::DrawableImage> getDrawableImage(const juce::String& name);
    /** The half-scale transform of the footer's controls, one shared instance. */
    static const juce::AffineTransform& getImageTransform();
};
