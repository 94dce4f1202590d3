// Stand-in for the viewer's user-guide opener ("guideHelper"): records each open() call,
// with its section when one was given.
#pragma once

#include <QObject>
#include <QStringList>

class GuideHelperSpy : public QObject {
    Q_OBJECT
    // "open()" or "open(<section>)" per call, oldest first.
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit GuideHelperSpy(QObject* parent = nullptr);

    QStringList calls() const { return m_calls; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void open(const QString& section);
    Q_INVOKABLE void clear();

signals:
    void callsChanged();

private:
    QStringList m_calls;
};
