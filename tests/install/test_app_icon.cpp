// The installed icons show the same drawing as the icon the program paints for its windows:
// the 32 px PNG (rendered from the SVG) is pixel for pixel AppIconPixmap(32).

#include <QImage>
#include <QtTest>

#include "ui/app_icon.h"

class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void pngMatchesProgramIcon() {
        QImage png(QStringLiteral(BRIMLET_ICON_DIR "/32x32/apps/io.github.brimlet.Brimlet.png"));
        QVERIFY2(!png.isNull(), "the 32 px icon cannot be read");
        QCOMPARE(png.size(), QSize(32, 32));
        const QImage drawn =
            brimlet::ui::AppIconPixmap(32).toImage().convertToFormat(QImage::Format_ARGB32);
        png = png.convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        QString first;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (png.pixel(x, y) != drawn.pixel(x, y)) {
                    if (differing++ == 0)
                        first = QStringLiteral("(%1,%2): png %3, program %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(png.pixel(x, y), 8, 16, QChar('0'))
                                    .arg(drawn.pixel(x, y), 8, 16, QChar('0'));
                }
            }
        }
        QVERIFY2(
            differing == 0,
            qPrintable(QStringLiteral("%1 pixels differ, first %2").arg(differing).arg(first)));
    }
};

QTEST_MAIN(TestAppIcon)
#include "test_app_icon.moc"
