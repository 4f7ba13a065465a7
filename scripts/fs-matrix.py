#!/usr/bin/env python3
"""The program's promises on the file systems trees are carried on, each mounted here in a
private mount namespace: tmpfs, btrfs and xfs (loop devices), ext4 with case folding, exFAT
through exfat-fuse, NTFS through ntfs-3g and through lowntfs-3g -o ignore_case, bindfs (no
RENAME_NOREPLACE), scripts/folding_fs.py (a FUSE file system that ignores letter case, lists names
as written and makes up an inode number per name), fuse-overlayfs and the kernel's overlay with
the tree in a read-only lower layer, and an ext4 tree with a tmpfs mounted inside it.
On each:
  round trip   a tree of odd names (those the file system can hold) parks and comes back exact
  twins        Ä.txt and ä.txt parked on tmpfs and restored here: on a file system that folds
               letter case one stays parked, and neither is lost
  planted      a file parked, and another whose name folds onto it written before the restore:
               only the exact name is replaced; a folding file system keeps both
  kills        parking and restoring killed (SIGKILL, strace) at a sample of their renames,
               links and unlinks; at most two more runs bring the tree back exact
On the ext4 tree, a tmpfs mounted at a localized name also stays where it is: parking says it
could not park it, and the rest of the tree comes back exact.
A file system where nothing can move without replacing (no RENAME_NOREPLACE and no hard links,
as exFAT through FUSE) must leave every file where it is and fail.
With --wine (or a PROGRAM ending in .exe) the Windows program runs under Wine on the parts that
say most about it: tmpfs, bindfs, folding_fs.py, fuse-overlayfs and the ext4 tree with a tmpfs
inside (--only chooses among all parts). Its wineserver runs in the private mount namespace, in a
prefix of its own made for the run and stopped at the end; the root is handed over as its Wine
path (Z:\...); there are no kills (its moves are made by the wineserver, not by the program).
Wine looks every name up ignoring letter case, so under Wine every file system folds.

Usage: scripts/fs-matrix.py PROGRAM [--wine] [--only NAME,...] [--verbose]
Exit status 0: passed; 1: failed; 77: skipped (not root, or no private mount namespace). A part
whose kernel module, package or tool is missing is skipped with one line saying so.
"""
import argparse
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import robustness  # noqa: E402  (shared helpers of the end-to-end checks)

SKIP = 77
LIST = b"~FileList~.txt"
WINE_RUN = os.path.join(HERE, "wine-run.sh")
WINE = "/usr/lib/wine/wine64"
# The parts run with the Windows program: a baseline, no RENAME_NOREPLACE, folded names, a
# rename that may report success without moving, and a file system mounted inside the tree.
WINE_PARTS = ["tmpfs", "bindfs", "folding-fuse", "fuse-overlayfs", "ext4+tmpfs"]


class Skipped(Exception):
    pass


class Failure(Exception):
    pass


def u(text):
    return text.encode("utf-8")


# Odd names: each is tried on the file system first, and left out where it cannot be held there
# exactly as written.
ODD_FILES = [
    ("docs/R\u00e9sum\u00e9.txt", b"resume"),
    ("docs/plain.txt", b"stays"),
    ("\u00d1and\u00fa/sub/deep/notes.txt", b"nested"),
    ("\u00e9/ lead space \u00e9.txt", b"lead"),
    ("\u00e9/trail space \u00e9 ", b"trail"),
    ("\u00e9/.hidden \u00e9", b"hidden"),
    ("\u00e9/trailing dot \u00e9.", b"dot"),
    ("\u00e9/'single \u00e9'", b"single"),
    ("\u00e9/;semi=eq[br] \u00e9", b"profile syntax"),
    ("\U0001F600/\u4e2d\u6587.txt", bytes(range(256))),
    ("combining/e\u0301t\u00e9.txt", b"nfd"),
    ("plain/ascii.txt", b"ascii"),
    ("plain/\u00fc beside ascii.txt", b"x" * 5000),
]
ODD_EMPTY_FOLDERS = ["\u00e9mpty \u00e9", "plain/empty inside"]
ODD_LINKS = [("links/l\u00efnk", "../plain/ascii.txt")]
KILL_FILES = [("a/\u00e9 one.txt", b"one"), ("a/\u00fc two.txt", b"two"),
              ("b/\u00f1/three.txt", b"three"), ("b/plain.txt", b"plain")]
