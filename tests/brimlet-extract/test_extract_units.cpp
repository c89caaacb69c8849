// The DOS wildcard matcher on its own: the backtracking cases that whole runs of the tool
// would take many fixtures to reach.
#include <QTest>

#include "name_match.h"

using brimlet::tool::NameMatcher;
using brimlet::tool::wildcardMatch;

class TestExtractUnits : public QObject {
    Q_OBJECT

private slots:
    void wildcards_data();
    void wildcards();
    void matcherMarksUnmatched();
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

QTEST_GUILESS_MAIN(TestExtractUnits)
#include "test_extract_units.moc"
