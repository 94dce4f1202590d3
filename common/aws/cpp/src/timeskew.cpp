/*
 * Scans a storage-service XML error body for a RequestTimeTooSkewed code and its ServerTime, then
 * turns that time into an offset from our clock at the moment of sending. A streaming reader
 * tracks the current element name and whether an Error element has begun, and it keeps text only
 * inside that element. The server time is read as UTC unless it names an offset. Offsets of more
 * than a day in either direction are refused.
 */
#include "timeskew.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

namespace {

QDateTime parseServerTime(QString text)
{
    // Without a zone Qt would read local time; the service speaks UTC.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-][0-9]{2}(:?[0-9]{2})?)$"));
    if (!zone.match(text).hasMatch()) {
        text += QLatin1Char('Z');
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Appending Z should give a UTC time, so a result still in local time is refused rather than
    // trusted.
    if (time.isValid() && time.timeSpec() == Qt::LocalTime) {
        return {};
    }
    return time;
}

} // namespace

bool readTimeSkew(const QByteArray& body, qint64 sentAtMs, qint64* offsetMs)
{
    QXmlStreamReader reader(body);
    QString element;
    bool insideError = false;
    bool skew = false;
    QString serverText;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            element = reader.name().toString();
            if (element == QLatin1String("Error")) {
                insideError = true;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            element.clear();
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace() && insideError) {
            const QString text = reader.text().toString();
            if (element == QLatin1String("Code") && text == QLatin1String("RequestTimeTooSkewed")) {
                skew = true;
            } else if (element == QLatin1String("ServerTime")) {
                serverText = text;
            }
        }
    }
    if (!skew) {
        return false;
    }
    const QDateTime serverTime = parseServerTime(serverText.trimmed());
    if (!serverTime.isValid()) {
        return false;
    }
    // For example, a ServerTime of 1000500 ms against a sentAtMs of 1000000 gives +500, meaning
    // the server is ahead.
    const qint64 offset = serverTime.toMSecsSinceEpoch() - sentAtMs;
    if (offset > kMaxClockOffsetMs || offset < -kMaxClockOffsetMs) {
        return false;
    }
    *offsetMs = offset;
    return true;
}
