// libFuzzer target over the controller's parser: the input is a run of MIDI messages, each a
// length byte and that many bytes. Whatever arrives, every locate carries a time code the
// signal can hold and the frame rate stays one of the four.
#include <viewer/MidiController.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

MidiController& controller()
{
    static int argc = 1;
    static char name[] = "midi_parse_fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static MidiController* c = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.warning=false"));
        qputenv("JACK_DEFAULT_SERVER", "vexo-no-such-server");
        auto* created = new MidiController(1);
        QObject::connect(created, &MidiController::locate, [created](int hr, int mn, int sc, int fr, int ff) {
            const double rate = created->frameRate();
            if (hr < 0 || hr > 31 || fr < 0 || fr > 31 || mn < 0 || mn > 255 || sc < 0 || sc > 255 || ff < 0
                || ff > 255)
                std::abort();
            if (rate != 24.0 && rate != 25.0 && rate != 29.97 && rate != 30.0)
                std::abort();
        });
        QObject::connect(created, &MidiController::timecode, [](double position) {
            if (!std::isfinite(position) || position < 0.0)
                std::abort();
        });
        return created;
    }();
    return *c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MidiController& c = controller();
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        ++at;
        c.parseMessage(QVector<unsigned char>(data + at, data + at + length));
        at += length;
    }
    return 0;
}
