#pragma once

#include <juce_core/juce_core.h>

/** The application's account: the signed-in account's e-mail address and access token, the renewal of
    that token and notifications of sign-in and sign-out. The service layer only follows it. getEmail must
    be safe to call from any thread, the audio thread included. */
class QuenloAccountProvider
{
public:
    enum class MessageType
    {
        SignedIn,
        SignedOut,
        Other,
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void onAccountMessage(const QuenloAccountProvider* provider, MessageType type) = 0;
    };

    virtual ~QuenloAccountProvider() = default;

    virtual juce::String getEmail() const = 0;
    virtual juce::String getAccessToken() const = 0;
    /** Synchronous; may notify SignedIn before it returns. */
    virtual juce::Result renewAccessToken() = 0;
    virtual void addListener(Listener* listener) = 0;
    /** No notification reaches the listener after this has returned. */
    virtual void removeListener(Listener* listener) = 0;
};

/** The provider of a system without accounts (Linux has no account service): no account is ever signed
    in, so the service layer only aggregates usage locally. */
class NoAccountProvider : public QuenloAccountProvider
{
public:
    juce::String getEmail() const override { return {}; }
    juce::String getAccessToken() const override { return {}; }
    juce::Result renewAccessToken() override
    {
        return juce::Result::fail("No account service on this system");
    }
    void addListener(Listener*) override {}
    void removeListener(Listener*) override {}
};
