/*
 * Builds the Theme sub-menu out of custom entries that show a theme's name and colour dots, and
 * previews, applies, stores or restores themes through a ThemesManager. Each menu build saves the
 * theme in force, arms previewing and records which ids belong to which files. Entries are created
 * by factories whose callbacks reach the controller only through a weak link. While they sit in a
 * menu window, the entries share one polling timer, and an entry that the keyboard newly
 * highlights previews its theme. When the menu ends, a chosen theme is applied and stored;
 * otherwise the saved theme comes back.
 */
#include "editor/ThemeMenu.h"

#include "framework/PresetActionsMenu.h"
#include "product/SystemKeyState.h"
#include "utilities/SharedInstance.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
/** One timer for every entry in a menu window: a menu may hold thousands of themes, and a timer
    each would make JUCE's timer queue work through all of them on every tick. The keys are read once
    per tick. */
class ThemeMenuItemComponent::Ticker : private juce::Timer
{
public:
    // The timer is stopped here so no tick runs into a ticker that is being destroyed.
    ~Ticker() override { stopTimer(); }

    void add (ThemeMenuItemComponent& entry)
    {
        entries.add (&entry);

        // The first entry to join starts the shared timer at 33 ms.
        if (! isTimerRunning())
            startTimer (33);
    }

    void remove (ThemeMenuItemComponent& entry)
    {
        entries.removeFirstMatchingValue (&entry);
        // The counter lets a running tick notice that the entry list changed under it.
        ++removals;

        // The last entry to leave stops the timer, so an empty ticker never ticks.
        if (entries.isEmpty())
            stopTimer();
    }

private:
    void timerCallback() override
    {
        const auto& keys = getKeyState();
        const bool arrowKeyDown = keys.isKeyDown (platform::KeyState::Key::up) || keys.isKeyDown (platform::KeyState::Key::down);

        // A preview repaints the editor, which may take entries out of their menus, the last of them
        // with this ticker. After a removal the rest wait for the next tick.
        const auto keepAlive = pluginCore::getSharedWhileHeld<Ticker>();
        // A removal shifts the array, so index i may no longer name the next unpolled entry. The
        // loop therefore stops at the first removal rather than risk skipping an entry or reading
        // a stale one.
        const auto removalsBefore = removals;

        for (int i = 0; i < entries.size() && removals == removalsBefore; ++i)
            entries.getUnchecked (i)->poll (arrowKeyDown);
    }

    juce::Array<ThemeMenuItemComponent*> entries;
    juce::uint64 removals = 0;
};

ThemeMenuItemComponent::ThemeMenuItemComponent (const juce::String& nameToShow, ColourSource coloursToShow, bool isTicked,
                                                std::function<void()> arrowKey, std::function<void()> mouseActivityCallback,
                                                std::function<bool()> canPreviewCallback, std::function<void()> preview)
    : juce::PopupMenu::CustomComponent (true),
      name (nameToShow),
      colourSource (std::move (coloursToShow)),
      ticked (isTicked),
      onArrowKey (std::move (arrowKey)),
      onMouseActivity (std::move (mouseActivityCallback)),
      canPreview (std::move (canPreviewCallback)),
      onPreview (std::move (preview))
{
}

// Fixed colours are wrapped as a source that returns the same copy on every call.
ThemeMenuItemComponent::ThemeMenuItemComponent (const juce::String& nameToShow, ThemeColours coloursToShow, bool isTicked,
                                                std::function<void()> arrowKey, std::function<void()> mouseActivityCallback,
                                                std::function<bool()> canPreviewCallback, std::function<void()> preview)
    : ThemeMenuItemComponent (nameToShow, ColourSource ([coloursToShow] { return std::optional<ThemeColours> (coloursToShow); }),
                              isTicked, std::move (arrowKey), std::move (mouseActivityCallback), std::move (canPreviewCallback),
                              std::move (preview))
{
}

ThemeMenuItemComponent::~ThemeMenuItemComponent()
{
    // The entry leaves the shared ticker before its memory goes, so no later tick polls it.
    detach();
}

void ThemeMenuItemComponent::updatePolling()
{
    // An entry polls only while it has a parent and was never detached. Once detached is set it
    // stays set, so a later parent change cannot rejoin the ticker.
    const bool shouldPoll = ! detached && getParentComponent() != nullptr;

    // A non-null ticker doubles as the joined flag, so add and remove are each called once per
    // stay in a window.
    if (shouldPoll && ticker == nullptr)
    {
        ticker = pluginCore::getSharedWhileHeld<Ticker>();
        ticker->add (*this);
    }
    else if (! shouldPoll && ticker != nullptr)
    {
        ticker->remove (*this);
        ticker.reset();
    }
}

void ThemeMenuItemComponent::parentHierarchyChanged()
{
    updatePolling();
}

