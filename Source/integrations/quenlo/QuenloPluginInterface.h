/*
 * Forms the abstract boundary between the service layer and the application. Members without a
 * body must be supplied by the application, while those with one have a neutral default that
 * permits the action or returns nothing. Presets cross the boundary as ProgramInterface objects,
 * shared where they are handed on and passed by reference where they are just used;
 * dumpProgramToMemoryBlock and loadProgramFromMemoryBlock convert them to and from bytes.
 * Operations that can be refused answer with a juce::Result, whose message carries the reason.
 */
#pragma once

#include "QuenloAccountProvider.h"
#include "integrations/quenlo/api/QuenloClient.h"

#include <juce_graphics/juce_graphics.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

/** Everything the service layer needs of the host application: the client configuration, the account
    provider, the extra configuration namespaces and the operations on presets exchanged with the service.
    The application implements it once (KavaroQuenloImpl); each service facade owns one. */
class QuenloPluginInterface
{
public:
    /** One preset exchanged with the service: the application's program JSON together with the service's
        members "name", "userId", "userName" and "IdFromQO". */
    class ProgramInterface
    {
    public:
        virtual ~ProgramInterface() = default;
        virtual std::string getUserId() const = 0;
        virtual void setUserId(const std::string& userId, bool flag) = 0;
        virtual std::string getUserName() const = 0;
        virtual void setUserName(const std::string& userName) = 0;
        virtual std::string getIdFromQO() const = 0;
        virtual void setIdFromQO(const std::string& id) = 0;

        /* Open to direct reading and writing, with no lock of its own. */
        nlohmann::json programJson;
    };

    /** What the service layer may ask of the audio application; nothing in this program calls it. */
    class PluginProcessorInterface
    {
    public:
        virtual ~PluginProcessorInterface() = default;
        virtual bool checkProfileValidity(const std::string&, const std::string&) { return false; }
        virtual void loadProfileFromChatbot(const std::string&, const std::string&, bool) {}
    };

    struct EntityFilterOption
    {
        std::string mName;
        std::string mValue;
    };

    virtual ~QuenloPluginInterface() = default;

    virtual QuenloClient::Config getQuenloClientConfig() const = 0;
    /* QuenloManager keeps this raw pointer for its whole life and does not delete it, so the
       provider has to stay alive as long as the manager uses it. */
    virtual QuenloAccountProvider* getAccountProvider() = 0;
    virtual std::string getEntityType(const ProgramInterface& preset) const = 0;
    virtual std::string getPresetName(const ProgramInterface& preset) const = 0;
    /* A DynamicObject is reference counted: the receiver should hold it in a juce::var or a
       DynamicObject::Ptr, so that a newly made one is released. */
    virtual juce::DynamicObject* getPresetMetadata(const ProgramInterface& preset) const = 0;
    /* An empty optional can report a failure, distinct from a block of zero bytes. */
    virtual std::optional<juce::MemoryBlock>
    dumpProgramToMemoryBlock(const ProgramInterface& preset) const = 0;
    /* By default no upload is refused. */
    virtual juce::Result canUploadProgram(const ProgramInterface&, const std::string&) const
    {
        return juce::Result::ok();
    }
    virtual std::optional<std::string> getConfirmationMessage(const ProgramInterface&) const
    {
        return std::nullopt;
    }
    /* The default returns the very object it was given, so a change to the result is then also a
       change to the caller's preset. */
    virtual std::shared_ptr<ProgramInterface>
    transformProgramForQO(std::shared_ptr<ProgramInterface> preset) const
    {
        return preset;
    }
    virtual std::shared_ptr<ProgramInterface> loadProgramFromMemoryBlock(const juce::MemoryBlock& block,
                                                                         std::string entityType) = 0;
    virtual juce::Result saveProgramIntoFolder(const ProgramInterface& preset, std::string bankName,
                                               std::string presetName, std::string entityType,
                                               PluginProcessorInterface* processor) = 0;
    /* Takes just the names, so it can be asked before the preset itself is at hand. */
    virtual juce::Result canSaveProgramIntoFolder(std::string bankName, std::string presetName,
                                                  std::string entityType) = 0;
    virtual juce::StringArray getExistingFolderChoices(std::string entityType) const = 0;
    virtual std::string getMetadataText(const juce::var& metadata, std::string entityType) const = 0;
    virtual std::vector<EntityFilterOption> getEntityFilterOptions() const { return {}; }
    virtual std::vector<std::string> getSyncConfigNamespaces() const { return {}; }
    virtual std::vector<std::string> getLocalConfigNamespaces() const { return {}; }
    virtual bool entityTypeCanBeAuditioned(std::string entityType) const = 0;
    /* The processor is a reference here and so is required, whereas saveProgramIntoFolder takes a
       pointer that can be null. */
    virtual juce::Result auditionProgram(const ProgramInterface& preset,
                                         PluginProcessorInterface& processor) = 0;
    virtual std::string getShortMetadataText(const QuenloEntity& entity) const = 0;
    /* The default is an invalid image, so callers have to check before drawing it. */
    virtual juce::Image getEntityThumbnail(const QuenloEntity&) const { return {}; }
    virtual bool canAudition(const QuenloEntity&) const { return true; }
    virtual bool canDownload(const QuenloEntity&) const { return true; }
};
