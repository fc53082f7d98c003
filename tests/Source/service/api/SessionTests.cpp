/*
 * Checks how a QuenloClient::Session reads tokens: decoding the payload, taking the user id and
 * expiry from its claims, and comparing an expiry with the clock. The tokens come from the
 * PyravinTest helpers or are literal strings, so no service takes part. Case tables drive the
 * first two tests and print the failing input.
 */
#include "integrations/quenlo/api/QuenloClient.h"

#include "QuenloTestTokens.h"

#include <gtest/gtest.h>

TEST(QuenloSession, ClaimsAreReadFromTheBase64UrlPayload)
{
    struct Case
    {
        juce::String token;
        bool object;
    };
    const Case cases[] = {
        {"..", false},
        {"a.b", false},
        {"a.b.c.d", false},
        {"a..c", false},
        {"a.e30*.c", false},                               // outside the alphabet
        {PyravinTest::makeJwt(R"({"sub":"u"})"), true},    // 16 characters of payload
        {PyravinTest::makeJwt(R"({"sub":"u1"})"), true},   // padding of one
        {PyravinTest::makeJwt(R"({"a":"~~~?>?"})"), true}, // "-" and "_" in the payload
        {PyravinTest::makeJwt("not json"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuenloClient::Session::parseJWTtoJSON(c.token).isObject(), c.object) << c.token;
    // Being an object does not prove that the characters survived decoding, so the text itself is
    // compared too.
    EXPECT_EQ(
        QuenloClient::Session::parseJWTtoJSON(PyravinTest::makeJwt(R"({"a":"~~~?>?"})")).getProperty("a", {}),
        juce::var("~~~?>?"));
}

TEST(QuenloSession, SetAcceptsOnlyATextSubAndAnIntegerExp)
{
    struct Case
    {
        const char* payload;
        bool accepted;
    };
    const Case cases[] = {
        {R"({"sub":"u","exp":1700000000})", true},
        {R"({"sub":"u","exp":1700000000.5})", false},
        {R"({"sub":"u","exp":"1700000000"})", false},
        {R"({"sub":5,"exp":1700000000})", false},
        {R"({"exp":1700000000})", false},
        {R"([{"sub":"u","exp":1700000000}])", false},
    };
    for (const Case& c : cases)
    {
        QuenloClient::Session session;
        session.set(PyravinTest::makeJwt(c.payload), "e@x", "name");
        EXPECT_EQ(session.mToken.isNotEmpty(), c.accepted) << c.payload;
        // The claim counts seconds and the field milliseconds, so 1700000000 becomes
        // 1700000000000. A refused payload leaves 0.
        EXPECT_EQ(session.mExpiresAtMs, c.accepted ? 1700000000000 : 0);
    }

    QuenloClient::Session session;
    session.set(PyravinTest::makeJwt(R"({"sub":"u","exp":1700000000})"), "e@x", "name");
    // A refused token wipes the token and user id of the earlier set, while the earlier e-mail and
    // name stay and the new ones are dropped.
    session.set("garbage", "other@x", "other");
    EXPECT_TRUE(session.mToken.isEmpty());
    EXPECT_TRUE(session.mUserId.isEmpty());
    EXPECT_EQ(session.mEmail, "e@x");
    EXPECT_EQ(session.mUserName, "name");
}

TEST(QuenloSession, ExpiryTestsAreStrict)
{
    const int64_t now = juce::Time::currentTimeMillis();
    EXPECT_TRUE(QuenloClient::Session::isTimestampValidForXMinutes(now + 3 * 60000 + 60000, 3));
    // The callee reads the clock later than this line, so one millisecond short stays false
    // however slow the run is. The true case above needs its spare minute for the same reason.
    EXPECT_FALSE(QuenloClient::Session::isTimestampValidForXMinutes(now + 3 * 60000 - 1, 3));
    EXPECT_TRUE(
        QuenloClient::Session::isJWTTimestampValidForXMinutes(PyravinTest::makeJwtFor("u", 6 * 60), 5));
    EXPECT_FALSE(
        QuenloClient::Session::isJWTTimestampValidForXMinutes(PyravinTest::makeJwtFor("u", 5 * 60 - 1), 5));
    EXPECT_FALSE(QuenloClient::Session::isJWTTimestampValidForXMinutes("not.a.token", 0));
}
