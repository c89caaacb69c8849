#pragma once

// Text files of the program's own (list files, the settings file) are read as UTF-8; a file
// that is not valid UTF-8 comes from an older system and is read as Windows-1252.

#include <QByteArray>
#include <QString>

namespace brimlet::platform {

QString DecodeUtf8OrWindows1252(const QByteArray& bytes);

}  // namespace brimlet::platform
