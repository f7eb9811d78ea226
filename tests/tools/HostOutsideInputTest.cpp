// What the offline host reads from outside, run through the built tool as a user runs it: arguments
// that are not UTF-8, states that are none (a pipe, a device, an 8 GB sparse file, random bytes, a cut
// or deeply nested state, one whose parts lie about their sizes), audio files whose headers claim
// more than they hold, arguments tens of thousands of characters long, and a render larger than the
// memory it may use. The tool runs as a child process with a deadline of seconds and a bound on its
// memory; each case ends with its message and exit code, and writes only what it should.

#include "host/OfflineHost.h"
#include "host/SignalGenerator.h"
#include "support/ProcessLaunch.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File tool { GRELM2_TEST_HOST_PATH };

// Every run ends well within this, on a loaded machine too (a render of half a second takes a few
// seconds on a fifth of a core); a run still going then is stuck (a pipe it waits on, a quadratic
// walk through a long argument).
constexpr int deadlineMs = 60000;

// What a run may take of memory: a render of a few seconds needs a fraction of it, and a run that
// reads what it should not fails here rather than taking the machine's memory.
constexpr rlim_t memoryLimit = rlim_t (4) << 30;

struct ToolRun
{
    zv::test::LaunchResult result;
    std::string out, err;

    std::string both() const { return out + err; }
};

void PrintTo (const ToolRun& run, std::ostream* os)
{
    *os << "exit " << run.result.exitCode << ", signal " << run.result.signal << (run.result.timedOut ? ", killed at the deadline" : "")
        << "\nstdout: " << run.out.substr (0, 2000) << "\nstderr: " << run.err.substr (0, 2000);
}

std::string describe (const ToolRun& run)
{
    std::ostringstream text;
    PrintTo (run, &text);
    return text.str();
}

/** Runs the tool in a folder with the arguments as they are (bytes, not necessarily UTF-8). */
ToolRun runTool (const std::vector<std::string>& args, const juce::File& folder, rlim_t addressSpace = memoryLimit)
{
    const zv::test::ScopedTempFolder logs;
    std::vector<std::string> argv { tool.getFullPathName().toStdString() };
    argv.insert (argv.end(), args.begin(), args.end());

    zv::test::LaunchOptions options;
    options.workingDirectory = folder;
    options.stdoutFile = logs / "stdout";
    options.stderrFile = logs / "stderr";
    options.timeoutMs = deadlineMs;
    options.addressSpaceLimit = addressSpace;

    ToolRun run;
    run.result = zv::test::launch (argv, options);
    run.out = (logs / "stdout").loadFileAsString().toStdString();
    run.err = (logs / "stderr").loadFileAsString().toStdString();
    return run;
}

std::string pluginPath() { return bundle.getFullPathName().toStdString(); }

/** The number of sample frames in a WAV file the tool wrote, or -1. */
int samplesIn (const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    return zv::tools::OfflineHost::readWav (file, audio, rate) ? audio.getNumSamples() : -1;
}

//==============================================================================
// Arguments that are not UTF-8: refused with the argument's position, before JUCE makes a string.

struct ArgumentCase
{
    const char* name;
    std::vector<std::string> args; // "{bundle}" is replaced
    std::vector<std::string> fragments;
};

void PrintTo (const ArgumentCase& c, std::ostream* os) { *os << c.name; }

const ArgumentCase argumentCases[] = {
    // "à" in Latin-1 is 0xe0, a lead byte whose sequence the next bytes do not continue.
    { "Latin1InputName", { "--plugin", "{bundle}", "--input", "voil\xe0_take1_long_name_for_a_recording.wav", "--output", "out.wav" },
      { "argument 4 (after --input) is not UTF-8 text: \"voil\\xe0_take1_long_name_for_a_recording.wav\"" } },
    { "Latin1StateName", { "--plugin", "{bundle}", "--load-state", "\xe9tat.bin", "--list" }, { "argument 4 (after --load-state) is not UTF-8" } },
    { "SequenceCutShortAtTheEnd", { "--plugin", "{bundle}", "--set", "drive=5\xc3", "--list" }, { "argument 4 (after --set) is not UTF-8" } },
    { "OverlongFormInAnOption", { "--pl\xc0\xafugin", "{bundle}", "--list" }, { "argument 1 is not UTF-8 text: \"--pl\\xc0\\xafugin\"" } },
    { "LoneContinuationInTheBundle", { "--plugin", "/tmp/\x80.vst3", "--list" }, { "argument 2 (after --plugin) is not UTF-8" } },
};

class HostArguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P (HostArguments, NotUtf8IsRefusedByPosition)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    // The Latin-1 name is a real file's: such names come from folders written by other systems.
    const auto latin1 = dir.get().getFullPathName().toStdString() + "/voil\xe0_take1_long_name_for_a_recording.wav";
    const int fd = ::open (latin1.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);

    auto args = c.args;
    for (auto& arg : args)
        if (arg == "{bundle}")
            arg = pluginPath();

    const auto run = runTool (args, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    for (const auto& fragment : c.fragments)
        EXPECT_NE (run.err.find ("grelm2_host: " + fragment), std::string::npos) << "missing: " << fragment << "\n" << describe (run);
    EXPECT_FALSE ((dir / "out.wav").exists());
}

