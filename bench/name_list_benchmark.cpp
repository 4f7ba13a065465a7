// Time per add, lookup and removal in name lists of 1,000, 10,000 and 100,000 entries, on
// the real disk in a scratch folder under /tmp. Each operation must cost the same however
// long the list is: the figures for 100,000 entries stay within 2x of those for 1,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "app/decimal_text.h"
#include "app/run_state.h"
#include "fs/file_ops.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tests/support/process.h"

namespace {

constexpr int64_t kOperations = 1000;

// A relative path of the length and kind parking records.
std::u16string RelativePathOf(int64_t number) {
    return u"docs\\R\u00E9sum\u00E9s 2024\\file number " + fw::DecimalText(number) + u".txt";
}

// A fresh root folder holding a name list with entries 1..entries.
class ScratchList {
public:
    ScratchList(const char* name, int64_t entries) {
        std::u16string wide(name, name + std::char_traits<char>::length(name));
        root_ = u"/tmp/fw-bench-" + fw::DecimalText(fw::GetProcessNumber()) + u"-" + wide + u"-" +
                fw::DecimalText(entries);
        ok_ = fw::MakeFolder(root_);
        fw::ResetRunStateForTest();
        fw::Run().RootFolder = root_;
        fw::CreateNameList();
        for (int64_t n = 1; ok_ && n <= entries; ++n)
            ok_ = fw::AddListEntry(static_cast<int32_t>(n), RelativePathOf(n));
    }
    ~ScratchList() {
        fw::ForceDelete(fw::NameListPath());
        fw::RemoveFolder(root_);
    }
    bool Ok() const { return ok_; }

private:
    std::u16string root_;
    bool ok_ = false;
};

void ReportSize(benchmark::State& state) {
    state.counters["entries"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations());
}

// Appends entries above the last one.
void AddEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("add", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    int64_t next = entries;
    for (auto _ : state) {
        ++next;
        if (!fw::AddListEntry(static_cast<int32_t>(next), RelativePathOf(next)))
            return state.SkipWithError("add failed");
    }
    ReportSize(state);
}

// Looks up keys spread over the whole list.
void LookUpEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("lookup", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    uint64_t walk = 0;
    for (auto _ : state) {
        walk = (walk * 6364136223846793005u + 1442695040888963407u);
        const int64_t key = 1 + static_cast<int64_t>((walk >> 33) % static_cast<uint64_t>(entries));
        std::u16string path = fw::GetListEntry(fw::DecimalText(key));
        if (path.empty()) return state.SkipWithError("lookup found nothing");
        benchmark::DoNotOptimize(path);
    }
    ReportSize(state);
}

// Removes entries spread evenly over the list.
void RemoveEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("remove", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    const int64_t stride = entries / kOperations;
    int64_t key = 1;
    for (auto _ : state) {
        if (!fw::RemoveListEntry(fw::DecimalText(key)))
            return state.SkipWithError("removal failed");
        key += stride;
    }
    ReportSize(state);
}

// The one rewrite of a run: a list that lost kOperations entries is written compactly.
// It grows with the list by nature, and happens once per run.
void CompactList(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("compact", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t key = 1; key <= entries; key += entries / kOperations)
            fw::RemoveListEntry(fw::DecimalText(key));
        state.ResumeTiming();
        if (!fw::CompactNameList()) return state.SkipWithError("compaction failed");
    }
    ReportSize(state);
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(AddEntry)->Apply(ListSizes)->Iterations(kOperations);
BENCHMARK(LookUpEntry)->Apply(ListSizes)->Iterations(100 * kOperations);
BENCHMARK(RemoveEntry)->Apply(ListSizes)->Iterations(kOperations);
BENCHMARK(CompactList)->Apply(ListSizes)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