KILL_KINDS = ["renameat2", "linkat", "unlinkat", "rename"]


def run(*command, check=True):
    done = subprocess.run(command, capture_output=True, timeout=120)
    if check and done.returncode != 0:
        raise Skipped(f"{command[0]} failed: {done.stderr.decode(errors='replace').strip()[:160]}")
    return done


def snapshot(root):
    """Names below root with what they are: file bytes, link targets, folders. Modes and owners
    are left out: FUSE file systems without them make them up."""
    tree = {}
    for folder, dirs, files in os.walk(os.fsencode(root)):
        for name in dirs + files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, os.fsencode(root))
            if os.path.islink(path):
                tree[relative] = ("link", os.readlink(path))
            elif os.path.isdir(path):
                tree[relative] = ("folder",)
            else:
                with open(path, "rb") as f:
                    tree[relative] = ("file", f.read())
    return tree


def differences(actual, expected):
    lines = []
    for name in sorted(set(actual) | set(expected)):
        shown = os.fsdecode(name)
        if name not in actual:
            lines.append(f"missing {shown!r}")
        elif name not in expected:
            lines.append(f"stray {shown!r} ({actual[name][0]})")
        elif actual[name] != expected[name]:
            lines.append(f"changed {shown!r}")
    return lines


# The run's own files in the root, beside the tree's.
RUN_FILES = {LIST, b"~SP-Update~.txt", b"~Parking~.txt", b"~FileList~.lock"}


def contents(tree, program):
    """The bytes of every file of the tree, the run's own files left out."""
    # In any letter case: a file system may show its names in lower case.
    own = {name.lower() for name in RUN_FILES | {os.fsencode(os.path.basename(program))}}
    return sorted(value[1] for name, value in tree.items()
                  if value[0] == "file" and name.lower() not in own)


class FileSystem:
    """One part of the matrix: where trees are made, and what the file system can do."""

    def __init__(self, name, base, cleanups):
        self.name = name
        self.base = base
        self.cleanups = cleanups  # undone in reverse order when the part ends
        self.count = 0

    def mount(self):
        """Makes the mount point ready; raises Skipped where it cannot be had here."""
        raise NotImplementedError

    def fresh(self, build):
        """A new empty root folder on the file system, with build(root) run in it first."""
        self.count += 1
        root = os.path.join(self.mount_point, f"tree{self.count}")
        os.mkdir(root)
        build(root)
        return root

    def later(self, *command):
        self.cleanups.append(command)

    def probe(self):
        """What the file system does: folds letter case, moves without replacing, links."""
        folder = os.path.join(self.mount_point, "probe")
        os.mkdir(folder)
        with open(os.path.join(folder, "Ab"), "wb"):
            pass
        self.folds = os.path.exists(os.path.join(folder, "aB"))
        libc = ctypes.CDLL(None, use_errno=True)
        moved = libc.renameat2(-100, os.fsencode(os.path.join(folder, "Ab")), -100,
                               os.fsencode(os.path.join(folder, "Cd")), 1) == 0
        source = os.path.join(folder, "Cd" if moved else "Ab")
        try:
            os.link(source, os.path.join(folder, "linked"))
            linked = True
        except OSError:
            linked = False
        try:
            os.symlink("Cd", os.path.join(folder, "symbolic"))
            self.symlinks = True
        except OSError:
            self.symlinks = False
        self.moves = moved or linked
        # Every part of every odd path, tried as a name: held when the listing shows it as made.
        self.held = set()
        paths = [r for r, _ in ODD_FILES] + ODD_EMPTY_FOLDERS + [r for r, _ in ODD_LINKS]
        for part in sorted({part for path in paths for part in path.split("/")}):
            try:
                with open(os.path.join(folder, part), "xb"):
                    pass
                if part in os.listdir(folder):
                    self.held.add(part)
                os.unlink(os.path.join(folder, part))
            except OSError:
                pass
        shutil.rmtree(folder)

    def holds(self, relative):
        return all(part in self.held for part in relative.split("/"))


