// The sorted list model: random operations against a sorted vector under Qt's model tester, the
// signals a view sees for inserts, moves and clears, invalid access, and the model read from QML.
#include <uninstaller/TembraListModel.h>
#include <uninstaller/VEXOApplication.h>

#include "qt_app.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using Model = TembraListModel<VEXOApplication>;
using Row = VEXOApplication;

// Every row comes from make() and is owned by m_rows, not by the model, so the tests can check
// that the model and QML leave rows alive.
class ListModel : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }

    Row* make(const QString& name)
    {
        // All rows share the key "key" and an empty third argument, so only the name tells them
        // apart.
        m_rows.push_back(std::make_unique<Row>(QStringLiteral("key"), name, QString(), nullptr));
        return m_rows.back().get();
    }
    // Reads every row back through getItem(), which wraps the Row pointer in a QVariant.
    static QStringList names(const Model& model)
    {
        QStringList result;
        for (int i = 0; i < model.count(); ++i)
            result << model.getItem(i).value<Row*>()->name();
        return result;
    }

    // The model is given one comparator for ascending order and one for descending order.
    Model model { &Model::lessCmp, &Model::greaterCmp };
    std::vector<std::unique_ptr<Row>> m_rows;
};

TEST_F(ListModel, RandomOperationsKeepTheRowsSortedForTheModelTester)
{
    // The tester reports in Warning mode, and its warnings are collected under qt.modeltest so the
    // test can fail on them at the end instead of aborting.
    CategoryWarnings complaints("qt.modeltest");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Few distinct names, so equal items meet often; case and non-ASCII order by code unit.
    const QStringList pool { "VEXO Vistel", "VEXO Tellis", "vexo", "B", "b", "Ä", "A", "" };
    // A fixed seed keeps the 600 steps the same on every run.
    std::mt19937 rng(35);
    Qt::SortOrder order = Qt::AscendingOrder;
    std::vector<Row*> reference;
    const auto before
        = [&](const Row* a, const Row* b) { return order == Qt::AscendingOrder ? *a < *b : *a > *b; };

    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        // op is 0 to 11: values 0–7 insert (two thirds of the steps), 8 clears, 9 sets the order,
        // and 10–11 call sort(). The new order may equal the current one.
        const unsigned op = rng() % 12;
        if (op < 8) {
            Row* row = make(pool[int(rng() % pool.size())]);
            model.addItem(row);
            // lower_bound finds the first row that is not before the new one, so an equal name is
            // placed in front of the rows already equal to it. The pointer identity check below is
            // stricter than comparing names.
            const auto at = std::lower_bound(reference.begin(), reference.end(), row, before);
            const int position = int(at - reference.begin());
            reference.insert(at, row);
            ASSERT_EQ(model.getItem(position).value<Row*>(), row) << "inserted at the lower bound";
        } else if (op == 8) {
            model.clear();
            reference.clear();
        } else {
            order = rng() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
            if (op == 9)
                model.setSortOrder(order);
            else
                model.sort(0, order);
            // Not stable: equal names may swap, so rows are compared by name below.
            std::sort(reference.begin(), reference.end(), before);
        }
        QStringList expected;
        for (const Row* row : reference)
            expected << row->name();
        ASSERT_EQ(names(model), expected);
        ASSERT_EQ(model.count(), int(reference.size()));
    }
    EXPECT_TRUE(complaints.lines().isEmpty()) << complaints.lines().join('\n').toStdString();
}

TEST_F(ListModel, InsertsAtTheLowerBoundOfEitherOrder)
{
    // rowsInserted carries parent, first and last. rowCountChanged carries the new count.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(&model, &AbstractTembraListModel::rowCountChanged);
    Row* b = make("B");
    Row* d = make("D");
    Row* c = make("C");
    Row* secondC = make("C");
    for (Row* row : { b, d, c, secondC })
        model.addItem(row);

    EXPECT_EQ(names(model), QStringList({ "B", "C", "C", "D" }));
    EXPECT_EQ(model.getItem(1).value<Row*>(), secondC) << "an equal item goes in front";
    ASSERT_EQ(inserted.size(), 4);
    // B goes into the empty model at 0, D follows B at 1, C lands between them at 1, and the
    // second C goes in front of the first C at 1.
    const int firstRows[] = { 0, 1, 1, 1 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(inserted[i][1].toInt(), firstRows[i]);
        EXPECT_EQ(inserted[i][2].toInt(), firstRows[i]) << "one row at a time";
        EXPECT_EQ(counts[i][0].toInt(), i + 1);
    }

    model.setSortOrder(Qt::DescendingOrder);
    inserted.clear();
    model.addItem(make("E"));
    model.addItem(make("A"));
    EXPECT_EQ(names(model), QStringList({ "E", "D", "C", "C", "B", "A" }));
    // In descending order, E becomes row 0 and A goes to the end, row 5 of six.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[1][1].toInt(), 5);
}

