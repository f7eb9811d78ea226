/*
 * Checks bytes for strict UTF-8 one sequence at a time: the lead byte sets the sequence length and
 * the range its second byte may take, and later bytes must be continuation bytes.
 */
#include "utilities/Utf8.h"

#include <cstring>

namespace zv::pluginCore
{
bool isValidUtf8 (const char* data, std::size_t numBytes) noexcept
{
    // A null pointer passes only as an empty range.
    if (data == nullptr)
        return numBytes == 0;

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    const auto* const end = bytes + numBytes;

    while (bytes < end)
    {
        const auto lead = *bytes;

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++bytes;
            continue;
        }

        // The range of the second byte rules out overlong forms, surrogates and code points past U+10FFFF.
        std::size_t length = 0;
        // E0 80 80 would encode U+0000 in an overlong form; after E0 the second byte must be at
        // least A0, so it is refused.
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      { length = 2; }
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) { length = 3; }
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) { length = 4; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else
            return false;

        // A sequence cut off by the end is refused before its bytes are read.
        if ((std::size_t) (end - bytes) < length)
            return false;

        if (bytes[1] < low || bytes[1] > high)
            return false;

        for (std::size_t i = 2; i < length; ++i)
            if ((bytes[i] & 0xc0) != 0x80)
                return false;

        bytes += length;
    }

    return true;
}

bool isValidUtf8 (const juce::String& text) noexcept
{
    const auto* raw = text.toRawUTF8();
    return isValidUtf8 (raw, std::strlen (raw));
}
} // namespace zv::pluginCore
