#include "update_checker_stand_in.h"

#include <QDateTime>
#include <QTimer>

UpdateScript* UpdateScript::instance()
{
    static UpdateScript* script = new UpdateScript;
    return script;
}

UpdateCheckerStandIn::UpdateCheckerStandIn(QObject* parent)
    : QObject(parent)
{
}

void UpdateCheckerStandIn::setApplicationName(const QString& name)
{
    if (name == m_applicationName)
        return;
    m_applicationName = name;
    emit applicationNameChanged();
}

void UpdateCheckerStandIn::checkAvailableUpdates()
{
    UpdateScript::instance()->recordCheck(QDateTime::currentMSecsSinceEpoch(), m_applicationName);
    // The real checker answers from its download, never from within the call.
    QTimer::singleShot(20, this, &UpdateCheckerStandIn::answer);
}

// Like the real checker: every processed check (or failure) ends with updateAvailableChanged.
void UpdateCheckerStandIn::answer()
{
    const QString answer = UpdateScript::instance()->answer();
    const bool newer = !answer.isEmpty() && answer != QLatin1String("fail");
    if (newer) {
        m_updateItem = QJsonObject { { QStringLiteral("versionString"), answer } };
        emit updateItemChanged();
    }
    m_updateAvailable = newer;
    emit updateAvailableChanged();
}
