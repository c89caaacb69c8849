// The catalogue list works out row positions from row numbers. It must lay out, scroll and
// move its caret exactly as Qt's own list view does in list mode with uniform item sizes and
// scrolling per item, so each case runs both side by side, with the same rows and size, and
// compares them after every step.
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QtTest>

#include "ui/catalogue_list_view.h"

using brimlet::ui::CatalogueListView;

namespace {

struct Pair {
    CatalogueListView ours{CatalogueListView::Selection::Simple};
    QStringListModel names;
    QListView qt;

    Pair(int rows, int height) {
        QStringList list;
        ours.catalogue().beginBulkChange();
        for (int i = 0; i < rows; ++i) {
            const QString name = QStringLiteral("DIR%1\\name%2.txt").arg(i % 7).arg(i);
            ours.rows().append(name, i % 3);
            list << name;
        }
        ours.catalogue().endBulkChange();
        names.setStringList(list);
        qt.setModel(&names);
        qt.setUniformItemSizes(true);
        qt.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        qt.setSelectionMode(QAbstractItemView::NoSelection);
        for (QAbstractItemView* view :
             {static_cast<QAbstractItemView*>(&ours), static_cast<QAbstractItemView*>(&qt)}) {
            view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            view->setFocusPolicy(Qt::NoFocus);  // a view given the focus takes a caret row
            view->resize(160, height);
            view->show();
        }
        settle();
    }
    // A scroll bar shows or hides a turn of the event loop after its range changed.
    static void settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    int ourTop() const { return ours.verticalScrollBar()->value(); }
    int qtTop() const { return qt.verticalScrollBar()->value(); }
    QModelIndex ourIndex(int row) const { return ours.catalogue().index(row); }
    QModelIndex qtIndex(int row) const { return names.index(row); }
};

// What the view paints while it has the focus (the caret row is framed then).
QImage paintedWithFocus(QAbstractItemView& view) {
    view.activateWindow();
    view.setFocus();
    QCoreApplication::processEvents();
    return view.viewport()->grab().toImage();
}

// Compares what the two views show: the scroll bar and, for the rows around the viewport,
// where each row lies and which row a point falls on.
void compareViews(Pair& p, const char* step) {
    const QScrollBar& a = *p.ours.verticalScrollBar();
    const QScrollBar& b = *p.qt.verticalScrollBar();
    // The page step counts only where there is something to scroll.
    QVERIFY2(a.value() == b.value() && a.maximum() == b.maximum() &&
                 (b.maximum() == 0 || a.pageStep() == b.pageStep()),
             qPrintable(QStringLiteral("%1: ours %2 of %3 page %4, Qt %5 of %6 page %7")
                            .arg(step)
                            .arg(a.value())
                            .arg(a.maximum())
                            .arg(a.pageStep())
                            .arg(b.value())
                            .arg(b.maximum())
                            .arg(b.pageStep())));
    QCOMPARE(p.ours.currentIndex().row(), p.qt.currentIndex().row());
    const int rows = p.ours.rows().size();
    for (int row = std::max(0, a.value() - 2); row < std::min(rows, a.value() + 20); ++row)
        QCOMPARE(p.ours.visualRect(p.ourIndex(row)), p.qt.visualRect(p.qtIndex(row)));
    // And they paint the same pixels, the caret row's frame included (no row is selected).
    const QImage ours = paintedWithFocus(p.ours);
    QVERIFY(p.ours.hasFocus());
    const QImage qt = paintedWithFocus(p.qt);
    QVERIFY(p.qt.hasFocus());
    QCOMPARE(ours, qt);
    for (int y = -1; y < p.ours.viewport()->height() + 20; y += 5) {
        for (int x : {-1, 0, 80, p.ours.viewport()->width() - 1, p.ours.viewport()->width()})
            QCOMPARE(p.ours.indexAt(QPoint(x, y)).row(), p.qt.indexAt(QPoint(x, y)).row());
    }
}

// The lists each case is run on: rows, and the views' height.
void listSizes() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("height");
    QTest::newRow("empty") << 0 << 120;
    QTest::newRow("one row") << 1 << 120;
    QTest::newRow("all rows fit") << 5 << 120;
    QTest::newRow("just more than fit") << 9 << 120;
    QTest::newRow("many rows") << 500 << 120;
    QTest::newRow("many rows, odd height") << 500 << 147;
    QTest::newRow("room for two rows") << 40 << 36;
    QTest::newRow("less than a row") << 40 << 12;
}

}  // namespace

