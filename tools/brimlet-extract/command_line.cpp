/*
 * Turns the argument list into Options, or into an error text with no Options. Switches are read
 * up to the first argument that does not look like one; that argument is the cabinet, and what
 * follows it is taken as names. The action is settled last, from the switches and names together.
 */
#include "command_line.h"

#include "common/ascii.h"

namespace brimlet::tool {

namespace {}  // namespace

const char* usageText() {
    return "Usage: brimlet-extract [/Y] [/A] [/D | /E] [/L dir] cabinet [filename ...]\n"
           "\n"
           "  cabinet    the cabinet (a DOS path such as C:\\CABS\\SET_01.CAB, or a native one)\n"
           "  filename   names to extract, case ignored; a name equal to a stored name takes\n"
           "             that file only, any other name is a pattern (* and ? are wildcards)\n"
           "  /A         work through the cabinets that follow in the set as well\n"
           "  /D         list the cabinet's files only (also the default without names)\n"
           "  /E         extract every file\n"
           "  /L dir     extract into dir (default: the current folder)\n"
           "  /Y         overwrite existing files without asking\n"
           "  -h, --help, /?   this text;  --version   the version\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    Options o;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        // Switches are matched without regard to case. Help and version return at once, before a
        // missing cabinet or a clash of /D and /E could be reported.
        const std::string& a = args[i];
        std::string l = common::toAsciiLower(a);
        if (l == "-h" || l == "--help" || l == "/?" || l == "-?") {
            o.action = Options::Action::Help;
            return {o, {}};
        }
        if (l == "--version") {
            o.action = Options::Action::Version;
            return {o, {}};
        }
        // Only two-character arguments count as switches, so "/tmp/a.cab" ends the loop and
        // becomes the cabinet. After it, "/Y" would be a name. The size test comes first, which
        // keeps an empty argument from being indexed.
        if (a.size() != 2 || (a[0] != '/' && a[0] != '-'))
            break;
        switch (l[1]) {
            case 'y':
                o.overwrite = true;
                break;
            case 'a':
                o.wholeChain = true;
                break;
            case 'd':
                o.listOnly = true;
                break;
            case 'e':
                o.everything = true;
                break;
            case 'l':
                if (i + 1 >= args.size())
                    return {std::nullopt, "/L needs a folder"};
                // The next argument is taken whatever it looks like: "/L /Y" extracts into a
                // folder called "/Y". A repeated /L replaces the earlier folder.
                o.destination = args[++i];
                break;
            default:
                return {std::nullopt, "unknown switch " + a};
        }
    }
    if (o.listOnly && o.everything)
        return {std::nullopt, "/D and /E cannot be combined"};
    if (i >= args.size())
        return {std::nullopt, "no cabinet given"};
    o.cabinet = args[i++];
    // An empty argument passes the count check above, so it is caught here.
    if (o.cabinet.empty())
        return {std::nullopt, "no cabinet given"};
    o.names.assign(args.begin() + long(i), args.end());
    // /E stands for "every file": names given beside it add nothing.
    if (o.everything)
        o.names.clear();
    // "set.cab" alone lists and "set.cab *.txt" extracts, while "/D set.cab *.txt" still lists,
    // with the names kept in the options.
    o.action = (o.listOnly || (!o.everything && o.names.empty())) ? Options::Action::List
                                                                  : Options::Action::Extract;
    return {o, {}};
}

}  // namespace brimlet::tool
