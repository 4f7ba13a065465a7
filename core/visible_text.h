// Names as messages show them: a name comes from the tree or the name list and may hold any
// code unit, but in a message it must stay on its own line and never steer the terminal.
#pragma once

#include <cstddef>
#include <string>

namespace fw {

// The text with every control character written as a visible escape: "\t", "\n", "\r" by
// name, any other as "\xNN" (U+0000-U+001F, U+007F, and where the console takes them as
// controls also U+0080-U+009F). Where a name's bytes that are not UTF-8 travel as
// U+DC80 + byte, such a byte is shown as "\xNN" too, so no raw byte reaches the terminal.
// A text longer than kShownTextLimit code units (a line of a damaged list, a name built to be
// long) is cut there, and its length is said: "... (cut; 104,857,600 characters in all)".
std::u16string VisibleText(const std::u16string& text);

// More than the longest path the name list holds, and a line of a terminal or two.
constexpr size_t kShownTextLimit = 1000;

} // namespace fw
