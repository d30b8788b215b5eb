#!/usr/bin/env bash
# scripts/check-layers.sh [ROOT]: checks the includes of src/, tests/ and bench/,
# and where src/ touches the disk and opens the database (docs/architecture.md,
# "Layers"). ROOT is the repository by default; outside a git checkout its files
# are listed with find (tests/scripts/check_layers_test.sh plants trees so).
#
# It fails on
#  - a folder of src/ with no layer in LAYERS below: a new folder gets its place
#    before it gets code;
#  - an include of a higher layer, or of another folder of the same layer;
#  - an include of another area's folder inside src/commands/ or src/services/
#    (INCLUDES_ALLOWED lists the few that stay);
#  - an include between tests/ and bench/, and a test or bench file including a
#    source file (.cpp);
#  - a file-system call outside the seam files:: (src/base/file_system.*), and a
#    database opening outside src/db/ and services/session_database.*, unless
#    ALLOWED lists it (the known debt, each entry with its reason);
#  - an entry of either table that no longer matches anything.
#
# An include is resolved as the compiler finds it: "quoted" beside the including
# file first (so "../x.h" counts), then in the include roots: tests/ (for a test),
# src/, and the repository itself (for a test or a benchmark); <angled> in the
# include roots only. An include that resolves to no file of the tree (a system,
# third-party or generated header) is left alone. src/X.in stands for the
# header X that CMake generates from it.
#
# The checker is Python 3 (scripts/setup.sh installs python3).
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
[[ -d "$root" ]] || { echo "check-layers: no folder $root" >&2; exit 2; }
exec python3 - "$root" <<'PY'
import os
import re
import subprocess
import sys

root = os.path.realpath(sys.argv[1])

# Each folder's layer, lowest first: a file may include its own folder and any
# folder of a lower layer. A file's folder is the longest one listed that holds
# it. tests/ and bench/ stand above every layer of src/ and beside each other.
LAYERS = {
    "base": 0,
    "config": 1, "db": 1, "dispatch": 1, "logging": 1, "shell": 1, "state": 1,
    "repositories": 2,
    "services": 3,
    "tray": 4, "backup": 4,
    "operations": 5,
    "commands": 6,
    "app": 7,
    "shell/gtk": 8, "tools": 8,
    "app/desktop": 9,
}
TOP_LAYER = 10  # tests/ and bench/

# Folders whose sub-folders are areas kept apart: a file of an area includes its
# own area and the shared files directly in the folder, never another area.
# (services/ has one area today, vault/; the rule holds for the next one.)
AREAS = ("commands", "services")

# Includes that break the rules above and stay, as (including file, included
# file), each with its reason.
INCLUDES_ALLOWED = {
    # None today: the record forms two areas share live directly in
    # src/commands/ (hearing_records, task_records).
}

# What counts as a file-system call (in code, comments and strings left out):
#  - these operations of std::filesystem, written std::filesystem::NAME or
#    fs::NAME; path arithmetic (operator/, filename(), parent_path(), ...) does
#    not touch the disk and is not listed:
FS_OPERATIONS = """
    absolute canonical weakly_canonical relative proximate current_path
    temp_directory_path copy copy_file copy_symlink create_directory
    create_directories create_hard_link create_symlink create_directory_symlink
    exists equivalent file_size hard_link_count last_write_time permissions
    read_symlink remove remove_all rename resize_file space status
    symlink_status is_block_file is_character_file is_directory is_empty
    is_fifo is_other is_regular_file is_socket is_symlink directory_iterator
    recursive_directory_iterator
""".split()
#  - these POSIX and C calls, written ::NAME(, std::NAME( or NAME( (a member
#    call .NAME( or ->NAME(, a qualified X::NAME(, a declaration and NAME() are
#    not); they are the calls that name a path: read, write, fstat, fsync, close
#    and the like work on a descriptor such a call opened (or on a socket, or
#    standard output) and are not listed:
POSIX_CALLS = """
    open openat creat fopen freopen opendir rename renameat unlink unlinkat
    mkdir mkdirat rmdir chmod fchmodat stat lstat fstatat truncate symlink
    readlink statvfs mkstemp mkdtemp realpath
""".split()
#    and these only as ::NAME( (bare or std::, they are other functions too):
POSIX_GLOBAL_ONLY = "remove link access".split()
#  - the file streams std::ofstream, std::ifstream, std::fstream.
FS_SEAM = ("src/base/file_system.h", "src/base/file_system.cpp")

