// Records every message that reaches Qt's message handler (console.log lines included, which
// Qt Quick Test's ignoreWarning() cannot see) and passes each on to the handler before it.
// The test logger installs its own handler once the first test case runs, so the recorder
// puts itself in front again whenever a test calls it: call clear() before the action.
#pragma once

#include <QObject>
#include <QStringList>

class ConsoleRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList lines READ lines NOTIFY linesChanged)

public:
    static ConsoleRecorder* instance();

    QStringList lines() const { return m_lines; }

    // Lines equal to text, or starting with it when prefix is true.
    Q_INVOKABLE int count(const QString& text, bool prefix = false) const;
    Q_INVOKABLE void clear();

signals:
    void linesChanged();

private:
    explicit ConsoleRecorder(QObject* parent = nullptr);
    // Puts the recorder first in the handler chain unless it is there already.
    static void ensureInstalled();
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
};
