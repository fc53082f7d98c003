/*
 * Builds its service facade first, as the reporter takes that facade's handler, then reports each
 * block with the current time in milliseconds.
 */
#include "services/KavaroUsageReportManager.h"

#include "services/KavaroQuenloImpl.h"

KavaroUsageReportManager::KavaroUsageReportManager(KavaroServiceHost& host)
    : mApplication(&host), mQuenloManager(std::make_unique<KavaroQuenloImpl>(host)),
      mReporter(mQuenloManager.getPluginProcReportHandler())
{
}

void KavaroUsageReportManager::enqueueAudioProcessingReport(int numSamples)
{
    mReporter.report(*mApplication, numSamples, juce::Time::currentTimeMillis());
}