// A link may lead to a name in another encoding (written by another system): the tool reads and
// writes through it, and its messages name the links, never the bytes JUCE's strings cannot hold.
TEST (HostArgumentsThroughLinks, ALinkToANameThatIsNotUtf8IsFollowed)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto folder = dir.get().getFullPathName().toStdString();
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "made.wav", zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 4800), 48000.0));
    ASSERT_EQ (::rename ((folder + "/made.wav").c_str(), (folder + "/voil\xe0.wav").c_str()), 0);
    ASSERT_EQ (::symlink ("voil\xe0.wav", (folder + "/take.wav").c_str()), 0);
    ASSERT_EQ (::symlink ("r\xe9sultat.wav", (folder + "/latest.wav").c_str()), 0);

    const auto run = runTool ({ "--plugin", pluginPath(), "--input", "take.wav", "--output", "latest.wav" }, dir.get());
    EXPECT_EQ (run.result.exitCode, 0) << describe (run);
    EXPECT_NE (run.out.find ("rendered 4800 samples to " + folder + "/latest.wav"), std::string::npos) << describe (run);
    EXPECT_EQ (run.both().find_first_of ("\xe0\xe9"), std::string::npos) << describe (run);
    EXPECT_EQ (::access ((folder + "/r\xe9sultat.wav").c_str(), F_OK), 0);
    EXPECT_EQ (samplesIn (dir / "latest.wav"), 4800 + 2);
}

INSTANTIATE_TEST_SUITE_P (Cases, HostArguments, ::testing::ValuesIn (argumentCases),
                          [] (const ::testing::TestParamInfo<ArgumentCase>& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
// Arguments as long as the system lets them be: each is walked once, so the run ends in moments.

TEST (HostLongArguments, AnUnknownOptionOf65000CharactersIsToldAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    const auto run = runTool ({ "--plugin", pluginPath(), "--" + std::string (65000, 'x') }, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    EXPECT_NE (run.err.find ("grelm2_host: unknown option \"--xxx"), std::string::npos) << describe (run);
    EXPECT_NE (run.err.find ("(grelm2_host --help lists them all)"), std::string::npos) << describe (run);
}

TEST (HostLongArguments, ASettingWithAnIdentifierOf32000CharactersIsToldAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    const auto run = runTool ({ "--plugin", pluginPath(), "--set", std::string (32000, 'd') + "=50", "--list" }, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    EXPECT_NE (run.err.find ("grelm2_host: no parameter \"ddd"), std::string::npos) << describe (run);
    EXPECT_NE (run.err.find ("closest: "), std::string::npos) << describe (run);
}

TEST (HostLongArguments, SettingsOf125000DigitsAreClampedAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    std::vector<std::string> args { "--plugin", pluginPath() };
    for (const auto* id : { "drive", "crush", "dry", "filterFreq", "lfo0FreeRate", "wet", "downsamp", "compAmount" })
        args.insert (args.end(), { "--set", std::string (id) + "=" + std::string (125000, '9') });
    args.push_back ("--list");

    const auto run = runTool (args, dir.get());
    EXPECT_EQ (run.result.exitCode, 0) << describe (run);
    for (const auto* line : { "set drive to 100 %", "set crush to 100 %", "set dry to 18.0 dB", "set filterFreq to 20k" })
        EXPECT_NE (run.out.find (line), std::string::npos) << line << "\n" << describe (run);
}

//==============================================================================
// Files given to --load-state and --input. Each case makes what it reads in the run's folder.

/** A state as --save-state writes it, with crush at 37 %. */
juce::MemoryBlock& savedState()
{
    static juce::MemoryBlock state;
    return state;
}

/** The saved state with its component's part (the plug-in's own state and the wrapper's trailer)
    changed: decoded, changed, encoded and wrapped again as JUCE's hosting does. */
juce::MemoryBlock withComponent (const std::function<void (juce::MemoryBlock&)>& change)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (savedState().getData(), static_cast<int> (savedState().getSize()));
    EXPECT_NE (outer, nullptr);
    if (outer == nullptr)
        return {};
    auto* component = outer->getChildByName ("IComponent");
    EXPECT_NE (component, nullptr);
    juce::MemoryBlock part;
    EXPECT_TRUE (part.fromBase64Encoding (component->getAllSubText()));
    change (part);
    component->deleteAllTextElements();
    component->addTextElement (part.toBase64Encoding());

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*outer, state);
    return state;
}

/** The saved state with its component's text changed as it is stored ("<size>.<base64>"). */
juce::MemoryBlock withComponentText (const std::function<juce::String (const juce::String&)>& change)
{
    const auto outer = juce::AudioProcessor::getXmlFromBinary (savedState().getData(), static_cast<int> (savedState().getSize()));
    EXPECT_NE (outer, nullptr);
    if (outer == nullptr)
        return {};
    auto* component = outer->getChildByName ("IComponent");
    const auto text = change (component->getAllSubText());
    component->deleteAllTextElements();
    component->addTextElement (text);

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*outer, state);
    return state;
}

std::string writeBytes (const juce::File& file, const void* data, size_t size)
{
    EXPECT_TRUE (file.replaceWithData (data, size));
    return file.getFullPathName().toStdString();
}

std::string writeBlock (const juce::File& file, const juce::MemoryBlock& block) { return writeBytes (file, block.getData(), block.getSize()); }

/** A WAV file (16-bit) whose data chunk claims claimedBytes and holds the frames given; a program
    writing into a pipe, which cannot go back to fill in the sizes, leaves both at 0xffffffff. */
juce::MemoryBlock wavFile (juce::uint32 claimedBytes, int frames, int channels = 2)
{
    juce::MemoryOutputStream out;
    const int bytesPerFrame = channels * 2;
    out.write ("RIFF", 4);
    out.writeInt (claimedBytes == 0xffffffffu ? -1 : 36 + frames * bytesPerFrame);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (static_cast<short> (channels));
    out.writeInt (48000);
    out.writeInt (48000 * bytesPerFrame);
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (static_cast<int> (claimedBytes));
    for (int i = 0; i < frames * channels; ++i)
        out.writeShort (static_cast<short> (8000.0 * std::sin (0.05 * (i / channels))));
    return out.getMemoryBlock();
}

/** An AIFF file (16-bit, 48 kHz) whose COMM chunk claims claimedFrames, whose SSND chunk claims
    claimedBytes of samples, and which holds the frames given. */
juce::MemoryBlock aiffFile (juce::uint32 claimedFrames, juce::uint32 claimedBytes, int frames, int channels = 2)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 26 + 16 + frames * channels * 2);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (static_cast<short> (channels));
    out.writeIntBigEndian (static_cast<int> (claimedFrames));
    out.writeShortBigEndian (16);
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 }; // 48000 as an 80-bit float
    out.write (rate48k, sizeof (rate48k));
    out.write ("SSND", 4);
    out.writeIntBigEndian (static_cast<int> (claimedBytes + 8));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    for (int i = 0; i < frames * channels; ++i)
        out.writeShortBigEndian (static_cast<short> (8000.0 * std::sin (0.05 * (i / channels))));
    return out.getMemoryBlock();
}

