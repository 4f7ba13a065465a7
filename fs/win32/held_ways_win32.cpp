// Win32 implementation of the tables of folders held together with a held folder: only code
// that needs <windows.h> lives here.
#include "fs/win32/held_ways_win32.h"

#include <iterator>
#include <unordered_map>

#include "fs/win32/handle_identity.h"

namespace fw {

namespace {

struct HeldWays {
    // The folders between a base and a folder that OpenFolderBelow held: owned.
    std::unordered_map<intptr_t, std::vector<HANDLE>> ways;
    // The folder each subfolder was opened from, and how many open subfolders each has.
    std::unordered_map<intptr_t, intptr_t> parentOf;
    std::unordered_map<intptr_t, size_t> children;
};

HeldWays& Tables() {
    static HeldWays tables;
    return tables;
}

} // namespace

void CloseAll(const std::vector<HANDLE>& handles) {
    for (HANDLE handle : handles) CloseKeepingError(handle);
}

void HoldWayWith(intptr_t handle, std::vector<HANDLE> way) {
    if (!way.empty()) Tables().ways[handle] = std::move(way);
}

void NoteOpenedFrom(intptr_t child, intptr_t parent) {
    HeldWays& tables = Tables();
    tables.parentOf[child] = parent;
    ++tables.children[parent];
}

std::vector<HANDLE> HeldAbove(intptr_t handle) {
    const HeldWays& tables = Tables();
    std::vector<HANDLE> above;
    for (intptr_t at = handle;;) {
        const auto way = tables.ways.find(at);
        if (way != tables.ways.end()) above.insert(above.end(), way->second.begin(), way->second.end());
        const auto parent = tables.parentOf.find(at);
        if (parent == tables.parentOf.end()) return above;
        above.push_back(reinterpret_cast<HANDLE>(parent->second));
        at = parent->second;
    }
}

void ForgetHeldFolder(intptr_t handle) {
    HeldWays& tables = Tables();
    if (!tables.ways.empty()) {
        const auto way = tables.ways.find(handle);
        if (way != tables.ways.end()) {
            CloseAll(way->second);
            tables.ways.erase(way);
        }
    }
    if (tables.parentOf.empty()) return;
    const auto parent = tables.parentOf.find(handle);
    if (parent != tables.parentOf.end()) {
        const auto count = tables.children.find(parent->second);
        if (count != tables.children.end() && --count->second == 0) tables.children.erase(count);
        tables.parentOf.erase(parent);
    }
    // A folder let go before the subfolders opened from it (not the walk's order): their notes
    // must not name its handle, which the system may give to another folder.
    const auto count = tables.children.find(handle);
    if (count == tables.children.end()) return;
    for (auto child = tables.parentOf.begin(); child != tables.parentOf.end();)
        child = child->second == handle ? tables.parentOf.erase(child) : std::next(child);
    tables.children.erase(count);
}

} // namespace fw
