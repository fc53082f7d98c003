// Every model record has the parts the window and the manual build on it: a panel the window registers, panel
// art with the captions of its controls, and the manual's list of those controls.

#include "EditorTestSupport.h"
#include "art/ArtCatalogue.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "manual/PanelControlLists.h"

#include <set>
#include <string>

TEST(ModelRecordParts, EveryRecordHasItsPanelArtCaptionsAndManualList)
{
    ModuleEditors::registerWithModelFactory();
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        const std::unique_ptr<KavaroModuleEditorHandle> handle = ModuleEditors::make(record.model);
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(ModuleEditorHandle::editorOf(handle.get()), nullptr);

        // The panel art of the model's archive, named by its display name, and the captions printed on it.
        std::set<std::string> captions;
        for (const auto& entry : KavaroArt::catalogue())
            if (entry.archive == record.name && entry.kind == KavaroArt::Kind::Panel)
                for (const auto& caption : entry.captions)
                    captions.insert(caption.text);
        EXPECT_FALSE(captions.empty()) << "no panel art with captions";

        // Every control the manual lists goes by a caption of that art.
        const auto controls = ManualControls::controlsOf(record.model);
        EXPECT_FALSE(controls.empty()) << "no control list in the manual";
        for (const ManualControls::Control& control : controls)
            EXPECT_EQ(captions.count(control.caption), 1u) << control.caption;
        EXPECT_FALSE(ManualControls::pictureCaptionOf(record.model).isEmpty());
    }
}
