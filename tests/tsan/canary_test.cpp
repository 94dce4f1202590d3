// The ThreadSanitizer mode must see our code on the threads Qt and FFmpeg run for us: each canary
// child races on a field of ours there, and has to end in the sanitizer's report of that race
// under the suite's own options and suppressions. Skipped in every other build.
#include "time_scale.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct Canary {
    const char* mode;
    // The functions of the canary making the two accesses, as the report's top frames name them.
    const char* first;
    const char* second;
};

void PrintTo(const Canary& canary, std::ostream* out)
{
    *out << canary.mode;
}

class TsanCanary : public ::testing::TestWithParam<Canary> {};

#if defined(__SANITIZE_THREAD__)
// The top frame of the report's access headed by `heading` ("Read of size", "Previous write of
// size"...): its function and file, or an empty text.
QString topFrame(const QString& report, const QString& heading)
{
    const QRegularExpression frame(QStringLiteral("\\n  %1[^\\n]*\\n    #0 (\\S+) (\\S+):\\d+").arg(heading));
    const QRegularExpressionMatch match = frame.match(report);
    return match.hasMatch() ? match.captured(1) + ' ' + match.captured(2).section('/', -1) : QString();
}
#endif

TEST_P(TsanCanary, ItsRaceIsReported)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "only the ThreadSanitizer build reports races";
#else
    const Canary canary = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("TSAN_OPTIONS"));
    if (!options.contains(QStringLiteral("suppressions=")))
        GTEST_SKIP() << "no suppressions in TSAN_OPTIONS: run under tools/test.sh's environment";
    // Halted at its first report, which comes on the error output whatever the suite logs to.
    environment.insert(QStringLiteral("TSAN_OPTIONS"), options + QStringLiteral(":halt_on_error=1:exitcode=66:log_path=stderr"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(VEXO_TSAN_CANARY), { QString::fromLatin1(canary.mode) });
    ASSERT_TRUE(child.waitForFinished(testtime::ms(60000))) << "the canary did not end";
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 66) << output.toStdString();
    const int report = output.indexOf(QStringLiteral("WARNING: ThreadSanitizer: data race"));
    ASSERT_GE(report, 0) << "no race reported:\n" << output.toStdString();
    const QString text = output.mid(report);
    const QRegularExpression access(QStringLiteral("(Read|Write|Atomic read|Atomic write) of size"));
    const QRegularExpressionMatch first = access.match(text);
    ASSERT_TRUE(first.hasMatch()) << text.toStdString();
    // Which access comes first differs from run to run: the two are compared as a set.
    QStringList frames { topFrame(text, first.captured(0)), topFrame(text, QStringLiteral("Previous \\w+ of size")) };
    frames.sort();
    QStringList expected { QString::fromLatin1(canary.first) + QStringLiteral(" tsan_canary.cpp"),
        QString::fromLatin1(canary.second) + QStringLiteral(" tsan_canary.cpp") };
    expected.sort();
    EXPECT_EQ(frames, expected) << text.toStdString();
#endif
}

INSTANTIATE_TEST_SUITE_P(Threads, TsanCanary,
    ::testing::Values(Canary { "qthread", "operator()", "run" },
        Canary { "render", "updatePaintNode", "updatePolish" },
        Canary { "avcodec", "canaryGetBuffer", "runAvcodec" }),
    [](const ::testing::TestParamInfo<Canary>& row) { return std::string(row.param.mode); });

} // namespace
