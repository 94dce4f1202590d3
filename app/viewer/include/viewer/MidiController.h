// Lets a MIDI source drive the viewer: MIDI time code starts, locates and pauses playback, and
// machine-control commands for this device (or all devices) become signals. Every MIDI input
// present at construction is opened. Create it on the main thread; all its signals are emitted
// there, in message arrival order.
#pragma once

#include <QElapsedTimer>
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
    // One MIDI message, any bytes; anything malformed or foreign is ignored.
    void parseMessage(QVector<unsigned char> message);

private slots:
    void mtcTimeout();

private:
    void openInputs();
    void prepareInput(RtMidiIn& input);
    bool openPort(RtMidiIn& input, unsigned int port);
    void quarterFrame(unsigned char data);
    void timecodeComplete();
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
    QElapsedTimer m_quarterFrameTimer;
    double m_lastPosition = -1.0;
    QTimer m_mtcTimeout;
    bool m_running = false;
    double m_frameRate = 30.0;
};
