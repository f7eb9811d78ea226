#include "utilities/SafeXml.h"
#include "support/AllocationCounter.h"
#include "support/BinaryXml.h"
#include "support/ChildProcessMode.h"
#include "support/Deadline.h"
#include "support/TableRows.h"
#include "support/TempFolders.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using zv::pluginCore::SafeXml;
using zv::pluginCore::SafeXmlLimits;

namespace
{
juce::String repeated (const juce::String& s, int times)
{
    return juce::String::repeatedString (s, times);
}

juce::String nested (int depth)
{
    return repeated ("<a>", depth) + repeated ("</a>", depth);
}

// Raw bytes as JUCE turns a host's or the clipboard's bytes into a string: copied, not checked.
juce::String fromBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size()));
}

// JUCE's binary wrapping of a text: magic number, byte count, the text and a zero byte.
juce::MemoryBlock wrapped (const std::string& text)
{
    return zv::test::wrappedAsHostState (text);
}

// A document like the ones the plug-in writes: escapes, line breaks in values, unicode, text and nesting.
std::unique_ptr<juce::XmlElement> makeTypicalDocument()
{
    auto root = std::make_unique<juce::XmlElement> ("Grelm2");
    root->setAttribute ("version", "1.0.1");
    root->setAttribute ("tricky", juce::String (juce::CharPointer_UTF8 ("a&b<c>\"d'e\r\nf\tg \xc3\xa9 \x01")));
    auto* params = root->createNewChildElement ("PARAMS");

    for (int i = 0; i < 44; ++i)
    {
        auto* p = params->createNewChildElement ("PARAM");
        p->setAttribute ("id", "param" + juce::String (i));
        p->setAttribute ("value", i * 0.25);
    }

    auto* deep = root->createNewChildElement ("Settings");

    for (int i = 0; i < 6; ++i)
        deep = deep->createNewChildElement ("LEVEL" + juce::String (i));

    deep->addTextElement ("text & <more>");
    return root;
}
} // namespace

TEST (SafeXml, ReadsWhatJuceWritesInEveryTextForm)
{
    const auto original = makeTypicalDocument();

    for (const auto& format : { juce::XmlElement::TextFormat(),
                                juce::XmlElement::TextFormat().singleLine(),
                                juce::XmlElement::TextFormat().withoutHeader() })
    {
        const auto text = original->toString (format);
        auto parsed = SafeXml::parse (text, "Grelm2");
        ASSERT_NE (parsed, nullptr) << text;
        EXPECT_TRUE (parsed->isEquivalentTo (original.get(), false));
    }

    // Comments, processing instructions and CDATA are fine where JUCE's parser skips them.
    const juce::String withExtras ("<?xml version=\"1.0\"?>\n<!-- c --><?pi x?>\n"
                                   "<r a='1'><!-- </r> --><![CDATA[</r><x>]]><?pi?><b/>&#233;&#xE9;&amp;</r>");
    auto parsed = SafeXml::parse (withExtras);
    ASSERT_NE (parsed, nullptr);
    EXPECT_EQ (parsed->getNumChildElements(), 3);
    EXPECT_NE (parsed->getChildByName ("b"), nullptr);
}

TEST (SafeXml, ExternalDtdIsNeverLoaded)
{
    zv::test::ScopedTempFolder temp;
    const auto secret = temp / "secret.dtd";
    ASSERT_TRUE (secret.replaceWithText ("<!ENTITY leak \"SECRET-CONTENT\">"));

    const auto hostile = temp / "hostile.zvpreset";
    ASSERT_TRUE (hostile.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE Grelm2 SYSTEM \""
                                          + secret.getFullPathName() + "\">\n<Grelm2 v=\"&leak;\"/>"));

    // JUCE's own file parser follows the reference and pulls the other file's content in.
    auto loadedByJuce = juce::parseXML (hostile);
    ASSERT_NE (loadedByJuce, nullptr);
    EXPECT_EQ (loadedByJuce->getStringAttribute ("v"), "SECRET-CONTENT");

    EXPECT_EQ (SafeXml::parseFile (hostile), nullptr);
    EXPECT_EQ (SafeXml::parse (hostile.loadFileAsString()), nullptr);
}

