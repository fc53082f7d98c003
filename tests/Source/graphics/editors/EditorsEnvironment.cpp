// The private X server, JUCE and the application's look-and-feel for the editor tests, and the generated art:
// the resource archives written into the build tree (PYRAVIN_COMMON_DATA_DIR), as scripts/run-app.sh uses
// them. Only one GUI environment may run per executable; this one steps aside when JUCE is already up.

#include "GuiTestEnvironment.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/modules/ModuleEditors.h"

#include <cstdlib>

namespace
{
struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

class EditorsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // KAVARO_RESOURCES_DIR is <common data>/QVN/Veloria/Marrowind/Resources.
        const juce::File resources(KAVARO_RESOURCES_DIR);
        setenv("PYRAVIN_COMMON_DATA_DIR",
               resources.getParentDirectory()
                   .getParentDirectory()
                   .getParentDirectory()
                   .getParentDirectory()
                   .getFullPathName()
                   .toRawUTF8(),
               0);
        ModuleEditors::registerWithModelFactory();
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        {
            gui = std::make_unique<PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>>();
            gui->SetUp();
        }
    }

    void TearDown() override
    {
        if (gui != nullptr)
            gui->TearDown();
        gui.reset();
    }

private:
    std::unique_ptr<PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>> gui;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new EditorsEnvironment());
} // namespace
