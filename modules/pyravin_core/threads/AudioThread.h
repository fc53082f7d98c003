#pragma once

namespace Pyravin
{

/** Tells code reached from the audio callback that it runs there. The callback's entry point marks its thread
    for the duration of a block (Scope); a hook that may be called from either side, such as a parameter
   change a MIDI binding makes inside the block, asks isCurrent() and hands work that allocates or locks to
   another thread instead of doing it there. */
class AudioThread
{
public:
    /** Whether the calling thread is inside a marked audio block. */
    static bool isCurrent() noexcept { return depth() > 0; }

    /** Marks the calling thread for its lifetime; scopes nest. */
    class Scope
    {
    public:
        Scope() noexcept { ++depth(); }
        ~Scope() { --depth(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

private:
    static int& depth() noexcept
    {
        static thread_local int scopes = 0;
        return scopes;
    }
};

} // namespace Pyravin
