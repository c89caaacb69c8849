// The INI text: lookups with the Windows rules, and changes that leave every other byte alone.
#include <QtTest>

#include <random>

#include "platform/ini_document.h"

using brimlet::platform::IniDocument;

// Checks reading and changing INI text that is held as bytes. The tables fix single rules: lookup
// parses a text and asks for one key, set compares the whole output after one change, and
// unwritableNames expects a refusal that leaves the text as it was. The random test then mixes
// valid and broken lines and checks that these rules hold together, both in the changed document
// and in one parsed afresh from its bytes. Nothing here touches a file on disk.
class TestIniDocument : public QObject {
    Q_OBJECT

private slots:
    void lookup_data() {
        // The found column is kept apart from the value, because a key with an empty value is
        // found and must not be mistaken for a missing one.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");

        const QByteArray main = "[Main]\r\n";
        QTest::newRow("plain") << main + "Key=value\r\n"
                               << "Main"
                               << "Key" << true << "value";
        QTest::newRow("names ignore case") << QByteArray("[MaIn]\r\nkEy=v\r\n") << "mAIN"
                                           << "KEY" << true << "v";
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ Main ]  \r\n \t Key \t=  two  blanks \t\r\n") << "Main"
            << "Key" << true << "two  blanks";
        QTest::newRow("caller's names trimmed") << main + "Key=v"
                                                << " Main "
                                                << " Key " << true << "v";
        // The order matters: blanks around the value go first, then the pair of quotes, and what
        // stood between the quotes is not trimmed again.
        QTest::newRow("double quotes keep inner blanks") << main + "Key= \" spaced \" "
                                                         << "Main"
                                                         << "Key" << true << " spaced ";
        QTest::newRow("single quotes") << main + "Key='x'"
                                       << "Main"
                                       << "Key" << true << "x";
        // Only the outer pair goes, so two quotes on each side leave one on each side.
        QTest::newRow("one pair only") << main + "Key=\"\"x\"\""
                                       << "Main"
                                       << "Key" << true << "\"x\"";
        QTest::newRow("quotes must match") << main + "Key=\"x'"
                                           << "Main"
                                           << "Key" << true << "\"x'";
        // A single quote is both the first and the last character of the value. It must not count
        // as a pair, so quotes may be taken off only from two characters up.
        QTest::newRow("a lone quote stays") << main + "Key=\""
                                            << "Main"
                                            << "Key" << true << "\"";
        QTest::newRow("empty value is found") << main + "Key=\r\n"
                                              << "Main"
                                              << "Key" << true << "";
        // The value ends in a backslash and the letter n, which must stay two characters and not
        // become a line feed.
        QTest::newRow("backslashes are plain") << main + "LastDir=C:\\cabs\\old\\n\r\n"
                                               << "Main"
                                               << "LastDir" << true << "C:\\cabs\\old\\n";
        // The first '=' ends the name; later ones belong to the value.
        QTest::newRow("'=' inside the value") << main + "K=a=b"
                                              << "Main"
                                              << "K" << true << "a=b";
        QTest::newRow("';' inside the value is not a comment") << main + "K=a ; b"
                                                               << "Main"
                                                               << "K" << true << "a ; b";
        QTest::newRow("comment line") << main + ";Key=v\r\n"
                                      << "Main"
                                      << "Key" << false << "";
        QTest::newRow("indented comment") << main + "  ; Key=v"
                                          << "Main"
                                          << "Key" << false << "";
        QTest::newRow("key in another section")
            << QByteArray("[Other]\r\nKey=v\r\n[Main]\r\n") << "Main"
            << "Key" << false << "";
        QTest::newRow("key before any section") << QByteArray("Key=v\r\n[Main]\r\n") << "Main"
                                                << "Key" << false << "";
        QTest::newRow("missing section") << main + "Key=v"
                                         << "Nope"
                                         << "Key" << false << "";
        // Names must match as a whole: Ke is the beginning of Key but does not find it.
        QTest::newRow("missing key") << main + "Key=v"
                                     << "Main"
                                     << "Ke" << false << "";
        QTest::newRow("line without '=' is no key") << main + "Key"
                                                    << "Main"
                                                    << "Key" << false << "";
        // Both sections have the same name apart from case. The search goes from the top, so A
        // gives 1 and the later 2 is not seen.
        QTest::newRow("first key of a repeated section wins")
            << QByteArray("[Main]\nA=1\n[main]\nA=2\nB=3\n") << "Main"
            << "A" << true << "1";
        // The search does not end with the first section of that name: B stands only in the second
        // one, after another section.
        QTest::newRow("repeated section is read as one")
            << QByteArray("[Main]\nA=1\n[Other]\n[main]\nB=3\n") << "Main"
            << "B" << true << "3";
        QTest::newRow("LF lines, no final line end")
            << QByteArray("[Main]\nA=1\nKey=last") << "Main"
            << "Key" << true << "last";
        // The three bytes of the mark stand before the '['. If they were taken as part of the
        // line, it would not be seen as a section header and Key would belong to no section.
        QTest::newRow("UTF-8 mark before the first section")
            << QByteArray("\xEF\xBB\xBF[Main]\nKey=v\n") << "Main"
            << "Key" << true << "v";
        // The literal is split after \xBC because a hex escape takes every hex digit that follows,
        // and the c of "cher" would be read as one.
        QTest::newRow("UTF-8 value") << main +
                                            "Dir=C:\\B\xC3\xBC"
                                            "cher"
                                     << "Main"
                                     << "Dir" << true << QString::fromUtf8("C:\\Bücher");
        // The byte FC cannot occur in UTF-8, so the text is read as Windows-1252. Bytes 80 and 96
        // tell it from Latin-1, where they would be control characters and not the euro sign and a
        // dash.
        QTest::newRow("not UTF-8: Windows-1252")
            << main + "Name=M\xFCller \x80\x96"
            << "Main"
            << "Name" << true << QString::fromUtf8("Müller €–");
        // Without the closing bracket the rest of the line is the section's name.
        QTest::newRow("section without ']'") << QByteArray("[Main\nKey=v") << "Main"
                                             << "Key" << true << "v";
    }
    void lookup() {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, value);
        auto got = IniDocument::parse(text).value(section, key);
        QCOMPARE(got.has_value(), found);
        // For a missing key there is no value to read, and the column is only a filler.
        if (found)
            QCOMPARE(*got, value);
    }

    void set_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // As Windows writes it: the key's line becomes KEY=VALUE, its blanks gone.
        QTest::newRow("replace in place, all else kept")
            << QByteArray("; top\r\n[Main]\r\nA=1\r\n  b = old \r\n;b=x\r\n[Other]\r\nb=2\r\n")
            << "Main"
            << "B"
            << "new" << QByteArray("; top\r\n[Main]\r\nA=1\r\nb=new\r\n;b=x\r\n[Other]\r\nb=2\r\n");
        // Only the changed line loses its blanks; the line Temporary = 0 below it keeps them.
        QTest::newRow("replace drops the blanks after '='")
            << QByteArray("[Settings]\r\nShowDOS= 1 \r\nTemporary = 0\r\n") << "Settings"
            << "ShowDOS"
            << "1" << QByteArray("[Settings]\r\nShowDOS=1\r\nTemporary = 0\r\n");
        QTest::newRow("replace drops tabs around the name")
            << QByteArray("[Main]\n\tA\t=\t1\t\n") << "Main"
            << "A"
            << "2" << QByteArray("[Main]\nA=2\n");
        QTest::newRow("replace keeps the file's spelling of the names")
            << QByteArray("[main]\nkey=1\n") << "MAIN"
            << "KEY"
            << "2" << QByteArray("[main]\nkey=2\n");
        // Replacing does not add a line end that the line did not have, unlike adding a key at the
        // end of such a text.
        QTest::newRow("replace the last line without a line end")
            << QByteArray("[Main]\nA=1") << "Main"
            << "A"
            << "22" << QByteArray("[Main]\nA=22");
        // The new line goes after the note and before the two blank lines, so the gap before the
        // next section stays where it was. Comments count as content here, blank lines do not.
        QTest::newRow("new key after the section's last non-blank line")
            << QByteArray("[Main]\r\nA=1\r\n; note\r\n\r\n\r\n[Other]\r\nB=2\r\n") << "main"
            << "C"
            << "3" << QByteArray("[Main]\r\nA=1\r\n; note\r\nC=3\r\n\r\n\r\n[Other]\r\nB=2\r\n");
        QTest::newRow("new key under a bare section header")
            << QByteArray("[Main]\n[Other]\n") << "Main"
            << "A"
            << "1" << QByteArray("[Main]\nA=1\n[Other]\n");
        // The last line must first get a line end, or the new key would be joined to its value as
        // A=1C=3. The new line gets one as well.
        QTest::newRow("new key in the last section, no final line end")
            << QByteArray("[Main]\nA=1") << "Main"
            << "C"
            << "3" << QByteArray("[Main]\nA=1\nC=3\n");
        // Later lookups read the sections of this name from the top, but the new key is written to
        // the first one and not to the last.
        QTest::newRow("new key goes to the first of a repeated section")
            << QByteArray("[Main]\nA=1\n[Main]\nB=2\n") << "Main"
            << "C"
            << "3" << QByteArray("[Main]\nA=1\nC=3\n[Main]\nB=2\n");
        // A line that starts with ';' is not a key, so the new key is added below it and the
        // comment stays.
        QTest::newRow("a commented key is not replaced")
            << QByteArray("[Main]\n;A=1\n") << "Main"
            << "A"
            << "2" << QByteArray("[Main]\n;A=1\nA=2\n");
        // A blank line is put between the old text and a new section. When the text already ends
        // with one, as in the next row, no second is added.
        QTest::newRow("new section at the end, CR LF kept")
            << QByteArray("[Main]\r\nA=1\r\n") << "New"
            << "K"
            << "v" << QByteArray("[Main]\r\nA=1\r\n\r\n[New]\r\nK=v\r\n");
        QTest::newRow("new section after a blank last line, LF kept")
            << QByteArray("[Main]\nA=1\n\n") << "New"
            << "K"
            << "v" << QByteArray("[Main]\nA=1\n\n[New]\nK=v\n");
        // With no line end in the text to copy, CR LF is used. The first one ends the comment line
        // and the second makes the blank line before the section.
        QTest::newRow("new section, no final line end")
            << QByteArray("; only a comment") << "New"
            << "K"
            << "v" << QByteArray("; only a comment\r\n\r\n[New]\r\nK=v\r\n");
        // With nothing above it, the new section gets no blank line in front.
        QTest::newRow("empty text gets CR LF") << QByteArray() << "New"
                                               << "K"
                                               << "v" << QByteArray("[New]\r\nK=v\r\n");
        // The added line takes the line end of the first line, CR LF, although its neighbours end
        // in LF. The existing lines keep their own ends.
        QTest::newRow("first line's end decides")
            << QByteArray("[Main]\r\nA=1\nB=2\n") << "Main"
            << "C"
            << "3" << QByteArray("[Main]\r\nA=1\nB=2\nC=3\r\n");
        // The byte FC stands on a line that is not changed. Decoding the whole text and writing it
        // back as UTF-8 would turn it into two bytes.
        QTest::newRow("bytes that are not UTF-8 elsewhere survive")
            << QByteArray("[Main]\nN=M\xFCller\nA=1\n") << "Main"
            << "A"
            << "2" << QByteArray("[Main]\nN=M\xFCller\nA=2\n");
        // No quotes or escapes are added for the ';' or the quotes, since neither has a meaning in
        // the middle of a value.
        QTest::newRow("value written as given")
            << QByteArray("[Main]\nA=1\n") << "Main"
            << "A"
            << "C:\\cabs\\old ; \"x\"" << QByteArray("[Main]\nA=C:\\cabs\\old ; \"x\"\n");
    }
    void set() {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        IniDocument doc = IniDocument::parse(before);
        // The result tells whether the change was made; the tests of unwritable names expect false
        // from the same call.
        QVERIFY(doc.setValue(section, key, value));
        QCOMPARE(doc.toBytes(), after);
    }

    void unwritableNames_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Written out, the rest of this value would become a line of its own and start a new
        // section.
        QTest::newRow("line break in value") << "Main"
                                             << "A"
                                             << "1\r\n[Evil]";
        QTest::newRow("LF in key") << "Main"
                                   << "A\nB"
                                   << "1";
        // The line would be A=B=1, which reads back as key A with the value B=1.
        QTest::newRow("'=' in key") << "Main"
                                    << "A=B"
                                    << "1";
        // A line that starts with '[' is a section header even without ']', so this key could
        // never be read back.
        QTest::newRow("key like a section") << "Main"
                                            << "[A"
                                            << "1";
        QTest::newRow("key like a comment") << "Main"
                                            << ";A"
                                            << "1";
        QTest::newRow("']' in section") << "Ma]in"
                                        << "A"
                                        << "1";
        // Names are trimmed, so nothing is left of this one.
        QTest::newRow("blank key") << "Main"
                                   << "  "
                                   << "1";
        QTest::newRow("blank section") << ""
                                       << "A"
                                       << "1";
    }
    void unwritableNames() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray text = "[Main]\nA=0\n";
        IniDocument doc = IniDocument::parse(text);
        QVERIFY(!doc.setValue(section, key, value));
        // A refused change must leave no trace, such as a section or line already added before the
        // name was found to be bad.
        QCOMPARE(doc.toBytes(), text);
    }

    // Any bytes: parsing and writing back is exact, and a change reads back while every
    // other key keeps its value, also after the result is parsed again.
    void randomText() {
        // Pieces chosen to collide: the same names in other cases and with blanks, headers without
        // ']', a lone quote, a key without a name, a name without '=', a comment that looks like a
        // key, and bytes that are not UTF-8.
        const std::vector<QByteArray> lines = {
            "[S]", "[t]", " [ s ] ", "[T", "[Other]",   "a=1",     " A = \"q\" ", "b=", ";a=2",
            "B",   "=x",  "",        "  ", "\xFC=\xFC", "a=C:\\x", "]junk",       "b='"};
        const QString sections[] = {"S", "T"};
        const QString keys[] = {"a", "b"};
        // LF stands twice, so it is drawn twice as often as each of the others. The empty end
        // joins a piece to the next one on the same line, which makes lines the list does not
        // hold, and a lone CR is tried as well.
        const std::vector<QByteArray> ends = {"\r\n", "\n", "\n", "", "\r"};
        // The fixed seed gives the same numbers on every run, so a failing round can be repeated.
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int> line(0, int(lines.size()) - 1);
        std::uniform_int_distribution<int> end(0, int(ends.size()) - 1);
        // Zero pieces are possible, so the empty text is tried too.
        std::uniform_int_distribution<int> count(0, 12);
        int readable = 0;  // keys the random texts held: the rounds must not all be trivial
        for (int round = 0; round < 3000; ++round) {
            QByteArray text;
            for (int n = count(rng); n > 0; --n)
                text += lines[line(rng)] + ends[end(rng)];
            IniDocument doc = IniDocument::parse(text);
            // Checked before the change, so that a fault in parsing or writing is not blamed on
            // setValue.
            QCOMPARE(doc.toBytes(), text);

            // The two indexes go through all four pairs in four rounds: S/a, T/a, S/b, T/b.
            const QString& s = sections[round % 2];
            const QString& k = keys[(round / 2) % 2];
            // All four values are read before the change, missing ones as nullopt, so a key that
            // appears by mistake is noticed as well as one that is lost.
            std::map<std::pair<QString, QString>, std::optional<QString>> before;
            for (const auto& bs : sections)
                for (const auto& bk : keys) {
                    before[{bs, bk}] = doc.value(bs, bk);
                    readable += before[{bs, bk}].has_value();
                }

            // The value has no outer blanks or quotes, so it must read back exactly as given. All
            // section and key names used here can be written, so a refusal is a failure too.
            QVERIFY(doc.setValue(s, k, "C:\\v"));
            // The second document knows only the bytes written, so it shows a change that is right
            // in memory but written wrongly, for instance joined to the line before it.
            const IniDocument again = IniDocument::parse(doc.toBytes());
            for (const auto& [names, old] : before) {
                const bool changed = names == std::pair(s, k);
                // The pair that was set must give the new value; the other three must give what
                // they gave before, including nothing.
                auto expected = changed ? std::optional<QString>("C:\\v") : old;
                if (doc.value(names.first, names.second) != expected ||
                    again.value(names.first, names.second) != expected) {
                    const QString where = "round " + QString::number(round) + ", set " + s + "/" +
                                          k + ", read " + names.first + "/" + names.second +
                                          ", text " + QString::fromLatin1(text.toPercentEncoding());
                    // The message holds all that is needed to repeat the case. Percent encoding
                    // keeps line ends and bytes that are not ASCII readable in the test's output.
                    QFAIL(qPrintable(where));
                }
            }
        }
        // Each round can count at most four keys, 12000 in all. If the pieces were changed so that
        // few texts hold a readable key, the loop would prove little, and this fails and shows the
        // count.
        QVERIFY2(readable > 1000, qPrintable(QString::number(readable)));
    }
};

QTEST_APPLESS_MAIN(TestIniDocument)
#include "test_ini_document.moc"
