// The extraction command lines without windows: the three forms and the listing that checks
// the cabinets, quoting of blanks and quotes, the name groups with their rows, the split of
// groups whose arguments the system would not take in one start, and how a listing is held
// against the list file's rows.
#include <QtTest>

#include <algorithm>

#include "catalogue/catalogue_rows.h"
#include "extraction/cabinet_check.h"
#include "extraction/extraction_commands.h"
#include "platform/command_line.h"

using namespace brimlet;
using extraction::ExtractionRun;
using extraction::NameGroup;

namespace {

// Room enough for every line of these tests but the ones about the limits.
const platform::ArgumentLimits kRoomy{1 << 20, 1 << 17};

// What the arguments after the program take, as execve counts them.
qsizetype argumentBytes(const QStringList& arguments) {
    qsizetype bytes = 0;
    for (const QString& a : arguments.mid(1))
        bytes += a.toUtf8().size() + 1 + qsizetype(sizeof(char*));
    return bytes;
}

NameGroup groupOf(const QStringList& names) {
    NameGroup g;
    for (int i = 0; i < names.size(); ++i) {
        g.names << names[i];
        g.rows.push_back(10 + i);
    }
    return g;
}

QString prefixOf(const ExtractionRun& run, qsizetype names) {
    QStringList args = platform::SplitCommandLine(run.commandLine);
    return args.mid(0, args.size() - names).join(u' ');
}

}  // namespace

class TestExtractionCommands : public QObject {
    Q_OBJECT

private slots:
    void commandLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("arguments");  // as the platform splits the line

