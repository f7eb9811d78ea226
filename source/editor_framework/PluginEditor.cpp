#include "editor_framework/PluginEditor.h"

#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "update/ChangeLogSchedule.h"
#include "utilities/MathUtils.h"
#include "utilities/SharedInstance.h"

#include <charconv>

namespace zv::pluginCore
{
namespace
{
    const juce::Identifier defaultHeightKey { "defaultHeight" };

    bool isSameDisplay (const juce::Displays::Display& a, const juce::Displays::Display& b)
    {
        return a.totalArea == b.totalArea && a.userArea == b.userArea && approximatelyEqual (a.scale, b.scale);
    }
} // namespace

//==============================================================================
PluginEditor::DefaultPluginLookAndFeel::DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

PluginEditor::DefaultPluginLookAndFeel::~DefaultPluginLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

std::shared_ptr<PluginEditor::DefaultPluginLookAndFeel> PluginEditor::DefaultPluginLookAndFeel::getSharedInstance()
{
    return pluginCore::getSharedWhileHeld<DefaultPluginLookAndFeel>();
}

void PluginEditor::PluginEditorListener::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        editor.editorBoundsChanged();
}

/** The editor's own corner: a size dragged with it is the user's. */
struct PluginEditor::ResizerCorner : public juce::ResizableCornerComponent
{
    ResizerCorner (PluginEditor& e, juce::ComponentBoundsConstrainer* c) : juce::ResizableCornerComponent (&e, c), editor (e) {}

