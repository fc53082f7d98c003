/*
 * Connects the service's presets with the application's banks: it picks the service address, turns
 * downloaded bytes into JSON presets, and auditions or stores them. A preset's JSON goes through
 * convertToApplicationProgram, which auditionProgram and saveProgramIntoFolder both call before
 * they change anything in the application. Banks, banks folder and compatibility handler are asked
 * of mHost on each call. Refusals come back as a juce::Result with a text for the user, while a
 * block with malformed JSON throws.
 */
#include "services/KavaroQuenloImpl.h"

#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "engine/banks/BankStore.h"
#include "integrations/quenlo/utils/JsonLimits.h"
#include "integrations/quenlo/utils/QuenloSettings.h"
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"
#include "pyravin_core/platform/PlatformFolders.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "services/QuenloProgram.h"

namespace
{
const char* const invalidEntityType = "Invalid entity type";
const char* const invalidFormat = "Failed to parse Preset: invalid format";

juce::String duplicateMessage(const std::string& presetName)
{
    return "A Preset named '" + juce::String::fromUTF8(presetName.c_str()) +
           "' already exists in the destination Bank.\nPlease select another Bank and try again.";
}

std::string compactText(const nlohmann::json& json)
{
    // Indent -1 gives a single line; the strict handler throws on invalid UTF-8 instead of
    // replacing characters in the preset.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

bool isAcceptedServiceAddress(const juce::String& text)
{
    if (text.containsAnyOf(" \t\r\n@\\") || text.isEmpty())
        return false;
    const juce::URL url(text);
    if (text.startsWith("https://"))
        return url.getDomain().isNotEmpty();
    // Plain http only to this machine, for test servers.
    return text.startsWith("http://127.0.0.1:") || text == "http://127.0.0.1";
}
} // namespace

std::string KavaroQuenloImpl::chooseServiceBaseUrl(const juce::File& overrideFile,
                                                   const std::string& defaultUrl,
                                                   const std::string& alternativeUrl)
{
    if (!overrideFile.existsAsFile())
        return defaultUrl;
    // One address: anything that is not a small regular file is not one.
    std::string bytes;
    // A file that is there but cannot be read leads to the alternative address; the default is
    // used only when there is no file.
    if (Pyravin::RegularFileReader::read(Pyravin::String(overrideFile.getFullPathName()), 4096, bytes)
            .failed())
        return alternativeUrl;
    // The trim removes an editor's final line break, which the check would refuse. Leading blanks
    // stay and make the address unacceptable, and fromUTF8 stops at the first zero byte.
    const juce::String text = juce::String::fromUTF8(bytes.c_str()).trimEnd();
    return isAcceptedServiceAddress(text) ? text.toStdString() : alternativeUrl;
}

QuenloClient::Config KavaroQuenloImpl::getQuenloClientConfig() const
{
    const auto& properties = PluginProperties::getInstance();
    const juce::String version = properties.getInternalVersion().toJuceString();
    // Read again on each call, so a changed settings file counts for the next configuration built.
    const QuenloSettings settings = QuenloSettings::load();

    const juce::File documents(
        juce::String(Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::documents)));
    const juce::File overrideFile =
        documents.getChildFile(PRODUCT_RELATIVE_SUBFOLDER).getChildFile(overrideFileName);
    const std::string baseUrl =
        chooseServiceBaseUrl(overrideFile, settings.mServiceBaseUrl, settings.mServiceAlternativeBaseUrl);

    // Linux has no folder of documents shared by all users: the data folder of the locations layer stands in.
    const auto juceFile = [](const Pyravin::File& file)
    { return juce::File(juce::String(file.getFullPath().toStdString())); };
    return QuenloClient::Config(
        productType, baseUrl, productName, version, version,
        juceFile(PlayerFiles::pathOf(PlayerFiles::serviceSession)),
        juceFile(PlayerFiles::pathOf(PlayerFiles::usageDatabase)),
        juceFile(PlayerFiles::folderOf(PlayerFiles::serviceSession)).getChildFile("img_cache"));
}

std::string KavaroQuenloImpl::getPresetName(const ProgramInterface& preset) const
{
    // Throws a JSON exception when "name" is absent or is not a string; there is no fallback name.
    return preset.programJson.at("name").get<std::string>();
}

std::optional<juce::MemoryBlock>
KavaroQuenloImpl::dumpProgramToMemoryBlock(const ProgramInterface& preset) const
{
    const std::string text = compactText(preset.programJson);
    return juce::MemoryBlock(text.data(), text.size());
}

std::shared_ptr<QuenloPluginInterface::ProgramInterface>
KavaroQuenloImpl::loadProgramFromMemoryBlock(const juce::MemoryBlock& block, std::string type)
{
    // A foreign type gives null, whereas a text that is too large or malformed throws, so callers
    // have to handle both.
    if (type != entityType)
        return {};
    const auto* bytes = static_cast<const char*>(block.getData());
    // Built from the block's size, since the bytes written by dumpProgramToMemoryBlock carry no
    // terminating zero.
    const std::string text(bytes, bytes + block.getSize());
    // A downloaded preset is outside text: beyond the JSON bounds it is refused like any malformed one.
    if (const auto excess = JsonLimits().check(text))
        throw std::runtime_error("Failed to parse Preset: the text " + *excess);
    // The flags keep exceptions on and refuse comments in the JSON.
    return std::make_shared<QuenloProgram>(nlohmann::json::parse(text, nullptr, true, false));
}