TEST (SafeXml, RefusesDeclarationsEntitiesAndMalformedText)
{
    const auto valid = makeTypicalDocument()->toString();

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "DOCTYPE pointing at /dev/zero", "<!DOCTYPE r SYSTEM \"/dev/zero\"><r>&x;</r>" },
        { "internal entities (expansion bomb)",
          "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;&b;&b;</r>" },
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>" },
        { "declaration after the root opened", "<r><!ENTITY a \"x\"></r>" },
        { "unknown entity in text", "<r>&foo;</r>" },
        { "unknown entity in an attribute", "<r a=\"&foo;\"/>" },
        { "entity text that JUCE would parse as elements", "<r>&<a><a><a>;</r>" },
        { "bare ampersand", "<r>fish & chips</r>" },
        { "comment inside a tag", "<r <!-- x --> a=\"1\"/>" },
        { "unquoted attribute", "<r a=1/>" },
        { "gap after '<'", "<r>< a/></r>" },
        { "unclosed root", "<r><a/>" },
        { "close tag without '>'", "<r></r" },
        { "unterminated attribute", "<r a=\"1/>" },
        { "unterminated comment", "<r><!-- x </r>" },
        { "no root", "   " },
        { "text only", "hello" },
        { "empty", "" },
    };

    for (const auto& [name, text] : cases)
        EXPECT_EQ (SafeXml::parse (text), nullptr) << name;

    // Every truncation of a valid document is refused or fails to parse; none crashes.
    for (int length = 0; length < valid.length(); length += 7)
        EXPECT_EQ (SafeXml::parse (valid.substring (0, length)), nullptr) << length;
}

TEST (SafeXml, DeepNestingIsRefusedBeforeJuceRecurses)
{
    const SafeXmlLimits limits;

    EXPECT_NE (SafeXml::parse (nested (limits.maxDepth)), nullptr);
    EXPECT_EQ (SafeXml::parse (nested (limits.maxDepth + 1)), nullptr);
    EXPECT_EQ (SafeXml::parse (nested (50000)), nullptr);
    EXPECT_EQ (SafeXml::parse (repeated ("<a>", 50000)), nullptr);
    EXPECT_EQ (SafeXml::parse (repeated ("<a b='1'>", 50000)), nullptr);

    // Closing tags hidden where JUCE does not read them must not lower the count.
    const auto hiddenCloses = repeated ("</r>", 60000);
    const auto deep = repeated ("<b>", 50000);

    for (const auto& text : { "<r><!--" + hiddenCloses + "-->" + deep,
                              "<r><![CDATA[" + hiddenCloses + "]]>" + deep,
                              "<r a=\"" + repeated ("&lt;/r>", 5000) + "\">" + deep,
                              "<r><x ' " + deep + " '/></r>",
                              "<r>&" + hiddenCloses + ";" + deep })
    {
        EXPECT_EQ (SafeXml::parse (text), nullptr);
    }
}

TEST (SafeXml, CountsThatSlowJucesParserAreBounded)
{
    // Each of these grows JUCE's parsing time with its square; a 4 MB document made of them would
    // hold the message thread for seconds.
    SafeXmlLimits limits;
    limits.maxElements = 50;
    limits.maxAttributes = 20;
    limits.maxEscapesPerAttribute = 10;

    const auto elements = [] (int n) { return "<r>" + repeated ("<e/>", n - 1) + "</r>"; };
    const auto attributes = [] (int n)
    {
        juce::String s ("<r");

        for (int i = 0; i < n; ++i)
            s << " a" << i << "=\"1\"";

        return s + "/>";
    };
    const auto escapes = [] (int n) { return "<r a=\"" + repeated ("&lt;", n) + "\" b=\"" + repeated ("&lt;", n) + "\"/>"; };

    EXPECT_NE (SafeXml::parse (elements (50), {}, limits), nullptr);
    EXPECT_EQ (SafeXml::parse (elements (51), {}, limits), nullptr);
    EXPECT_NE (SafeXml::parse (attributes (20), {}, limits), nullptr);
    EXPECT_EQ (SafeXml::parse (attributes (21), {}, limits), nullptr);
    EXPECT_NE (SafeXml::parse (escapes (10), {}, limits), nullptr); // the bound is per attribute value
    EXPECT_EQ (SafeXml::parse (escapes (11), {}, limits), nullptr);

    // The defaults, on documents that fit in the size cap.
    EXPECT_EQ (SafeXml::parse (attributes (10001)), nullptr);
    EXPECT_EQ (SafeXml::parse (escapes (10001)), nullptr);
    EXPECT_EQ (SafeXml::parse (elements (100001)), nullptr);
}

