/*
 * Runs one HTTP exchange on the calling thread while two others may stop it: a watchdog at the
 * deadline, and whoever calls cancelAll on the canceller. Both do so by cancelling the stream,
 * which makes the blocked connect or read give up. perform then works out from the flags they
 * leave why the exchange ended. The outcome describes the transfer alone: a 404 whose body arrived
 * whole is complete, and judging the status is left to the caller.
 */
#include "BoundedRequest.h"

#include <atomic>
#include <condition_variable>
#include <thread>

// The lock is held throughout, so remove has to wait and no registered stream can be destroyed
// while it is being cancelled.
void RequestCanceller::cancelAll()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mCancelled = true;
    for (auto* stream : mStreams)
        stream->cancel();
}

bool RequestCanceller::isCancelled() const
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mCancelled;
}

// The check and the insertion share one lock: a stream is either in the set when cancelAll walks
// it or refused here, with no gap between.
bool RequestCanceller::add(juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mCancelled)
        return false;
    mStreams.insert(&stream);
    return true;
}

void RequestCanceller::remove(juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> lock(mMutex);
    mStreams.erase(&stream);
}

juce::String BoundedRequest::Answer::describe() const
{
    switch (mOutcome)
    {
    case Outcome::complete:
        return "complete";
    case Outcome::connectionFailed:
        return "no connection";
    case Outcome::deadlineReached:
        return "the answer took longer than its deadline";
    case Outcome::truncated:
        return "the answer ended before its announced length";
    case Outcome::tooLong:
        return "the answer is longer than allowed";
    case Outcome::cancelled:
        return "the request was cancelled";
    }
    return {};
}

namespace
{
/** Cancels the stream when the deadline passes before release is called; release waits for the thread. */
class Watchdog
{
public:
    // The deadline is computed before the thread starts, so a slow start of the thread does not
    // lengthen it.
    Watchdog(juce::WebInputStream& stream, int deadlineMs)
        : mThread(
              [this, &stream,
               deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)]
              {
                  std::unique_lock<std::mutex> lock(mMutex);
                  // False means that the deadline passed without a release; the predicate also
                  // absorbs spurious wake-ups.
                  if (!mCondition.wait_until(lock, deadline, [this] { return mReleased; }))
                  {
                      mFired = true;
                      stream.cancel();
                  }
              })
    {
    }

    ~Watchdog() { release(); }

    void release()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mReleased = true;
        }
        mCondition.notify_all();
        // The second call, from the destructor after an explicit release, finds nothing to join.
        if (mThread.joinable())
            mThread.join();
    }

    bool fired()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mFired;
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mReleased = false;
    bool mFired = false;
    // Declared last, so the mutex, the condition and the flags exist before the thread that uses
    // them starts.
    std::thread mThread;
};

/** Registers the stream with the canceller for its lifetime. */
class Registration
{
public:
    Registration(RequestCanceller* canceller, juce::WebInputStream& stream)
        : mCanceller(canceller), mStream(stream), mAdded(canceller == nullptr || canceller->add(stream))
    {
    }
    ~Registration()
    {
        if (mCanceller != nullptr && mAdded)
            mCanceller->remove(mStream);
    }
    bool added() const noexcept { return mAdded; }

private:
    RequestCanceller* mCanceller;
    juce::WebInputStream& mStream;
    bool mAdded;
};
} // namespace

BoundedRequest::Answer BoundedRequest::perform(const juce::URL& url, const Options& options,
                                               RequestCanceller* canceller)
{
    Answer answer;
    juce::WebInputStream stream(url, options.mPostParameters);
    stream.withNumRedirectsToFollow(0).withConnectionTimeout(options.mConnectionTimeoutMs);
    if (options.mExtraHeaders.isNotEmpty())
        stream.withExtraHeaders(options.mExtraHeaders);
    if (options.mCommand.isNotEmpty())
        stream.withCustomRequestCommand(options.mCommand);

    // The order of declaration matters: on leaving, the watchdog is joined first, then the stream
    // is unregistered, and the stream itself goes last.
    const Registration registration(canceller, stream);
    if (!registration.added())
    {
        answer.mOutcome = Outcome::cancelled;
        return answer;
    }

    Watchdog watchdog(stream, options.mDeadlineMs);
    // Here complete means just that nobody stopped the exchange. If both the deadline and a
    // cancellation struck, the deadline is reported.
    const auto stopped = [&]
    {
        if (watchdog.fired())
            return Outcome::deadlineReached;
        if (canceller != nullptr && canceller->isCancelled())
            return Outcome::cancelled;
        return Outcome::complete;
    };

    const bool connected = stream.connect(nullptr);
    answer.mStatus = stream.getStatusCode();
    answer.mHeaders = stream.getResponseHeaders();
    // An error after the status line arrived is an answer broken off, judged below with the body.
    if (!connected || (stream.isError() && answer.mStatus <= 0))
    {
        const auto reason = stopped();
        answer.mOutcome = reason == Outcome::complete ? Outcome::connectionFailed : reason;
        return answer;
    }

    juce::MemoryOutputStream bytes;
    char buffer[8192];
    bool tooLong = false;
    while (!stream.isExhausted())
    {
        const int read = stream.read(buffer, sizeof(buffer));
        if (read <= 0)
            break;
        // The bound is inclusive and tested before writing: with a limit of 10000, a read of 8192
        // and then one of 1808 pass, while 1809 would make 10001 and end the loop.
        if (bytes.getDataSize() + static_cast<size_t>(read) > static_cast<size_t>(options.mMaxBodyBytes))
        {
            tooLong = true;
            break;
        }
        bytes.write(buffer, static_cast<size_t>(read));
    }
    // After the join the watchdog can no longer fire, so a deadline passing from here on does not
    // spoil a finished answer.
    watchdog.release();

    // A stop comes first because a cancelled stream also looks truncated. A negative total length
    // means that none was announced, and then the count of bytes is not compared.
    if (const auto reason = stopped(); reason != Outcome::complete)
        answer.mOutcome = reason;
    else if (tooLong)
        answer.mOutcome = Outcome::tooLong;
    else if (stream.isError() || !stream.isExhausted() ||
             (stream.getTotalLength() >= 0 &&
              static_cast<juce::int64>(bytes.getDataSize()) != stream.getTotalLength()))
        answer.mOutcome = Outcome::truncated;
    else
        answer.mOutcome = Outcome::complete;
    // In other outcomes the body stays empty, though status and headers may be set.
    if (answer.mOutcome == Outcome::complete)
        answer.mBody = bytes.toUTF8();
    return answer;
}
