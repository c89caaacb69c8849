#include "extraction/extraction_commands.h"

#include <algorithm>

#include "catalogue/catalogue_rows.h"
#include "helpers/path_helpers.h"
#include "platform/command_line.h"
#include "platform/dos_text.h"

namespace brimlet::extraction {

QString ExtractToolPath(const QString& cabinetDirectory) {
    return helpers::AddBackslash(cabinetDirectory) + QStringLiteral("EXTRACT.EXE");
}

QString ExtractionArgument(QStringView text) {
    return platform::QuoteArgument(platform::UpperCase(text));
}

QString WholeCabinetCommand(const QString& toolPath, const QString& destination,
                            const QString& cabinetPath, bool chained) {
    const QString switches =
        chained ? QStringLiteral(" /Y /A /E /L ") : QStringLiteral(" /Y /E /L ");
    return ExtractionArgument(toolPath) + switches + platform::QuoteArgument(destination) + u' ' +
           platform::QuoteArgument(cabinetPath);
}

QString ListingCheckCommand(const QString& toolPath, const QString& cabinetPath, bool chained) {
    const QString switches = chained ? QStringLiteral(" /A /D ") : QStringLiteral(" /D ");
    return ExtractionArgument(toolPath) + switches + platform::QuoteArgument(cabinetPath);
}

std::vector<NameGroup> BuildNameGroups(const catalogue::CatalogueRows& files, int cabinetCount) {
    std::vector<NameGroup> groups(size_t(std::max(cabinetCount, 0)));
    for (int row = 0, n = files.size(); row < n; ++row) {
        if (!files.isSelected(row))
            continue;
        const int cabinet = files.value(row);
        if (cabinet < 0 || cabinet >= cabinetCount)
            continue;
        NameGroup& group = groups[size_t(cabinet)];
        group.names << platform::UpperCase(files.text(row));
        group.rows.push_back(row);
    }
    return groups;
}

std::vector<ExtractionRun> SelectedFilesRuns(const QString& toolPath, const QString& destination,
                                             const QString& cabinetPath, const NameGroup& group,
                                             int maxLength) {
    const QString prefix = ExtractionArgument(toolPath) + QStringLiteral(" /Y /L ") +
                           platform::QuoteArgument(destination) + u' ' +
                           platform::QuoteArgument(cabinetPath);
    std::vector<ExtractionRun> runs;
    ExtractionRun current;
    for (qsizetype i = 0; i < group.names.size(); ++i) {
        const QString piece = u' ' + ExtractionArgument(group.names[i]);
        const bool started = !current.rows.empty();
        if (started && current.commandLine.size() + piece.size() > maxLength) {
            runs.push_back(std::move(current));
            current = ExtractionRun();
        }
        if (current.rows.empty())
            current.commandLine = prefix;
        current.commandLine += piece;
        current.rows.push_back(group.rows[size_t(i)]);
    }
    if (!current.rows.empty())
        runs.push_back(std::move(current));
    return runs;
}

}  // namespace brimlet::extraction