TEST (SafeXml, SizeIsCappedForTextAndFiles)
{
    SafeXmlLimits small;
    small.maxBytes = 100;

    const auto fits = "<r a=\"" + repeated ("x", 100 - 9) + "\"/>";
    ASSERT_EQ (fits.getNumBytesAsUTF8(), 100u);
    EXPECT_NE (SafeXml::parse (fits, {}, small), nullptr);
    EXPECT_EQ (SafeXml::parse (fits + " ", {}, small), nullptr);

    zv::test::ScopedTempFolder temp;
    const auto smallFile = temp / "small.xml";
    ASSERT_TRUE (smallFile.replaceWithText (fits + " "));
    EXPECT_EQ (SafeXml::parseFile (smallFile, {}, small), nullptr);
    EXPECT_FALSE (SafeXml::readTextFile (smallFile, 100).has_value());
    EXPECT_TRUE (SafeXml::readTextFile (smallFile, 101).has_value());

    // A 100 MB file (sparse, so it costs no disk) starting like a preset is refused without being read.
    const auto huge = temp / "huge.zvpreset";
    ASSERT_TRUE (huge.replaceWithText ("<Grelm2 version=\"1.0.1\"><PARAMS>"));
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), 100u * 1024u * 1024u);
    ASSERT_EQ (huge.getSize(), 100 * 1024 * 1024);
    EXPECT_EQ (SafeXml::parseFile (huge), nullptr);
    huge.deleteFile();
}

TEST (SafeXml, OnlyRegularFilesAreRead)
{
    zv::test::ScopedTempFolder temp;

    // A pipe would block the reader forever; devices never end.
    const auto fifo = temp / "pipe.zvpreset";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (SafeXml::readTextFile (fifo, 1000).has_value());
    EXPECT_EQ (SafeXml::parseFile (fifo), nullptr);

    EXPECT_EQ (SafeXml::parseFile (juce::File ("/dev/zero")), nullptr);
    EXPECT_EQ (SafeXml::parseFile (temp.get()), nullptr);
    EXPECT_EQ (SafeXml::parseFile (temp / "missing.xml"), nullptr);

    const auto real = temp / "real.xml";
    ASSERT_TRUE (real.replaceWithText ("<r/>"));
    const auto link = temp / "link.xml";
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    EXPECT_NE (SafeXml::parseFile (link), nullptr);
}

