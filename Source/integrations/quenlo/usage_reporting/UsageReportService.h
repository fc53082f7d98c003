#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** What the report handler needs of the session manager: the location and key of the local database, the
    e-mail address of the current service session, the renewal of that session and the upload request. The
    session manager implements it; tests implement it with a scripted service. */
class UsageReportService
{
public:
    struct UploadItem
    {
        std::string mPackName;
        int32_t mTotalUsec = 0;
        int64_t mInitialTstamp = 0;
        int64_t mLastCallTstamp = 0;
    };

    virtual ~UsageReportService() = default;

    virtual std::string getDatabasePath() const = 0;
    virtual std::string getDatabaseKey() const = 0;
    /** The e-mail address of the current service session; empty while there is none. */
    virtual std::string getSessionEmail() const = 0;
    virtual void renewSessionIfNeeded() = 0;
    /** Sends one batch; true when the service accepted it. */
    virtual bool uploadUsageReports(const std::vector<UploadItem>& batch) = 0;
    /** The report handler is ending and its time is up: requests in flight end at once, failing, and so
        does every later one. Any thread. */
    virtual void cancelRequests() {}
};
