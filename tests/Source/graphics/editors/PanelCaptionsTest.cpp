// The generated amplifier panels print a caption for each control from the same centres the editors place
// their controls at (tools/art/ArtCatalogue.cpp). At both window sizes every caption lies clear of every
// control and of every other caption, and a caption under or over a control stays next to it.

#include "EditorTestSupport.h"
#include "art/ArtCatalogue.h"

#include <limits>

using Kavaro::Model;

TEST(PanelCaptions, SitNextToTheirControlsWithoutCrowding)
{
    for (const Model::Value model :
         {Model::MarshallJCM800HotModV2, Model::VudaveDuzeder, Model::DidurarivOvizudAvurazoro})
    {
        const std::string archive = Model::getDescriptor(model)->name.toStdString();
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const KavaroArt::Entry* background = nullptr;
        for (const auto& entry : KavaroArt::catalogue())
            if (entry.archive == archive && entry.kind == KavaroArt::Kind::Panel)
                background = &entry;
        ASSERT_NE(background, nullptr) << archive;

        for (const int height : {900, 450})
        {
            panel.setSize(height * 16 / 9, height);
            const float r = static_cast<float>(height) / 900.0f;
            std::vector<juce::Rectangle<float>> controls;
            for (juce::Component* child : panel.getChildren())
                if (child->isVisible() && dynamic_cast<juce::Label*>(child) == nullptr &&
                    child->getAlpha() > 0.0f)
                    controls.push_back(child->getBoundsInParent().toFloat());

            std::vector<juce::Rectangle<float>> placed;
            for (const auto& caption : background->captions)
            {
                SCOPED_TRACE(archive + " \"" + caption.text + "\" at height " + std::to_string(height));
                const juce::Font font(juce::Font(caption.size * r).boldened());
                const juce::Rectangle<float> box =
                    juce::Rectangle<float>(font.getStringWidthFloat(caption.text), caption.size * r)
                        .withCentre({caption.x * r, caption.y * r});
                float nearest = std::numeric_limits<float>::max();
                for (const auto& control : controls)
                {
                    EXPECT_FALSE(box.intersects(control)) << "over a control at " << control.toString();
                    // Headers between controls ("HOT MOD", "CHANNEL 2") belong to none; rounding may let an
                    // edge touch them at half size.
                    if (control.getX() + 2.0f < box.getCentreX() &&
                        box.getCentreX() < control.getRight() - 2.0f)
                        nearest = std::min(nearest, std::max(box.getY() - control.getBottom(),
                                                             control.getY() - box.getBottom()));
                }
                if (nearest < std::numeric_limits<float>::max())
                    EXPECT_LE(nearest, 40.0f * r) << "far from its control";
                for (const auto& other : placed)
                    EXPECT_FALSE(box.intersects(other)) << "crowds another caption";
                placed.push_back(box);
            }
        }
    }
}