// A reader that decides what to do with a file it could not read (keep it for later) and one it read
// and refused (mark it as done) needs the two told apart. Every row reads as an unprivileged user in a
// process of its own, where permissions hold.
namespace
{
using Outcome = SafeXml::FileText::Outcome;

struct FileReadCase
{
    const char* name;
    std::function<juce::File (const zv::test::ScopedTempFolder&)> make;
    Outcome expected;
    const char* text = nullptr; // when read
};

const zv::test::ChildMode readFileChild ("read-file-as-unprivileged", [] (const juce::StringArray& args) -> int
{
    if (args.size() != 2 || ! zv::test::dropToUnprivilegedUser())
        return 1;

    const auto read = SafeXml::readFile (juce::File (args[0]), (std::size_t) args[1].getLargeIntValue());
    zv::test::tellParent (read.text);
    return 10 + static_cast<int> (read.outcome);
});

std::vector<FileReadCase> fileReadCases()
{
    using Temp = zv::test::ScopedTempFolder;
    return {
        { "WholeText", [] (const Temp& t) { return t.makeFile ("a.xml", juce::String::fromUTF8 ("<r a=\"\xc3\xa9\"/>")); }, Outcome::read, "<r a=\"\xc3\xa9\"/>" },
        { "EmptyFile", [] (const Temp& t) { return t.makeFile ("a.xml", ""); }, Outcome::read, "" },
        { "NotUtf8", [] (const Temp& t)
          {
              const auto f = t.makeFile ("a.xml");
              f.replaceWithData ("<r a=\"\xe9\"/>", 9);
              return f;
          },
          Outcome::refused },
        { "LargerThanTheCap", [] (const Temp& t) { return t.makeFile ("a.xml", repeated ("x", 101)); }, Outcome::refused },
        { "NoPermission", [] (const Temp& t)
          {
              const auto f = t.makeFile ("a.xml", "<r/>");
              ::chmod (f.getFullPathName().toRawUTF8(), 0);
              return f;
          },
          Outcome::couldNotRead },
        { "FolderWithoutPermission", [] (const Temp& t)
          {
              const auto f = t.makeFile ("closed/a.xml", "<r/>");
              ::chmod (f.getParentDirectory().getFullPathName().toRawUTF8(), 0);
              return f;
          },
          Outcome::couldNotRead },
        // Reading this process's own memory at address 0 fails with EIO: a disk that fails part way.
        { "InputOutputError", [] (const Temp& t) { return t.makeLink ("a.xml", juce::File ("/proc/self/mem")); }, Outcome::couldNotRead },
        { "Missing", [] (const Temp& t) { return t / "missing.xml"; }, Outcome::couldNotRead },
        { "Pipe", [] (const Temp& t)
          {
              ::mkfifo ((t / "pipe.xml").getFullPathName().toRawUTF8(), 0666);
              return t / "pipe.xml";
          },
          Outcome::couldNotRead },
        { "Folder", [] (const Temp& t) { return t.makeFolder ("folder.xml"); }, Outcome::couldNotRead },
    };
}

class FileRead : public ::testing::TestWithParam<FileReadCase>
{
};
} // namespace

TEST_P (FileRead, TellsWhatCouldNotBeReadFromWhatWasRefused)
{
    const auto& c = GetParam();
    zv::test::ScopedTempFolder temp;
    const auto file = c.make (temp);

    auto child = zv::test::startChild ("read-file-as-unprivileged", { file.getFullPathName(), "100" });
    ASSERT_NE (child, nullptr);
    const auto text = zv::test::resultFromChild (child->readAllProcessOutput());
    const auto exitCode = zv::test::waitForChild (child.get());
    ASSERT_NE (exitCode, 1) << "could not become the unprivileged user";
    EXPECT_EQ (exitCode - 10, static_cast<int> (c.expected));

    if (c.text != nullptr)
    {
        EXPECT_EQ (text, juce::String::fromUTF8 (c.text));
    }
}

INSTANTIATE_TEST_SUITE_P (Table, FileRead, ::testing::ValuesIn (fileReadCases()), zv::test::rowName<FileReadCase>);

TEST (SafeXml, ForeignRootIsRefusedWhenATagIsRequired)
{
    EXPECT_EQ (SafeXml::parse ("<Other version=\"1\"/>", "Grelm2"), nullptr);
    EXPECT_NE (SafeXml::parse ("<grelm2/>", "Grelm2"), nullptr); // tags compare as hasTagName does
    EXPECT_NE (SafeXml::parse ("<Other/>"), nullptr);
}