# What counts as a database opening: a call of these, however qualified.
DB_OPENINGS = """
    open_vault_database create_vault_database open_keyed_connection
    sqlite3_open sqlite3_open_v2 sqlite3_open16
""".split()
DB_SEAM = ("src/db/", "src/services/session_database.h", "src/services/session_database.cpp")

# The known debt: file-system calls and database openings outside their seams
# that stay for now, by file and by what it calls (as the failure names it:
# fs::NAME, ::NAME, std::ofstream, or the opening's name), each with its reason.
# Every call of that name in that file is allowed; new code outside this table
# fails. An entry that matches nothing any more fails too: remove it.
ALLOWED = {
    # -- file-system calls
    # The desktop shell and the program's start, below the back end's seam.
    ("src/shell/gtk/tray_icon.cpp", "::open"): "the tray icon's PNG, written for the indicator, not vault data",
    ("src/shell/gtk/tray_icon.cpp", "::rename"): "the tray icon's PNG, put in place whole",
    ("src/shell/gtk/tray_icon.cpp", "::unlink"): "the tray icon's temporary, removed after a failure",
    ("src/app/desktop/instance_guard.cpp", "::open"): "the instance lock file, held by flock for the process's life",
    ("src/app/desktop/instance_guard.cpp", "::unlink"): "the instance socket's stale name, before bind and at exit",
    # Logging stays off the seam: its writes come from the writer thread at any
    # time, so under the seam they would count in (and be failed by) every test's
    # fault plan, and a log file that cannot be written never fails an operation.
    ("src/logging/logging.cpp", "fs::is_directory"): "the log folder, made once at start-up (mkdir -p)",
    ("src/logging/logging.cpp", "fs::create_directories"): "the log folder's parents",
    ("src/logging/logging.cpp", "::mkdir"): "the log folder itself, 0700",
    ("src/logging/log_writer.cpp", "fs::create_directories"): "the log folder, again when the sink opens",
    ("src/logging/log_writer.cpp", "::open"): "the day's log file, appended to by the writer thread",
    ("src/logging/log_writer.cpp", "::opendir"): "the retention sweep of old log files",
    ("src/logging/log_writer.cpp", "::fstatat"): "the retention sweep: an old file's age, links not followed",
    ("src/logging/log_writer.cpp", "::unlinkat"): "the retention sweep: an old file removed",
    # Tightening the data folder's modes checks, opens without following a link
    # and changes the mode of one and the same file (lstat, open O_NOFOLLOW,
    # fstat, fchmod); the seam has no such call (files::set_mode follows links).
    # Best effort, never an error; moving it is not a small change.
    ("src/config/data_dir.cpp", "::lstat"): "tighten_data_folder_modes: the entry's mode, links not followed",
    ("src/config/data_dir.cpp", "::open"): "tighten_data_folder_modes: O_NOFOLLOW, then fchmod",
    ("src/config/data_dir.cpp", "::fchmodat"): "tighten_data_folder_modes: a file that cannot be opened (0200)",
    # The database's own check of its file, part of opening it: the kept
    # connection compares device, inode and change time, which files::Info lacks.
    ("src/db/database.cpp", "::stat"): "check_vault_file: the database file's identity and stamp",
    # -- database openings outside the session's database: connections of their
    # own, for a file the session does not hold, before a session exists, or for
    # the length of a long run. Each may move to with_vault_database where it
    # reads the live vault, as a change of its command's frame (not made here).
    ("src/backup/restore.cpp", "open_vault_database"): "the staged database proved before it replaces the live one; the live one settled before the swap",
    ("src/backup/runs.cpp", "open_vault_database"): "a backup run's own connection, which records how the run ended",
    ("src/backup/writer.cpp", "open_vault_database"): "the live database, copied online (SQLite's backup) into the backup's temporary",
    ("src/backup/writer.cpp", "create_vault_database"): "the keyed temporary that copy goes into",
    ("src/operations/export_operation.cpp", "open_vault_database"): "the export's own connection for the run, resumed after the folder dialog",
    ("src/services/deletion_service.cpp", "open_vault_database"): "the deletion's start-up recovery, preview and commit",
    ("src/services/vault/access.cpp", "open_vault_database"): "a recovery proves the recovered key before any session exists",
    ("src/services/vault/unlock.cpp", "open_vault_database"): "the unlock proves the key and brings the schema up to date before the session exists",
    ("src/services/vault/setup.cpp", "create_vault_database"): "a new vault's database",
}

SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp|h\.in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def listed_files():
    """Every file of src/, tests/ and bench/, relative to root."""
    try:
        top = subprocess.run(["git", "-C", root, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        top = None
    if top and os.path.realpath(top) == root:
        out = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "-z",
                              "--", "src", "tests", "bench"],
                             capture_output=True, text=True, check=True).stdout
        names = [n for n in out.split("\0") if n]
    else:
        names = []
        for top_folder in ("src", "tests", "bench"):
            for folder, subs, files in os.walk(os.path.join(root, top_folder)):
                subs[:] = [s for s in subs if s != "node_modules"]
                for f in files:
                    names.append(os.path.relpath(os.path.join(folder, f), root))
    return sorted(n for n in names if os.path.isfile(os.path.join(root, n)))


def layer_of(path):
    """(folder, rank) of a file, or (None, None) when its folder has no layer."""
    if path.startswith("tests/"):
        return "tests", TOP_LAYER
    if path.startswith("bench/"):
        return "bench", TOP_LAYER
    if not path.startswith("src/"):
        return None, None
    best = None
    for name in LAYERS:
        if path.startswith("src/" + name + "/") and (best is None or len(name) > len(best)):
            best = name
    return (best, LAYERS[best]) if best else (None, None)


def area_of(path, folder):
    """The area (sub-folder) of `folder` that holds path, None for its shared files."""
    rest = path[len("src/" + folder + "/"):]
    return rest.split("/", 1)[0] if "/" in rest else None


def resolve(path, quote, name, files):
    dirs = [os.path.dirname(path)] if quote == '"' else []
    if path.startswith("tests/"):
        dirs.append("tests")
    dirs.append("src")
    if path.startswith(("tests/", "bench/")):
        dirs.append("")
    for d in dirs:
        candidate = os.path.normpath(os.path.join(d, name))
        if candidate.startswith(".."):
            continue
        if candidate in files or candidate + ".in" in files:
            return candidate
    return None


