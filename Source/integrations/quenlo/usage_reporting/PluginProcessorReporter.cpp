#include "PluginProcessorReporter.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The producer of a handler that needs none of its own: each report goes to the handler. */
class ForwardingProducer : public IPluginProcReportHandler::Producer
{
public:
    explicit ForwardingProducer(IPluginProcReportHandler& handler) : mHandler(handler) {}
    void handlePluginProcReport(const PluginProcReport& report) override
    {
        mHandler.handlePluginProcReport(report);
    }

private:
    IPluginProcReportHandler& mHandler;
};
} // namespace

std::unique_ptr<IPluginProcReportHandler::Producer> IPluginProcReportHandler::makeProducer()
{
    return std::make_unique<ForwardingProducer>(*this);
}

PluginProcessorReporter::PluginProcessorReporter(std::shared_ptr<IPluginProcReportHandler> handler)
    : mHandler(std::move(handler)), mPluginInstanceId(mHandler->getAnotherPluginInstanceId()),
      mProducer(mHandler->makeProducer())
{
    // The handler's queue keeps at most 255 and 127 bytes of the two texts.
    mReport.mUserEmail.reserve(256);
    mReport.mPackName.reserve(128);
}

void PluginProcessorReporter::report(UsageReportSource& source, int numSamples, int64_t timeMs)
{
    mReport.mTstamp = timeMs;
    mReport.mNumSamples = static_cast<uint32_t>(std::max(0, numSamples));
    const double rate = source.getSampleRate();
    mReport.mSamplerate =
        std::isfinite(rate) && rate > 0.0 && rate < 4294967296.0 ? static_cast<uint32_t>(rate) : 0u;
    source.copyAccountEmail(mReport.mUserEmail);
    source.copyAmplifierModelName(mReport.mPackName);
    mReport.mPluginInstanceId = mPluginInstanceId;
    mProducer->handlePluginProcReport(mReport);
}
