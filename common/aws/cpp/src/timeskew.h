// Reads a storage-service error document for a "RequestTimeTooSkewed" answer.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Larger offsets are refused: no clock is a day wrong, an answer claiming so is not believed.
constexpr qint64 kMaxClockOffsetMs = 24LL * 60 * 60 * 1000;

// True when the body reports a clock skew whose RequestTime ("yyyyMMddTHHmmssZ") and
// ServerTime (ISO 8601, UTC unless it names an offset) both parse and lie at most a day apart;
// *offsetMs is then server time minus request time. Both read as UTC whatever the local zone.
bool readTimeSkew(const QByteArray& body, qint64* offsetMs);
