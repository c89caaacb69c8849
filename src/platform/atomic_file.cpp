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
    // A short write sets no error; the rest is written again, and the write that then
    // fails at once (a full disk) gives the system's reason.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = out.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size() || out.size() != bytes.size()) {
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
