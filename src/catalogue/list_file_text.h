#pragma once

// The text of list files: their bytes decoded, and their lines told apart.
//
// A list file is a header line ("00003 C:\DISKS\SET_01.CAB": a five-digit entry count, a
// blank, the first cabinet's path), then cabinet lines ("Cabinet SET_01.CAB") and file lines
// ("setup.inf<TAB>0": name, TAB, cabinet index), each ending with CR LF.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace brimlet::catalogue {

// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252.
QString DecodeListFileText(const QByteArray& bytes);
// The same text as UTF-8: the bytes themselves when they are valid UTF-8, otherwise their
// Windows-1252 characters encoded as UTF-8.
QByteArray ListFileTextAsUtf8(QByteArray bytes);

// The numeric value of a text's leading decimal digits (after blanks, with a sign), as a
// string-to-number conversion that stops at the first other character reads it; 0 when
// there are none. Values beyond 32 bits are clamped.
qint64 LeadingNumber(QStringView text);
qint64 LeadingNumber(QByteArrayView text);

struct ListFileHeader {
    qint64 entryCount = 0;  // the leading digits
    QString cabinetPath;    // from character 7 on
};
ListFileHeader ParseListFileHeader(QStringView line);

// A cabinet line: its first 8 characters are "CABINET " without regard to case.
bool IsCabinetLine(QStringView line);
bool IsCabinetLine(QByteArrayView line);

}  // namespace brimlet::catalogue
