// The input peak the input-level listener reads and clears while blocks raise it: a clear is never undone by
// a block that read the peak before it.

#include "engine/application/KavaroAudioApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
/** Clears the peak at an exact point inside a block: the block's channels lie on two pages of their own. The
    block first checks the left channel, then the right one, then takes the left channel's peak. The right
    page starts unreadable: its first read (the check) makes it readable and the left page unreadable, so that
    the next read of the left page, the peak step's, stops once more; there the listener clears the peak, and
    the page becomes readable again. */
struct ClearInsideThePeakStep
{
    static inline KavaroAudioApplication* application = nullptr;
    static inline char* leftPage = nullptr;
    static inline char* rightPage = nullptr;
    static inline size_t pageSize = 0;
    static inline std::atomic<int> stops{0};

    static bool inside(const void* address, const char* page)
    {
        const char* a = static_cast<const char*>(address);
        return a >= page && a < page + pageSize;
    }

    static void onFault(int, siginfo_t* info, void*)
    {
        if (stops.load() == 0 && inside(info->si_addr, rightPage))
        {
            ::mprotect(rightPage, pageSize, PROT_READ | PROT_WRITE);
            ::mprotect(leftPage, pageSize, PROT_NONE);
            stops.store(1);
        }
        else if (stops.load() == 1 && inside(info->si_addr, leftPage))
        {
            application->clearInputPeak();
            ::mprotect(leftPage, pageSize, PROT_READ | PROT_WRITE);
            stops.store(2);
        }
        else
            std::signal(SIGSEGV, SIG_DFL); // any other fault is a real one: it ends the test
    }
};

void playBlock(KavaroAudioApplication& application, float amplitude)
{
    std::vector<float> left(64), right(64);
    for (int i = 0; i < 64; ++i)
        left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = i % 2 == 0 ? amplitude : -amplitude;
    float* channels[2] = {left.data(), right.data()};
    application.processBlock(channels, 2, 2, 64, nullptr, 0);
}
} // namespace

// The listener restarts (clears the peak) while a quiet block takes its peak after a loud one: the peak
// afterwards is the quiet block's, never the loud one's from before the clear.
TEST(InputPeakFaults, AClearWhileABlockTakesItsPeakIsNotUndoneByTheBlock)
{
    auto application = std::make_unique<KavaroAudioApplication>(false);
    application->prepareToPlay(48000.0, 64);
    playBlock(*application, 0.9f);
    ASSERT_EQ(application->getInputPeak(), 0.9f);

    const size_t pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* pages = ::mmap(nullptr, 2 * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    auto* left = static_cast<float*>(pages);
    auto* right = reinterpret_cast<float*>(static_cast<char*>(pages) + pageSize);
    for (int i = 0; i < 64; ++i)
    {
        left[i] = i % 2 == 0 ? 0.1f : -0.1f;
        right[i] = 0.0f;
    }
    ClearInsideThePeakStep::application = application.get();
    ClearInsideThePeakStep::leftPage = static_cast<char*>(pages);
    ClearInsideThePeakStep::rightPage = static_cast<char*>(pages) + pageSize;
    ClearInsideThePeakStep::pageSize = pageSize;
    ClearInsideThePeakStep::stops.store(0);

    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_sigaction = &ClearInsideThePeakStep::onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGSEGV, &action, &previous), 0);
    ASSERT_EQ(::mprotect(ClearInsideThePeakStep::rightPage, pageSize, PROT_NONE), 0);
    float* channels[2] = {left, right};
    application->processBlock(channels, 2, 2, 64, nullptr, 0);
    ::sigaction(SIGSEGV, &previous, nullptr);

    ASSERT_EQ(ClearInsideThePeakStep::stops.load(), 2) << "the block read its channels in another order";
    EXPECT_EQ(application->getInputPeak(), 0.1f);
    ::munmap(pages, 2 * pageSize);
}

// The listener clears the peak after loud blocks while quiet blocks run on the audio thread: two blocks after
// each clear the peak is the quiet blocks' own. Run under ThreadSanitizer.
TEST(InputPeakFaults, ThreadSafetyOfClearsWhileBlocksRaiseThePeak)
{
    auto application = std::make_unique<KavaroAudioApplication>(false);
    application->prepareToPlay(48000.0, 64);

    std::atomic<bool> running{true};
    std::atomic<int> loudRequested{0}, loudPlayed{0}, blocks{0};
    std::thread audio(
        [&]
        {
            while (running.load())
            {
                const bool loud = loudPlayed.load() < loudRequested.load();
                playBlock(*application, loud ? 0.9f : 0.1f);
                if (loud)
                    loudPlayed.fetch_add(1);
                blocks.fetch_add(1);
            }
        });

    int stale = 0;
    for (int trial = 1; trial <= 300; ++trial)
    {
        loudRequested.store(trial);
        while (loudPlayed.load() < trial)
            std::this_thread::yield();
        application->clearInputPeak();
        const int cleared = blocks.load();
        while (blocks.load() < cleared + 2)
            std::this_thread::yield();
        if (application->getInputPeak() > 0.1f)
            ++stale;
    }
    running.store(false);
    audio.join();
    EXPECT_EQ(stale, 0);
}