    void mouseDown (const juce::MouseEvent& e) override
    {
        editor.cornerHeld = true;
        juce::ResizableCornerComponent::mouseDown (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::ResizableCornerComponent::mouseUp (e);
        editor.cornerHeld = false;
    }

    PluginEditor& editor;
};

//==============================================================================
juce::int64 PluginEditor::readSettingNumber (const juce::var& value, juce::int64 fallback)
{
    const auto text = value.toString().trim().toStdString();
    if (text.empty())
        return fallback;

    juce::int64 result = 0;
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars (text.data(), end, result);

    return (error == std::errc() && rest == end) ? result : fallback;
}

PluginEditor::PluginEditor (PluginProcessor& processorToUse, UpdateServices updateServices)
    : juce::AudioProcessorEditor (processorToUse),
      defaultLookAndFeel (DefaultPluginLookAndFeel::getSharedInstance()),
      pluginProcessor (processorToUse),
      updateGate (updateServices.gate != nullptr ? std::move (updateServices.gate) : UpdateCheckGate::getSharedInstance())
{
    moveDetector = std::make_unique<PluginMoveDetector> (*this);
    moveDetector->addListener (this);

    auto& settings = globalSettings.getTree();
    lastChangeLogTime = readSettingNumber (settings.getProperty (SettingsKeys::lastChangeLogTime, juce::String()), 0);
    checkForUpdates = settings.getProperty (SettingsKeys::checkForUpdates, "1").toString() == "1";

    setConstrainer (&constrainer);
    setResizable (true, false);

    resizerCorner = std::make_unique<ResizerCorner> (*this, &constrainer);
    addAndMakeVisible (*resizerCorner);
    resizerCorner->setAlwaysOnTop (true);

    editorListener = std::make_unique<PluginEditorListener> (*this);
    addComponentListener (editorListener.get());

    updateChecker = updateServices.createChecker != nullptr ? updateServices.createChecker (pluginProcessor)
                                                            : std::make_unique<UpdateChecker> (pluginProcessor);
    updateChecker->addListener (this);

    // The day's check is spent only when its request starts: an editor a host makes and drops at once
    // (JUCE's VST3 hosting does, to ask whether there is one) leaves it to the next.
    updateChecker->setBeforeVersionRequest ([this] { return updateTicket.has_value() && updateTicket->claimDay(); });

    updateNotice.onClose = [this] { showUpdateNotice (false); };
    updateNotice.onDownload = [this] { showUpdateNotice (false); };
    addChildComponent (updateNotice);

    screenObserver = std::make_unique<GuiUtils::ComponentVisibilityObserver> (*this);
    screenObserver->callback = [this] (bool visible) { onScreenChanged (visible); };

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

PluginEditor::~PluginEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    screenObserver.reset();
    removeComponentListener (editorListener.get());
    updateChecker->removeListener (this);
    moveDetector->removeListener (this);
    closePopupMenus();

    // The checker is cancelled, not waited for: closing the editor never blocks on the network.
    updateChecker.reset();
    updateTicket.reset();

    setConstrainer (nullptr);
}

//==============================================================================
int PluginEditor::getResizerSize()
{
    return juce::roundToInt (static_cast<float> (getHeight()) * 0.05f);
}

void PluginEditor::finishCreation()
{
    updateChecker->setBaseURL (juce::URL (pluginProcessor.getWebBaseURL()));

    if (checkForUpdates)
    {
        if (auto ticket = updateGate->tryBeginCheck())
        {
            updateTicket.reset();
            updateTicket.emplace (std::move (*ticket));

            if (! updateChecker->startThread())
                updateTicket.reset();
        }
    }

    updateNotice.setDownloadPageURL (pluginProcessor.getProductPageURL());
    updateNotice.setCurrentVersion (pluginProcessor.getVersionString (false));

    // Initial size: the instance's own, else the user's last, else the default; each side on its own.
    const auto& settings = globalSettings.getTree();
    const auto chooseSide = [&settings] (int stored, const juce::Identifier& key, int fallback)
    {
        if (stored >= 1)
            return stored;

        const auto fromSettings = readSettingNumber (settings.getProperty (key, "-1"), -1);
        return (fromSettings >= 1 && fromSettings <= std::numeric_limits<int>::max()) ? static_cast<int> (fromSettings) : fallback;
    };

    // Into the limits before anything is laid out: the children's layouts are made for sizes within
    // them (a stored 2147483647 would overflow their arithmetic). The aspect ratio follows below.
    const auto limits = getSizeLimits();
    const auto minimumWidth = juce::jmax (0, limits.minimumWidth);
    const auto minimumHeight = juce::jmax (0, limits.minimumHeight);
    const auto maximumWidth = juce::jmax (minimumWidth, limits.maximumWidth);
    const auto maximumHeight = juce::jmax (minimumHeight, limits.maximumHeight);

    // Set before the first size too: that size reaches editorBoundsChanged, which keeps the minimum it
    // finds (JUCE asserts on 0); after it, they are the editor's own again.
    constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (juce::jlimit (minimumWidth, maximumWidth, chooseSide (pluginProcessor.getEditorWidth(), SettingsKeys::defaultWidth, defaultWidth)),
             juce::jlimit (minimumHeight, maximumHeight, chooseSide (pluginProcessor.getEditorHeight(), defaultHeightKey, defaultHeight)));

    constrainer.setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    constrainer.setFixedAspectRatio (juce::jmax (0.0, getFixedAspectRatio()));
    constrainer.checkComponentBounds (this);

    sendLookAndFeelChange();
    creationFinished = true;
}

std::optional<juce::Displays::Display> PluginEditor::findDisplayUnderCentre() const
{
    const auto centre = localPointToGlobal (juce::Point<int> (getWidth() / 2, getHeight() / 2));

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (centre))
        return *display;

    return std::nullopt;
}

