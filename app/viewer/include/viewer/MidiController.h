// Lets a MIDI source drive the viewer: MIDI time code starts, locates and pauses playback, and
// machine-control commands for this device (or all devices) become signals. Every MIDI input
// present at construction is opened. Create it on the main thread; all its signals are emitted
// there, in message arrival order.
#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

class MessageHandler;
class QThread;
class RtMidiIn;

class MidiController : public QObject {
    Q_OBJECT
    // Frames per second of the time code behind the last locate (24, 25, 29.97 or 30); set before
    // each locate is emitted, so handlers convert its frames with it.
    Q_PROPERTY(double frameRate READ frameRate NOTIFY frameRateChanged)
public:
    // deviceId: the machine-control device id answered besides the all-call id 0x7F.
    explicit MidiController(unsigned char deviceId);
    ~MidiController() override;

    double frameRate() const { return m_frameRate; }
    // Number of MIDI inputs opened at construction.
    int inputCount() const { return static_cast<int>(m_inputs.size()); }

signals:
    void stop();
    void play();
    void rewind();
    void pause();
    void forward();
    void locate(int hr, int mn, int sc, int fr, int ff);
    // Declared for QML handlers; never emitted.
    void nudge(int hr, int mn, int sc, int fr, int ff);
    void setMinute(int mn);
    void setSecond(int sc);
    void setFrame(int fr);
    // Position in milliseconds of each complete time code received.
    void timecode(double position);
    void frameRateChanged();

public slots:
    // One MIDI message, any bytes; anything malformed or foreign is ignored. arrivalNs: when it
    // arrived, in nanoseconds of std::chrono::steady_clock; negative for now.
    void parseMessage(QVector<unsigned char> message, qint64 arrivalNs = -1);

private slots:
    void mtcTimeout();

private:
    void openInputs();
    void prepareInput(RtMidiIn& input);
    bool openPort(RtMidiIn& input, unsigned int port);
    void quarterFrame(unsigned char data, qint64 arrivalNs);
    void timecodeComplete(qint64 arrivalNs);
    void handleCommand(const unsigned char* command, int length);
    void emitLocate(double rate, int hr, int mn, int sc, int fr, int ff);

    std::vector<std::unique_ptr<RtMidiIn>> m_inputs;
    unsigned char m_deviceId;
    QThread* m_thread = nullptr;
    MessageHandler* m_handler = nullptr;
    // Last error the MIDI library reported through its error callback (main thread).
    std::string m_midiError;

    quint32 m_timecode = 0;
    // Next quarter-frame piece expected in the current cycle; 8 once piece 7 has been taken or the
    // cycle was broken, so only a piece 0 starts the next one.
    int m_nextPiece = 8;
    // Arrival of the current cycle's piece 0: a cycle is timed by its pieces' arrivals, so a busy
    // main thread that takes them late does not move the position.
    qint64 m_pieceZeroArrivalNs = 0;
    double m_lastPosition = -1.0;
    QTimer m_mtcTimeout;
    bool m_running = false;
    double m_frameRate = 30.0;
};
