// Setup of the dialog's Qt Quick Test runner: the library harness (console lines, keys,
// "windowProperties", X11 tools) plus the fake "uninstallManager", the UninstallManager type
// for its enum, and a count of the engine's quit requests (Qt.quit() does not end a run).
#pragma once

#include "fake_uninstall_manager.h"
#include "qml_test_setup.h"

class UninstallerQuickSetup : public QmlTestSetup {
    Q_OBJECT
    Q_PROPERTY(FakeUninstallManager* manager READ manager CONSTANT)
    Q_PROPERTY(int quitCount READ quitCount NOTIFY quitCountChanged)
public:
    explicit UninstallerQuickSetup(QObject* parent = nullptr);

    FakeUninstallManager* manager() const { return m_manager; }
    int quitCount() const { return m_quitCount; }
    Q_INVOKABLE void clearQuitCount();

signals:
    void quitCountChanged();

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);

private:
    FakeUninstallManager* m_manager;
    int m_quitCount = 0;
};
