// The DOS wildcard matcher on its own: the backtracking cases that whole runs of the tool
// would take many fixtures to reach.
#include <QTest>

#include "listing.h"
#include "name_match.h"

using brimlet::tool::groupedNumber;
using brimlet::tool::NameMatcher;
using brimlet::tool::wildcardMatch;

class TestExtractUnits : public QObject {
    Q_OBJECT

private slots:
    void wildcards_data();
    void wildcards();
    void matcherMarksUnmatched();
    void listedSizes_data();
    void listedSizes();
};

void TestExtractUnits::wildcards_data() {
    QTest::addColumn<QString>("pattern");  // folded, as the matcher passes it
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    QTest::newRow("star needs backtracking") << "*a*b"
                                             << "xaxxab" << true;
    QTest::newRow("star then literal fails") << "*a*b"
                                             << "xaxxa" << false;
    QTest::newRow("star matches nothing") << "a*"
                                          << "a" << true;
    QTest::newRow("question mark is not optional") << "a?"
                                                   << "a" << false;
    QTest::newRow("question mark takes a UTF-8 letter")
        << "caf?.txt" << QString::fromUtf8("café.txt") << true;
    QTest::newRow("star crosses folders") << "*.dll"
                                          << "system\\foo.dll" << true;
    QTest::newRow("x.* matches no extension") << "readme.*"
                                              << "readme" << true;
    QTest::newRow("x.* still needs x") << "readme.*"
                                       << "read" << false;
    QTest::newRow("literal dot") << "a.b"
                                 << "axb" << false;
}

void TestExtractUnits::wildcards() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(wildcardMatch(pattern.toStdString(), name.toStdString()), match);
}

void TestExtractUnits::matcherMarksUnmatched() {
    NameMatcher m({"README.TXT", "*.DLL", "readme.txt", "gone"});
    QVERIFY(m.matches("ReadMe.txt"));
    QVERIFY(m.matches("System\\Foo.Dll"));
    QVERIFY(!m.matches("setup.inf"));
    // Both spellings of readme matched; only "gone" is left.
    QCOMPARE(m.unmatched(), std::vector<std::string>{"gone"});
}

// The size field of a file line: columns 29-39, so every size up to 4 GB leaves column 40
// blank before the name.
void TestExtractUnits::listedSizes_data() {
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<QString>("field");
    QTest::newRow("small") << 77ull << "         77";
    QTest::newRow("thousands") << 2601ull << "      2,601";
    QTest::newRow("widest with separators") << 999999999ull << "999,999,999";
    QTest::newRow("a billion, no separators") << 1000000000ull << " 1000000000";
    QTest::newRow("largest stored size") << 4294967295ull << " 4294967295";
}

void TestExtractUnits::listedSizes() {
    QFETCH(qulonglong, size);
    QFETCH(QString, field);
    QCOMPARE(QString::fromStdString(groupedNumber(size, 11)), field);
}

QTEST_GUILESS_MAIN(TestExtractUnits)
#include "test_extract_units.moc"
