#include "platform/atomic_file.h"

#include <QSaveFile>

namespace brimlet::platform {

bool ReplaceFileAtomically(const QString& nativePath, const QByteArray& bytes, QString* error) {
    // Qt takes a short write (a full disk, a file size limit) for success, so the count is
    // checked here, unbuffered, and the size once more before the rename.
    QSaveFile out(nativePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    if (out.write(bytes) != bytes.size() || out.size() != bytes.size()) {
        if (error)
            *error = out.errorString();
        out.cancelWriting();
        out.commit();  // removes the temporary file
        return false;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

}  // namespace brimlet::platform
