/*
 * Reads a WAV (RIFF, RF64 or BW64) or AIFF/AIFF-C file into an AudioInput; an empty string means
 * success, anything else says why the file was refused. readAudioFile walks the file's chunks with
 * walkWav or walkAiff into a Layout, then checks channels, encoding, width, rate and length before
 * JUCE sees the file. It builds a new minimal header, from wavHeader or aiffHeader, for exactly
 * the frames present. SamplesStream serves that header followed by the file's own sample bytes,
 * read in place. JUCE's reader reads that stream, and its channels, width, length and rate are
 * checked again before the samples are read.
 */
#include "host/AudioInput.h"

#include "host/CommandLine.h"
#include "host/MessageText.h"
#include "host/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace zv::tools
{
namespace
{
    // Real files have a handful of chunks before their samples.
    constexpr int maxChunks = 4096;

    // JUCE's readers read nothing of a format chunk past its first 40 bytes.
    constexpr juce::uint64 maxFormatBytes = 64;

    // Fixed-endian reads of chunk fields: WAV fields are little-endian and AIFF ones big-endian.
    juce::uint32 littleEndian32 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt (p); }
    juce::uint64 littleEndian64 (const unsigned char* p) { return juce::ByteOrder::littleEndianInt64 (p); }
    int littleEndian16 (const unsigned char* p) { return juce::ByteOrder::littleEndianShort (p); }
    juce::uint32 bigEndian32 (const unsigned char* p) { return juce::ByteOrder::bigEndianInt (p); }
    int bigEndian16 (const unsigned char* p) { return juce::ByteOrder::bigEndianShort (p); }

    // Compares four bytes with a chunk or form id; p must have four readable bytes.
    bool isId (const unsigned char* p, const char* id) { return std::memcmp (p, id, 4) == 0; }

    // What the walk through a file's chunks found.
    struct Layout
    {
        bool aiff = false;
        juce::MemoryBlock format;           // the format chunk's body (fmt or COMM), at most maxFormatBytes
        juce::uint64 dataStart = 0;         // where the samples begin in the file
        juce::uint64 claimedBytes = 0;      // the samples' bytes the header claims
        // Starts at the largest value, so for WAV the minimum taken with the count from bytes
        // leaves only the latter.
        juce::uint64 claimedFrames = std::numeric_limits<juce::uint64>::max(); // AIFF: the COMM chunk's count
        // Read from the format chunk as unsigned 16-bit values; both stay 0 until a format chunk
        // is read.
        int channels = 0, bits = 0;
        // The walks stop once both are set, and only the first chunk of each kind is used.
        bool hasFormat = false, hasData = false;
        bool sizesLeftOpen = false;         // AIFF: streamed, its samples run to the end of the file
    };

    // Where an AIFF-C COMM chunk keeps its encoding, and a WAV extensible format chunk its sub-format.
    constexpr std::size_t aifcEncodingAt = 18, extensibleSubFormatAt = 24, extensibleFormatBytes = 40;

    // The tail every standard WAV sub-format shares (KSDATAFORMAT_SUBTYPE_*), after its 32-bit tag.
    constexpr unsigned char standardSubFormat[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
    constexpr unsigned char ambisonicSubFormat[16] = { 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11,
                                                       0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

    // "A-law (WAV format 0x0006)": the tag, named where it is a known one.
    juce::String describeWavTag (juce::uint32 tag, const char* where)
    {
        struct Named
        {
            juce::uint32 tag;
            const char* name;
        };
        static const Named names[] = { { 0x0002, "Microsoft ADPCM" }, { 0x0006, "A-law" }, { 0x0007, "mu-law" }, { 0x0011, "IMA ADPCM" },
                                       { 0x0031, "GSM 6.10" },        { 0x0050, "MPEG" },  { 0x0055, "MP3" } };
        // The tag is printed in hex padded to at least four digits, so an unnamed 0x1234 gives WAV
        // format 0x1234.
        const auto text = juce::String (where) + " 0x" + juce::String::toHexString (static_cast<juce::int64> (tag)).paddedLeft ('0', 4);
        for (const auto& named : names)
            if (named.tag == tag)
                return juce::String (named.name) + " (" + text + ")";
        if (tag >= 0x674f && tag <= 0x6771)
            return "Ogg Vorbis (" + text + ")";
        return text;
    }

    // Why the samples' encoding is not one the tool reads (named, as the file names it), or nothing.
    // AIFF-C's 'in24' and 'in32' are big-endian integers, as 'NONE' is, of the width they say.
    juce::String refusedEncoding (const Layout& layout, bool aifc)
    {
        constexpr auto integersAndFloats = "; the tool reads integer (PCM) samples and 32-bit floats";
        constexpr auto aifcEncodings = "; of AIFF-C, the tool reads 'NONE', 'twos', 'sowt', 'in24', 'in32' and 'fl32'";
        const auto size = layout.format.getSize();
        const auto* bytes = static_cast<const char*> (layout.format.getData());

        // Plain AIFF has no encoding field. An AIFF-C COMM chunk too short to hold one passes
        // here, and the reader's results are checked later.
        if (layout.aiff)
        {
            if (! aifc || size < aifcEncodingAt + 4)
                return {};
            const auto* encoding = bytes + aifcEncodingAt;
            const auto named = "'" + escapedBytes (encoding, 4, 4) + "' (AIFF-C)";
            // These encodings pass to JUCE's reader unchanged.
            for (const auto* read : { "NONE", "twos", "sowt", "fl32", "FL32" })
                if (std::memcmp (encoding, read, 4) == 0)
                    return {};
            // 'in24' and 'in32' pass only when the header's width agrees, since aiffHeader
            // relabels them 'NONE' and then the width alone decides how samples are read.
            for (const auto& [wide, bits] : { std::pair { "in24", 24 }, std::pair { "in32", 32 } })
                if (std::memcmp (encoding, wide, 4) == 0)
                    return layout.bits == bits ? juce::String()
                                               : "its samples are " + named + ", " + juce::String (bits) + "-bit integers, but its header gives them "
                                                     + juce::String (layout.bits) + " bits";
            return "its samples are encoded as " + named + aifcEncodings;
        }

        const auto* raw = reinterpret_cast<const unsigned char*> (bytes);
        // The tag is the chunk's first 16 bits: 1 (integers) and 3 (floats) pass, and 0xfffe
        // (extensible) keeps its real tag in the sub-format further on.
        const auto tag = static_cast<juce::uint32> (littleEndian16 (raw));
        if (tag == 1 || tag == 3)
            return {};
        if (tag != 0xfffe)
            return "its samples are encoded as " + describeWavTag (tag, "WAV format") + integersAndFloats;

        // A sub-format JUCE's reader does not take shows as a format chunk cut short.
        if (size < extensibleFormatBytes)
            return {};
        const auto* subFormat = raw + extensibleSubFormatAt;
        const auto subTag = littleEndian32 (subFormat);
        // The ambisonic sub-format is compared whole and passes. Any other sub-format must end
        // with the standard tail, and only then is its leading 32-bit value read as a WAV tag.
        if (std::memcmp (subFormat, ambisonicSubFormat, sizeof (ambisonicSubFormat)) == 0)
            return {};
        if (std::memcmp (subFormat + 4, standardSubFormat, sizeof (standardSubFormat)) != 0)
            return "its samples are encoded as WAV extensible sub-format "
                 + juce::String::toHexString (subFormat, 16, 0) + integersAndFloats;
        if (subTag == 1 || subTag == 3)
            return {};
        return "its samples are encoded as " + describeWavTag (subTag, "WAV extensible sub-format") + integersAndFloats;
    }

    // An AIFF COMM chunk's rate: an 80-bit extended float (sign, 15-bit exponent, 64-bit mantissa with
    // its integer bit). `infinite` tells an encoded infinity from a finite rate beyond a double.
    double extendedFloat (const unsigned char* p, bool& infinite)
    {
        // The sign is the top bit and the exponent the next 15; the 64-bit mantissa follows with
        // its explicit integer bit.
        const bool negative = (p[0] & 0x80) != 0;
        const int exponent = ((p[0] & 0x7f) << 8) | p[1];
        const auto mantissa = juce::ByteOrder::bigEndianInt64 (p + 2);
        infinite = false;
        if (exponent == 0x7fff)
        {
            // With the exponent all ones, shifting out the integer bit leaves the fraction:
            // non-zero means NaN, zero means infinity.
            if ((mantissa << 1) != 0)
                return std::numeric_limits<double>::quiet_NaN();
            infinite = true;
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        }
        // The value is mantissa × 2^(exponent − 16383 − 63). For 44100 Hz the exponent is 0x400e
        // and the mantissa 0xac44 followed by 48 zero bits, giving 0xac44 × 2^48 × 2^−48 = 44100.
        // A finite value too large for a double becomes infinity here, with infinite left false.
        const auto value = std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
        return negative ? -value : value;
    }

    // Why the rate is not one the tool renders at, or nothing.
    juce::String refusedRate (double rate, bool infinite)
    {
        // NaN fails both comparisons, so it falls through to be described.
        if (rate >= HostCommandLine::minRate && rate <= HostCommandLine::maxRate)
            return {};

        juce::String described;
        // NaN is named first. An infinity that was not encoded as one is a finite rate that
        // overflowed in extendedFloat, hence the 1e308 wording.
        if (std::isnan (rate))
            described = "not a number (NaN)";
        else if (infinite)
            described = rate < 0 ? "minus infinity" : "infinite";
        else if (std::isinf (rate))
            described = rate < 0 ? "below -1e308 Hz" : "above 1e308 Hz";
        else
        {
            char text[64];
            // Whole rates below 1e15 print without decimals, and the zero test turns −0 into 0 so
            // it never prints as -0 Hz; other rates use six significant digits, e.g. 0.5 Hz.
            if (rate == std::floor (rate) && std::abs (rate) < 1.0e15)
                std::snprintf (text, sizeof (text), "%.0f Hz", rate == 0.0 ? 0.0 : rate);
            else
                std::snprintf (text, sizeof (text), "%.6g Hz", rate);
            described = text;
        }
        return "its sample rate is " + described + "; the tool renders at " + juce::String (static_cast<int> (HostCommandLine::minRate))
             + " to " + juce::String (static_cast<int> (HostCommandLine::maxRate)) + " Hz";
    }

    // The next chunk's position, or past the end when a chunk claims more than the file holds.
    juce::uint64 nextChunk (juce::uint64 body, juce::uint64 length, juce::uint64 fileSize)
    {
        // The test is length > fileSize − body rather than body + length > fileSize, so a huge
        // 64-bit length cannot wrap around. Returning fileSize + 1 fails the walks' position + 8
        // <= size test and ends them.
        if (body > fileSize || length > fileSize - body)
            return fileSize + 1;
        // Chunk bodies are padded to an even length: body 20 with length 5 puts the next chunk at
        // 26.
        return body + length + (length & 1);
    }

    void readFormatChunk (const OpenedFile& file, juce::uint64 body, juce::uint64 length, Layout& layout)
    {
        // Only the first 64 bytes are kept in a zero-filled block; a short read leaves hasFormat
        // false, and the caller then refuses the file.
        const auto take = static_cast<std::size_t> (juce::jmin (length, maxFormatBytes));
        layout.format.setSize (take, true);
        if (file.readAt (static_cast<juce::int64> (body), layout.format.getData(), take) != take)
            return;

        const auto* bytes = static_cast<const unsigned char*> (layout.format.getData());
        // In COMM, channels sit at 0, the frame count at 2, bits at 6 and the rate at 8 (read
        // later). In fmt, the tag sits at 0, channels at 2, the rate at 4 and bits at 14.
        if (layout.aiff)
        {
            layout.channels = static_cast<juce::uint16> (bigEndian16 (bytes));
            layout.claimedFrames = bigEndian32 (bytes + 2);
            layout.bits = static_cast<juce::uint16> (bigEndian16 (bytes + 6));
        }
        else
        {
            layout.channels = static_cast<juce::uint16> (littleEndian16 (bytes + 2));
            layout.bits = static_cast<juce::uint16> (littleEndian16 (bytes + 14));
        }
        layout.hasFormat = true;
    }

    void walkWav (const OpenedFile& file, bool rf64, Layout& layout)
    {
        const auto size = static_cast<juce::uint64> (file.size());
        // Chunks start after the 12-byte RIFF/RF64 header; rf64DataBytes stays 0 unless the first
        // chunk is a ds64.
        juce::uint64 rf64DataBytes = 0, position = 12;

        // The walk stops after maxChunks, at the end of the file, or once both chunks are found,
        // so a file of endless tiny chunks cannot keep it going.
        for (int i = 0; i < maxChunks && position + 8 <= size && ! (layout.hasFormat && layout.hasData); ++i)
        {
            unsigned char head[8];
            if (file.readAt (static_cast<juce::int64> (position), head, 8) != 8)
                return;
            const auto body = position + 8;
            auto length = static_cast<juce::uint64> (littleEndian32 (head + 4));

            if (rf64 && i == 0 && isId (head, "ds64"))
            {
                // RF64 keeps the 64-bit length of the samples here (as JUCE reads it: first, or not at all).
                unsigned char ds64[28];
                if (length < sizeof (ds64) || file.readAt (static_cast<juce::int64> (body), ds64, sizeof (ds64)) != sizeof (ds64))
                    return;
                // The 64-bit data size sits 8 bytes in, after the 64-bit RIFF size.
                rf64DataBytes = littleEndian64 (ds64 + 8);
            }
            else if (isId (head, "fmt ") && ! layout.hasFormat)
            {
                // A chunk shorter than 16 bytes cannot hold the fields read from it, so the walk
                // ends with no format.
                if (length < 16)
                    return;
                readFormatChunk (file, body, length, layout);
            }
            else if (isId (head, "data") && ! layout.hasData)
            {
                // In RF64, the data chunk's own 32-bit length gives way to the ds64 value when one
                // was read.
                if (rf64 && rf64DataBytes > 0)
                    length = rf64DataBytes;
                else if (length == 0xffffffffu)
                    length = body < size ? size - body : 0; // written by a program that could not go back: to the end
                layout.dataStart = body;
                layout.claimedBytes = length;
                layout.hasData = true;
            }
            position = nextChunk (body, length, size);
        }
    }

    void walkAiff (const OpenedFile& file, Layout& layout)
    {
        const auto size = static_cast<juce::uint64> (file.size());
        juce::uint64 position = 12;

        for (int i = 0; i < maxChunks && position + 8 <= size && ! (layout.hasFormat && layout.hasData); ++i)
        {
            unsigned char head[8];
            if (file.readAt (static_cast<juce::int64> (position), head, 8) != 8)
                return;
            const auto body = position + 8;
            // AIFF lengths are big-endian.
            const auto length = static_cast<juce::uint64> (bigEndian32 (head + 4));

            if (isId (head, "COMM") && ! layout.hasFormat)
            {
                // 18 bytes is the smallest COMM chunk holding channels (2), frames (4), bits (2)
                // and the 10-byte rate.
                if (length < 18)
                    return;
                readFormatChunk (file, body, length, layout);
            }
            else if (isId (head, "SSND") && ! layout.hasData)
            {
                // The samples follow an offset and a block size, and start that offset later. A program
                // writing into a pipe cannot go back to fill in the sizes: it leaves this chunk's at 0
                // (and the COMM chunk's count of frames), and the samples run to the end of the file.
                const bool leftOpen = length == 0;
                unsigned char offsets[8];
                if ((length < 8 && ! leftOpen) || file.readAt (static_cast<juce::int64> (body), offsets, 8) != 8)
                    return;
                const auto offset = static_cast<juce::uint64> (bigEndian32 (offsets));
                // Samples start after the 8 bytes of offset and block size, plus the offset.
                layout.dataStart = body + 8 + offset;
                layout.hasData = true;
                if (leftOpen)
                {
                    layout.claimedBytes = layout.dataStart < size ? size - layout.dataStart : 0;
                    layout.sizesLeftOpen = true;
                    return; // nothing but samples follows
                }
                // The chunk length counts the two fields and the skipped bytes: length 1008 with
                // offset 0 gives 1000 bytes of samples, and an offset past the chunk gives 0.
                layout.claimedBytes = length - 8 > offset ? length - 8 - offset : 0;
            }
            position = nextChunk (body, length, size);
        }
    }

    // The samples as JUCE's reader sees them: a header of the file's format chunk and one chunk of
    // samples, as long as what the file holds, then the file's own samples, read where they are.
    class SamplesStream final : public juce::InputStream
    {
    public:
        // The stream takes over the opened file. total is the header's size plus the sample bytes
        // kept, so reads never go past the frames the header describes.
        SamplesStream (juce::MemoryBlock headerBytes, OpenedFile source, juce::int64 start, juce::int64 length)
            : header (std::move (headerBytes)), file (std::move (source)), dataStart (start),
              total (static_cast<juce::int64> (header.getSize()) + length)
        {
        }

        juce::int64 getTotalLength() override { return total; }
        bool isExhausted() override { return position >= total; }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            // A position outside the stream is clamped to it rather than refused.
            position = juce::jlimit ((juce::int64) 0, total, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            auto* out = static_cast<char*> (destination);
            const auto headerSize = static_cast<juce::int64> (header.getSize());
            juce::int64 done = 0;
            // wanted is capped by what is left, and a negative maxBytes counts as 0.
            const auto wanted = juce::jmin (static_cast<juce::int64> (juce::jmax (0, maxBytes)), total - position);

            // Any part of the built header is served first, then the read goes on in the file.
            // With a 44-byte header, a 10-byte read at position 40 copies 4 header bytes and then
            // 6 file bytes from dataStart.
            if (position < headerSize && wanted > 0)
            {
                const auto n = juce::jmin (wanted, headerSize - position);
                std::memcpy (out, static_cast<const char*> (header.getData()) + position, static_cast<std::size_t> (n));
                done = n;
                position += n;
            }

            if (done < wanted)
            {
                // A short read from the file returns fewer bytes and leaves the position just
                // after them.
                const auto got = file.readAt (dataStart + position - headerSize, out + done, static_cast<std::size_t> (wanted - done));
                done += static_cast<juce::int64> (got);
                position += static_cast<juce::int64> (got);
            }
            return static_cast<int> (done);
        }

    private:
        const juce::MemoryBlock header;
        const OpenedFile file;
        const juce::int64 dataStart, total;
        juce::int64 position = 0;
    };

    juce::MemoryBlock wavHeader (const Layout& layout, juce::uint64 dataBytes, juce::uint64 frames)
    {
        const auto formatBytes = layout.format.getSize();
        const auto padded = formatBytes + (formatBytes & 1);
        // RF64 is used once the data would push the RIFF size past this limit, counting the form
        // header, the padded fmt chunk and the data header.
        const bool rf64 = dataBytes > 0xffffff00ull - 12 - 8 - padded - 8;
        // The header is 12 (RIFF, size, WAVE), plus 8 + 28 for ds64 when needed, plus the fmt
        // header and padded body, plus 8 for the data header; a 16-byte fmt gives 44 bytes.
        const auto headerBytes = 12 + (rf64 ? 8 + 28 : 0) + 8 + padded + 8;
        const auto riffBytes = headerBytes - 8 + dataBytes;

        juce::MemoryOutputStream out;
        out.write (rf64 ? "RF64" : "RIFF", 4);
        // In RF64 the 32-bit sizes are written as −1 (all ones). The real RIFF size, data size and
        // frame count go into ds64, followed by a table count of 0.
        out.writeInt (rf64 ? -1 : static_cast<int> (riffBytes));
        out.write ("WAVE", 4);
        if (rf64)
        {
            out.write ("ds64", 4);
            out.writeInt (28);
            out.writeInt64 (static_cast<juce::int64> (riffBytes));
            out.writeInt64 (static_cast<juce::int64> (dataBytes));
            out.writeInt64 (static_cast<juce::int64> (frames));
            out.writeInt (0);
        }
        out.write ("fmt ", 4);
        out.writeInt (static_cast<int> (formatBytes));
        // The format chunk is copied as read, at most 64 bytes, so the reader sees the file's own
        // tag, channels, rate and width.
        out.write (layout.format.getData(), formatBytes);
        if (padded != formatBytes)
            out.writeByte (0);
        out.write ("data", 4);
        out.writeInt (rf64 ? -1 : static_cast<int> (dataBytes));
        return out.getMemoryBlock();
    }

    juce::MemoryBlock aiffHeader (const Layout& layout, bool aifc, juce::uint64 dataBytes, juce::uint64 frames)
    {
        // The copy holds at least 18 bytes, since walkAiff stopped at shorter COMM chunks, so
        // bytes 2 to 5 exist.
        auto format = layout.format;
        auto* bytes = static_cast<unsigned char*> (format.getData());
        // The count of frames becomes what the file holds.
        bytes[2] = static_cast<unsigned char> (frames >> 24);
        bytes[3] = static_cast<unsigned char> (frames >> 16);
        bytes[4] = static_cast<unsigned char> (frames >> 8);
        bytes[5] = static_cast<unsigned char> (frames);
        // JUCE's reader takes these as 'NONE', which they are (refusedEncoding checked their width).
        if (aifc && format.getSize() >= aifcEncodingAt + 4
            && (std::memcmp (bytes + aifcEncodingAt, "in24", 4) == 0 || std::memcmp (bytes + aifcEncodingAt, "in32", 4) == 0))
            std::memcpy (bytes + aifcEncodingAt, "NONE", 4);

        const auto formatBytes = format.getSize();
        const auto padded = formatBytes + (formatBytes & 1);
        // The header is 12 (FORM), plus the COMM header and padded body, plus the SSND header (8),
        // plus offset and block size (8); an 18-byte COMM gives 54 bytes.
        const auto headerBytes = 12 + 8 + padded + 8 + 8;

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian (static_cast<int> (headerBytes - 8 + dataBytes));
        out.write (aifc ? "AIFC" : "AIFF", 4);
        out.write ("COMM", 4);
        out.writeIntBigEndian (static_cast<int> (formatBytes));
        out.write (format.getData(), formatBytes);
        if (padded != formatBytes)
            out.writeByte (0);
        out.write ("SSND", 4);
        out.writeIntBigEndian (static_cast<int> (8 + dataBytes));
        // Offset and block size of 0 put the samples right after the header, which is where
        // SamplesStream goes on with the file's bytes.
        out.writeIntBigEndian (0); // offset
        out.writeIntBigEndian (0); // block size
        return out.getMemoryBlock();
    }
} // namespace

juce::String readAudioFile (const juce::File& file, AudioInput& input)
{
    juce::String whyNot;
    auto opened = openRegularFile (file, whyNot);
    if (! opened.isOpen())
        return whyNot;

    const auto size = static_cast<juce::uint64> (opened.size());
    unsigned char head[12] {};
    // A file shorter than 12 bytes leaves readHead false and is refused as neither WAV nor AIFF.
    const bool readHead = opened.readAt (0, head, sizeof (head)) == sizeof (head);

    Layout layout;
    bool aifc = false;
    // BW64, the broadcast variant of RF64, has its layout.
    if (readHead && (isId (head, "RIFF") || isId (head, "RF64") || isId (head, "BW64")) && isId (head + 8, "WAVE"))
    {
        // RF64 and BW64 both take the ds64 route.
        walkWav (opened, ! isId (head, "RIFF"), layout);
    }
    else if (readHead && isId (head, "FORM") && (isId (head + 8, "AIFF") || isId (head + 8, "AIFC")))
    {
        layout.aiff = true;
        aifc = isId (head + 8, "AIFC");
        walkAiff (opened, layout);
    }
    else if (readHead && isId (head, "fLaC"))
    {
        return "it is a FLAC file; the tool reads WAV and AIFF files only";
    }
    else
    {
        return "not a WAV or AIFF file";
    }

    // Every later check reads from the format chunk, so its absence is reported first.
    if (! layout.hasFormat)
        return "its header has no whole format chunk";
    if (layout.channels < 1)
        return "it has no channels";
    if (layout.channels > maxInputChannels)
        return "it has " + juce::String (layout.channels) + " channels; the plug-in takes mono or stereo only";
    if (const auto why = refusedEncoding (layout, aifc); why.isNotEmpty())
        return why;
    // These widths, with at least one channel, make bytesPerFrame below at least 1.
    if (layout.bits != 8 && layout.bits != 16 && layout.bits != 24 && layout.bits != 32)
        return "its samples have " + juce::String (layout.bits) + " bits; the tool reads 8, 16, 24 or 32-bit integers and 32-bit floats";

    // JUCE's readers take no rate they cannot hold (0, one beyond a signed int, NaN) and say nothing of it.
    const auto* formatBytes = static_cast<const unsigned char*> (layout.format.getData());
    bool infinite = false;
    // The AIFF rate is the 80-bit float at byte 8 of COMM and the WAV rate the 32-bit integer at
    // byte 4 of fmt; both lie inside the minimum chunk sizes the walks required.
    const auto rate = layout.aiff ? extendedFloat (formatBytes + 8, infinite) : static_cast<double> (littleEndian32 (formatBytes + 4));
    if (const auto why = refusedRate (rate, infinite); why.isNotEmpty())
        return why;

    if (! layout.hasData)
        return "it holds no audio";

    // Stereo 16-bit gives 2 × 16 / 8 = 4 bytes per frame.
    const auto bytesPerFrame = static_cast<juce::uint64> (layout.channels * layout.bits / 8);
    // A streamed AIFF with a zero frame count has no count at all, so only the bytes to the end of
    // the file limit it.
    if (layout.sizesLeftOpen && layout.claimedFrames == 0)
        layout.claimedFrames = std::numeric_limits<juce::uint64>::max(); // not counted either
    // The header's frame count and byte count are capped by each other, then by what the file
    // holds. Stereo 16-bit claiming 1000 bytes with 600 present gives claimedFrames 250 and frames
    // 150.
    const auto claimedFrames = juce::jmin (layout.claimedFrames, layout.claimedBytes / bytesPerFrame);
    const auto available = layout.dataStart < size ? size - layout.dataStart : 0;
    const auto frames = juce::jmin (claimedFrames, available / bytesPerFrame);

    // A positive claim with nothing present means the file ends before its samples.
    if (frames == 0)
        return claimedFrames > 0 ? "its header claims " + juce::String (claimedFrames) + " samples, but the file ends before the first"
                                 : juce::String ("it holds no audio");
    // The frame count must fit an int for the buffer and reader calls below.
    if (frames > static_cast<juce::uint64> (std::numeric_limits<int>::max()))
        return "it holds " + juce::String (frames) + " samples, more than the tool renders at once ("
             + juce::String (std::numeric_limits<int>::max()) + ")";

    const auto dataBytes = frames * bytesPerFrame;
    // JUCE reads an AIFF file's length as a signed 32-bit number.
    constexpr auto maxAiffBytes = static_cast<juce::uint64> (std::numeric_limits<int>::max()) - 256;
    if (layout.aiff && dataBytes > maxAiffBytes)
    {
        const auto sizes = describeSizes (dataBytes, maxAiffBytes);
        return "its samples take " + sizes.first + ", more than the " + sizes.second + " of an AIFF file the tool reads";
    }

    auto header = layout.aiff ? aiffHeader (layout, aifc, dataBytes, frames) : wavHeader (layout, dataBytes, frames);
    // The stream takes the opened file. createReaderFor is told to delete the stream if it fails;
    // otherwise the reader owns it.
    auto* stream = new SamplesStream (std::move (header), std::move (opened), static_cast<juce::int64> (layout.dataStart),
                                      static_cast<juce::int64> (dataBytes));

    std::unique_ptr<juce::AudioFormat> format;
    if (layout.aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream, true));
    // The reader must report the same channels, width and frame count the built header describes;
    // if it does not, it has read the format chunk differently from the checks above.
    if (reader == nullptr || reader->numChannels != static_cast<unsigned int> (layout.channels)
        || reader->bitsPerSample != static_cast<unsigned int> (layout.bits) || reader->lengthInSamples != static_cast<juce::int64> (frames))
        return "its samples are in an encoding the tool does not read";

    // JUCE reads any width of sample as a float when the header says float; only 32 bits are one.
    if (reader->usesFloatingPointData && layout.bits != 32)
        return "its samples are " + juce::String (layout.bits) + "-bit floats; the tool reads 8, 16, 24 or 32-bit integers and 32-bit floats";

    // The rate is checked again as JUCE read it.
    if (! (reader->sampleRate >= HostCommandLine::minRate && reader->sampleRate <= HostCommandLine::maxRate))
        return "its sample rate is " + juce::String (static_cast<juce::int64> (reader->sampleRate)) + " Hz; the tool renders at "
             + juce::String (static_cast<int> (HostCommandLine::minRate)) + " to " + juce::String (static_cast<int> (HostCommandLine::maxRate)) + " Hz";

    input.audio.setSize (layout.channels, static_cast<int> (frames));
    if (! reader->read (&input.audio, 0, static_cast<int> (frames), 0, true, true))
        return "its samples could not be read";

    input.sampleRate = reader->sampleRate;
    // claimedSamples keeps the header's count, which is larger than the samples read when the file
    // is cut short.
    input.claimedSamples = static_cast<juce::int64> (claimedFrames);
    return {};
}
} // namespace zv::tools
