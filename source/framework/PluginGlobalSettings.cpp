#include "framework/PluginGlobalSettings.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/FileLock.h"
#include "utilities/FileSystem.h"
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

    // Another process holds the lock only while it reads and writes a small file.
    constexpr int lockTimeoutMs = 3000;

    using FileState = PluginGlobalSettings::InnerData::FileState;

    /** One reading of the settings file. */
    struct FileContent
    {
        FileState state = FileState::missing;
        juce::StringPairArray values { false }; // every key, "settings" included, as text
        juce::ValueTree tree;                   // the "settings" value; invalid when there is none
        juce::String text;                      // the whole file
    };

    bool isWhitespace (const juce::String& text)
    {
        return text.trim().isEmpty();
    }

    FileContent readSettingsFile (const juce::File& file)
    {
        FileContent content;

        if (file == juce::File() || ! file.exists())
            return content;

        if (! FileSystem::isRegularFile (file))
        {
            content.state = FileState::notAFile;
            return content;
        }

        const auto text = SafeXml::readTextFile (file, SafeXmlLimits {}.maxBytes);

        if (! text.has_value())
        {
            content.state = FileState::unreadable;
            return content;
        }

        // An empty file holds nothing to keep: it is written over as a missing one.
        if (isWhitespace (*text))
            return content;

        content.text = *text;
        const auto document = SafeXml::parse (*text, fileTag);

        if (document == nullptr)
        {
            content.state = FileState::unreadable;
            return content;
        }

        for (auto* e : document->getChildWithTagNameIterator (valueTag))
        {
            const auto name = e->getStringAttribute (nameAttribute);

            if (name.isEmpty())
                continue;

            if (auto* child = e->getFirstChildElement())
                content.values.set (name, valueText (*child));
            else
                content.values.set (name, e->getStringAttribute (valueAttribute));
        }

        content.state = FileState::read;
        const auto settingsText = content.values[SettingsKeys::settings.toString()];

        if (isWhitespace (settingsText))
            return content;

        if (auto tree = SafeXml::parse (settingsText))
            content.tree = juce::ValueTree::fromXml (*tree);

        // The other keys were read; the settings themselves were not.
        if (! content.tree.isValid())
            content.state = FileState::unreadable;

        return content;
    }

    juce::String createFileText (juce::StringPairArray values, const juce::ValueTree& settingsTree)
    {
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

    /** The file's keys other than "settings", which is written from the tree. */
    juce::StringPairArray otherValues (juce::StringPairArray values)
    {
        values.remove (juce::StringRef (SettingsKeys::settings.toString()));
        return values;
    }

    juce::StringArray changedKeys (const juce::StringPairArray& before, const juce::StringPairArray& now)
    {
        juce::StringArray keys;

        for (const auto& key : now.getAllKeys())
            if (! before.containsKey (key) || before[key] != now[key])
                keys.add (key);

        for (const auto& key : before.getAllKeys())
            if (! now.containsKey (key))
                keys.add (key);

        return keys;
    }

    // Compared as the file holds them: as text. A value set again to what it was is no change.
    juce::StringArray changedProperties (const juce::ValueTree& before, const juce::ValueTree& now)
    {
        juce::StringArray keys;

        for (int i = 0; i < now.getNumProperties(); ++i)
        {
            const auto name = now.getPropertyName (i);

            if (! before.hasProperty (name) || before[name].toString() != now[name].toString())
                keys.add (name.toString());
        }

        for (int i = 0; i < before.getNumProperties(); ++i)
            if (! now.hasProperty (before.getPropertyName (i)))
                keys.add (before.getPropertyName (i).toString());

        return keys;
    }

    bool sameChildren (const juce::ValueTree& before, const juce::ValueTree& now)
    {
        if (before.getNumChildren() != now.getNumChildren())
            return false;

        for (int i = 0; i < now.getNumChildren(); ++i)
            if (! before.getChild (i).isEquivalentTo (now.getChild (i)))
                return false;

        return true;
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
    auto content = readSettingsFile (settingsFile);
    stateWhenRead = content.state;

    // Stored directly in the set so that PropertiesFile's save timer never starts.
    getAllProperties() = content.values;

    if (content.tree.isValid())
        settingsTree = content.tree;

    valuesWritten = otherValues (getAllProperties());
    treeWritten = settingsTree.createCopy();
}

PluginGlobalSettings::InnerData::~InnerData()
{
    writeToFile(); // a failure here was either told when the change was made, or cannot be told now
}

juce::File PluginGlobalSettings::InnerData::getSetAsideFile() const
{
    if (settingsFile == juce::File())
        return {};

    return settingsFile.getParentDirectory().getChildFile (settingsFile.getFileName() + ".unreadable");
}

bool PluginGlobalSettings::InnerData::writeToFile()
{
    const juce::ScopedLock sl (getLock());

    const auto liveValues = otherValues (getAllProperties());
    const auto changedValues = changedKeys (valuesWritten, liveValues);
    const auto changedTree = changedProperties (treeWritten, settingsTree);
    const bool childrenChanged = ! sameChildren (treeWritten, settingsTree);

    if (changedValues.isEmpty() && changedTree.isEmpty() && ! childrenChanged)
        return true;

    if (settingsFile == juce::File())
        return false;

    const auto folder = settingsFile.getParentDirectory();

    if (! folder.createDirectory().wasOk())
        return false;

    const ScopedFileLock processLock (folder.getChildFile ("." + settingsFile.getFileName() + ".lock"), lockTimeoutMs);

    if (! processLock.isLocked())
        return false;

    auto onDisk = readSettingsFile (settingsFile);
    juce::StringPairArray values { false };
    juce::ValueTree tree;
    bool setAside = false;

    switch (onDisk.state)
    {
        case FileState::notAFile:
            return false;

        case FileState::unreadable:
            // Nothing of it can be merged: it is kept aside, and this process's settings go in whole.
            if (! FileSystem::replaceFileAtomically (settingsFile, getSetAsideFile()))
                return false;

            setAside = true;
            values = getAllProperties();
            tree = settingsTree.createCopy();
            break;

        case FileState::missing:
        case FileState::read:
            values = onDisk.values;
            tree = onDisk.tree.isValid() ? onDisk.tree : juce::ValueTree (settingsTree.getType());

            for (const auto& key : changedValues)
            {
                if (liveValues.containsKey (key))
                    values.set (key, liveValues[key]);
                else
                    values.remove (juce::StringRef (key));
            }

            for (const auto& key : changedTree)
            {
                const juce::Identifier name (key);

                if (settingsTree.hasProperty (name))
                    tree.setProperty (name, settingsTree.getProperty (name), nullptr);
                else
                    tree.removeProperty (name, nullptr);
            }

            if (childrenChanged)
            {
                tree.removeAllChildren (nullptr);

                for (const auto& child : settingsTree)
                    tree.appendChild (child.createCopy(), nullptr);
            }

            break;
    }

    const auto text = createFileText (values, tree);
    const bool alreadyThere = onDisk.state == FileState::read && text == onDisk.text;

    if (! alreadyThere && ! writeFileAtomically (settingsFile, text))
    {
        if (setAside)
            FileSystem::replaceFileAtomically (getSetAsideFile(), settingsFile);

        return false;
    }

    valuesWritten = liveValues;
    treeWritten = settingsTree.createCopy();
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
