// The hint line of the main window: the hint of every control, the hints that follow the
// File Type and the version code, clearing by labels and the background, the controls that
// leave the line alone, and the rule that an unchanged text is not written again.
#include <QTemporaryDir>
#include <QtTest>

#include "helpers/process_values.h"
#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/hint_line.h"
#include "ui/icon_box.h"
#include "ui/main_window.h"

using namespace brimlet::ui;

namespace {

// Moves the pointer over a main window and compares the text the hint line then shows. init builds
// a new window before each test and each data row, and cleanup destroys it; the tests reach it
// through w(). Tables name a control as text, controlNamed turns the name into the widget,
// moveOver and moveTo send the pointer there, and hint() reads the result. The version code
// belongs to the process and outlives the window, so init puts it back to 31 each time.
const QString kFileListHint =
    "Select File(s) to Extract (Right Mouse Button PopUp-Menu for Special Selections, Double "
    "Click to Start Extraction)";

// The table is built on each call, as its pointers belong to the window passed in. A name that is
// not in it gives a null pointer.
QWidget* controlNamed(MainWindow& w, const QString& name) {
    const QHash<QString, QWidget*> controls = {
        {"exit", w.exitButton},
        {"extract", w.extractButton},
        {"chained", w.chainedCheck},
        {"temporary", w.temporaryCheck},
        {"listingConsole", w.listingConsoleCheck},
        {"extractionConsole", w.extractionConsoleCheck},
        {"cabinetList", w.cabinetList},
        {"fileList1", w.fileList1},
        {"fileList2", w.fileList2},
        {"about", w.aboutButton},
        {"read", w.bt_readdir},
        {"fileChooser", w.fileChooser},
        {"cabDir", w.cabDir},
        {"listDir", w.listDir},
        {"extractDir", w.extractDir},
        {"cabDriveLabel", w.cabDriveLabel},
        {"cabDirLabel", w.cabDirLabel},
        {"extractDriveLabel", w.extractDriveLabel},
        {"extractDirLabel", w.extractDirLabel},
        {"fileTypeLabel", w.fileTypeLabel},
        {"fi_q", w.fi_q},
        {"li_files", w.li_files},
        {"listDriveLabel", w.listDriveLabel},
        {"listDirLabel", w.listDirLabel},
        {"li_cabs", w.li_cabs},
        {"lb_selected", w.lb_selected},
        {"hintLine", w.hintLine},
        {"cabDrive", w.cabDrive},
        {"extractDrive", w.extractDrive},
        {"listDrive", w.listDrive},
        {"fileType", w.fileType},
        {"iconBox", w.iconBox},
    };
    return controls.value(name);
}

// Counts the paints of the hint line, and those of the window under it (an emptied line
// is repainted by the window).
class PaintCounter : public QObject {
public:
    // Qt drops an event filter by itself when the filter object is destroyed, so a counter may go
    // before the window it watches.
    explicit PaintCounter(MainWindow& w) : line_(w.hintLine), window_(&w) {
        line_->installEventFilter(this);
        window_->installEventFilter(this);
    }
    int count = 0;

protected:
    // Returning false lets each event go on to its widget; the counter only watches.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint)
            return false;
        // The strip takes the rows of the line over the full width of the window, since the line
        // changes its width with its text and the old text may have reached further than the new.
        const QRect strip(0, line_->y(), window_->width(), line_->height());
        // One change can raise the count twice, once for the line and once for the window, so the
        // tests only tell zero from more than zero.
        if (o == line_ || static_cast<QPaintEvent*>(e)->region().intersects(strip))
            ++count;
        return false;
    }

private:
    QWidget* line_;
    QWidget* window_;
};

}  // namespace

class TestHintLine : public QObject {
    Q_OBJECT

    testsupport::TempDriveC home_{"Z=/"};
    std::unique_ptr<MainWindow> w_;

    MainWindow& w() { return *w_; }

