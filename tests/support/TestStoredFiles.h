#pragma once

// The bank files and the global MIDI bindings as the framework's own tests keep them: read within their
// caps, kept aside as ".unreadable" and saved whole, as the program's list of its files has them (the
// program's tests use PlayerFiles::storeOf instead).

#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/files/StoredFile.h"

namespace PyravinTest
{

class TestStoredFile final : public Pyravin::StoredFile
{
public:
    explicit TestStoredFile(int64_t maximumBytesToUse) : maximumBytes(maximumBytesToUse) {}

    Pyravin::Result readWhole(const Pyravin::File& path, Pyravin::String& text) const override
    {
        return Pyravin::RegularFileReader::readText(path, maximumBytes, text);
    }
    Pyravin::UnreadableFiles::KeptAside keepAside(const Pyravin::File& path) const override
    {
        return Pyravin::UnreadableFiles::keepAside(path.getFullPath().toStdString());
    }
    Pyravin::WholeFileWriter::Outcome saveWhole(const Pyravin::File& path,
                                                const std::function<bool(Pyravin::OutputStream&)>& write,
                                                int64_t bufferSize) const override
    {
        return Pyravin::WholeFileWriter::replace(path, write, bufferSize);
    }

private:
    int64_t maximumBytes;
};

inline const Pyravin::StoredFile& testBankFiles()
{
    static const TestStoredFile files(Pyravin::BankFiles::maximumFileBytes);
    return files;
}

inline const Pyravin::StoredFile& testBindingsFile()
{
    static const TestStoredFile file(Pyravin::MidiLearnHandler::maximumFileBytes);
    return file;
}

} // namespace PyravinTest