class TestCatalogueListView : public QObject {
    Q_OBJECT

private slots:
    void sameGeometryAsQtsListView_data() { listSizes(); }
    void sameGeometryAsQtsListView() {
        QFETCH(int, rows);
        QFETCH(int, height);
        Pair p(rows, height);
        QCOMPARE(p.ours.viewport()->size(), p.qt.viewport()->size());
        compareViews(p, "shown");
        if (rows == 0)
            return;
        const int last = rows - 1;
        const std::pair<QAbstractItemView::ScrollHint, const char*> hints[] = {
            {QAbstractItemView::EnsureVisible, "EnsureVisible"},
            {QAbstractItemView::PositionAtTop, "PositionAtTop"},
            {QAbstractItemView::PositionAtBottom, "PositionAtBottom"},
            {QAbstractItemView::PositionAtCenter, "PositionAtCenter"}};
        for (int from : {0, rows / 2, last}) {
            for (const auto& [hint, name] : hints) {
                for (int row : {0, 1, rows / 3, rows / 2, last - 1, last}) {
                    if (row < 0 || row >= rows)
                        continue;
                    p.ours.verticalScrollBar()->setValue(from);
                    p.qt.verticalScrollBar()->setValue(from);
                    p.ours.scrollTo(p.ourIndex(row), hint);
                    p.qt.scrollTo(p.qtIndex(row), hint);
                    compareViews(p, qPrintable(QStringLiteral("from top %1, %2 of row %3")
                                                   .arg(from)
                                                   .arg(name)
                                                   .arg(row)));
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }
    }

    void caretMovesAsInQtsListView_data() { listSizes(); }
    void caretMovesAsInQtsListView() {
        QFETCH(int, rows);
        QFETCH(int, height);
        Pair p(rows, height);
        p.ours.setCaretRow(0);
        p.qt.setCurrentIndex(p.qtIndex(0));
        const std::pair<Qt::Key, const char*> keys[] = {
            {Qt::Key_Down, "Down"},         {Qt::Key_Down, "Down"},
            {Qt::Key_PageDown, "PageDown"}, {Qt::Key_PageDown, "PageDown"},
            {Qt::Key_Left, "Left"},         {Qt::Key_Right, "Right"},
            {Qt::Key_PageDown, "PageDown"}, {Qt::Key_End, "End"},
            {Qt::Key_Down, "Down"},         {Qt::Key_PageDown, "PageDown"},
            {Qt::Key_PageUp, "PageUp"},     {Qt::Key_Up, "Up"},
            {Qt::Key_PageUp, "PageUp"},     {Qt::Key_PageUp, "PageUp"},
            {Qt::Key_Home, "Home"},         {Qt::Key_Up, "Up"},
            {Qt::Key_PageUp, "PageUp"},     {Qt::Key_PageDown, "PageDown"}};
        QString done;
        for (const auto& [key, name] : keys) {
            QTest::keyClick(&p.ours, key);
            QTest::keyClick(&p.qt, key);
            done += QStringLiteral(" ") + name;
            compareViews(p, qPrintable(done));
            if (QTest::currentTestFailed())
                return;
        }
    }

    void rowsReplacedKeepNothingOfTheOldOnes() {
        Pair p(500, 120);
        p.ours.setTopRow(400);
        p.qt.scrollTo(p.qtIndex(400), QAbstractItemView::PositionAtTop);
        compareViews(p, "row 400 at the top");
        // A shorter list: the scroll bar's range is the new list's at once, before the view
        // has had a turn of the event loop.
        QStringList shorter;
        p.ours.catalogue().beginBulkChange();
        p.ours.rows().clear();
        for (int i = 0; i < 20; ++i) {
            p.ours.rows().append(QStringLiteral("f%1").arg(i), 0);
            shorter << QStringLiteral("f%1").arg(i);
        }
        p.ours.catalogue().endBulkChange();
        p.names.setStringList(shorter);
        Pair::settle();
        p.ours.setTopRow(19);
        p.qt.scrollTo(p.qtIndex(19), QAbstractItemView::PositionAtTop);
        compareViews(p, "replaced, row 19 at the top");
        QCOMPARE(p.ours.topRow(), 20 - p.ours.verticalScrollBar()->pageStep());
    }
};

QTEST_MAIN(TestCatalogueListView)
#include "test_catalogue_list_view.moc"
