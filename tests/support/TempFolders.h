#pragma once

#include "support/RemoveTree.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <ostream>

namespace zv::test
{
/** A fresh folder under the system's temporary folder, removed with everything in it (links are
    removed, not followed; names that are not valid UTF-8 too). */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        // CTest runs tests in parallel processes: the name must be unique across them, not just unused.
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("zv_grelm2_test_" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { removeTree (folder); }

    ScopedTempFolder (const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator= (const ScopedTempFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

    /** A file holding the text, its folders made first. */
    juce::File makeFile (const juce::String& relative, const juce::String& text = "x") const
    {
        const auto f = folder.getChildFile (relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
        return f;
    }

    juce::File makeFolder (const juce::String& relative) const
    {
        const auto f = folder.getChildFile (relative);
        f.createDirectory();
        return f;
    }

    /** A symbolic link to the target, its folders made first. */
    juce::File makeLink (const juce::String& relative, const juce::File& target) const
    {
        const auto l = folder.getChildFile (relative);
        l.getParentDirectory().createDirectory();
        target.createSymbolicLink (l, true);
        return l;
    }

private:
    juce::File folder;
};

/** Every entry of a folder, hidden ones included, as paths relative to it, sorted. */
inline juce::StringArray listEverything (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*",
                                                juce::File::FollowSymlinks::no))
        names.add (f.getRelativePathFrom (folder));

    names.sort (false);
    return names;
}
} // namespace zv::test

namespace juce
{
/** Lists of names in test messages as the names, not as bytes. */
inline void PrintTo (const StringArray& names, std::ostream* os)
{
    *os << "{ " << names.joinIntoString (", ").toStdString() << " }";
}
} // namespace juce
