// Win32 implementation of the raw folder search: only code that needs <windows.h> lives here.
#include "fs/find.h"

#include <windows.h>

#include "fs/call_gate.h"
#include "fs/reparse_tags.h"
#include "fs/sys.h"
#include "fs/win32/wide.h"

namespace fw {

namespace {

void FillEntry(const WIN32_FIND_DATAW& data, FindEntry& entry) {
    entry.name = FromWide(data.cFileName);
    entry.attributes = data.dwFileAttributes;
    // The search reports the tag of a reparse point in dwReserved0, at no extra cost.
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !IsLinkReparseTag(data.dwReserved0))
        entry.attributes &= ~FILE_ATTRIBUTE_REPARSE_POINT;
}

} // namespace

const ErrorCode kErrorNoMoreFiles = ERROR_NO_MORE_FILES;

bool FindFirst(const std::u16string& pattern, void*& handle, FindEntry& entry) {
    if (CallRefused(SysCall::FindFirst, pattern)) return false;
    WIN32_FIND_DATAW data;
    HANDLE search = ::FindFirstFileW(Wide(CallPathOf(pattern)), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    FillEntry(data, entry);
    handle = search;
    return true;
}

bool FindFirstIn(const HeldFolder& folder, void*& handle, FindEntry& entry) {
    // "*": every name, with a dot or without, whatever form the folder's path takes.
    return FindFirst(folder.PathOf(u"*"), handle, entry);
}

bool FindNext(void* handle, FindEntry& entry, const std::u16string& folder) {
    // The search goes on through its handle: no path reaches the platform, so only the fault
    // table is asked.
    if (FaultTriggered(SysCall::FindNext, folder)) return false;
    WIN32_FIND_DATAW data;
    if (!::FindNextFileW(static_cast<HANDLE>(handle), &data)) return false;
    FillEntry(data, entry);
    return true;
}

void FindClose(void* handle) { ::FindClose(static_cast<HANDLE>(handle)); }

} // namespace fw
