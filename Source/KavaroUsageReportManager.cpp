/*
 * Fills one reused report per processed block from the host's current state and hands it to the
 * shared handler.
 */
#include "KavaroUsageReportManager.h"

#include "KavaroQuenloImpl.h"

KavaroUsageReportManager::KavaroUsageReportManager(KavaroServiceHost& host)
    : mApplication(&host), mQuenloManager(std::make_unique<KavaroQuenloImpl>(host)),
      mReporter(mQuenloManager.getPluginProcReportHandler())
{
    // Room for the two texts, so that the audio thread copies into storage it already has.
    mReport.mUserEmail.reserve(256);
    mReport.mPackName.reserve(128);
}

void KavaroUsageReportManager::enqueueAudioProcessingReport(int numSamples)
{
    mReport.mTstamp = juce::Time::currentTimeMillis();
    // Clamping comes before the cast, since a negative count would wrap: -1 would be reported as
    // 4294967295 samples.
    mReport.mNumSamples = static_cast<uint32_t>(std::max(0, numSamples));
    mReport.mSamplerate = static_cast<uint32_t>(std::max(0.0, mApplication->getSampleRate()));
    const juce::String email = mApplication->getAccountProvider().getEmail();
    // Assigning by byte count reuses the reserved storage for addresses of up to 256 bytes.
    mReport.mUserEmail.assign(email.toRawUTF8(), email.getNumBytesAsUTF8());
    mApplication->copyAmplifierModelName(mReport.mPackName);
    mReport.mPluginInstanceId = mReporter.mPluginInstanceId;
    mReporter.mHandler->handlePluginProcReport(mReport);
}
