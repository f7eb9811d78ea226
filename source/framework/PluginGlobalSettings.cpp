#include "framework/PluginGlobalSettings.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/SafeXml.h"
#include "platform/Platform.h"

namespace zv::pluginCore
{
namespace
{
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* valueTag = "VALUE";
    constexpr const char* nameAttribute = "name";
    constexpr const char* valueAttribute = "val";

    struct SharedInstance
    {
        juce::SpinLock lock;
        std::weak_ptr<PluginGlobalSettings::InnerData> data;
    };

    SharedInstance& sharedInstance()
    {
        static SharedInstance instance;
        return instance;
    }

    /** JUCE's single-line writer writes an element that follows text as if it were indented: with a
        null line end, which goes to strlen (and the host crashes) as soon as that element has elements
        of its own or attributes long enough to wrap. We never write such values; a file may hold them,
        and they are kept in the multi-line form. */
    bool canBeWrittenOnOneLine (const juce::XmlElement& element)
    {
        bool afterText = false;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement())
            {
                afterText = true;
                continue;
            }

            if (afterText || ! canBeWrittenOnOneLine (*child))
                return false;
        }

        return true;
    }

    /** A value held as an element, as text: on one line, as JUCE's properties format keeps it. */
    juce::String valueText (const juce::XmlElement& element)
    {
        const auto format = canBeWrittenOnOneLine (element) ? juce::XmlElement::TextFormat().singleLine()
                                                            : juce::XmlElement::TextFormat();
        return element.toString (format.withoutHeader());
    }
} // namespace

//==============================================================================
juce::PropertiesFile::Options PluginGlobalSettings::InnerData::getPropertiesFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Grelm2";
    options.folderName = juce::String ("Zelvar") + juce::File::getSeparatorString() + "Grelm2";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 10;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File PluginGlobalSettings::InnerData::getDefaultSettingsFile()
{
    // Built from the user's application-data folder on every platform (JUCE's own default on Linux
    // would be a folder in the home directory).
    const auto base = platform::Platform::getUserApplicationDataFolder();

    if (base == juce::File())
        return {};

    const auto options = getPropertiesFileOptions();
    return base.getChildFile (options.folderName)
               .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

PluginGlobalSettings::InnerData::InnerData() : InnerData (getDefaultSettingsFile())
{
}

// The base is given no file: JUCE's own loader would parse the file without our limits and its saver
// writes through a visible temporary file. Reading and writing are done here instead.
PluginGlobalSettings::InnerData::InnerData (const juce::File& fileToUse)
    : juce::PropertiesFile (juce::File(), getPropertiesFileOptions()),
      settingsFile (fileToUse)
{
    readFromFile();
}

PluginGlobalSettings::InnerData::~InnerData()
{
    writeToFile(); // a failed write loses the changes; nobody is told
}

void PluginGlobalSettings::InnerData::readFromFile()
{
    if (settingsFile == juce::File())
        return;

    const auto text = SafeXml::readTextFile (settingsFile, SafeXmlLimits {}.maxBytes);

    if (! text.has_value())
        return;

    textOnDisk = *text;

    if (auto document = SafeXml::parse (*text, fileTag))
    {
        auto& values = getAllProperties();

        for (auto* e : document->getChildWithTagNameIterator (valueTag))
        {
            const auto name = e->getStringAttribute (nameAttribute);

            if (name.isEmpty())
                continue;

            if (auto* child = e->getFirstChildElement())
                values.set (name, valueText (*child));
            else
                values.set (name, e->getStringAttribute (valueAttribute));
        }
    }

    if (auto tree = SafeXml::parse (getValue (SettingsKeys::settings.toString())))
    {
        auto loaded = juce::ValueTree::fromXml (*tree);

        if (loaded.isValid())
            settingsTree = loaded;
    }
}

juce::String PluginGlobalSettings::InnerData::createFileText()
{
    // Stored directly in the set so that PropertiesFile's save timer never starts.
    auto& values = getAllProperties();
    const auto tree = settingsTree.createXml();
    values.set (SettingsKeys::settings.toString(), tree != nullptr ? tree->toString() : juce::String());

    juce::XmlElement document (fileTag);

    // Two levels (the document and its VALUE) sit above a value stored as an element: deeper
    // values stay text, so that the file still reads back.
    SafeXmlLimits valueLimits;
    valueLimits.maxDepth -= 2;

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = document.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);

        // A value that is XML is stored as an element, as JUCE's properties format does.
        if (auto child = SafeXml::parse (values.getAllValues()[i], {}, valueLimits))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    return document.toString();
}

bool PluginGlobalSettings::InnerData::writeToFile()
{
    const juce::ScopedLock sl (getLock());
    const auto text = createFileText();

    if (settingsFile == juce::File())
        return false;

    if (text == textOnDisk && settingsFile.existsAsFile())
        return true;

    if (! writeFileAtomically (settingsFile, text))
        return false;

    textOnDisk = text;
    return true;
}

//==============================================================================
PluginGlobalSettings::PluginGlobalSettings() : data (getInstance())
{
}

PluginGlobalSettings::~PluginGlobalSettings() = default;

std::shared_ptr<PluginGlobalSettings::InnerData> PluginGlobalSettings::getInstance()
{
    auto& shared = sharedInstance();
    const juce::SpinLock::ScopedLockType lock (shared.lock);

    if (auto existing = shared.data.lock())
        return existing;

    auto created = std::make_shared<InnerData>();
    shared.data = created;
    return created;
}
} // namespace zv::pluginCore
