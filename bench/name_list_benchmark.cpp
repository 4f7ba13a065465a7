// Time per add, lookup and removal in name lists of 1,000, 10,000 and 100,000 entries, on
// the real disk in a scratch folder under /tmp, and what loading a list costs: its time, and
// the heap it needs per entry at its peak and once loaded, beside the file's own bytes per
// entry. Each operation must cost the same however long the list is: the figures for 100,000
// entries stay within 2x of those for 1,000.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "core/decimal_text.h"
#include "fs/file_io.h"
#include "fs/held_folder.h"
#include "fs/sys.h"
#include "namelist/name_list.h"
#include "tests/support/process.h"

namespace {

// Heap in use and its peak, counted by the allocation functions below.
uint64_t g_heapInUse = 0;
uint64_t g_heapPeak = 0;

// Every block carries its size in a header that keeps the alignment of operator new.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    g_heapInUse += size;
    if (g_heapInUse > g_heapPeak) g_heapPeak = g_heapInUse;
    return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    g_heapInUse -= *static_cast<size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }

namespace {

constexpr int64_t kOperations = 1000;

// A relative path of the length and kind parking records.
std::u16string RelativePathOf(int64_t number) {
    return u"docs\\R\u00E9sum\u00E9s 2024\\file number " + fw::DecimalText(number) + u".txt";
}

std::u16string ScratchRoot(const char* name, int64_t entries) {
    std::u16string wide(name, name + std::char_traits<char>::length(name));
    return u"/tmp/fw-bench-" + fw::DecimalText(fw::GetProcessNumber()) + u"-" + wide + u"-" +
           fw::DecimalText(entries);
}

// A fresh root folder holding a name list with entries 1..entries, written as a parking run
// writes it. Unless it is kept held for more appends, it is then let go, and the benchmark
// reads it as a restoring run does.
class ScratchList {
public:
    ScratchList(const char* name, int64_t entries, bool keepHeld = false)
        : root_(ScratchRoot(name, entries)), names_(held_) {
        ok_ = fw::MakeTestFolder(root_) && fw::OpenRootFolder(root_, held_);
        ok_ = ok_ && names_.Create();
        for (int64_t n = 1; ok_ && n <= entries; ++n)
            ok_ = names_.Add(static_cast<int32_t>(n), RelativePathOf(n));
        if (!keepHeld) names_.Close();
    }
    ~ScratchList() {
        names_.Delete();
        held_.Close();
        fw::RemoveEmptyTestFolder(root_);
    }
    bool Ok() const { return ok_; }
    const std::u16string& Root() const { return root_; }
    fw::NameList& Names() { return names_; }
    const fw::HeldFolder& Held() const { return held_; }

private:
    std::u16string root_;
    fw::HeldFolder held_;
    fw::NameList names_;
    bool ok_ = false;
};

void ReportSize(benchmark::State& state) {
    state.counters["entries"] = static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations());
}

// Appends entries above the last one, as parking does.
void AddEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("add", entries, true);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    int64_t next = entries;
    for (auto _ : state) {
        ++next;
        if (!list.Names().Add(static_cast<int32_t>(next), RelativePathOf(next)))
            return state.SkipWithError("add failed");
    }
    list.Names().Close();
    ReportSize(state);
}

// Looks up keys spread over the whole list.
void LookUpEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("lookup", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    list.Names().Get(u"1"); // loads the list
    uint64_t walk = 0;
    for (auto _ : state) {
        walk = (walk * 6364136223846793005u + 1442695040888963407u);
        const int64_t key = 1 + static_cast<int64_t>((walk >> 33) % static_cast<uint64_t>(entries));
        std::u16string path = list.Names().Get(fw::DecimalText(key));
        if (path.empty()) return state.SkipWithError("lookup found nothing");
        benchmark::DoNotOptimize(path);
    }
    list.Names().Close();
    ReportSize(state);
}

// Removes entries spread evenly over the list.
void RemoveEntry(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("remove", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    list.Names().Get(u"1"); // loads the list
    const int64_t stride = entries / kOperations;
    int64_t key = 1;
    for (auto _ : state) {
        if (!list.Names().Remove(fw::DecimalText(key)))
            return state.SkipWithError("removal failed");
        key += stride;
    }
    list.Names().Close();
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
            list.Names().Remove(fw::DecimalText(key));
        state.ResumeTiming();
        if (!list.Names().Compact()) return state.SkipWithError("compaction failed");
    }
    ReportSize(state);
}

// Reading the list at the start of a restoring run: time per load, and the heap per entry
// at the load's peak and once loaded, beside the list file's own bytes per entry.
void LoadList(benchmark::State& state) {
    const int64_t entries = state.range(0);
    ScratchList list("load", entries);
    if (!list.Ok()) return state.SkipWithError("cannot prepare the list");
    fw::FileStamp stamp;
    fw::GetFileStampIn(list.Held(), fw::kNameListName, stamp);
    uint64_t peak = 0, held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.Names().Close();
        const uint64_t before = g_heapInUse;
        g_heapPeak = g_heapInUse;
        state.ResumeTiming();
        if (list.Names().Get(u"1").empty()) return state.SkipWithError("load found nothing");
        state.PauseTiming();
        peak = g_heapPeak - before;
        held = g_heapInUse - before;
        state.ResumeTiming();
    }
    list.Names().Close();
    const double count = static_cast<double>(entries);
    state.counters["file_B_per_entry"] = static_cast<double>(stamp.size) / count;
    state.counters["peak_B_per_entry"] = static_cast<double>(peak) / count;
    state.counters["held_B_per_entry"] = static_cast<double>(held) / count;
    ReportSize(state);
}

void ListSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(AddEntry)->Apply(ListSizes)->Iterations(kOperations);
BENCHMARK(LookUpEntry)->Apply(ListSizes)->Iterations(100 * kOperations);
BENCHMARK(RemoveEntry)->Apply(ListSizes)->Iterations(kOperations);
BENCHMARK(CompactList)->Apply(ListSizes)->Iterations(1);
BENCHMARK(LoadList)->Apply(ListSizes)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