/** An AIFF file (16-bit, 48 kHz) as a program writing into a pipe leaves it (ffmpeg ... -f aiff - | cat):
    it cannot go back to fill in the sizes, so the FORM size, the COMM chunk's count of frames and the
    SSND chunk's size stay 0, and the samples follow to the end of the file. */
juce::MemoryBlock streamedAiffFile (const juce::AudioBuffer<float>& audio)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (0);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (static_cast<short> (audio.getNumChannels()));
    out.writeIntBigEndian (0);
    out.writeShortBigEndian (16);
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    out.write (rate48k, sizeof (rate48k));
    out.write ("SSND", 4);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0); // offset
    out.writeIntBigEndian (0); // block size
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            out.writeShortBigEndian (static_cast<short> (std::lround (audio.getSample (ch, i) * 32767.0f)));
    return out.getMemoryBlock();
}

/** The bytes with those from `offset` on replaced. */
juce::MemoryBlock patched (juce::MemoryBlock bytes, size_t offset, std::initializer_list<unsigned char> replacement)
{
    size_t at = offset;
    for (const auto byte : replacement)
        bytes[at++] = static_cast<char> (byte);
    return bytes;
}

/** A 16-bit stereo WAV of 4800 frames whose format chunk gives this rate. */
juce::MemoryBlock wavAtRate (juce::uint32 rate)
{
    return patched (wavFile (4800 * 4, 4800), 24,
                    { static_cast<unsigned char> (rate), static_cast<unsigned char> (rate >> 8), static_cast<unsigned char> (rate >> 16),
                      static_cast<unsigned char> (rate >> 24) });
}

/** A 16-bit stereo AIFF of 4800 frames whose COMM chunk gives this rate, as its 80-bit float's bytes. */
juce::MemoryBlock aiffAtRate (std::initializer_list<unsigned char> rate) { return patched (aiffFile (4800, 4800 * 4, 4800), 28, rate); }

/** A BW64 file (the broadcast variant of RF64): 16-bit stereo at 48 kHz, its sizes in the ds64 chunk. */
juce::MemoryBlock bw64File (int frames)
{
    const auto dataBytes = static_cast<juce::int64> (frames) * 4;
    juce::MemoryOutputStream out;
    out.write ("BW64", 4);
    out.writeInt (-1);
    out.write ("WAVE", 4);
    out.write ("ds64", 4);
    out.writeInt (28);
    out.writeInt64 (4 + 36 + 24 + 8 + dataBytes);
    out.writeInt64 (dataBytes);
    out.writeInt64 (frames);
    out.writeInt (0);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt (-1);
    for (int i = 0; i < frames * 2; ++i)
        out.writeShort (static_cast<short> (8000.0 * std::sin (0.05 * (i / 2))));
    return out.getMemoryBlock();
}

/** A WAV file (mono, 48 kHz, 100 frames of silence) whose format chunk gives the format tag and the
    bits; 0xfffe (extensible) carries the standard sub-format of the tag given (float by default). */
juce::MemoryBlock wavWithFormat (int formatTag, int bits, int subFormatTag = 3)
{
    const bool extensible = formatTag == 0xfffe;
    const int bytesPerFrame = bits / 8, frames = 100;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + (extensible ? 40 : 16) + 8 + frames * bytesPerFrame);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (extensible ? 40 : 16);
    out.writeShort (static_cast<short> (formatTag));
    out.writeShort (1);
    out.writeInt (48000);
    out.writeInt (48000 * bytesPerFrame);
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (static_cast<short> (bits));
    if (extensible)
    {
        out.writeShort (22);
        out.writeShort (static_cast<short> (bits));
        out.writeInt (4); // front centre
        out.writeInt (subFormatTag);
        const unsigned char standardFormat[12] = { 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
        out.write (standardFormat, sizeof (standardFormat));
    }
    out.write ("data", 4);
    out.writeInt (frames * bytesPerFrame);
    out.writeRepeatedByte (0, static_cast<size_t> (frames * bytesPerFrame));
    return out.getMemoryBlock();
}

/** An AIFF-C file (mono, 48 kHz) whose COMM chunk gives the compression and the bits, holding the
    samples' bytes given (100 frames of silence when none are). */