def code_only(text):
    """The text with comments, string and character literals blanked (lines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('"', i + 1) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delim = text[i + 2:open_paren]
            j = text.find(")" + delim + '"', open_paren)
            j = n if j < 0 else j + len(delim) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


FS_PATTERN = re.compile(r"\b(?:std::filesystem|fs)::(" + "|".join(FS_OPERATIONS) + r")\b")
STREAM_PATTERN = re.compile(r"\bstd::(ofstream|ifstream|fstream)\b")
# (An argument is required: the C functions all take one, and NAME() is ours.)
POSIX_PATTERN = re.compile(r"(::|\bstd::)?\b(" + "|".join(POSIX_CALLS + POSIX_GLOBAL_ONLY) + r")\s*\((?!\s*\))")
DB_PATTERN = re.compile(r"\b(" + "|".join(DB_OPENINGS) + r")\s*\(")
CALL_KEYWORDS = {"return", "co_return", "throw", "else", "case", "do"}


def posix_call(code, m):
    """Whether a match of POSIX_PATTERN is a call of the C function (its label) or not (None)."""
    qualifier, name = m.group(1) or "", m.group(2)
    if qualifier == "::":
        # ::NAME is the global one; X::NAME (and X<T>::NAME) is someone's member or namespace.
        just_before = code[m.start() - 1] if m.start() > 0 else " "
        return None if just_before.isalnum() or just_before in "_>" else "::" + name
    before = code[:m.start()].rstrip()
    if name in POSIX_GLOBAL_ONLY:
        return None
    if qualifier == "std::":
        return "::" + name
    if before.endswith(("&&", "||")):
        return "::" + name
    if before and before[-1] in ".>*&:~":
        return None  # a member call, a declaration of a pointer/reference type, a qualified name
    word = re.search(r"(\w+)$", before)
    if word and word.group(1) not in CALL_KEYWORDS:
        return None  # a declaration or definition: a type precedes the name
    return "::" + name


def seam_calls(code):
    """(line, label, kind) of every file-system call and database opening."""
    found = []
    line_of = lambda pos: code.count("\n", 0, pos) + 1
    for m in FS_PATTERN.finditer(code):
        found.append((line_of(m.start()), "fs::" + m.group(1), "fs"))
    for m in STREAM_PATTERN.finditer(code):
        found.append((line_of(m.start()), "std::" + m.group(1), "fs"))
    for m in POSIX_PATTERN.finditer(code):
        label = posix_call(code, m)
        if label:
            found.append((line_of(m.start()), label, "fs"))
    for m in DB_PATTERN.finditer(code):
        before = code[:m.start()].rstrip()
        if re.search(r"(Connection>?|\bint)$", before):
            continue  # its declaration
        found.append((line_of(m.start()), m.group(1), "db"))
    return sorted(found)


def main():
    files = listed_files()
    file_set = set(files)
    problems = []
    used, included = set(), set()
    allowed_calls = 0
    for path in (f for f in files if SOURCE.search(f)):
        folder, rank = layer_of(path)
        if folder is None:
            problems.append(f"{path}: folder has no layer in scripts/check-layers.sh")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            text = handle.read()
        for num, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(path, m.group(1), m.group(2), file_set)
            if target is None:
                continue  # not one of ours
            to, to_rank = layer_of(target)
            if to is None:
                continue  # its own file reports the folder
            where = f"{path}:{num}"
            if folder in ("tests", "bench") and target.endswith((".cpp", ".cc", ".c")):
                problems.append(f"{where}: a test or benchmark must not include a source file ({target})")
            elif (path, target) in INCLUDES_ALLOWED:
                included.add((path, target))
            elif {folder, to} == {"tests", "bench"}:
                problems.append(f"{where}: tests/ and bench/ must not include each other ({target})")
            elif to == folder:
                if folder in AREAS:
                    mine, theirs = area_of(path, folder), area_of(target, folder)
                    if mine and theirs and mine != theirs:
                        problems.append(f"{where}: area {folder}/{mine} must not include another area's {target}")
            elif to_rank == rank:
                problems.append(f"{where}: {folder} must not include {target} of {to}, a sibling on its layer {rank}")
            elif to_rank > rank:
                problems.append(f"{where}: {folder} (layer {rank}) must not include {target} (layer {to_rank})")
        if not path.startswith("src/"):
            continue
        for num, label, kind in seam_calls(code_only(text)):
            if kind == "fs" and path in FS_SEAM:
                continue
            if kind == "db" and path.startswith(DB_SEAM):
                continue
            if (path, label) in ALLOWED:
                used.add((path, label))
                allowed_calls += 1
            elif kind == "fs":
                problems.append(f"{path}:{num}: file-system call {label} outside the seam files:: (src/base/file_system.h)")
            else:
                problems.append(f"{path}:{num}: database opening {label} outside src/db/ and services/session_database")
    # A stale entry fails where its file is still there (a planted tree has few files).
    for (path, label) in sorted(set(ALLOWED) - used):
        if path in file_set:
            problems.append(f"{path}: ALLOWED lists {label}, which it no longer calls: remove the entry from scripts/check-layers.sh")
    for (path, target) in sorted(set(INCLUDES_ALLOWED) - included):
        if path in file_set:
            problems.append(f"{path}: INCLUDES_ALLOWED lists {target}, which it no longer includes: remove the entry from scripts/check-layers.sh")
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"layers: every include points down; no file-system call or database opening outside its seam "
          f"but the {allowed_calls} that ALLOWED lists ({len(used)} entries)")
    return 0


sys.exit(main())
PY
