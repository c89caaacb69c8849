/*
 * Decides which program a command may start and gives its native path, or an error code with a
 * text. The file name alone selects the case: the extract tool is looked up by FindExtractTool,
 * while the batch file is taken from the path it was named with. Any other name is refused without
 * looking at the disk.
 */
#include "platform/program_resolution.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/dos_drives.h"
#include "platform/dos_text.h"

namespace brimlet::platform {

namespace {

const QString kToolName = QStringLiteral("brimlet-extract");
const QString kBatchName = QStringLiteral("BRIMRUN.BAT");

QStringView fileNamePart(QStringView program) {
    qsizetype cut = -1;
    for (qsizetype i = 0; i < program.size(); ++i) {
        const QChar c = program[i];
        // The last separator wins, and a colon counts at index 1 alone, as in "C:EXTRACT", where
        // the cut leaves "EXTRACT".
        if (c == u'\\' || c == u'/' || (c == u':' && i == 1))
            cut = i;
    }
    return program.mid(cut + 1);
}

bool isExecutableFile(const QString& native) {
    QFileInfo info(native);
    return info.isFile() && info.isExecutable();
}

// A program or batch name with a folder, in DOS form or native, as a native path.
QString nativeOf(const QString& program) {
    if (program.startsWith(u'/'))
        return program;
    return DosDrives::instance().toNative(program);
}

ResolvedProgram refused(int code, const QString& text) {
    ResolvedProgram r;
    r.error = code;
    r.errorText = text;
    return r;
}

ResolvedProgram missing(const QString& program, const QString& native) {
    // "Path not found" when the folder itself is missing, as Windows tells them apart.
    if (!native.isEmpty() && !QFileInfo(native).absoluteDir().exists())
        return refused(kExecPathNotFound, QStringLiteral("Folder not found: %1").arg(program));
    return refused(kExecFileNotFound, QStringLiteral("Program not found: %1").arg(program));
}

}  // namespace

bool IsExtractProgram(QStringView program) {
    const QStringView name = fileNamePart(program);
    return EqualsIgnoringCase(name, u"EXTRACT") || EqualsIgnoringCase(name, u"EXTRACT.EXE");
}

bool IsOwnBatchFile(QStringView program) {
    return EqualsIgnoringCase(fileNamePart(program), kBatchName);
}

QString FindExtractTool() {
    const QString named = qEnvironmentVariable("BRIMLET_EXTRACT");
    // A set variable is final: if it names no executable file the result is empty, and the other
    // places are not tried.
    if (!named.isEmpty())
        return isExecutableFile(named) ? QFileInfo(named).absoluteFilePath() : QString();
    // The application's folder is known only once the application object exists; before that the
    // search goes straight to PATH.
    if (QCoreApplication::instance()) {
        QString beside = QCoreApplication::applicationDirPath() + u'/' + kToolName;
        if (isExecutableFile(beside))
            return beside;
    }
    return QStandardPaths::findExecutable(kToolName);
}

bool ExtractToolAvailable() {
    return !FindExtractTool().isEmpty();
}

ResolvedProgram ResolveProgram(const QString& program) {
    if (program.isEmpty())
        return refused(kExecFileNotFound, QStringLiteral("No program named"));

    if (IsExtractProgram(program)) {
        // The folder in the request is ignored: "D:\TOOLS\EXTRACT.EXE" also gives the tool found
        // here.
        const QString tool = FindExtractTool();
        if (tool.isEmpty())
            return refused(kExecFileNotFound,
                           QStringLiteral("The cabinet tool %1 was not found").arg(kToolName));
        return {ResolvedProgram::Kind::Native, tool, 0, QString()};
    }

    if (IsOwnBatchFile(program)) {
        const QString native = nativeOf(program);
        // A regular file is enough; the executable bit is not required for a batch file.
        if (native.isEmpty() || !QFileInfo(native).isFile())
            return missing(program, native);
        return {ResolvedProgram::Kind::Batch, native, 0, QString()};
    }

    // Nothing else is run, not even an executable file that exists under that name.
    return refused(kExecFileNotFound,
                   QStringLiteral("Program not found: %1 (only the cabinet tool EXTRACT and the "
                                  "batch file BRIMRUN.BAT are run)")
                       .arg(program));
}

}  // namespace brimlet::platform
