#pragma once

#include "editor_framework/ComponentVisibilityObserver.h"
#include "editor_framework/LookAndFeel.h"
#include "editor_framework/PluginMoveDetector.h"
#include "framework/DelayedCall.h"
#include "editor_framework/UpdateChangeLogComponent.h"
#include "framework/FinishableEditor.h"
#include "framework/PluginGlobalSettings.h"
#include "framework/PluginProcessor.h"
#include "update/UpdateCheckGate.h"
#include "update/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace zv::pluginCore
{
/** The editor base every editor of the framework derives from. It restores and remembers the window
    size (per instance in the processor, per user in the settings), keeps the window within the display
    that holds it, owns a resizer corner, tracks the host window, runs the daily update check and shows
    its notice, and holds shares of the default look-and-feel and of the settings.

    The processor keeps whatever size the editor has. The per-user default keeps only a size the user
    chose: a drag of the resizer corner, at once; or a resize by the host once the editor has been on
    the screen, unresized, for userSizeSettleMs, when the size then stays for userSizeHoldMs. A host
    window passes through sizes of its own while it is shown (a window manager's transient configure,
    which JUCE's VST3 host hands on as a resize, and then adopts the limited size the editor answers
    with), and may size the editor before it shows it; none of that is the user's.

    While a value box of the editor is open (a label's text being typed, modal), the keyboard focus stays
    in its text: JUCE may hand it, when the window gets the X input focus back, to a component it held
    before the box opened.

    The processor's createEditor builds the product editor, then calls finishCreation.
    Everything here runs on the message thread. */
class PluginEditor : public juce::AudioProcessorEditor,
                     public UpdateChecker::Listener,
                     public PluginMoveDetector::Listener,
                     public FinishableEditor,
                     private juce::FocusChangeListener
{
public:
    /** Holds the process-wide framework look-and-feel and installs it as JUCE's default while it lives. */
    struct DefaultPluginLookAndFeel
    {
        DefaultPluginLookAndFeel();
        ~DefaultPluginLookAndFeel();

        LookAndFeel lookAndFeel;

        static std::shared_ptr<DefaultPluginLookAndFeel> getSharedInstance();
    };

    /** Tells the editor about its own resizes. */
    struct PluginEditorListener : public juce::ComponentListener
    {
        explicit PluginEditorListener (PluginEditor& e) : editor (e) {}
        void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

        PluginEditor& editor;
    };

    /** Where the update check comes from; empty members mean the process-wide gate and a plain checker.
        Tests give their own. */
    struct UpdateServices
    {
        std::shared_ptr<UpdateCheckGate> gate;
        std::function<std::unique_ptr<UpdateChecker> (PluginProcessor&)> createChecker;
    };

    struct SizeLimits
    {
        int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;
    };

    static constexpr int defaultWidth = 1050;
    static constexpr int defaultHeight = 900;

    /** How long the editor must have been on the screen, without a resize, before the host's resizes
        count as the user's; and how long such a size must stay before it is remembered. */
    static constexpr int userSizeSettleMs = 1000;
    static constexpr int userSizeHoldMs = 500;

    explicit PluginEditor (PluginProcessor& processor, UpdateServices updateServices = {});
    ~PluginEditor() override;

    //==============================================================================
    virtual SizeLimits getSizeLimits() = 0;
    /** Width over height; 0 leaves the ratio free. */
    virtual double getFixedAspectRatio() = 0;
    /** Side of the resizer corner: 5 % of the editor's height. */
    virtual int getResizerSize();

    /** Restores the size, applies the limits and starts the update check. Called once, by the
        processor's createEditor, after the product editor's constructor. */
    void finishCreation() override;

    /** After every resize: fits the editor to its display, or remembers the size once it fits. */
    void editorBoundsChanged();

    /** Shows the update notice over everything (disabling the rest) or hides it (restoring what was
        enabled before). */
    void showUpdateNotice (bool show);

    //==============================================================================
    void focusLost (juce::Component::FocusChangeType) override;
    int getControlParameterIndex (juce::Component&) override;

    void updateCheckFinished (UpdateChecker*, bool updateAvailable, juce::int64 latestReleaseTime) override;
    void changeLogReceived (UpdateChecker*, const juce::String& changeLog) override;

    void pluginMoved() override;
    void hostFocusChanged (bool hostInBackground) override;
    void evenScaleChanged (bool) override {}

    //==============================================================================
    PluginProcessor& getPluginProcessor() const noexcept { return pluginProcessor; }
    UpdateChangeLogComponent& getUpdateNotice() noexcept { return updateNotice; }
    juce::ResizableCornerComponent* getResizerCorner() const noexcept { return resizerCorner.get(); }
    PluginMoveDetector& getMoveDetector() noexcept { return *moveDetector; }
    UpdateChecker& getUpdateChecker() noexcept { return *updateChecker; }
    bool isHoldingUpdateTicket() const noexcept { return updateTicket.has_value() && updateTicket->isHeld(); }
    bool isCreationFinished() const noexcept { return creationFinished; }
    /** The display under the editor's centre at the last size check; none without a display. */
    const std::optional<juce::Displays::Display>& getCurrentDisplay() const noexcept { return currentDisplay; }

    /** A setting read as a whole decimal number, or the fallback when it is absent or not one. */
    static juce::int64 readSettingNumber (const juce::var& value, juce::int64 fallback);

private:
    struct ResizerCorner;

    std::optional<juce::Displays::Display> findDisplayUnderCentre() const;
    void closePopupMenus();

    void globalFocusChanged (juce::Component* focusedComponent) override;

    void forgetChangeLogFetch();

    void rememberIfChosen (int width, int height);
    void onScreenChanged (bool nowOnScreen);
    void startSettling();
    void userSizeSettled();
    void userSizeHeld();
    void writeDefaultSize (juce::Point<int> size);

    std::shared_ptr<DefaultPluginLookAndFeel> defaultLookAndFeel;
    std::unique_ptr<juce::ResizableCornerComponent> resizerCorner;
    std::unique_ptr<PluginEditorListener> editorListener;
    PluginGlobalSettings globalSettings;
    PluginProcessor& pluginProcessor;
    UpdateChangeLogComponent updateNotice;
    std::unique_ptr<PluginMoveDetector> moveDetector;
    juce::ComponentBoundsConstrainer constrainer;
    std::shared_ptr<UpdateCheckGate> updateGate;
    std::optional<UpdateCheckGate::Ticket> updateTicket;
    std::unique_ptr<UpdateChecker> updateChecker;
    bool checkForUpdates = true;
    juce::int64 lastChangeLogTime = 0;
    // The setting as it was before this editor's change-log fetch, and the time that fetch stored.
    juce::var changeLogTimeBeforeFetch;
    juce::String changeLogFetchStartText;
    bool creationFinished = false;
    std::optional<juce::Displays::Display> currentDisplay;

    // Children the notice disabled, to enable again when it goes (and only those).
    juce::Array<juce::Component::SafePointer<juce::Component>> disabledByNotice;
    bool noticeShowing = false;

    // Which sizes are the user's (see the class comment).
    bool cornerHeld = false;
    bool onScreen = false;
    bool settledOnScreen = false;
    juce::Point<int> settledSize;
    DelayedCall settleTimer { [this] { userSizeSettled(); } };
    DelayedCall holdTimer { [this] { userSizeHeld(); } };
    std::unique_ptr<GuiUtils::ComponentVisibilityObserver> screenObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
} // namespace zv::pluginCore
