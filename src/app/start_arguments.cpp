/*
 * Turns the command line into a StartArguments value and builds from it what the program prints or
 * hands to Qt. ParseStartArguments makes one pass from left to right, collecting Qt's options in
 * one list and the single FILE apart from them; a help or version request, or the first error,
 * ends the pass at once. The text functions only build strings, and printing them is left to the
 * caller. QtArgv then rebuilds a C-style argument vector from the collected Qt options alone.
 */
#include "app/start_arguments.h"

#include <QFile>

#include <array>
#include <string_view>

namespace brimlet::app {

namespace {

// The program's version: the project's major and minor version, as brimlet-extract reports it.
constexpr std::string_view kVersion = BRIMLET_VERSION;  // from the build

// The options QGuiApplication and QApplication read themselves (the X11 ones included),
// without their leading '-'. Qt also takes them with two dashes.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",        "platformpluginpath",
    "platformtheme",   "plugin",
    "qwindowgeometry", "geometry",
    "qwindowtitle",    "title",
    "qwindowicon",     "icon",
    "display",         "session",
    "style",           "stylesheet"};
constexpr std::array<std::string_view, 5> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                      "testability"};
// Options Qt takes only as "-name=value".
constexpr std::array<std::string_view, 3> kQtOptionsWithEquals = {"style", "stylesheet",
                                                                  "qmljsdebugger"};

// The comparison is exact and minds case, so "-Style" is not taken for "-style".
template <size_t N>
bool isOneOf(const QString& name, const std::array<std::string_view, N>& names) {
    for (std::string_view n : names) {
        if (name == QLatin1StringView(n.data(), qsizetype(n.size())))
            return true;
    }
    return false;
}

// The option's name without its dashes, when the argument is one of Qt's (-name or --name).
QString qtOptionName(const QString& argument) {
    // An empty name means "not an option"; it matches no entry of the tables.
    if (!argument.startsWith(u'-') || argument == u"-" || argument == u"--")
        return QString();
    // Just one or two dashes are dropped: "--style" gives "style", but "---style" gives "-style",
    // which no table holds, so it ends as an unknown option.
    return argument.mid(argument.startsWith(u"--") ? 2 : 1);
}

// Takes the result by value, so what was parsed before the error stays in it.
StartArguments usageError(StartArguments result, const QString& error) {
    result.action = StartArguments::Action::UsageError;
    result.error = error;
    return result;
}

}  // namespace

StartArguments ParseStartArguments(const QStringList& arguments) {
    StartArguments result;
    bool optionsEnded = false;
    bool haveFile = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A lone "-" and an empty argument both go past this branch to the FILE checks below; the
        // first is accepted as a name, the second refused.
        if (!optionsEnded && argument.startsWith(u'-') && argument != u"-") {
            if (argument == u"--") {
                optionsEnded = true;
                continue;
            }
            // Order decides between help and errors: "--help --bogus" gives the help, "--bogus
            // --help" a usage error.
            if (argument == u"-h" || argument == u"--help") {
                result.action = StartArguments::Action::Help;
                return result;
            }
            if (argument == u"--version") {
                result.action = StartArguments::Action::Version;
                return result;
            }
            const QString name = qtOptionName(argument);
            const qsizetype equals = name.indexOf(u'=');
            // For "-style=fusion" the name is "style=fusion" and equals is 5, so "style" is looked
            // up and the argument is passed on whole. "-platform=xcb" fails here and in both
            // lookups below, and is refused as unknown.
            if (equals > 0 && isOneOf(name.left(equals), kQtOptionsWithEquals)) {
                result.qtOptions << argument;
                continue;
            }
            if (isOneOf(name, kQtFlags)) {
                result.qtOptions << argument;
                continue;
            }
            if (isOneOf(name, kQtOptionsWithValue)) {
                // The next argument is the value whatever it looks like, so in "-title --help" the
                // help is not shown.
                if (i + 1 >= arguments.size())
                    return usageError(result, "option " + argument + " needs a value");
                result.qtOptions << argument << arguments[i + 1];
                // Steps over the value, which would otherwise be read as an option or as FILE.
                ++i;
                continue;
            }
            return usageError(result, "unknown option " + argument);
        }
        if (haveFile)
            return usageError(result,
                              "only one FILE can be given (" + result.file + ", " + argument + ")");
        if (argument.isEmpty())
            return usageError(result, "FILE is empty");
        result.file = argument;
        haveFile = true;
    }
    return result;
}

QString UsageText() {
    return QStringLiteral(
        "Usage: brimlet [OPTION...] [FILE]\n"
        "Look into Microsoft cabinet (.cab) archives and extract files from them.\n"
        "\n"
        "FILE is a cabinet (.cab) or a list file (.caf, .ccf, .ctf), as a path, a DOS path\n"
        "(C:\\cabs\\SET_01.CAB, through Brimlet's drive map) or a file:// URI. Brimlet reads\n"
        "it as if it had been chosen in the window and Read had been pressed. When Brimlet\n"
        "runs already, the running copy comes to the front and reads FILE.\n"
        "\n"
        "  -h, --help     this text\n"
        "      --version  the version\n"
        "      --         the next argument is FILE, even when it begins with '-'\n"
        "\n"
        "Qt's options (-platform NAME, -style NAME, -reverse, ...) are accepted.\n");
}

QString VersionText() {
    // The length is passed along because a string_view does not promise a terminating null.
    return "brimlet " + QString::fromLatin1(kVersion.data(), qsizetype(kVersion.size())) + '\n';
}

QString UsageErrorText(const StartArguments& arguments) {
    return "brimlet: " + arguments.error + "\nTry 'brimlet --help' for more information.\n";
}

QtArgv::QtArgv(const char* program, const QStringList& qtOptions) {
    storage_.emplace_back(program ? program : "brimlet");
    for (const QString& option : qtOptions)
        storage_.push_back(QFile::encodeName(option));
    // The pointers are collected only once storage_ is complete, and storage_ is not changed after
    // that, so they stay valid as long as this object. data() gives writable bytes, as a char**
    // needs.
    for (QByteArray& bytes : storage_)
        pointers_.push_back(bytes.data());
    // The closing null is not counted: with "-style fusion" argc_ is 3 while pointers_ holds 4
    // entries.
    argc_ = int(storage_.size());
    pointers_.push_back(nullptr);
}

}  // namespace brimlet::app
