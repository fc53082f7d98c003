#pragma once

#include "Product.h"
#include "integrations/quenlo/QuenloPluginInterface.h"
#include "services/KavaroServiceHost.h"

/** The application's side of the service layer: the client configuration (service address from the
    settings or the override file, data files in the shared data folder), the account provider, and the
    preset operations on presets of the entity type "full_signal_chain". */
class KavaroQuenloImpl : public QuenloPluginInterface
{
public:
    explicit KavaroQuenloImpl(KavaroServiceHost& host) : mHost(host) {}

    QuenloClient::Config getQuenloClientConfig() const override;
    QuenloAccountProvider* getAccountProvider() override { return &mHost.getAccountProvider(); }
    std::string getEntityType(const ProgramInterface&) const override { return entityType; }
    std::string getPresetName(const ProgramInterface& preset) const override;
    juce::DynamicObject* getPresetMetadata(const ProgramInterface&) const override
    {
        return new juce::DynamicObject();
    }
    std::optional<juce::MemoryBlock> dumpProgramToMemoryBlock(const ProgramInterface& preset) const override;
    std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock(const juce::MemoryBlock& block,
                                                                 std::string entityType) override;
    juce::Result saveProgramIntoFolder(const ProgramInterface& preset, std::string bankName,
                                       std::string presetName, std::string entityType,
                                       PluginProcessorInterface* processor) override;
    juce::Result canSaveProgramIntoFolder(std::string bankName, std::string presetName,
                                          std::string entityType) override;
    juce::StringArray getExistingFolderChoices(std::string entityType) const override;
    std::string getMetadataText(const juce::var&, std::string) const override { return {}; }
    bool entityTypeCanBeAuditioned(std::string type) const override { return type == entityType; }
    juce::Result auditionProgram(const ProgramInterface& preset,
                                 PluginProcessorInterface& processor) override;
    std::string getShortMetadataText(const QuenloEntity&) const override { return {}; }

    juce::Result convertToApplicationProgram(const ProgramInterface& preset, Pyravin::Program& program) const;

    /** The service base address: the override file's text (trailing blanks trimmed) when it is an https
        address, or an http address of 127.0.0.1; the alternative address for any other text; the default
        address without the file. */
    static std::string chooseServiceBaseUrl(const juce::File& overrideFile, const std::string& defaultUrl,
                                            const std::string& alternativeUrl);

    static constexpr const char* PRODUCT_RELATIVE_SUBFOLDER = Product::folder;
    static constexpr const char* productType = "veloria_marrowind";
    static constexpr const char* productName = Product::name;
    static constexpr const char* overrideFileName = "quenlo_service_url.txt";
    static constexpr const char* entityType = "full_signal_chain";

private:
    KavaroServiceHost& mHost;
};
