#pragma once

#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include "engine/application/KavaroAudioApplication.h"
#include "engine/banks/BankStore.h"
#include "engine/slots/KavaroApplicationWindow.h"
#include "graphics/popups/UpdatedVersionAvailableComponent.h"
#include "graphics/resources/ModelArtPrefetch.h"
#include "graphics/resources/RescaledPicture.h"
#include "graphics/views/AmplifierComponent.h"
#include "graphics/views/EffectsComponent.h"
#include "graphics/views/FooterComponent.h"
#include "graphics/views/StompboxesComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "graphics/window/WindowDialogs.h"
#include "pyravin_core/containers/ScopedPointer.h"
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/controls/TextButtonMidiAware.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Clipboard
{
/** The preset of the preset menu's Copy and Paste, shared by every main window of the process. */
extern Pyravin::ScopedPointer<Pyravin::Program> program;
} // namespace Clipboard

/**
 * The application's main window: the header (preset and bank selector with previous and next, undo and redo,
 * resize step, tap tempo and BPM field, routing selector and lock, user manual, version label, update
 * button), the four slot views of which one is visible, the footer, the update notice and the corner resizer.
 * Layout is given in reference coordinates of 1600 x 900 and scaled with the window's height.
 *
 * The window tells the slot controller by a message when it is about to create a bank (0) or a preset (1), to
 * save the current preset (2) and when it goes away (3). The preset and bank commands ask for names and
 * confirmations here; the bank files and the live banks are changed by BankStore, whose errors the window
 * shows.
 *
 * Message thread only. Name dialogs are held in alertWindow; questions and errors go through
 * Pyravin::juce_ext::AsyncDialogs.
 */