void ThemeMenuItemComponent::detach()
{
    detached = true;
    updatePolling();
    // After detach, polling and mouse events still run these members, but the emptied callbacks
    // make them do nothing.
    onArrowKey = nullptr;
    onMouseActivity = nullptr;
    canPreview = nullptr;
    onPreview = nullptr;
}

std::optional<ThemeColours> ThemeMenuItemComponent::readColours() const
{
    return colourSource ? colourSource() : std::nullopt;
}

// A file that is not a theme yields default-constructed ThemeColours.
ThemeColours ThemeMenuItemComponent::getColours() const { return readColours().value_or (ThemeColours {}); }
bool ThemeMenuItemComponent::hasColours() const { return readColours().has_value(); }

void ThemeMenuItemComponent::mouseActivity()
{
    // In the controller this callback clears keyboard navigation, so moving the mouse over entries
    // never previews them.
    if (onMouseActivity)
        onMouseActivity();
}

void ThemeMenuItemComponent::mouseMove (const juce::MouseEvent&) { mouseActivity(); }
void ThemeMenuItemComponent::mouseEnter (const juce::MouseEvent&) { mouseActivity(); }
void ThemeMenuItemComponent::mouseExit (const juce::MouseEvent&) { mouseActivity(); }

void ThemeMenuItemComponent::poll()
{
    const auto& keys = getKeyState();
    poll (keys.isKeyDown (platform::KeyState::Key::up) || keys.isKeyDown (platform::KeyState::Key::down));
}

void ThemeMenuItemComponent::poll (bool arrowKeyDown)
{
    // The arrow check runs before the highlight check, so a highlight that the key moved in the
    // same tick already counts as keyboard navigation.
    if (arrowKeyDown && onArrowKey)
        onArrowKey();

    const auto highlighted = isItemHighlighted();

    // The callbacks may change the theme and so repaint the editor, but never delete this entry.
    if (highlighted && ! wasHighlighted && canPreview && canPreview() && onPreview)
        onPreview();

    wasHighlighted = highlighted;
}

void ThemeMenuItemComponent::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto highlighted = isItemHighlighted();
    const auto accent = findColour (juce::PopupMenu::highlightedTextColourId);

    // The highlight fill wins over the ticked tint; a ticked entry is tinted with the accent at
    // alpha 31 of 255.
    if (highlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (1.0f, 0.5f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f);
    }
    else if (ticked)
    {
        g.setColour (accent.withAlpha (static_cast<juce::uint8> (31)));
        g.fillRoundedRectangle (1.0f, 0.5f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f);
    }

    // The mark strip is 4 px wide, or the whole width if the entry is narrower than that.
    const auto strip = juce::jmin (4.0f, w);

    if (ticked)
    {
        g.setColour (accent.withAlpha (static_cast<juce::uint8> (217)));
        g.fillRoundedRectangle (0.5f, 3.0f, juce::jmax (strip - 1.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f), 1.5f);
    }

    // The font is 65% of the row height. getIdealSize divides by 0.65 to match, so the text fills
    // its row at the ideal size.
    g.setFont (getLookAndFeel().getPopupMenuFont().withHeight (juce::jlimit (0.1f, 10000.0f, 0.65f * h)));
    g.setColour (highlighted ? accent : findColour (juce::PopupMenu::textColourId));
    g.drawText (name, juce::roundToInt (strip + 8.0f), 0, juce::roundToInt (juce::jmax (w - strip - 16.0f, 0.0f)),
                juce::roundToInt (h), juce::Justification::centredLeft, true);

    const auto colours = readColours();
    // An entry whose file is not a theme shows only its name.
    if (! colours)
        return;

    const auto r = w - strip;
    const auto d = juce::jmin (34.0f, r);
    // This simplifies to w - d/2 - 15. For w = 200, d = 34 and the dots start at x = 168, 179 and
    // 190, so the last one ends at 198.
    auto x = strip + r - d + d / 2.0f - 15.0f;
    const auto y = h / 2.0f - 4.0f;

    for (const auto colour : { colours->mainColour, colours->lfoAColour, colours->lfoBColour })
    {
        g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (89)));
        // Each dot sits on a black ring 0.8 px wider on every side, drawn first.
        g.fillEllipse (x - 0.8f, y - 0.8f, 9.6f, 9.6f);
        g.setColour (colour);
        g.fillEllipse (x, y, 8.0f, 8.0f);
        x += 11.0f;
    }
}

void ThemeMenuItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto font = getLookAndFeel().getPopupMenuFont();
    // For example, a font height of 15 gives 15 / 0.65 ≈ 23.08, which rounds to a height of 23.
    idealHeight = juce::roundToInt (font.getHeight() / 0.65f);
    // Padding is two row-heights. For example, a name 60 px wide with height 23 gives 106, so the
    // 140 minimum applies.
    idealWidth = juce::jmax (140, static_cast<int> (std::ceil (font.getStringWidthFloat (name))) + 2 * idealHeight);
}

