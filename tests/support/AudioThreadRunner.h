#pragma once

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace PyravinTest
{

/** Plays a processor as the audio thread would while a test changes it from its own thread: mono blocks of
    64 samples of a 0.3 sine, run on a thread of their own from construction until stop(), each output
    sample checked for being finite. */
template <typename Processor>
class AudioThreadRunner
{
public:
    explicit AudioThreadRunner(Processor& processor)
        : thread(
              [this, &processor]
              {
                  std::vector<double> buffer(64);
                  int n = 0;
                  while (!done.load())
                  {
                      for (double& x : buffer)
                          x = 0.3 * std::sin(0.02 * n++);
                      processor.processMono(buffer.data(), buffer.data(), 64);
                      for (const double y : buffer)
                          if (!std::isfinite(y))
                              finite.store(false);
                      blocks.fetch_add(1);
                  }
              })
    {
    }

    ~AudioThreadRunner() { stop(); }

    AudioThreadRunner(const AudioThreadRunner&) = delete;
    AudioThreadRunner& operator=(const AudioThreadRunner&) = delete;

    /** Waits until at least minimumBlocks blocks have run, then ends the audio thread. */
    void stop(int minimumBlocks = 20)
    {
        if (!thread.joinable())
            return;
        while (blocks.load() < minimumBlocks)
            std::this_thread::yield();
        done.store(true);
        thread.join();
    }

    int getBlocks() const { return blocks.load(); }
    bool allOutputFinite() const { return finite.load(); }

private:
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    std::thread thread;
};

} // namespace PyravinTest