TEST (SafeXml, HostStateBlobsAreReadWithTheSameChecks)
{
    const auto state = makeTypicalDocument();
    juce::MemoryBlock blob;
    zv::test::copyXmlToBinary (*state, blob);

    auto parsed = SafeXml::parseBinary (blob.getData(), blob.getSize(), "Grelm2");
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->isEquivalentTo (state.get(), false));

    EXPECT_EQ (SafeXml::parseBinary (blob.getData(), blob.getSize(), "Other"), nullptr);
    EXPECT_EQ (SafeXml::parseBinary (blob.getData(), 8), nullptr);
    EXPECT_EQ (SafeXml::parseBinary (nullptr, 100), nullptr);

    juce::MemoryBlock wrongMagic (blob);
    wrongMagic[0] = 0;
    EXPECT_EQ (SafeXml::parseBinary (wrongMagic.getData(), wrongMagic.getSize()), nullptr);

    // A count larger than the blob reads only what is there (here a truncated document).
    juce::MemoryBlock cut (blob.getData(), blob.getSize() / 2);
    EXPECT_EQ (SafeXml::parseBinary (cut.getData(), cut.getSize()), nullptr);

    juce::MemoryBlock deep;
    juce::XmlElement root ("Grelm2");
    auto* e = &root;

    for (int i = 0; i < 1000; ++i)
        e = e->createNewChildElement ("a");

    zv::test::copyXmlToBinary (root, deep);
    EXPECT_EQ (SafeXml::parseBinary (deep.getData(), deep.getSize()), nullptr);
}

// Text after a processing instruction inside an element sends JUCE's parser round the same spot for
// ever; a host opening such a project, a paste or a settings file then freezes the host.
TEST (SafeXml, ProcessingInstructionsInsideElementsNeverHang)
{
    const std::string freezing = "<Grelm2><?a?>b</Grelm2>";
    const auto blob = wrapped (freezing);
    ASSERT_EQ (blob.getSize(), 32u);

    zv::test::ScopedTempFolder temp;
    const auto file = temp / "freeze.zvpreset";
    ASSERT_TRUE (file.replaceWithText (freezing));

    zv::test::finishesWithin (std::chrono::seconds (10), "reading the freezing document", [&] {
        EXPECT_EQ (SafeXml::parse (fromBytes (freezing)), nullptr);
        EXPECT_EQ (SafeXml::parseBinary (blob.getData(), blob.getSize()), nullptr);
        EXPECT_EQ (SafeXml::parseFile (file), nullptr);

        for (const auto* text : { "<r><?a?>&amp;</r>", "<r> x <?a?> <!-- c --> <?b?>y<c/></r>", "<r><a/><?pi x?>text</r>" })
            EXPECT_EQ (SafeXml::parse (text), nullptr) << text;
    });

    // Where a tag follows, JUCE's parser skips the instruction, and so do we.
    for (const auto* text : { "<r>x<?a?><b/></r>", "<r><?a?> <!-- c --><?b?>\n<b/></r>", "<r><?a?></r>",
                              "<r><?a?><![CDATA[t]]></r>" })
    {
        auto parsed = SafeXml::parse (text);
        ASSERT_NE (parsed, nullptr) << text;
        EXPECT_TRUE (parsed->isEquivalentTo (juce::parseXML (text).get(), false)) << text;
    }
}

// JUCE's string walking trusts lead bytes: text that ends inside a sequence was read past its end.
TEST (SafeXml, TextThatIsNotUtf8IsRefusedBeforeItIsScanned)
{
    const std::string cut[] { "<Grelm2 a=\"\xc3", "<Grelm2>\xe2\x82", "<Grelm2 a='1'>x\xf0\x9f\x98", "<G\xf0" };

    for (const auto& text : cut)
    {
        EXPECT_EQ (SafeXml::parse (fromBytes (text)), nullptr);
        const auto blob = wrapped (text);
        EXPECT_EQ (SafeXml::parseBinary (blob.getData(), blob.getSize()), nullptr);
    }

    // Malformed sequences anywhere, and character references that make no valid character.
    const std::string malformed[] {
        "<r a=\"\xdf\"/>",                 // a lead byte swallowing the closing quote
        "<r>\xc0\xbc/r></r>",               // an overlong '<'
        "<r a=\"\xed\xa0\x80\"/>",         // a surrogate half
        "<r a=\"&#xD800;\"/>",
        "<r>&#57343;</r>",
    };

    for (const auto& text : malformed)
        EXPECT_EQ (SafeXml::parse (fromBytes (text)), nullptr) << text;

    // A byte-count beyond a zero byte: the text ends at the zero byte, as for JUCE.
    auto blob = wrapped (std::string ("<r/>\0\xff\xfe", 7));
    auto parsed = SafeXml::parseBinary (blob.getData(), blob.getSize());
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->hasTagName ("r"));

    // Files: UTF-8 with or without byte-order mark, UTF-16 with one; anything else is refused, not
    // read as Windows-1252.
    zv::test::ScopedTempFolder temp;
    const auto file = temp / "text.xml";
    const auto write = [&] (const std::string& bytes) { return file.replaceWithData (bytes.data(), bytes.size()); };

    ASSERT_TRUE (write ("\xef\xbb\xbf<r a=\"\xc3\xa9\"/>"));
    ASSERT_NE (SafeXml::parseFile (file), nullptr);
    EXPECT_EQ (SafeXml::parseFile (file)->getStringAttribute ("a"), juce::String::fromUTF8 ("\xc3\xa9"));
    ASSERT_TRUE (write (std::string ("\xff\xfe<\0r\0/\0>\0", 10)));
    EXPECT_NE (SafeXml::parseFile (file), nullptr);
    ASSERT_TRUE (write ("<r a=\"\xe9\"/>"));
    EXPECT_FALSE (SafeXml::readTextFile (file, 100).has_value());
    EXPECT_EQ (SafeXml::parseFile (file), nullptr);
}

