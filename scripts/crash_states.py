"""The states a power cut can leave a folder tree in, built from a system-call trace of a run.

A trace (`strace -f -y -xx`) is read into operations on a model of the traced tree: names of
folders, files and links, and what each inode holds (contents, mode, owner). A flush (fsync or
fdatasync of a descriptor, syncfs) makes the operations before it durable: those on the
flushed inode's own contents and form and, for a folder, those on its names (an entry made,
removed, or moved in). A rename counts for the folder it moves the name into.

Two models of what a power cut leaves:
  in order   the operations reach the disk in program order: every prefix of the trace;
  reordered  at every point, each operation that no flush has made durable yet is lost on its
             own, every other operation up to that point kept.
An operation that cannot take effect once an earlier one was lost (a rename of a name never
made, a folder removed that still holds a name) takes none, as on the disk.
"""
import os
import re
import stat

AT_CALLS = ("openat", "mkdirat", "unlinkat", "fchmodat", "fchownat", "symlinkat")
TRACED_CALLS = ("openat,openat2,open,creat,write,pwrite64,ftruncate,lseek,close,dup,dup2,dup3,fcntl,"
                "rename,renameat,renameat2,link,linkat,unlink,unlinkat,mkdir,mkdirat,rmdir,"
                "symlink,symlinkat,fchmod,fchmodat,fchown,fchownat,fsync,fdatasync,syncfs")
UMASK = 0o022


def unescape(text, i, end):
    """The bytes strace printed escaped from text[i] up to the character end; the index after."""
    out = bytearray()
    escapes = {"n": 10, "t": 9, "r": 13, "v": 11, "f": 12, "\\": 92, '"': 34}
    while text[i] != end:
        if text[i] != "\\":
            out += text[i].encode("latin-1")
            i += 1
        elif text[i + 1] == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif text[i + 1] in escapes:
            out.append(escapes[text[i + 1]])
            i += 2
        else:
            digits = i + 1
            while digits < i + 4 and text[digits] in "01234567":
                digits += 1
            out.append(int(text[i + 1:digits], 8))
            i = digits
    return bytes(out), i + 1


def parse_call(line):
    """(name, arguments, text after them) of a line of `strace -f -y` output, whole or held at
    its entry; None for other lines. Arguments are bytes for strings, (text, path) for a
    descriptor strace names the path of (AT_FDCWD as the current folder), text otherwise."""
    text = line.decode("latin-1").rstrip("\n")
    pid, _, rest = text.partition(" ")
    name, paren, rest = rest.lstrip().partition("(")
    if not pid.isdigit() or not paren:
        return None
    args, i = [], 0
    while i < len(rest) and rest[i] != ")":
        if rest[i] in ", ":
            i += 1
        elif rest[i] == '"':
            value, i = unescape(rest, i + 1, '"')
            args.append(value)
            if rest.startswith("...", i):
                i += 3
        elif rest[i] in "[{":
            close = "]" if rest[i] == "[" else "}"
            start = i
            while i < len(rest) and rest[i] != close:
                i += 1
            i += 1
            args.append(rest[start:i])
        else:
            start = i
            while i < len(rest) and rest[i] not in ",)<":
                i += 1
            token = rest[start:i].strip()
            if i < len(rest) and rest[i] == "<":
                path, i = unescape(rest, i + 1, ">")
                args.append((token, path))
                if rest.startswith("(deleted)", i):
                    i += len("(deleted)")
            else:
                args.append(token)
    return name, args, rest[i:]


def parse_line(line):
    """(name, arguments, result, result path) of a whole traced call, arguments as parse_call
    gives them; None for other lines."""
    call = parse_call(line)
    if not call:
        return None
    name, args, after = call
    result = re.search(r"^\) += (-?\d+)(?:<(.*)>)?(?: .*)?$", after)
    if not result:
        return None
    result_path = None
    if result.group(2) is not None:
        result_path, _ = unescape(result.group(2) + ">", 0, ">")
    return name, args, int(result.group(1)), result_path


