// The probe without its hooks (sanitizer builds bring their own allocator): nothing is counted.

#include "render/AudioThreadProbe.h"

namespace Pyravin::Render
{
void AudioThreadProbe::setAudioThread(bool) noexcept {}
int64_t AudioThreadProbe::getAllocations() noexcept
{
    return 0;
}
int64_t AudioThreadProbe::getLockAcquisitions() noexcept
{
    return 0;
}
void AudioThreadProbe::reset() noexcept {}
bool AudioThreadProbe::isActive() noexcept
{
    return false;
}
} // namespace Pyravin::Render