juce::MemoryBlock aifcFile (const char* compression, int bits, const juce::MemoryBlock& samples = {})
{
    const int frames = samples.isEmpty() ? 100 : static_cast<int> (samples.getSize()) / (bits / 8);
    const int bytes = frames * bits / 8;
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 8 + 24 + 8 + 8 + bytes);
    out.write ("AIFC", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (24);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (static_cast<short> (bits));
    const unsigned char rate48k[10] = { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
    out.write (rate48k, sizeof (rate48k));
    out.write (compression, 4);
    out.writeShort (0); // an empty name, padded
    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + bytes);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    if (samples.isEmpty())
        out.writeRepeatedByte (0, static_cast<size_t> (bytes));
    else
        out << samples;
    return out.getMemoryBlock();
}

/** A FLAC file as an encoder writes silence: mono, 48 kHz, one frame of 16 samples, each channel's
    subframe a constant. */
juce::MemoryBlock flacFile (int bits)
{
    const auto crc8 = [] (const juce::MemoryBlock& data)
    {
        juce::uint8 crc = 0;
        for (size_t i = 0; i < data.getSize(); ++i)
        {
            crc ^= static_cast<juce::uint8> (data[i]);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<juce::uint8> ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    };
    const auto crc16 = [] (const juce::MemoryBlock& data)
    {
        juce::uint16 crc = 0;
        for (size_t i = 0; i < data.getSize(); ++i)
        {
            crc ^= static_cast<juce::uint16> (static_cast<juce::uint8> (data[i]) << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<juce::uint16> ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    };

    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    const unsigned char lastBlockStreamInfo[4] = { 0x80, 0, 0, 34 };
    out.write (lastBlockStreamInfo, 4);
    out.writeShortBigEndian (16); // the smallest and largest block
    out.writeShortBigEndian (16);
    out.writeRepeatedByte (0, 6); // frame sizes: not known
    const auto packed = (juce::uint64 (48000) << 44) | (juce::uint64 (bits - 1) << 36) | 16u; // rate, 1 channel, bits, samples
    out.writeInt64BigEndian (static_cast<juce::int64> (packed));
    out.writeRepeatedByte (0, 16); // no MD5

    juce::MemoryOutputStream frame;
    const unsigned char header[6] = { 0xff, 0xf8, 0x60, static_cast<unsigned char> ((bits == 24 ? 6 : 4) << 1), 0, 15 };
    frame.write (header, sizeof (header));
    frame.writeByte (static_cast<char> (crc8 (frame.getMemoryBlock())));
    frame.writeByte (0); // a constant subframe
    frame.writeRepeatedByte (0, static_cast<size_t> (bits / 8));
    frame.writeShortBigEndian (static_cast<short> (crc16 (frame.getMemoryBlock())));
    out.write (frame.getData(), frame.getDataSize());
    return out.getMemoryBlock();
}

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t size) { return { block.getData(), std::min (size, block.getSize()) }; }

constexpr juce::uint32 tenMinutes = 600 * 48000; // frames at 48 kHz

struct FileCase
{
    const char* name;
    std::function<std::string (const juce::File& folder)> make; // makes what the case reads; returns its path
    std::vector<std::string> args; // "{file}" is replaced by that path
    int exitCode;
    std::vector<std::string> fragments; // each on stderr
    int renderedSamples = -1;           // for a run that renders: the samples of out.wav
};

void PrintTo (const FileCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> loadStateAndSave { "--load-state", "{file}", "--list", "--save-state", "again.bin" };
const std::vector<std::string> renderInput { "--input", "{file}", "--output", "out.wav" };

const FileCase fileCases[] = {
    // States: each is refused before the plug-in sees it, with why, and nothing is saved.
    { "StateIsAPipe",
      [] (const juce::File& dir) {
          const auto path = dir.getChildFile ("state.fifo").getFullPathName().toStdString();
          EXPECT_EQ (::mkfifo (path.c_str(), 0600), 0);
          return path;
      },
      loadStateAndSave, 1, { "cannot read state", "state.fifo: it is a pipe, not a regular file" } },
    { "StateIsADeviceThatNeverEnds", [] (const juce::File&) { return std::string ("/dev/zero"); }, loadStateAndSave, 1,
      { "cannot read state /dev/zero: it is a device, not a regular file" } },
    { "StateIsASparseFileOf8GB",
      [] (const juce::File& dir) {
          const auto file = dir.getChildFile ("sparse.bin");
          EXPECT_TRUE (file.create().wasOk());
          EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), off_t (8) << 30), 0);
          return file.getFullPathName().toStdString();
      },
      loadStateAndSave, 1, { "sparse.bin: at 8.0 GB it is larger than the 4.0 MB the tool reads" } },
    { "StateIsOneByteLargerThanTheBound",
      [] (const juce::File& dir) {
          juce::MemoryBlock bytes (4 * 1024 * 1024 + 1, true);
          return writeBlock (dir.getChildFile ("large.bin"), bytes);
      },
      loadStateAndSave, 1, { "large.bin: at 4194305 bytes it is larger than the 4194304 bytes the tool reads" } },
    { "StateIsRandomBytes",
      [] (const juce::File& dir) {
          juce::MemoryBlock bytes (3000);
          juce::Random (17).fillBitsRandomly (bytes.getData(), bytes.getSize());
          return writeBlock (dir.getChildFile ("random.bin"), bytes);
      },
      loadStateAndSave, 1, { "cannot load state", "random.bin: it is not a state saved by --save-state (it does not begin as one)" } },
    { "StateIsAWavFile",
      [] (const juce::File& dir) {
          const auto file = dir.getChildFile ("in.wav");
          EXPECT_TRUE (zv::tools::OfflineHost::writeWav (file, zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 4800), 48000.0));
          return file.getFullPathName().toStdString();
      },
      loadStateAndSave, 1, { "in.wav: it is not a state saved by --save-state" } },
    { "StateIsPlainText", [] (const juce::File& dir) { return writeBytes (dir.getChildFile ("state.txt"), "drive=70\n", 9); }, loadStateAndSave, 1,
      { "state.txt: it is not a state saved by --save-state" } },
    { "StateCutTo100Bytes", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("cut.bin"), firstBytes (savedState(), 100)); },
      loadStateAndSave, 1, { "cut.bin: it is cut short: its header counts" } },
    { "StateNested25000LevelsDeep",
      [] (const juce::File& dir) {
          juce::MemoryOutputStream text;
          text << "<VST3PluginState>";
          for (int i = 0; i < 25000; ++i)
              text << "<a>";
          for (int i = 0; i < 25000; ++i)
              text << "</a>";
          text << "</VST3PluginState>";
          juce::MemoryOutputStream state;
          state.writeInt (0x21324356);
          state.writeInt (static_cast<int> (text.getDataSize()));
          state.write (text.getData(), text.getDataSize());
          state.writeByte (0);
          return writeBlock (dir.getChildFile ("deep.bin"), state.getMemoryBlock());
      },
      loadStateAndSave, 1, { "deep.bin: its text is no XML the tool reads" } },
    { "StateWhosePartClaims4GB",
      [] (const juce::File& dir) {
          return writeBlock (dir.getChildFile ("lying.bin"),
                             withComponentText ([] (const juce::String& text) { return "4000000000" + text.fromFirstOccurrenceOf (".", true, false); }));
      },
      loadStateAndSave, 1, { "lying.bin: its plug-in state claims 3.7 GB but its text holds" } },
    { "StateWhosePartHasACharacterTooMany",
      // Five characters hold as many whole bytes as four: the sizes alone would not tell what is wrong.
      [] (const juce::File& dir) {
          return writeBlock (dir.getChildFile ("long.bin"), withComponentText ([] (const juce::String&) { return juce::String ("3.AAAAA"); }));
      },
      loadStateAndSave, 1, { "long.bin: its plug-in state claims 3 bytes but its text has 5 characters, not the 4 that hold it" } },
    { "StateWhoseWrapperTrailerIsTooLong",
      [] (const juce::File& dir) {
          return writeBlock (dir.getChildFile ("trailer.bin"), withComponent ([] (juce::MemoryBlock& part) {
              // The private data's size, just before the wrapper's mark at the end.
              const auto at = part.getSize() - std::strlen ("JUCEPrivateData") - 8;
              const auto huge = juce::ByteOrder::swapIfBigEndian (juce::uint64 (0x7fffffffffffff00ull));
              part.copyFrom (&huge, static_cast<int> (at), sizeof (huge));
          }));
      },
      loadStateAndSave, 1, { "trailer.bin: its plug-in state ends in a wrapper trailer that does not fit in it" } },
    { "StateOfAnotherPlugin",
      [] (const juce::File& dir) {
          return writeBlock (dir.getChildFile ("other.bin"), withComponent ([] (juce::MemoryBlock& part) {
              std::string raw (static_cast<const char*> (part.getData()), part.getSize());
              for (const std::string tag : { "<Grelm2 ", "</Grelm2>" })
                  if (const auto at = raw.find (tag); at != std::string::npos)
                      raw.replace (at, tag.size(), tag.substr (0, tag.size() - 2) + "3" + tag.back());
              part.replaceAll (raw.data(), raw.size());
          }));
      },
      loadStateAndSave, 1, { "other.bin: its plug-in state is another plug-in's (<Grelm3>, not <Grelm2>)" } },

    // Audio: what a file holds is rendered, however much its header claims, and the shortfall is told.
    { "WavOf60BytesClaiming4GB", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("short.wav"), firstBytes (wavFile (0xfffffff0u, 4), 60)); },
      renderInput, 0, { "short.wav is shorter than its header claims: it holds 4 of the 1073741820 samples claimed" }, 4 },
    { "AiffOf60BytesClaiming4GB",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("short.aiff"), firstBytes (aiffFile (0x7ffffff0u, 0xffffffe0u, 4), 60)); },
      renderInput, 0, { "short.aiff is shorter than its header claims: it holds 1 of the" }, 1 },
    { "WavClaimingTenMinutesHoldingHalfASecond", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("half.wav"), wavFile (tenMinutes * 4, 24000)); },
      renderInput, 0, { "half.wav is shorter than its header claims: it holds 24000 of the 28800000 samples claimed" }, 24000 },
    { "AiffClaimingTenMinutesHoldingHalfASecond",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("half.aiff"), aiffFile (tenMinutes, tenMinutes * 4, 24000)); },
      renderInput, 0, { "half.aiff is shorter than its header claims: it holds 24000 of the 28800000 samples claimed" }, 24000 },
    { "WavStreamedWithSizesLeftOpen", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("piped.wav"), wavFile (0xffffffffu, 24000)); },
      renderInput, 0, {}, 24000 },
    { "WavHeaderClaimingTenMinutesAndNoSamples", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("empty.wav"), wavFile (tenMinutes * 4, 0)); },
      renderInput, 1, { "empty.wav: its header claims 28800000 samples, but the file ends before the first" } },
    { "WavWithAMetadataChunkClaiming4GB",
      [] (const juce::File& dir) {
          // JUCE's reader allocates what a "bext" chunk claims; the tool's reader never shows it.
          auto bytes = wavFile (24000 * 4, 24000);
          juce::MemoryOutputStream out;
          out.write (bytes.getData(), bytes.getSize());
          out.write ("bext", 4);
          out.writeInt (-16);
          out.write ("description", 11);
          auto file = out.getMemoryBlock();
          const auto riffBytes = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (file.getSize() - 8));
          file.copyFrom (&riffBytes, 4, 4); // the RIFF chunk takes it in
          return writeBlock (dir.getChildFile ("bext.wav"), file);
      },
      renderInput, 0, {}, 24000 },
    { "WavOf3000Channels",
      // Frames of more than 5760 bytes would keep JUCE's reader going round for ever.
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("wide.wav"), wavFile (2 * 3000 * 2, 2, 3000)); }, renderInput, 1,
      { "wide.wav: it has 3000 channels; the plug-in takes mono or stereo" } },

    // Valid files the tool does not render whole: refused by what they are, with nothing written.
    { "WavOf3Channels", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("three.wav"), wavFile (4800 * 6, 4800, 3)); }, renderInput, 1,
      { "three.wav: it has 3 channels; the plug-in takes mono or stereo" } },
    { "WavOf6Channels", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("six.wav"), wavFile (4800 * 12, 4800, 6)); }, renderInput, 1,
      { "six.wav: it has 6 channels; the plug-in takes mono or stereo" } },
    { "Flac16Bit", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("in.flac"), flacFile (16)); }, renderInput, 1,
      { "in.flac: it is a FLAC file; the tool reads WAV and AIFF files" } },
    { "Flac24Bit", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("in24.flac"), flacFile (24)); }, renderInput, 1,
      { "in24.flac: it is a FLAC file; the tool reads WAV and AIFF files" } },
    { "WavFloatTagWith8Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("f8.wav"), wavWithFormat (3, 8)); }, renderInput, 1,
      { "f8.wav: its samples are 8-bit floats; the tool reads 8, 16, 24 or 32-bit integers and 32-bit floats" } },
    { "WavFloatTagWith16Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("f16.wav"), wavWithFormat (3, 16)); }, renderInput, 1,
      { "f16.wav: its samples are 16-bit floats" } },
    { "WavFloatTagWith24Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("f24.wav"), wavWithFormat (3, 24)); }, renderInput, 1,
      { "f24.wav: its samples are 24-bit floats" } },
    { "ExtensibleWavFloatWith24Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("x24.wav"), wavWithFormat (0xfffe, 24)); },
      renderInput, 1, { "x24.wav: its samples are 24-bit floats" } },
    { "AifcFloatWith16Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("f16.aifc"), aifcFile ("fl32", 16)); }, renderInput, 1,
      { "f16.aifc: its samples are 16-bit floats" } },
    { "AifcFloatAsItShouldBe", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("f32.aifc"), aifcFile ("fl32", 32)); }, renderInput, 0,
      {}, 100 },
    { "WavALaw", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("alaw.wav"), wavWithFormat (6, 8)); }, renderInput, 1,
      { "alaw.wav: its samples are encoded as A-law (WAV format 0x0006); the tool reads integer (PCM) samples and 32-bit floats" } },
    { "ExtensibleWavMuLaw", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("ulaw.wav"), wavWithFormat (0xfffe, 8, 7)); },
      renderInput, 1, { "ulaw.wav: its samples are encoded as mu-law (WAV extensible sub-format 0x0007)" } },
    { "AifcMuLaw", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("ulaw.aifc"), aifcFile ("ulaw", 16)); }, renderInput, 1,
      { "ulaw.aifc: its samples are encoded as 'ulaw' (AIFF-C); of AIFF-C, the tool reads 'NONE', 'twos', 'sowt', 'in24', 'in32' and 'fl32'" } },
    // Integers too, but not in an encoding the tool reads: the message names the ones it does.
    { "AifcUnsignedRaw", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("raw.aifc"), aifcFile ("raw ", 8)); }, renderInput, 1,
      { "raw.aifc: its samples are encoded as 'raw ' (AIFF-C); of AIFF-C, the tool reads 'NONE', 'twos', 'sowt', 'in24', 'in32' and 'fl32'" } },
    { "AifcLittleEndian32", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("23ni.aifc"), aifcFile ("23ni", 32)); }, renderInput, 1,
      { "23ni.aifc: its samples are encoded as '23ni' (AIFF-C); of AIFF-C, the tool reads 'NONE'" } },
    { "AifcIn24With16Bits", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("in24.aifc"), aifcFile ("in24", 16)); }, renderInput, 1,
      { "in24.aifc: its samples are 'in24' (AIFF-C), 24-bit integers, but its header gives them 16 bits" } },
    { "WavAt4000Hz",
      [] (const juce::File& dir) {
          auto bytes = wavFile (4800 * 4, 4800);
          const auto rate = juce::ByteOrder::swapIfBigEndian (juce::uint32 (4000));
          bytes.copyFrom (&rate, 24, 4);
          return writeBlock (dir.getChildFile ("slow.wav"), bytes);
      },
      renderInput, 1, { "slow.wav: its sample rate is 4000 Hz; the tool renders at 8000 to 768000 Hz" } },
    // Rates no reader can render at are refused as rates, however the header holds them.
    { "WavAt0Hz", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r0.wav"), wavAtRate (0)); }, renderInput, 1,
      { "r0.wav: its sample rate is 0 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "WavAt2To31Hz", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r31.wav"), wavAtRate (0x80000000u)); }, renderInput, 1,
      { "r31.wav: its sample rate is 2147483648 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "WavAtTheLargestRateItsHeaderHolds", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r32.wav"), wavAtRate (0xffffffffu)); },
      renderInput, 1, { "r32.wav: its sample rate is 4294967295 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAt0Hz", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r0.aiff"), aiffAtRate ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 })); },
      renderInput, 1, { "r0.aiff: its sample rate is 0 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAt1Hz", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r1.aiff"), aiffAtRate ({ 0x3f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 })); },
      renderInput, 1, { "r1.aiff: its sample rate is 1 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAtAnInfiniteRate",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("inf.aiff"), aiffAtRate ({ 0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 })); },
      renderInput, 1, { "inf.aiff: its sample rate is infinite; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAtARateThatIsNoNumber",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("nan.aiff"), aiffAtRate ({ 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 })); },
      renderInput, 1, { "nan.aiff: its sample rate is not a number (NaN); the tool renders at 8000 to 768000 Hz" } },
    { "AiffAtANegativeRate",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("neg.aiff"), aiffAtRate ({ 0xc0, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 })); },
      renderInput, 1, { "neg.aiff: its sample rate is -48000 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAt2To32Minus1Hz",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("r32.aiff"), aiffAtRate ({ 0x40, 0x1e, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 })); },
      renderInput, 1, { "r32.aiff: its sample rate is 4294967295 Hz; the tool renders at 8000 to 768000 Hz" } },
    { "AiffAsItShouldBe", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("good.aiff"), aiffFile (24000, 24000 * 4, 24000)); }, renderInput,
      0, {}, 24000 },
    { "AiffStreamedWithSizesLeftOpen",
      [] (const juce::File& dir) {
          return writeBlock (dir.getChildFile ("piped.aiff"), streamedAiffFile (zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 4801)));
      },
      renderInput, 0, {}, 4801 },
    { "AiffStreamedWithNoAudioAfterItsHeaders",
      [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("nothing.aiff"), streamedAiffFile (juce::AudioBuffer<float> (2, 0))); },
      renderInput, 1, { "nothing.aiff: it holds no audio" } },
    { "Bw64", [] (const juce::File& dir) { return writeBlock (dir.getChildFile ("broadcast.wav"), bw64File (4800)); }, renderInput, 0, {}, 4800 },
    { "InputIsAPipe",
      [] (const juce::File& dir) {
          const auto path = dir.getChildFile ("input.fifo").getFullPathName().toStdString();
          EXPECT_EQ (::mkfifo (path.c_str(), 0600), 0);
          return path;
      },
      renderInput, 1, { "input.fifo: it is a pipe, not a regular file" } },
};

