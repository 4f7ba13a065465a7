#!/usr/bin/env python3
"""End-to-end checks that a native run never loses or strands a file, whatever happens to it.

Usage: scripts/robustness.py PROGRAM CHECK [options]
  kill         kill -9 a parking run, a restoring run, and a restoring run that cannot finish
               (one file away, so it compacts the list), at every call of each kind that
               changes the tree (strace fault injection); run the program again at most twice
               and expect the tree exactly as it was before parking. --without-noreplace: the
               same where no rename refuses to replace, so files move by link and unlink
  disk-full    park and restore on a small tmpfs with space or inodes running out; expect a
               clean list, code 28, and an exact tree once space is free (root only: it mounts
               in a private mount namespace)
  concurrent   two runs started together on one root, many times: the loser changes nothing
               and says the folder is in use; the tree always comes back exact
  closed-pipe  a run whose standard output is closed early still does all of its work
  flush-order  from a system-call trace: every parking move comes after a flush of the name
               list that covers its entry
  power-cut    from a system-call trace of a parking run, a restoring run with a backup and
               folder records, and a restoring run that compacts the list: every state a power
               cut could leave (the calls reaching the disk in order, cut anywhere; or any one
               call no flush made durable yet lost); run the program at most three times and
               expect the tree and the backup tree exactly
  race         a folder of the tree swapped for a link to a folder outside it while a parking
               or a restoring run works: at chosen calls, the run held there by strace's delay
               injection, and by a helper process swapping back and forth; nothing outside may
               change, and once the folder is back the tree comes back exactly
Exit status 0: passed; 1: failed; 77: skipped (a tool or a privilege is missing).
"""
import argparse
import multiprocessing
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

import crash_states  # beside this script

SKIP = 77
ENOSPC = 28
EBUSY = 16
LIST = b"~FileList~.txt"
SETTINGS = b"~SP-Update~.txt"
IN_USE = "Fernwick: Folder is in use by another run."

# The tree every check starts from: (relative path, content, mode). Paths are bytes, so a name
# that is not valid UTF-8 can stand beside the odd but valid ones.
def u(text):
    return text.encode("utf-8")

TREE_FILES = [
    (u("docs/R\u00e9sum\u00e9.txt"), b"resume", 0o644),
    (u("docs/plain.txt"), b"stays", 0o644),
    (u("\u00d1and\u00fa/sub/deep/notes.txt"), b"nested", 0o644),
    (u("\u00e9/ lead space \u00e9.txt"), b"lead", 0o644),
    (u("\u00e9/trail space \u00e9 "), b"trail", 0o644),
    (u("\u00e9/.hidden \u00e9"), b"hidden", 0o644),
    (u("\u00e9/trailing dot \u00e9."), b"dot", 0o644),
    (u("\u00e9/..two dots \u00e9.."), b"dots", 0o644),
    (u("\u00e9/\"quoted \u00e9\""), b"quoted", 0o644),
    (u("\u00e9/'single \u00e9'"), b"single", 0o644),
    (u("\u00e9/;semi=eq[br] \u00e9"), b"profile syntax", 0o644),
    (u("\U0001F600/\u4e2d\u6587.txt"), bytes(range(256)), 0o644),
    (u("combining/e\u0301t\u00e9.txt"), b"nfd", 0o644),
    (u("read-only/r\u00e9ad only.txt"), b"read only", 0o444),
    (b"bytes/latin1-\xe9t\xe9.txt", b"not utf-8", 0o644),
    (u("plain/ascii.txt"), b"ascii", 0o644),
    (u("plain/\u00fc beside ascii.txt"), b"x" * 5000, 0o600),
    (u("private/Ann\u00e9e.pdf"), b"private", 0o600),
    (u("shared/\u00d1/group.txt"), b"group", 0o664),
    (SETTINGS, b"[update]\r\nbackup=old\r\n", 0o644),
]
TREE_EMPTY_FOLDERS = [u("empty"), u("\u00e9mpty \u00e9"), u("plain/empty inside"),
                      u("locked \u00e9"), u("sticky/deep/er")]
# Folders with a mode of their own, set once the tree is made: parking empties and removes
# them, so restoring must make them again just so. As root, the group folder also gets a
# group of its own (GROUP_ID) and one folder another owner.
TREE_FOLDER_MODES = [(u("private"), 0o700), (u("shared/\u00d1"), 0o2775),
                     (u("locked \u00e9"), 0o555), (u("sticky"), 0o1777),
                     (u("sticky/deep"), 0o750)]
# A folder record as parking writes it, or as restoring marks it.
FOLDER_RECORD = re.compile(
    r"[1-9][0-9]* (removed|created) posix [0-7]{4} [0-9]+ [0-9]+( made:[0-9a-f]+:[0-9a-f]+:[0-9a-f]+)?=.+")
GROUP_ID = 100
OTHER_OWNER = 65534
TREE_FOLDER_OWNERS = [(u("shared/\u00d1"), -1, GROUP_ID), (u("sticky/deep"), OTHER_OWNER, GROUP_ID)]
# Links lead out of the tree, to the scene's file beside it; they are parked like files.
OUTSIDE_FILE = b"../../outside/keep.txt"
TREE_LINKS = [u("links/l\u00efnk"), u("links/ascii-link")]

# Calls that change the tree or the files in it; the kill check covers each one the program
# makes. Output writes are among them: they are cheap and they end a run at its edges.
TREE_CHANGING_CALLS = [
    "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir",
    "mkdirat", "rmdir", "open", "openat", "openat2", "creat", "write", "writev", "pwrite64",
    "pwritev", "pwritev2", "ftruncate", "truncate", "fallocate", "fsync", "fdatasync",
    "sync_file_range", "fchmod", "chmod", "fchmodat", "fchmodat2", "fchown", "chown",
    "fchownat", "lchown", "symlink", "symlinkat", "flock", "fcntl", "utimensat", "futimesat",
    "utimes", "copy_file_range", "sendfile", "splice", "close",
]


class Failure(Exception):
    pass


def brief(output):
    """A run's output for a report: repeated lines counted, the whole cut to a few lines."""
    lines, counts = [], []
    for line in output.strip().splitlines():
        if lines and lines[-1] == line:
            counts[-1] += 1
        else:
            lines.append(line)
            counts.append(1)
    text = " / ".join(l if c == 1 else f"{l} (x{c})" for l, c in zip(lines, counts) if l)
    return text if len(text) < 400 else text[:400] + "..."


