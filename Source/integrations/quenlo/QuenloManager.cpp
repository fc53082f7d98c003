/*
 * Ties the service layer's shared objects to one plug-in interface: the constructor draws the
 * client configuration, the session manager and the account provider from it, and the report
 * handler follows on the first request. The user's name is read from the static sessions, so it
 * needs no manager object.
 */
#include "QuenloManager.h"

#include "usage_reporting/AutoLoginManager.h"
#include "usage_reporting/ReportHandler.h"

// mPluginInterface is declared first and so is set first; the other initialisers read through it.
QuenloManager::QuenloManager(std::unique_ptr<QuenloPluginInterface> pluginInterface)
    : mPluginInterface(std::move(pluginInterface)), mClient(mPluginInterface->getQuenloClientConfig()),
      mAutoLoginManager(AutoLoginManager::getInstance(*mPluginInterface)),
      mAccountProvider(mPluginInterface->getAccountProvider())
{
}

QuenloManager::~QuenloManager()
{
    mAutoLoginManager.reset();
    mReportHandler.reset();
}

std::shared_ptr<IPluginProcReportHandler> QuenloManager::getPluginProcReportHandler()
{
    if (mReportHandler == nullptr)
        mReportHandler = ReportHandler::getInstance(mAutoLoginManager);
    return mReportHandler;
}

std::string QuenloManager::getUserId()
{
    return AutoLoginManager::getUserId();
}

// Each lock is held just for the copy, and the two are not held together.
std::string QuenloManager::getUserName()
{
    juce::String userName, sessionName;
    {
        const juce::ScopedLock lock(QuenloClient::sSessionUser.mLock);
        userName = QuenloClient::sSessionUser.mUserName;
    }
    {
        const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
        sessionName = QuenloClient::sSessionAnon.mUserName;
    }
    if (userName.isNotEmpty() && !userName.containsChar('#'))
        return userName.toStdString();
    if (sessionName.isNotEmpty() && !sessionName.containsChar('#'))
        return sessionName.toStdString();
    return {};
}
