/*
 * Registers, during static initialisation, one global GoogleTest environment parameterised with
 * access to the KavaroLookAndFeel singleton.
 */
#include "GuiTestEnvironment.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"

namespace
{
struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>());
} // namespace
