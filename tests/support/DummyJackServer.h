#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace PyravinTest
{

/** A JACK server of the test's own on the dummy driver (no sound card; 48 kHz, 256 samples), under a name no
    other process uses; clients of this process find it and start no other. The server ends with the object,
   or with the test process should that die first. */
class DummyJackServer
{
public:
    explicit DummyJackServer(std::string serverName) : name(std::move(serverName))
    {
        start();
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
    }

    ~DummyJackServer()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;

    bool started() const { return pid > 0; }

    /** Starts the server again if it has ended: a server starting while another one of the machine starts
        or ends now and then gives up. Returns how often it was started again so far. */
    int restartIfEnded()
    {
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid)
        {
            start();
            ++restarts;
        }
        return restarts;
    }

private:
    void start()
    {
        pid = ::fork();
        if (pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that dies leaves no server behind
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", "48000",
                     "-p", "256", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    std::string name;
    pid_t pid = -1;
    int restarts = 0;
};

} // namespace PyravinTest
