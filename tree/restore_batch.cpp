#include "tree/restore_batch.h"

#include <algorithm>

#include "core/error_report.h"
#include "fs/platform.h"
#include "namelist/name_list.h"
#include "tree/action_report.h"
#include "tree/folder_flush.h"
#include "tree/run_context.h"

namespace fw {

namespace {

// As many files as parking moves in one batch, from as many folders as it holds at once.
constexpr size_t kMaxBatchFiles = 1024;
constexpr size_t kWantedBatchFolders = 256;

} // namespace

RestoreBatch::RestoreBatch(const HeldFolder& root)
    : root_(root), maxFolders_(SpareFolderHandles(kWantedBatchFolders)) {}

void RestoreBatch::NoteFolder(const HeldFolder& folder) {
    if (&folder == &root_ || Holds(folder)) return;
    HeldFolder copy;
    if (DuplicateHeldFolder(folder, copy)) {
        folders_.push_back(std::move(copy));
        return;
    }
    // Flushed now rather than with the batch; what cannot be made sure of keeps its entry.
    if (!FlushFolderOrReport(folder)) {
        keys_.clear();
        paths_.clear();
    }
}

void RestoreBatch::KeepFolder(HeldFolder&& folder) {
    if (Holds(folder)) return;
    folders_.push_back(std::move(folder));
}

bool RestoreBatch::Holds(const HeldFolder& folder) const {
    return !folders_.empty() && folders_.back().Path() == folder.Path();
}

void RestoreBatch::NoteEntry(const std::u16string& key, const std::u16string& path) {
    keys_.push_back(key);
    paths_.push_back(path);
}

bool RestoreBatch::Full(size_t heldElsewhere) const {
    return keys_.size() >= kMaxBatchFiles || folders_.size() + heldElsewhere >= maxFolders_;
}

bool RestoreBatch::FlushFolders() {
    // Each folder once, however often the batch came back to it.
    std::vector<size_t> order(folders_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return folders_[a].Path() < folders_[b].Path(); });
    bool durable = FlushFolderOrReport(root_);
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || folders_[order[i]].Path() != folders_[order[i - 1]].Path())
            durable = FlushFolderOrReport(folders_[order[i]]) && durable;
    folders_.clear();
    return durable;
}

void RestoreBatch::Write(RunContext& run) {
    if (keys_.empty() && folders_.empty()) return;
    if (PlansOnly(run)) {
        // Nothing was moved.
        folders_.clear();
        keys_.clear();
        paths_.clear();
        return;
    }
    if (FlushFolders() && !keys_.empty() && !run.list.RemoveTogether(keys_)) {
        const ErrorCode code = GetLastErrorCode();
        // A stale entry would keep the list from ever emptying; say so.
        for (size_t i = 0; i < keys_.size(); ++i) {
            SetLastErrorCode(code);
            ReportLastError(kErrorInvalidName, u"removing entry " + keys_[i] + u" of " +
                                                   QuotedPath(paths_[i]) + u" from the name list");
        }
    }
    keys_.clear();
    paths_.clear();
}

} // namespace fw
