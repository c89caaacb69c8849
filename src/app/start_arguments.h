#pragma once

// The program's command line: brimlet [OPTION...] [FILE]
//
//   -h, --help     the usage text on standard output, exit status 0
//   --version      the version on standard output, exit status 0
//   --             what follows is FILE, even when it begins with '-'
//   FILE           a cabinet or a list file to open once the window is up
//
// Qt's own options (-platform NAME, -style NAME, -reverse, ...) are taken out for the
// application object; any other option, or a second FILE, is a usage error (exit status 2).
// Nothing here looks at the file system: what FILE names is found out when it is opened.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace brimlet::app {

struct StartArguments {
    enum class Action { Run, Help, Version, UsageError };

    Action action = Action::Run;
    QString file;           // FILE as given; empty when there is none
    QStringList qtOptions;  // Qt's options with their values, in their order
    QString error;          // what is wrong, for a usage error
};

// Reads the arguments that follow the program name.
StartArguments ParseStartArguments(const QStringList& arguments);

// What --help and --version print (each ends with a line break).
QString UsageText();
QString VersionText();
// A usage error as printed on standard error: the error, then where to find help.
QString UsageErrorText(const StartArguments& arguments);

// The argc and argv handed to the application object: the program name and Qt's options,
// so that Qt never sees FILE (a FILE named like a Qt option stays FILE). Lives as long as
// the application object.
class QtArgv {
public:
    QtArgv(const char* program, const QStringList& qtOptions);
    QtArgv(const QtArgv&) = delete;
    QtArgv& operator=(const QtArgv&) = delete;

    int& argc() { return argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

}  // namespace brimlet::app
