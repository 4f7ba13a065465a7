/*
 * Builds the texts for help, version and wrong switches as UTF-16 strings and hands them back;
 * nothing is printed here. One text serves both platforms: the path separator decides which
 * wording goes in where Windows and POSIX differ, and the rest is shared. Exit statuses that are
 * named constants are turned into digits and padded to line up with those typed into the text. No
 * state is kept between calls, so they can come in any order.
 */
#include "app/usage.h"

#include "core/decimal_text.h"
#include "fs/console.h"
#include "fs/platform.h"

namespace fw {

namespace {

// Windows takes switches after '/' as well; POSIX only after '-', as every absolute path
// begins with '/'.
bool SlashStartsSwitches() { return kPathSeparator != u'/'; }

// A value in the first column of the exit status list.
std::u16string Padded(const std::u16string& value) {
    // Fills up to 15 characters, so that after the two leading spaces the description starts in
    // the same column as in the typed lines: "130" would get 12 spaces. A value of 15 characters
    // or more gets one space; without that case the unsigned subtraction would wrap round to a
    // huge count.
    return value + std::u16string(value.size() < 15 ? 15 - value.size() : 1, u' ');
}

// Copies one char to one UTF-16 unit without decoding, so the text must be 7-bit ASCII and end in
// a zero; an empty text gives an empty string.
std::u16string Widened(const char* text) {
    std::u16string wide;
    for (const char* c = text; *c != '\0'; ++c) wide += static_cast<char16_t>(*c);
    return wide;
}

} // namespace

// Appends from top to bottom, so the order of the statements is the order on the screen. Lines are
// broken by hand and descriptions start after 17 characters; a changed line has to keep both.
std::u16string UsageText(const std::u16string& name) {
    const bool windows = SlashStartsSwitches();
    std::u16string text = u"Usage: " + name +
                          (windows
                               ? u" [folder] [-test | -n | -v] [-q] [--park | --restore]\n"
                               : u" [-test | -n | -v] [-q] [--park | --restore] [--] [folder]\n");
    // The seven spaces are as wide as "Usage: ", which puts the second synopsis line's name under
    // the first.
    text += u"       " + name +
            u" --help | --version\n"
            u"\n"
            u"Parks every file whose path below the folder holds a character outside 7-bit\n"
            u"ASCII: moves it into the folder under a plain name (~~~1, ~~~2, ...) and writes\n"
            u"down in the name list ~FileList~.txt where it came from; empty folders are\n"
            u"removed. Run on a folder that holds a name list, it restores instead: every\n"
            u"parked file goes back where it was (a file standing there is replaced), and\n"
            u"the name list is deleted once every file is home.\n"
            u"\n"
            u"  folder         the tree's root folder. Without it, the folder that holds the\n"
            u"                 program";
    // Ends the sentence left open after "program" above, so both variants must begin with their
    // own punctuation and finish the line.
    text += windows ? u" (copy the program into the tree and start it there).\n"
                    : u", unless that folder holds installed programs.\n";
    text += windows
                ? u"  -test, /test   change nothing; print 1 when the tree holds a file to park,\n"
                : u"  -test          change nothing; print 1 when the tree holds a file to park,\n";
    // Second half of the sentence begun by either variant above.
    text += u"                 else 0 (also 0 for a tree that is parked already).\n";
    text += windows ? u"  -n, /n, --dry-run\n" : u"  -n, --dry-run\n";
    text +=
        u"                 change nothing; say each action the run would take, then its\n"
        u"                 summary, on standard error (park ... as ~~~12, restore ~~~12 to\n"
        u"                 ..., replace ..., remove folder ..., keep ~~~7: ...).\n";
    text += windows ? u"  -v, /v, --verbose\n" : u"  -v, --verbose\n";
    text +=
        u"                 say each action on standard error as it is done (parked ...).\n"
        u"  --park         only park; a folder that holds a name list is left as it is\n"
        u"                 (status 10).\n"
        u"  --restore      only restore; a folder without a name list is left as it is\n"
        u"                 (status 10).\n"
        u"  -q, --quiet    standard error only for errors: no start line, progress or\n"
        u"                 summary.\n"
        u"  --forget N     let entry N of the name list go, when its placeholder is\n"
        u"                 nowhere in the tree (its file is lost); changes nothing else.\n"
        u"  --             what follows is the folder, even when it begins with '-'.\n";
    text += windows ? u"  -h, --help, /? show this help.\n" : u"  -h, --help, -? show this help.\n";
    text +=
        u"  -V, --version  show the version.\n"
        u"\n"
        u"Exit status:\n"
        u"  0              success\n"
        u"  2              no such folder, or the name list could not be made\n"
        u"  4              a wrong switch\n"
        u"  6              more than one folder\n"
        u"  10             --park, --restore or --forget, and the folder's state says\n"
        u"                 otherwise; nothing was changed\n";
    text += u"  " + Padded(DecimalText(kErrorSharingViolation)) +
            u"another run works on the folder; nothing was changed\n";
    // The parentheses are needed: + binds tighter than ?:, so without them the joined string would
    // become the condition.
    text += u"  " + Padded(DecimalText(kInterruptedExitStatus)) +
            (windows ? u"interrupted (Ctrl-C, Ctrl-Break)\n"
                     : u"interrupted by Ctrl-C (143: by SIGTERM, 129: by SIGHUP)\n");
    // A system code of 2, for example, would otherwise read as "no such folder".
    text += u"  " + Padded(DecimalText(kCollidingCodeStatus)) +
            u"a step failed with a system code that is one of these statuses\n";
    text += u"  any other      the system's error code of the last failed step\n\n";
    text += windows ? u"The manual is README.md, beside the program in its package.\n"
                    : u"The manual: man fernwick.\n";
    return text;
}

// FERNWICK_VERSION comes from the build: the project's version in CMakeLists.txt.
std::u16string VersionText() { return u"Fernwick " + Widened(FERNWICK_VERSION) + u"\n"; }

// The name goes between the quotes exactly as passed, with nothing escaped.
std::u16string HelpHint(const std::u16string& name) {
    return u"Try '" + name + u" --help' for the usage.\n";
}

} // namespace fw
