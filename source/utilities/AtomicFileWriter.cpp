#include "utilities/AtomicFileWriter.h"

#include "utilities/FileSystem.h"

namespace zv::pluginCore
{
namespace
{
    juce::File makeHiddenTemporaryFile (const juce::File& target)
    {
        const auto folder = target.getParentDirectory();

        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const auto candidate = folder.getChildFile ("." + target.getFileName() + "."
                                                        + juce::Uuid().toDashedString().substring (0, 8) + ".tmp");

            if (! candidate.exists() && ! candidate.isSymbolicLink())
                return candidate;
        }

        return {};
    }
} // namespace

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File() || target.isDirectory() || writeContent == nullptr)
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
        return false;

    const auto temporary = makeHiddenTemporaryFile (target);

    if (temporary == juce::File())
        return false;

    bool written = false;

    {
        juce::FileOutputStream out (temporary);

        if (out.openedOk())
        {
            written = writeContent (out);
            out.flush(); // also syncs the data to disk before the rename makes it visible
            written = written && out.getStatus().wasOk();
        }
    }

    if (written && FileSystem::replaceFileAtomically (temporary, target))
        return true;

    temporary.deleteFile();
    return false;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, [&text] (juce::OutputStream& out)
    {
        return out.writeText (text, false, false, nullptr);
    });
}

bool writeXmlFileAtomically (const juce::File& target,
                             const juce::XmlElement& element,
                             const juce::XmlElement::TextFormat& format)
{
    return writeFileAtomically (target, [&element, &format] (juce::OutputStream& out)
    {
        element.writeTo (out, format);
        return true; // stream errors are caught by the status check after the flush
    });
}
} // namespace zv::pluginCore
