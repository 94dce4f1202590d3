// The manager pointed at a fake installation, and its rows as the model shows them.
#pragma once

#include <uninstaller/UninstallManager.h>

#include <QFile>
#include <QList>

namespace suite_fixture {

// Puts the fake root in front of every suite path while alive.
class SuiteRootScope {
public:
    explicit SuiteRootScope(const QString& root) { qputenv("VEXO_TEST_SUITE_ROOT", QFile::encodeName(root)); }
    ~SuiteRootScope() { qunsetenv("VEXO_TEST_SUITE_ROOT"); }
};

inline QList<VEXOApplication*> rowsOf(UninstallManager& manager)
{
    auto* model = static_cast<AbstractTembraListModel*>(manager.model());
    QList<VEXOApplication*> rows;
    for (int i = 0; i < model->count(); ++i)
        rows << model->getItem(i).value<VEXOApplication*>();
    return rows;
}

// The row of a removal word, or null.
inline VEXOApplication* rowOf(UninstallManager& manager, const QString& key)
{
    for (VEXOApplication* row : rowsOf(manager)) {
        if (row->key() == key)
            return row;
    }
    return nullptr;
}

} // namespace suite_fixture
