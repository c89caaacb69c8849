// The about window: title, icon with its shadow, the five information blocks, its place
// and size, and closing by Close, Enter and Esc (unloaded) or a background click (hidden).
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "helpers/process_values.h"
#include "modal_answer.h"
#include "ui/about_texts.h"
#include "ui/about_window.h"

using brimlet::ui::AboutBlocks;
using brimlet::ui::AboutTexts;
using brimlet::ui::AboutWindow;

class TestAboutWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { brimlet::helpers::Process().AppTitle = "Brimlet Extractor"; }

    void blocksFromTheTenTexts() {
        const QStringList t = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        const auto b = AboutBlocks(t, "\r\n");
        QCOMPARE(b[0], QString("1\r\n\r\n2"));
        QCOMPARE(b[1], QString("3\r\n4\r\n5\r\n6"));
        QCOMPARE(b[2], QString("7\r\n\r\n"));
        QCOMPARE(b[3], QString("8\r\n9\r\n"));
        QCOMPARE(b[4], QString("10"));

        QCOMPARE(AboutTexts().size(), 10);
        for (const QString& text : AboutTexts())
            QVERIFY(!text.trimmed().isEmpty());
        const QString all = AboutTexts().join(' ');
        for (const char* word : {"1.0", "brimlet-extract", "libmspack", "Linux", "Cabinet"})
            QVERIFY2(all.contains(word), word);
    }

    void content() {
        QWidget owner;
        AboutWindow w(&owner);
        QCOMPARE(w.windowTitle(), QString(" About..."));
        QCOMPARE(w.titleLine()->text(), QString("Brimlet Extractor"));
        const auto blocks = AboutBlocks(AboutTexts(), "\n");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w.block(i)->text(), blocks[i]);
        QCOMPARE(w.block(0)->pos(), QPoint(179, 39));
        QCOMPARE(w.block(4)->pos(), QPoint(179, 205));
        QCOMPARE(w.closeButton()->text(), QString("&Close"));
        QVERIFY(w.closeButton()->isDefault());
        QCOMPARE(w.iconBox()->pixmap().size(), QSize(32, 32));

        // Everything fits inside, with room to spare.
        for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY(w.rect().adjusted(4, 4, -4, -4).contains(child->geometry()));
        QVERIFY(w.rect().contains(AboutWindow::iconShadowRect()));

        // The grey shadow shows below and right of the white icon box.
        const QImage img = w.grab().toImage();
        const QRect shadow = AboutWindow::iconShadowRect();
        const QRect icon = w.iconBox()->geometry();
        QVERIFY(!icon.contains(shadow.bottomRight()));
        QCOMPARE(img.pixelColor(shadow.bottomRight()), QColor(128, 128, 128));
        QCOMPARE(img.pixelColor(icon.topLeft()), QColor(255, 255, 255));

        QCOMPARE(w.parentWidget(), &owner);
        QVERIFY(w.isWindow());
        QVERIFY(!(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                     Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint)));
        const QRect screen = owner.screen()->geometry();
        QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
    }

    void closes_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("unloaded");
        QTest::newRow("Close button") << "click" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Esc") << "escape" << true;
        QTest::newRow("background click") << "background" << false;
    }

    // The modal display ends and the main window is back in front; Close, Enter and Esc
    // unload the window, a background click only hides it and the next display reuses it.
    void closes() {
        QFETCH(QString, how);
        QFETCH(bool, unloaded);
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QPointer<AboutWindow> seen;
        ModalAnswer answer([&](QWidget* modal) {
            seen = qobject_cast<AboutWindow*>(modal);
            if (!seen)
                return;
            if (how == "click")
                QTest::mouseClick(seen->closeButton(), Qt::LeftButton);
            else if (how == "enter")
                QTest::keyClick(seen, Qt::Key_Return);
            else if (how == "escape")
                QTest::keyClick(seen, Qt::Key_Escape);
            else
                QTest::mouseClick(seen, Qt::LeftButton, {}, QPoint(4, seen->height() - 4));
        });
        AboutWindow::ShowModal(&owner);
        QVERIFY(answer.answered());
        QVERIFY(seen);
        QVERIFY(!seen->isVisible());
        QVERIFY(owner.isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &owner);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(seen.isNull(), unloaded);

        // Shown again: a hidden window is reused, an unloaded one is loaded anew.
        QPointer<AboutWindow> second;
        ModalAnswer again([&](QWidget* modal) {
            second = qobject_cast<AboutWindow*>(modal);
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        AboutWindow::ShowModal(&owner);
        QVERIFY(again.answered());
        QVERIFY(second);
        QCOMPARE(second == seen, !unloaded);
    }

    // A click on a text or on the icon is not a click on the background.
    void clickOnContentKeepsItOpen() {
        QWidget owner;
        owner.show();
        bool stillOpen = false;
        ModalAnswer answer([&](QWidget* modal) {
            auto* w = qobject_cast<AboutWindow*>(modal);
            QTest::mouseClick(w->block(1), Qt::LeftButton);
            QTest::mouseClick(w->titleLine(), Qt::LeftButton);
            QTest::mouseClick(w->iconBox(), Qt::LeftButton);
            stillOpen = w->isVisible();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        AboutWindow::ShowModal(&owner);
        QVERIFY(answer.answered());
        QVERIFY(stillOpen);
    }
};

QTEST_MAIN(TestAboutWindow)
#include "test_about_window.moc"
