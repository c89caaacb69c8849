// The catalogue's rows: names kept as UTF-8 and sorted by a radix sort on ASCII-folded keys,
// which must give exactly the order of a stable sort of the names' UTF-16 code units with
// ASCII letters folded; the list-file text as UTF-8 and its lines parsed as bytes.
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue_rows.h"
#include "catalogue/list_file_body.h"
#include "catalogue/list_file_text.h"
#include "catalogue/name_sort.h"
#include "platform/dos_text.h"

using brimlet::catalogue::CatalogueRows;

namespace {

std::u16string folded(const QString& name) {
    std::u16string out(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    for (char16_t& c : out)
        c = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return out;
}

// The order the rows must come in: the rows' positions, stably sorted by folded UTF-16.
std::vector<int> expectedOrder(const QStringList& names) {
    std::vector<int> order(size_t(names.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return folded(names[a]) < folded(names[b]); });
    return order;
}

// True when the rows are in the order they were added in.
bool inOrderAdded(const CatalogueRows& rows) {
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.value(i) != i)
            return false;
    }
    return true;
}

// Sorts the names (each row's value is its position in the input) and gives the values in
// the sorted order. Stepped, the sort is given no time at all, so that it stops after every
// piece of its work and goes on from there; a sort given up halfway before it must leave
// the rows as they were. Twice, the sorted rows are sorted again (rows not in the order
// they were added in are sorted by another way).
enum class Sort { whole, stepped, twice };
std::vector<int> sortedOrder(const QStringList& names, Sort how = Sort::whole) {
    CatalogueRows rows;
    for (int i = 0; i < names.size(); ++i)
        rows.append(names[i], i);
    if (how == Sort::stepped) {
        int steps = 0;
        {
            CatalogueRows counted = rows;
            brimlet::catalogue::NameSort count(counted);
            while (!count.run(0))
                ++steps;
        }
        {
            brimlet::catalogue::NameSort abandoned(rows);
            for (int i = 0; i < steps / 2; ++i)
                abandoned.run(0);
        }
        if (!inOrderAdded(rows))
            return {};  // a sort given up changed the rows
        brimlet::catalogue::NameSort sort(rows);
        while (!sort.run(0)) {
        }
    } else {
        rows.sortByName();
        if (how == Sort::twice)
            rows.sortByName();
    }
    std::vector<int> out;
    for (int i = 0; i < rows.size(); ++i) {
        out.push_back(rows.value(i));
        if (rows.text(i) != names[rows.value(i)])
            return {};  // a name lost on its way through UTF-8
    }
    return out;
}

QString chars(std::initializer_list<char32_t> codePoints) {
    QString out;
    for (char32_t c : codePoints)
        out += QString::fromUcs4(&c, 1);
    return out;
}

}  // namespace

