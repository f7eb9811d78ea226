#pragma once

#include "utilities/FolderListing.h"

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** True when the folder holds at least one entry of the kind asked for (juce::File::findDirectories,
    findFiles, optionally with ignoreHiddenFiles), stopping at the first one.

    - Files with a wildcard other than "*": the wildcard is reduced to an extension ("*.zvpreset" ->
      ".zvpreset"), tested on each entry's own name (isFileWithExtension); links to folders are
      followed and hidden entries count.
    - Folders only: a direct child that is (or links to) a folder; no recursion.
    - Otherwise: a walk matching names against the wildcard.
    The walk is a bounded one (see walkFolderTree): each real folder is entered once, so links that
    point back up the tree cannot make it loop, and names that are not valid UTF-8 are skipped. */
bool containsMatchingFiles (const juce::File& folder, int whatToLookFor, bool recursive, const juce::String& wildcard);

/** A listed file (or link to one) whose own name has the extension (compared as
    juce::File::hasFileExtension does). A link counts by its own name, the one the presets menu lists it
    under, whatever the name of what it leads to: the scan and the menu use this one rule. */
bool isFileWithExtension (const FolderEntry& entry, const juce::String& extension);

/** Windows shell shortcuts have the extension ".lnk". */
bool isShortcut (const juce::File& file);

/** What a link points to. On Linux a symbolic link resolves to its final target; a ".lnk" file cannot
    be followed here and is returned as it is, as is every other file and a link that leads nowhere. */
juce::File resolveShortcut (const juce::File& file);
} // namespace zv::pluginCore
