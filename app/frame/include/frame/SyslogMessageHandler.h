// The Qt message handler of both programs: warnings, critical, fatal and info messages go to the
// system log at notice priority; debug messages are dropped.
#pragma once

#include <QString>
#include <QtGlobal>

// Any thread. Writes the text as it stands (never as a format), in the local 8-bit encoding.
void syslogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Where the handler's lines go: by default syslog(3) with the format "%s".
using SyslogSink = void (*)(int priority, const char* text);
// Replaces the sink (null restores syslog(3)) and returns the one in use before.
SyslogSink setSyslogSink(SyslogSink sink);