class TestCatalogueRows : public QObject {
    Q_OBJECT

private slots:
    void sortOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("case folded, ties keep their order")
            << QStringList{"b.TXT", "A.txt", "a.TXT", "B.txt", "a.txt", "A.TXT"};
        QTest::newRow("eight-byte keys that tie") << QStringList{
            "abcdefghZ", "ABCDEFGHa", "abcdefgh", "abcdefghij", "ABCDEFGH", "abcdefghI", "abcdefg"};
        QTest::newRow("keys tie twice")
            << QStringList{"dir12\\name123456.b", "DIR12\\Name123456.a", "dir12\\name12345",
                           "dir12\\name1234567",  "dir12\\NAME123456.A", "dir12\\name123456."};
        QTest::newRow("prefixes and empty names") << QStringList{
            "abc", "", "ab", "a", "abcdefghijklmnop", "abcdefghijklmno", "", "abcdefghijklmnopq"};
        QTest::newRow("NUL inside names") << QStringList{
            QString("ab") + QChar(0) + "c", "ab", QString("ab") + QChar(0),
            QString("ab") + QChar(0) + QChar(0) + QChar(0) + QChar(0) + QChar(0) + QChar(0) + "x",
            "ab\x01"};
        QTest::newRow("letters next to the ASCII punctuation")
            << QStringList{"a_b", "A[b", "a`b", "A@b", "a^b", "aZb", "a{b", "a~b"};
        QTest::newRow("non-ASCII not folded") << QStringList{QString::fromUtf8("é.txt"),
                                                             QString::fromUtf8("É.txt"),
                                                             "e.txt",
                                                             "E.txt",
                                                             QString::fromUtf8("ß"),
                                                             "ss",
                                                             "z"};
        QTest::newRow("UTF-16 order, not code-point order") << QStringList{
            chars({0xFFFD}),       chars({0x1F600}), chars({0xE000}),   chars({0xD7FF}),
            chars({0x10000}),      chars({0xFFFF}),  chars({0x10FFFF}), chars({0xF000, 'a'}),
            chars({0x1F600, 'b'}), chars({0x7FF}),   chars({0x800}),    "z"};
        QTest::newRow("many rows sharing long prefixes") << [] {
            QStringList names;
            for (int i = 0; i < 300; ++i) {
                names << QString("%1\\SETUP\\file%2.%3")
                             .arg(i % 2 ? "Common" : "COMMON")
                             .arg(i % 37)
                             .arg(i % 3 ? "dll" : "DLL");
            }
            return names;
        }();
        // Equal names in large runs: the radix sort moves rows around without regard to
        // their order, so ties must come back in the order they were added in.
        QTest::newRow("many equal names") << [] {
            QStringList names;
            for (int i = 0; i < 5000; ++i) {
                const int k = (i * 7919) % 5;
                names << (k == 0   ? QString("SETUP.EXE")
                          : k == 1 ? QString("setup.exe")
                          : k == 2 ? QString("Common\\Shared\\README.TXT")
                          : k == 3 ? QString("common\\shared\\readme.txt")
                                   : QString("Setup.Ex"));
            }
            return names;
        }();
    }
    void sortOrder() {
        QFETCH(QStringList, names);
        const std::vector<int> expected = expectedOrder(names);
        for (const Sort how : {Sort::whole, Sort::stepped, Sort::twice})
            QCOMPARE(sortedOrder(names, how), expected);
    }

    // Random names over a small alphabet (ASCII of both cases, two- three- and four-byte
    // characters, NUL), so that long runs tie on every key and the radix passes, the runs
    // and the comparison sort of small ranges all have work.
    void sortOrderOfRandomNames_data() {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("longest");
        QTest::newRow("short names") << 1 << 5000 << 6;
        QTest::newRow("long names") << 2 << 5000 << 40;
        QTest::newRow("few rows") << 3 << 40 << 20;
        QTest::newRow("one prefix") << 4 << 20000 << 30;
        // Enough rows that the runs after the first pass are sorted side by side.
        QTest::newRow("many rows, few prefixes") << 5 << 300000 << 10;
        // Few distinct names, so that large runs of rows tie on the whole name.
        QTest::newRow("many rows, few names") << 6 << 100000 << 2;
    }
    void sortOrderOfRandomNames() {
        QFETCH(int, seed);
        QFETCH(int, count);
        QFETCH(int, longest);
        std::mt19937 rng{unsigned(seed)};
        const QStringList alphabet = {"a",
                                      "A",
                                      "b",
                                      "B",
                                      "z",
                                      "_",
                                      "\\",
                                      ".",
                                      QString(QChar(0)),
                                      QString::fromUtf8("é"),
                                      chars({0xE000}),
                                      chars({0x1F600}),
                                      chars({0xFFFD})};
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QString name = seed == 4   ? QString("Program Files\\Common\\")
                           : seed == 5 ? QString("dir%1\\").arg(rng() % 8)
                                       : QString();
            const int length = int(rng() % unsigned(longest + 1));
            for (int k = 0; k < length; ++k)
                name += alphabet[int(rng() % unsigned(alphabet.size()))];
            names << name;
        }
        const std::vector<int> expected = expectedOrder(names);
        for (const Sort how : {Sort::whole, Sort::stepped, Sort::twice})
            QCOMPARE(sortedOrder(names, how), expected);
    }

    void selectionTravelsWithItsRow() {
        CatalogueRows rows;
        const QStringList names = {"d", "B", "c", "A", "b"};
        for (int i = 0; i < names.size(); ++i)
            rows.append(names[i], i);
        rows.setSelected(0, true);  // d
        rows.setSelected(4, true);  // b
        rows.sortByName();
        QStringList selected;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.isSelected(i))
                selected << rows.text(i);
        }
        QCOMPARE(selected, (QStringList{"b", "d"}));
        QCOMPARE(rows.selectedCount(), 2);
        QCOMPARE(rows.text(0), QString("A"));
        QCOMPARE(rows.text(1), QString("B"));  // before "b": it came first
    }

    void stoppedSortKeepsTheOrder() {
        CatalogueRows rows;
        std::mt19937 rng(5);
        for (int i = 0; i < 500000; ++i)
            rows.append(QString("dir%1\\name%2.txt").arg(rng() % 50).arg(rng()), i);
        int asked = 0;
        const bool done = rows.sortByName([&] {
            ++asked;
            return false;
        });
        if (asked == 0)
            QSKIP("the sort ended before it looked at the events");
        QVERIFY(!done);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.value(i), i);
    }

    void namesKeptAsGiven() {
        CatalogueRows rows;
        const QString odd = QString::fromUtf8("Grüße\\") + chars({0x1F600}) + QChar(0) + "x";
        rows.append(odd, 3);
        rows.appendUtf8(QByteArrayView("caf\xc3\xa9"), -1);
        QCOMPARE(rows.text(0), odd);
        QCOMPARE(rows.text(1), QString::fromUtf8("café"));
        QCOMPARE(rows.value(1), -1);
        QVERIFY(rows.nameEqualsIgnoringCase(1, "CAF\xc3\xa9"));
        QVERIFY(!rows.nameEqualsIgnoringCase(1, "CAF\xc3\x89"));  // É is not é
        QVERIFY(!rows.nameEqualsIgnoringCase(1, "caf"));
    }

    // Names of 4 GiB or more do not fit the rows' offsets: room for them is refused as
    // room beyond the memory is, and the rows stay as they were.
    void namesOf4GiBRefused() {
        CatalogueRows rows;
        rows.append(QStringLiteral("a.txt"), 0);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, rows.reserve(10, qsizetype(1) << 32));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.text(0), QStringLiteral("a.txt"));
    }

    // The text as UTF-8 says what the decoded text says, for valid and broken UTF-8.
    void textAsUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ASCII") << QByteArray("00001 C:\\A.CAB\r\n");
        QTest::newRow("UTF-8") << QByteArray(
            "gr\xc3\xbc\xc3\x9f"
            "e \xf0\x9f\x98\x80");
        QTest::newRow("byte-order mark") << QByteArray(
            "\xef\xbb\xbf"
            "00000 C:\\A.CAB");
        QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80\x81\x9f.txt");
        QTest::newRow("overlong") << QByteArray("a\xc0\xaf");
        QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80");
        QTest::newRow("cut short") << QByteArray("a\xe2\x82");
        QTest::newRow("beyond U+10FFFF") << QByteArray("a\xf4\x90\x80\x80");
        QTest::newRow("U+10FFFF") << QByteArray("a\xf4\x8f\xbf\xbf");
        QTest::newRow("noncharacter") << QByteArray("a\xef\xbf\xbf");
        QTest::newRow("NUL") << QByteArray("a\0b", 3);
        QTest::newRow("0xFF") << QByteArray("\xff");
    }
    void textAsUtf8() {
        QFETCH(QByteArray, bytes);
        const QByteArray utf8 = brimlet::catalogue::ListFileTextAsUtf8(bytes);
        QVERIFY(QByteArrayView(utf8).isValidUtf8());
        QCOMPARE(utf8, brimlet::catalogue::DecodeListFileText(bytes).toUtf8());
    }

    // The lines of a text given in pieces: counted, and the first overlong one found, with
    // CR LF, LF and a lone CR as line ends, a CR LF split between two pieces included.
    void lineCensus_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("lines");
        QTest::addColumn<qint64>("overlong");  // with a limit of 4 bytes
        QTest::newRow("empty") << QByteArray() << qint64(0) << qint64(0);
        QTest::newRow("LF") << QByteArray("ab\ncd\n") << qint64(2) << qint64(0);
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd\r\n") << qint64(2) << qint64(0);
        QTest::newRow("CR") << QByteArray("ab\rcd\r") << qint64(2) << qint64(0);
        QTest::newRow("lone CR in CR LF")
            << QByteArray("ab\rcd\r\nef\r\n") << qint64(3) << qint64(0);
        QTest::newRow("no final line end") << QByteArray("ab\r\ncd") << qint64(2) << qint64(0);
        QTest::newRow("empty lines") << QByteArray("\r\n\n\r\r") << qint64(4) << qint64(0);
        QTest::newRow("exactly the limit") << QByteArray("abcd\nabcd") << qint64(2) << qint64(0);
        QTest::newRow("overlong second")
            << QByteArray("ab\r\nabcde\r\nx\n") << qint64(3) << qint64(2);
        QTest::newRow("overlong last, no end")
            << QByteArray("a\rb\rabcdefgh") << qint64(3) << qint64(3);
    }
    void lineCensus() {
        QFETCH(QByteArray, text);
        QFETCH(qint64, lines);
        QFETCH(qint64, overlong);
        // Whole, and in every split into two pieces.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            brimlet::catalogue::LineCensus census(4);
            census.feed(QByteArrayView(text).first(cut));
            census.feed(QByteArrayView(text).sliced(cut));
            QCOMPARE(census.lines(), lines);
            QCOMPARE(census.overlongLine(), overlong);
        }
        // The splitter sees the same lines.
        brimlet::catalogue::LineSplitter split(text);
        QByteArrayView line;
        qint64 seen = 0;
        while (split.next(line)) {
            QVERIFY(!line.contains('\r') && !line.contains('\n'));
            ++seen;
        }
        QCOMPARE(seen, lines);
    }

    // Parsing the bytes gives the rows that parsing the decoded text gives.
    void bytesParseAsText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("lines") << QByteArray(
            "Cabinet set_01.cab\r\nreadme.txt\t0\r\nCABINET Gr\xc3\xbc\xc3\x9f.cab\r\n"
            "a b\t  +12x\r\nno tab\r\n\tempty\r\nx\t-3\r\n\r\ncabinet \r\nlast\t7");
        QTest::newRow("LF only, CR inside") << QByteArray("a\r\rb\t1\ncabinetX\t2\nCabinet\t3\n");
        QTest::newRow("big numbers") << QByteArray("a\t99999999999\nb\t-99999999999\n");
        QByteArray many;
        for (int i = 0; i < 1000; ++i)
            many += i % 97 ? "f" + QByteArray::number(i) + "\t" + QByteArray::number(i % 5) + "\r\n"
                           : "Cabinet C" + QByteArray::number(i) + ".CAB\r\n";
        QTest::newRow("many lines, read in steps") << many;
    }
    void bytesParseAsText() {
        QFETCH(QByteArray, body);
        CatalogueRows files, cabinets;
        QVERIFY(brimlet::catalogue::ParseListFileBody(QByteArrayView(body), 0, files, cabinets,
                                                      [](qint64) { return true; }));
        // The lines read one by one from the decoded text.
        QStringList fileNames, cabinetNames;
        QList<qint32> values;
        const QString text = QString::fromUtf8(body);
        // CR LF, LF and a CR alone each end a line.
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        for (QStringView line : QStringView(text).split(lineEnd)) {
            if (brimlet::catalogue::IsCabinetLine(line)) {
                cabinetNames << brimlet::platform::UpperCase(line.mid(8));
            } else if (const qsizetype tab = line.indexOf(u'\t'); tab >= 0) {
                fileNames << line.left(tab).toString();
                values << qint32(brimlet::catalogue::LeadingNumber(line.mid(tab + 1)));
            }
        }
        QStringList gotFiles, gotCabinets;
        QList<qint32> gotValues;
        for (int i = 0; i < files.size(); ++i) {
            gotFiles << files.text(i);
            gotValues << files.value(i);
        }
        for (int i = 0; i < cabinets.size(); ++i) {
            gotCabinets << cabinets.text(i);
            QCOMPARE(cabinets.value(i), i);
        }
        QCOMPARE(gotFiles, fileNames);
        QCOMPARE(gotValues, values);
        QCOMPARE(gotCabinets, cabinetNames);

        // Read in steps that are given no time, the rows are the same.
        CatalogueRows steppedFiles, steppedCabinets;
        brimlet::catalogue::ListFileBodyParser parser(QByteArrayView(body), 0, steppedFiles,
                                                      steppedCabinets);
        int steps = 1;
        while (!parser.run(0))
            ++steps;
        QVERIFY(steps > 1 || body.count('\n') < 256);
        QCOMPARE(steppedFiles.size(), files.size());
        QCOMPARE(steppedCabinets.size(), cabinets.size());
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(steppedFiles.text(i), gotFiles[i]);
            QCOMPARE(steppedFiles.value(i), gotValues[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogueRows)
#include "test_catalogue_rows.moc"