class HostFiles : public ::testing::TestWithParam<FileCase>
{
public:
    static void SetUpTestSuite()
    {
        const zv::test::ScopedTempFolder dir;
        const auto made = runTool ({ "--plugin", pluginPath(), "--set", "crush=37", "--save-state", "s.bin" }, dir.get());
        ASSERT_EQ (made.result.exitCode, 0) << describe (made);
        ASSERT_TRUE ((dir / "s.bin").loadFileAsData (savedState()));
    }
};

TEST_P (HostFiles, ReadsWhatIsThereOrSaysWhyNot)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_GT (savedState().getSize(), 0u);
    const zv::test::ScopedTempFolder dir;

    const auto path = c.make (dir.get());
    std::vector<std::string> args { "--plugin", pluginPath() };
    for (const auto& arg : c.args)
        args.push_back (arg == "{file}" ? path : arg);

    const auto run = runTool (args, dir.get());
    EXPECT_EQ (run.result.exitCode, c.exitCode) << describe (run);
    for (const auto& fragment : c.fragments)
        EXPECT_NE (run.err.find (fragment), std::string::npos) << "missing: " << fragment << "\n" << describe (run);
    if (c.exitCode != 0)
    {
        EXPECT_NE (run.err.find ("grelm2_host: cannot"), std::string::npos) << describe (run);
    }

    // A file rendered without a word to say is rendered without one.
    if (c.exitCode == 0 && c.fragments.empty())
    {
        EXPECT_EQ (run.err, "") << describe (run);
    }

    // A refused state saves nothing; a refused input renders nothing. What renders comes out whole,
    // and the latency (at the defaults) after it.
    EXPECT_FALSE ((dir / "again.bin").exists());
    if (c.renderedSamples >= 0)
    {
        EXPECT_EQ (samplesIn (dir / "out.wav"), c.renderedSamples + 2);
        EXPECT_NE (run.out.find ("rendered " + std::to_string (c.renderedSamples) + " samples"), std::string::npos) << describe (run);
    }
    else
    {
        EXPECT_FALSE ((dir / "out.wav").exists());
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostFiles, ::testing::ValuesIn (fileCases),
                          [] (const ::testing::TestParamInfo<FileCase>& caseInfo) { return std::string (caseInfo.param.name); });