class KavaroAudioApplicationEditor : public Pyravin::juce_ext::AudioApplicationEditor,
                                     public Pyravin::MessageBroadcaster,
                                     public KavaroApplicationWindow,
                                     public FooterComponent::ViewHost
{
public:
    struct View
    {
        enum Value : int32_t
        {
            Stomps = 0,
            Amp = 1,
            Cab = 2,
            Effects = 3
        };
    };

    struct Message
    {
        enum Type : int32_t
        {
            BankCreation = KavaroApplicationWindow::MessageType::BankCreation,
            PresetCreation = KavaroApplicationWindow::MessageType::PresetCreation,
            PresetSave = KavaroApplicationWindow::MessageType::PresetSave,
            WindowClosing = KavaroApplicationWindow::MessageType::WindowClosing,
            PresetClipboard = KavaroApplicationWindow::MessageType::PresetClipboard
        };
        static const char* getCategory() noexcept;
    };

    /** Identifiers of the preset menu's commands. */
    struct MenuId
    {
        static constexpr int newPreset = 100000;
        static constexpr int revert = 100001;
        static constexpr int renamePreset = 100002;
        static constexpr int save = 100003;
        static constexpr int deletePreset = 100004;
        static constexpr int copy = 100005;
        static constexpr int paste = 100006;
        static constexpr int newBank = 100007;
        static constexpr int renameBank = 100008;
        static constexpr int deleteBank = 100009;
        static constexpr int saveIntoBank = 1000000;
        static constexpr int saveIntoNewBank = 2000000;
        /** Banks and presets the menu can address: preset j of bank i is (i + 1) x 1000 + j + 1. */
        static constexpr int maximumBanks = 99;
        static constexpr int maximumPresetsPerBank = 999;
        /** The item of preset j of bank i; 0 when the pair lies beyond the scheme. */
        static int forPreset(int bank, int preset) noexcept;
    };

    /** The window of the application, whose JUCE processor (the bridge owning it) must exist. */
    explicit KavaroAudioApplicationEditor(KavaroAudioApplication& application);
    ~KavaroAudioApplicationEditor() override;

    void paint(juce::Graphics& g) override;
    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void onIdle() override;
    void onResize() override;

    void setActiveView(View::Value view);
    View::Value getActiveView() const noexcept { return activeView; }

    // FooterComponent::ViewHost
    int getActiveViewIndex() const override { return static_cast<int>(getActiveView()); }
    void setActiveViewIndex(int view) override
    {
        if (view >= View::Stomps && view <= View::Effects)
            setActiveView(static_cast<View::Value>(view));
    }

    // KavaroApplicationWindow
    Pyravin::MessageBroadcaster& getWindowBroadcaster() override { return *this; }
    void refreshAllViews() override;
    void changeTunerVisibility() override;

    // Preset selector.
    void refreshPresetSelector(bool onlyShownName);
    void populateSaveIntoBankMenu(juce::PopupMenu& menu);
    void copyPresetToClipboard();

    // Switching and saving.
    void savePreset();
    void evaluateProgramIsTemporary(const Pyravin::Program& program, std::function<void()> onProceed,
                                    std::function<void()> onCancel);
    void evaluateProgramIsUnsaved(const Pyravin::Program& program, std::function<void()> onProceed,
                                  std::function<void()> onCancel);
    void evaluateProgramOverwrite(const juce::String& name, int bankIndex, bool isCurrentBank,
                                  std::function<void()> onProceed, std::function<void()> onCancel);
    void showAlertErrorPresetNameAlreadyUsed(const juce::String& name);

    // Preset and bank commands.
    void addPreset();
    void renamePreset();
    void removePreset();
    void addBank();
    void renameBank();
    void removeBank();
    void savePresetIntoBank(int bankIndex);

    // Header actions, also reachable by tests.
    /** The TAP button's step with a click at timeMillis (wall-clock milliseconds). */
    void tapTempo(int64_t timeMillis);
    /** The BPM field's action for a committed text. */
    void applyTypedTempo(const juce::String& text);
    /** The resize button's step. */
    void stepWindowSize();
    /** The routing selector's preparation before its list opens. */
    void prepareRoutingPopup();

    /** Seams: how the window learns whether the installed version is the latest (default: always), where the
        update notice reads its versions and download address (default: none known), and how it opens a
        document or an address in the desktop's viewer (default: Pyravin::juce_ext::SystemViewer). */
    void setVersionCheck(std::function<bool()> isLatestVersion);
    void setVersionSource(UpdatedVersionAvailableComponent::VersionSource source);
    void setDocumentOpener(Pyravin::juce_ext::SystemViewer::Opener opener);

    /** The dialog now open in the dialog slot, or null. */
    juce::AlertWindow* getAlertWindow() const noexcept { return alertWindow.get(); }
    bool showsTempoControls() const noexcept { return tempoControlsShown; }

    KavaroAudioApplication& getApplication() const noexcept { return application; }

    /** Has models' pictures decoded on a thread of the window's own (ModelArtPrefetch), started by the first
        idle step after the window's first paint: from then on a panel shown for the first time is made once
        its pictures are decoded there (the model plays at once), and the amplifiers' pictures are decoded
        ahead, so that the first choice of a model in a session holds the window no longer than its
        processors' building; the standalone program asks for it with its window. */
    void prefetchModelArt() noexcept { modelArtWanted = true; }
    const ModelArtPrefetch& getModelArtPrefetch() const noexcept { return modelArt; }

private:
    friend struct KavaroAudioApplicationEditorAccess;

    /** How the switch procedure found its target. */
    enum class SwitchEntry
    {
        Previous,
        Next,
        Menu
    };

    /** The size the layout is given in; the window shows it scaled with its height. */
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;

    /** Parts of the constructor, in the order they run. */
    void buildViews();
    void buildHeader();
    void connectHeaderActions();
    void describeControls();
    void restoreSessionSize();

    void switchPreset(SwitchEntry entry, int targetBank, int targetPreset);
    /** The switch once the questions are answered, when the preset left is still the current one. */
    void completeSwitch(SwitchEntry entry, int targetBank, int targetPreset,
                        const Pyravin::Program* leavingPreset, int leavingIndex,
                        const Pyravin::String& leavingBankName);
    void revertPreset();
    void pastePreset();
    void openUserManual();
    void toggleRoutingLock();
    void broadcastWindowMessage(int type);
    /** Puts a dialog into the slot (destroying the one held before), centres it and shows it modally; the
        callback runs only while that dialog still exists. */
    void showDialog(std::unique_ptr<juce::AlertWindow> dialog, std::function<void(int)> onResult);
    void showError(const juce::String& message, std::function<void()> afterClosing);
    /** Shows, at the first call, the files left out at start, and whenever a change of the global MIDI
        bindings could not be saved, the reason. */
    void tellUnseenFailures();
    /** The name a name dialog was confirmed with. Nothing when it was dismissed (the dialog is hidden) or
       left empty (emptyError shows, then restart). */
    std::optional<Pyravin::String> takeEnteredName(int result, juce::AlertWindow& dialog,
                                                   const juce::String& field, const juce::String& emptyError,
                                                   std::function<void()> restart);
    /** Shows the name dialog; onName runs with the name it was confirmed with (takeEnteredName). */
    void askForName(
        std::unique_ptr<juce::AlertWindow> dialog, const juce::String& field, const juce::String& emptyError,
        std::function<void()> restart,
        std::function<void(const Pyravin::String&, juce::Component::SafePointer<juce::AlertWindow>)> onName);
    /** Shows what a command of the bank store came to. A failure shows its error, after which restart runs,
        and leaves the dialog to the restart. Otherwise the dialog (when there is one) is hidden: after the
        error about a name another instance stored (name), or, when the command was carried out, after the
        preset selector shows the current name if refreshSelector says so. */
    void conclude(const BankStore::Result& result, const Pyravin::String& name,
                  juce::Component::SafePointer<juce::AlertWindow> dialog, std::function<void()> restart,
                  bool refreshSelector);
    /** A "Warning" with Yes and No; the answer's callback runs only while the window still exists. */
    void askYesOrNo(const juce::String& question, std::function<void()> onYes, std::function<void()> onNo);
    Pyravin::ProgramBankAggregator& banks() const noexcept { return application.getProgramBanks(); }
    bool hasUsableCurrentPreset() const { return bankStore.hasUsableCurrentPreset(); }
    /** A session or metadata value as a number; false when it is none (or not finite). */
    static bool numberOf(const Pyravin::Variant& value, double& number);

    KavaroAudioApplication& application;
    BankStore bankStore;
    juce::ImageComponent logo;
    ComboBoxWithClickCallback presetSelector{{}};
    IconButton previousPresetButton;
    IconButton nextPresetButton;
    IconButton resizeButton;
    juce::TextButton undoButton;
    juce::TextButton redoButton;
    juce::TextButton userManualButton;
    TextButtonMidiAware tapTempoButton{{}};
    FilmStripIconButton routingLockButton;
    IconButton updateButton;
    juce::Label presetsLabel;
    juce::Label tempoLabel;
    juce::Label bpmLabel;
    juce::Label routingLabel;
    juce::Label versionLabel;
    ComboBoxWithClickCallback routingSelector{{}};
    juce::TooltipWindow tooltipWindow;
    juce::Viewport stompboxesViewport;
    juce::Viewport effectsViewport;
    StompboxesComponent stompboxesView;
    AmplifierComponent amplifierView;
    CabinetComponent cabinetView;
    EffectsComponent effectsView;
    View::Value activeView = View::Amp;
    FooterComponent footer;
    UpdatedVersionAvailableComponent updateNotice;
    juce::ResizableCornerComponent resizer;
    juce::ComponentBoundsConstrainer constrainer;
    MidiConfigurableControl::MidiLearnRequestPreprocessor presetSelectorPreprocessor;
    std::unique_ptr<juce::AlertWindow> alertWindow;
    // Follows the open name dialog's field; destroyed before the dialog.
    std::unique_ptr<WindowDialogs::FieldFocusKeeper> dialogFieldFocus;
    double lastShownBpm = 0.0;

    bool tempoControlsShown = false;
    bool startUpNoticeShown = false;
    bool bindingsSaveFailureShown = false;
    std::function<bool()> versionIsLatest;
    Pyravin::juce_ext::SystemViewer::Opener documentOpener;
    bool modelArtWanted = false;
    bool painted = false;
    RescaledPicture backgroundPicture;
    // Last, so that its thread stops before anything else of the window goes.
    ModelArtPrefetch modelArt;

    JUCE_DECLARE_NON_COPYABLE(KavaroAudioApplicationEditor)
};