    // A real pointer move on the window: Qt finds the widget under the point. Qt drops a
    // move to the point the pointer is already at, so such a move goes one pixel further.
    QPoint lastGlobal_;
    // Compares in global coordinates, because lastGlobal_ is kept from test to test while the
    // window is replaced: a new window may open under a pointer that has not moved. A second call
    // in a row for 148, 200 in the same window goes to 149, 201. The window must have been shown,
    // since windowHandle() is null before that.
    void moveTo(QPoint windowPos) {
        if (w().mapToGlobal(windowPos) == lastGlobal_)
            windowPos += QPoint(1, 1);
        lastGlobal_ = w().mapToGlobal(windowPos);
        QTest::mouseMove(w().windowHandle(), windowPos);
    }
    void moveOver(QWidget* control, QPoint offset = QPoint(5, 5)) {
        moveTo(control->mapTo(&w(), offset));
    }
    QString hint() { return w().hintLine->text(); }

private slots:
    void init() {
        w_ = std::make_unique<MainWindow>();
        w().fileType->addItems({"Cabinet File", "Cabinet Listfile"});
        w().fileType->setCurrentIndex(0);
        w().Load();
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        brimlet::helpers::Process().WinVersionCode = 31;
    }

    void cleanup() { w_.reset(); }

    // File type 0 is a cabinet file and 1 a list file. For the three directory choosers the
    // version code picks the ending: 95 gives Explorer, while 31, 30 and 0 give File List. The
    // texts are compared letter for letter.
    void hintOfEachControl_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<int>("winVersion");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Exit") << "exit" << 0 << 31 << "Exit Brimlet";
        QTest::newRow("Extract") << "extract" << 0 << 31 << "Extract Selected File(s)";
        QTest::newRow("chained") << "chained" << 0 << 31 << "Include all Chained CAB Files";
        QTest::newRow("temporary") << "temporary" << 0 << 31 << "Create Temporary List File only";
        QTest::newRow("listing console")
            << "listingConsole" << 0 << 31 << "Show DOS-Window while Reading Direactory";
        QTest::newRow("extraction console")
            << "extractionConsole" << 0 << 31 << "Show DOS-Window while Running Extract";
        QTest::newRow("cabinet list")
            << "cabinetList" << 0 << 31 << "Select all Files of this Cabinet";
        QTest::newRow("file list 1") << "fileList1" << 0 << 31 << kFileListHint;
        QTest::newRow("file list 2") << "fileList2" << 0 << 31 << kFileListHint;
        QTest::newRow("About") << "about" << 0 << 31
                               << "Show some Info about " + brimlet::helpers::DisplayName() + "...";
        QTest::newRow("Read, cabinet file") << "read" << 0 << 31 << "Create List File";
        QTest::newRow("Read, list file") << "read" << 1 << 31 << "Show File(s) in List File";
        QTest::newRow("file chooser, cabinet file")
            << "fileChooser" << 0 << 31
            << "Select CAB File to Create List File (Double Click for Read)";
        QTest::newRow("file chooser, list file")
            << "fileChooser" << 1 << 31
            << "Select List File (*.CAF = Chained CABs; *.CCF = Single CAB) to Extract from "
               "(Double Click for Read)";
        QTest::newRow("cabinet directory, 95")
            << "cabDir" << 0 << 95 << "Select CAB Directory (Right Mouse Button to Open Explorer)";
        QTest::newRow("cabinet directory, 31")
            << "cabDir" << 0 << 31 << "Select CAB Directory (Right Mouse Button to Open File List)";
        QTest::newRow("list-file directory, 95")
            << "listDir" << 1 << 95
            << "Select List File Directory (Right Mouse Button to Open Explorer)";
        QTest::newRow("list-file directory, 30")
            << "listDir" << 1 << 30
            << "Select List File Directory (Right Mouse Button to Open File List)";
        QTest::newRow("extract-to directory, 95")
            << "extractDir" << 0 << 95
            << "Select Directory to Extract to (Right Mouse Button to Open Explorer)";
        QTest::newRow("extract-to directory, 0")
            << "extractDir" << 0 << 0
            << "Select Directory to Extract to (Right Mouse Button to Open File List)";
    }

    void hintOfEachControl() {
        QFETCH(QString, control);
        QFETCH(int, fileType);
        QFETCH(int, winVersion);
        QFETCH(QString, expected);

        QWidget* c = controlNamed(w(), control);
        QVERIFY(c);
        // The second file list starts hidden and shares its place with the first; without show and
        // raise the pointer would land on the first list. Controls that start disabled would empty
        // the line instead of giving a hint.
        c->setEnabled(true);
        c->show();
        c->raise();
        w().fileType->setCurrentIndex(fileType);
        brimlet::helpers::Process().WinVersionCode = winVersion;
        // A known text beforehand, so that the expected one can only come from the move.
        ShowHint(w(), "previous");

        moveOver(c);
        QCOMPARE(hint(), expected);
        // The line grows with its text (the window's edge cuts it off).
        QVERIFY(w().hintLine->width() >= w().hintLine->fontMetrics().horizontalAdvance(expected));
    }

    // Labels, enabled or not, the window's background and disabled controls empty the line.
    void clearing_data() {
        QTest::addColumn<QString>("control");  // empty: a point of the background
        QTest::addColumn<QPoint>("point");     // window pixels, for the background
        QTest::addColumn<bool>("enabled");

        for (const char* label :
             {"cabDriveLabel", "cabDirLabel", "extractDriveLabel", "extractDirLabel",
              "fileTypeLabel", "fi_q", "li_files", "listDriveLabel", "listDirLabel", "li_cabs",
              "lb_selected", "hintLine"}) {
            QTest::newRow(label) << label << QPoint() << true;
            QTest::newRow(qPrintable(QString(label) + ", disabled")) << label << QPoint() << false;
        }
        QTest::newRow("background") << "" << QPoint(148, 200) << true;
        // The separator and the icon's shadow are painted on the window and are no widgets, so the
        // pointer meets the background there.
        QTest::newRow("separator line") << "" << QPoint(300, MainWindow::separatorGreyY()) << true;
        QTest::newRow("icon shadow") << "" << MainWindow::iconShadowRect().bottomRight() << true;
        QTest::newRow("disabled Extract button") << "extract" << QPoint() << false;
        QTest::newRow("disabled file list") << "fileList1" << QPoint() << false;
        QTest::newRow("disabled directory chooser") << "cabDir" << QPoint() << false;
    }

    void clearing() {
        QFETCH(QString, control);
        QFETCH(QPoint, point);
        QFETCH(bool, enabled);

        ShowHint(w(), "Exit Brimlet");
        if (control.isEmpty()) {
            // A widget under the point would make this a test of that widget, so a change of the
            // layout that covers the point fails here first.
            QVERIFY(!w().childAt(point));
            moveTo(point);
        } else {
            QWidget* c = controlNamed(w(), control);
            if (control == "hintLine")
                ShowHint(w(), "Exit Brimlet (a text long enough to reach over)");
            c->setEnabled(enabled);
            moveOver(c, QPoint(2, 2));
        }
        QCOMPARE(hint(), QString());
    }

    // The drive choosers, the File Type box and the icon box keep the previous text, also
    // with a button held; so does leaving a control.
    void leftAlone_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("buttonHeld");
        for (const char* name : {"cabDrive", "extractDrive", "listDrive", "fileType", "iconBox"}) {
            QTest::newRow(name) << name << true << false;
            QTest::newRow(qPrintable(QString(name) + ", disabled")) << name << false << false;
            QTest::newRow(qPrintable(QString(name) + ", button held")) << name << false << true;
        }
    }

    void leftAlone() {
        QFETCH(QString, control);
        QFETCH(bool, enabled);
        QFETCH(bool, buttonHeld);

        QWidget* c = controlNamed(w(), control);
        c->setEnabled(enabled);
        // The pointer comes from the Exit button, so the test also covers leaving a control:
        // neither the way out nor the arrival may change the text.
        moveOver(w().exitButton);
        QCOMPARE(hint(), QString("Exit Brimlet"));
        if (buttonHeld) {
            // This event goes straight to the control and not through the pointer's position. For
            // a move the button argument is NoButton; the held button is in the buttons argument.
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), c->mapToGlobal(QPointF(3, 3)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c, &move);
        } else {
            moveOver(c);
        }
        QCOMPARE(hint(), QString("Exit Brimlet"));
    }

    // Moves with a button held show hints too; they reach an item view's viewport.
    void buttonHeld() {
        w().fileList1->setEnabled(true);
        // Qt delivers the pointer events of an item view to its viewport, a child widget, so the
        // hint has to be found through the list that owns it.
        QWidget* viewport = w().fileList1->viewport();
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), viewport->mapToGlobal(QPointF(4, 4)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(hint(), kFileListHint);
    }

    // The composed hints read the File Type and the version code at each move.
    void composedHintsFollowTheirSource() {
        w().bt_readdir->setEnabled(true);
        moveOver(w().bt_readdir);
        QCOMPARE(hint(), QString("Create List File"));
        w().fileType->setCurrentIndex(1);
        // The moves over this button go to 5, 5, then 6, 6 and 7, 7: each is a new point, so Qt
        // delivers it.
        moveOver(w().bt_readdir, QPoint(6, 6));
        QCOMPARE(hint(), QString("Show File(s) in List File"));

        // A File Type that is neither 0 nor 1 has no hint: the line keeps its text.
        w().fileType->setCurrentIndex(-1);
        moveOver(w().bt_readdir, QPoint(7, 7));
        QCOMPARE(hint(), QString("Show File(s) in List File"));
        // The chooser's hint depends on the File Type too, and it has to be enabled, or the line
        // would be emptied and not kept.
        w().fileChooser->setEnabled(true);
        moveOver(w().fileChooser);
        QCOMPARE(hint(), QString("Show File(s) in List File"));

        moveOver(w().listDir);
        QCOMPARE(hint(),
                 QString("Select List File Directory (Right Mouse Button to Open File List)"));
        brimlet::helpers::Process().WinVersionCode = 95;
        moveOver(w().listDir, QPoint(6, 6));
        QCOMPARE(hint(),
                 QString("Select List File Directory (Right Mouse Button to Open Explorer)"));
    }

    void unchangedTextIsNotWrittenAgain() {
        PaintCounter paints(w());
        moveOver(w().exitButton);
        QCOMPARE(hint(), QString("Exit Brimlet"));
        // A repaint is only scheduled when the text changes; the events have to be processed
        // before the count means anything.
        QCoreApplication::processEvents();
        // Shows that the counter does see paints; without this the zeros below could come from a
        // counter that sees nothing.
        QVERIFY(paints.count > 0);

        paints.count = 0;
        const QSize size = w().hintLine->size();
        // Five moves, at x = 6, 9, 12, 15 and 18, all on the Exit button and so all asking for the
        // text that is already there.
        for (int x = 6; x < 20; x += 3)
            moveOver(w().exitButton, QPoint(x, 8));
        ShowHint(w(), "Exit Brimlet");
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
        QCOMPARE(w().hintLine->size(), size);

        moveTo(QPoint(148, 200));  // background
        QCoreApplication::processEvents();
        QVERIFY(paints.count > 0);
        paints.count = 0;
        moveTo(QPoint(149, 230));
        QCoreApplication::processEvents();
        QCOMPARE(paints.count, 0);
    }

    // A job's text stays while the window is disabled and after, until a hint, a label or
    // the background replaces it; the icon box does not.
    void jobTextStays() {
        // Enabled on its own, the button is then disabled only through the window. In an enabled
        // window each of the three moves would change the line: the first to a hint, the other two
        // to nothing.
        w().extractButton->setEnabled(true);
        ShowHint(w(), "Extracting...");
        w().setEnabled(false);
        moveOver(w().extractButton);
        moveOver(w().fi_q);
        moveTo(QPoint(148, 200));
        QCOMPARE(hint(), QString("Extracting..."));

        w().setEnabled(true);
        moveOver(w().iconBox);
        moveOver(w().listDrive);
        QCOMPARE(hint(), QString("Extracting..."));
        moveOver(w().extractButton);
        QCOMPARE(hint(), QString("Extract Selected File(s)"));
        ShowHint(w(), "Creating CAB List File...");
        moveOver(w().li_cabs);
        QCOMPARE(hint(), QString());
    }

    // init sends no pointer move, so this is the text the window starts with. It differs from the
    // empty text that a label or the background leaves.
    void startsWithThreeBlanks() { QCOMPARE(hint(), QString("   ")); }
};

QTEST_MAIN(TestHintLine)
#include "test_hint_line.moc"