class Tree:
    """Names below the traced folder and the inodes they lead to. names: relative path (bytes)
    to inode number; inodes: number to (kind "f", "d" or "l", contents, mode, uid, gid), where a
    file's contents are its writes in order ((offset, bytes), or (None, size) for a cut) and a
    link's are its target."""

    def __init__(self, names=None, inodes=None, next_inode=0):
        self.names = dict(names or {})
        self.inodes = dict(inodes or {})
        self.next_inode = next_inode

    def copy(self):
        return Tree(self.names, self.inodes, self.next_inode)

    def new_inode(self, kind, contents, mode, uid=0, gid=0):
        self.next_inode += 1
        self.inodes[self.next_inode] = (kind, contents, mode, uid, gid)
        return self.next_inode

    def is_folder(self, path):
        return path == b"" or (path in self.names and self.inodes[self.names[path]][0] == "d")

    def has_children(self, path):
        prefix = path + b"/"
        return any(name.startswith(prefix) for name in self.names)

    def change(self, inode, **fields):
        kind, contents, mode, uid, gid = self.inodes[inode]
        values = dict(kind=kind, contents=contents, mode=mode, uid=uid, gid=gid)
        values.update(fields)
        self.inodes[inode] = tuple(values[k] for k in ("kind", "contents", "mode", "uid", "gid"))

    def key(self):
        """What the laid tree would hold, for telling states apart."""
        return tuple(sorted((path, self.inodes[i]) for path, i in self.names.items()))


def read_tree(folder, tops):
    """The model of what stands below folder under each of the names tops."""
    tree = Tree()
    folder = os.fsencode(folder)
    for top in tops:
        start = os.path.join(folder, top)
        if not os.path.lexists(start):
            continue
        for place, dirs, files in os.walk(start):
            for name in [b""] + dirs + files:
                path = os.path.join(place, name) if name else place
                info = os.lstat(path)
                relative = os.path.relpath(path, folder)
                if stat.S_ISLNK(info.st_mode):
                    entry = ("l", os.readlink(path))
                elif stat.S_ISDIR(info.st_mode):
                    entry = ("d", ())
                else:
                    with open(path, "rb") as f:
                        entry = ("f", ((0, f.read()),))
                tree.names[relative] = tree.new_inode(*entry, stat.S_IMODE(info.st_mode),
                                                      info.st_uid, info.st_gid)
    return tree


def contents_bytes(writes):
    data = bytearray()
    for offset, chunk in writes:
        if offset is None:
            del data[chunk:]
            data.extend(b"\0" * (chunk - len(data)))
        else:
            if len(data) < offset:
                data.extend(b"\0" * (offset - len(data)))
            data[offset:offset + len(chunk)] = chunk
    return bytes(data)


def lay_tree(tree, folder):
    """Makes the model's tree below folder: contents, modes and, as root, owners."""
    folder = os.fsencode(folder)
    owners = os.geteuid() == 0
    for path in sorted(tree.names, key=lambda p: p.count(b"/")):
        kind, contents, mode, uid, gid = tree.inodes[tree.names[path]]
        full = os.path.join(folder, path)
        if kind == "d":
            os.mkdir(full, 0o700)
        elif kind == "l":
            os.symlink(contents, full)
        else:
            with open(full, "wb") as out:
                out.write(contents_bytes(contents))
        if owners:
            os.lchown(full, uid, gid)
    # Modes last, deepest first, so that no folder's mode bars the way below it.
    for path in sorted(tree.names, key=lambda p: -p.count(b"/")):
        kind, _, mode, _, _ = tree.inodes[tree.names[path]]
        if kind != "l":
            os.chmod(os.path.join(folder, path), mode)


class Operation:
    """One change the trace made: apply(tree) performs it where it can take effect; durable_by
    names the inodes whose flush makes it durable."""

    def __init__(self, text, apply, durable_by):
        self.text, self.apply, self.durable_by = text, apply, durable_by


def parent_of(path):
    return os.path.dirname(path)


