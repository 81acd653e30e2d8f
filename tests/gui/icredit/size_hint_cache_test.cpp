// Fitting columns with each distinct cell measured once gives the widths of measuring every
// cell, and the view keeps its own delegate.
#include "gui_test_main.h"
#include "size_hint_cache.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <functional>

namespace {

using Fill = std::function<void(QTreeWidget&)>;

// The tree has three columns, is filled by fill, and is optionally measured through a
// SizeHintCache. It returns each column's width after resizeColumnToContents. The cache lives in
// the optional until the function returns, so it is in place for every resize.
QList<int> fittedWidths(const Fill& fill, bool measuredOnce) {
    QTreeWidget view;
    view.setColumnCount(3);
    view.setIconSize(QSize(16, 16));
    // Each width as fitted: no header wider than the cells, no last column filling the view.
    view.setHeaderHidden(true);
    view.header()->setStretchLastSection(false);
    fill(view);
    std::optional<SizeHintCache> measured;
    if (measuredOnce)
        measured.emplace(&view);
    QList<int> widths;
    for (int column = 0; column < view.columnCount(); ++column) {
        view.resizeColumnToContents(column);
        widths << view.columnWidth(column);
    }
    return widths;
}

// The pixmap is filled with one color, so two calls with the same size and color give equal icons.
QIcon square(int size, Qt::GlobalColor color) {
    QPixmap pixmap(size, size);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Many rows of a few equal cells, the given row put among them.
Fill manyRowsAnd(const std::function<void(QTreeWidgetItem*)>& special, int at) {
    // This builds 300 equal rows with a red icon in column 0. Only the row at index at is passed
    // to special. With a no-op special every cell of a column is equal.
    return [special, at](QTreeWidget& view) {
        const QIcon icon = square(16, Qt::red);
        for (int i = 0; i < 300; ++i) {
            auto* row = new QTreeWidgetItem(&view, QStringList{"state", "REG_SZ", "name"});
            row->setIcon(0, icon);
            if (i == at)
                special(row);
        }
    };
}

} // namespace

// Declaring Fill as a metatype lets it be a QTest data column.
Q_DECLARE_METATYPE(Fill)

class SizeHintCacheTest : public QObject {
    Q_OBJECT

private slots:
    // Each row makes row 150 differ in one cell: its text, a tripled font size, a check box, an
    // icon, or an explicit size hint. Unless that cell is measured on its own, its column would
    // get the width of the equal cells.
    void cellsOfOtherDataAreMeasuredOnTheirOwn_data() {
        QTest::addColumn<Fill>("fill");
        QTest::newRow("equal cells") << manyRowsAnd([](QTreeWidgetItem*) {}, 0);
        QTest::newRow("a longer text")
            << manyRowsAnd([](QTreeWidgetItem* row) { row->setText(1, "REG_EXPAND_SZ"); }, 150);
        QTest::newRow("a larger font") << manyRowsAnd(
            [](QTreeWidgetItem* row) {
                QFont font = row->font(1);
                font.setPointSize(font.pointSize() * 3);
                row->setFont(1, font);
            },
            150);
        QTest::newRow("a check box")
            << manyRowsAnd([](QTreeWidgetItem* row) { row->setCheckState(2, Qt::Checked); }, 150);
        QTest::newRow("an icon among none") << manyRowsAnd(
            [](QTreeWidgetItem* row) { row->setIcon(2, square(16, Qt::blue)); }, 150);
        QTest::newRow("a size of its own")
            << manyRowsAnd([](QTreeWidgetItem* row) { row->setSizeHint(0, QSize(400, 20)); }, 150);
    }
    // The widths measured with the cache must equal those measured without it, column by column.
    void cellsOfOtherDataAreMeasuredOnTheirOwn() {
        QFETCH(Fill, fill);
        const QList<int> everyCell = fittedWidths(fill, false);
        QCOMPARE(fittedWidths(fill, true), everyCell);
    }

    // While the cache exists, it is the view's delegate and gives the same size hint as the
    // original. When it goes out of scope, the original delegate is restored.
    void theViewGetsItsDelegateBack() {
        QTreeWidget view;
        QAbstractItemDelegate* own = view.itemDelegate();
        new QTreeWidgetItem(&view, QStringList{"a"});
        {
            SizeHintCache measured(&view);
            QVERIFY(view.itemDelegate() == &measured);
            QCOMPARE(measured.sizeHint(QStyleOptionViewItem(), view.model()->index(0, 0)),
                     own->sizeHint(QStyleOptionViewItem(), view.model()->index(0, 0)));
        }
        QCOMPARE(view.itemDelegate(), own);
    }
};

TAVREL_GUI_TEST_MAIN(SizeHintCacheTest)
#include "size_hint_cache_test.moc"
