// The probe of builds with sanitizers, which bring their own allocator: it counts nothing.

#include "ThreadCallProbe.h"

namespace PyravinTest
{
bool ThreadCallProbe::isActive() noexcept
{
    return false;
}

int ThreadCallProbe::callingThread() noexcept
{
    return -1;
}

ThreadCallProbe::Counts ThreadCallProbe::of(int) noexcept
{
    return {};
}
} // namespace PyravinTest
