// A stand-in program that opens the user guide the way the viewer does: from wherever its
// executable is copied to, at the section given as its argument (none: the guide's start).
#include <viewer/VexoGuideHelper.h>

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    VexoGuideHelper helper(QStringLiteral("vistel"));
    if (argc > 1)
        helper.open(QString::fromUtf8(argv[1]));
    else
        helper.open();
    return 0;
}
