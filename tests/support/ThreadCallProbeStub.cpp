// The probe of builds with sanitizers, which bring their own allocator: it counts nothing.

#include "ThreadCallProbe.h"

namespace PyravinTest
{
bool ThreadCallProbe::isActive() noexcept
{
    return false;
}

ThreadCallProbe::Counts ThreadCallProbe::of(pthread_t) noexcept
{
    return {};
}
} // namespace PyravinTest