// The checks take the states the tool saves: one saved after settings of each kind (a number, a
// choice, a choice's name with a space) loads, and saves again to the same state.
TEST (HostFilesState, EveryStateTheToolSavesLoadsAndSavesTheSame)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    const auto saved = runTool ({ "--plugin", pluginPath(), "--set", "drive=70", "--set", "oversampling=x4", "--set", "lfo0Waveform=ramp down",
                                  "--save-state", "first.bin" },
                                dir.get());
    ASSERT_EQ (saved.result.exitCode, 0) << describe (saved);

    const auto loaded = runTool ({ "--plugin", pluginPath(), "--load-state", "first.bin", "--save-state", "second.bin" }, dir.get());
    ASSERT_EQ (loaded.result.exitCode, 0) << describe (loaded);
    EXPECT_EQ ((dir / "first.bin").loadFileAsString(), (dir / "second.bin").loadFileAsString());
}

//==============================================================================
// AIFF-C's 'in24' and 'in32' hold big-endian integers as 'NONE' does: through the dry path alone, each
// renders exactly as the same samples stored as 'NONE'.
TEST (HostFilesAudio, AifcIn24AndIn32RenderAsTheSameSamplesUncompressed)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    for (const auto& [encoding, bits] : { std::pair { "in24", 24 }, std::pair { "in32", 32 } })
    {
        SCOPED_TRACE (encoding);
        // A sine near full scale, every sample's lowest byte in use.
        juce::MemoryOutputStream samples;
        for (int i = 0; i < 4800; ++i)
        {
            const auto value = static_cast<juce::int64> (std::llround (0.9 * std::sin (0.031 * i) * double (juce::int64 (1) << (bits - 1)))) | 1;
            for (int shift = bits - 8; shift >= 0; shift -= 8)
                samples.writeByte (static_cast<char> (value >> shift));
        }

        juce::MemoryBlock outputs[2];
        for (const auto* stored : { "NONE", encoding })
        {
            const auto name = juce::String (stored) + ".aifc";
            writeBlock (dir / name, aifcFile (stored, bits, samples.getMemoryBlock()));
            const auto run = runTool ({ "--plugin", pluginPath(), "--input", name.toStdString(), "--set", "dry=0 dB", "--set", "wetEnabled=Off",
                                        "--output", (name + ".wav").toStdString() },
                                      dir.get());
            ASSERT_EQ (run.result.exitCode, 0) << describe (run);
            EXPECT_EQ (run.err, "") << describe (run);
            ASSERT_TRUE ((dir / (name + ".wav")).loadFileAsData (outputs[stored == encoding ? 1 : 0]));
        }
        EXPECT_EQ (samplesIn (dir / (juce::String (encoding) + ".aifc.wav")), 4800 + 2);
        EXPECT_TRUE (outputs[0] == outputs[1]) << "the renders differ";
    }
}