//==============================================================================
ThemeMenuController::ThemeMenuController (ThemesManager& manager, std::function<void()> themeChangedCallback)
    : themesManager (manager),
      onThemeChanged (std::move (themeChangedCallback)),
      self (std::make_shared<ThemeMenuController*> (this))
{
}

// Entries of a menu still open outlive the controller. Nulling the shared pointer makes every weak
// link lock to null, and detaching stops their polling.
ThemeMenuController::~ThemeMenuController()
{
    // An open menu keeps its entries; they must not reach this controller any more.
    *self = nullptr;

    for (auto& item : liveItems)
        if (auto* component = item.getComponent())
            component->detach();
}

juce::Array<ThemeMenuItemComponent*> ThemeMenuController::getLiveItemComponents() const
{
    juce::Array<ThemeMenuItemComponent*> live;
    for (const auto& item : liveItems)
        if (auto* component = item.getComponent())
            live.add (component);
    return live;
}

void ThemeMenuController::themeChanged()
{
    if (onThemeChanged)
        onThemeChanged();
}

//==============================================================================
void ThemeMenuController::rememberCurrentTheme()
{
    // The saved theme is what menuClosed or revertPreview restores if the menu ends without a
    // choice.
    savedTheme = themesManager.getCurrentTheme();
    previewArmed = true;
}

void ThemeMenuController::chooseDefault()
{
    themesManager.applyDefaultTheme();
    // Choosing the default forgets any saved file selection before the choice is stored.
    themesManager.clearSavedSelection();
    themeChanged();
    storeSelection();
}

void ThemeMenuController::chooseThemeFile (const juce::File& file)
{
    // A file that fails to load is neither announced nor stored.
    if (themesManager.selectThemeFile (file))
    {
        themeChanged();
        storeSelection();
    }
}

void ThemeMenuController::storeSelection()
{
    // A choice is stored when it is made, so a read-only data folder is told now, not found out later.
    if (! themesManager.storeSelection() && onSelectionNotStored)
        onSelectionNotStored();
}

void ThemeMenuController::previewDefault()
{
    // A preview applies a theme without storing it; the saved theme is still held for restoring.
    themesManager.applyDefaultTheme();
    themeChanged();
}

void ThemeMenuController::previewThemeFile (const juce::File& file)
{
    if (themesManager.previewThemeFile (file))
        themeChanged();
}

void ThemeMenuController::revertPreview()
{
    // Restoring happens only once. Disarming makes a second call, or a later menuClosed, leave the
    // theme alone.
    if (previewArmed)
    {
        themesManager.setCurrentTheme (savedTheme);
        themeChanged();
    }

    previewArmed = false;
}

//==============================================================================
pluginCore::MenuData::ComponentFactory ThemeMenuController::makeItemFactory (const juce::String& itemName,
                                                                            ThemeMenuItemComponent::ColourSource itemColours,
                                                                            bool ticked,
                                                                            std::function<void (ThemeMenuController&)> preview)
{
    std::weak_ptr<ThemeMenuController*> link = self;

    // Each callback finds the controller through the link, so one that runs after it went does nothing.
    const auto with = [link] (auto action)
    {
        return [link, action]
        {
            if (const auto owner = link.lock(); owner != nullptr && *owner != nullptr)
                action (**owner);
        };
    };

    // The factory runs when the menu makes an entry's component, which may be after the controller
    // is gone; it then returns null.
    return [link, with, itemName, itemColours, ticked, preview]() -> std::unique_ptr<juce::PopupMenu::CustomComponent>
    {
        const auto owner = link.lock();
        if (owner == nullptr || *owner == nullptr)
            return nullptr;

        auto canPreview = [link]
        {
            const auto o = link.lock();
            // A preview needs both an armed menu session and the last input being an arrow key
            // rather than the mouse.
            return o != nullptr && *o != nullptr && (*o)->previewArmed && (*o)->keyboardNavigation;
        };

        auto component = std::make_unique<ThemeMenuItemComponent> (
            itemName, itemColours, ticked, with ([] (ThemeMenuController& c) { c.keyboardNavigation = true; }),
            with ([] (ThemeMenuController& c) { c.keyboardNavigation = false; }), std::move (canPreview), with (preview));

        (*owner)->liveItems.add (component.get());
        return component;
    };
}

