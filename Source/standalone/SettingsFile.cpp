/*
 * Keeps a property set in step with an XML file: values are loaded once at construction, and each
 * later change marks the set as unsaved and restarts a countdown to the next save. The countdown,
 * the destructor and outside callers go through the same check of the unsaved mark, which only a
 * successful write clears. A file that exists but cannot be parsed decides at load whether this
 * session may write at all.
 */
#include "standalone/SettingsFile.h"

#include "engine/application/PlayerFiles.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/logging/ConsoleLogger.h"

#include <string>

namespace
{
// The element and attribute names of JUCE's PropertiesFile XML.
constexpr const char* settingsRootTag = "PROPERTIES";
constexpr const char* settingsValueTag = "VALUE";
constexpr const char* settingsNameAttribute = "name";
constexpr const char* settingsValueAttribute = "val";

void logSettingsLine(Pyravin::LogLevel level, const juce::String& text)
{
    Pyravin::ConsoleLogger::getInstance().print(level, Pyravin::String(text.toStdString()));
}

} // namespace

SettingsFile::SettingsFile(const juce::File& fileToUse, int autosaveDelay)
    : file(fileToUse), autosaveDelayMs(autosaveDelay)
{
    load();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

void SettingsFile::load()
{
    // A missing file is a normal first start: no notice is set and saving stays allowed.
    if (!file.exists())
        return;
    if (auto document = juce::parseXMLIfTagMatches(file, settingsRootTag))
    {
        // A value stored as a child element becomes one line of text without an XML header, the
        // form in which createDocument can parse it again.
        const auto singleLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        for (auto* element : document->getChildWithTagNameIterator(settingsValueTag))
        {
            const juce::String name = element->getStringAttribute(settingsNameAttribute);
            if (name.isEmpty())
                continue;
            auto* child = element->getFirstChildElement();
            // Written straight into the array, past propertyChanged, so loading neither marks the
            // set as unsaved nor starts the timer.
            getAllProperties().set(name, child != nullptr
                                             ? child->toString(singleLine)
                                             : element->getStringAttribute(settingsValueAttribute));
        }
        return;
    }
    savingAllowed = keepUnreadableFileAside();
}

bool SettingsFile::keepUnreadableFileAside()
{
    const std::string path = file.getFullPathName().toStdString();
    const Pyravin::UnreadableFiles::KeptAside kept = PlayerFiles::keepAside(PlayerFiles::settings, path);
    if (kept.done)
    {
        loadNotice = "The settings file " + juce::String(path) + " could not be read; it was kept as " +
                     juce::String(kept.path) + " and new settings are saved in its place";
        logSettingsLine(Pyravin::WARN, loadNotice);
        return true;
    }
    loadNotice = "The settings file " + juce::String(path) + " could not be read nor renamed aside (" +
                 juce::String(kept.reason) + "); settings are not saved in this session";
    logSettingsLine(Pyravin::WARN, loadNotice);
    return false;
}

juce::MemoryBlock SettingsFile::createDocument()
{
    juce::XmlElement document(settingsRootTag);
    const juce::StringPairArray& properties = getAllProperties();
    for (int i = 0; i < properties.size(); ++i)
    {
        auto* element = document.createNewChildElement(settingsValueTag);
        // Keys and values are parallel arrays, so the same index gives a key and its value.
        element->setAttribute(settingsNameAttribute, properties.getAllKeys()[i]);
        // A value that parses as XML is stored as XML, as JUCE does.
        if (auto child = juce::parseXML(properties.getAllValues()[i]))
            element->addChildElement(child.release());
        else
            element->setAttribute(settingsValueAttribute, properties.getAllValues()[i]);
    }
    juce::MemoryOutputStream bytes;
    document.writeTo(bytes, {});
    return bytes.getMemoryBlock();
}

juce::Result SettingsFile::save()
{
    // The lock is re-entrant, so saveIfNeeded can call this while holding it.
    const juce::ScopedLock lock(getLock());
    stopTimer();

    juce::Result result = juce::Result::ok();
    // Checked before the disk is touched, so the file that could not be moved aside keeps its
    // contents.
    if (!savingAllowed)
        result = juce::Result::fail("the unreadable file there could not be renamed aside");
    else
        result = file.getParentDirectory().createDirectory();

    if (result.wasOk())
    {
        const juce::MemoryBlock document = createDocument();
        const Pyravin::WholeFileWriter::Outcome saved = PlayerFiles::saveWhole(
            PlayerFiles::settings, Pyravin::File(Pyravin::String(file.getFullPathName().toStdString())),
            document.getData(), static_cast<int64_t>(document.getSize()));
        if (!saved.succeeded())
            result = juce::Result::fail(juce::String(saved.result.message.toStdString()));
    }

    // After a failure the mark stays set but the timer is stopped: the next try comes with another
    // change, an explicit save or the destructor.
    if (result.wasOk())
        needsWriting = false;
    else
        logSettingsLine(Pyravin::WARN,
                        "Settings not saved to " + file.getFullPathName() + ": " + result.getErrorMessage());
    // Runs on failure too, and still under the lock.
    if (onSaved)
        onSaved(result);
    return result;
}

juce::Result SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock lock(getLock());
    return needsWriting ? save() : juce::Result::ok();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock lock(getLock());
    return needsWriting;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock lock(getLock());
    needsWriting = true;
    // Each change restarts the countdown: with a delay of 1000 ms, changes at 0, 200 and 400 ms
    // give one save at about 1400 ms.
    if (autosaveDelayMs > 0)
        startTimer(autosaveDelayMs);
}

void SettingsFile::timerCallback()
{
    // A JUCE timer repeats until stopped, and saveIfNeeded does not stop it when there is nothing
    // to write.
    stopTimer();
    saveIfNeeded();
}
