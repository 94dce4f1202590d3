/*
 * Base list model whose setSortOrder re-sorts column 0 only when the requested order differs.
 */
#include <uninstaller/AbstractTembraListModel.h>

AbstractTembraListModel::AbstractTembraListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void AbstractTembraListModel::setSortOrder(Qt::SortOrder sortOrder)
{
    if (sortOrder != m_sortOrder)
        sort(0, sortOrder);
}
