// The raw-listing converter and the names a listing job derives, as pure functions: line
// kinds, the list file they make (byte for byte), the count field, stopping halfway, and
// the command line with and without names that need quoting.
#include <QtTest>

#include "catalogue/list_file_creation.h"
#include "catalogue/listing_converter.h"

using namespace brimlet::catalogue;

// Test table columns hold their values through Qt's meta type system, so this type is declared to
// it before addColumn and QFETCH use it. The macro specialises a Qt template, which is why it
// stands at global scope with the full name.
Q_DECLARE_METATYPE(brimlet::catalogue::ListingLineKind)

namespace {

// A file line as the cabinet tool writes it: 40 columns of date, time, attributes and size,
// then the name.
QByteArray fileLine(const QByteArray& name, const QByteArray& size = "1,234") {
    // The date, time and attributes with their blanks take 28 characters, the size 11 and the last
    // blank 1, so the name starts at index 40. rightJustified pads but does not cut: a size longer
    // than 11 characters would push the name out of its column.
    return "08-24-1996   9:50:00a  A--- " + size.rightJustified(11, ' ') + ' ' + name;
}

}  // namespace

class TestListingConverter : public QObject {
    Q_OBJECT

private slots:
    void classify_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<ListingLineKind>("kind");
        QTest::addColumn<QByteArray>("name");
        using K = ListingLineKind;
        // Header names are expected in upper case and file names in lower case, whatever case the
        // raw line has.
        QTest::newRow("cabinet header")
            << QByteArray(" Cabinet set_01.cab") << K::CabinetHeader << QByteArray("SET_01.CAB");
        QTest::newRow("header with CR") << QByteArray(" Cabinet Split-2.CAB\r") << K::CabinetHeader
                                        << QByteArray("SPLIT-2.CAB");
        // The name runs to the end of the line, blanks included. Only ASCII letters change case,
        // so the bytes of ü and ß come through untouched.
        QTest::newRow("header name with blank and UTF-8")
            << QByteArray(" Cabinet disk 1 grüße.cab") << K::CabinetHeader
            << QByteArray("DISK 1 GRüßE.CAB");
        // These 8 characters are already the whole header word, so the line still counts as a
        // header and the name is empty.
        QTest::newRow("header without a name")
            << QByteArray(" Cabinet") << K::CabinetHeader << QByteArray();
        // Character 9 is skipped whatever it is.
        QTest::newRow("header, ninth character skipped")
            << QByteArray(" CabinetXA.CAB") << K::CabinetHeader << QByteArray("A.CAB");
        // The header word is matched with its exact case and its leading blank; the next row drops
        // the blank and is no header either.
        QTest::newRow("header in other case")
            << QByteArray(" CABINET A.CAB") << K::Other << QByteArray();
        QTest::newRow("header without leading blank")
            << QByteArray("Cabinet A.CAB") << K::Other << QByteArray();
        QTest::newRow("file line")
            << fileLine("Setup.INF") << K::FileLine << QByteArray("setup.inf");
        QTest::newRow("file line with CR")
            << fileLine("a.txt") + '\r' << K::FileLine << QByteArray("a.txt");
        // The trailing blank belongs to the name: only a CR at the end is dropped, and trimming
        // would fail this row.
        QTest::newRow("name with folder, blanks kept")
            << fileLine("SYSTEM\\My File .DLL ") << K::FileLine
            << QByteArray("system\\my file .dll ");
        QTest::newRow("UTF-8 name, ASCII case only")
            << fileLine("ÄRGER\\Grüße.TXT") << K::FileLine << QByteArray("Ärger\\grüße.txt");
        // Two leading digits make this a file line, but its 5 characters end long before index 40,
        // so the name is empty rather than read past the end.
        QTest::newRow("short file line: empty name")
            << QByteArray("12-31") << K::FileLine << QByteArray();
        // The first two characters decide: a digit beside a blank, a sign, a point or another
        // digit makes a file line. The later rows show that one digit alone, two points, or a
        // digit with a letter do not.
        QTest::newRow("blank then digit")
            << QByteArray(" 1 whatever") << K::FileLine << QByteArray();
        QTest::newRow("digit then blank") << QByteArray("1 ") << K::FileLine << QByteArray();
        QTest::newRow("sign and digit") << QByteArray("-1") << K::FileLine << QByteArray();
        QTest::newRow("point and digit") << QByteArray(".5") << K::FileLine << QByteArray();
        QTest::newRow("one digit only") << QByteArray("7") << K::Other << QByteArray();
        // The line starts with two blanks, so the count further right does not turn a summary into
        // an entry.
        QTest::newRow("summary line")
            << QByteArray("       3 Files          7,512 bytes") << K::Other << QByteArray();
        QTest::newRow("banner") << QByteArray("brimlet-extract 1.0") << K::Other << QByteArray();
        QTest::newRow("empty") << QByteArray() << K::Other << QByteArray();
        QTest::newRow("sign only") << QByteArray("- x") << K::Other << QByteArray();
        QTest::newRow("two points") << QByteArray("..") << K::Other << QByteArray();
        QTest::newRow("digit and letter") << QByteArray("1a") << K::Other << QByteArray();
        // The Arabic digits are several UTF-8 bytes each, none of them an ASCII digit.
        QTest::newRow("non-ASCII digit") << QByteArray("١٢ x") << K::Other << QByteArray();
    }
    void classify() {
        QFETCH(QByteArray, line);
        QFETCH(ListingLineKind, kind);
        QFETCH(QByteArray, name);
        const ListingLine got = ClassifyListingLine(line);
        QCOMPARE(got.kind, kind);
        QCOMPARE(got.name, name);
    }

    // The number after each tab is the zero-based index of the last cabinet header seen: 0 for the
    // two files under SET_01.CAB, 1 for setup.dll. Banner, blank and summary lines leave no trace,
    // and the mixed line ends of the input all become CR LF.
    void convertsAChainedListing() {
        const QByteArray raw =
            "brimlet-extract 1.0\n"
            "\n"
            " Cabinet SET_01.CAB\n"
            "\n" +
            fileLine("readme.txt") + "\n" + fileLine("Setup.INF") +
            "\n"
            "\n"
            "       2 Files          2,468 bytes\n"
            "\n"
            " Cabinet set_02.cab\r\n" +
            fileLine("Setup.DLL", "1,234,567") +
            "\r\n"
            "\n"
            "       1 File       1,234,567 bytes\n";
        const ConvertedListing got = ConvertListing(raw, "C:\\Disks\\set_01.cab");
        QVERIFY(got.complete);
        QCOMPARE(got.entries, 3);
        QCOMPARE(got.cabinets, 2);
        // The first line carries the entry count and the path exactly as passed in, while the
        // cabinet names come from the headers in upper case.
        QCOMPARE(got.listFile, QByteArray("00003 C:\\Disks\\set_01.cab\r\n"
                                          "Cabinet SET_01.CAB\r\n"
                                          "readme.txt\t0\r\n"
                                          "setup.inf\t0\r\n"
                                          "Cabinet SET_02.CAB\r\n"
                                          "setup.dll\t1\r\n"));
    }

    // A CR alone ends a line as it does in a list file: no name of the list holds a CR that
    // the reader would split.
    void loneCarriageReturns() {
        // The CR CR LF after b.txt gives an extra empty line, which adds no entry. The last line
        // has no line end at all and is still converted.
        const QByteArray raw = " Cabinet A.CAB\r" + fileLine("a.txt") + "\r" + fileLine("b.txt") +
                               "\r\r\n" + fileLine("c.txt");
        const ConvertedListing got = ConvertListing(raw, "C:\\A.CAB");
        QCOMPARE(got.listFile, QByteArray("00003 C:\\A.CAB\r\n"
                                          "Cabinet A.CAB\r\n"
                                          "a.txt\t0\r\n"
                                          "b.txt\t0\r\n"
                                          "c.txt\t0\r\n"));
    }

    // With no header seen yet the index is -1. The orphan still counts as an entry, hence 00002,
    // and the first header moves the index to 0.
    void filesBeforeTheFirstCabinet() {
        const QByteArray raw = fileLine("orphan.txt") + "\n Cabinet A.CAB\n" + fileLine("b.txt");
        const ConvertedListing got = ConvertListing(raw, "C:\\A.CAB");
        QCOMPARE(got.listFile, QByteArray("00002 C:\\A.CAB\r\n"
                                          "orphan.txt\t-1\r\n"
                                          "Cabinet A.CAB\r\n"
                                          "b.txt\t0\r\n"));
    }

    // The count line is written even when there is nothing to list, and a blank in the path is not
    // quoted here.
    void emptyListing() {
        const ConvertedListing got = ConvertListing("", "C:\\CABS\\Disk 1.cab");
        QCOMPARE(got.listFile, QByteArray("00000 C:\\CABS\\Disk 1.cab\r\n"));
        QCOMPARE(got.entries, 0);
    }

    // The field is padded with zeros to five characters; 99999 is the last count it can show
    // exactly.
    void countField_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("0") << qint64(0) << QByteArray("00000");
        QTest::newRow("7") << qint64(7) << QByteArray("00007");
        QTest::newRow("251") << qint64(251) << QByteArray("00251");
        QTest::newRow("99999") << qint64(99999) << QByteArray("99999");
        // More entries than five digits hold: the largest five-digit count, not the last five
        // digits (100007 would read as 7, a short list, and the reader would show no progress).
        QTest::newRow("100007") << qint64(100007) << QByteArray("99999");
        QTest::newRow("a million") << qint64(1000000) << QByteArray("99999");
    }
    void countField() {
        QFETCH(qint64, count);
        QFETCH(QByteArray, field);
        QCOMPARE(EntryCountField(count), field);
    }

    // Only the text field is capped: the entries member keeps the true 100007.
    void moreEntriesThanFiveDigitsHold() {
        QByteArray raw = " Cabinet BIG.CAB\n";
        const QByteArray line = fileLine("f.txt") + '\n';
        // Each line is 46 bytes, so the input comes to about 4.6 MB; reserving it once avoids
        // repeated reallocation while appending.
        raw.reserve(raw.size() + line.size() * 100007);
        for (int i = 0; i < 100007; ++i)
            raw += line;
        const ConvertedListing got = ConvertListing(raw, "C:\\BIG.CAB");
        QCOMPARE(got.entries, 100007);
        QVERIFY(got.listFile.startsWith("99999 C:\\BIG.CAB\r\nCabinet BIG.CAB\r\nf.txt\t0\r\n"));
        // One line end per file, plus one for the count line and one for the cabinet line.
        QCOMPARE(got.listFile.count("\r\n"), 100007 + 2);
    }

    void stoppedHalfway() {
        const QByteArray raw = " Cabinet A.CAB\n" + fileLine("1.txt") + "\n" + fileLine("2.txt") +
                               "\n" + fileLine("3.txt") + "\n";
        QList<qint64> asked;
        const ConvertedListing got = ConvertListing(raw, "C:\\A.CAB", [&](qint64 line) {
            asked << line;
            return line < 3;
        });
        // An empty listing starts with 00000 as well, so the count field cannot tell a stopped run
        // from an empty one; this flag does.
        QVERIFY(!got.complete);
        QCOMPARE(asked, QList<qint64>({1, 2, 3}));
        // What was converted stays, with the count never written.
        QCOMPARE(got.listFile, QByteArray("00000 C:\\A.CAB\r\nCabinet A.CAB\r\n1.txt\t0\r\n"));
    }

    void names_data() {
        QTest::addColumn<QString>("cabDir");
        QTest::addColumn<QString>("cabFile");
        QTest::addColumn<QString>("listDir");
        QTest::addColumn<bool>("chained");
        QTest::addColumn<bool>("temporary");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("command");
        // The list file's extension depends on the flags: caf for chained, ccf for single, ctf for
        // temporary. Chained also adds /A to the command.
        QTest::newRow("chained") << "C:\\DISKS"
                                 << "SET_01.CAB"
                                 << "C:\\LISTS" << true << false << "C:\\LISTS\\SET_01.CAL"
                                 << "C:\\LISTS\\SET_01.caf"
                                 << "C:\\DISKS\\EXTRACT /A /D C:\\DISKS\\SET_01.CAB > "
                                    "C:\\LISTS\\SET_01.CAL";
        // Folders given with a trailing backslash must not get a second one.
        QTest::newRow("single, lower case")
            << "C:\\disks\\"
            << "set_01.cab"
            << "C:\\lists\\" << false << false << "C:\\lists\\set_01.CAL"
            << "C:\\lists\\set_01.ccf"
            << "C:\\DISKS\\EXTRACT /D C:\\disks\\set_01.cab > "
               "C:\\lists\\SET_01.CAL";
        // Temporary wins only for the extension; /A still follows the chained flag. The base name
        // ends at the first dot, so a.b.cab gives a, while the dot in the folder name is left
        // alone.
        QTest::newRow("temporary beats chained")
            << "C:\\"
            << "a.b.cab"
            << "C:\\my.dir" << true << true << "C:\\my.dir\\a.CAL"
            << "C:\\my.dir\\a.ctf"
            << "C:\\EXTRACT /A /D C:\\a.b.cab > C:\\my.dir\\A.CAL";
        // Each path is quoted on its own, with the switches and the redirection sign outside the
        // quotes.
        QTest::newRow("blanks") << "C:\\My Cabs"
                                << "Disk 1.cab"
                                << "C:\\list files" << false << false
                                << "C:\\list files\\Disk 1.CAL"
                                << "C:\\list files\\Disk 1.ccf"
                                << "\"C:\\MY CABS\\EXTRACT\" /D \"C:\\My Cabs\\Disk 1.cab\" > "
                                   "\"C:\\list files\\DISK 1.CAL\"";
        // A quote inside a path is escaped with a backslash. The listing path has neither blank
        // nor quote, so its > alone must cause the quoting, or the shell would take it as a
        // redirection.
        QTest::newRow("quote and redirection character")
            << "C:\\a\"b"
            << "x>y.cab"
            << "C:\\L" << false << false << "C:\\L\\x>y.CAL"
            << "C:\\L\\x>y.ccf"
            << "\"C:\\A\\\"B\\EXTRACT\" /D \"C:\\a\\\"b\\x>y.cab\" > \"C:\\L\\X>Y.CAL\"";
    }
    // The cabinet and the list-file folder keep their case (as on disk where they exist;
    // these do not), the tool and the raw listing's name are in upper case.
    void names() {
        QFETCH(QString, cabDir);
        QFETCH(QString, cabFile);
        QFETCH(QString, listDir);
        QFETCH(bool, chained);
        QFETCH(bool, temporary);
        QFETCH(QString, raw);
        QFETCH(QString, list);
        QFETCH(QString, command);
        const ListingNames got = DeriveListingNames(cabDir, cabFile, listDir, chained, temporary);
        QCOMPARE(got.rawListing, raw);
        QCOMPARE(got.listFile, list);
        QCOMPARE(got.commandLine, command);
        // This would also accept a doubled backslash before the file name; the command line
        // comparison above is what rules that out.
        QVERIFY(got.cabinetPath.endsWith("\\" + cabFile));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestListingConverter)
#include "test_listing_converter.moc"
