// The URL is built from the path, never from text, so no character of the install folder or of
// the section can change what is opened; Qt passes it to the launcher as one argument.
#include "VexoGuideHelperPrivate.h"

#include <viewer/VexoGuideHelper.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void VexoGuideHelperPrivate::open(const QString& section)
{
    const QString guide = q->guideLoc();
    if (!QFileInfo(guide).isFile()) {
        qWarning("User guide not found: %s", qPrintable(guide));
        return;
    }
    QUrl url = QUrl::fromLocalFile(guide);
    if (!section.isEmpty())
        url.setFragment(section.mid(1), QUrl::DecodedMode);
    if (!QDesktopServices::openUrl(url))
        qWarning("Could not open the user guide: %s", qPrintable(url.toString(QUrl::FullyEncoded)));
}
