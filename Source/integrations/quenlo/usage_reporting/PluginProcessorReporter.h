#pragma once

#include "PluginProcReport.h"

#include <cstdint>
#include <memory>
#include <string>

/** What a processor tells its usage reports on the audio thread: the current sample rate, the amplifier
    model and the signed-in account. Each read must be safe on the audio thread and take no lock. */
class UsageReportSource
{
public:
    virtual ~UsageReportSource() = default;

    /** The current sample rate in Hz, 0 before the host has set one. */
    virtual double getSampleRate() const noexcept = 0;
    /** The display name of the model in the amplifier slot (slot 4), empty when the slot is empty. */
    virtual void copyAmplifierModelName(std::string& name) const = 0;
    /** The e-mail address of the signed-in account, empty without one. */
    virtual void copyAccountEmail(std::string& email) = 0;
};

/** Holds the shared usage-report handler and the instance id of one processor, and builds that processor's
    report of each block into storage reserved once, so that a report costs no allocation while its texts
    fit the reserved room. The handler's producer for the reports is made with the reporter, before any
    block runs. */
class PluginProcessorReporter
{
public:
    explicit PluginProcessorReporter(std::shared_ptr<IPluginProcReportHandler> handler);
    virtual ~PluginProcessorReporter() = default;

    /** Audio thread, once per block: one report with the block's wall-clock start (ms since 1970), its
        length, the sample rate truncated to whole hertz, the account and the amplifier model, handed to the
        handler without a lock. */
    void report(UsageReportSource& source, int numSamples, int64_t timeMs);

    std::shared_ptr<IPluginProcReportHandler> mHandler;
    uint32_t mPluginInstanceId;

private:
    std::unique_ptr<IPluginProcReportHandler::Producer> mProducer;
    PluginProcReport mReport;
};
