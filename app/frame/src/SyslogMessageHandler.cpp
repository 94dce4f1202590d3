// The handler keeps no state besides the sink, so it is safe on every thread that logs.
#include <frame/SyslogMessageHandler.h>

#include <QByteArray>

#include <atomic>
#include <syslog.h>

namespace {

void systemLog(int priority, const char* text)
{
    syslog(priority, "%s", text);
}

std::atomic<SyslogSink> s_sink { &systemLog };

} // namespace

SyslogSink setSyslogSink(SyslogSink sink)
{
    return s_sink.exchange(sink ? sink : &systemLog);
}

void syslogMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtDebugMsg)
        return;
    const QByteArray text = message.toLocal8Bit();
    s_sink.load()(LOG_NOTICE, text.constData());
}
