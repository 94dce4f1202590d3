// MIDI inputs over RtMidi, the time-code chase and the machine-control commands. Parsing, timers
// and signals run on the main thread; the MIDI library's threads only queue into the handler.
#include <viewer/MidiController.h>

#include "MessageHandler.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <rtmidi/RtMidi.h>

#include <cmath>

namespace {

const char* const kClientName = "RtMidi Input Client";
const char* const kPortName = "RtMidi Input";
constexpr unsigned int kQueueSizeLimit = 100;
constexpr int kMtcTimeoutMs = 500;
constexpr double kJumpMs = 1000.0;
// The message thread only ever waits on its queue; longer than this means it is stuck.
constexpr unsigned long kThreadStopMs = 2000;
// No cycle in progress: only a piece 0 starts the next one.
constexpr int kNoCycle = -1;

// Time-code rate codes, also the rate bits of a machine-control locate's hours byte.
constexpr double kRates[4] = { 24.0, 25.0, 29.97, 30.0 };

// The MIDI library's input callback, on its own thread: queue and return.
void midiCallback(double, std::vector<unsigned char>* message, void* userData)
{
    static_cast<MessageHandler*>(userData)->messageReceived(*message);
}

// Keeps the library's last complaint for the caller to check instead of printing it; called on
// the thread that made the failing call (the main thread here).
void midiErrorCallback(RtMidiError::Type type, const std::string& text, void* userData)
{
    if (type != RtMidiError::DEBUG_WARNING)
        *static_cast<std::string*>(userData) = text;
}

// Null with the reason in *why when the API cannot run here.
std::unique_ptr<RtMidiIn> createInput(RtMidi::Api api, QString* why)
{
    try {
        return std::make_unique<RtMidiIn>(api, kClientName, kQueueSizeLimit);
    } catch (const RtMidiError& error) {
        *why = QString::fromStdString(error.getMessage());
        return nullptr;
    }
}

QString apiName(RtMidi::Api api)
{
    return api == RtMidi::UNSPECIFIED ? QStringLiteral("default")
                                      : QString::fromStdString(RtMidi::getApiDisplayName(api));
}

} // namespace

MidiController::MidiController(unsigned char deviceId)
    : m_deviceId(deviceId)
{
    m_thread = new QThread;
    m_handler = new MessageHandler;
    m_handler->moveToThread(m_thread);
    QMetaObject::invokeMethod(m_handler, "waitForMessages", Qt::QueuedConnection);
    connect(m_thread, &QThread::finished, m_handler, &QObject::deleteLater);
    connect(
        m_handler, &MessageHandler::handleMessage, this, &MidiController::parseMessage, Qt::QueuedConnection);
    m_thread->start();

    // A coarse timer fires up to 5% late; the pause is meant to come 500 ms after the last code.
    m_mtcTimeout.setSingleShot(true);
    m_mtcTimeout.setTimerType(Qt::PreciseTimer);
    m_mtcTimeout.setInterval(kMtcTimeoutMs);
    connect(&m_mtcTimeout, &QTimer::timeout, this, &MidiController::mtcTimeout);

    openInputs();
}

MidiController::~MidiController()
{
    // Destroying an input closes its port; no callback runs afterwards.
    m_inputs.clear();
    m_handler->stop();
    m_thread->quit();
    if (!m_thread->wait(kThreadStopMs)) {
        // Deleting a running QThread aborts the process: leave it and say so.
        qWarning("MIDI message thread did not stop within %lu ms", kThreadStopMs);
        return;
    }
    delete m_thread;
}

void MidiController::openInputs()
{
    // The default API throws where there is no ALSA sequencer; JACK is the fallback, and every
    // input then uses the API that worked.
    QStringList failures;
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    QString why;
    std::unique_ptr<RtMidiIn> input = createInput(api, &why);
    if (!input) {
        failures << QStringLiteral("%1: %2").arg(apiName(api), why);
        api = RtMidi::UNIX_JACK;
        input = createInput(api, &why);
        if (!input)
            failures << QStringLiteral("%1: %2").arg(apiName(api), why);
    }
    unsigned int ports = 0;
    if (input) {
        api = input->getCurrentApi();
        prepareInput(*input);
        m_midiError.clear();
        try {
            ports = input->getPortCount();
        } catch (const RtMidiError& error) {
            m_midiError = error.getMessage();
        }
        if (!m_midiError.empty())
            failures << QStringLiteral("%1: %2").arg(apiName(api), QString::fromStdString(m_midiError));
    }
    qDebug() << "MIDI in ports: " << ports;
    if (ports == 0) {
        qDebug() << "No MIDI devices available";
        if (!failures.isEmpty())
            qWarning("No MIDI input (%s)", qPrintable(failures.join(QStringLiteral("; "))));
        return;
    }

    for (unsigned int port = 0; port < ports; ++port) {
        if (!input) {
            input = createInput(api, &why);
            if (!input) {
                qWarning(
                    "No MIDI input for port %u (%s: %s)", port, qPrintable(apiName(api)), qPrintable(why));
                return;
            }
            prepareInput(*input);
        }
        // A port that fails to open is skipped and its input object tried for the next port.
        if (openPort(*input, port))
            m_inputs.push_back(std::move(input));
    }
}

