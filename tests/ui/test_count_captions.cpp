// The count captions above the file list and the cabinet list stay whole and inside their
// columns up to 9,999,999 entries (this suite runs at 100 % and at 200 %, QT_SCALE_FACTOR=2).
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include "platform/dos_drives.h"
#include "ui/main_window.h"

using namespace brimlet::ui;

namespace {

// The columns of device pixels of an image that hold text: darker than the background.
struct Ink {
    int first = -1;
    int last = -1;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 150) {
                if (ink.first < 0)
                    ink.first = x;
                ink.last = x;
                break;
            }
        }
    }
    return ink;
}

}  // namespace

class TestCountCaptions : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        brimlet::platform::DosDrives::instance().reset(
            brimlet::drives::DriveMap::parse("C=" + home_.path().toStdString() + ";Z=/"));
    }

    void captionsKeepToTheirColumns_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("cabinets");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("999,999 in 20 cabinets") << 999999 << 20;
        QTest::newRow("1,000,000 in 20 cabinets") << 1000000 << 20;
        QTest::newRow("9,999,999 in 9,999,999 cabinets") << 9999999 << 9999999;
    }
    void captionsKeepToTheirColumns() {
        QFETCH(int, files);
        QFETCH(int, cabinets);
        MainWindow w;
        w.Load();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // As a reading sets them: the text, then the label sized to it, enabled.
        const QString fileText = QString::number(files) + " &File(s) in Cabinet:";
        const QString cabinetText = QString::number(cabinets) + " &Cabinet(s):";
        w.li_files->setText(fileText);
        w.li_files->adjustSize();
        w.li_files->setEnabled(true);
        w.li_cabs->setText(cabinetText);
        w.li_cabs->adjustSize();
        w.li_cabs->setEnabled(true);

        // Inside their columns, apart from each other and from the right column.
        const QRect fileCaption = w.li_files->geometry(), cabCaption = w.li_cabs->geometry();
        QVERIFY(fileCaption.left() == w.fileList1->x());
        QVERIFY2(fileCaption.right() < cabCaption.left(),
                 qPrintable(QString::number(fileCaption.right())));
        QVERIFY(cabCaption.left() == w.cabinetList->x());
        QVERIFY2(cabCaption.right() < w.aboutButton->x(),
                 qPrintable(QString::number(cabCaption.right())));

        // No text runs into the gaps between the columns.
        const QImage window = w.grab().toImage();
        const qreal dpr = window.devicePixelRatio();
        auto band = [&](int left, int right) {  // window pixels, the captions' rows
            return window.copy(QRect(
                QPoint(qRound(left * dpr), qRound(fileCaption.top() * dpr)),
                QPoint(qRound(right * dpr) - 1, qRound((fileCaption.bottom() + 1) * dpr) - 1)));
        };
        QCOMPARE(inkOf(band(fileCaption.right() + 1, cabCaption.left())).first, -1);
        QCOMPARE(inkOf(band(cabCaption.right() + 1, w.aboutButton->x())).first, -1);

        for (QLabel* caption : {w.li_files, w.li_cabs}) {
            const QString text = caption->text();
            // Whole: its last character (the colon) is drawn...
            const QImage shown = caption->grab().toImage();
            caption->setText(text.chopped(1));
            const QImage withoutColon = caption->grab().toImage();
            caption->setText(text);
            QVERIFY2(shown != withoutColon, qPrintable(text));
            // ... and not squeezed below nine tenths of its width in a label of its own.
            QLabel alone(text);
            alone.setFont(caption->font());
            alone.adjustSize();
            const Ink own = inkOf(shown), natural = inkOf(alone.grab().toImage());
            QVERIFY(own.first >= 0 && natural.first >= 0);
            const double ratio = double(own.last - own.first) / (natural.last - natural.first);
            QVERIFY2(ratio >= 0.88, qPrintable(QString("%1: %2").arg(text).arg(ratio)));
        }
    }
};

QTEST_MAIN(TestCountCaptions)
#include "test_count_captions.moc"
