#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <set>

/** Cancels requests in flight from another thread (the shutdown): every request registered with it is
    cancelled by cancelAll, and a request started after cancelAll fails at once. */
class RequestCanceller
{
public:
    void cancelAll();
    bool isCancelled() const;

    /** For BoundedRequest: false when already cancelled. */
    bool add(juce::WebInputStream& stream);
    void remove(juce::WebInputStream& stream);

private:
    mutable std::mutex mMutex;
    std::set<juce::WebInputStream*> mStreams;
    bool mCancelled = false;
};

/** One HTTP exchange with a total deadline from the first byte sent to the last byte read, a bound on the
    body's size, no redirects, and a body that counts only when it arrived whole. A watchdog thread cancels
    the exchange at the deadline, so a server that drips its answer or never ends it cannot hold the caller
    longer than the deadline (plus at most one network poll of about a second). */
class BoundedRequest
{
public:
    enum class Outcome
    {
        complete,
        /** No connection, or no HTTP answer. */
        connectionFailed,
        deadlineReached,
        /** The connection ended before the announced body had arrived. */
        truncated,
        tooLong,
        cancelled
    };

    struct Options
    {
        /** POST data of the address goes as the body; parameters go in the address unless postParameters. */
        bool mPostParameters = false;
        juce::String mExtraHeaders;
        juce::String mCommand;
        int mConnectionTimeoutMs = 10000;
        int mDeadlineMs = 30000;
        int mMaxBodyBytes = 8 * 1024 * 1024;
    };

    struct Answer
    {
        Outcome mOutcome = Outcome::connectionFailed;
        int mStatus = 0;
        juce::StringPairArray mHeaders;
        juce::String mBody;

        bool isComplete() const noexcept { return mOutcome == Outcome::complete; }
        /** Words for the log and tests ("the answer took longer than 5000 ms"). */
        juce::String describe() const;
    };

    static Answer perform(const juce::URL& url, const Options& options,
                          RequestCanceller* canceller = nullptr);
};
