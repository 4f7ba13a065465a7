#include "tree/relative_path.h"

#include "core/ascii_case.h"
#include "fs/platform.h"

namespace fw {

namespace {

// Windows reads these names as devices whatever extension follows them and
// however they are written: "con.txt" or "Com1 .log" opens a port or the
// console, not a file.
bool IsDeviceName(const std::u16string& part) {
    std::u16string stem = part.substr(0, part.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') stem.pop_back();
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (EqualsIgnoringAsciiCase(stem, device)) return true;
    if (stem.size() != 4) return false;
    const char16_t digit = stem[3];
    const bool portDigit = (digit >= u'0' && digit <= u'9') || digit == u'\u00b9' ||
                           digit == u'\u00b2' || digit == u'\u00b3';
    stem.pop_back();
    return portDigit &&
           (EqualsIgnoringAsciiCase(stem, u"COM") || EqualsIgnoringAsciiCase(stem, u"LPT"));
}

bool IsDotsAndSpacesOnly(const std::u16string& part) {
    for (char16_t c : part)
        if (c != u'.' && c != u' ') return false;
    return true;
}

// A part that the platform would read as the folder itself or its parent, or,
// where paths have drives, one that Windows programs cannot take as a name:
// read by the usual rules, which drop trailing dots and spaces, ". ." or "..."
// names the parent, and a device name a device. The run's own calls take names
// as written, so "a." is a name like any other there.
bool IsSpecialPart(const std::u16string& part, bool pathsHaveDrives) {
    if (part.empty() || part == u"." || part == u"..") return true;
    return pathsHaveDrives && (IsDotsAndSpacesOnly(part) || IsDeviceName(part));
}

} // namespace

void ToListForm(const std::u16string& relativePath, std::u16string& entry) {
    entry.assign(relativePath);
    if (kPathSeparator != u'\\')
        for (char16_t& c : entry)
            if (c == kPathSeparator) c = u'\\';
}

std::u16string ToListForm(const std::u16string& relativePath) {
    std::u16string entry;
    ToListForm(relativePath, entry);
    return entry;
}

void FromListForm(const std::u16string& entry, std::u16string& path) {
    path.assign(entry);
    for (char16_t& c : path)
        if (IsPathSeparator(c)) c = kPathSeparator;
}

std::u16string FromListForm(const std::u16string& entry) {
    std::u16string path;
    FromListForm(entry, path);
    return path;
}

bool ListCanHoldPath(const std::u16string& relativePath) {
    if (relativePath.size() > kMaxListValueLength) return false;
    for (char16_t c : relativePath) {
        if (c == u'\r' || c == u'\n') return false;
        if (c == u'\\' && kPathSeparator != u'\\') return false;
    }
    return true;
}

bool IsPlainRelativePath(const std::u16string& entry) {
    return IsPlainRelativePath(entry, kPathsHaveDrives);
}

bool IsPlainRelativePath(const std::u16string& entry, bool pathsHaveDrives) {
    // The platform would end the path at a U+0000: "..\0x" names the parent.
    if (entry.empty() || IsPathSeparator(entry[0]) || entry.find(u'\0') != std::u16string::npos)
        return false;
    if (pathsHaveDrives && entry.find(u':') != std::u16string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < entry.size() && !IsPathSeparator(entry[end])) ++end;
        if (IsSpecialPart(entry.substr(start, end - start), pathsHaveDrives)) return false;
        if (end == entry.size()) return true;
        start = end + 1;
    }
}

bool IsPlainFolderName(const std::u16string& name) {
    for (char16_t c : name)
        if (IsPathSeparator(c) || c == u'\0' || (kPathsHaveDrives && c == u':')) return false;
    return !(name == u"." || name == u"..");
}

void SplitRelativePath(const std::u16string& relativePath, std::u16string& folder,
                       std::u16string& name) {
    const size_t separator = relativePath.find_last_of(kPathSeparator);
    if (separator == std::u16string::npos) {
        folder.clear();
        name = relativePath;
    } else {
        folder.assign(relativePath, 0, separator);
        name.assign(relativePath, separator + 1, std::u16string::npos);
    }
}

} // namespace fw
