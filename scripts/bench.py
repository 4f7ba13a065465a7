#!/usr/bin/env python3
"""Parking and restoring runs of the program against the fair floors, on one scratch tree.

Usage: scripts/bench.py BUILD_DIR [files] [--rounds R] [--no-strace] [--folder-share N]
                        [--file-share N] [--per-folder N] [--depth D]
  files: 20k (default), 100k, 1m, or a number. Ten files a folder (twenty from 1m on; or
  --per-folder), every N-th of them with a localized name (--file-share, 3 by default); every
  N-th folder (--folder-share, 7 by default; 0: none) has a localized name itself, so parking
  empties and removes it and restoring creates it again. The folders hang in groups of forty
  below D levels of group folders (--depth, 1 by default).
Each round runs, on the same tree, a parking and a restoring run of the program and of the
floors (bench/park_floor_tool.cpp, bench/restore_floor_tool.cpp), alternating which goes first;
the figures are medians over the rounds. Before each run the file systems are synced, so
that no run pays for the writing back of the tree's building or of the run before it.
CPU time is user + system time of the child,
peak memory its maximum resident set (getrusage, through bench/rusage_tool.cpp); system calls per localized file are counted
by strace in one further round when strace is present. Run by hand; not part of the tests.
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
                   check=False)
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
    args = parser.parse_args()
    files = parse_count(args.files)
    rounds = args.rounds or (5 if files <= 100000 else 3)
    program = os.path.join(args.build, "fernwick")
    launcher = os.path.join(args.build, "rusage_tool")
    floors = {"parking": os.path.join(args.build, "park_floor_tool"),
              "restoring": os.path.join(args.build, "restore_floor_tool")}

    work = tempfile.mkdtemp(prefix="fernwick-bench.", dir=os.environ.get("TMPDIR", "/tmp"))
    try:
        root = os.path.join(work, "tree")
        started = time.perf_counter()
        total, folders, localized = build_tree(root, files, args.folder_share, args.file_share,
                                               args.per_folder, max(args.depth, 1))
        print(f"tree: {total} files, {folders} folders, {localized} localized "
              f"({time.perf_counter() - started:.0f} s to build); {rounds} rounds")
        sys.stdout.flush()
        copy = os.path.join(root, os.path.basename(program))

        def run(label, who):
            command = [program if who == "program" else floors[label], root]
            # What the last run (or the tree's building) left to write back is written
            # first, so that no run pays for another's.
            os.sync()
            figures = measure(launcher, command)
            if figures[3] != 0:
                sys.exit(f"{who} {label} run exited {figures[3]}")
            parked = os.path.exists(os.path.join(root, LIST))
            if parked != (label == "parking"):
                sys.exit(f"{who} {label} run left the tree {'parked' if parked else 'restored'}")
            if parked:
                list_sizes.append(os.path.getsize(os.path.join(root, LIST)))
            if label == "restoring" and os.path.exists(copy):
                os.remove(copy)  # the floor leaves the program's copy; the program deletes it
            return figures

        results = {(label, who): [] for label in floors for who in ("program", "floor")}
        list_sizes = []
        for r in range(rounds):
            # Each parking run is followed by the other side's restoring run, so each restore
            # reads a list the other one wrote; the order alternates from round to round.
            order = [("program", "floor"), ("floor", "program")]
            if r % 2:
                order.reverse()
            for parker, restorer in order:
                results[("parking", parker)].append(run("parking", parker))
                results[("restoring", restorer)].append(run("restoring", restorer))

        calls = {}
        if not args.no_strace and shutil.which("strace"):
            log = os.path.join(work, "strace.log")
            calls[("parking", "program")] = count_calls([program, root], log)
            calls[("restoring", "floor")] = count_calls([floors["restoring"], root], log)
            calls[("parking", "floor")] = count_calls([floors["parking"], root], log)
            calls[("restoring", "program")] = count_calls([program, root], log)

        remaining = sum(len(names) for _, _, names in os.walk(root))
        if remaining != total:
            sys.exit(f"{remaining} files in the tree after the rounds, {total} before")

        print(f"name list after parking: {max(list_sizes) / 1048576:.1f} MB")
        print(f"{'':20}{'CPU ms':>10}{'user ms':>10}{'wall ms':>10}{'peak MB':>10}{'calls/file':>12}")
        for label in floors:
            medians = {}
            for who in ("program", "floor"):
                runs = results[(label, who)]
                cpu = statistics.median(x[0] for x in runs) * 1000
                wall = statistics.median(x[1] for x in runs) * 1000
                user = statistics.median(x[4] for x in runs) * 1000
                peak = max(x[2] for x in runs)
                medians[who] = (cpu, wall)
                per_file = ""
                if (label, who) in calls:
                    per_file = f"{calls[(label, who)][0] / max(localized, 1):.2f}"
                print(f"{label + ' ' + who:20}{cpu:10.0f}{user:10.0f}{wall:10.0f}{peak:10.1f}"
                      f"{per_file:>12}")
            cpu_ratio = medians["program"][0] / max(medians["floor"][0], 1e-9)
            wall_ratio = medians["program"][1] / max(medians["floor"][1], 1e-9)
            print(f"{label + ' ratio':20}{cpu_ratio:10.2f}{'':10}{wall_ratio:10.2f}")
        for (label, who), (_, by_name) in sorted(calls.items()):
            top = sorted(by_name.items(), key=lambda item: -item[1])[:8]
            print(f"calls, {label} {who}: " +
                  ", ".join(f"{name} {count / max(localized, 1):.2f}" for name, count in top))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
