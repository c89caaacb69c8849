// Splitting command lines by the Windows rules, and quoting so that splitting gives the
// arguments back.
#include <QtTest>

#include "platform/command_line.h"

using namespace brimlet::platform;

// Checks each command line function against tables of texts whose expected results are spelled
// out. QtTest runs a test function once for each row its _data partner adds, and QFETCH picks up
// the row's columns by name. Refused characters, splitting and quoting are first checked apart;
// the round trip then joins a list and splits the line again, so a change to the quoting that the
// splitter does not follow shows up there. The last test calls the reader one argument at a time,
// with a position that it moves along the line.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // What cannot go into a command line or a batch line, and how a message shows it.
    void faults_data() {
        // A row gives the text, the reason it is refused and the form shown in a message. Tabs and
        // other control characters pass; the rows refuse only line feed, carriage return and NUL.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fault");  // empty: none
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "EXTRACT /D \"C:\\MY CABS\\A.CAB\""
                               << ""
                               << "EXTRACT /D \"C:\\MY CABS\\A.CAB\"";
        QTest::newRow("tab and other control characters") << "a\tb\x01c\x1b"
                                                          << ""
                                                          << "a\tb\x01c\x1b";
        // The sign U+23CE only looks like a line break. It passes and is shown as it stands, which
        // is why real breaks are shown as <CR> and <LF> and not as a drawn sign.
        QTest::newRow("a drawn return sign")
            << QString::fromUtf8("C:\\EVIL\u23CE") << "" << QString::fromUtf8("C:\\EVIL\u23CE");
        QTest::newRow("line feed") << "C:\\DL\\EVIL\nSUB"
                                   << "it holds a line feed"
                                   << "C:\\DL\\EVIL<LF>SUB";
        QTest::newRow("carriage return") << "C:\\DL\\EVIL\rSUB"
                                         << "it holds a carriage return"
                                         << "C:\\DL\\EVIL<CR>SUB";
        QTest::newRow("CR LF, the first one counts") << "A\r\nB"
                                                     << "it holds a carriage return"
                                                     << "A<CR><LF>B";
        // Joined from parts because a QString made from a plain literal would end at the NUL, and
        // the row would then test only "A".
        QTest::newRow("NUL") << QString("A") + QChar(0) + "B"
                             << "it holds a NUL character"
                             << "A<NUL>B";
    }
    void faults() {
        QFETCH(QString, text);
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        // The table writes "no fault" as an empty string, while the function returns nullopt for
        // it, so the column is turned into an optional before comparing.
        QCOMPARE(CommandLineFault(text),
                 fault.isEmpty() ? std::nullopt : std::optional<QString>(fault));
        QCOMPARE(ShowLineBreaks(text), shown);
    }

    void splits_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only blanks") << " \t  " << QStringList{};
        QTest::newRow("blanks and tabs separate")
            << "  EXTRACT.EXE\t/D  /A   C:\\CABS\\A.CAB  "
            << QStringList{"EXTRACT.EXE", "/D", "/A", "C:\\CABS\\A.CAB"};
        QTest::newRow("quotes group")
            << "a \"C:\\MY CABS\\A.CAB\" b" << QStringList{"a", "C:\\MY CABS\\A.CAB", "b"};
        // Quotes may open and close in the middle of a word: they are dropped, the blank between
        // them does not separate, and the text on both sides stays in the same argument.
        QTest::newRow("quote inside a word")
            << "/L C:\"\\MY DIR\"\\X" << QStringList{"/L", "C:\\MY DIR\\X"};
        QTest::newRow("empty quoted argument") << "a \"\" b" << QStringList{"a", "", "b"};
        QTest::newRow("empty quoted at the end") << "a \"\"" << QStringList{"a", ""};
        // The blank after c is kept, since without a closing quote it still counts as quoted.
        QTest::newRow("unclosed quote runs to the end") << "a \"b c " << QStringList{"a", "b c "};
        QTest::newRow("backslashes alone are kept")
            << "C:\\A\\\\B\\ x" << QStringList{"C:\\A\\\\B\\", "x"};
        QTest::newRow("one backslash escapes a quote") << "a\\\"b" << QStringList{"a\"b"};
        // Backslashes before a quote count in pairs. Here two give one backslash and the quote
        // still closes the argument; in the next row three give one backslash and a literal quote.
        QTest::newRow("two backslashes then a quote") << "\"a\\\\\" b" << QStringList{"a\\", "b"};
        QTest::newRow("three backslashes then a quote") << "a\\\\\\\"b" << QStringList{"a\\\"b"};
        // Inside quotes a doubled quote gives one literal quote. Of the three quotes after hi, the
        // first two make that literal one and the third closes the argument.
        QTest::newRow("doubled quote inside quotes")
            << "\"say \"\"hi\"\"\" x" << QStringList{"say \"hi\"", "x"};
        QTest::newRow("trailing backslash in quotes doubled")
            << "/L \"C:\\MY DIR\\\\\" next" << QStringList{"/L", "C:\\MY DIR\\", "next"};
        QTest::newRow("utf-8 name")
            << QString::fromUtf8("a \"K\u00f6ln S\u00fcd.cab\"")
            << QStringList{"a", QString::fromUtf8("K\u00f6ln S\u00fcd.cab")};
    }
    void splits() {
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandLine(line), arguments);
    }

    void quotesOnlyWhatNeedsIt_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain path") << "C:\\CABS\\A.CAB"
                                    << "C:\\CABS\\A.CAB";
        QTest::newRow("switch") << "/Y"
                                << "/Y";
        QTest::newRow("blank") << "C:\\MY CABS\\A.CAB"
                               << "\"C:\\MY CABS\\A.CAB\"";
        // Without the pair of quotes an empty argument would leave nothing on the line, and
        // splitting would lose it.
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("quote") << "a\"b"
                               << "\"a\\\"b\"";
        // The blank forces quotes, so the last backslash must be doubled; a single one would
        // escape the closing quote.
        QTest::newRow("trailing backslash") << "C:\\MY DIR\\"
                                            << "\"C:\\MY DIR\\\\\"";
    }
    void quotesOnlyWhatNeedsIt() {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        QCOMPARE(QuoteArgument(argument), written);
    }

    // Quote then split gives the same arguments back, whatever they hold.
    void quotingRoundTrips_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << QStringList{"EXTRACT.EXE", "/D", "C:\\CABS\\A.CAB"};
        QTest::newRow("blanks") << QStringList{"EXTRACT", "/L", "C:\\My Files\\Out Dir", "a b"};
        QTest::newRow("empty ones") << QStringList{"p", "", "x", ""};
        // Backslashes directly before a quote, at the end of an argument and on their own are the
        // cases where wrong doubling changes what is read back.
        QTest::newRow("quotes and backslashes")
            << QStringList{"p", "\"", "\\\"", "a\\\\\"b", "\\", "\\\\", "c:\\x y\\\\", "\"\""};
        QTest::newRow("tabs and redirect signs") << QStringList{"p", "a\tb", ">", "a>b", "|&%"};
    }
    void quotingRoundTrips() {
        QFETCH(QStringList, arguments);
        QCOMPARE(SplitCommandLine(JoinCommandLine(arguments)), arguments);
    }

    // ReadArgument starts at pos and moves it on, so calls in a row walk along the line. With true
    // as the last argument an unquoted '>' ends the argument, and pos is left on the sign itself
    // for the caller to handle.
    void readArgumentStopsAtRedirect() {
        const QString line = "prog a>out \">\" b";
        qsizetype pos = 0;
        QCOMPARE(ReadArgument(line, pos, true), std::optional<QString>("prog"));
        QCOMPARE(ReadArgument(line, pos, true), std::optional<QString>("a"));
        QCOMPARE(line[pos], QChar('>'));
        pos = 0;
        // The splitter gives '>' no meaning: a>out stays one argument, and the quoted sign comes
        // out as a plain one.
        QCOMPARE(SplitCommandLine(line), (QStringList{"prog", "a>out", ">", "b"}));
    }
};

QTEST_APPLESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
