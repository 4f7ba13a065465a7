#!/usr/bin/env python3
"""Peak memory and output of restoring runs on damaged name lists, against the list's size.

Each case lays out a root folder that holds only a name list of one kind of damage and runs
the program once on it through bench/rusage_tool; the figures show that what a run holds and
prints is bounded by the work (the list's own size and a few megabytes), not by the damage:

  stuck      entries whose placeholders are gone (each a "looking for" error)
  repeated   entries that all name one place (each refused)
  foreign    lines that are no entry (comments)
  longline   one line as long as the others together

Usage: scripts/damaged-list-bench.py [--build build/native] [--entries N] [--keep]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile


def list_bytes(case, entries, section):
    lines = ["[%s]" % section]
    if case == "stuck":
        lines += ["%d=d\\f%07d\u00e9.txt" % (i, i) for i in range(1, entries + 1)]
    elif case == "repeated":
        lines += ["%d=d\\same\u00e9.txt" % i for i in range(1, entries + 1)]
    elif case == "foreign":
        lines += [";comment %07d \u00e9" % i for i in range(1, entries + 1)]
    elif case == "longline":
        lines.append("1=" + "x" * (entries * 22))
    return b"\xff\xfe" + ("\r\n".join(lines) + "\r\n").encode("utf-16-le")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--build", default=os.path.join(top, "build", "native"))
    parser.add_argument("--entries", type=int, default=200000)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    args = parser.parse_args()
    program = os.path.join(args.build, "fernwick")
    launcher = os.path.join(args.build, "rusage_tool")
    for tool in (program, launcher):
        if not os.access(tool, os.X_OK):
            sys.exit("missing %s: build the native preset with FERNWICK_BENCHMARKS on" % tool)
    scratch = tempfile.mkdtemp(prefix="fw-damaged-bench-")
    print("%-9s %12s %12s %12s %14s %8s" %
          ("case", "list KiB", "peak KiB", "over KiB", "output bytes", "status"))
    try:
        for case in ("stuck", "repeated", "foreign", "longline"):
            root = os.path.join(scratch, case)
            os.mkdir(root)
            data = list_bytes(case, args.entries, "fernwick")
            with open(os.path.join(root, "~FileList~.txt"), "wb") as f:
                f.write(data)
            out_path = os.path.join(scratch, case + ".out")
            with open(out_path, "wb") as out:
                done = subprocess.run([launcher, program, "-q", root], stdout=out,
                                      stderr=subprocess.PIPE, check=False)
            # rusage_tool's figures come last on standard error.
            figures = done.stderr.decode().split()[-5:]
            peak_kb, status = int(figures[2]), int(figures[3])
            list_kb = len(data) // 1024
            print("%-9s %12d %12d %12d %14d %8d" % (case, list_kb, peak_kb, peak_kb - list_kb,
                                                   os.path.getsize(out_path), status))
    finally:
        if not args.keep:
            shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
