// Reads a storage-service error document for a "RequestTimeTooSkewed" answer.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Larger offsets are refused: no clock is a day wrong, an answer claiming so is not believed.
constexpr qint64 kMaxClockOffsetMs = 24LL * 60 * 60 * 1000;

// True when the body reports a clock skew whose ServerTime (ISO 8601, UTC unless it names an
// offset, whatever the local zone) parses and lies at most a day from sentAtMs, our own clock's
// reading (ms since the epoch) when the request went out; *offsetMs is then server time minus
// sentAtMs. The answer's RequestTime is not used: it is only the answer's word.
bool readTimeSkew(const QByteArray& body, qint64 sentAtMs, qint64* offsetMs);
