// The QML-visible side of the sorted list model: a count, item access, clearing and the sort
// order. Kept apart from the template because moc cannot read templates.
#pragma once

#include <QAbstractListModel>
#include <QVariant>

class AbstractTembraListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY rowCountChanged)
public:
    explicit AbstractTembraListModel(QObject* parent = nullptr);

    int count() const { return rowCount(QModelIndex()); }

    // The item of row i, or an invalid value (undefined in QML) out of range.
    Q_INVOKABLE virtual QVariant getItem(int i) const = 0;
    // Removes every row; the items are not touched.
    Q_INVOKABLE virtual void clear() = 0;
    // Re-sorts when the order changes; later insertions follow it.
    Q_INVOKABLE void setSortOrder(Qt::SortOrder sortOrder);

signals:
    void rowCountChanged(int count);

protected:
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
