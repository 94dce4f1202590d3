// A list model that keeps QObject items, owned elsewhere, sorted at all times by one of two
// comparators (one per sort order). QML reaches each item as modelData through the one role.
// GUI thread only.
#pragma once

#include <uninstaller/AbstractTembraListModel.h>

#include <QList>
#include <QQmlEngine>

#include <algorithm>
#include <functional>

template <typename T> class TembraListModel : public AbstractTembraListModel {
public:
    using Compare = std::function<bool(const T*, const T*)>;
    static constexpr int DataRole = Qt::UserRole + 1;

    static bool lessCmp(const T* a, const T* b) { return *a < *b; }
    static bool greaterCmp(const T* a, const T* b) { return *a > *b; }

    TembraListModel(Compare less, Compare greater, QObject* parent = nullptr)
        : AbstractTembraListModel(parent)
        , m_less(std::move(less))
        , m_greater(std::move(greater))
    {
    }

    // A flat list: rows have no children, or views that walk trees would recurse for ever.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_items.size();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size() || role != DataRole)
            return QVariant();
        return QVariant::fromValue(m_items.at(index.row()));
    }

    // Reorders by the comparator of order through single-row moves upwards. Not stable.
    void sort(int, Qt::SortOrder order = Qt::AscendingOrder) override
    {
        m_sortOrder = order;
        QList<T*> sorted = m_items;
        std::sort(sorted.begin(), sorted.end(), compare());
        for (int i = 0; i < sorted.size(); ++i) {
            const int from = m_items.indexOf(sorted.at(i), i);
            if (from == i)
                continue;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
            m_items.move(from, i);
            endMoveRows();
        }
    }

    QHash<int, QByteArray> roleNames() const override { return { { DataRole, QByteArrayLiteral("data") } }; }

    QVariant getItem(int i) const override { return data(index(i, 0), DataRole); }

    void clear() override
    {
        if (!m_items.isEmpty()) {
            beginRemoveRows(QModelIndex(), 0, m_items.size() - 1);
            m_items.clear();
            endRemoveRows();
        }
        emit rowCountChanged(m_items.size());
    }

    // Inserts in front of the first item that does not come before it (the lower bound), so
    // among equal items the newest comes first. QML never takes ownership of the item.
    void addItem(T* item)
    {
        Q_ASSERT(item);
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        const int row
            = int(std::lower_bound(m_items.begin(), m_items.end(), item, compare()) - m_items.begin());
        beginInsertRows(QModelIndex(), row, row);
        m_items.insert(row, item);
        endInsertRows();
        emit rowCountChanged(m_items.size());
    }

private:
    const Compare& compare() const { return m_sortOrder == Qt::AscendingOrder ? m_less : m_greater; }

    QList<T*> m_items;
    Compare m_less;
    Compare m_greater;
};
