// Reading storage-service clock-skew answers, and the clock the downloader learns from them.
#include "aws/awscloudfrontdownloader.h"
#include "timeskew.h"

#include <QDateTime>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray skewDocument(
    const char* requestTime, const char* serverTime, const char* code = "RequestTimeTooSkewed")
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>") + code
        + "</Code><Message>The difference between the request time and the current time is too "
          "large.</Message>"
          "<RequestTime>"
        + requestTime + "</RequestTime><ServerTime>" + serverTime
        + "</ServerTime><MaxAllowedSkewMilliseconds>900000</MaxAllowedSkewMilliseconds></Error>";
}

// 2015-01-01T00:00:00Z and 2015-09-27T02:30:00Z, when the requests went out by our clock.
constexpr qint64 kNewYear = 1420070400000;
constexpr qint64 kSeptember = 1443321000000;

TEST(TimeSkewTest, MeasuresTheServerTimeFromOurSendTimeAsUtcWhateverTheLocalZone)
{
    // The tests run 13 hours east of UTC with daylight saving: a time read as local would show.
    struct Case {
        const char* name;
        QByteArray body;
        qint64 sentAt;
        bool skew;
        qint64 offset;
    };
    const Case cases[] = {
        { "one hour ahead", skewDocument("20150101T000000Z", "2015-01-01T01:00:00Z"), kNewYear, true,
            3600000 },
        { "server time without zone", skewDocument("20150101T000000Z", "2015-01-01T01:00:00"), kNewYear, true,
            3600000 },
        { "milliseconds", skewDocument("20150101T000000Z", "2015-01-01T00:59:59.500Z"), kNewYear, true,
            3599500 },
        { "named offset", skewDocument("20150101T000000Z", "2015-01-01T02:00:00+01:00"), kNewYear, true,
            3600000 },
        { "behind", skewDocument("20150101T000000Z", "2014-12-31T23:30:00Z"), kNewYear, true, -1800000 },
        // 02:30 does not exist on that day in the local zone.
        { "local gap", skewDocument("20150927T023000Z", "2015-09-27T03:30:00"), kSeptember, true, 3600000 },
        { "exactly a day", skewDocument("20150101T000000Z", "2015-01-02T00:00:00Z"), kNewYear, true,
            86400000 },
        { "beyond a day", skewDocument("20150101T000000Z", "2015-01-03T00:00:00Z"), kNewYear, false, 0 },
        { "beyond a day behind", skewDocument("20150103T000000Z", "2015-01-01T00:00:00Z"),
            kNewYear + 2 * 86400000, false, 0 },
        // The answer's RequestTime is its own word, whatever it says.
        { "request time a day off", skewDocument("20141231T000000Z", "2015-01-01T01:00:00Z"), kNewYear, true,
            3600000 },
        { "request time unparsable", skewDocument("yesterday", "2015-01-01T01:00:00Z"), kNewYear, true,
            3600000 },
        { "unparsable server time", skewDocument("20150101T000000Z", "yesterday"), kNewYear, false, 0 },
        { "empty server time", skewDocument("20150101T000000Z", ""), kNewYear, false, 0 },
        { "other code", skewDocument("20150101T000000Z", "2015-01-01T01:00:00Z", "AccessDenied"), kNewYear,
            false, 0 },
        { "code outside an error",
            "<Answer><Code>RequestTimeTooSkewed</Code><RequestTime>20150101T000000Z</RequestTime>"
            "<ServerTime>2015-01-01T01:00:00Z</ServerTime></Answer>",
            kNewYear, false, 0 },
        { "cut after the times", skewDocument("20150101T000000Z", "2015-01-01T01:00:00Z").left(300), kNewYear,
            true, 3600000 },
        { "not XML", "RequestTimeTooSkewed 20150101T000000Z", kNewYear, false, 0 },
        { "empty", "", kNewYear, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qint64 offset = 0;
        EXPECT_EQ(readTimeSkew(c.body, c.sentAt, &offset), c.skew);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST(TimeSkewTest, DownloaderClockFollowsTheLastBelievableAnswer)
{
    AwsCloudfrontDownloader downloader(
        QString(), QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    const auto ahead
        = [&downloader] { return QDateTime::currentDateTimeUtc().msecsTo(downloader.getTime()); };
    EXPECT_NEAR(ahead(), 0, 1000);
    EXPECT_EQ(downloader.getTime().timeSpec(), Qt::UTC);

    EXPECT_TRUE(downloader.hasTimeSkew(skewDocument("20150101T000000Z", "2015-01-01T01:00:00Z"), kNewYear));
    EXPECT_NEAR(ahead(), 3600000, 1000);

    EXPECT_FALSE(downloader.hasTimeSkew(skewDocument("20150101T000000Z", "not a time"), kNewYear));
    EXPECT_FALSE(downloader.hasTimeSkew(skewDocument("20150101T000000Z", "2015-01-05T00:00:00Z"), kNewYear));
    EXPECT_NEAR(ahead(), 3600000, 1000);

    EXPECT_TRUE(downloader.hasTimeSkew(skewDocument("20150101T000000Z", "2014-12-31T23:00:00Z"), kNewYear));
    EXPECT_NEAR(ahead(), -3600000, 1000);
}

} // namespace
