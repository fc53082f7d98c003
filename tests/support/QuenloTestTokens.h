#pragma once

#include <juce_core/juce_core.h>

namespace PyravinTest
{

/** A JSON Web Token whose payload is the given JSON text (header and signature are placeholders: the
    service layer reads only the payload). */
inline juce::String makeJwt(const juce::String& payloadJson)
{
    juce::String payload = juce::Base64::toBase64(payloadJson.toRawUTF8(), payloadJson.getNumBytesAsUTF8());
    payload = payload.replaceCharacter('+', '-').replaceCharacter('/', '_').trimCharactersAtEnd("=");
    return "eyJhbGciOiJIUzI1NiJ9." + payload + ".c2lnbmF0dXJl";
}

/** A token of the user id sub that expires secondsFromNow from now. */
inline juce::String makeJwtFor(const juce::String& sub, int64_t secondsFromNow)
{
    const int64_t exp = juce::Time::currentTimeMillis() / 1000 + secondsFromNow;
    return makeJwt("{\"sub\":\"" + sub + "\",\"exp\":" + juce::String(exp) + "}");
}

} // namespace PyravinTest
