#pragma once

#include "PluginProcReport.h"

#include <cstdint>
#include <string>

/** One row of the table "report": the aggregate of the reports of one processor instance with one
    account, pack and sample rate. */
struct LocalDbReport
{
    enum State : int32_t
    {
        built = 0,
        open = 1,
        finished = 2,
        uploaded = 4,
    };

    int64_t mPrimaryId = -1;
    std::string mUserEmail;
    std::string mPackName;
    uint32_t mTotalUsec = 0;
    uint32_t mSamplerate = 0;
    uint32_t mTotalNumSamples = 0;
    uint32_t mPluginInstanceId = 0;
    int64_t mInitialTstamp = 0;
    int64_t mLastCallTstamp = 0;
    int32_t mEntryState = built;

    /** samples x 1e6 / rate in double precision, truncated toward zero; 0 for a rate of 0. */
    static uint32_t durationUsec(uint32_t numSamples, uint32_t samplerate) noexcept
    {
        if (samplerate == 0)
            return 0;
        const double usec = static_cast<double>(numSamples) * 1000000.0 / static_cast<double>(samplerate);
        return usec >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(usec);
    }

    static LocalDbReport buildFromProcReport(const PluginProcReport& report)
    {
        LocalDbReport row;
        row.mUserEmail = report.mUserEmail;
        row.mPackName = report.mPackName;
        row.mSamplerate = report.mSamplerate;
        row.mPluginInstanceId = report.mPluginInstanceId;
        row.mTotalNumSamples = report.mNumSamples;
        row.mTotalUsec = durationUsec(report.mNumSamples, report.mSamplerate);
        row.mInitialTstamp = report.mTstamp;
        row.mLastCallTstamp = report.mTstamp;
        row.mEntryState = built;
        return row;
    }
};
