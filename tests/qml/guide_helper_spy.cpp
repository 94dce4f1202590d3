/*
 * Records each open() call as a text entry, with any section formatted in, and notifies after
 * every change, including clear().
 */
#include "guide_helper_spy.h"

GuideHelperSpy::GuideHelperSpy(QObject* parent)
    : QObject(parent)
{
}

void GuideHelperSpy::open()
{
    m_calls.append(QStringLiteral("open()"));
    emit callsChanged();
}

void GuideHelperSpy::open(const QString& section)
{
    m_calls.append(QStringLiteral("open(%1)").arg(section));
    emit callsChanged();
}

void GuideHelperSpy::clear()
{
    m_calls.clear();
    emit callsChanged();
}
