// The peer of the uninstaller's start: a minimal QML program showing QtQuick.Dialogs' Dialog
// with four Controls 1 check boxes and two standard buttons.
#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick 2.5
        import QtQuick.Controls 1.4
        import QtQuick.Dialogs 1.2
        Dialog {
            visible: true
            title: "VEXO Uninstaller"
            standardButtons: StandardButton.Cancel | StandardButton.Ok
            Column {
                spacing: 8
                Text { text: "Please choose components to uninstall" }
                CheckBox { text: "VEXO Corvane"; checked: true; enabled: false }
                CheckBox { text: "VEXO Stowpak support"; checked: true }
                CheckBox { text: "VEXO Tellis"; checked: true }
                CheckBox { text: "VEXO Vistel"; checked: true }
            }
        })");
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