TEST_F(ListModel, ReordersBySingleRowMovesUpwardsOnlyWhenTheOrderChanges)
{
    for (const char* name : { "A", "B", "C", "D", "E" })
        model.addItem(make(name));
    // rowsMoved carries source parent, start, end, destination parent and destination row.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.setSortOrder(Qt::AscendingOrder);
    EXPECT_EQ(moved.size(), 0) << "the stored order changes nothing";

    // Reversing five rows takes four single-row moves, each to a destination above its source,
    // with no model reset.
    model.setSortOrder(Qt::DescendingOrder);
    EXPECT_EQ(names(model), QStringList({ "E", "D", "C", "B", "A" }));
    EXPECT_EQ(moved.size(), 4);
    for (const QList<QVariant>& move : qAsConst(moved)) {
        EXPECT_EQ(move[1].toInt(), move[2].toInt()) << "one row";
        EXPECT_LT(move[4].toInt(), move[1].toInt()) << "upwards";
    }
    EXPECT_EQ(reset.size(), 0);

    moved.clear();
    model.setSortOrder(Qt::DescendingOrder);
    EXPECT_EQ(moved.size(), 0);
}

// Clearing an empty model announces no removal but still emits rowCountChanged with 0. Clearing
// three rows gives one removal of rows 0 to 2. The QPointers show the rows still exist afterwards.
TEST_F(ListModel, ClearRemovesEveryRowAndLeavesTheItemsAlive)
{
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy counts(&model, &AbstractTembraListModel::rowCountChanged);

    model.clear();
    EXPECT_EQ(removed.size(), 0) << "nothing to announce on an empty model";
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 0);

    QList<QPointer<Row>> rows;
    for (const char* name : { "x", "y", "z" }) {
        rows << make(name);
        model.addItem(rows.last());
    }
    counts.clear();
    model.clear();
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 0);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    EXPECT_EQ(model.count(), 0);
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts[0][0].toInt(), 0);
    for (const QPointer<Row>& row : rows)
        EXPECT_FALSE(row.isNull());
}

TEST_F(ListModel, InvalidRowsAndRolesGiveNothing)
{
    model.addItem(make("only"));
    // The only role is Qt::UserRole + 1, named "data". Any other row, role or an invalid index
    // gives an invalid QVariant.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray> { { Qt::UserRole + 1, "data" } }));
    EXPECT_TRUE(model.getItem(0).isValid());
    for (int row : { -1, 1, 1000 })
        EXPECT_FALSE(model.getItem(row).isValid()) << row;
    for (int role : { int(Qt::DisplayRole), int(Qt::UserRole), Qt::UserRole + 2 })
        EXPECT_FALSE(model.data(model.index(0), role).isValid()) << role;
    EXPECT_FALSE(model.data(QModelIndex(), Qt::UserRole + 1).isValid());
}

TEST_F(ListModel, QmlReadsTheRowsAndItsGarbageCollectorLeavesThem)
{
    QList<QPointer<Row>> rows;
    for (const char* name : { "Tellis", "Corvane", "Vistel" }) {
        rows << make(name);
        model.addItem(rows.last());
    }
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("theModel"), &model);

    // The script reads the names in sorted order and checks that rows before the start or past the
    // end come back to JavaScript as undefined.
    QQmlExpression read(engine.rootContext(), nullptr,
        QStringLiteral("var names = [];"
                       "for (var i = 0; i < theModel.count; ++i) names.push(theModel.getItem(i).name);"
                       "names.join(',') + '|' + (theModel.getItem(-1) === undefined)"
                       " + (theModel.getItem(theModel.count) === undefined)"));
    EXPECT_EQ(read.evaluate().toString(), QStringLiteral("Corvane,Tellis,Vistel|truetrue"));

    // The JavaScript collector, the engine's collector, and a flush of deferred deletes together
    // make any deletion the engine scheduled happen before the checks below.
    QQmlExpression(engine.rootContext(), nullptr, QStringLiteral("gc()")).evaluate();
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<Row>& row : rows)
        EXPECT_FALSE(row.isNull()) << "the QML engine must not own the rows";

    QQmlComponent component(&engine);
    component.setData(
        "import QtQml 2.2\n"
        "Instantiator { model: theModel; delegate: QtObject { property string name: modelData.name } }",
        QUrl());
    std::unique_ptr<QObject> instantiator(component.create());
    ASSERT_TRUE(instantiator) << component.errorString().toStdString();
    // Reads each created delegate through objectAt via invokeMethod, and writes "?" where no
    // object exists.
    const auto instantiated = [&] {
        QStringList result;
        const int count = instantiator->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QObject* object = nullptr;
            QMetaObject::invokeMethod(
                instantiator.get(), "objectAt", Q_RETURN_ARG(QObject*, object), Q_ARG(int, i));
            result << (object ? object->property("name").toString() : QStringLiteral("?"));
        }
        return result;
    };
    EXPECT_EQ(instantiated(), QStringList({ "Corvane", "Tellis", "Vistel" }));
    // Stowpak sorts to row 1, and the Instantiator must pick up that insertion.
    model.addItem(make("Stowpak"));
    EXPECT_EQ(instantiated(), QStringList({ "Corvane", "Stowpak", "Tellis", "Vistel" }));
}

} // namespace