// ValueTree::fromXml decodes "base64:" attributes into a block of the size their text names.
TEST (SafeXml, Base64AttributesAreRefusedWithoutAllocatingWhatTheyAskFor)
{
    const std::string hostile[] {
        "<Grelm2><PARAMS><PARAM id=\"drive\" base64:value=\"2000000000.AAAA\"/></PARAMS></Grelm2>",
        "<Grelm2><Data base64:x=\"2000000000.AAAA\"/></Grelm2>",
        "<Grelm2><PARAMS><PARAM id=\"drive\" base64:value=\"-1.AAAA\"/></PARAMS></Grelm2>",
        "<PROPERTIES><VALUE name=\"settings\"><settings base64:x=\"2000000000.AAAA\"/></VALUE></PROPERTIES>",
    };

    ASSERT_EQ (wrapped (hostile[0]).getSize(), 93u);
    ASSERT_EQ (wrapped (hostile[1]).getSize(), 60u);

    for (const auto& text : hostile)
    {
        zv::test::ScopedLargestAllocation largest;
        const auto blob = wrapped (text);
        EXPECT_EQ (SafeXml::parseBinary (blob.getData(), blob.getSize()), nullptr) << text;
        EXPECT_EQ (SafeXml::parse (fromBytes (text)), nullptr) << text;
        EXPECT_LT (largest.bytes(), SafeXmlLimits {}.maxBytes) << text;
    }

    // Only that prefix, which JUCE decodes; other names with a colon stay fine.
    EXPECT_NE (SafeXml::parse ("<r xmlns:base64=\"x\" Base64:v=\"1\" b64:v=\"2\"/>"), nullptr);
}

// JUCE keeps an attribute given twice: its readers take the first value and a rewrite keeps the
// last, so a document read and saved again would change its meaning.
TEST (SafeXml, AnAttributeGivenTwiceInOneElementMakesTheDocumentInvalid)
{
    const std::pair<const char*, const char*> refused[] {
        { "on the root", "<settings showTooltips=\"0\" showTooltips=\"1\"/>" },
        { "deep down", "<r><a><b x=\"1\" y=\"2\" x=\"3\"/></a></r>" },
        { "in other quotes", "<r><a v='1' v=\"1\"></a></r>" },
    };

    for (const auto& [name, text] : refused)
    {
        ASSERT_NE (juce::parseXML (juce::String::fromUTF8 (text)), nullptr) << name << ": JUCE would read it";
        EXPECT_EQ (SafeXml::parse (juce::String::fromUTF8 (text)), nullptr) << name;
    }

    // Names that differ, if only in case, and one name on several elements are fine.
    for (const auto* text : { "<r a=\"1\" A=\"2\"/>", "<r><a x=\"1\"/><a x=\"2\"/></r>", "<r ab=\"1\" a=\"2\" b=\"3\"/>" })
        EXPECT_NE (SafeXml::parse (text), nullptr) << text;
}
