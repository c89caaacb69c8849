// The message seam: answered by tests through a scope, or shown as a real modal box.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/message_seam.h"

using namespace brimlet::platform;

// Declaring both enums as metatypes lets them serve as column types in the data tables below,
// where values pass through Qt's type system between addColumn and QFETCH.
Q_DECLARE_METATYPE(MessageButtons)
Q_DECLARE_METATYPE(MessageAnswer)

namespace {

// Title and icon are fixed so that a test states only what it varies. realBox builds its own
// request instead, because it needs the Stop icon and a text with a line break.
MessageRequest request(const QString& text, MessageButtons buttons = MessageButtons::Ok) {
    return {"Brimlet", text, MessageIcon::Question, buttons};
}

}  // namespace

// ShowMessage is driven in two ways here. While a MessageSeamScope lives, its callback answers at
// once and the scope records the request and the beep. Without one, ShowMessage blocks in the
// modal loop of a real box, so a timer must be started before the call to answer it from inside
// that loop; otherwise the test would hang.
class TestMessageSeam : public QObject {
    Q_OBJECT

private slots:
    void scopeAnswersAndRecords() {
        // Starts at a value no count can have, so a callback that is not called fails the
        // comparison below.
        int beepsSeenByAnswer = -1;
        MessageSeamScope scope([&](const MessageRequest& r) {
            beepsSeenByAnswer = BeepCount();
            return r.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                         : MessageAnswer::Ok;
        });
        // The count runs on across the tests of the process, so it is compared as a difference,
        // while scope.beeps() can be compared with a plain number.
        const int before = BeepCount();
        QCOMPARE(ShowMessage(nullptr, request("one")), MessageAnswer::Ok);
        QCOMPARE(beepsSeenByAnswer, before + 1);  // the beep comes before the box
        // The callback answers Cancel just for OkCancel, so this result also shows that the
        // buttons of the request reached it unchanged.
        QCOMPARE(ShowMessage(nullptr, request("two", MessageButtons::OkCancel)),
                 MessageAnswer::Cancel);
        QCOMPARE(scope.beeps(), 2);
        QCOMPARE(int(scope.shown().size()), 2);
        QCOMPARE(scope.shown()[0].text, QString("one"));
        QCOMPARE(scope.shown()[1].buttons, MessageButtons::OkCancel);
        QCOMPARE(scope.shown()[1].title, QString("Brimlet"));
    }

    void nestedScopesRestoreTheOuter() {
        MessageSeamScope outer([](const MessageRequest&) { return MessageAnswer::Ok; });
        {
            // The inner scope takes over answering until its block ends, and its destructor hands
            // the seam back to the outer one.
            MessageSeamScope inner([](const MessageRequest&) { return MessageAnswer::Cancel; });
            QCOMPARE(ShowMessage(nullptr, request("in", MessageButtons::OkCancel)),
                     MessageAnswer::Cancel);
            QCOMPARE(int(inner.shown().size()), 1);
        }
        QCOMPARE(ShowMessage(nullptr, request("out", MessageButtons::OkCancel)), MessageAnswer::Ok);
        QCOMPARE(int(outer.shown().size()), 1);
        QCOMPARE(outer.shown()[0].text, QString("out"));
        // The outer scope recorded one request but counts two beeps: those of "in" and "out" both
        // fell within its lifetime.
        QCOMPARE(outer.beeps(), 2);
    }