def bulk_name(i):
    """Every other bulk file has a localized name; twenty files a folder."""
    return u("bulk/d%03d/%s%d" % (i // 20, "\u00e9" if i % 2 else "f", i))


def make_tree(root, bulk=0):
    """The odd tree, and with bulk a further number of plain and localized files, so that a run
    lasts long enough for another to start during it."""
    for i in range(bulk):
        path = os.path.join(os.fsencode(root), bulk_name(i))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"%d" % i)
    for relative, content, mode in TREE_FILES:
        path = os.path.join(os.fsencode(root), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(content)
        os.chmod(path, mode)
    for relative in TREE_EMPTY_FOLDERS:
        os.makedirs(os.path.join(os.fsencode(root), relative), exist_ok=True)
    for relative in TREE_LINKS:
        path = os.path.join(os.fsencode(root), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.symlink(OUTSIDE_FILE, path)
    if os.geteuid() == 0:
        for relative, owner, group in TREE_FOLDER_OWNERS:
            os.chown(os.path.join(os.fsencode(root), relative), owner, group)
    # Deepest first, so that a folder's own mode never bars the way to one below it.
    for relative, mode in sorted(TREE_FOLDER_MODES, key=lambda item: -item[0].count(b"/")):
        os.chmod(os.path.join(os.fsencode(root), relative), mode)


def expected_after_round_trip(root):
    """The tree a park and a restore give back: the tree as made, every folder with its mode
    (and as root its owner and group), less the settings file (a completed restore deletes
    it)."""
    tree = snapshot(root)
    del tree[SETTINGS]
    return tree


def snapshot(root):
    """Everything below root: folders with their permission bits, files with bytes and
    permission bits, link targets; as root also the owner and group of folders and files."""
    tree = {}
    root = os.fsencode(root)
    owners = os.geteuid() == 0
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            info = os.lstat(path)
            owner = (info.st_uid, info.st_gid) if owners else ()
            if stat.S_ISLNK(info.st_mode):
                tree[relative] = ("l", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                tree[relative] = ("d", stat.S_IMODE(info.st_mode)) + owner
            else:
                with open(path, "rb") as f:
                    tree[relative] = ("f", f.read(), stat.S_IMODE(info.st_mode)) + owner
    return tree


def describe(value):
    owner = f", owner {value[-2]}:{value[-1]}" if len(value) > {"f": 3, "d": 2}.get(value[0], 9) \
        else ""
    if value[0] == "f":
        return f"file of {len(value[1])} bytes, mode {value[2]:o}{owner}"
    if value[0] == "d":
        return f"folder, mode {value[1]:o}{owner}"
    return f"link to {os.fsdecode(value[1])!r}"


def tree_differences(actual, expected, optional=()):
    """What differs; names in optional may be there or not."""
    lines = []
    for relative in sorted((set(actual) | set(expected)) - set(optional)):
        name = os.fsdecode(relative)
        if relative not in actual:
            lines.append(f"missing {name!r} ({describe(expected[relative])})")
        elif relative not in expected:
            lines.append(f"stray {name!r} ({describe(actual[relative])})")
        elif actual[relative] != expected[relative]:
            lines.append(f"changed {name!r}: {describe(actual[relative])}, "
                         f"expected {describe(expected[relative])}")
    return lines


class Scene:
    """A scratch folder holding the program's own copy (so parking copies it into the root),
    a file outside the tree that links point at, and the tree. Everything beside the tree must
    stay exactly as it was."""

    def __init__(self, program, base, tree=None):
        self.folder = tempfile.mkdtemp(prefix="scene.", dir=base)
        os.makedirs(os.path.join(self.folder, "bin"))
        self.program = os.path.join(self.folder, "bin", os.path.basename(program))
        shutil.copy2(program, self.program)
        os.makedirs(os.path.join(self.folder, "outside"))
        self.outside_file = os.path.join(self.folder, "outside", "keep.txt")
        with open(self.outside_file, "wb") as out:
            out.write(b"outside the tree")
        self.root = os.path.join(self.folder, "root")
        if tree:
            copy_tree(tree, self.root)
        self.beside = self.surroundings()

    def surroundings(self):
        tree = snapshot(self.folder)
        return {k: v for k, v in tree.items() if k != b"root" and not k.startswith(b"root/")}

    def surroundings_differences(self):
        return tree_differences(self.surroundings(), self.beside)

    def run(self, *extra, timeout=60):
        done = subprocess.run([self.program, *extra, self.root], capture_output=True,
                              timeout=timeout)
        return done.returncode, done.stdout.decode("utf-8", "replace")

    def remove(self):
        for folder, dirs, _ in os.walk(self.folder):
            for name in dirs:
                os.chmod(os.path.join(folder, name), 0o755)
        shutil.rmtree(self.folder)


def strace_available():
    return shutil.which("strace") is not None and subprocess.run(
        ["strace", "-f", "-o", "/dev/null", "true"], capture_output=True).returncode == 0


# strace's options that make every no-replace rename fail as on a file system without it (FUSE,
# NFS), so the program moves by link and unlink.
WITHOUT_NOREPLACE = ["-e", "inject=renameat2:error=EINVAL"]


def count_calls(scene, strace_options=()):
    """How often the program makes each tree-changing call on the scene's tree."""
    log = os.path.join(scene.folder, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-o", log, *strace_options, scene.program, scene.root],
                   capture_output=True, check=False, timeout=120)
    counts = {}
    with open(log, "rb") as f:
        for line in f:
            text = line.decode("utf-8", "replace")
            text = text.split(None, 1)[1] if text[:1].isdigit() else text
            name = text.split("(", 1)[0]
            if name in TREE_CHANGING_CALLS:
                counts[name] = counts.get(name, 0) + 1
    os.remove(log)
    return counts


def copy_tree(source, target):
    """A copy with modes, and as root with owners and groups."""
    shutil.copytree(source, target, symlinks=True)
    if os.geteuid() != 0:
        return
    source, target = os.fsencode(source), os.fsencode(target)
    for folder, dirs, files in os.walk(source):
        for name in [b""] + dirs + files:
            path = os.path.join(folder, name) if name else folder
            info = os.lstat(path)
            copy = os.path.join(target, os.path.relpath(path, source))
            os.lchown(copy, info.st_uid, info.st_gid)
            if not stat.S_ISLNK(info.st_mode):
                os.chmod(copy, stat.S_IMODE(info.st_mode))  # chown clears set-id bits


def settle(scene, expected, optional):
    """Runs the program again, at most twice, until the tree is exact. Returns the problems."""
    statuses = []
    for attempt in range(3):
        if attempt > 0:
            status, output = scene.run()
            statuses.append(status)
        differences = tree_differences(snapshot(scene.root), expected, optional)
        if not differences:
            if statuses and statuses[-1] != 0:
                return [f"tree exact, but the run that finished it exited {statuses[-1]}"]
            return []
    problems = differences + [f"statuses of the runs after the interruption: {statuses}",
                              f"output of the last run: {brief(output)}"]
    return problems


def prepare_starts(program, base, bulk=0):
    """The original tree and the tree one parking run makes of it, checked by an uninterrupted
    round trip. Returns ({"parking": original, "restoring": parked}, expected) or raises."""
    scene = Scene(program, base)
    make_tree(scene.root, bulk)
    expected = expected_after_round_trip(scene.root)
    starts = {"parking": os.path.join(base, "original"), "restoring": os.path.join(base, "parked")}
    for path in starts.values():
        if os.path.exists(path):
            shutil.rmtree(path)
    copy_tree(scene.root, starts["parking"])
    status, output = scene.run()
    copy_tree(scene.root, starts["restoring"])
    if status != 0 or not os.path.exists(os.path.join(os.fsencode(scene.root), LIST)):
        raise Failure(f"the uninterrupted parking run exited {status}: {output.strip()!r}")
    status, output = scene.run()
    problems = tree_differences(snapshot(scene.root), expected)
    if status != 0 or problems:
        raise Failure(f"the uninterrupted round trip (status {status}): {problems} {output!r}")
    scene.remove()
    return starts, expected


def check_kill(program, base, kinds_filter, verbose, stride=1, without_noreplace=False):
    if not strace_available():
        print("skipped: strace is missing or cannot trace here")
        return SKIP
    started = time.time()
    starts, expected = prepare_starts(program, base)
    # A restoring run that cannot finish: one placeholder is away (as if on another disk), so
    # its entry stays, the others are removed and the list is compacted. After the kill the
    # placeholder comes back before the runs that must finish the work.
    away = os.path.join(os.fsencode(base), b"away")
    os.makedirs(away)
    starts["compacting"] = os.path.join(base, "compacting")
    copy_tree(starts["restoring"], starts["compacting"])
    os.rename(os.path.join(os.fsencode(starts["compacting"]), b"~~~1"),
              os.path.join(away, b"~~~1"))
    failures = total = 0
    scene = Scene(program, base, starts["compacting"])
    status, output = scene.run()
    if status == 0:
        failures += 1
        print(f"FAIL: a restoring run that found no file for entry 1 and nothing at its place "
              f"exited 0: {brief(output)}")
    scene.remove()

    def come_back(scene, phase):
        if phase == "compacting":
            shutil.copy2(os.path.join(away, b"~~~1"), os.path.join(os.fsencode(scene.root), b"~~~1"))

    # Folders come back too: every tree must be exact.
    optional = {"parking": (), "restoring": (), "compacting": ()}
    for phase, start in starts.items():
        scene = Scene(program, base, start)
        options = WITHOUT_NOREPLACE if without_noreplace else []
        counts = count_calls(scene, options)
        scene.remove()
        kinds = sorted(k for k in counts if (not kinds_filter or k in kinds_filter) and
                       not (without_noreplace and k == "renameat2"))
        print(f"{phase}: " + ", ".join(f"{k} x{counts[k]}" for k in kinds), flush=True)
        for kind in kinds:
            for n in range(1, counts[kind] + 1):
                if stride > 1 and n not in (1, counts[kind]) and n % stride:
                    continue
                total += 1
                scene = Scene(program, base, start)
                traced = kind + (",renameat2" if without_noreplace else "")
                subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={traced}",
                                *options, "-e", f"inject={kind}:signal=SIGKILL:when={n}",
                                scene.program, scene.root], capture_output=True, timeout=60)
                come_back(scene, phase)
                problems = settle(scene, expected, optional[phase])
                problems += scene.surroundings_differences()
                scene.remove()
                if problems:
                    failures += 1
                    print(f"FAIL: {phase} run killed at {kind} #{n} of {counts[kind]}:")
                    for line in problems:
                        print(f"    {line}")
                elif verbose:
                    print(f"ok: {phase} run killed at {kind} #{n}")
                sys.stdout.flush()
    print(f"{total - failures} of {total} interruptions came back exact "
          f"({time.time() - started:.0f} s)")
    return 1 if failures else 0


def check_concurrent(program, base, args):
    """Pairs of runs started together: on the original tree (park + park), on the parked tree
    (restore + restore), and on the original tree with the second run started a little later,
    once the first has begun to park (park + restore)."""
    starts, expected = prepare_starts(program, base, bulk=400)
    pairings = [("park + park", "parking", (0.0,)),
                ("restore + restore", "restoring", (0.0,)),
                ("park + restore", "parking", (0.002, 0.004, 0.006, 0.01, 0.015))]
    rounds = args.rounds or 16
    failures = lost = 0
    for label, phase, delays in pairings:
        for round_number in range(rounds):
            delay = delays[round_number % len(delays)]
            scene = Scene(program, base, starts[phase])
            command = [scene.program, scene.root]
            first = subprocess.Popen(command, stdout=subprocess.PIPE)
            if delay:
                time.sleep(delay)
            second = subprocess.Popen(command, stdout=subprocess.PIPE)
            problems = []
            for run in (first, second):
                output = run.communicate(timeout=120)[0].decode("utf-8", "replace")
                if run.returncode == EBUSY and IN_USE in output:
                    lost += 1
                elif run.returncode != 0 or "finished successfully" not in output:
                    problems.append(f"a run exited {run.returncode}: {brief(output)}")
            if first.returncode != second.returncode:
                # One run won: its work alone is in the tree, whole.
                alone = snapshot(starts["restoring"]) if phase == "parking" else expected
                problems += tree_differences(snapshot(scene.root), alone)
            else:
                problems += settle(scene, expected, ())
            problems += scene.surroundings_differences()
            scene.remove()
            if problems:
                failures += 1
                print(f"FAIL: {label}, round {round_number + 1} (second run after {delay} s):")
                for line in problems:
                    print(f"    {line}")
                sys.stdout.flush()
    total = rounds * len(pairings)
    print(f"{total - failures} of {total} pairs of runs came back exact; "
          f"{lost} runs found the folder in use")
    return 1 if failures else 0


def check_closed_pipe(program, base, args):
    """A run whose standard output is closed or full still does all of its work."""
    starts, expected = prepare_starts(program, base, bulk=200)
    outputs = [("read end closed before the start", None),
               ("head -c 3", "head -c 3 >/dev/null"),
               ("a full device", "/dev/full")]
    failures = 0
    for label, how in outputs:
        scene = Scene(program, base, starts["parking"])
        statuses = []
        for _ in ("parking", "restoring"):
            if how is None:
                read_end, write_end = os.pipe()
                os.close(read_end)
                statuses.append(subprocess.run([scene.program, scene.root], stdout=write_end,
                                               timeout=120).returncode)
                os.close(write_end)
            elif how == "/dev/full":
                with open("/dev/full", "wb") as full:
                    statuses.append(subprocess.run([scene.program, scene.root], stdout=full,
                                                   timeout=120).returncode)
            else:
                pipeline = f'"$0" "$1" | {how}; exit ${{PIPESTATUS[0]}}'
                statuses.append(subprocess.run(["bash", "-c", pipeline, scene.program,
                                                scene.root], timeout=120).returncode)
        problems = tree_differences(snapshot(scene.root), expected)
        if statuses != [0, 0]:
            problems.append(f"exit statuses of the parking and restoring runs: {statuses}")
        problems += scene.surroundings_differences()
        scene.remove()
        if problems:
            failures += 1
            print(f"FAIL: output to {label}:")
            for line in problems:
                print(f"    {line}")
        else:
            print(f"ok: output to {label}")
    return 1 if failures else 0


HEX_TEXT = r"((?:\\x[0-9a-f]{2})*)"


def unhex(text):
    """The bytes strace -xx shows as \\xNN sequences."""
    return bytes.fromhex(text.replace("\\x", ""))


def written_entry_numbers(call):
    """The numbers of the entries ("N=path" lines of UTF-16LE text) that a traced write of the
    list stored in full: its data cut to the bytes the call returned."""
    data = re.search('"' + HEX_TEXT + '"', call)
    stored = re.search(r"\) = (\d+)$", call.strip())
    if not data or not stored:
        return []
    raw = unhex(data.group(1))[:int(stored.group(1))]
    text = raw[:len(raw) - len(raw) % 2].decode("utf-16-le", "replace")
    return [int(m.group(1)) for m in re.finditer(r"(?:^|(?<=\r\n))(\d+)=[^\r\n]*\r\n", text)]


def check_flush_order(program, base, args):
    """Every rename that parks a file into its placeholder comes after a flush of the name list
    that covers the file's entry: a power cut can keep a move only with its entry. Read from a
    system-call trace of a parking run over a tree of a few thousand localized files; entries
    may be written many to a write."""
    if not strace_available():
        print("skipped: strace is not installed")
        return SKIP
    scene = Scene(program, base)
    make_tree(scene.root, bulk=5000)
    trace = os.path.join(base, "flush-order.trace")
    # Every string in hexadecimal and in full: the written entries are read back from it.
    status = subprocess.run(["strace", "-f", "-y", "-qq", "-xx", "-s", "4000000", "-o", trace,
                             "-e", "trace=write,pwrite64,fdatasync,fsync,rename,renameat,renameat2",
                             program, scene.root], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=300,
                            # A sanitized build's leak check cannot run under a tracer.
                            env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0")).returncode
    if status != 0:
        raise Failure(f"the traced parking run exited {status}")
    written = 0   # the highest entry number written to the list so far
    flushed = 0   # the highest entry number a flush has covered
    flushes = 0
    parked = 0
    problems = []
    with open(trace, encoding="ascii", errors="replace") as lines:
        for line in lines:
            call = line.split(None, 1)[1] if line[:1].isdigit() else line
            descriptor = re.match(r"\w+\(\d+<" + HEX_TEXT + ">", call)
            if descriptor and unhex(descriptor.group(1)).endswith(b"/" + LIST):
                if call.startswith(("write(", "pwrite64(")) and " = -1 " not in call:
                    written = max([written] + written_entry_numbers(call))
                elif call.startswith(("fdatasync(", "fsync(")) and " = 0" in call:
                    flushed = written
                    flushes += 1
                continue
            if call.startswith(("rename(", "renameat(", "renameat2(")) and " = 0" in call:
                # The new name is the call's last string.
                names = re.findall('"' + HEX_TEXT + '"', call)
                if not names:
                    continue
                target = os.path.basename(unhex(names[-1]))
                match = re.fullmatch(rb"~~~(\d+)", target)
                if not match:
                    continue
                number = int(match.group(1))
                parked += 1
                if number > flushed:
                    problems.append(f"~~~{number} parked when only entries up to {flushed} "
                                    f"were flushed")
    scene.remove()
    if parked < 1000:
        problems.append(f"only {parked} parking renames in the trace")
    if problems:
        print(f"FAIL: {len(problems)} of {parked} parking moves came before the flush of their "
              f"entry; first: {problems[:3]}")
        return 1
    print(f"ok: {parked} files parked after {flushes} flushes of the name list that covered "
          f"their entries")
    return 0


def power_cut_starts(program, base):
    """The trees the power-cut check traces: the odd tree to park; its parked tree with a
    newer file at one parked file's place and backups on, to restore (the newer file goes
    into the backup tree); and the same with one placeholder away, so that the restoring run
    cannot finish and compacts the list (the placeholder comes back before the runs that
    finish the work). Returns {phase: start}, the expected tree, the expected backup tree of
    the restoring phases and the place of the away placeholder."""
    starts, expected = prepare_starts(program, base)
    newer = os.path.join(os.fsencode(starts["restoring"]), TREE_FILES[0][0])
    with open(newer, "wb") as out:
        out.write(b"newer than the parked file")
    starts["compacting"] = os.path.join(base, "compacting")
    copy_tree(starts["restoring"], starts["compacting"])
    away = os.path.join(os.fsencode(base), b"away~~~1")
    os.rename(os.path.join(os.fsencode(starts["compacting"]), b"~~~1"), away)
    scene = Scene(program, base, starts["restoring"])
    status, output = scene.run()
    backups = snapshot(scene.root + "_old")
    if status != 0 or tree_differences(snapshot(scene.root), expected) or len(backups) != 2:
        raise Failure(f"the uninterrupted restoring run with a backup (status {status}) "
                      f"did not give the tree and its backup: {brief(output)}")
    scene.remove()
    return starts, expected, backups, away


def settle_power_cut(scene, expected, backups):
    """Runs the program at most three times until the tree and the backup tree are exact.
    Returns the problems."""
    outputs = []
    for attempt in range(4):
        differences = tree_differences(snapshot(scene.root), expected)
        backup_tree = scene.root + "_old"
        if backups is not None:
            differences += [f"backup tree: {line}" for line in
                            tree_differences(snapshot(backup_tree), backups)]
        elif os.path.lexists(backup_tree):
            differences.append("a backup tree was made")
        if not differences or attempt == 3:
            break
        outputs.append(scene.run())
    if not differences:
        if outputs and outputs[-1][0] != 0:
            return [f"tree exact, but the run that finished it exited {outputs[-1][0]}",
                    f"output of that run: {brief(outputs[-1][1])}"]
        return []
    return differences + [f"statuses of the runs after the cut: {[o[0] for o in outputs]}",
                          f"output of the last run: {brief(outputs[-1][1]) if outputs else ''}"]


def identity_text(info):
    """A folder's identity as a created folder record names it on POSIX (volume:high:low)."""
    return "made:%x:0:%x" % (info.st_dev, info.st_ino)


def folder_identities(folder, tree):
    """Each folder of the model that stands below folder: its inode to its identity text."""
    return {inode: identity_text(os.lstat(os.path.join(os.fsencode(folder), path)))
            for path, inode in tree.names.items() if tree.inodes[inode][0] == "d"}


def rebind_identities(tree, folder, identities):
    """A laid folder is a new inode, where a power cut keeps the one it had: the identities the
    traced run wrote into the list are made to name the laid folders."""
    swaps = []
    for path, inode in tree.names.items():
        if inode in identities:
            laid = identity_text(os.lstat(os.path.join(os.fsencode(folder), path)))
            for end in ("=", " "):
                swaps.append(((identities[inode] + end).encode("utf-16-le"),
                              (laid + end).encode("utf-16-le")))
    for name in (LIST, LIST + b".new"):
        path = os.path.join(os.fsencode(folder), b"root", name)
        if not os.path.isfile(path) or os.path.islink(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        # In one pass: a laid folder's inode number may be one the traced run's folders had,
        # and replacing one identity after another would rewrite a text already swapped.
        table = dict(swaps)
        changed = re.sub(b"|".join(re.escape(old) for old in sorted(table, key=len, reverse=True)),
                         lambda match: table[match.group(0)], data) if table else data
        if changed != data:
            mode = stat.S_IMODE(os.lstat(path).st_mode)
            os.chmod(path, 0o600)
            with open(path, "wb") as out:
                out.write(changed)
            os.chmod(path, mode)


def check_power_cut(program, base, args):
    """Replays the states a power cut could leave a parking run, a restoring run with a backup
    and folder records, and a restoring run that compacts the list in (scripts/crash_states.py:
    operations reaching the disk in program order, cut at every point; and at every point each
    operation no flush has made durable yet lost on its own). Each state is laid in a scratch
    tree; the program runs at most three times and must give back the exact tree."""
    if not strace_available():
        print("skipped: strace is missing or cannot trace here")
        return SKIP
    started = time.time()
    os.umask(crash_states.UMASK)  # the model's, for every run the check starts
    starts, expected, backups, away = power_cut_starts(program, base)
    tops = [b"root", b"root_old"]
    failures = total = 0
    for phase, start in starts.items():
        scene = Scene(program, base, start)
        before = crash_states.read_tree(scene.folder, tops)
        trace = os.path.join(base, phase + ".trace")
        subprocess.run(["strace", "-f", "-y", "-qq", "-xx", "-s", str(1 << 24), "-o", trace,
                        "-e", "trace=" + crash_states.TRACED_CALLS, scene.program, scene.root],
                       capture_output=True, timeout=120,
                       env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        reader = crash_states.TraceReader(scene.folder, before)
        operations = reader.read(trace)
        os.remove(trace)
        # The model must follow the run exactly, or its states say nothing.
        if crash_states.view(reader.live) != crash_states.view(
                crash_states.read_tree(scene.folder, tops)):
            raise Failure(f"{phase}: the model of the traced calls does not end in the tree "
                          f"the run left")
        identities = folder_identities(scene.folder, reader.live)
        scene.remove()
        flushes = sum(1 for o in operations if not isinstance(o, crash_states.Operation))
        states = failed = 0
        for description, tree in crash_states.crash_states(before, operations):
            states += 1
            if args.stride > 1 and states % args.stride:
                continue
            scene = Scene(program, base)
            crash_states.lay_tree(tree, scene.folder)
            rebind_identities(tree, scene.folder, identities)
            if phase == "compacting":
                shutil.copy2(away, os.path.join(os.fsencode(scene.root), b"~~~1"))
            problems = settle_power_cut(scene, expected, None if phase == "parking" else backups)
            scene.remove()
            if problems:
                failed += 1
                if failed <= 5 or args.verbose:
                    print(f"FAIL: {phase}, {description}:")
                    for line in problems:
                        print(f"    {line}")
        tried = states // args.stride if args.stride > 1 else states
        print(f"{phase}: {tried - failed} of {tried} power-cut states came back exact "
              f"(of {states}; {len(operations) - flushes} changes, {flushes} flushes)",
              flush=True)
        total += tried
        failures += failed
    print(f"{total - failures} of {total} power-cut states came back exact "
          f"({time.time() - started:.0f} s)")
    return 1 if failures else 0


def list_problems(root, program):
    """What is wrong with a parked tree that a run left after a failure: the name list must hold
    only whole lines, each entry's file must sit in its placeholder, each placeholder must have
    its entry, and a program copy must be whole."""
    problems = []
    root = os.fsencode(root)
    entries = set()
    list_path = os.path.join(root, LIST)
    if os.path.exists(list_path):
        with open(list_path, "rb") as f:
            data = f.read()
        header = b"\xff\xfe" + "[fernwick]\r\n".encode("utf-16-le")
        if header.startswith(data):
            return problems  # a list cut short in its header holds no entry
        if not data.startswith(b"\xff\xfe") or len(data) % 2:
            return [f"name list of {len(data)} bytes is no UTF-16LE text: {data[:40]!r}"]
        text = data[2:].decode("utf-16-le", "replace")
        if text and not text.endswith("\r\n"):
            problems.append(f"name list ends in half a line: {text[-60:]!r}")
        section = None
        for line in text.split("\r\n")[:-1]:
            key = line.split("=", 1)[0].strip()
            if line.startswith("["):
                section = line.lower()
            elif not line.strip():
                continue  # removed entries may stand blanked in place
            elif section == "[fernwick]" and key.isdigit() and "=" in line:
                entries.add(int(key))
            elif section == "[fernwick folders]" and FOLDER_RECORD.fullmatch(line):
                continue
            else:
                # Anything else is damage.
                problems.append(f"name list line {line!r} is no entry of its section")
    placeholders = {int(name[3:]) for name in os.listdir(root)
                    if name.startswith(b"~~~") and name[3:].isdigit()}
    for number in sorted(entries - placeholders):
        problems.append(f"entry {number} has no placeholder")
    for number in sorted(placeholders - entries):
        problems.append(f"placeholder ~~~{number} has no entry")
    copy = os.path.join(root, os.fsencode(os.path.basename(program)))
    if os.path.lexists(copy):
        with open(copy, "rb") as f, open(program, "rb") as original:
            if f.read() != original.read():
                problems.append("the program copy in the root is not whole")
    return problems


def check_disk_full(program, base, args):
    """Parks on a small tmpfs with a given amount of space or of inodes left, at every step
    from none to enough; then frees the space and expects a clean round trip."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        print("skipped: mounting a small file system needs root and unshare")
        return SKIP
    if not args.inside:
        # A private mount namespace: the tmpfs is gone when the check ends, however it ends.
        command = ["unshare", "-m", "--propagation", "private", sys.executable,
                   os.path.abspath(__file__), program, "disk-full", "--inside"]
        if args.verbose:
            command.append("--verbose")
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            print("skipped: no private mount namespace here")
            return SKIP
        return subprocess.run(command).returncode
    with open(program, "rb") as f:
        program_bytes = f.read()
    mount_point = os.path.join(base, "small")
    os.makedirs(mount_point)
    # Room for the tree, the program, its copy and the list, and inodes to spare.
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=32m,nr_inodes=20000", "tmpfs",
                    mount_point], check=True)
    try:
        starts, expected = prepare_starts(program, mount_point, bulk=600)
        page = os.statvfs(mount_point).f_frsize
        program_pages = (len(program_bytes) + page - 1) // page
        # Parking needs space for the list's entries and the program copy, and an inode for
        # each; restoring needs inodes for the folders it creates again.
        cases = [("parking", "bytes", pages * page) for pages in range(0, program_pages + 8)]
        cases += [("parking", "inodes", count) for count in range(0, 4)]
        cases += [("restoring", "bytes", pages * page) for pages in range(0, 3)]
        cases += [("restoring", "inodes", count) for count in range(0, 10)]
        failures = 0
        for phase, resource, left in cases:
            scene = Scene(program, mount_point, starts[phase])
            filler = os.path.join(mount_point, "filler")
            os.makedirs(filler)
            fill(filler, resource, left)
            status, output = scene.run()
            problems = []
            codes = [line for line in output.splitlines() if line.startswith("Error Code:")]
            problems += [f"reported {line!r}, expected code {ENOSPC}" for line in codes
                         if not line.startswith(f"Error Code: ({ENOSPC})")]
            has_list = os.path.exists(os.path.join(os.fsencode(scene.root), LIST))
            if status == 0 and phase == "parking":
                problems += tree_differences(snapshot(scene.root), snapshot(starts["restoring"]))
            elif status == 0:
                problems += tree_differences(snapshot(scene.root), expected)
            elif status == 2 and not has_list and phase == "parking":
                # No list, so nothing parked and no folder removed; the program copy may
                # have been made.
                optional = [os.fsencode(os.path.basename(program))]
                problems += tree_differences(snapshot(scene.root), snapshot(starts["parking"]),
                                             optional)
            elif status != ENOSPC:
                problems.append(f"exit status {status}, expected {ENOSPC}: {brief(output)}")
            problems += list_problems(scene.root, program)
            shutil.rmtree(filler)
            problems += settle(scene, expected, ())
            problems += scene.surroundings_differences()
            scene.remove()
            if problems:
                failures += 1
                print(f"FAIL: {phase} with {left} {resource} left (status {status}):")
                for line in problems:
                    print(f"    {line}")
            elif args.verbose:
                print(f"ok: {phase} with {left} {resource} left (status {status})")
            sys.stdout.flush()
        print(f"{len(cases) - failures} of {len(cases)} runs out of space came back exact")
        return 1 if failures else 0
    finally:
        subprocess.run(["umount", "-l", mount_point])


def fill(folder, resource, left):
    """Uses up the file system's space or inodes until only `left` of them remain."""
    if resource == "inodes":
        i = 0
        while os.statvfs(folder).f_favail > left:
            open(os.path.join(folder, str(i)), "wb").close()
            i += 1
        return
    info = os.statvfs(folder)
    free = info.f_bavail * info.f_frsize
    with open(os.path.join(folder, "space"), "wb") as out:
        out.write(b"\0" * max(free - left, 0))


# The race check's tree: folders of plain and localized files under ASCII folder names, so
# that a link standing in for one of them is never parked itself. Every folder holds the same
# names, and the folder outside the tree that the links lead to holds most of them: a call that
# goes through a link finds a file of that name to act on there, or creates one.
RACE_FOLDERS = 150  # race/dNNN, with every name of RACE_NAMES
RACE_ONLY_LOCALIZED = 20  # race/eNNN, only localized files: parking removes them
RACE_NAMES = [u("\u00e9%d.txt" % k) for k in range(5)] + [u("f%d.txt" % k) for k in range(5)]
RACE_LOCALIZED = RACE_NAMES[:5]
VICTIM = b"outside/victim"
VICTIM_FILES = RACE_NAMES[:3] + RACE_NAMES[5:] + [u("only outside \u00e9.txt"),
                                                  u("sub \u00e9/inner \u00e9.txt")]
VICTIM_EMPTY = u("empty sub")
RACE_CALLS = ["rename", "renameat", "renameat2", "openat"]
PAUSE_MICROSECONDS = 800000

# Deterministic trials: the phase, the kind of call the run is held at, how far into the run
# (a share of those calls), and which folder is swapped for a link meanwhile: the one being
# opened, the one a file is moved out of or into, or one the run has yet to reach.
RACE_PAUSES = [
    ("parking", "open", 0.1, "opened"),
    ("parking", "open", 0.5, "opened"),
    ("parking", "open", 0.9, "opened"),
    ("parking", "rename", 0.5, "its folder"),
    ("parking", "rename", 0.1, "not yet walked"),
    ("restoring", "open", 0.5, "opened"),
    ("restoring", "rename", 0.1, "its folder"),
    ("restoring", "rename", 0.6, "its folder"),
    ("restoring", "rename", 0.1, "not yet restored"),
    ("restoring", "rename", 0.05, "emptied by parking, not yet restored"),
]


def make_race_tree(root):
    root = os.fsencode(root)
    folders = [(b"race/d%03d" % i, RACE_NAMES) for i in range(RACE_FOLDERS)]
    folders += [(b"race/e%03d" % i, RACE_LOCALIZED) for i in range(RACE_ONLY_LOCALIZED)]
    for relative, names in folders:
        folder = os.path.join(root, relative)
        os.makedirs(folder)
        for name in names:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(b"%s in %s" % (name, relative))


def add_victim(scene):
    """The folder outside the tree that the links lead to, with an empty subfolder of its own;
    taken into the scene's record of what lies beside the tree."""
    victim = os.path.join(os.fsencode(scene.folder), VICTIM)
    for name in VICTIM_FILES:
        path = os.path.join(victim, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"outside: " + name)
    os.makedirs(os.path.join(victim, VICTIM_EMPTY))
    scene.beside = scene.surroundings()
    return victim


class FolderSwap:
    """A folder of the tree swapped for a link to the victim folder: the folder is moved out of
    the tree, beside it where no run looks, and a link takes its name; a missing folder just
    gets the link. put_back undoes it, keeping whatever a run put into a folder it made at the
    name meanwhile."""

    def __init__(self, root, relative, victim, held):
        self.path = os.path.join(os.fsencode(root), relative)
        self.relative = relative
        self.victim = victim
        self.held = held
        self.moved = False

    def take_in(self):
        """Moves what a run put into a folder it made at the name meanwhile into the held
        folder, and removes the run's folder."""
        for name in os.listdir(self.path):
            if os.path.lexists(os.path.join(self.held, name)):
                raise Failure(f"{os.fsdecode(self.relative)}/{os.fsdecode(name)} is both in "
                              f"the folder held beside the tree and in one a run made")
            os.rename(os.path.join(self.path, name), os.path.join(self.held, name))
        os.rmdir(self.path)

    def swap(self):
        for _ in range(20):
            if os.path.isdir(self.path) and not os.path.islink(self.path):
                if self.moved:
                    self.take_in()
                else:
                    os.rename(self.path, self.held)
                    self.moved = True
            try:
                os.symlink(self.victim, self.path)
                return
            except FileExistsError:
                pass  # a run made the folder just now
        raise Failure(f"could not swap {os.fsdecode(self.relative)} for a link")

    def put_back(self):
        if os.path.islink(self.path):
            os.unlink(self.path)
        for _ in range(20):
            if not self.moved:
                return
            try:
                os.rename(self.held, self.path)  # also over an empty folder a run made
                self.moved = False
            except OSError:
                self.take_in()
        raise Failure(f"could not put {os.fsdecode(self.relative)} back")


def strace_call(line):
    """(call name, arguments) of a line of `strace -f -y` output, whole or held at its entry;
    None for other lines. Strings come as bytes, and a descriptor as the path strace names
    for it (AT_FDCWD as the current folder)."""
    call = crash_states.parse_call(line)
    if call is None:
        return None
    name, args, _ = call
    return name, [arg[1] if isinstance(arg, tuple) else arg for arg in args]


def call_paths(name, args, folder):
    """The full paths a call acts on: the path opened, or a rename's source and target; folder
    is the process's current folder, for rename's relative paths."""
    if name == "openat":
        return [os.path.join(args[0], args[1])]
    if name == "rename":
        return [os.path.join(folder, args[0]), os.path.join(folder, args[1])]
    return [os.path.join(args[0], args[1]), os.path.join(args[2], args[3])]


def race_folder_of(root, path):
    """The folder of the race tree (b"race/d012") that path is or lies in, and whether it is
    that folder itself; (None, False) elsewhere."""
    parts = os.path.relpath(path, os.fsencode(root)).split(b"/")
    if len(parts) >= 2 and parts[0] == b"race" and parts[1][:1] in (b"d", b"e"):
        return b"/".join(parts[:2]), len(parts) == 2
    return None, False


def race_strace(log, extra=()):
    return ["strace", "-f", "-qq", "-y", "-s", "65535", "-o", log,
            "-e", "trace=" + ",".join(RACE_CALLS), *extra]


def race_points(program, base, start):
    """The calls of one run on a copy of start that act in the race tree: {"open": [(call,
    ordinal of that call)], "rename": [...]}, each in the order of the run."""
    scene = Scene(program, base, start)
    log = os.path.join(base, "race-calibration.log")
    subprocess.run(race_strace(log) + [scene.program, scene.root], capture_output=True,
                   cwd=scene.folder, timeout=120)
    points = {"open": [], "rename": []}
    ordinals = {}
    with open(log, "rb") as f:
        for line in f:
            call = strace_call(line.rstrip(b"\n"))
            if call is None or call[0] not in RACE_CALLS:
                continue
            name, args = call
            ordinals[name] = ordinals.get(name, 0) + 1
            paths = call_paths(name, args, os.fsencode(scene.folder))
            folders = [race_folder_of(scene.root, p) for p in paths]
            if name == "openat" and folders[0][1]:
                points["open"].append((name, ordinals[name]))
            elif name != "openat" and any(f for f, _ in folders):
                points["rename"].append((name, ordinals[name]))
    os.remove(log)
    scene.remove()
    return points


def folder_to_swap(root, choice, phase, paths, rng):
    """The folder of the race tree to swap while the run is held at a call on paths."""
    here = [race_folder_of(root, p) for p in paths]
    if choice == "opened" and here[0][1]:
        return here[0][0]
    if choice == "its folder":
        folder = here[0][0] if phase == "parking" else here[-1][0]
        if folder:
            return folder
    current = {f for f, _ in here if f}
    rootb = os.fsencode(root)

    def present(folder, name):
        return os.path.lexists(os.path.join(rootb, folder, name))

    if choice == "emptied by parking, not yet restored":
        # Missing, or made again empty: a missing one just gets the link.
        candidates = [b"race/e%03d" % i for i in range(RACE_ONLY_LOCALIZED)
                      if not any(present(b"race/e%03d" % i, n) for n in RACE_LOCALIZED)]
    else:
        # Parking has yet to walk a folder that still holds all of its localized files;
        # restoring has yet to restore into one that holds none of them.
        wanted = phase == "parking"
        candidates = [b"race/d%03d" % i for i in range(RACE_FOLDERS)
                      if all(present(b"race/d%03d" % i, n) == wanted for n in RACE_LOCALIZED)]
    candidates = [c for c in candidates if c not in current]
    return rng.choice(candidates) if candidates else None


def finish_restoring(scene):
    """Runs the program while a name list is left, at most twice: the restoring runs that
    finish what a raced run left. Returns their (status, output)."""
    runs = []
    while len(runs) < 2 and os.path.lexists(os.path.join(os.fsencode(scene.root), LIST)):
        runs.append(scene.run())
    return runs


def race_trial_problems(scene, expected, swap, status, output):
    """What a trial left wrong: anything beside the tree, and the tree once the folder is back
    and the restoring runs have finished (its first differences, and how many more)."""
    outside = scene.surroundings_differences()
    problems = [f"outside the tree: {line}" for line in outside]
    swap.put_back()
    runs = finish_restoring(scene)
    tree = tree_differences(snapshot(scene.root), expected)
    problems += [f"the tree after the folder was put back: {line}" for line in tree[:8]]
    if len(tree) > 8:
        problems.append(f"... and {len(tree) - 8} more differences in the tree")
    if os.path.lexists(os.path.join(os.fsencode(scene.root), LIST)):
        problems.append("a name list is left after two more runs")
    elif runs and runs[-1][0] != 0:
        problems.append(f"the run that finished restoring exited {runs[-1][0]}")
    if problems:
        problems.append(f"the raced run exited {status}: {brief(output)}")
        problems += [f"the restoring run after it exited {s}: {brief(o)}" for s, o in runs]
    problems += [f"outside the tree, after the restoring runs: {line}"
                 for line in scene.surroundings_differences() if line not in outside]
    return problems


def run_held(scene, base, call, ordinal, choose):
    """Runs the program under strace, holding it at the ordinal-th call of that name; while it
    is held, choose(call name, paths) swaps a folder and returns its FolderSwap (or None).
    Returns (swap, the paths of the call held, exit status, output); paths is None when the
    run was never held."""
    log = os.path.join(base, "race.log")
    out_path = os.path.join(base, "race.out")
    inject = f"inject={call}:delay_enter={PAUSE_MICROSECONDS}:when={ordinal}"
    swap = paths = None
    with open(out_path, "wb") as out:
        run = subprocess.Popen(race_strace(log, ["-e", inject]) + [scene.program, scene.root],
                               stdout=out, stderr=subprocess.STDOUT, cwd=scene.folder)
        seen, offset, pending = 0, 0, b""
        while run.poll() is None and paths is None:
            try:
                with open(log, "rb") as f:
                    f.seek(offset)
                    data = f.read()
            except FileNotFoundError:
                data = b""
            offset += len(data)
            lines = (pending + data).split(b"\n")
            pending = lines.pop()
            seen += sum(1 for line in lines
                        if line.partition(b" ")[2].lstrip().startswith(call.encode() + b"("))
            try:
                held = strace_call(pending) if pending else None
            except (IndexError, ValueError):
                held = None  # read while strace was writing it
            if held and held[0] == call and seen + 1 == ordinal:
                paths = call_paths(call, held[1], os.fsencode(scene.folder))
                swap = choose(call, paths)
            else:
                time.sleep(0.001)
        run.wait(timeout=120)
    with open(out_path, "rb") as f:
        output = f.read().decode("utf-8", "replace")
    os.remove(log)
    return swap, paths, run.returncode, output


def check_race(program, base, args):
    """A folder of the tree swapped for a link to a folder outside it while a parking or a
    restoring run works: nothing outside may change, and once the folder is back the tree must
    come back exactly. First at chosen points, with the run held at one of its calls (strace's
    delay injection) while the folder is swapped; then with a helper process swapping a folder
    back and forth for the whole run."""
    if not strace_available():
        print("skipped: strace is missing or cannot trace here")
        return SKIP
    started = time.time()
    rng = random.Random(14)
    original = os.path.join(base, "race-original")
    make_race_tree(original)
    expected = snapshot(original)
    scene = Scene(program, base, original)
    status, output = scene.run()
    parked = os.path.join(base, "race-parked")
    copy_tree(scene.root, parked)
    status_back, output_back = scene.run()
    if status or status_back or tree_differences(snapshot(scene.root), expected):
        raise Failure(f"the race tree's uninterrupted round trip: statuses {status}, "
                      f"{status_back}: {brief(output)} / {brief(output_back)}")
    scene.remove()
    starts = {"parking": original, "restoring": parked}
    points = {phase: race_points(program, base, start) for phase, start in starts.items()}
    failures = total = 0

    def held():
        return os.path.join(os.fsencode(base), b"held-%d" % total)

    def report(label, problems):
        nonlocal failures, total
        total += 1
        if problems:
            failures += 1
            print(f"FAIL: {label}:")
            for line in problems:
                print(f"    {line}")
        elif args.verbose:
            print(f"ok: {label}")
        sys.stdout.flush()

    for phase, kind, share, choice in RACE_PAUSES:
        candidates = points[phase][kind]
        if not candidates:
            report(f"{phase}, held at a {kind} call", [f"the run made no {kind} call in the tree"])
            continue
        call, ordinal = candidates[min(int(share * len(candidates)), len(candidates) - 1)]
        scene = Scene(program, base, starts[phase])
        victim = add_victim(scene)

        def choose(name, paths):
            folder = folder_to_swap(scene.root, choice, phase, paths, rng)
            if folder is None:
                return None
            swap = FolderSwap(scene.root, folder, victim, held())
            swap.swap()
            return swap

        swap, paths, status, output = run_held(scene, base, call, ordinal, choose)
        label = f"{phase} run held at {call} #{ordinal}"
        if paths is None:
            report(label, [f"the run was never held there; exit {status}: {brief(output)}"])
        elif swap is None:
            report(label, [f"no folder of the tree was left to swap ({choice}) while it was held "
                           f"at {[os.fsdecode(p) for p in paths]}"])
        else:
            label += f", {os.fsdecode(swap.relative)} ({choice}) swapped for a link outside"
            report(label, race_trial_problems(scene, expected, swap, status, output))
        scene.remove()

    rounds = args.rounds or 3
    for phase in ("parking", "restoring"):
        for round_number in range(rounds):
            scene = Scene(program, base, starts[phase])
            victim = add_victim(scene)
            names = [b"race/d%03d" % i for i in range(RACE_FOLDERS)]
            if phase == "restoring":
                names += [b"race/e%03d" % i for i in range(RACE_ONLY_LOCALIZED)]
            swap = FolderSwap(scene.root, rng.choice(names), victim, held())
            processes = multiprocessing.get_context("fork")
            stop = processes.Event()
            helper = processes.Process(target=swap_until, args=(swap, stop, rng.random()))
            run = subprocess.Popen([scene.program, scene.root], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
            helper.start()
            output = run.communicate(timeout=120)[0].decode("utf-8", "replace")
            stop.set()
            helper.join(timeout=30)
            label = (f"{phase} run while a helper swapped {os.fsdecode(swap.relative)} for a "
                     f"link back and forth (round {round_number + 1})")
            if helper.exitcode != 0:
                report(label, [f"the helper process ended with {helper.exitcode}"])
            else:
                report(label, race_trial_problems(scene, expected, swap, run.returncode, output))
            scene.remove()
    print(f"{total - failures} of {total} races left the outside unchanged and the tree exact "
          f"({time.time() - started:.0f} s)")
    return 1 if failures else 0


def swap_until(swap, stop, seed):
    """The helper process: swaps the folder for the link and back, a millisecond or two each
    way, until told to stop; the folder is put back before it ends."""
    rng = random.Random(seed)
    while not stop.is_set():
        swap.swap()
        time.sleep(rng.uniform(0.0002, 0.003))
        swap.put_back()
        time.sleep(rng.uniform(0.0002, 0.003))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("check",
                        choices=["kill", "disk-full", "concurrent", "closed-pipe", "race",
                                 "flush-order", "power-cut"])
    parser.add_argument("--kinds", default="", help="kill: only these calls (comma-separated)")
    parser.add_argument("--stride", type=int, default=1,
                        help="kill: every N-th call of each kind, and always its first and last; "
                             "power-cut: every N-th state")
    parser.add_argument("--without-noreplace", action="store_true",
                        help="kill: every no-replace rename fails, as on a file system without "
                             "it, so files move by link and unlink")
    parser.add_argument("--rounds", type=int, default=0,
                        help="concurrent: rounds per pairing; race: helper rounds per phase")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        print(f"skipped: no program at {program} (build the native preset first)")
        return SKIP
    base = tempfile.mkdtemp(prefix="fernwick-robustness.")
    try:
        if args.check == "kill":
            kinds = set(filter(None, args.kinds.split(",")))
            return check_kill(program, base, kinds, args.verbose, args.stride,
                              args.without_noreplace)
        return globals()["check_" + args.check.replace("-", "_")](program, base, args)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
