#include "timeskew.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

namespace {

QDateTime parseRequestTime(const QString& text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{8})T([0-9]{6})Z")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return {};
    }
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmss"));
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time, Qt::UTC);
}

QDateTime parseServerTime(QString text)
{
    // Without a zone Qt would read local time; the service speaks UTC.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-][0-9]{2}(:?[0-9]{2})?)$"));
    if (!zone.match(text).hasMatch()) {
        text += QLatin1Char('Z');
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime) {
        return {};
    }
    return time;
}

} // namespace

bool readTimeSkew(const QByteArray& body, qint64* offsetMs)
{
    QXmlStreamReader reader(body);
    QString element;
    bool insideError = false;
    bool skew = false;
    QString requestText;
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
            } else if (element == QLatin1String("RequestTime")) {
                requestText = text;
            } else if (element == QLatin1String("ServerTime")) {
                serverText = text;
            }
        }
    }
    if (!skew) {
        return false;
    }
    const QDateTime requestTime = parseRequestTime(requestText.trimmed());
    const QDateTime serverTime = parseServerTime(serverText.trimmed());
    if (!requestTime.isValid() || !serverTime.isValid()) {
        return false;
    }
    const qint64 offset = requestTime.msecsTo(serverTime);
    if (offset > kMaxClockOffsetMs || offset < -kMaxClockOffsetMs) {
        return false;
    }
    *offsetMs = offset;
    return true;
}
