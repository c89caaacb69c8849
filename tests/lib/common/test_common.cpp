// lib/common on its own: ASCII case, the DOS wildcard matcher in the tool's reading and in
// the program's, little-endian fields and Windows-1252 bytes.
#include <QTest>

#include <string>

#include "common/ascii.h"
#include "common/little_endian.h"
#include "common/wildcard.h"
#include "common/windows_1252.h"

namespace common = brimlet::common;

// The tables hold an input and its expected result. Where a function has a form for bytes and one
// for UTF-16 units, the same row is run through both, so a change to one form alone shows up here.
class TestCommon : public QObject {
    Q_OBJECT

private slots:
    void folding_data();
    void folding();
    void equality_data();
    void equality();
    void wildcards_data();
    void wildcards();
    void littleEndian_data();
    void littleEndian();
    void windows1252_data();
    void windows1252();
};

void TestCommon::folding_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("upper");
    QTest::newRow("letters") << QByteArray("Split-2.CAB") << QByteArray("split-2.cab")
                             << QByteArray("SPLIT-2.CAB");
    // These four characters lie directly before and after A-Z and a-z. A range that is one too
    // wide would change them, as would flipping bit 0x20 without a range check: @ would become `.
    QTest::newRow("next to the letters")
        << QByteArray("@[`{") << QByteArray("@[`{") << QByteArray("@[`{");
    QTest::newRow("ends of the alphabet")
        << QByteArray("AZaz") << QByteArray("azaz") << QByteArray("AZAZ");
    // The letters outside ASCII are two bytes each, all above 0x7F, and stay as they are while the
    // ASCII letters around them change.
    QTest::newRow("UTF-8 bytes pass")
        << QByteArray("c:\\grüße Ä") << QByteArray("c:\\grüße Ä") << QByteArray("C:\\GRüßE Ä");
    // 0xC4 and 0xE4 are a capital and a small letter in Windows-1252 and differ by 0x20 just like
    // an ASCII pair, yet they must not be folded.
    QTest::newRow("Windows-1252 bytes pass")
        << QByteArray("\xC4\xE4x") << QByteArray("\xC4\xE4x") << QByteArray("\xC4\xE4X");
    // A null QByteArray compares equal to the empty one that fromStdString() returns.
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
}

void TestCommon::folding() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, upper);
    QCOMPARE(QByteArray::fromStdString(common::toAsciiLower(text.toStdString())), lower);
    QCOMPARE(QByteArray::fromStdString(common::toAsciiUpper(text.toStdString())), upper);
    // The one-character forms on UTF-16 units agree with the bytes.
    for (int i = 0; i < text.size(); ++i) {
        // Where char is signed, 0xC4 would widen to 0xFFC4 as a char16_t; going through unsigned
        // char keeps it at 0x00C4.
        const auto byte = static_cast<unsigned char>(text[i]);
        QCOMPARE(common::asciiLower(char16_t(byte)), char16_t(static_cast<uchar>(lower[i])));
        QCOMPARE(common::asciiUpper(char16_t(byte)), char16_t(static_cast<uchar>(upper[i])));
    }
}

void TestCommon::equality_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("case of ASCII letters") << "Split-2.CAB"
                                           << "split-2.cab" << true;
    // In UTF-8 the two differ only in bit 0x20 of their second byte, A4 against 84, so a careless
    // byte comparison would call them equal.
    QTest::newRow("other letters keep their case") << "ä"
                                                   << "Ä" << false;
    QTest::newRow("lengths differ") << "a.cab"
                                    << "a.cab " << false;
    QTest::newRow("@ is not `") << "@"
                                << "`" << false;
}

void TestCommon::equality() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(common::equalsIgnoringAsciiCase(a.toStdString(), b.toStdString()), equal);
    // The views point into the buffers of a and b without copying, so both strings have to outlive
    // the call.
    QCOMPARE(common::equalsIgnoringAsciiCase(
                 std::u16string_view(reinterpret_cast<const char16_t*>(a.utf16()), a.size()),
                 std::u16string_view(reinterpret_cast<const char16_t*>(b.utf16()), b.size())),
             equal);
}

