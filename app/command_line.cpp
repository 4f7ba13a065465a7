#include "app/command_line.h"

#include "core/ascii_case.h"
#include "fs/platform.h"

namespace fw {

namespace {

CommandLine::Direction DirectionOf(const std::u16string& argument) {
    if (EqualsIgnoringAsciiCase(argument, u"--park")) return CommandLine::Direction::Park;
    if (EqualsIgnoringAsciiCase(argument, u"--restore")) return CommandLine::Direction::Restore;
    return CommandLine::Direction::Either;
}

CommandLine::Direction OtherDirection(CommandLine::Direction direction) {
    switch (direction) {
    case CommandLine::Direction::Park:
        return CommandLine::Direction::Restore;
    case CommandLine::Direction::Restore:
        return CommandLine::Direction::Park;
    default:
        return CommandLine::Direction::Either;
    }
}

// An entry number as the list writes it: digits, no sign, at most ten of them.
bool IsEntryNumber(const std::u16string& text) {
    if (text.empty() || text.size() > 10) return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A one-letter switch: "-x", and on Windows also "/x".
bool IsLetterSwitch(const std::u16string& argument, char16_t letter) {
    return argument.size() == 2 && argument[1] == letter && IsSwitchArgument(argument);
}

bool IsDryRunSwitch(const std::u16string& argument) {
    return IsLetterSwitch(argument, u'n') || EqualsIgnoringAsciiCase(argument, u"--dry-run");
}

bool IsVerboseSwitch(const std::u16string& argument) {
    return IsLetterSwitch(argument, u'v') || EqualsIgnoringAsciiCase(argument, u"--verbose");
}

} // namespace

bool IsHelpSwitch(const std::u16string& argument) {
    return argument == u"-h" || argument == u"-?" || EqualsIgnoringAsciiCase(argument, u"--help") ||
           (kPathSeparator != u'/' && argument == u"/?");
}

bool IsVersionSwitch(const std::u16string& argument) {
    return argument == u"-V" || EqualsIgnoringAsciiCase(argument, u"--version");
}

bool IsSwitchArgument(const std::u16string& argument) {
    if (argument.empty()) return false;
    return argument[0] == u'-' || (argument[0] == u'/' && kPathSeparator != u'/');
}

CommandLine ReadCommandLine(const std::vector<std::u16string>& arguments) {
    CommandLine line;
    bool switchesEnded = false;
    std::u16string dryRunSwitch;
    for (size_t i = 1; i < arguments.size() && line.wrongSwitch.empty(); ++i) {
        const std::u16string& argument = arguments[i];
        if (switchesEnded || !IsSwitchArgument(argument)) {
            ++line.folderArgCount;
            line.folder = argument;
        } else if (argument == u"--") {
            switchesEnded = true;
        } else if (EqualsIgnoringAsciiCase(argument.substr(1), u"test")) {
            line.test = true;
        } else if (DirectionOf(argument) != CommandLine::Direction::Either &&
                   line.direction != OtherDirection(DirectionOf(argument))) {
            line.direction = DirectionOf(argument);
        } else if (argument == u"-q" || EqualsIgnoringAsciiCase(argument, u"--quiet")) {
            line.quiet = true;
        } else if (IsDryRunSwitch(argument)) {
            line.dryRun = true;
            dryRunSwitch = argument;
        } else if (IsVerboseSwitch(argument)) {
            line.verbose = true;
        } else if (EqualsIgnoringAsciiCase(argument, u"--forget")) {
            const std::u16string number = i + 1 < arguments.size() ? arguments[++i] : u"";
            if (IsEntryNumber(number))
                line.forget = number;
            else
                line.wrongSwitch = argument + (number.empty() ? u"" : u" " + number);
        } else if (IsHelpSwitch(argument) || IsVersionSwitch(argument)) {
            line.request = IsHelpSwitch(argument) ? CommandLine::Request::Help
                                                  : CommandLine::Request::Version;
            return line;
        } else {
            line.wrongSwitch = argument;
        }
    }
    if (!line.wrongSwitch.empty()) return line;
    if (!line.forget.empty() && (line.test || line.direction != CommandLine::Direction::Either ||
                                 line.dryRun || line.verbose))
        line.wrongSwitch = u"--forget";
    else if (line.test && line.dryRun)
        line.wrongSwitch = dryRunSwitch;
    return line;
}

} // namespace fw