    // Without a scope the real box comes up; a timer plays the user.
    void realBox_data() {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<QString>("action");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("OK: OK") << MessageButtons::Ok << "ok" << MessageAnswer::Ok;
        // A box with a single OK has nothing to cancel, so Esc and closing come back as Ok. With
        // OkCancel the same two actions give Cancel.
        QTest::newRow("OK: Esc") << MessageButtons::Ok << "esc" << MessageAnswer::Ok;
        QTest::newRow("OK: closed") << MessageButtons::Ok << "close" << MessageAnswer::Ok;
        QTest::newRow("OK-Cancel: OK") << MessageButtons::OkCancel << "ok" << MessageAnswer::Ok;
        // The key goes to the box and not to a button, so this row holds OK as the default button.
        QTest::newRow("OK-Cancel: Enter")
            << MessageButtons::OkCancel << "enter" << MessageAnswer::Ok;
        QTest::newRow("OK-Cancel: Cancel")
            << MessageButtons::OkCancel << "cancel" << MessageAnswer::Cancel;
        QTest::newRow("OK-Cancel: Esc")
            << MessageButtons::OkCancel << "esc" << MessageAnswer::Cancel;
        QTest::newRow("OK-Cancel: closed")
            << MessageButtons::OkCancel << "close" << MessageAnswer::Cancel;
    }
    void realBox() {
        QFETCH(MessageButtons, buttons);
        QFETCH(QString, action);
        QFETCH(MessageAnswer, answer);
        struct Seen {
            bool box = false;
            QString title, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            int buttonCount = 0;
        } seen;
        QTimer timer;
        timer.setInterval(10);
        // Runs inside the event loop of the box, while the test itself is still waiting in
        // ShowMessage below.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // An early tick may come before the box is up; the timer keeps running and looks again
            // 10 ms later.
            if (!box || !box->isVisible())
                return;
            // Stopped before the box is answered, so that a later tick cannot answer twice.
            timer.stop();
            // Copied before the answer, since the box may be gone once ShowMessage returns; the
            // checks then work on the copies.
            seen = {true, box->windowTitle(), box->text(), box->icon(), int(box->buttons().size())};
            if (action == "ok")
                box->button(QMessageBox::Ok)->click();
            if (action == "cancel")
                box->button(QMessageBox::Cancel)->click();
            if (action == "esc")
                QTest::keyClick(box, Qt::Key_Escape);
            if (action == "enter")
                QTest::keyClick(box, Qt::Key_Return);
            if (action == "close")
                box->close();
        });
        timer.start();
        const int before = BeepCount();
        MessageRequest r{"Brimlet", "C:\\cabs\\<set 1>.cab\r\nnot found !", MessageIcon::Stop,
                         buttons};
        QCOMPARE(ShowMessage(nullptr, r), answer);
        QVERIFY(seen.box);
        QCOMPARE(BeepCount(), before + 1);
        QCOMPARE(seen.title, QString("Brimlet"));
        // The CR LF of the request arrives as a single LF, and the angle brackets come through as
        // plain characters.
        QCOMPARE(seen.text, QString("C:\\cabs\\<set 1>.cab\nnot found !"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttonCount, buttons == MessageButtons::Ok ? 1 : 2);
    }

    // The end of the program over a main window: its open box is answered as Esc answers it,
    // and a box asked for later over it or a window it owns is neither shown nor beeped (the
    // scope of a test does not see it either). Another window's boxes are not concerned.
    void endOfTheProgram_data() {
        QTest::addColumn<MessageButtons>("buttons");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("OK") << MessageButtons::Ok << MessageAnswer::Ok;
        QTest::newRow("OK-Cancel") << MessageButtons::OkCancel << MessageAnswer::Cancel;
    }
    void endOfTheProgram() {
        QFETCH(MessageButtons, buttons);
        QFETCH(MessageAnswer, answer);
        QWidget mainWindow, other;
        // The dialog flag makes this a window of its own, although mainWindow is its parent. It
        // stands for a window the main window owns; "other" has no such tie.
        QWidget owned(&mainWindow, Qt::Dialog);
        bool ended = false;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer.stop();
            // Called from within the box's own loop: it makes the pending ShowMessage return with
            // the answer Esc would give.
            EndModalWindows(&mainWindow);
            ended = true;
        });
        timer.start();
        QVERIFY(!ModalWindowsEnded(&owned));
        QCOMPARE(ShowMessage(&mainWindow, request("open", buttons)), answer);
        QVERIFY(ended);
        QVERIFY(ModalWindowsEnded(&mainWindow) && ModalWindowsEnded(&owned));
        QVERIFY(!ModalWindowsEnded(&other));

        // This scope would answer Ok, so Cancel in the OK-Cancel row cannot come from it. In the
        // OK row both answers are alike, and the empty record and the zero beeps carry the proof.
        MessageSeamScope scope([](const MessageRequest&) { return MessageAnswer::Ok; });
        QCOMPARE(ShowMessage(&owned, request("later", buttons)), answer);
        QCOMPARE(ShowMessage(&mainWindow, request("later", buttons)), answer);
        QCOMPARE(scope.beeps(), 0);
        QVERIFY(scope.shown().empty());
        // The same scope does answer for the unrelated window, which shows that it was in force
        // during the two calls before.
        QCOMPARE(ShowMessage(&other, request("elsewhere", buttons)), MessageAnswer::Ok);
        QCOMPARE(int(scope.shown().size()), 1);
    }

    // Complements realBox, which covers the Stop icon shown as Critical.
    void realBoxQuestionIcon() {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer.stop();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
        QCOMPARE(ShowMessage(nullptr, request("?", MessageButtons::OkCancel)), MessageAnswer::Ok);
        QCOMPARE(icon, QMessageBox::Question);
    }
};

QTEST_MAIN(TestMessageSeam)
#include "test_message_seam.moc"