// Each case in the tool's reading (UTF-8, already folded, ".*" matches a bare name) and in
// the program's (UTF-16 units, case ignored, no ".*" rule).
void TestCommon::wildcards_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tool");
    QTest::addColumn<bool>("program");
    // The first star takes "x", the second has to stretch over "xxa" before b fits the last
    // character.
    QTest::newRow("star needs backtracking") << "*a*b"
                                             << "xaxxab" << true << true;
    QTest::newRow("star then literal fails") << "*a*b"
                                             << "xaxxa" << false << false;
    QTest::newRow("star matches nothing") << "a*"
                                          << "a" << true << true;
    QTest::newRow("question mark is not optional") << "a?"
                                                   << "a" << false << false;
    // The letter is two bytes in UTF-8 but one UTF-16 unit, so the byte form has to let the
    // question mark take a whole sequence, not one byte.
    QTest::newRow("question mark takes a letter outside ASCII") << "a?"
                                                                << "aé" << true << true;
    QTest::newRow("star crosses folders") << "*.dll"
                                          << "system\\foo.dll" << true << true;
    // The rule lets ".*" match nothing at all, so the dot may be missing. Without the rule the dot
    // is a literal that the name has to contain.
    QTest::newRow("x.* matches no extension") << "readme.*"
                                              << "readme" << true << false;
    QTest::newRow("x.* still needs x") << "readme.*"
                                       << "read" << false << false;
    // The star takes the whole name, then ".*" matches the empty rest under the tool's rule.
    QTest::newRow("*.* is every file") << "*.*"
                                       << "readme" << true << false;
    QTest::newRow("literal dot") << "a.b"
                                 << "axb" << false << false;
    // The tool's call does not fold, so a capital name that was not folded beforehand fails; the
    // program's call folds by itself.
    QTest::newRow("case: the tool gets folded text") << "*.caf"
                                                     << "A.CAF" << false << true;
    QTest::newRow("case of letters outside ASCII") << "*.ä"
                                                   << "a.Ä" << false << false;
    // An empty pattern matches the empty name and nothing longer.
    QTest::newRow("empty pattern") << ""
                                   << "a" << false << false;
    QTest::newRow("empty both") << ""
                                << "" << true << true;
}

void TestCommon::wildcards() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, tool);
    QFETCH(bool, program);
    QCOMPARE(common::wildcardMatch(pattern.toStdString(), name.toStdString(),
                                   {.foldCase = false, .dotStarMatchesBare = true}),
             tool);
    const auto view = [](const QString& s) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
    };
    // Empty braces take the default options, which the table expects to ignore ASCII case and to
    // lack the rule for bare names.
    QCOMPARE(common::wildcardMatch(view(pattern), view(name), {}), program);
}

void TestCommon::littleEndian_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("le16");
    QTest::addColumn<uint>("le32");
    QTest::newRow("zeros") << QByteArray(4, '\0') << 0u << 0u;
    QTest::newRow("low byte first") << QByteArray("\x01\x02\x03\x04", 4) << 0x0201u << 0x04030201u;
    // Bytes with the top bit set show a sign extension: a signed 0xFE would spill ones into the
    // higher bytes of the result.
    QTest::newRow("high bits") << QByteArray("\xFF\xFE\xFD\xFC", 4) << 0xFEFFu << 0xFCFDFEFFu;
    // The signature at the start of a cabinet, 4D 53 43 46 in memory, reads as 0x4643534D.
    QTest::newRow("MSCF") << QByteArray("MSCF") << 0x534Du << 0x4643534Du;
}

void TestCommon::littleEndian() {
    QFETCH(QByteArray, bytes);
    QFETCH(uint, le16);
    QFETCH(uint, le32);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Both reads start at the same address, so the 16-bit value is the low half of the 32-bit one:
    // 0x0201 out of 0x04030201.
    QCOMPARE(uint(common::readLe16(p)), le16);
    QCOMPARE(uint(common::readLe32(p)), le32);
}

void TestCommon::windows1252_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("ASCII") << 0x41 << 0x41;
    // Only 0x80 to 0x9F differ from Latin-1. The rows take both ends of that range and 0xA0 just
    // above it, where a table lookup that is off by one would show.
    QTest::newRow("euro sign") << 0x80 << 0x20AC;
    // Windows-1252 gives this byte no character, so it maps to the code point of the same number
    // and is not lost.
    QTest::newRow("unassigned 0x81 keeps Latin-1") << 0x81 << 0x81;
    QTest::newRow("last of the high range") << 0x9F << 0x0178;
    QTest::newRow("Latin-1 above it") << 0xA0 << 0xA0;
    QTest::newRow("a umlaut") << 0xE4 << 0xE4;
}

void TestCommon::windows1252() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(common::Windows1252ToUnicode(static_cast<unsigned char>(byte))), unicode);
}

// The class is declared in this .cpp file, so its moc output has to be included below for the test
// slots to be found.
QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
