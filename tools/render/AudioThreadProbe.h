#pragma once

#include <cstdint>

namespace Pyravin::Render
{

/** Counts the memory allocations and lock acquisitions made by one thread while it is marked as the audio
    thread. The counting hooks (malloc and friends, pthread mutex and rwlock acquisition) are interposed by
   the render executable itself; in any other program the counts stay 0. */
class AudioThreadProbe
{
public:
    /** Marks or unmarks the calling thread. */
    static void setAudioThread(bool isAudioThread) noexcept;
    static int64_t getAllocations() noexcept;
    static int64_t getLockAcquisitions() noexcept;
    static void reset() noexcept;
    /** Whether the interposed hooks are linked into this program. */
    static bool isActive() noexcept;
};

} // namespace Pyravin::Render
