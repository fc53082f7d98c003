#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** One processing report: what one processed block of one processor instance tells the usage
    aggregation. It carries no audio; the block's duration follows from mNumSamples and mSamplerate. */
struct PluginProcReport
{
    std::string mUserEmail;
    std::string mPackName;
    uint32_t mSamplerate = 0;
    uint32_t mNumSamples = 0;
    uint32_t mPluginInstanceId = 0;
    int64_t mTstamp = 0; ///< ms since 1970-01-01 UTC at the start of the block
};

/** The shared report handler as the application sees it. */
class IPluginProcReportHandler
{
public:
    virtual ~IPluginProcReportHandler() = default;

    /** The pack names the signed-in account used most recently, newest first; a negative limit means
        100, 0 none. */
    virtual std::vector<std::string> getMostRecentlyUsedPackNames(int limit) = 0;

    /** Keeps a copy of the report; callable from any thread without a lock. A thread's first call may
        allocate: the audio thread hands its reports over through a Producer instead. */
    virtual void handlePluginProcReport(const PluginProcReport& report) = 0;

    /** Hands reports over for one thread at a time (any thread, but never two at once): all it needs is
        made when it is made, so that handing a report over allocates nothing. */
    class Producer
    {
    public:
        virtual ~Producer() = default;
        /** Keeps a copy of the report, without a lock or an allocation. */
        virtual void handlePluginProcReport(const PluginProcReport& report) = 0;
    };

    /** A producer made off the audio thread, for a processor's reports; it must not outlive the handler.
        This default forwards each report to handlePluginProcReport. */
    virtual std::unique_ptr<Producer> makeProducer();

    /** An id not handed out before during the handler's lifetime. */
    virtual uint32_t getAnotherPluginInstanceId() = 0;
};
