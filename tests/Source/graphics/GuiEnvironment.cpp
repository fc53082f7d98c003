// The GUI tests of the main window, its views, the model editors and the popups share one environment: a
// private X server, JUCE's GUI, the application's look-and-feel, the generated artwork of the build as the
// resource archives, every slot instance with its model's panel (as the program registers the panels), and a
// temporary home when the caller gave none. Only one GUI environment may run per executable: this one steps
// aside when another has brought JUCE up already, and leaves folder variables that are set alone.

#include "GuiTestEnvironment.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/modules/ModuleEditors.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{
struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

class KavaroGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // KAVARO_RESOURCES_DIR is <share>/QVN/Veloria/Marrowind/Resources.
        const auto share = std::filesystem::path(KAVARO_RESOURCES_DIR)
                               .parent_path()
                               .parent_path()
                               .parent_path()
                               .parent_path();
        setenv("PYRAVIN_COMMON_DATA_DIR", share.c_str(), 0);
        ModuleEditors::registerWithModelFactory();
        if (std::getenv("PYRAVIN_HOME") == nullptr)
        {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "kavaro-gui-home-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr)
                setenv("PYRAVIN_HOME", pattern.c_str(), 1);
        }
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

const auto* const environment = ::testing::AddGlobalTestEnvironment(new KavaroGuiEnvironment());
} // namespace
