// The main window's controls: start states, captions, tab order, access keys, Enter on a
// focused button and the default button, and the frames drawn around the choosers and lists.
#include <QTemporaryDir>
#include <QtTest>

#include "platform/dos_drives.h"
#include "support/app_fixture.h"
#include "ui/app_icon.h"
#include "ui/control_states.h"
#include "ui/frame_painter.h"
#include "ui/icon_box.h"
#include "ui/main_window.h"

using namespace brimlet::ui;

namespace {

// Checks the main window's controls, keys and drawing, with a new window or a bare canvas in each
// test. The tests of access keys and Enter first call showUsable, since a disabled control takes
// no focus and key handling needs an active window. The frame tests read an image of the window or
// canvas and compare single pixels with kGrey and kWhite. They use widget coordinates as image
// coordinates, so they count on one image pixel for each window pixel.
QColor pixelAt(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// A sunken frame, style 1, has grey above and to the left and white below and to the right; a
// raised one, style 2, swaps the two.
const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    testsupport::TempDriveC home_{"Z=/"};

    // Every control enabled (so access keys and Enter can act), the window shown and active.
    static bool showUsable(MainWindow& w) {
        for (QWidget* c : w.findChildren<QWidget*>())
            c->setEnabled(true);
        w.show();
        w.activateWindow();
        // False when the window does not become active in time; callers stop there, as focus and
        // key results would mean nothing.
        return QTest::qWaitForWindowActive(&w);
    }

private slots:
    void startStates() {
        MainWindow w;
        const QList<QWidget*> enabled = {
            w.fileTypeLabel, w.fileType,    w.listDriveLabel, w.listDrive,   w.listDirLabel,
            w.listDir,       w.aboutButton, w.exitButton,     w.lb_selected, w.hintLine};
        const QList<QWidget*> disabled = {w.cabDriveLabel,
                                          w.cabDrive,
                                          w.cabDirLabel,
                                          w.cabDir,
                                          w.extractDriveLabel,
                                          w.extractDrive,
                                          w.extractDirLabel,
                                          w.extractDir,
                                          w.fi_q,
                                          w.fileChooser,
                                          w.li_files,
                                          w.fileList1,
                                          w.fileList2,
                                          w.li_cabs,
                                          w.cabinetList,
                                          w.iconBox,
                                          w.chainedCheck,
                                          w.temporaryCheck,
                                          w.listingConsoleCheck,
                                          w.bt_readdir,
                                          w.extractButton,
                                          w.extractionConsoleCheck};
        for (QWidget* c : enabled)
            QVERIFY2(c->isEnabled(), qPrintable(c->metaObject()->className()));
        for (QWidget* c : disabled)
            QVERIFY(!c->isEnabled());
        // isHidden tells whether the widget itself was hidden. isVisible would be false for both
        // lists, because the window has not been shown.
        QVERIFY(w.fileList2->isHidden());
        QVERIFY(!w.fileList1->isHidden());
        QVERIFY(!w.chainedCheck->isChecked());
        QCOMPARE(w.hintLine->text(), QString("   "));
        QCOMPARE(w.iconBox->focusPolicy(), Qt::NoFocus);
    }

    void captions() {
        MainWindow w;
        // The letter after & is the access key. The letters are all different here, and F and C in
        // the two captions below are different again; a repeated letter would make Alt with that
        // letter ambiguous.
        const QList<QPair<QString, QString>> expected = {
            {w.cabDriveLabel->text(), "CAB Files Dri&ve:"},
            {w.cabDirLabel->text(), "CAB Files Director&y:"},
            {w.extractDriveLabel->text(), "Extract to &Drive:"},
            {w.extractDirLabel->text(), "Extract to Direct&ory:"},
            {w.fileTypeLabel->text(), "File &Type:"},
            {w.fi_q->text(), "C&AB Files:"},
            {w.listDriveLabel->text(), "&List Files Drive:"},
            {w.listDirLabel->text(), "Li&st Files Directory:"},
            {w.chainedCheck->text(), "Incl. Chained CA&Bs"},
            {w.temporaryCheck->text(), "Te&mporary List File"},
            {w.listingConsoleCheck->text(), "Show DOS-&Window"},
            {w.bt_readdir->text(), "&Read CAB Directory"},
            {w.aboutButton->text(), "Abo&ut..."},
            {w.extractButton->text(), "&Extract File(s)"},
            {w.extractionConsoleCheck->text(), "S&how DOS-Window"},
            {w.exitButton->text(), "E&xit"},
        };
        for (const auto& [got, want] : expected)
            QCOMPARE(got, want);
        QVERIFY(w.li_files->text().endsWith(" &File(s) in Cabinet:"));
        QVERIFY(w.li_cabs->text().endsWith(" &Cabinet(s):"));
    }

    void geometry() {
        MainWindow w;
        QCOMPARE(w.size(), QSize(571, 398));
        // The columns start at 9, 153 and 297, each 134 wide, so 10 pixels lie between them: 153 +
        // 134 = 287, and the next starts at 297. The frames take one pixel on each side of that
        // gap.
        QCOMPARE(w.fileList1->geometry(), QRect(153, 181, 134, 184));
        QCOMPARE(w.cabinetList->geometry(), QRect(297, 181, 134, 184));
        QCOMPARE(w.cabDir->geometry(), QRect(9, 67, 134, 92));
        QCOMPARE(w.exitButton->geometry(), QRect(441, 340, 121, 24));
        // Every control lies inside the window.
        for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Direct children only: geometry() counts from the parent, so a deeper widget's
            // rectangle cannot be held against the window's.
            QVERIFY2(w.rect().contains(c->geometry()),
                     qPrintable(QString("%1 %2").arg(c->metaObject()->className(),
                                                     c->property("text").toString())));
        }
        w.Load();
        QCOMPARE(w.fileList2->geometry(), w.fileList1->geometry());
    }

