// A release version "major.minor.increment[_suffix]" as the update checker compares it.
#pragma once

#include <QString>

class VersionNumber {
public:
    VersionNumber() = default;
    // Parts that are not unsigned decimal numbers are logged and read as 0; fewer than three
    // parts leave everything 0 and valid false.
    explicit VersionNumber(const QString& text);

    QString text;
    quint32 major = 0;
    quint32 minor = 0;
    quint32 increment = 0;
    QString suffix;
    bool valid = true;
};