void PluginEditor::editorBoundsChanged()
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (auto* framework = dynamic_cast<LookAndFeel*> (&getLookAndFeel()))
        framework->setEditorSize (width, height);

    updateNotice.setBounds (getLocalBounds());

    currentDisplay = findDisplayUnderCentre();

    // Without any display (headless) there is nothing to fit into: the size stays as it is.
    if (currentDisplay.has_value())
    {
        const auto displayWidth = currentDisplay->userArea.getWidth();
        const auto displayHeight = currentDisplay->userArea.getHeight();
        const auto ratio = juce::jmax (0.0, getFixedAspectRatio());
        const bool freeRatio = approximatelyEqual (static_cast<float> (ratio), 0.0f);

        if (auto* editorConstrainer = getConstrainer())
        {
            const auto minimumWidth = editorConstrainer->getMinimumWidth();
            const auto minimumHeight = editorConstrainer->getMinimumHeight();
            editorConstrainer->setSizeLimits (minimumWidth, minimumHeight,
                                              juce::jmax (minimumWidth, displayWidth),
                                              juce::jmax (minimumHeight, displayHeight - 90));
            editorConstrainer->setFixedAspectRatio (ratio);
        }

        // A size that does not fit is corrected here; the corrected size comes back through this
        // function and is remembered then.
        if (width > displayWidth)
        {
            const auto newWidth = displayWidth - 10;
            const auto newHeight = freeRatio ? (height > displayHeight ? displayHeight - 100 : height)
                                             : juce::roundToInt (static_cast<double> (newWidth) / ratio);
            setSize (newWidth, newHeight);
            return;
        }

        if (height > displayHeight)
        {
            const auto newHeight = displayHeight - 100;
            const auto newWidth = freeRatio ? width : juce::roundToInt (static_cast<double> (newHeight) * ratio);
            setSize (newWidth, newHeight);
            return;
        }
    }

    closePopupMenus();

    if (resizerCorner != nullptr)
    {
        const auto side = getResizerSize();
        resizerCorner->setBounds (width - side, height - side, side, side);
    }

    pluginProcessor.setEditorSize (width, height);

    if (creationFinished)
        rememberIfChosen (width, height);
}

//==============================================================================
void PluginEditor::rememberIfChosen (int width, int height)
{
    const juce::Point<int> size (width, height);

    if (cornerHeld)
    {
        holdTimer.stop();
        settledSize = size;
        writeDefaultSize (size);
        return;
    }

    // Not yet settled on the screen: the window is still being shown (or not at all). Any resize
    // starts the quiet time again.
    if (! settledOnScreen)
    {
        if (onScreen)
            startSettling();
        return;
    }

    // The host's: remembered once it has stayed (a transient the host reverts never does).
    holdTimer.start (userSizeHoldMs);
}

void PluginEditor::onScreenChanged (bool nowOnScreen)
{
    if (nowOnScreen == onScreen)
        return;

    onScreen = nowOnScreen;
    settledOnScreen = false;
    holdTimer.stop();

    if (onScreen)
    {
        // An editor closed while a mouse button was held never heard it released, and JUCE would take
        // the next press for part of that old drag and lose the click: the buttons are read as they are.
        juce::ModifierKeys::getCurrentModifiersRealtime();
        startSettling();
    }
    else
    {
        settleTimer.stop();
    }
}

void PluginEditor::startSettling()
{
    settleTimer.start (userSizeSettleMs);
}

void PluginEditor::userSizeSettled()
{
    settledOnScreen = onScreen;
    settledSize = { getWidth(), getHeight() };
}

void PluginEditor::userSizeHeld()
{
    // Every resize begins the hold again, so the size now is the one that stayed.
    const juce::Point<int> size (getWidth(), getHeight());

    if (size == settledSize)
        return;

    settledSize = size;
    writeDefaultSize (size);
}

void PluginEditor::writeDefaultSize (juce::Point<int> size)
{
    auto& settings = globalSettings.getTree();
    settings.setProperty (SettingsKeys::defaultWidth, juce::String (size.x), nullptr);
    settings.setProperty (defaultHeightKey, juce::String (size.y), nullptr);
}

void PluginEditor::showUpdateNotice (bool show)
{
    if (show)
    {
        updateNotice.toFront (true);
        updateNotice.setVisible (true);

        for (auto* child : getChildren())
        {
            if (child != &updateNotice && child->isEnabled())
            {
                child->setEnabled (false);
                disabledByNotice.add (child);
            }
        }

        updateNotice.setEnabled (true);
        noticeShowing = true;
        return;
    }

    updateNotice.setVisible (false);

    // Only what the notice disabled comes back: a child disabled before stays disabled.
    for (auto& child : disabledByNotice)
        if (child != nullptr)
            child->setEnabled (true);

    disabledByNotice.clear();
    noticeShowing = false;
}

//==============================================================================
void PluginEditor::closePopupMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
}

void PluginEditor::focusLost (juce::Component::FocusChangeType)
{
    closePopupMenus();
}