juce::Result KavaroQuenloImpl::convertToApplicationProgram(const ProgramInterface& preset,
                                                           Pyravin::Program& program) const
{
    Pyravin::Variant json(Pyravin::Variant::Type::Object);
    // The preset lives in one JSON library's tree and the application reads another's, so it
    // crosses over as text. On failure the caller's program is left as it was.
    if (Pyravin::JSONParser::parse(Pyravin::String(compactText(preset.programJson)), json).failed())
        return juce::Result::fail(invalidFormat);
    program = Pyravin::Program::buildFromJSON(json);
    // Presets may come from older program versions; updating here means that audition and save
    // both work on the current form.
    mHost.getCompatibilityHandler().updateProgramToLatestVersion(program);
    return juce::Result::ok();
}

juce::Result KavaroQuenloImpl::auditionProgram(const ProgramInterface& preset, PluginProcessorInterface&)
{
    // Only a placeholder built from an empty value; the conversion assigns the real program.
    Pyravin::Program program = Pyravin::Program::buildFromJSON(Pyravin::Variant());
    if (const auto result = convertToApplicationProgram(preset, program); result.failed())
        return result;
    // Reached only after a successful conversion, so a refused preset leaves the current settings
    // alone.
    mHost.loadProgramSettings(program);
    return juce::Result::ok();
}

// A check ahead of the save that looks at the named bank only. An ok is no promise:
// saveProgramIntoFolder can still report a name stored elsewhere or a failed write.
juce::Result KavaroQuenloImpl::canSaveProgramIntoFolder(std::string bankName, std::string presetName,
                                                        std::string type)
{
    if (type != entityType)
        return juce::Result::fail(invalidEntityType);
    auto& banks = mHost.getProgramBanks();
    const int index = banks.getProgramBankIndex(Pyravin::String(bankName));
    // A bank that is not in the list cannot hold a duplicate, so its name is accepted.
    if (index < 0)
        return juce::Result::ok();
    if (banks.getProgramBank(index).containsProgram(Pyravin::String(presetName)))
        return juce::Result::fail(duplicateMessage(presetName));
    return juce::Result::ok();
}

// Read-only banks are left out, as these names are offered as destinations. The type is not looked
// at.
juce::StringArray KavaroQuenloImpl::getExistingFolderChoices(std::string) const
{
    juce::StringArray choices;
    auto& banks = mHost.getProgramBanks();
    for (int i = 0; i < banks.size(); ++i)
        if (!banks.getProgramBank(i).isReadOnly())
            choices.add(banks.getProgramBank(i).getName().toJuceString());
    return choices;
}

juce::Result KavaroQuenloImpl::saveProgramIntoFolder(const ProgramInterface& preset, std::string bankName,
                                                     std::string presetName, std::string type,
                                                     PluginProcessorInterface*)
{
    if (type != entityType)
        return juce::Result::fail(invalidEntityType);
    // Conversion comes before the store is called, so an invalid preset never reaches the bank
    // files. The presetName argument is used only in the duplicate message; the store receives the
    // program itself.
    Pyravin::Program program = Pyravin::Program::buildFromJSON(Pyravin::Variant());
    if (const auto result = convertToApplicationProgram(preset, program); result.failed())
        return result;

    const Pyravin::File folder = mHost.getProgramBanksFolder();
    // The bank store changes the bank files under the banks folder's lock, as the preset menu does.
    const BankStore::Result stored = BankStore::storeDownloadedPreset(
        mHost.getProgramBanks(), mHost.getCompatibilityHandler(), folder, Pyravin::String(bankName), program);
    // "Nothing to do" counts as success for the user. Only a failed outcome leaves the switch and
    // goes on to build the error text, which ends with the store's own message.
    switch (stored.outcome)
    {
    case BankStore::Result::done:
    case BankStore::Result::nothingToDo:
        return juce::Result::ok();
    case BankStore::Result::nameStoredElsewhere:
        return juce::Result::fail(duplicateMessage(presetName));
    case BankStore::Result::failed:
        break;
    }
    // The permissions are one cause among others (a full disk, a bad file name): the system's reason follows,
    // and the permissions are asked about only when they are it.
    const juce::String folderLine = BankStore::isPermissionRefusal(stored.message)
                                        ? "\nPlease check your user permissions for the Bank folder:\n\n"
                                        : "\nThe Bank folder:\n\n";
    return juce::Result::fail("Error saving the Preset." + folderLine + folder.getFullPath().toJuceString() +
                              "\n\n" + stored.message.toJuceString());
}