//==============================================================================
// An AIFF streamed into a pipe (its sizes left at 0, as ffmpeg leaves them) renders exactly as the
// same samples in a file whose header counts them: every frame, none more.
TEST (HostFilesAudio, AStreamedAiffRendersAsTheSameSamplesCounted)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    for (const auto& [channels, frames] : { std::pair { 2, 4801 }, std::pair { 1, 8820 } })
    {
        SCOPED_TRACE (std::to_string (channels) + " channels, " + std::to_string (frames) + " frames");
        const auto streamed = streamedAiffFile (zv::tools::SignalGenerator::whiteNoise (0.7f, frames, channels, 41));
        // The same bytes with the sizes filled in.
        const auto dataBytes = static_cast<juce::uint32> (frames * channels * 2);
        const auto formBytes = static_cast<juce::uint32> (streamed.getSize() - 8);
        const auto counted = patched (patched (patched (streamed, 4,
                                                        { static_cast<unsigned char> (formBytes >> 24), static_cast<unsigned char> (formBytes >> 16),
                                                          static_cast<unsigned char> (formBytes >> 8), static_cast<unsigned char> (formBytes) }),
                                               22,
                                               { static_cast<unsigned char> (frames >> 24), static_cast<unsigned char> (frames >> 16),
                                                 static_cast<unsigned char> (frames >> 8), static_cast<unsigned char> (frames) }),
                                      42,
                                      { static_cast<unsigned char> ((dataBytes + 8) >> 24), static_cast<unsigned char> ((dataBytes + 8) >> 16),
                                        static_cast<unsigned char> ((dataBytes + 8) >> 8), static_cast<unsigned char> (dataBytes + 8) });
        writeBlock (dir / "streamed.aiff", streamed);
        writeBlock (dir / "counted.aiff", counted);

        juce::MemoryBlock outputs[2];
        for (const auto* name : { "counted", "streamed" })
        {
            const auto run = runTool ({ "--plugin", pluginPath(), "--input", std::string (name) + ".aiff", "--set", "drive=60",
                                        "--output", std::string (name) + ".wav" },
                                      dir.get());
            ASSERT_EQ (run.result.exitCode, 0) << describe (run);
            EXPECT_EQ (run.err, "") << describe (run);
            EXPECT_NE (run.out.find ("rendered " + std::to_string (frames) + " samples"), std::string::npos) << describe (run);
            ASSERT_TRUE ((dir / (juce::String (name) + ".wav")).loadFileAsData (outputs[juce::String (name) == "streamed" ? 1 : 0]));
        }
        EXPECT_EQ (samplesIn (dir / "streamed.wav"), frames + 2);
        EXPECT_TRUE (outputs[0] == outputs[1]) << "the renders differ";
    }
}

//==============================================================================
// The longest demo at the highest rate, within the documented limits, needs more memory than a run
// under `ulimit -v 3 GB` may take: the tool says so, and writes nothing.
TEST (HostMemory, ARenderLargerThanTheMemoryLimitFailsWithAMessage)
{
    const zv::test::ScopedTempFolder dir;
    const auto run = runTool ({ "--plugin", pluginPath(), "--demo", "600", "--rate", "768000", "--output", "out.wav" }, dir.get(),
                              rlim_t (3) << 30);
    EXPECT_EQ (run.result.exitCode, 1) << describe (run);
    EXPECT_NE (run.err.find ("grelm2_host: not enough memory to render 460800000 samples (600.0 s at 768000 Hz)"), std::string::npos)
        << describe (run);
    EXPECT_FALSE ((dir / "out.wav").exists());
}
} // namespace
