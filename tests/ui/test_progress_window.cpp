// The progress window: placement from the main window, the ten markers, the centred Abort
// button that Enter and Esc press, the abort mark, ownership and unloading.
#include <QtTest>

#include "ui/progress_window.h"

using brimlet::ui::ProgressWindow;

class TestProgressWindow : public QObject {
    Q_OBJECT

private slots:
    void placement_data() {
        QTest::addColumn<QRect>("main");
        QTest::newRow("design size, top of the screen") << QRect(40, 0, 571, 398);
        QTest::newRow("low on the screen") << QRect(100, 500, 571, 398);
        QTest::newRow("narrow, at the left edge") << QRect(0, 250, 300, 200);
    }

    // At the main window's left edge and with its width, centred vertically on the screen
    // wherever the main window is vertically; the Abort button centred in the window.
    void placement() {
        QFETCH(QRect, main);
        QWidget owner;
        owner.setGeometry(main);
        ProgressWindow w(&owner);
        const QRect screen = owner.screen()->geometry();
        QCOMPARE(w.frameGeometry().left(), owner.frameGeometry().left());
        QCOMPARE(w.width(), main.width());
        QCOMPARE(w.height(), 140);
        QCOMPARE(w.frameGeometry().top(),
                 screen.top() + (screen.height() - w.frameGeometry().height()) / 2);
        QCOMPARE(w.abortButton()->geometry(), QRect((main.width() - 100) / 2, 100, 100, 24));
        QCOMPARE(w.windowTitle(), QString("Brimlet..."));
    }

    void owned() {
        QWidget owner;
        owner.show();
        ProgressWindow w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.parentWidget(), &owner);
        QVERIFY(w.isWindow());
        QVERIFY(!w.isModal());
        QCOMPARE(w.windowHandle()->transientParent(), owner.windowHandle());
        // No close, minimise or maximise box.
        QVERIFY(!(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
    }

    // Ten separate markers, all shown, each where marker 0 is, in the window-text colour.
    void markers() {
        QWidget owner;
        owner.resize(571, 398);
        ProgressWindow w(&owner);
        QSet<QWidget*> distinct;
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j) {
            QWidget* m = w.marker(j);
            QVERIFY(m);
            distinct.insert(m);
            QCOMPARE(m->parentWidget(), &w);
            QVERIFY(m->isVisibleTo(&w));
            QCOMPARE(m->geometry(), QRect(161, 70, 18, 6));
        }
        QCOMPARE(distinct.size(), 10);

        // Moved apart, each one paints itself.
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j)
            w.marker(j)->move(20 + 30 * j, 70);
        const QImage img = w.grab().toImage();
        const QColor ink = w.palette().color(QPalette::WindowText);
        for (int j = 0; j < ProgressWindow::kMarkerCount; ++j)
            QCOMPARE(img.pixelColor(20 + 30 * j + 9, 73), ink);
        QVERIFY(img.pixelColor(20 + 30 * 0 + 24, 73) != ink);  // the gap between two

        QCOMPARE(w.statusLine()->text(), QString("Label1"));
        QVERIFY(w.statusLine()->isVisibleTo(&w));
        QVERIFY(!w.targetLine()->isVisibleTo(&w));
        QCOMPARE(w.abortMark(), QString());
    }

    void abort_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Return on the button") << "return";
        QTest::newRow("Esc") << "escape";
        QTest::newRow("close request") << "close";
    }

    // One press greys the button and sets the mark; a second press does nothing.
    void abort() {
        QFETCH(QString, how);
        QWidget owner;
        owner.show();
        ProgressWindow w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy requests(&w, &ProgressWindow::abortRequested);

        const auto press = [&] {
            if (how == "click")
                QTest::mouseClick(w.abortButton(), Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(&w, Qt::Key_Enter);
            else if (how == "return")
                QTest::keyClick(w.abortButton(), Qt::Key_Return);
            else if (how == "escape")
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                w.close();
        };
        press();
        QCOMPARE(w.abortMark(), QString("X"));
        QVERIFY(!w.abortButton()->isEnabled());
        QCOMPARE(requests.count(), 1);
        QVERIFY(w.isVisible());

        w.setAbortMark("");
        press();
        QCOMPARE(w.abortMark(), QString());
        QCOMPARE(requests.count(), 1);
        QVERIFY(w.isVisible());

        // Enabled again for the next run, Abort works again.
        w.abortButton()->setEnabled(true);
        press();
        QCOMPARE(w.abortMark(), QString("X"));
        QCOMPARE(requests.count(), 2);
    }

    // The job disables the main window before or after loading this one; Abort works
    // either way, and a pressed Abort stays grey when the main window is enabled again.
    void usableWhileMainWindowIsDisabled_data() {
        QTest::addColumn<bool>("disableFirst");
        QTest::newRow("disabled before loading") << true;
        QTest::newRow("disabled after loading") << false;
    }

    void usableWhileMainWindowIsDisabled() {
        QFETCH(bool, disableFirst);
        QWidget owner;
        owner.show();
        if (disableFirst)
            owner.setEnabled(false);
        ProgressWindow w(&owner);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        owner.setEnabled(false);
        QVERIFY(w.isEnabled());
        QVERIFY(w.abortButton()->isEnabled());
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.abortMark(), QString("X"));
        owner.setEnabled(true);
        owner.setEnabled(false);
        QVERIFY(w.isEnabled());
        QVERIFY(!w.abortButton()->isEnabled());
    }

    void unload() {
        QWidget owner;
        QPointer<ProgressWindow> w = new ProgressWindow(&owner);
        QPointer<QWidget> marker9 = w->marker(9);
        w->show();
        w->Unload();
        QVERIFY(!w->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(w.isNull());
        QVERIFY(marker9.isNull());
    }
};

QTEST_MAIN(TestProgressWindow)
#include "test_progress_window.moc"
