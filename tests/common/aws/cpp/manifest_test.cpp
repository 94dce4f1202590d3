// Version numbers and the evaluation of release manifests.
#include "aws/versionnumber.h"
#include "manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionNumberTest, ReadsMajorMinorIncrementAndSuffix)
{
    struct Case {
        const char* text;
        quint32 major, minor, increment;
        const char* suffix;
        bool valid;
    };
    const Case cases[] = {
        { "1.3.0", 1, 3, 0, "", true },
        { "1.4.0_beta", 1, 4, 0, "beta", true },
        { "1.2.3.4", 1, 2, 3, "", true }, // further parts ignored
        { "1.2.3_beta_2", 1, 2, 3, "beta", true }, // further pieces ignored
        { "1.2.3__rc", 1, 2, 3, "rc", true }, // empty pieces dropped
        { "1.3", 0, 0, 0, "", false },
        { "", 0, 0, 0, "", false },
        { "x.2.3", 0, 2, 3, "", true }, // unparsable part reads as 0
        { "1.2.", 1, 2, 0, "", true },
        { "4294967295.0.1", 4294967295u, 0, 1, "", true },
        { "4294967296.0.1", 0, 0, 1, "", true }, // beyond 32 bits is no number
        { "-1.0.1", 0, 0, 1, "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VersionNumber v(QString::fromLatin1(c.text));
        EXPECT_EQ(v.text, QString::fromLatin1(c.text));
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.increment, c.increment);
        EXPECT_EQ(v.suffix, QString::fromLatin1(c.suffix));
        EXPECT_EQ(v.valid, c.valid);
    }
    const VersionNumber none;
    EXPECT_TRUE(none.valid);
    EXPECT_TRUE(none.text.isEmpty());
}

QByteArray manifestWith(const QByteArray& entryVersion)
{
    return R"({"version": "0.1", "VEXO_Other": {"versionString": "9.9.9"},
               "VEXO_Vistel": {"versionString": )"
        + entryVersion + R"(, "url": "https://example.invalid/"}})";
}

TEST(ManifestTest, ComparesThePublishedVersionWithTheRunningOne)
{
    using S = AWSUpdateChecker::UpdateState;
    struct Case {
        const char* published;
        const char* running;
        S state;
    };
    const Case cases[] = {
        { "1.4.0", "1.3.0", S::AVAILABLE_VERSION_NEWER }, { "1.3.0", "1.3.0", S::AVAILABLE_VERSION_SAME },
        { "1.3.0_b", "1.3.0", S::AVAILABLE_VERSION_NEWER }, // empty running suffix sorts first
        { "1.2.9", "1.3.0", S::AVAILABLE_VERSION_OLDER }, { "0.9.0", "1.3.0", S::AVAILABLE_VERSION_OLDER },
        { "1.3.0", "1.3.0_rc", S::AVAILABLE_VERSION_SAME }, // suffixes never make it older
        { "1.3.0_rc", "1.3.0_rc2", S::AVAILABLE_VERSION_SAME },
        { "1.3.0_rc2", "1.3.0_rc", S::AVAILABLE_VERSION_NEWER },
        { "1.3.0_B", "1.3.0_a", S::AVAILABLE_VERSION_SAME }, // code-unit order: "B" < "a"
        { "1.10.0", "1.9.9", S::AVAILABLE_VERSION_NEWER }, // numbers, not text
        { "2.0.0", "1.99.99", S::AVAILABLE_VERSION_NEWER },
        { "999999999.0.0", "1.3.0", S::AVAILABLE_VERSION_NEWER },
        { "1.4.0", "1.3", S::AVAILABLE_VERSION_NEWER }, // a two-part running version is 0.0.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.published) + " against " + c.running);
        const ManifestVerdict verdict = evaluateManifest(
            manifestWith(QByteArray("\"") + c.published + "\""), "VEXO_Vistel", VersionNumber(c.running));
        EXPECT_EQ(verdict.state, c.state);
        EXPECT_EQ(verdict.versionString, QString::fromLatin1(c.published));
    }
}

TEST(ManifestTest, RefusesWhatIsNotAManifestOrAVersion)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        { "empty", "" },
        { "truncated", manifestWith("\"1.4.0\"").left(40) },
        { "array root", "[1, 2]" },
        { "version as number", R"({"version": 0.1, "VEXO_Vistel": {"versionString": "1.4.0"}})" },
        { "other version", R"({"version": "0.2", "VEXO_Vistel": {"versionString": "1.4.0"}})" },
        { "no version", R"({"VEXO_Vistel": {"versionString": "1.4.0"}})" },
        { "no entry", R"({"version": "0.1", "VEXO_Other": {"versionString": "1.4.0"}})" },
        { "entry is a string", R"({"version": "0.1", "VEXO_Vistel": "1.4.0"})" },
        { "no versionString", R"({"version": "0.1", "VEXO_Vistel": {"version": "1.4.0"}})" },
        { "versionString as number", manifestWith("1.4") },
        { "versionString null", manifestWith("null") },
        { "markup", manifestWith(R"("<a href='x'>1.4.0</a>")") },
        { "trailing line feed", manifestWith(R"("1.4.0\n")") },
        { "two parts", manifestWith(R"("1.4")") },
        { "four parts", manifestWith(R"("1.4.0.1")") },
        { "ten digits", manifestWith(R"("1234567890.0.0")") },
        { "non-ASCII digits", manifestWith("\"\xd9\xa1.\xd9\xa4.\xd9\xa0\"") },
        { "suffix of 33", manifestWith(R"("1.4.0_abcdefghijklmnopqrstuvwxyz0123456")") },
        { "suffix with space", manifestWith(R"("1.4.0_beta 2")") },
        { "empty suffix", manifestWith(R"("1.4.0_")") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ManifestVerdict verdict = evaluateManifest(c.data, "VEXO_Vistel", VersionNumber("1.3.0"));
        EXPECT_EQ(verdict.state, AWSUpdateChecker::ERROR_STATE);
        EXPECT_TRUE(verdict.versionString.isNull()) << "the update item must stay untouched";
        EXPECT_FALSE(verdict.messages.isEmpty());
    }
    const ManifestVerdict noEntry
        = evaluateManifest(R"({"version": "0.1"})", "VEXO_Vistel", VersionNumber("1.3.0"));
    EXPECT_EQ(noEntry.messages.value(0), "Error: No information in manifest about application: VEXO_Vistel");
}

} // namespace
