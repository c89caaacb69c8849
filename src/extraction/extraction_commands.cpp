/*
 * Builds the tool's command lines as text and divides the selected rows into runs of it; nothing
 * is started here. BuildNameGroups sorts row numbers by cabinet, WithNames adds one group's names,
 * and SelectedFilesRuns cuts that group into lines. The order matters: SelectedFilesRuns loops
 * over the names, so a group that holds only rows gives no run.
 */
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
    // The switches bring their own blanks at both ends, so the parts on either side are joined
    // without one.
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
    // A negative count would turn into a huge size in the cast; as 0 it gives no groups, and the
    // range test below then drops every row.
    std::vector<NameGroup> groups(size_t(std::max(cabinetCount, 0)));
    for (int row = 0, n = files.size(); row < n; ++row) {
        if (!files.isSelected(row))
            continue;
        const int cabinet = files.value(row);
        if (cabinet < 0 || cabinet >= cabinetCount)
            continue;
        groups[size_t(cabinet)].rows.push_back(row);
    }
    return groups;
}

NameGroup WithNames(const catalogue::CatalogueRows& files, NameGroup group) {
    // Names left from an earlier call would shift the pairing of names[i] with rows[i].
    group.names.clear();
    group.names.reserve(qsizetype(group.rows.size()));
    for (int row : group.rows)
        group.names << platform::UpperCase(files.text(row));
    return group;
}

std::vector<ExtractionRun> SelectedFilesRuns(const QString& toolPath, const QString& destination,
                                             const QString& cabinetPath, const NameGroup& group,
                                             const platform::ArgumentLimits& limits) {
    const QString prefix = ExtractionArgument(toolPath) + QStringLiteral(" /Y /L ") +
                           platform::QuoteArgument(destination) + u' ' +
                           platform::QuoteArgument(cabinetPath);
    // What the arguments after the program take, as the tool is started with them.
    const qsizetype prefixBytes = platform::ArgumentBytes(u"/Y") + platform::ArgumentBytes(u"/L") +
                                  platform::ArgumentBytes(destination) +
                                  platform::ArgumentBytes(cabinetPath);
    std::vector<ExtractionRun> runs;
    ExtractionRun current;
    qsizetype bytes = 0;
    auto close = [&] {
        runs.push_back(std::move(current));
        // The loop takes empty rows as the sign to begin a new line, which a moved-from run does
        // not promise.
        current = ExtractionRun();
    };
    for (qsizetype i = 0; i < group.names.size(); ++i) {
        const QString name = platform::UpperCase(group.names[i]);
        const qsizetype nameBytes = platform::ArgumentBytes(name);
        const bool alone = !platform::ArgumentFits(name, limits);
        // With a total of 100, a prefix of 40 and names of 30 each, two names reach exactly 100
        // and stay together; the third would make 130, so it opens a new run at 40 + 30 = 70.
        if (!current.rows.empty() && (alone || bytes + nameBytes > limits.total))
            close();
        if (current.rows.empty()) {
            current.commandLine = prefix;
            bytes = prefixBytes;
        }
        current.commandLine += u' ';
        current.commandLine += platform::QuoteArgument(name);
        current.rows.push_back(group.rows[size_t(i)]);
        // Counts the bare name, without the quotes and blank added to the line.
        bytes += nameBytes;
        if (alone)
            close();
    }
    if (!current.rows.empty())
        close();
    return runs;
}

}  // namespace brimlet::extraction
