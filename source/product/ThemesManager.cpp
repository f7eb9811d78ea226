/*
 * Keeps the colour theme in force and the user's remembered choice of it. Theme files are only
 * listed by name from the factory and user folders. loadThemeFile reads one through
 * parseThemeFile, and selecting, previewing and restoring all load through it, so each file meets
 * the same checks. Selecting sets currentTheme and the two setting keys in memory; storeSelection
 * is the separate step that writes the settings file.
 */
#include "product/ThemesManager.h"

#include "utilities/FileSystem.h"
#include "utilities/FolderListing.h"
#include "utilities/SafeXml.h"

#include <algorithm>

namespace zv::Grelm2
{
const juce::Identifier ThemesManager::selectedThemeKey { "selectedTheme" };
const juce::Identifier ThemesManager::selectedThemeFileKey { "selectedThemeFile" };

ThemeColours getDefaultThemeColours()
{
    return { juce::Colour (0xffb91b18), juce::Colour (0xffc69858), juce::Colour (0xff4c84d6) };
}

juce::File getThemesFolderBeside (const juce::File& presetsFolder)
{
    // An empty presets folder has no parent to look in, so there is no themes folder either.
    if (presetsFolder == juce::File())
        return {};

    return presetsFolder.getParentDirectory().getChildFile ("themes");
}

ThemesManager::ThemesManager (FolderFunction factoryThemesFolder, FolderFunction userThemesFolder, ThemeColours colours)
    : factoryFolder (std::move (factoryThemesFolder)), userFolder (std::move (userThemesFolder)), defaultColours (colours)
{
    // Starts on the default colours with an empty name and file, so the colours are usable before
    // restoreSelectedTheme runs.
    currentTheme.colours = defaultColours;
}

//==============================================================================
bool ThemesManager::parseColourText (const juce::String& text, juce::Colour& colour)
{
    // Length 10 is "0x" plus exactly 8 digits: "0xFF102030" passes, while "0xFFF" and "#FF102030"
    // fail.
    if (text.length() != 10 || ! text.startsWithIgnoreCase ("0x"))
        return false;

    const auto digits = text.substring (2);

    // Checked separately because getHexValue32 skips characters that are not hex digits instead of
    // rejecting the text; on failure the colour keeps its previous value.
    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    colour = juce::Colour (static_cast<juce::uint32> (digits.getHexValue32()));
    return true;
}

bool ThemesManager::parseColourAttribute (const juce::XmlElement& element, const juce::String& attributeName, juce::Colour& colour)
{
    return element.hasAttribute (attributeName) && parseColourText (element.getStringAttribute (attributeName), colour);
}

bool ThemesManager::parseThemeFile (const juce::File& file, ThemeColours& colours)
{
    pluginCore::SafeXmlLimits limits;
    limits.maxBytes = maxThemeFileBytes;

    const auto root = pluginCore::SafeXml::parseFile (file, "theme", limits);

    if (root == nullptr)
        return false;

    // Read into a local so that a file lacking any one of the three colours leaves the caller's
    // colours untouched.
    ThemeColours read;

    if (! (parseColourAttribute (*root, "mainColour", read.mainColour) && parseColourAttribute (*root, "lfoAColour", read.lfoAColour)
           && parseColourAttribute (*root, "lfoBColour", read.lfoBColour)))
        return false;

    colours = read;
    return true;
}

bool ThemesManager::loadThemeFile (const juce::File& file, Theme& theme)
{
    ThemeColours colours;

    if (! parseThemeFile (file, colours))
        return false;

    theme.colours = colours;
    // The name shown and matched by selectThemeByName comes from the file name without its
    // extension, not from anything inside the file.
    theme.name = file.getFileNameWithoutExtension();
    theme.file = file.getFullPathName();
    return true;
}

juce::Array<juce::File> ThemesManager::findThemeFiles (const juce::File& folder)
{
    // Names only: a theme is read when it is chosen, previewed or drawn, never just to be listed, so a
    // folder of thousands of themes costs one directory listing.
    auto entries = pluginCore::listFolder (folder, maxListedThemes).entries;
    // Drops directories and anything whose name does not end in ".xml" (any case) before
    // sortByName orders what is left.
    entries.erase (std::remove_if (entries.begin(), entries.end(),
                                   [] (const auto& entry) { return ! entry.isFile() || ! entry.name.endsWithIgnoreCase (".xml"); }),
                   entries.end());
    pluginCore::sortByName (entries);

    juce::Array<juce::File> files;
    files.ensureStorageAllocated (static_cast<int> (entries.size()));

    for (const auto& entry : entries)
        files.add (pluginCore::FileSystem::getChildFile (folder, entry.name));

    return files;
}

juce::Array<juce::File> ThemesManager::getFactoryThemeFiles() const
{
    return factoryFolder ? findThemeFiles (factoryFolder()) : juce::Array<juce::File>();
}

juce::Array<juce::File> ThemesManager::getUserThemeFiles() const
{
    return userFolder ? findThemeFiles (userFolder()) : juce::Array<juce::File>();
}

juce::Array<juce::File> ThemesManager::getAllThemeFiles() const
{
    auto files = getFactoryThemeFiles();
    // Factory first: selectThemeByName takes the first match, so a factory theme wins over a user
    // theme of the same name.
    files.addArray (getUserThemeFiles());
    return files;
}

//==============================================================================
juce::String ThemesManager::getSetting (const juce::Identifier& key) const
{
    return settings.getTree().getProperty (key, juce::String()).toString();
}

void ThemesManager::setSetting (const juce::Identifier& key, const juce::String& value)
{
    // A null undo manager keeps this out of any undo history; it changes only the settings tree in
    // memory, and storeSelection writes it to disk.
    settings.getTree().setProperty (key, value, nullptr);
}

bool ThemesManager::storeSelection()
{
    return settings->writeToFile();
}

void ThemesManager::setCurrentTheme (const Theme& theme)
{
    currentTheme = theme;
}

void ThemesManager::applyDefaultTheme()
{
    currentTheme = Theme { defaultColours, {}, {} };
}

void ThemesManager::clearSavedSelection()
{
    setSetting (selectedThemeKey, {});
    setSetting (selectedThemeFileKey, {});
}

void ThemesManager::resetToDefault()
{
    applyDefaultTheme();
    clearSavedSelection();
}

bool ThemesManager::selectThemeFile (const juce::File& file)
{
    Theme theme;

    // A file that does not load changes neither the current theme nor the stored settings.
    if (! loadThemeFile (file, theme))
        return false;

    setCurrentTheme (theme);
    setSetting (selectedThemeKey, theme.name);
    setSetting (selectedThemeFileKey, theme.file);
    return true;
}

bool ThemesManager::previewThemeFile (const juce::File& file)
{
    Theme theme;

    if (! loadThemeFile (file, theme))
        return false;

    // Unlike selectThemeFile, the settings stay as they were, so a later restore ignores the
    // previewed theme.
    setCurrentTheme (theme);
    return true;
}

bool ThemesManager::selectThemeByName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (const auto& file : getAllThemeFiles())
        if (file.getFileNameWithoutExtension() == name)
            return selectThemeFile (file);

    return false;
}

void ThemesManager::restoreSelectedTheme()
{
    // A stored path is only ever read as a theme file, through the same checks as any other.
    const auto path = getSetting (selectedThemeFileKey);

    // Relative or empty paths are skipped without touching the disk; a stored file that no longer
    // loads falls through to lookup by name.
    if (juce::File::isAbsolutePath (path) && selectThemeFile (juce::File (path)))
        return;

    const auto name = getSetting (selectedThemeKey);

    if (name.isEmpty())
    {
        applyDefaultTheme();
        return;
    }

    if (selectThemeByName (name))
        return;

    // The file may be back next time (a folder away during an upgrade, a permission put right): the
    // stored choice stays, and only this run uses the default colours.
    applyDefaultTheme();
}
} // namespace zv::Grelm2