class TraceReader:
    """Turns the calls of a trace into operations, following the traced tree as it goes."""

    def __init__(self, folder, tree):
        self.folder = os.fsencode(folder).rstrip(b"/")
        self.live = tree.copy()
        self.operations = []   # Operation, or ("flush", inode numbers) / ("flush", None) for all
        self.descriptors = {}  # number -> [inode, position]

    def relative(self, path):
        """The path below the traced folder, or None outside it."""
        path = os.path.normpath(path)
        if path == self.folder:
            return b""
        if not path.startswith(self.folder + b"/"):
            return None
        return path[len(self.folder) + 1:]

    def at_path(self, base, name):
        folder = base[1] if isinstance(base, tuple) else os.getcwd().encode()
        return self.relative(os.path.join(folder, name))

    def inode_of_descriptor(self, arg):
        number, path = arg if isinstance(arg, tuple) else (arg, b"")
        known = self.descriptors.get(number)
        if known:
            return known
        relative = self.relative(path)
        if relative == b"":
            return [0, 0]
        if relative is not None and relative in self.live.names:
            return [self.live.names[relative], 0]
        return None

    def add(self, text, apply, durable_by):
        operation = Operation(text, apply, durable_by)
        operation.apply(self.live)
        self.operations.append(operation)

    def entry_operation(self, text, folder, apply):
        """A change of a folder's names, durable by a flush of that folder."""
        # The traced folder itself is inode 0.
        self.add(text, apply, {self.live.names.get(folder, 0) if folder else 0})

    def read(self, trace_path):
        with open(trace_path, "rb") as lines:
            for line in lines:
                call = parse_line(line)
                if call and call[2] >= 0:
                    self.take(*call)
        return self.operations

    def take(self, name, args, result, result_path):
        handler = getattr(self, "call_" + name, None)
        if handler:
            handler(args, result, result_path)

    # Descriptors.
    def call_openat(self, args, result, result_path, base=None, path=None, flags=None, mode=None):
        if base is None:
            base, path, flags = args[0], args[1], args[2]
            mode = args[3] if len(args) > 3 else "0"
        relative = self.at_path(base, path)
        if relative is None:
            self.descriptors.pop(str(result), None)
            return
        if "O_TMPFILE" in flags:
            # A file with no name, which no state shows.
            self.descriptors[str(result)] = [self.live.new_inode("f", (), 0o600), 0]
            return
        if "O_CREAT" in flags and relative not in self.live.names:
            self.create_file(relative, int(mode, 8) & ~UMASK)
        elif "O_TRUNC" in flags and relative in self.live.names:
            inode = self.live.names[relative]
            self.add(f"truncate {relative!r}", lambda t, i=inode: t.change(
                i, contents=t.inodes[i][1] + ((None, 0),)), {inode})
        if relative in self.live.names:
            self.descriptors[str(result)] = [self.live.names[relative], 0]
        elif relative == b"":
            self.descriptors[str(result)] = [0, 0]

    def call_openat2(self, args, result, result_path):
        self.call_openat(None, result, result_path, args[0], args[1], args[2], "0")

    def call_open(self, args, result, result_path):
        self.call_openat(None, result, result_path, "AT_FDCWD", args[0], args[1],
                         args[2] if len(args) > 2 else "0")

    def call_creat(self, args, result, result_path):
        self.call_openat(None, result, result_path, "AT_FDCWD", args[0], "O_CREAT|O_TRUNC",
                         args[1])

    def create_file(self, relative, mode):
        self.live.next_inode += 1
        inode = self.live.next_inode

        def apply(tree, inode=inode):
            if tree.is_folder(parent_of(relative)) and relative not in tree.names:
                tree.inodes[inode] = ("f", (), mode, os.geteuid(), os.getegid())
                tree.names[relative] = inode
                tree.next_inode = max(tree.next_inode, inode)
        self.live.next_inode -= 1
        self.entry_operation(f"create {relative!r}", parent_of(relative), apply)

    def call_close(self, args, result, result_path):
        number = args[0][0] if isinstance(args[0], tuple) else args[0]
        self.descriptors.pop(number, None)

    def duplicate(self, old, new):
        known = self.inode_of_descriptor(old)
        if known:
            self.descriptors[str(new)] = known

    def call_dup(self, args, result, result_path):
        self.duplicate(args[0], result)

    call_dup2 = call_dup3 = call_dup

    def call_fcntl(self, args, result, result_path):
        if args[1].startswith("F_DUPFD"):
            self.duplicate(args[0], result)

    def call_lseek(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            known[1] = result

    # Contents and forms.
    def write_at(self, descriptor, offset, data):
        known = self.inode_of_descriptor(descriptor)
        if not known:
            return None
        inode = known[0]
        self.add(f"write {len(data)} bytes at {offset} to inode {inode}",
                 lambda t: inode in t.inodes and t.change(
                     inode, contents=t.inodes[inode][1] + ((offset, data),)), {inode})
        return known

    def call_write(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            self.write_at(args[0], known[1], args[1][:result])
            known[1] += result

    def call_pwrite64(self, args, result, result_path):
        self.write_at(args[0], int(args[3]), args[1][:result])

    def call_ftruncate(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            inode, size = known[0], int(args[1])
            self.add(f"cut inode {inode} to {size}", lambda t: inode in t.inodes and t.change(
                inode, contents=t.inodes[inode][1] + ((None, size),)), {inode})

    def form_change(self, inode, mode=None, uid=-1, gid=-1):
        def apply(tree):
            if inode not in tree.inodes:
                return
            _, _, old_mode, old_uid, old_gid = tree.inodes[inode]
            tree.change(inode, mode=old_mode if mode is None else mode,
                        uid=old_uid if uid == -1 else uid, gid=old_gid if gid == -1 else gid)
        self.add(f"form of inode {inode}", apply, {inode})

    def call_fchmod(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            self.form_change(known[0], mode=int(args[1], 8) & 0o7777)

    def call_fchmodat(self, args, result, result_path):
        relative = self.at_path(args[0], args[1])
        if relative in self.live.names:
            self.form_change(self.live.names[relative], mode=int(args[2], 8) & 0o7777)

    def call_fchown(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            self.form_change(known[0], uid=int(args[1]), gid=int(args[2]))

    def call_fchownat(self, args, result, result_path):
        relative = self.at_path(args[0], args[1])
        if relative in self.live.names:
            self.form_change(self.live.names[relative], uid=int(args[2]), gid=int(args[3]))

    # Names.
    def call_mkdirat(self, args, result, result_path, relative=None, mode=None):
        if relative is None:
            relative, mode = self.at_path(args[0], args[1]), args[2]
        if relative is None:
            return
        self.live.next_inode += 1
        inode = self.live.next_inode
        self.live.next_inode -= 1
        folder_mode = int(mode, 8) & 0o7777 & ~UMASK

        def apply(tree):
            if tree.is_folder(parent_of(relative)) and relative not in tree.names:
                tree.inodes[inode] = ("d", (), folder_mode, os.geteuid(), os.getegid())
                tree.names[relative] = inode
                tree.next_inode = max(tree.next_inode, inode)
        self.entry_operation(f"mkdir {relative!r}", parent_of(relative), apply)

    def call_mkdir(self, args, result, result_path):
        self.call_mkdirat(None, result, result_path, self.at_path("AT_FDCWD", args[0]), args[1])

    def call_symlinkat(self, args, result, result_path):
        relative = self.at_path(args[1], args[2])
        if relative is None:
            return
        self.live.next_inode += 1
        inode = self.live.next_inode
        self.live.next_inode -= 1
        target = args[0]

        def apply(tree):
            if tree.is_folder(parent_of(relative)) and relative not in tree.names:
                tree.inodes[inode] = ("l", target, 0o777, os.geteuid(), os.getegid())
                tree.names[relative] = inode
                tree.next_inode = max(tree.next_inode, inode)
        self.entry_operation(f"symlink {relative!r}", parent_of(relative), apply)

    def remove(self, relative, folder):
        def apply(tree):
            if relative not in tree.names or tree.is_folder(relative) != folder:
                return
            if folder and tree.has_children(relative):
                return
            del tree.names[relative]
        self.entry_operation(("rmdir " if folder else "unlink ") + repr(relative),
                             parent_of(relative), apply)

    def call_unlinkat(self, args, result, result_path):
        relative = self.at_path(args[0], args[1])
        if relative is not None:
            self.remove(relative, "AT_REMOVEDIR" in args[2])

    def call_unlink(self, args, result, result_path):
        relative = self.at_path("AT_FDCWD", args[0])
        if relative is not None:
            self.remove(relative, False)

    def call_rmdir(self, args, result, result_path):
        relative = self.at_path("AT_FDCWD", args[0])
        if relative is not None:
            self.remove(relative, True)

    def move(self, source, target, replace, keep_source=False):
        def apply(tree):
            if source not in tree.names or not tree.is_folder(parent_of(target)):
                return
            if target in tree.names:
                if not replace or tree.is_folder(target) != tree.is_folder(source):
                    return
                if tree.is_folder(target) and tree.has_children(target):
                    return
            moved = [(source, tree.names[source])]
            if tree.is_folder(source) and not keep_source:
                prefix = source + b"/"
                moved += [(p, i) for p, i in tree.names.items() if p.startswith(prefix)]
            for path, _ in moved:
                if not keep_source:
                    del tree.names[path]
            for path, inode in moved:
                tree.names[target + path[len(source):]] = inode
        verb = "link" if keep_source else "rename"
        self.entry_operation(f"{verb} {source!r} to {target!r}", parent_of(target), apply)

    def call_renameat2(self, args, result, result_path):
        source, target = self.at_path(args[0], args[1]), self.at_path(args[2], args[3])
        if source is not None and target is not None:
            self.move(source, target, "RENAME_NOREPLACE" not in (args[4:] or [""])[0])

    call_renameat = call_renameat2

    def call_rename(self, args, result, result_path):
        self.call_renameat2(["AT_FDCWD", args[0], "AT_FDCWD", args[1]], result, result_path)

    def call_linkat(self, args, result, result_path):
        source, target = self.at_path(args[0], args[1]), self.at_path(args[2], args[3])
        if source is not None and target is not None:
            self.move(source, target, False, keep_source=True)

    def call_link(self, args, result, result_path):
        self.call_linkat(["AT_FDCWD", args[0], "AT_FDCWD", args[1]], result, result_path)

    # Flushes.
    def call_fsync(self, args, result, result_path):
        known = self.inode_of_descriptor(args[0])
        if known:
            self.operations.append(("flush", {known[0]}))

    call_fdatasync = call_fsync

    def call_syncfs(self, args, result, result_path):
        self.operations.append(("flush", None))


def crash_states(start, operations):
    """Yields (description, tree) for every state a power cut can leave under both models,
    each distinct tree once."""
    changes, durable_from = [], []  # a change is durable once this many changes were made
    for item in operations:
        if isinstance(item, Operation):
            changes.append(item)
            durable_from.append(None)
            continue
        flushed = item[1]
        for i, point in enumerate(durable_from):
            if point is None and (flushed is None or changes[i].durable_by & flushed):
                durable_from[i] = len(changes)
    seen = set()

    def fresh(tree):
        key = tree.key()
        if key in seen:
            return False
        seen.add(key)
        return True

    prefixes = [start.copy()]
    for count, change in enumerate(changes):
        if fresh(prefixes[-1]):
            yield f"in order, after {count} changes", prefixes[-1]
        tree = prefixes[-1].copy()
        change.apply(tree)
        prefixes.append(tree)
    if fresh(prefixes[-1]):
        yield f"in order, after all {len(changes)} changes", prefixes[-1]
    for lost, change in enumerate(changes):
        last = durable_from[lost] if durable_from[lost] is not None else len(changes) + 1
        tree = prefixes[lost].copy()
        for count in range(lost + 1, last):
            if count - 1 > lost:
                changes[count - 1].apply(tree)
            if fresh(tree):
                yield f"after {count} changes, with {change.text} lost", tree.copy()


def view(tree):
    """The model as the tree it stands for: path to (kind, bytes or link target, mode, uid,
    gid); a link's mode does not count."""
    out = {}
    for path, inode in tree.names.items():
        kind, contents, mode, uid, gid = tree.inodes[inode]
        data = contents_bytes(contents) if kind == "f" else contents
        out[path] = (kind, data, 0 if kind == "l" else mode, uid, gid)
    return out
