/*
 * Opens the bundled HTML user guide, optionally at a section, and passes the work to a private
 * helper.
 */
#include <viewer/VexoGuideHelper.h>

#include "VexoGuideHelperPrivate.h"

#include <QCoreApplication>

VexoGuideHelper::VexoGuideHelper(QString defaultSection, QObject* parent)
    : QObject(parent)
    , m_defaultSection(std::move(defaultSection))
    , m_guideLoc(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/index.html"))
    , d(std::make_unique<VexoGuideHelperPrivate>(this))
{
}

VexoGuideHelper::~VexoGuideHelper() = default;

QString VexoGuideHelper::getSection(const QString& section) const
{
    // The placeholder name selects the constructor's default section, and a non-empty result gets
    // one leading '#', so both "setup" and "#setup" give "#setup".
    QString result = section == QLatin1String("VEXO_TARGET_SECTION") ? m_defaultSection : section;
    if (!result.isEmpty() && !result.startsWith(QLatin1Char('#')))
        result.prepend(QLatin1Char('#'));
    return result;
}

void VexoGuideHelper::open(const QString& section)
{
    d->open(getSection(section));
}

void VexoGuideHelper::open()
{
    open(QString());
}
