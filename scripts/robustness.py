#!/usr/bin/env python3
"""End-to-end checks that a native run never loses or strands a file, whatever happens to it.

Usage: scripts/robustness.py PROGRAM CHECK [options]
  kill         kill -9 a parking run, a restoring run, and a restoring run that cannot finish
               (one file away, so it compacts the list), at every call of each kind that
               changes the tree (strace fault injection); run the program again at most twice
               and expect the tree exactly as it was before parking
  disk-full    park and restore on a small tmpfs with space or inodes running out; expect a
               clean list, code 28, and an exact tree once space is free (root only: it mounts
               in a private mount namespace)
  concurrent   two runs started together on one root, many times: the loser changes nothing
               and says the folder is in use; the tree always comes back exact
  closed-pipe  a run whose standard output is closed early still does all of its work
Exit status 0: passed; 1: failed; 77: skipped (a tool or a privilege is missing).
"""
import argparse
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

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
FOLDER_RECORD = re.compile(r"[1-9][0-9]* (removed|created) posix [0-7]{4} [0-9]+ [0-9]+=.+")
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


def count_calls(scene):
    """How often the program makes each tree-changing call on the scene's tree."""
    log = os.path.join(scene.folder, "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-o", log, scene.program, scene.root],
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


def check_kill(program, base, kinds_filter, verbose):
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
        counts = count_calls(scene)
        scene.remove()
        kinds = sorted(k for k in counts if not kinds_filter or k in kinds_filter)
        print(f"{phase}: " + ", ".join(f"{k} x{counts[k]}" for k in kinds), flush=True)
        for kind in kinds:
            for n in range(1, counts[kind] + 1):
                total += 1
                scene = Scene(program, base, start)
                subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={kind}",
                                "-e", f"inject={kind}:signal=SIGKILL:when={n}",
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


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("check", choices=["kill", "disk-full", "concurrent", "closed-pipe"])
    parser.add_argument("--kinds", default="", help="kill: only these calls (comma-separated)")
    parser.add_argument("--rounds", type=int, default=0, help="concurrent: rounds per pairing")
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
            return check_kill(program, base, kinds, args.verbose)
        return globals()["check_" + args.check.replace("-", "_")](program, base, args)
    except Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