        const QString tool = extraction::ExtractToolPath("C:\\CABS");
        QTest::newRow("whole chain")
            << extraction::WholeCabinetCommand(tool, "C:\\OUT", "D:\\DISKS\\SET_01.CAB", true)
            << "C:\\CABS\\EXTRACT.EXE /Y /A /E /L C:\\OUT D:\\DISKS\\SET_01.CAB"
            << QStringList{"C:\\CABS\\EXTRACT.EXE", "/Y", "/A", "/E", "/L", "C:\\OUT",
                           "D:\\DISKS\\SET_01.CAB"};
        QTest::newRow("one cabinet")
            << extraction::WholeCabinetCommand(tool, "C:\\OUT", "D:\\DISKS\\SET_01.CAB", false)
            << "C:\\CABS\\EXTRACT.EXE /Y /E /L C:\\OUT D:\\DISKS\\SET_01.CAB"
            << QStringList{"C:\\CABS\\EXTRACT.EXE", "/Y", "/E", "/L", "C:\\OUT",
                           "D:\\DISKS\\SET_01.CAB"};
        // The paths as the job gives them (in their case on disk), the names in upper case.
        QTest::newRow("selected entries, lower case in")
            << extraction::SelectedFilesRuns(extraction::ExtractToolPath("c:\\cabs"), "c:\\out",
                                             "d:\\disks\\set_01.cab",
                                             groupOf({"readme.txt", "Setup.Inf"}), kRoomy)
                   .at(0)
                   .commandLine
            << "C:\\CABS\\EXTRACT.EXE /Y /L c:\\out d:\\disks\\set_01.cab README.TXT SETUP.INF"
            << QStringList{"C:\\CABS\\EXTRACT.EXE", "/Y",         "/L",       "c:\\out",
                           "d:\\disks\\set_01.cab", "README.TXT", "SETUP.INF"};
        QTest::newRow("drive roots")
            << extraction::WholeCabinetCommand(extraction::ExtractToolPath("C:\\"), "C:\\",
                                               "C:\\SET_01.CAB", false)
            << "C:\\EXTRACT.EXE /Y /E /L C:\\ C:\\SET_01.CAB"
            << QStringList{"C:\\EXTRACT.EXE", "/Y", "/E", "/L", "C:\\", "C:\\SET_01.CAB"};
        QTest::newRow("listing of a chain")
            << extraction::ListingCheckCommand(tool, "D:\\Disks\\set_01.cab", true)
            << "C:\\CABS\\EXTRACT.EXE /A /D D:\\Disks\\set_01.cab"
            << QStringList{"C:\\CABS\\EXTRACT.EXE", "/A", "/D", "D:\\Disks\\set_01.cab"};
        QTest::newRow("listing of one cabinet, blanks")
            << extraction::ListingCheckCommand(extraction::ExtractToolPath("C:\\My Cabs"),
                                               "C:\\My Cabs\\disk 1.cab", false)
            << "\"C:\\MY CABS\\EXTRACT.EXE\" /D \"C:\\My Cabs\\disk 1.cab\""
            << QStringList{"C:\\MY CABS\\EXTRACT.EXE", "/D", "C:\\My Cabs\\disk 1.cab"};
        QTest::newRow("blanks and quotes")
            << extraction::SelectedFilesRuns(
                   extraction::ExtractToolPath("C:\\My Cabs"), "C:\\Out Dir",
                   "C:\\My Cabs\\disk 1.cab",
                   groupOf({"read me.txt", "plain.txt", "say \"hi\".txt", "sub dir\\x y.txt"}),
                   kRoomy)
                   .at(0)
                   .commandLine
            << "\"C:\\MY CABS\\EXTRACT.EXE\" /Y /L \"C:\\Out Dir\" \"C:\\My Cabs\\disk 1.cab\" "
               "\"READ ME.TXT\" PLAIN.TXT \"SAY \\\"HI\\\".TXT\" \"SUB DIR\\X Y.TXT\""
            << QStringList{"C:\\MY CABS\\EXTRACT.EXE", "/Y",          "/L",        "C:\\Out Dir",
                           "C:\\My Cabs\\disk 1.cab",  "READ ME.TXT", "PLAIN.TXT", "SAY \"HI\".TXT",
                           "SUB DIR\\X Y.TXT"};
    }
    void commandLines() {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QFETCH(QStringList, arguments);
        QCOMPARE(line, expected);
        QCOMPARE(platform::SplitCommandLine(line), arguments);
    }

    // Selected rows go to their cabinet's group in row order, with their rows; the names,
    // upper case, are read for one group when asked; rows of no known cabinet go nowhere.
    void nameGroups() {
        catalogue::CatalogueRows rows;
        rows.append(u"b.txt", 0);
        rows.append(u"A.txt", 2);
        rows.append(u"c.txt", 0);
        rows.append(u"orphan.txt", 5);
        rows.append(u"negative.txt", -1);
        rows.append(u"not selected.txt", 1);
        rows.append(u"c.txt", 2);  // the same name in another cabinet
        for (int r : {0, 1, 2, 3, 4, 6})
            rows.setSelected(r, true);

        const std::vector<NameGroup> groups = extraction::BuildNameGroups(rows, 3);
        QCOMPARE(groups.size(), size_t(3));
        QCOMPARE(groups[0].rows, std::vector<int>({0, 2}));
        QVERIFY(groups[0].names.isEmpty());
        QVERIFY(groups[1].empty());
        QCOMPARE(groups[2].rows, std::vector<int>({1, 6}));
        QCOMPARE(extraction::WithNames(rows, groups[0]).names, QStringList({"B.TXT", "C.TXT"}));
        const NameGroup third = extraction::WithNames(rows, groups[2]);
        QCOMPARE(third.names, QStringList({"A.TXT", "C.TXT"}));
        QCOMPARE(third.rows, groups[2].rows);
        QVERIFY(
            extraction::SelectedFilesRuns("C:\\EXTRACT.EXE", "C:\\", "C:\\A.CAB", groups[1], kRoomy)
                .empty());
    }

    // A long group becomes several lines of the same form, each as full as the limit lets
    // it be, that together name every entry once, in order, with the rows that go with the
    // names.
    void longGroupIsSplit() {
        QStringList names;
        for (int i = 0; i < 1000; ++i) {
            QString name = QString("folder\\entry_%1_").arg(i, 4, 10, QChar('0'));
            if (i % 7 == 0)
                name += " with blank";
            names << name.leftJustified(100, 'x');
        }
        const NameGroup group = groupOf(names);
        const platform::ArgumentLimits limits{30000, 1 << 17};
        const auto runs = extraction::SelectedFilesRuns("C:\\My Cabs\\EXTRACT.EXE", "C:\\OUT",
                                                        "C:\\MY CABS\\SET_01.CAB", group, limits);
        QCOMPARE(runs.size(), size_t(4));

        QStringList named;
        std::vector<int> rows;
        for (size_t k = 0; k < runs.size(); ++k) {
            const ExtractionRun& run = runs[k];
            const QStringList args = platform::SplitCommandLine(run.commandLine);
            QVERIFY(argumentBytes(args) <= limits.total);
            const QStringList runNames = args.mid(5);  // tool, /Y, /L, folder, cabinet
            QCOMPARE(runNames.size(), qsizetype(run.rows.size()));
            QCOMPARE(prefixOf(run, runNames.size()),
                     QString("C:\\MY CABS\\EXTRACT.EXE /Y /L C:\\OUT C:\\MY CABS\\SET_01.CAB"));
            named << runNames;
            rows.insert(rows.end(), run.rows.begin(), run.rows.end());
            if (k + 1 < runs.size()) {  // the next name would not have fitted
                QVERIFY(argumentBytes(args) + argumentBytes({"", names[named.size()].toUpper()}) >
                        limits.total);
            }
        }
        QStringList upper;
        for (const QString& n : names)
            upper << n.toUpper();
        QCOMPARE(named, upper);
        QCOMPARE(rows, group.rows);
    }

    // The arguments after the program, each with its NUL and its pointer, may take exactly
    // the limit: one byte more starts a second run. Bytes count, not characters (the names
    // reach the tool in UTF-8). A name of more bytes than one argument may have runs alone,
    // and its neighbours are not lost.
    void splitAtTheLimit_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<qsizetype>("slack");  // the limit less what the one line would need
        QTest::addColumn<QList<int>>("runSizes");
        const QStringList two{"B", QString(500, u'N')};
        const QStringList wide{"B", QString(250, QChar(0x00DC))};  // "Ü": 2 bytes each
        QTest::newRow("just under") << two << qsizetype(1) << QList<int>{2};
        QTest::newRow("at") << two << qsizetype(0) << QList<int>{2};
        QTest::newRow("just over") << two << qsizetype(-1) << QList<int>{1, 1};
        QTest::newRow("UTF-8, at") << wide << qsizetype(0) << QList<int>{2};
        QTest::newRow("UTF-8, just over") << wide << qsizetype(-1) << QList<int>{1, 1};
        // One argument may have 600 bytes here, its NUL included.
        QTest::newRow("a name as long as one argument may be")
            << QStringList{"A", QString(599, u'N'), "C"} << qsizetype(0) << QList<int>{3};
        QTest::newRow("a name longer than one argument may be")
            << QStringList{"A", QString(600, u'N'), "C"} << qsizetype(0) << QList<int>{1, 1, 1};
    }
    void splitAtTheLimit() {
        QFETCH(QStringList, names);
        QFETCH(qsizetype, slack);
        QFETCH(QList<int>, runSizes);
        const QString tool = "C:\\EXTRACT.EXE";
        QStringList whole{tool, "/Y", "/L", "C:\\OUT", "C:\\A.CAB"};
        for (const QString& n : names)
            whole << n.toUpper();
        const platform::ArgumentLimits limits{argumentBytes(whole) + slack, 600};
        const NameGroup group = groupOf(names);
        const auto runs =
            extraction::SelectedFilesRuns(tool, "C:\\OUT", "C:\\A.CAB", group, limits);
        QList<int> sizes;
        std::vector<int> rows;
        QStringList named;
        for (const ExtractionRun& run : runs) {
            sizes << int(run.rows.size());
            rows.insert(rows.end(), run.rows.begin(), run.rows.end());
            const QStringList args = platform::SplitCommandLine(run.commandLine);
            QCOMPARE(args.mid(0, 5), whole.mid(0, 5));
            named << args.mid(5);
        }
        QCOMPARE(sizes, runSizes);
        QCOMPARE(rows, group.rows);
        QCOMPARE(named, whole.mid(5));
    }

    // The stored names of a listing (file lines only, the name from column 41 as written,
    // blanks kept), held against rows as the tool compares names: case ignored, '/' as '\'.
    void listingAgainstRows() {
        const QStringList listing{
            "brimlet-extract 1.0",
            "",
            " Cabinet SET_01.CAB",
            "",
            "08-24-1996   9:50:00a  A---      36,352 ReadMe.TXT",
            "08-24-1996  11:13:52p  A-R-   1,234,567 system\\foo.dll",
            "08-24-1996   9:50:00a  A---      36,352 README.TXT",  // another cabinet's
            "08-24-1996  11:13:52p  A---           3 with blank .txt\r",
            "",
            "       3 Files      1,270,922 bytes",
        };
        const extraction::StoredNames stored = extraction::ListedNames(listing);
        QList<QByteArray> names = stored.keys();
        std::sort(names.begin(), names.end());
        QCOMPARE(names, (QList<QByteArray>{"README.TXT", "SYSTEM\\FOO.DLL", "WITH BLANK .TXT"}));

        catalogue::CatalogueRows rows;
        rows.append(u"readme.txt", 0);
        rows.append(u"SYSTEM/Foo.dll", 0);
        rows.append(u"with blank .txt", 1);
        rows.append(u"ghost.txt", 2);  // of no cabinet of two
        QVERIFY(extraction::ListingMatchesRows(stored, rows, 2));
        QVERIFY(!extraction::ListingMatchesRows(stored, rows, 3));  // ghost.txt is not stored
        QVERIFY(extraction::ListingHoldsRows(stored, rows, {0, 1, 2}));
        QVERIFY(!extraction::ListingHoldsRows(stored, rows, {0, 3}));

        extraction::StoredNames more = stored;
        more.insert("NEW.TXT", int(more.size()));
        QVERIFY(!extraction::ListingMatchesRows(more, rows, 2));
        QVERIFY(extraction::ListingHoldsRows(more, rows, {0, 1, 2}));
        // A pattern the cabinet does not store is not a stored name.
        catalogue::CatalogueRows stale;
        stale.append(u"*.txt", 0);
        QVERIFY(!extraction::ListingHoldsRows(stored, stale, {0}));

        rows.setSelected(0, true);
        rows.setSelected(3, true);
        QCOMPARE(extraction::SelectedRowsWithoutCabinet(rows, 2), std::vector<int>{3});
        QCOMPARE(extraction::SelectedRowsWithoutCabinet(rows, 4), std::vector<int>{});
    }
};

QTEST_GUILESS_MAIN(TestExtractionCommands)
#include "test_extraction_commands.moc"
