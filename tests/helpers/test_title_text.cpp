// The product title's scrambling and the Windows version code.
#include <QtTest>

#include "helpers/title_text.h"
#include "platform/version.h"

using namespace brimlet::helpers;

// Covers two unrelated conversions: the scrambling of the product title, which is undone by
// applying it again, and the mapping of a packed version number to a short code. The last test
// replaces the platform's version and then clears the replacement.
class TestTitleText : public QObject {
    Q_OBJECT
private slots:
    void unscramble() {
        // Each character code is subtracted from 0xFF: 0x61 becomes 0x9E, so a second pass
        // restores the text.
        QCOMPARE(UnscrambleText("abc"), QString::fromLatin1("\x9E\x9D\x9C"));
        const QString sample = QString::fromLatin1("Brimlet \xE9\x01\xFF");
        QCOMPARE(UnscrambleText(UnscrambleText(sample)), sample);
        QCOMPARE(UnscrambleText(QString()), QString());
    }

    void appTitle() {
        const QString title = UnscrambleText(ScrambledAppTitle());
        QCOMPARE(title.size(), 17);
        QVERIFY(title.startsWith("Brimlet"));
    }

    void versionCode_data() {
        QTest::addColumn<quint32>("version");
        QTest::addColumn<int>("code");
        QTest::newRow("3.0") << quint32(0x0003) << 30;
        // The low byte is the major version and the next byte the minor: 0x0A03 is 3.10 and gives
        // 31.
        QTest::newRow("3.1") << quint32(0x0A03) << 31;
        QTest::newRow("95") << quint32(0x5F03) << 95;
        QTest::newRow("high word ignored") << quint32(0x12345F03) << 95;
        QTest::newRow("NT 4") << quint32(0x0004) << 0;
        QTest::newRow("3.11") << quint32(0x0B03) << 0;
    }
    void versionCode() {
        QFETCH(quint32, version);
        QFETCH(int, code);
        QCOMPARE(WindowsVersionCodeOf(version), code);
        brimlet::platform::SetVersionForTesting(version);
        QCOMPARE(GetWindowsVersionCode(), code);
        brimlet::platform::SetVersionForTesting(std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestTitleText)
#include "test_title_text.moc"
