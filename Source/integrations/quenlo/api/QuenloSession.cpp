/*
 * Reads the claims of a login token and keeps a session's fields in step with them. set() and the
 * token's expiry check both go through parseJWTtoJSON, which answers void for a token it cannot
 * read, so they test for an object before they use a claim.
 */
#include "QuenloClient.h"

#include "OutsideJson.h"

#include "pyravin_core/crypto/Base64Encoder.h"

namespace
{
/** A JSON number without fraction or exponent, as JUCE's reader keeps it (int or int64). */
bool isJsonInteger(const juce::var& value)
{
    return value.isInt() || value.isInt64();
}
} // namespace

juce::var QuenloClient::Session::parseJWTtoJSON(const juce::String& token)
{
    if (token.isEmpty())
        return {};
    const std::string text = token.toStdString();
    std::vector<std::string> parts(1);
    for (const char c : text)
    {
        if (c == '.')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    if (parts.size() != 3)
        return {};

    std::string payload = parts[1];
    if (payload.empty())
        return {};
    // Base64url differs from plain Base64 in two characters and leaves out the padding, so both
    // are restored before decoding: 6 characters get "==", 7 get "=", 8 get none. A payload that
    // already carries "=" is refused.
    for (char& c : payload)
    {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/')
            return {};
    }
    while (payload.size() % 4 != 0)
        payload += '=';

    std::string decoded;
    if (!Pyravin::Base64Encoder::tryDecode(payload, decoded))
        return {};
    juce::var claims;
    if (parseOutsideJson(juce::String::fromUTF8(decoded.data(), static_cast<int>(decoded.size())), claims)
            .failed())
        return {};
    return claims;
}

bool QuenloClient::Session::isTimestampValidForXMinutes(int64_t timestampMs, uint32_t minutes)
{
    // Widened before multiplying, because 71583 minutes times 60000 already exceeds 32 bits. The
    // limit itself does not count as valid: with the clock at 1000000 and 5 minutes, 1300000 gives
    // false and 1300001 true.
    return juce::Time::currentTimeMillis() + static_cast<int64_t>(minutes) * 60000 < timestampMs;
}

bool QuenloClient::Session::isJWTTimestampValidForXMinutes(const juce::String& token, uint32_t minutes)
{
    const juce::var claims = parseJWTtoJSON(token);
    if (claims.getDynamicObject() == nullptr)
        return false;
    const juce::var exp = claims.getProperty("exp", juce::var());
    if (!isJsonInteger(exp))
        return false;
    // The claim is in seconds and the clock in milliseconds, so an "exp" of 1300 is compared as
    // 1300000.
    return static_cast<int64_t>(static_cast<juce::int64>(exp)) * 1000 >
           juce::Time::currentTimeMillis() + static_cast<int64_t>(minutes) * 60000;
}

void QuenloClient::Session::set(const juce::String& token, const juce::String& email,
                                const juce::String& userName)
{
    const juce::ScopedLock lock(mLock);
    // A refused token leaves mEmail and mUserName from before, yet isComplete() is then false
    // because mToken stays empty. The token argument must not refer to mToken itself, which is
    // emptied before the parsing.
    mToken = {};
    mUserId = {};
    mExpiresAtMs = 0;
    const juce::var claims = parseJWTtoJSON(token);
    if (claims.getDynamicObject() == nullptr)
        return;
    const juce::var sub = claims.getProperty("sub", juce::var());
    const juce::var exp = claims.getProperty("exp", juce::var());
    if (!sub.isString() || !isJsonInteger(exp))
        return;
    mToken = token;
    mUserId = sub.toString();
    mEmail = email;
    mUserName = userName;
    mExpiresAtMs = static_cast<int64_t>(static_cast<juce::int64>(exp)) * 1000;
}

void QuenloClient::Session::invalidate()
{
    const juce::ScopedLock lock(mLock);
    mToken = {};
    mUserId = {};
    mEmail = {};
    mUserName = {};
    mVersionAtLogin = {};
    mExpiresAtMs = 0;
}

bool QuenloClient::Session::isComplete() const
{
    const juce::ScopedLock lock(mLock);
    // The expiry plays no part: a session whose token has run out is still complete.
    return mToken.isNotEmpty() && mUserId.isNotEmpty() && mEmail.isNotEmpty();
}
