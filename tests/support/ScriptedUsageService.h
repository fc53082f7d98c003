/*
 * Answers usage-report calls from values a test sets and keeps what was handed over for later
 * checks. One mutex guards the e-mail, the accept flag and the batch list, so a test may change or
 * read them while another thread uploads. The renewal count is atomic and stays outside that lock.
 */
#pragma once

#include "integrations/quenlo/usage_reporting/UsageReportService.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace PyravinTest
{

/** The session manager's side as the handler sees it: a fixed session e-mail and a recorder of batches. */
class ScriptedService : public UsageReportService
{
public:
    explicit ScriptedService(std::string path) : mPath(std::move(path)) {}

    std::string getDatabasePath() const override { return mPath; }
    std::string getDatabaseKey() const override { return std::string(64, 'c'); }
    std::string getSessionEmail() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEmail;
    }
    void renewSessionIfNeeded() override { ++mRenewals; }
    bool uploadUsageReports(const std::vector<UploadItem>& batch) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // A refused batch is kept too: after setAccept(false), a batch sent twice appears twice in
        // batches().
        mBatches.push_back(batch);
        return mAccept;
    }

    void setEmail(std::string email)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEmail = std::move(email);
    }
    void setAccept(bool accept)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mAccept = accept;
    }
    std::vector<std::vector<UploadItem>> batches() const
    {
        // The list is copied under the lock, so later uploads do not disturb what the caller
        // holds.
        std::lock_guard<std::mutex> lock(mMutex);
        return mBatches;
    }

    std::atomic<int> mRenewals{0};

private:
    std::string mPath;
    mutable std::mutex mMutex;
    std::string mEmail;
    bool mAccept = true;
    std::vector<std::vector<UploadItem>> mBatches;
};

} // namespace PyravinTest
