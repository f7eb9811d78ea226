#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zv::test
{
/** Writes a picture for a person to look at, replacing an older one; false when it cannot be written. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

#ifdef GRELM2_PICTURES_DIR
/** build/pictures/<sub-folder>, where the tests' pictures go. */
inline juce::File picturesFolder (const juce::String& subFolder)
{
    return juce::File (GRELM2_PICTURES_DIR).getChildFile (subFolder);
}
#endif
} // namespace zv::test
