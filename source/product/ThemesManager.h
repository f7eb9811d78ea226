#pragma once

#include "framework/PluginGlobalSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace zv::Grelm2
{
/** The three colours the product's look-and-feel derives the editor's palette from. */
struct ThemeColours
{
    juce::Colour mainColour;
    juce::Colour lfoAColour;
    juce::Colour lfoBColour;

    bool operator== (const ThemeColours& other) const noexcept
    {
        return mainColour == other.mainColour && lfoAColour == other.lfoAColour && lfoBColour == other.lfoBColour;
    }
    bool operator!= (const ThemeColours& other) const noexcept { return ! operator== (other); }
};

/** A theme: its colours and, for a theme file, its name (the file name without extension) and the
    file's full path. The default theme has an empty name and file. */
struct Theme
{
    ThemeColours colours;
    juce::String name;
    juce::String file;
};

/** The colour themes: the built-in default and the theme files of the factory and user "themes"
    folders. The theme chosen is remembered per user in the global settings ("selectedTheme",
    "selectedThemeFile") and restored whenever a processor is built.

    A theme file is outside input: it is read only by the project's hardened XML reader, and a file
    that is large, malformed, not a regular file or lacks a valid colour is simply not a theme.
    Format: a root element "theme" (any case) with the attributes "mainColour", "lfoAColour" and
    "lfoBColour", each "0x" (any case) followed by 8 hexadecimal digits of the colour's ARGB value.

    Message thread only. */
class ThemesManager
{
public:
    using FolderFunction = std::function<juce::File()>;

    /** Either folder function may be empty (no such folder). */
    ThemesManager (FolderFunction factoryThemesFolder, FolderFunction userThemesFolder, ThemeColours defaultColours);

    /** Theme files larger than this are not read. */
    static constexpr std::size_t maxThemeFileBytes = 64 * 1024;

    /** True when the text is exactly 10 characters, "0x" in any case and 8 hexadecimal digits. */
    static bool parseColourText (const juce::String& text, juce::Colour& colour);
    static bool parseColourAttribute (const juce::XmlElement& element, const juce::String& attributeName, juce::Colour& colour);

    static bool parseThemeFile (const juce::File& file, ThemeColours& colours);
    static bool loadThemeFile (const juce::File& file, Theme& theme);

    /** Theme files listed in one folder, at most (a listing stops there). */
    static constexpr int maxListedThemes = 20000;

    /** The folder's "*.xml" files (not recursive; links to files included), in natural order of their
        names, ignoring case. Only listed, not read: whether a file is a theme shows when it is loaded.
        Empty when the folder does not exist. */
    static juce::Array<juce::File> findThemeFiles (const juce::File& folder);

    juce::Array<juce::File> getFactoryThemeFiles() const;
    juce::Array<juce::File> getUserThemeFiles() const;
    /** The factory themes, then the user's. */
    juce::Array<juce::File> getAllThemeFiles() const;

    /** The theme in force, without saving anything. */
    void setCurrentTheme (const Theme& theme);
    void applyDefaultTheme();
    void clearSavedSelection();
    /** applyDefaultTheme, then clearSavedSelection. */
    void resetToDefault();

    /** Makes the file's theme current and remembers it; false, with nothing changed, when it is no theme. */
    bool selectThemeFile (const juce::File& file);
    /** Makes the file's theme current without remembering it (the theme menu's preview). */
    bool previewThemeFile (const juce::File& file);
    /** The first theme file of that exact name (factory before user) is selected. */
    bool selectThemeByName (const juce::String& name);

    Theme getCurrentTheme() const { return currentTheme; }
    const ThemeColours& getCurrentColours() const noexcept { return currentTheme.colours; }
    const ThemeColours& getDefaultColours() const noexcept { return defaultColours; }

    /** The remembered theme: by its file, else by its name, else the default for this run (a selection
        that names nothing now is kept: its file may be back next time). The processor calls it once
        when it is built. */
    void restoreSelectedTheme();

    /** Stores the remembered choice in the settings file now, merged with what other processes stored;
        false when it could not be written (the choice then lasts only as long as this process). */
    bool storeSelection();

    /** The settings keys. */
    static const juce::Identifier selectedThemeKey;
    static const juce::Identifier selectedThemeFileKey;

private:
    juce::String getSetting (const juce::Identifier& key) const;
    void setSetting (const juce::Identifier& key, const juce::String& value);

    pluginCore::PluginGlobalSettings settings;
    FolderFunction factoryFolder, userFolder;
    ThemeColours defaultColours;
    Theme currentTheme;
};

/** The product's default theme: main 0xffb91b18, LFO A 0xffc69858, LFO B 0xff4c84d6. */
ThemeColours getDefaultThemeColours();

/** The "themes" folder beside a presets folder (in the folder that holds it); empty for no folder. */
juce::File getThemesFolderBeside (const juce::File& presetsFolder);
} // namespace zv::Grelm2
