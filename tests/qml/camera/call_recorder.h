// Calls made on a host stand-in, in order, for tests to read back from QML. Object arguments
// are held weakly: one destroyed since the call reads as null.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

class CallRecorder {
public:
    void record(const QString& name, const QVariantList& args = {});
    void clear() { m_calls.clear(); }
    // Each call as { name, args }.
    QVariantList calls() const;

private:
    struct Call {
        QString name;
        QVariantList args;
        QVector<QPointer<QObject>> objects; // per argument; set where the argument is an object
    };
    QVector<Call> m_calls;
};
