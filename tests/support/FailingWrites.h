#pragma once

#include <csignal>
#include <sys/resource.h>

namespace PyravinTest
{

/** Makes file writes of this process past limitBytes from a file's start fail (EFBIG) while it lives, also as
    root; a write that crosses the limit is cut short there, the way a nearly full disk cuts it. */
class FailingWrites
{
public:
    explicit FailingWrites(rlim_t limitBytes = 16)
    {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit tight = previous;
        tight.rlim_cur = limitBytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FailingWrites()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = nullptr;
};

} // namespace PyravinTest
