// Records every message that reaches Qt's message handler (console.log lines included, which
// Qt Quick Test's ignoreWarning() cannot see) and passes each on to the handler before it.
#pragma once

#include <QObject>
#include <QStringList>

class ConsoleRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    // Installs the process-wide handler once; later calls return the same recorder.
    static ConsoleRecorder* install();

    QStringList lines() const { return m_lines; }

    // Lines equal to text, or starting with it when prefix is true.
    Q_INVOKABLE int count(const QString& text, bool prefix = false) const;
    Q_INVOKABLE void clear();

signals:
    void linesChanged();

private:
    explicit ConsoleRecorder(QObject* parent = nullptr);
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
};