void ThemeMenuController::addThemeItems (pluginCore::MenuData& menu, const juce::Array<juce::File>& files, int& nextItemId,
                                         const Theme& current)
{
    for (const auto& file : files)
    {
        const auto itemName = file.getFileNameWithoutExtension();
        const auto id = nextItemId++;
        // The id-to-path record is what handleMenuResult and menuClosed match results against.
        items.push_back ({ id, file.getFullPathName() });

        // The theme in force is matched by full path, ignoring case.
        const auto ticked = file.getFullPathName().equalsIgnoreCase (current.file);
        // Read once, by whichever entry made of this menu is drawn first.
        const auto readColours = [file, known = std::make_shared<std::optional<std::optional<ThemeColours>>>()]
        {
            // The outer optional means the file has been read; the inner one means it parsed. A
            // file that fails to parse stores an empty inner value and is not read again.
            if (! known->has_value())
            {
                ThemeColours colours;
                *known = ThemesManager::parseThemeFile (file, colours) ? std::optional<ThemeColours> (colours) : std::nullopt;
            }

            return **known;
        };

        menu.addCustomItem (id, itemName,
                            makeItemFactory (itemName, readColours, ticked,
                                             [file] (ThemeMenuController& c) { c.previewThemeFile (file); }),
                            ticked);
    }
}

void ThemeMenuController::rebuildThemesSubMenu (pluginCore::MenuData& parent, int& nextItemId)
{
    // Each rebuild arms previewing and saves the theme in force before any entry can preview.
    rememberCurrentTheme();
    items.clear();
    // Safe pointers turn null when their entry component is deleted, so only entries of closed
    // menus are pruned here.
    liveItems.removeIf ([] (const auto& p) { return p == nullptr; }); // entries of menus that closed

    const auto current = themesManager.getCurrentTheme();

    // For example, starting at 100 with 2 factory files and 3 user files: default takes 100,
    // factory takes 101–102, user takes 103–105, and nextItemId ends at 106.
    defaultItemId = nextItemId++;

    pluginCore::MenuData themes;
    const auto defaultName = TRANS ("Default");
    // A current theme with an empty name is treated as the default one, so the default entry is
    // ticked.
    themes.addCustomItem (defaultItemId, defaultName,
                          makeItemFactory (defaultName,
                                           [colours = themesManager.getDefaultColours()] { return std::optional<ThemeColours> (colours); },
                                           current.name.isEmpty(),
                                           [] (ThemeMenuController& c) { c.previewDefault(); }),
                          current.name.isEmpty());

    const auto factory = themesManager.getFactoryThemeFiles();
    const auto user = themesManager.getUserThemeFiles();

    // The separator after the default entry appears only if some theme file follows it.
    if (! factory.isEmpty() || ! user.isEmpty())
        themes.addSeparator();

    addThemeItems (themes, factory, nextItemId, current);

    // Factory and user themes are split by a separator only when both groups are present.
    if (! factory.isEmpty() && ! user.isEmpty())
        themes.addSeparator();

    addThemeItems (themes, user, nextItemId, current);

    parent.addSeparator();
    parent.addSubMenu (TRANS ("Theme"), std::move (themes));
}

void ThemeMenuController::rebuildThemesSubMenu (juce::PopupMenu& parent, int& nextItemId)
{
    pluginCore::MenuData data;
    rebuildThemesSubMenu (data, nextItemId);
    pluginCore::appendToPopupMenu (parent, data);
}

bool ThemeMenuController::handleMenuResult (int itemId)
{
    // The nonzero guard keeps a dismissal, which reports 0, from choosing the default before any
    // rebuild has set an id.
    if (itemId == defaultItemId && defaultItemId != 0)
    {
        chooseDefault();
        return true;
    }

    for (const auto& item : items)
    {
        if (item.itemId == itemId)
        {
            chooseThemeFile (juce::File (item.file));
            return true;
        }
    }

    return false;
}

void ThemeMenuController::menuClosed (int result)
{
    const auto isThemeItem = std::any_of (items.begin(), items.end(), [result] (const auto& item) { return item.itemId == result; });

    // A result that is neither the default nor a theme file means nothing of this sub-menu was
    // chosen, so the theme from before the menu opened comes back.
    if (previewArmed && result != defaultItemId && ! isThemeItem)
    {
        themesManager.setCurrentTheme (savedTheme);
        themeChanged();
    }

    previewArmed = false;
}

void ThemeMenuController::connectTo (pluginCore::PresetActionsMenu& menu)
{
    // All three hooks capture this without a guard, so the controller has to outlive the menu they
    // are installed on.
    menu.addExtraItems = [this] (pluginCore::MenuData& data, int& nextItemId, pluginCore::PluginProcessor&)
    { rebuildThemesSubMenu (data, nextItemId); };
    menu.handleExtraItem = [this] (int itemId, pluginCore::PluginProcessor&) { return handleMenuResult (itemId); };
    menu.afterMenuResult = [this] (int result, pluginCore::PluginProcessor&) { menuClosed (result); };
}
} // namespace zv::Grelm2