class LoopFileSystem(FileSystem):
    def __init__(self, name, base, cleanups, size, make, mount):
        super().__init__(name, base, cleanups)
        self.size, self.make, self.mount_command = size, make, mount

    def mount(self):
        if shutil.which(self.make[0]) is None:
            raise Skipped(f"{self.make[0]} is missing (install-deps.sh)")
        image = os.path.join(self.base, self.name + ".img")
        with open(image, "wb") as f:
            f.truncate(self.size << 20)
        device = run("losetup", "-f", "--show", image).stdout.decode().strip()
        self.later("losetup", "-d", device)
        run(*self.make, device)
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)
        run(*[device if part == "DEVICE" else part for part in self.mount_command],
            self.mount_point)
        self.later("umount", "-l", self.mount_point)


class CasefoldExt4(LoopFileSystem):
    """ext4 made with case folding, every tree in a folder marked to fold (chattr +F): the
    listing keeps each name as written, and hard links and RENAME_NOREPLACE work, so only the
    listing tells a folded name from the recorded one. Needs a kernel with CONFIG_UNICODE."""

    def __init__(self, base, cleanups):
        super().__init__("ext4-casefold", base, cleanups, 64, ["mkfs.ext4", "-q", "-O", "casefold"],
                         ["mount", "DEVICE"])

    def mount(self):
        try:
            super().mount()
        except Skipped as reason:
            if "mount" not in str(reason):
                raise
            raise Skipped("the kernel cannot mount ext4 with case folding (no CONFIG_UNICODE)")
        folding = os.path.join(self.mount_point, "folding")
        os.mkdir(folding)
        run("chattr", "+F", folding)
        self.mount_point = folding


class ImageFileSystem(FileSystem):
    """A FUSE driver on an image file (ntfs-3g, lowntfs-3g)."""

    def __init__(self, name, base, cleanups, make, driver):
        super().__init__(name, base, cleanups)
        self.make, self.driver = make, driver

    def mount(self):
        for tool in (self.make[0], self.driver[0]):
            if shutil.which(tool) is None:
                raise Skipped(f"{tool} is missing (install-deps.sh)")
        image = os.path.join(self.base, self.name + ".img")
        with open(image, "wb") as f:
            f.truncate(64 << 20)
        run(*self.make, image)
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)
        run(*self.driver, image, self.mount_point)
        self.later("umount", "-l", self.mount_point)


class TmpFileSystem(FileSystem):
    def mount(self):
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)
        run("mount", "-t", "tmpfs", "-o", "size=96m", "tmpfs", self.mount_point)
        self.later("umount", "-l", self.mount_point)


class BindFileSystem(FileSystem):
    def mount(self):
        if shutil.which("bindfs") is None:
            raise Skipped("bindfs is missing (install-deps.sh)")
        source = os.path.join(self.base, "bindfs-source")
        os.mkdir(source)
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)
        run("bindfs", source, self.mount_point)
        self.later("umount", "-l", self.mount_point)


