// Hands the guide's URL to the desktop.
#pragma once

#include <QString>

class VexoGuideHelper;

class VexoGuideHelperPrivate {
public:
    explicit VexoGuideHelperPrivate(VexoGuideHelper* owner)
        : q(owner)
    {
    }

    // section: as getSection() returns it ("" or "#name").
    void open(const QString& section);

private:
    VexoGuideHelper* q;
};