void MidiController::prepareInput(RtMidiIn& input)
{
    input.setErrorCallback(midiErrorCallback, &m_midiError);
    input.setCallback(&midiCallback, m_handler);
    // Before the port opens, so that no early time code or system exclusive is filtered out.
    input.ignoreTypes(false, false, false);
}

bool MidiController::openPort(RtMidiIn& input, unsigned int port)
{
    m_midiError.clear();
    std::string name;
    try {
        name = input.getPortName(port);
    } catch (const RtMidiError& error) {
        m_midiError = error.getMessage();
    }
    if (m_midiError.empty())
        qDebug() << "Found midi port: " << QString::fromStdString(name);
    else
        qDebug() << "Could not read midi port name";
    m_midiError.clear();
    try {
        input.openPort(port, kPortName);
    } catch (const RtMidiError& error) {
        m_midiError = error.getMessage();
    }
    if (m_midiError.empty() && input.isPortOpen())
        return true;
    qDebug() << "Could not open midi port" << port << QString::fromStdString(m_midiError);
    return false;
}

void MidiController::parseMessage(QVector<unsigned char> message, qint64 arrivalNs)
{
    if (arrivalNs < 0)
        arrivalNs = MessageHandler::nowNs();
    const int n = message.size();
    const unsigned char* b = message.constData();
    if (n >= 6) {
        // Universal real-time system exclusive for this device or all devices.
        if (b[0] != 0xF0 || b[1] != 0x7F || b[n - 1] != 0xF7)
            return;
        if (b[2] != m_deviceId && b[2] != 0x7F)
            return;
        if (b[3] == 0x06)
            handleCommand(b + 4, n - 5);
        else if (b[3] == 0x07)
            qDebug() << "Handling MMC response: " << n - 5;
        return;
    }
    if (n == 2 && b[0] == 0xF1)
        quarterFrame(b[1], arrivalNs);
}

void MidiController::quarterFrame(unsigned char data, qint64 arrivalNs)
{
    const int piece = data >> 4;
    const quint32 nibble = data & 0x0F;
    if (piece == 0) {
        m_pieceZeroArrivalNs = arrivalNs;
        m_timecode = nibble;
        m_nextPiece = 1;
        return;
    }
    // A piece out of order (a restart mid-cycle, a lost message) spoils the cycle: decoding it
    // would mix two time codes.
    if (piece != m_nextPiece) {
        m_nextPiece = kNoCycle;
        return;
    }
    m_timecode |= nibble << (4 * piece);
    if (piece < 7) {
        ++m_nextPiece;
        return;
    }
    m_nextPiece = kNoCycle;
    timecodeComplete(arrivalNs);
}

// The position is the label plus the time from piece 0's arrival to piece 7's.
void MidiController::timecodeComplete(qint64 arrivalNs)
{
    const quint32 a = m_timecode;
    const int frames = a & 0x1F;
    const int seconds = (a >> 8) & 0x3F;
    const int minutes = (a >> 16) & 0x3F;
    const int hours = (a >> 24) & 0x1F;
    const double rate = kRates[(a >> 29) & 3];
    const double position = (frames / rate + hours * 3600 + minutes * 60 + seconds) * 1000.0
        + (arrivalNs - m_pieceZeroArrivalNs) / 1e6;

    // One time-code line per second for the whole process.
    static QElapsedTimer logTimer;
    if (!logTimer.isValid() || logTimer.elapsed() > 1000) {
        qDebug() << "MTC timecode:" << qPrintable(QString::number(position, 'f', 1));
        logTimer.start();
    }
    emit timecode(position);
    if (m_running) {
        if (m_lastPosition >= 0.0 && std::fabs(position - m_lastPosition) > kJumpMs) {
            qDebug() << "MTC in jumped:" << qPrintable(QString::number(m_lastPosition, 'f', 1)) << "->"
                     << qPrintable(QString::number(position, 'f', 1));
            emitLocate(rate, hours, minutes, seconds, frames, 0);
        }
    } else {
        m_running = true;
        qDebug() << "MTC in is running:" << qPrintable(QString::number(position, 'f', 1));
        emitLocate(rate, hours, minutes, seconds, frames, 0);
        emit play();
    }
    m_lastPosition = position;
    m_mtcTimeout.start();
}

void MidiController::handleCommand(const unsigned char* c, int length)
{
    qDebug("Handling MMC command: %x", c[0]);
    switch (c[0]) {
    case 0x01:
        emit stop();
        break;
    case 0x02:
    case 0x06: // record strobe
        emit play();
        break;
    case 0x04:
        emit forward();
        break;
    case 0x05:
        emit rewind();
        break;
    case 0x09:
        emit pause();
        break;
    case 0x44:
        // Locate to target: 44 count 01 hr mn sc fr ff, the rate in bits 5-6 of the hours byte.
        if (length >= 8 && length >= c[1] + 1 && c[2] == 0x01)
            emitLocate(kRates[(c[3] >> 5) & 3], c[3] & 0x1F, c[4], c[5], c[6] & 0x1F, c[7]);
        break;
    default:
        qDebug() << "Command not handled: " << int(c[0]);
        break;
    }
}

void MidiController::emitLocate(double rate, int hr, int mn, int sc, int fr, int ff)
{
    if (rate != m_frameRate) {
        m_frameRate = rate;
        emit frameRateChanged();
    }
    emit locate(hr, mn, sc, fr, ff);
}

void MidiController::mtcTimeout()
{
    m_running = false;
    qDebug() << "MTC in has stopped.";
    emit pause();
}
