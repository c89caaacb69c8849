// A list file read block by block: the lines and the UTF-8 check must come out as they do
// for the whole text at once, wherever the blocks end (blocks of a few bytes put a boundary inside
// every line end, every UTF-8 sequence and the byte-order mark).
#include <QBuffer>
#include <QtTest>

#include "catalogue/list_file_text.h"

using brimlet::catalogue::BlockLines;
using brimlet::catalogue::LineSplitter;
using brimlet::catalogue::Utf8Check;

namespace {

// Gives the reference result: one splitter over the whole text, begun at start. The views are
// copied with toByteArray, so the returned list does not hang on the storage they point into.
QList<QByteArray> wholeLines(const QByteArray& text, qsizetype start) {
    QList<QByteArray> out;
    LineSplitter split(text, start);
    QByteArrayView line;
    while (split.next(line))
        out << line.toByteArray();
    return out;
}

QList<QByteArray> blockLines(const QByteArray& text, qsizetype blockSize, qint64 maxBytes,
                             qint64 maxLines) {
    QBuffer device;
    device.setData(text);
    device.open(QIODevice::ReadOnly);
    // The buffer is declared before the reader that is given it, so it outlives the reader.
    // linesAcrossBlocks sets maxBytes and maxLines so that neither cuts the text; stopsAtTheCensus
    // makes one of them bite at a time.
    BlockLines lines(device, maxBytes, maxLines, true, blockSize);
    QList<QByteArray> out;
    QByteArrayView line;
    while (lines.next(line))
        out << line.toByteArray();
    return out;
}

}  // namespace

class TestListFileBlocks : public QObject {
    Q_OBJECT

private slots:
    void linesAcrossBlocks_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("LF") << QByteArray("ab\ncd\n");
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n");
        QTest::newRow("CR") << QByteArray("ab\rcd\r");
        QTest::newRow("lone CR before CR LF") << QByteArray("ab\rcd\r\nef\r\n");
        QTest::newRow("no final line end") << QByteArray("ab\r\ncd");
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\r\r\n\n");
        // The literal is split because a hex escape takes in as many hex digits as follow: in one
        // piece, \xBF would swallow the 00002 after it.
        QTest::newRow("byte-order mark") << QByteArray(
            "\xEF\xBB\xBF"
            "00002 C:\\A.CAB\r\nx\t0");
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("long lines") << QByteArray(300, 'a') + "\r\n" + QByteArray(70, 'b') + "\r";
    }
    void linesAcrossBlocks() {
        QFETCH(QByteArray, text);
        // The splitter is told to begin behind the mark, while blockLines gets the text with the
        // mark in it, so the block reader has to drop those three bytes itself.
        const qsizetype start = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const QList<QByteArray> expected = wholeLines(text, start);
        // A length of six ends between CR and LF in ab\rcd\r\nef\r\n (bytes 0 to 5 are ab\rcd\r).
        // At 64 the line of 300 letters still runs over several blocks; 1024 holds any row whole.
        for (const qsizetype blockSize : {4, 5, 6, 7, 64, 1024})
            QCOMPARE(blockLines(text, blockSize, text.size(), 1000), expected);
    }

    // A file that grew after its lines were counted gives no more than the count, and no
    // byte past the size then found.
    void stopsAtTheCensus() {
        const QByteArray text = "one\r\ntwo\r\nthree\r\nfour";
        for (const qsizetype blockSize : {4, 5, 64}) {
            // Two lines come out although four are there. In the next check 12 bytes hold one\r\n
            // (5), two\r\n (10) and th, so the cut line is given without an end. The parentheses
            // keep the commas of the list from splitting the macro's arguments.
            QCOMPARE(blockLines(text, blockSize, text.size(), 2),
                     (QList<QByteArray>{"one", "two"}));
            QCOMPARE(blockLines(text, blockSize, 12, 10), (QList<QByteArray>{"one", "two", "th"}));
        }
    }

    void utf8AcrossPieces_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("abc\r\n");
        QTest::newRow("two to four bytes") << QByteArray("\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x98\x80.");
        QTest::newRow("ends inside a sequence") << QByteArray("ab\xF0\x9F\x98");
        QTest::newRow("lone continuation") << QByteArray(
            "ab\x80"
            "cd");
        QTest::newRow("lead without continuation") << QByteArray(
            "a\xC3"
            "bc");
        QTest::newRow("Windows-1252") << QByteArray("caf\xE9.txt");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
        QTest::newRow("four continuations") << QByteArray("\xF0\x9F\x98\x80\x80");
    }
    void utf8AcrossPieces() {
        QFETCH(QByteArray, bytes);
        const bool expected = QByteArrayView(bytes).isValidUtf8();
        for (const qsizetype pieceSize : {1, 2, 3, 4, 5, 1024}) {
            // A new check for each size, since it carries an open sequence from one feed to the
            // next. A sequence still open after the last piece must make valid() false, as in the
            // row that ends inside one.
            Utf8Check check;
            for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
                check.feed(
                    QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)));
            QCOMPARE(check.valid(), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestListFileBlocks)
#include "test_list_file_blocks.moc"