void PluginEditor::globalFocusChanged (juce::Component* focusedComponent)
{
    // When our window gets the X input focus back, JUCE gives the keyboard focus to the component that
    // had it when the window lost it, over whatever took it since. A host whose window takes the X focus
    // at a click (JUCE's hosting does when the window manager asks), our window taking it back at the
    // press, and X's focus news arriving after the click was handled: a quick click on a value opens its
    // box, then the focus goes back to a label or button pressed before. The open box blocks that
    // component, so the keys typed went to the box's label, which uses none of them.
    if (focusedComponent == nullptr || ! isParentOf (focusedComponent))
        return;

    auto* label = dynamic_cast<juce::Label*> (juce::Component::getCurrentlyModalComponent());
    if (label == nullptr || ! isParentOf (label))
        return;

    if (auto* text = label->getCurrentTextEditor(); text != nullptr && text->isShowing() && ! text->hasKeyboardFocus (true))
        text->grabKeyboardFocus();
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    juce::String parameterID;

    if (auto* slider = component.findParentComponentOfClass<PluginSliderControl>())
        parameterID = slider->getParameterIDs()[0];
    else if (auto* toggle = component.findParentComponentOfClass<PluginToggleControl>())
        parameterID = toggle->getParameterID();
    else
        parameterID = component.getComponentID();

    if (parameterID.isNotEmpty())
        if (auto* parameter = pluginProcessor.getParameterTree().getParameter (parameterID))
            return parameter->getParameterIndex();

    return -1;
}

void PluginEditor::updateCheckFinished (UpdateChecker* checker, bool updateAvailable, juce::int64 latestReleaseTime)
{
    updateTicket.reset();

    if (! updateAvailable)
        return;

    if (checker != nullptr && checker->getLatestVersion() != UpdateChecker::Version())
        updateNotice.setLatestVersion (checker->getLatestVersion().toString());

    const auto now = juce::Time::currentTimeMillis();
    if (! ChangeLogSchedule::isDue (now, latestReleaseTime, lastChangeLogTime))
        return;

    // The week counts from the start of a fetch, whatever its outcome, except a log that was refused.
    auto& settings = globalSettings.getTree();
    changeLogTimeBeforeFetch = settings.getProperty (SettingsKeys::lastChangeLogTime);
    changeLogFetchStartText = juce::String (now);
    settings.setProperty (SettingsKeys::lastChangeLogTime, changeLogFetchStartText, nullptr);
    lastChangeLogTime = now;
    updateChecker->startChangeLogDownload();
}

void PluginEditor::changeLogReceived (UpdateChecker* checker, const juce::String& changeLog)
{
    // A reply we cannot show still tells of the update: the notice shows without it, and the log counts
    // as not fetched, so that it is tried again.
    if (checker != nullptr && checker->wasChangeLogRefused())
    {
        forgetChangeLogFetch();
        updateNotice.setChangeLog ({});
        showUpdateNotice (true);
        return;
    }

    if (changeLog.isEmpty())
        return;

    updateNotice.setChangeLog (changeLog);
    showUpdateNotice (true);
}

void PluginEditor::forgetChangeLogFetch()
{
    auto& settings = globalSettings.getTree();

    // Only this editor's own time goes: another editor may have stored a fetch of its own since.
    if (changeLogFetchStartText.isNotEmpty()
        && settings.getProperty (SettingsKeys::lastChangeLogTime).toString() == changeLogFetchStartText)
    {
        if (changeLogTimeBeforeFetch.isVoid())
            settings.removeProperty (SettingsKeys::lastChangeLogTime, nullptr);
        else
            settings.setProperty (SettingsKeys::lastChangeLogTime, changeLogTimeBeforeFetch, nullptr);
    }

    lastChangeLogTime = readSettingNumber (changeLogTimeBeforeFetch, 0);
    changeLogFetchStartText.clear();
}

void PluginEditor::pluginMoved()
{
    closePopupMenus();

    const auto display = findDisplayUnderCentre();
    if (display.has_value() && ! (currentDisplay.has_value() && isSameDisplay (*display, *currentDisplay)))
        editorBoundsChanged();
}

void PluginEditor::hostFocusChanged (bool hostInBackground)
{
    if (hostInBackground)
        closePopupMenus();
}
} // namespace zv::pluginCore