class FoldingFuse(FileSystem):
    """scripts/folding_fs.py: a FUSE file system that ignores letter case but lists every name
    as written, keeps hard links, and gives each path its own inode number."""

    def mount(self):
        source = os.path.join(self.base, "folding-source")
        os.mkdir(source)
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)
        helper = os.path.join(HERE, "folding_fs.py")
        daemon = subprocess.Popen([sys.executable, helper, source, self.mount_point],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.cleanups.append(("kill", str(daemon.pid)))
        for _ in range(100):
            if os.path.ismount(self.mount_point) or daemon.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.ismount(self.mount_point):
            error = daemon.stderr.read().decode(errors="replace").strip().splitlines()
            raise Skipped(f"folding_fs.py did not mount (python3-fusepy, install-deps.sh): "
                          f"{error[-1] if error else 'no output'}")
        self.later("umount", "-l", self.mount_point)


class Overlay(FileSystem):
    """Each tree is made in a lower layer that is mounted read-only, and worked on through its
    own overlay mount."""

    def __init__(self, name, base, cleanups, fuse):
        super().__init__(name, base, cleanups)
        self.fuse = fuse

    def mount(self):
        if self.fuse and shutil.which("fuse-overlayfs") is None:
            raise Skipped("fuse-overlayfs is missing (install-deps.sh)")
        self.layers = os.path.join(self.base, self.name + "-layers")
        os.mkdir(self.layers)
        self.mount_point = self.overlay("probe-layer", lambda lower: None)

    def overlay(self, label, build):
        lower = os.path.join(self.layers, label + "-lower")
        read_only = lower + "-ro"
        upper, work, merged = (os.path.join(self.layers, label + part)
                               for part in ("-upper", "-work", "-merged"))
        for folder in (lower, read_only, upper, work, merged):
            os.mkdir(folder)
        build(lower)
        run("mount", "--bind", lower, read_only)
        self.later("umount", "-l", read_only)
        run("mount", "-o", "remount,bind,ro", read_only)
        options = f"lowerdir={read_only},upperdir={upper},workdir={work}"
        if self.fuse:
            run("fuse-overlayfs", "-o", options, merged)
        else:
            run("mount", "-t", "overlay", "overlay", "-o", options, merged)
        self.later("umount", "-l", merged)
        return merged

    def fresh(self, build):
        self.count += 1
        return self.overlay(f"tree{self.count}", build)


class Ext4WithTmpfsInside(FileSystem):
    """The base folder's own file system (ext4 here) with a tmpfs mounted inside the tree."""

    def mount(self):
        self.mount_point = os.path.join(self.base, self.name)
        os.mkdir(self.mount_point)

    def fresh(self, build, mount_name="mounted"):
        root = super().fresh(build)
        self.mount_inside(root, mount_name)
        return root

    def mount_inside(self, root, name):
        inside = os.path.join(root, name)
        os.makedirs(inside, exist_ok=True)
        run("mount", "-t", "tmpfs", "-o", "size=8m", "tmpfs", inside)
        self.later("umount", "-l", inside)
        write_files(inside, [("\u00e9 inside.txt", b"inside"), ("plain.txt", b"plain")])


def write_files(root, files):
    for relative, content in files:
        path = os.path.join(root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def wine_path(path):
    """A Unix path as the Windows program names it under Wine: drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Matrix:
    def __init__(self, program, verbose, wine):
        self.program = program
        self.verbose = verbose
        self.wine = wine
        self.failures = 0
        self.known = []
        self.errors = ""  # what the last run wrote to standard error

    def run_program(self, root, *strace):
        if self.wine:
            command = [WINE_RUN, self.program, wine_path(root)]
        else:
            command = [*strace, self.program, root]
        done = subprocess.run(command, capture_output=True, timeout=120)
        # The Windows program ends its lines with CR LF.
        text = lambda data: data.decode("utf-8", "replace").replace("\r\n", "\n")
        self.errors = text(done.stderr)
        return done.returncode, text(done.stdout)

    def folds(self, fs):
        if self.wine and not fs.folds:
            self.known.append(f"{fs.name}: Wine looks every name up ignoring letter case, so twins "
                              f"and folded names are expected to stay apart as on NTFS")
        return fs.folds or self.wine

    def mount_named(self, name):
        """Whether the last run named the folder mounted at name as one it does not enter."""
        return any(name in line and "enter" in line for line in self.errors.splitlines())

    def report(self, fs, check, problems):
        if problems:
            self.failures += 1
            print(f"FAIL: {fs.name}: {check}:")
            for line in problems:
                print(f"    {line}")
        else:
            print(f"ok: {fs.name}: {check}")
        sys.stdout.flush()

    def odd_tree(self, fs):
        def build(root):
            write_files(root, [(r, c) for r, c in ODD_FILES if fs.holds(r)])
            for folder in ODD_EMPTY_FOLDERS:
                if fs.holds(folder):
                    os.makedirs(os.path.join(root, folder))
            if fs.symlinks:
                for relative, target in ODD_LINKS:
                    os.makedirs(os.path.join(root, os.path.dirname(relative)), exist_ok=True)
                    os.symlink(target, os.path.join(root, relative))
        return build

    def round_trip(self, fs):
        root = fs.fresh(self.odd_tree(fs))
        expected = snapshot(root)
        problems = []
        status, output = self.run_program(root)
        parked = snapshot(root)
        if not fs.moves:
            # Nothing can move without the risk of replacing: every file stays where it is, and
            # the run says it could not park them.
            if status == 0:
                problems.append(f"parking exited 0 where no file can move: "
                                f"{robustness.brief(output)}")
            files = {n: v for n, v in expected.items() if v[0] != "folder"}
            problems += differences({n: parked.get(n) for n in files if n in parked}, files)
            return problems
        # Under Wine a Unix link to a file shows as the file it leads to, and every move of it
        # moves that file: the link stays where it is, and the run says it could not park it.
        stays = {n for n, v in expected.items() if v[0] == "link"} if self.wine else set()
        if stays:
            self.known.append("Wine: a Unix link to a file stays where it is, and parking fails "
                              "(Wine would move the file it leads to, never the link)")
            if status == 0:
                problems.append(f"parking exited 0 past a link it could not park: "
                                f"{robustness.brief(output)}")
        elif status != 0:
            problems.append(f"parking exited {status}: {robustness.brief(output)}")
        localized = [os.fsdecode(n) for n, v in parked.items()
                     if v[0] != "folder" and not os.fsdecode(n).isascii() and n not in stays
                     and not os.fsdecode(n).startswith("mounted/")]
        if localized:
            problems.append(f"left in place by parking: {localized[:5]}")
        if isinstance(fs, Ext4WithTmpfsInside) and not self.mount_named("mounted"):
            problems.append(f"parking did not name the mount point it does not enter: "
                            f"{robustness.brief(self.errors)}")
        status, output = self.run_program(root)
        if status != 0:
            problems.append(f"restoring exited {status}: {robustness.brief(output)}")
        return problems + differences(snapshot(root), expected)

    def localized_mount(self, fs):
        """A file system mounted at a localized name inside the tree: it stays where it is, the
        parking run says it could not park it, and the rest comes back exact."""
        root = fs.fresh(self.odd_tree(fs))
        fs.mount_inside(root, "m\u00f6unted")
        expected = snapshot(root)
        problems = []
        status, output = self.run_program(root)
        inside = {n: v for n, v in snapshot(root).items() if n.startswith(u("m\u00f6unted"))}
        if status == 0:
            problems.append(f"parking exited 0 past a mount it could not park: "
                            f"{robustness.brief(output)}")
        problems += differences(inside, {n: v for n, v in expected.items()
                                         if n.startswith(u("m\u00f6unted"))})
        status, output = self.run_program(root)
        if status != 0:
            problems.append(f"restoring exited {status}: {robustness.brief(output)}")
        return problems + differences(snapshot(root), expected)

    def twins(self, fs, scratch):
        """Twins parked on a file system that tells case apart, restored on this one."""
        twins = [("d/\u00c4.txt", b"upper"), ("d/\u00e4.txt", b"lower")]
        source = scratch.fresh(lambda root: write_files(root, twins))
        status, output = self.run_program(source)
        if status != 0:
            return [f"parking the twins on tmpfs exited {status}: {robustness.brief(output)}"]
        root = fs.fresh(lambda root: copy_into(source, root))
        status, output = self.run_program(root)
        after = snapshot(root)
        problems = []
        if contents(after, self.program) != sorted(c for _, c in twins):
            problems.append(f"the twins' contents after restoring: {contents(after, self.program)}")
        at_home = [n for n, c in twins if after.get(u(n)) == ("file", c)]
        if self.folds(fs) or not fs.moves:
            if status == 0:
                problems.append(f"restoring exited 0 though a twin cannot come home: "
                                f"{robustness.brief(output)}")
            if fs.moves and len(at_home) != 1:
                problems.append(f"twins at home: {at_home}, expected one")
        else:
            if status != 0 or len(at_home) != 2:
                problems.append(f"restoring exited {status} with {at_home} at home: "
                                f"{robustness.brief(output)}")
        return problems

    def planted(self, fs, recorded):
        """A parked file, and another written under a name that folds onto its name."""
        folded = "d/R\u00c9SUM\u00c9.txt"
        root = fs.fresh(lambda root: write_files(root, [(recorded, b"parked")]))
        status, output = self.run_program(root)
        if not fs.moves:
            return [] if status != 0 else ["parking exited 0 where no file can move"]
        if status != 0:
            return [f"parking exited {status}: {robustness.brief(output)}"]
        write_files(root, [(folded, b"planted")])
        status, output = self.run_program(root)
        after = snapshot(root)
        problems = []
        if contents(after, self.program) != [b"parked", b"planted"]:
            lost = "the planted file was replaced" if contents(after, self.program) == [b"parked"] else ""
            if lost and fs.name == "lowntfs-3g":
                # Its listings show every name in lower case: parking records the name in lower
                # case, and restoring finds it listed exactly for whatever folds onto it.
                self.known.append(f"{fs.name}: parked {recorded}: {lost} (names are listed, "
                                  f"so recorded, in lower case)")
                return []
            problems.append(f"contents after restoring: {contents(after, self.program)} {lost}")
        if self.folds(fs) and status == 0:
            problems.append(f"restoring exited 0 beside a folded name: {robustness.brief(output)}")
        if not self.folds(fs) and (status != 0 or after.get(u(recorded)) != ("file", b"parked")):
            problems.append(f"restoring exited {status}: {robustness.brief(output)}")
        return problems

    def kills(self, fs, phase):
        """Kills at the first, a middle and the last call of each kind."""
        def start(root):
            write_files(root, KILL_FILES)

        def prepared():
            root = fs.fresh(start)
            if phase == "restoring":
                status, output = self.run_program(root)
                if status != 0:
                    raise Failure(f"parking exited {status}: {robustness.brief(output)}")
            return root

        expected = snapshot(fs.fresh(start))
        counts = count_calls(self, prepared())
        problems, tried = [], 0
        for kind in KILL_KINDS:
            total = counts.get(kind, 0)
            for n in sorted({1, (total + 1) // 2, total} - {0}):
                tried += 1
                root = prepared()
                subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", f"trace={kind}",
                                "-e", f"inject={kind}:signal=SIGKILL:when={n}", self.program, root],
                               capture_output=True, timeout=120)
                problems += [f"killed at {kind} #{n} of {total}: {line}"
                             for line in self.settle(root, expected)]
        if self.verbose:
            print(f"    {fs.name}: {phase}: {tried} kill points of {counts}")
        return problems

    def settle(self, root, expected):
        statuses, output = [], ""
        for attempt in range(3):
            if attempt:
                status, output = self.run_program(root)
                statuses.append(status)
            if not differences(snapshot(root), expected):
                return [] if not statuses or statuses[-1] == 0 else [f"statuses {statuses}"]
        return differences(snapshot(root), expected)[:4] + [
            f"statuses {statuses}; last output: {robustness.brief(output)}"]


def count_calls(matrix, root):
    log = os.path.join(os.path.dirname(root), "strace.log")
    subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=" + ",".join(KILL_KINDS),
                    matrix.program, root], capture_output=True, timeout=120)
    counts = {}
    with open(log, "rb") as f:
        for line in f:
            text = line.decode("utf-8", "replace")
            name = (text.split(None, 1)[1] if text[:1].isdigit() else text).split("(", 1)[0]
            counts[name] = counts.get(name, 0) + 1
    os.remove(log)
    return counts


def copy_into(source, root):
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isdir(path):
            shutil.copytree(path, os.path.join(root, name), symlinks=True)
        else:
            shutil.copyfile(path, os.path.join(root, name))


def parts(base, cleanups):
    loop = lambda name, size, make, mount: LoopFileSystem(name, base, cleanups, size, make, mount)
    return [
        TmpFileSystem("tmpfs", base, cleanups),
        loop("btrfs", 128, ["mkfs.btrfs", "-q"], ["mount", "DEVICE"]),
        loop("xfs", 320, ["mkfs.xfs", "-q"], ["mount", "DEVICE"]),
        CasefoldExt4(base, cleanups),
        loop("exfat-fuse", 64, ["mkfs.exfat"], ["mount.exfat-fuse", "DEVICE"]),
        ImageFileSystem("ntfs-3g", base, cleanups, ["mkntfs", "-F", "-q", "-f"], ["ntfs-3g"]),
        ImageFileSystem("lowntfs-3g", base, cleanups, ["mkntfs", "-F", "-q", "-f"],
                        ["lowntfs-3g", "-o", "ignore_case"]),
        BindFileSystem("bindfs", base, cleanups),
        FoldingFuse("folding-fuse", base, cleanups),
        Overlay("fuse-overlayfs", base, cleanups, fuse=True),
        Overlay("overlay", base, cleanups, fuse=False),
        Ext4WithTmpfsInside("ext4+tmpfs", base, cleanups),
    ]


def run_part(matrix, fs, scratch):
    try:
        fs.mount()
        fs.probe()
    except (Skipped, OSError) as reason:
        print(f"skipped: {fs.name}: {reason}")
        return
    if matrix.wine and not fs.moves:
        # Wine's server makes a no-replace move itself, by looking and then renaming: the
        # program cannot tell that the file system has no move that cannot replace.
        matrix.known.append(f"{fs.name}: files move under Wine, which looks before it renames "
                            f"where the file system has no move that cannot replace")
        fs.moves = True
    if matrix.verbose:
        print(f"    {fs.name}: folds case {fs.folds}, moves {fs.moves}, links {fs.symlinks}")
    checks = [("round trip", lambda: matrix.round_trip(fs))]
    if isinstance(fs, Ext4WithTmpfsInside):
        checks.append(("a mount at a localized name", lambda: matrix.localized_mount(fs)))
    else:
        checks += [("twins", lambda: matrix.twins(fs, scratch)),
                   ("planted R\u00c9SUM\u00c9.txt beside r\u00e9sum\u00e9.txt",
                    lambda: matrix.planted(fs, "d/r\u00e9sum\u00e9.txt")),
                   ("planted R\u00c9SUM\u00c9.txt beside R\u00e9sum\u00e9.txt",
                    lambda: matrix.planted(fs, "d/R\u00e9sum\u00e9.txt"))]
        if fs.moves and robustness.strace_available() and not matrix.wine:
            checks += [(f"kills while {phase}", lambda phase=phase: matrix.kills(fs, phase))
                       for phase in ("parking", "restoring")]
    for check, body in checks:
        try:
            matrix.report(fs, check, body())
        except (Failure, OSError, subprocess.SubprocessError) as failure:
            matrix.report(fs, check, [str(failure)])
    if isinstance(fs, Ext4WithTmpfsInside):
        return
    if not fs.moves:
        print(f"skipped: {fs.name}: kills: no file moves on this file system")
    elif matrix.wine:
        print(f"skipped: {fs.name}: kills: under Wine the wineserver makes the moves")
    elif not robustness.strace_available():
        print(f"skipped: {fs.name}: kills: strace is missing or cannot trace here")


def start_wine(base, cleanups):
    """A wineserver of this namespace, so that the files it opens are those of its mounts: in a
    prefix of its own (never the Windows test suite's), stopped whatever happens."""
    os.environ["FERNWICK_WINEPREFIX"] = os.path.join(base, "prefix")
    cleanups.append((WINE_RUN, "--stop-server"))
    began = time.monotonic()
    done = subprocess.run([WINE_RUN, "--start-server"], capture_output=True, timeout=300)
    if done.returncode != 0 or not os.path.isfile(os.path.join(base, "prefix", "system.reg")):
        raise Failure(f"Wine did not make its prefix: {robustness.brief(done.stderr.decode())}")
    print(f"ok: a Wine prefix and server of the matrix's own ({time.monotonic() - began:.0f} s)")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--wine", action="store_true",
                        help="run the Windows program under Wine (implied by a .exe)")
    parser.add_argument("--only", default="", help="only these parts (comma-separated)")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    wine = args.wine or program.lower().endswith(".exe")
    if not os.path.isfile(program) or not (wine or os.access(program, os.X_OK)):
        print(f"skipped: no program at {program} "
              f"(build the {'windows' if wine else 'native'} preset first)")
        return SKIP
    if wine and not os.access(WINE, os.X_OK):
        print(f"skipped: no Wine at {WINE} (install-deps.sh)")
        return SKIP
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        print("skipped: the file-system matrix mounts file systems: it needs root and unshare")
        return SKIP
    if not args.inside:
        # A private mount namespace: every mount is gone when the matrix ends, however it ends.
        if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
            print("skipped: no private mount namespace here")
            return SKIP
        return subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                               os.path.abspath(__file__), *sys.argv[1:], "--inside"]).returncode
    only = set(filter(None, args.only.split(","))) or (set(WINE_PARTS) if wine else set())
    matrix = Matrix(program, args.verbose, wine)
    base = tempfile.mkdtemp(prefix="fernwick-fs-matrix.")
    cleanups = []
    try:
        if wine:
            try:
                start_wine(base, cleanups)
            except (Failure, subprocess.SubprocessError) as failure:
                print(f"FAIL: {failure}")
                return 1
        scratch = TmpFileSystem("scratch-tmpfs", base, cleanups)
        scratch.mount()
        for fs in parts(base, cleanups):
            if only and fs.name not in only:
                continue
            start = len(cleanups)
            run_part(matrix, fs, scratch)
            while len(cleanups) > start:
                subprocess.run(cleanups.pop(), capture_output=True)
    finally:
        while cleanups:
            subprocess.run(cleanups.pop(), capture_output=True)
        shutil.rmtree(base, ignore_errors=True)
    for line in dict.fromkeys(matrix.known):
        print(f"known: {line}")
    print(f"{matrix.failures} checks failed")
    return 1 if matrix.failures else 0


if __name__ == "__main__":
    sys.exit(main())
