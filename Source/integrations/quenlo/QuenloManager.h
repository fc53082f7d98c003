#pragma once

#include "QuenloPluginInterface.h"
#include "api/QuenloClient.h"
#include "usage_reporting/PluginProcReport.h"
#include "utils/ProfileImageCache.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

class AutoLoginManager;

/** The object through which the application brings the service layer to life and holds it: it owns its
    plug-in interface, joins the shared profile image cache, holds the shared session manager (creating it
    when none is alive) and hands out the shared usage-report handler. */
class QuenloManager : public juce::ActionBroadcaster
{
public:
    explicit QuenloManager(std::unique_ptr<QuenloPluginInterface> pluginInterface);
    ~QuenloManager() override;

    /** The shared report handler, created on the first call. */
    std::shared_ptr<IPluginProcReportHandler> getPluginProcReportHandler();

    static std::string getUserId();
    /** The user session's name, else the session's; a name holding "#" is never given. */
    static std::string getUserName();

    std::shared_ptr<AutoLoginManager> getAutoLoginManager() const { return mAutoLoginManager; }

private:
    std::unique_ptr<QuenloPluginInterface> mPluginInterface;
    QuenloClient mClient;
    juce::SharedResourcePointer<ProfileImageCache> mProfileImageCache;
    std::shared_ptr<IPluginProcReportHandler> mReportHandler;
    std::shared_ptr<AutoLoginManager> mAutoLoginManager;
    QuenloAccountProvider* mAccountProvider = nullptr;
};
