// One uninstaller operation, run from wherever the tests copy this program (the removal script
// is found beside its folder, as the uninstaller's is):
//   uninstaller_probe uninstall TEXT   prints UninstallHelper's outcome for the argument text
//   uninstaller_probe manager KEY...   keeps only the rows of these keys checked ("-": none),
//                                      removes them, prints the outcome emitted or "none"
//                                      followed by the keys of the rows then shown running
#include <uninstaller/UninstallHelper.h>
#include <uninstaller/UninstallManager.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("uninstall")) {
        std::printf("%d\n", UninstallHelper::uninstallApplications(args[1]));
        return 0;
    }
    if (args.size() >= 2 && args[0] == QLatin1String("manager")) {
        UninstallManager manager;
        AbstractTembraListModel* model = static_cast<AbstractTembraListModel*>(manager.model());
        for (int i = 0; i < model->count(); ++i) {
            auto* row = model->getItem(i).value<VEXOApplication*>();
            row->setUninstall(args.contains(row->key()));
        }
        QString outcome = QStringLiteral("none");
        QObject::connect(&manager, &UninstallManager::uninstallCompleted,
            [&](UninstallManager::UninstallResult result) { outcome = QString::number(result); });
        manager.uninstallApplications();
        if (outcome == QLatin1String("none")) {
            for (int i = 0; i < model->count(); ++i) {
                auto* row = model->getItem(i).value<VEXOApplication*>();
                if (row->isRunning())
                    outcome += QLatin1Char(' ') + row->key();
            }
        }
        std::printf("%s\n", qPrintable(outcome));
        return 0;
    }
    std::fprintf(stderr, "usage: uninstaller_probe uninstall TEXT | manager KEY...\n");
    return 2;
}