    // The window is not shown: the focus chain exists without that, so the order can include
    // fileList2, which is hidden, and controls that are still disabled.
    void tabOrder() {
        MainWindow w;
        const QList<QWidget*> order = {w.fileType,      w.fileChooser,    w.cabDrive,
                                       w.cabDir,        w.listDrive,      w.listDir,
                                       w.chainedCheck,  w.temporaryCheck, w.listingConsoleCheck,
                                       w.bt_readdir,    w.extractDrive,   w.extractDir,
                                       w.fileList1,     w.cabinetList,    w.extractionConsoleCheck,
                                       w.extractButton, w.exitButton,     w.aboutButton,
                                       w.fileList2};
        // The next widget in the focus chain that takes the focus by Tab.
        auto nextTabStop = [](QWidget* from) {
            // The step comes before the test, or a control that takes Tab would give itself back.
            // Labels and inner widgets without the Tab flag are passed over. The chain is a ring,
            // so the loop ends as long as one widget takes Tab.
            do {
                from = from->nextInFocusChain();
            } while (!(from->focusPolicy() & Qt::TabFocus));
            return from;
        };
        for (qsizetype i = 1; i < order.size(); ++i)
            QCOMPARE(nextTabStop(order[i - 1]), order[i]);
    }

    void accessKeysMoveFocus() {
        MainWindow w;
        // Enable the controls so their access keys can act.
        QVERIFY(showUsable(w));
        // These letters stand in the captions of labels and not on the controls themselves, so the
        // focus has to pass from the label to the control it names.
        const QList<QPair<char, QWidget*>> keys = {{'T', w.fileType},    {'V', w.cabDrive},
                                                   {'A', w.fileChooser}, {'C', w.cabinetList},
                                                   {'F', w.fileList1},   {'S', w.listDir}};
        for (const auto& [key, target] : keys) {
            QTest::keyClick(&w, key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }

    void enterPressesTheDefaultButton() {
        MainWindow w;
        QVERIFY(showUsable(w));
        // Goes to 1 with the check box, to 2 with the file chooser, and stays at 2 once there is
        // no default button. The focused control must leave Enter to the window for this.
        int clicks = 0;
        connect(w.bt_readdir, &QPushButton::clicked, this, [&] { ++clicks; });
        w.setDefaultButton(w.bt_readdir);
        w.chainedCheck->setFocus();
        QTest::keyClick(w.chainedCheck, Qt::Key_Return);
        QCOMPARE(clicks, 1);
        w.fileChooser->setFocus();
        QTest::keyClick(w.fileChooser, Qt::Key_Return);
        QCOMPARE(clicks, 2);
        w.setDefaultButton(nullptr);
        QTest::keyClick(w.chainedCheck, Qt::Key_Return);
        QCOMPARE(clicks, 2);
    }

    // Enter on a focused push button presses that button, whichever button is the default
    // (as on Windows); in a file list, which does not use Enter, it presses the default.
    void enterOnAFocusedControl_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed");
        const QStringList buttons = {"read", "about", "extract", "exit"};
        // Four focused buttons with two default buttons each give eight rows. In six of them the
        // two differ, and the focused one must win.
        for (const QString& focused : buttons) {
            for (const QString& byDefault : {QString("extract"), QString("read")}) {
                QTest::addRow("%s focused, %s the default", qPrintable(focused),
                              qPrintable(byDefault))
                    << focused << byDefault << int(Qt::Key_Return) << focused;
            }
        }
        QTest::newRow("exit focused, keypad Enter") << "exit"
                                                    << "extract" << int(Qt::Key_Enter) << "exit";
        QTest::newRow("about focused, no default") << "about"
                                                   << "" << int(Qt::Key_Return) << "about";
        QTest::newRow("file list") << "file list"
                                   << "extract" << int(Qt::Key_Return) << "extract";
        QTest::newRow("file list, keypad Enter") << "file list"
                                                 << "extract" << int(Qt::Key_Enter) << "extract";
    }
    void enterOnAFocusedControl() {
        QFETCH(QString, focused);
        QFETCH(QString, defaultButton);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        MainWindow w;
        QVERIFY(showUsable(w));
        const QMap<QString, QWidget*> controls = {{"read", w.bt_readdir},
                                                  {"about", w.aboutButton},
                                                  {"extract", w.extractButton},
                                                  {"exit", w.exitButton},
                                                  {"file list", w.fileList1}};
        QStringList clicked;
        for (auto it = controls.begin(); it != controls.end(); ++it) {
            // The file list is in the map to be focused and is no push button; the cast gives null
            // and it is skipped. The lambda keeps its own copy of the name, because the iterator
            // moves on.
            if (auto* button = qobject_cast<QPushButton*>(it.value()))
                connect(button, &QPushButton::clicked, this,
                        [&clicked, name = it.key()] { clicked << name; });
        }
        w.setDefaultButton(qobject_cast<QPushButton*>(controls.value(defaultButton)));
        QWidget* target = controls.value(focused);
        target->setFocus();
        QCOMPARE(QApplication::focusWidget(), target);
        // The button that Enter is about to press, and only that one, looks like the default.
        for (auto it = controls.begin(); it != controls.end(); ++it) {
            // With the file list focused this is the button set above; with a button focused it is
            // that button, even when another was set as default.
            if (auto* button = qobject_cast<QPushButton*>(it.value()))
                QVERIFY2(button->isDefault() == (it.key() == pressed), qPrintable(it.key()));
        }
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The whole list is compared, so a press of both the focused and the default button, such
        // as exit and then extract, fails as well.
        QCOMPARE(clicked, QStringList{pressed});
    }

    // During a job the window is disabled. The cabinet and extract-to choosers, whose text
    // colour the program sets (grey while they are not usable, normal once they are), then
    // look exactly like the list-file choosers beside them: the window's disabled look.
    void choosersFollowTheDisabledWindow_data() {
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<bool>("enabledBefore");
        QTest::newRow("cabinet drive, usable before") << "cabDrive" << true;
        QTest::newRow("cabinet directory, usable before") << "cabDir" << true;
        QTest::newRow("extract-to drive, usable before") << "extractDrive" << true;
        QTest::newRow("extract-to directory, usable before") << "extractDir" << true;
        QTest::newRow("cabinet drive, grey before") << "cabDrive" << false;
        QTest::newRow("cabinet directory, grey before") << "cabDir" << false;
    }
    void choosersFollowTheDisabledWindow() {
        QFETCH(QString, chooser);
        QFETCH(bool, enabledBefore);
        MainWindow w;
        w.Load();
        const QMap<QString, QPair<QWidget*, QLabel*>> choosers = {
            {"cabDrive", {w.cabDrive, w.cabDriveLabel}},
            {"cabDir", {w.cabDir, w.cabDirLabel}},
            {"extractDrive", {w.extractDrive, w.extractDriveLabel}},
            {"extractDir", {w.extractDir, w.extractDirLabel}}};
        QVERIFY(QDir(home_.path()).mkpath("Disk 1"));  // a row that is not the current one
        // The three choosers show the same folder, so the images can differ only in look and not
        // in rows.
        for (DirectoryChooser* dir : {w.cabDir, w.extractDir, w.listDir})
            dir->setPath("C:\\");
        const auto [control, label] = choosers.value(chooser);
        // 1 enables the chooser and its label and 0 disables them. The grey case passes through
        // the usable state first, so it also covers the way back.
        EnableWithLabel(control, label, 1);
        if (!enabledBefore)
            EnableWithLabel(control, label, 0);
        QWidget* beside =
            qobject_cast<DriveChooser*>(control) ? static_cast<QWidget*>(w.listDrive) : w.listDir;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setEnabled(false);  // as a job does
        // The extract-to directory chooser is taller: its top part against the other's.
        const QImage own = control->grab().toImage(), other = beside->grab().toImage();
        // Only rows that both images have are compared, less the last 4 of the shorter one, where
        // its lower edge would meet the middle of the taller. Heights of 92 and 120 would compare
        // rows 0 to 87.
        const QRect top(0, 0, own.width(), std::min(own.height(), other.height()) - 4);
        QCOMPARE(own.copy(top), other.copy(top));
    }

    // The example frame: a control at 100, 50, 200 x 80 gets grey along row 49 (x 99..299)
    // and column 99 (y 49..129), white along column 300 (y 49..130) and row 130 (x 99..300).
    void framePixels() {
        PersistentCanvas canvas;
        canvas.resize(400, 200);
        QPalette p = canvas.palette();
        // Black is neither of the frame colours, so a pixel that stays black was not drawn on.
        // autoFillBackground makes the canvas paint it.
        p.setColor(QPalette::Window, Qt::black);
        canvas.setPalette(p);
        canvas.setAutoFillBackground(true);
        QWidget control(&canvas);
        // Covers x 100 to 299 and y 50 to 129, so 300 and 130 are the first column and row outside
        // it. The corners at 300, 49 and 99, 130 belong to the white lines.
        control.setGeometry(100, 50, 200, 80);
        DrawFrame3D(&control, 1);
        const QImage img = canvas.grab().toImage();
        for (int x = 99; x <= 299; ++x)
            QCOMPARE(pixelAt(img, x, 49), kGrey);
        for (int y = 49; y <= 129; ++y)
            QCOMPARE(pixelAt(img, 99, y), kGrey);
        for (int y = 49; y <= 130; ++y)
            QCOMPARE(pixelAt(img, 300, y), kWhite);
        for (int x = 99; x <= 300; ++x)
            QCOMPARE(pixelAt(img, x, 130), kWhite);
        // Nothing beyond the lines.
        QCOMPARE(pixelAt(img, 301, 49), QColor(Qt::black));
        QCOMPARE(pixelAt(img, 98, 130), QColor(Qt::black));
        QCOMPARE(pixelAt(img, 99, 131), QColor(Qt::black));
    }

    void frameStyles() {
        PersistentCanvas canvas;
        canvas.resize(100, 100);
        QWidget raised(&canvas), none(&canvas);
        raised.setGeometry(10, 10, 20, 20);
        none.setGeometry(60, 60, 20, 20);
        DrawFrame3D(&raised, 2);
        DrawFrame3D(&none, 0);
        // The kept image is read directly, not a grab: it is transparent where nothing was drawn,
        // so alpha 0 at 59, 59 shows that style 0 draws no line. A grab would show the background
        // there.
        const QImage& img = canvas.canvas();
        QCOMPARE(img.pixelColor(9, 9), kWhite);
        QCOMPARE(img.pixelColor(30, 30), kGrey);
        QCOMPARE(img.pixelColor(59, 59).alpha(), 0);
    }

    void mainWindowFramesPersist() {
        MainWindow w;
        w.Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Hide and show again: the frames come back from the kept image.
        w.hide();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage img = w.grab().toImage();
        for (QWidget* c : std::initializer_list<QWidget*>{w.fileList1, w.cabinetList, w.listDir,
                                                          w.cabDrive, w.extractDir}) {
            // right() and bottom() are the last pixels inside, so + 1 is the first outside. For
            // fileList1 at 153, 181 and 134 x 184 the points are 152, 180 and 152, 364 in grey,
            // 287, 180 and 287, 365 in white.
            const QRect g = c->geometry();
            QCOMPARE(pixelAt(img, g.left() - 1, g.top() - 1), kGrey);
            QCOMPARE(pixelAt(img, g.left() - 1, g.bottom()), kGrey);
            QCOMPARE(pixelAt(img, g.right() + 1, g.top() - 1), kWhite);
            QCOMPARE(pixelAt(img, g.right() + 1, g.bottom() + 1), kWhite);
        }
        // The etched separator and the icon's shadow.
        QCOMPARE(pixelAt(img, 200, MainWindow::separatorGreyY()), kGrey);
        QCOMPARE(pixelAt(img, 200, MainWindow::separatorWhiteY()), kWhite);
        const QRect shadow = MainWindow::iconShadowRect();
        QCOMPARE(pixelAt(img, shadow.right(), shadow.bottom()), kGrey);
        QCOMPARE(pixelAt(img, w.iconBox->x() + 1, w.iconBox->y() + 1), kWhite);
        // The icon keeps its colours although the box is disabled.
        const QImage icon = AppIconPixmap(32).toImage();
        // Every third pixel each way, 11 x 11 points. Pixels that are not fully opaque are mixed
        // with what lies behind them, so they are left out.
        for (int y = 0; y < 32; y += 3) {
            for (int x = 0; x < 32; x += 3) {
                if (icon.pixelColor(x, y).alpha() < 255)
                    continue;
                QCOMPARE(pixelAt(img, w.iconBox->x() + x, w.iconBox->y() + y),
                         icon.pixelColor(x, y));
            }
        }
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it, or the test does not link.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
