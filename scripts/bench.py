#!/usr/bin/env python3
"""Parking and restoring runs of the program against four floors, on copies of one scratch tree.

Usage: scripts/bench.py BUILD_DIR [files] [--rounds R] [--no-strace] [--folder-share N]
                        [--file-share N] [--per-folder N] [--depth D] [--trees DIR]
                        [--program PATH]
  files: 20k (default), 100k, 1m, or a number. Ten files a folder (twenty from 1m on; or
  --per-folder), every N-th of them with a localized name (--file-share, 3 by default); every
  N-th folder (--folder-share, 7 by default; 0: none) has a localized name itself, so parking
  empties and removes it and restoring creates it again. The folders hang in groups of forty
  below D levels of group folders (--depth, 1 by default). With --trees the tree and its parked
  copy are kept in a folder of DIR named after the settings and reused by later runs, so a large
  tree is built only once; without it they are built in a scratch folder and removed.
The floors are bare programs that do only the unavoidable work: the path floors
(bench/park_floor_tool.cpp, bench/restore_floor_tool.cpp) name every file by its full path, the
relative floors (bench/park_relative_floor_tool.cpp, bench/restore_relative_floor_tool.cpp) make
every call relative to an open folder, as the program does; the write-ahead floor of restoring
(the relative floor with --write-ahead) also makes the flushes the program makes so that a power
cut costs no name, as many as the program makes, and opens each target folder once per run of
files sharing it. --program measures another build of the program (an older one, say) against
the same floors. The tree is built once, and parked
once by the program for the restoring runs. Every run gets a fresh copy of its tree made of hard
links (the name list, written in place by restoring, is copied for real), so every run of a
round starts from the same state. In each round the program and the floors run one after
another, in an order that is reversed from round to round, so the program runs before a floor in
one round and after it in the next. Before each run the file systems are synced, so that no run
pays for the writing back of a copy or of the run before it. For each pairing of the program
with a floor the figure is the median over the rounds of the round's ratio (program / floor),
so one slow run moves it little. CPU time is user + system time of the child, peak memory its
maximum resident set (getrusage, through bench/rusage_tool.cpp); system calls per localized
file are counted by strace in one further run of each on a fresh copy when strace is present.
Run by hand; not part of the tests.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LIST = "~FileList~.txt"


def parse_count(text):
    text = text.lower()
    factor = {"k": 1000, "m": 1000000}.get(text[-1:], 1)
    return int(float(text.rstrip("km")) * factor)


def build_tree(root, files, folder_share, file_share=3, per_folder=0, depth=1):
    per_folder = per_folder or (10 if files < 1000000 else 20)
    folders = max(files // per_folder, 1)
    groups = max(folders // 40, 1)
    k = 0
    localized = 0
    upper = set()  # the group folders above the folders of files
    for f in range(folders):
        localized_folder = folder_share and f % folder_share == 0
        name = "d\u00e9%06d" % f if localized_folder else "d%06d" % f
        group = f % groups
        levels = ["g%04d" % group] + ["h%d" % ((group >> level) % 4) for level in range(1, depth)]
        for level in range(len(levels)):
            upper.add(tuple(levels[:level + 1]))
        path = os.path.join(root, *levels, name)
        os.makedirs(path, exist_ok=True)
        for i in range(per_folder):
            k += 1
            localized_name = file_share and k % file_share == 0
            localized += bool(localized_folder or localized_name)
            file_name = ("f\u00fc%d.txt" if localized_name else "f%d.txt") % i
            with open(os.path.join(path, file_name), "w") as out:
                out.write("x" * 64)
    return k, folders + len(upper), localized


def copy_tree(source, target):
    """A copy of the tree made of hard links (as cp -al makes it), except the name list, which
    runs change in place and so is copied for real."""
    for folder, subfolders, names in os.walk(source):
        into = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(into, exist_ok=True)
        for name in names:
            if name == LIST:
                shutil.copyfile(os.path.join(folder, name), os.path.join(into, name))
            else:
                os.link(os.path.join(folder, name), os.path.join(into, name))


def measure(launcher, command):
    """Runs a command through the launcher; returns (cpu s, wall s, peak resident MB, status,
    user s)."""
    done = subprocess.run([launcher, *command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, check=True)
    cpu, wall, peak, status, user = done.stderr.split()[-5:]
    return int(cpu) / 1e6, int(wall) / 1e6, int(peak) / 1024.0, int(status), int(user) / 1e6


def count_calls(command, log):
    """System calls a command makes, by strace's summary."""
    subprocess.run(["strace", "-f", "-c", "-o", log, *command], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    total, by_name = 0, {}
    with open(log) as f:
        for line in f:
            parts = line.split()
            # % time, seconds, usecs/call, calls, [errors], name
            if len(parts) >= 5 and parts[3].isdigit():
                if parts[-1] == "total":
                    total = int(parts[3])
                else:
                    by_name[parts[-1]] = int(parts[3])
    return total or sum(by_name.values()), by_name


# Who runs, per pass: the program first, then its floors.
RUNNERS = {"parking": ("program", "path floor", "relative floor"),
           "restoring": ("program", "path floor", "relative floor", "write-ahead floor")}
# The figures of a run, as measure() gives them: column name, index, format.
COLUMNS = (("CPU ms", 0), ("user ms", 4), ("wall ms", 1), ("peak MB", 2))


def median_ratio(program_runs, floor_runs, index):
    """The median over the rounds of program / floor; rounds where the floor measured no time
    at all (user time of a small tree) are left out, None when every round is."""
    ratios = [p[index] / f[index] for p, f in zip(program_runs, floor_runs) if f[index] > 0]
    return statistics.median(ratios) if ratios else None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("files", nargs="?", default="20k")
    parser.add_argument("--rounds", type=int, default=0)
    parser.add_argument("--folder-share", type=int, default=7)
    parser.add_argument("--file-share", type=int, default=3)
    parser.add_argument("--per-folder", type=int, default=0)
    parser.add_argument("--depth", type=int, default=1)
    parser.add_argument("--no-strace", action="store_true")
    parser.add_argument("--trees")
    parser.add_argument("--program")
    args = parser.parse_args()
    files = parse_count(args.files)
    rounds = args.rounds or (5 if files <= 100000 else 3)
    program = os.path.abspath(args.program) if args.program else os.path.join(args.build,
                                                                               "fernwick")
    launcher = os.path.join(args.build, "rusage_tool")
    def tool(name, *options):
        return [os.path.join(args.build, name), *options]

    tools = {("parking", "program"): [program],
             ("parking", "path floor"): tool("park_floor_tool"),
             ("parking", "relative floor"): tool("park_relative_floor_tool"),
             ("restoring", "program"): [program],
             ("restoring", "path floor"): tool("restore_floor_tool"),
             ("restoring", "relative floor"): tool("restore_relative_floor_tool"),
             ("restoring", "write-ahead floor"): tool("restore_relative_floor_tool",
                                                      "--write-ahead")}
    labels = ("parking", "restoring")

    work = tempfile.mkdtemp(prefix="fernwick-bench.", dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        started = time.perf_counter()
        store = work
        if args.trees:
            store = os.path.join(args.trees, f"{files}-f{args.folder_share}-s{args.file_share}"
                                 f"-p{args.per_folder}-d{max(args.depth, 1)}")
        sources = {"parking": os.path.join(store, "tree"), "restoring": os.path.join(store, "parked")}
        shape = os.path.join(store, "shape")
        if os.path.exists(shape):
            with open(shape) as f:
                total, folders, localized = (int(x) for x in f.read().split())
        else:
            shutil.rmtree(store, ignore_errors=True)
            total, folders, localized = build_tree(sources["parking"], files, args.folder_share,
                                                   args.file_share, args.per_folder,
                                                   max(args.depth, 1))
            copy_tree(sources["parking"], sources["restoring"])
            done = subprocess.run([program, sources["restoring"]], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            if done.returncode != 0 or not os.path.exists(os.path.join(sources["restoring"],
                                                                       LIST)):
                sys.exit(f"the program's parking of the tree exited {done.returncode}")
            # Written last: a tree whose making was cut short is made again.
            with open(shape, "w") as f:
                f.write(f"{total} {folders} {localized}\n")
        list_size = os.path.getsize(os.path.join(sources["restoring"], LIST))
        print(f"tree: {total} files, {folders} folders, {localized} localized "
              f"({time.perf_counter() - started:.0f} s to build and park); {rounds} rounds")
        sys.stdout.flush()
        root = os.path.join(work, "run")
        copy_name = os.path.basename(program)

        def fresh_copy(label):
            if os.path.exists(root):
                shutil.rmtree(root)
            copy_tree(sources[label], root)

        def check(label, who):
            parked = os.path.exists(os.path.join(root, LIST))
            if parked != (label == "parking"):
                sys.exit(f"{who} {label} run left the tree {'parked' if parked else 'restored'}")
            remaining = sum(len(names) for _, _, names in os.walk(root))
            # The program's parking leaves its copy in the root, and the floors' restoring
            # leaves it there too.
            extra = int(parked) + int(os.path.exists(os.path.join(root, copy_name)))
            if remaining != total + extra:
                sys.exit(f"{who} {label} run left {remaining - extra} files, {total} before")

        def run(label, who, first):
            fresh_copy(label)
            # What the copy (or the run before) left to write back is written first, so that
            # no run pays for another's.
            os.sync()
            figures = measure(launcher, [*tools[(label, who)], root])
            if figures[3] != 0:
                sys.exit(f"{who} {label} run exited {figures[3]}")
            if first:
                check(label, who)
            return figures

        results = {(label, who): [] for label in labels for who in RUNNERS[label]}
        for r in range(rounds):
            # The order is reversed from round to round: each floor runs once before the
            # program and once after it in every two rounds.
            for label in labels:
                order = RUNNERS[label] if r % 2 == 0 else tuple(reversed(RUNNERS[label]))
                for who in order:
                    results[(label, who)].append(run(label, who, r == 0))

        calls = {}
        if not args.no_strace and shutil.which("strace"):
            log = os.path.join(work, "strace.log")
            for label in labels:
                for who in RUNNERS[label]:
                    fresh_copy(label)
                    calls[(label, who)] = count_calls([*tools[(label, who)], root], log)

        def per_file(label, who):
            return calls[(label, who)][0] / max(localized, 1) if (label, who) in calls else None

        print(f"name list after parking: {list_size / 1048576:.1f} MB")
        header = "".join(f"{name:>10}" for name, _ in COLUMNS)
        for label in labels:
            print(f"\n{label:28}{header}{'calls/file':>12}")
            for who in RUNNERS[label]:
                runs = results[(label, who)]
                figures = [statistics.median(x[index] for x in runs) * (1 if index == 2 else 1000)
                           for _, index in COLUMNS]
                count = per_file(label, who)
                print(f"{'  ' + who + ' (median)':28}" + "".join(f"{x:10.1f}" for x in figures) +
                      (f"{count:12.2f}" if count is not None else ""))
            for floor in RUNNERS[label][1:]:
                program_runs, floor_runs = results[(label, "program")], results[(label, floor)]
                ratios = [median_ratio(program_runs, floor_runs, index) for _, index in COLUMNS]
                spread = [p[0] / f[0] for p, f in zip(program_runs, floor_runs) if f[0] > 0]
                count, floor_count = per_file(label, "program"), per_file(label, floor)
                calls_ratio = (f"{count / floor_count:12.2f}" if count is not None and floor_count
                               else "")
                print(f"{'  program / ' + floor:28}" +
                      "".join(f"{x:10.2f}" if x is not None else f"{'-':>10}" for x in ratios) +
                      calls_ratio +
                      (f"   CPU ratios {min(spread):.2f}-{max(spread):.2f}" if spread else ""))
        print()
        for (label, who), (_, by_name) in sorted(calls.items()):
            top = sorted(by_name.items(), key=lambda item: -item[1])[:8]
            print(f"calls, {label} {who}: " +
                  ", ".join(f"{name} {count / max(localized, 1):.2f}" for name, count in top))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
