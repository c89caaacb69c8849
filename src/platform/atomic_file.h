#pragma once

// Replacing a file whole: the new bytes go to a temporary file beside it, which is renamed
// over the old one only when every byte is on disk. A crash or a failed write leaves the old
// file as it was and no temporary file behind.

#include <QByteArray>
#include <QString>

namespace brimlet::platform {

// Returns false on failure, with the system's reason in *error when given.
bool ReplaceFileAtomically(const QString& nativePath, const QByteArray& bytes,
                           QString* error = nullptr);

}  // namespace brimlet::platform
