// Stand-in for the viewer's MIDI controller ("midiController") in the viewer's Qt Quick Tests:
// the real controller's signals and frame rate, without opening any MIDI input. Tests emit the
// signals by calling them; frameRate is writable here.
#pragma once

#include <QObject>

class MidiControllerStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(double frameRate READ frameRate WRITE setFrameRate NOTIFY frameRateChanged)
public:
    explicit MidiControllerStandIn(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    double frameRate() const { return m_frameRate; }
    void setFrameRate(double rate)
    {
        if (rate == m_frameRate)
            return;
        m_frameRate = rate;
        emit frameRateChanged();
    }

signals:
    void stop();
    void play();
    void rewind();
    void pause();
    void forward();
    void locate(int hr, int mn, int sc, int fr, int ff);
    void nudge(int hr, int mn, int sc, int fr, int ff);
    void setMinute(int mn);
    void setSecond(int sc);
    void setFrame(int fr);
    void timecode(double position);
    void frameRateChanged();

private:
    double m_frameRate = 30.0;
};
