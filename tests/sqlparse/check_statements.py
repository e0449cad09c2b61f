#!/usr/bin/python3
"""Parses every SQL statement the tests sent to the scripted server with sqlfluff's T-SQL dialect.

The scripted server answers by pattern, so it accepts text that SQL Server refuses as a syntax
error. The tests log each distinct statement they send into a folder (MORVEX_STATEMENT_LOG); this
script reads them all with an independent parser and fails on any statement it cannot parse,
unless the statement matches a known gap of the parser (known_gaps.txt beside this script).
A text that parsed once is remembered (FOLDER-parsed.txt) and not parsed again.

sqlfluff's parse time grows much faster than the length of a statement: the object search's
union of a dozen branches, each with long string concatenations, takes it many minutes as one
text and under a minute as pieces. So a long statement is read in pieces (see pieces()): each
branch of a bracketed UNION on its own, and each "+"-led line of a long concatenation as a
"SELECT 1 + ..." of its own. Every character of the statement is still read by the parser; only
the joins, a UNION keyword on its own line and a leading "+", are taken as given.

  check_statements.py clear FOLDER   empties the folder before the tests run
  check_statements.py parse FOLDER   parses every FOLDER/*.sql
"""

import argparse
import multiprocessing
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_GAPS = os.path.join(HERE, "known_gaps.txt")
CONFIG = os.path.join(HERE, "sqlfluff.cfg")
SHOWN_LINES = 12
# Statements longer than this (after shortening lists) are read in pieces.
LONG_STATEMENT = 3000
# The driver's parameter markers: rows of a list that differ only in them read alike to a parser.
MARKER = re.compile(r"@P\d+")
# How many lines of one shape a list keeps for the parser (see condensed()).
KEPT_ALIKE = 2


class GapFileError(Exception):
    pass


class Gap:
    """A construct SQL Server accepts and sqlfluff 1.4.5 does not, or a test's deliberate non-SQL.

    With a stand-in, every match is replaced by it before parsing, so that the rest of the
    statement is still read; without one, a statement that does not parse and matches is let pass.
    """

    def __init__(self, line, pattern):
        self.line = line
        self.pattern = pattern
        self.stand_in = None
        self.reason = None
        self.used = 0
        try:
            self.regex = re.compile(pattern, re.IGNORECASE)
        except re.error as e:
            raise GapFileError(f"line {line}: bad pattern {pattern!r}: {e}")

    def replace(self, text):
        # Repeated so that a pattern may take one escape at a time out of a longer name.
        for _ in range(100):
            replaced = self.regex.sub(self.stand_in, text)
            if replaced == text:
                break
            text = replaced
        return text


def read_gaps(path):
    gaps = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            key, colon, value = line.partition(":")
            value = value.strip()
            if key == "pattern" and colon and value:
                if gaps and gaps[-1].reason is None:
                    raise GapFileError(f"line {gaps[-1].line}: pattern without a reason")
                gaps.append(Gap(number, value))
            elif key == "stand-in" and colon and gaps and gaps[-1].stand_in is None:
                gaps[-1].stand_in = value
                try:
                    gaps[-1].regex.sub(value, "")
                except re.error as e:
                    raise GapFileError(f"line {number}: bad stand-in {value!r}: {e}")
            elif key == "reason" and colon and value and gaps and gaps[-1].reason is None:
                gaps[-1].reason = value
            else:
                raise GapFileError(f"line {number}: expected pattern:, stand-in: or reason:, got {line!r}")
    if gaps and gaps[-1].reason is None:
        raise GapFileError(f"line {gaps[-1].line}: pattern without a reason")
    return gaps


def balanced(line):
    return (line.count("(") == line.count(")") and line.count("'") % 2 == 0
            and line.count("[") == line.count("]") and '"' not in line)


def condensed(text):
    """The text with long runs of alike list lines cut to a few of each shape.

    sqlfluff 1.4 takes minutes for a VALUES list of a thousand rows (the disk search inserts its
    hits so). A line that ends in a comma, keeps its brackets and quotes balanced and reads like an
    earlier line of the same run but for the parameter numbers is one more element of the same
    list: leaving it out changes nothing the parser could find wrong.
    """
    kept = []
    seen = {}  # shape -> count within the current run of comma-ended lines
    for line in text.splitlines(keepends=True):
        body = line.rstrip()
        if not body.endswith(","):
            seen = {}
            kept.append(line)
            continue
        shape = MARKER.sub("@P", body)
        count = seen.get(shape, 0) + 1
        seen[shape] = count
        if count <= KEPT_ALIKE or not balanced(body):
            kept.append(line)
    return "".join(kept)


STRING = re.compile(r"N?'(?:[^']|'')*'")
CASE_OR_END = re.compile(r"\b(case|end)\b", re.IGNORECASE)
UNION_LINE = re.compile(r"^\s*union(\s+all)?\s*$", re.IGNORECASE)


def still_open(text):
    """How far a text leaves brackets and CASE ... END open; None when a string runs past it."""
    if text.count("'") % 2:
        return None
    bare = STRING.sub("''", text)
    cases = sum(1 if word.lower() == "case" else -1 for word in CASE_OR_END.findall(bare))
    return (bare.count("(") - bare.count(")"), bare.count("[") - bare.count("]"), cases)


def split_addends(text):
    """Takes every "+"-led line (with the lines that close what it opens) out of the text.

    Returns the text without them and a "SELECT 1 + ..." statement for each, split in turn.
    """
    lines = text.splitlines(keepends=True)
    kept, snippets = [], []
    i = 0
    while i < len(lines):
        if not lines[i].lstrip().startswith("+"):
            kept.append(lines[i])
            i += 1
            continue
        group = ""
        j = i
        while j < len(lines):
            group += lines[j]
            j += 1
            if still_open(group) == (0, 0, 0):
                break
        else:
            kept.extend(lines[i:])  # never closes: leave it for the parser to judge whole
            break
        body = group.strip()[1:]
        if body.endswith(","):
            # The addend ended an item of a list: the list keeps its comma.
            body = body[:-1]
            kept.append(",\n")
        inner, more = split_addends("SELECT 1 +" + body)
        snippets.append(inner.rstrip() + "\n")
        snippets.extend(more)
        i = j
    return "".join(kept), snippets


def closing_offset(text):
    """Where a text first closes a bracket it did not open (-1: never)."""
    depth = 0
    i = 0
    while i < len(text):
        c = text[i]
        if c == "'":
            j = text.find("'", i + 1)
            while j != -1 and text[j + 1:j + 2] == "'":
                j = text.find("'", j + 2)
            if j == -1:
                return -1
            i = j + 1
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth < 0:
                return i
        i += 1
    return -1


def split_union(text):
    """Takes the branches of a bracketed UNION, written one keyword a line, out of the text.

    "... from (\n<branch>\nunion all\n<branch>\n) r" becomes "... from (\nselect 1\n) r" and
    the branches; a text of another shape comes back whole, with no branches.
    """
    lines = text.splitlines(keepends=True)
    cuts = [i for i, line in enumerate(lines) if UNION_LINE.match(line)]
    if not cuts:
        return text, []
    opening = max((i for i in range(cuts[0]) if lines[i].rstrip().endswith("(")), default=None)
    if opening is None:
        return text, []
    branches = ["".join(lines[opening + 1:cuts[0]])]
    branches += ["".join(lines[a + 1:b]) for a, b in zip(cuts, cuts[1:] + [len(lines)])]
    end = closing_offset(branches[-1])
    if end == -1:
        return text, []
    branches[-1], tail = branches[-1][:end], branches[-1][end:]
    head = "".join(lines[:opening + 1])
    return head + "select 1\n" + tail, [branch.rstrip() + "\n" for branch in branches]


def pieces(text):
    """The texts the parser reads for one statement: itself when short, else its pieces."""
    if len(text) <= LONG_STATEMENT:
        return [text]
    rest, branches = split_union(text)
    found = []
    for part in [rest] + branches:
        kept, snippets = split_addends(part)
        found.append(kept)
        found.extend(snippets)
    return found


_linter = None


def _start_worker(config):
    global _linter
    from sqlfluff.core import FluffConfig, Linter
    _linter = Linter(config=FluffConfig.from_root(extra_config_path=config, ignore_local_config=True))


def parse_piece(job):
    """Parses one text in a worker; returns (name, text, [violation, ...]) of what did not parse."""
    name, text = job
    parsed = _linter.parse_string(text)
    errors = [{"code": v.rule_code(), "line_no": v.line_no, "line_pos": v.line_pos, "description": v.desc()}
              for v in parsed.violations]
    return name, text, errors


def read_cache(path):
    try:
        with open(path, encoding="ascii") as f:
            return {line.strip() for line in f if line.strip()}
    except OSError:
        return set()


def write_cache(path, keys):
    # Whole or not at all: two build trees never share it, but an interrupted run must not leave
    # half a line that could read as a key.
    partial = f"{path}.{os.getpid()}.tmp"
    with open(partial, "w", encoding="ascii") as f:
        f.writelines(f"{key}\n" for key in sorted(keys))
    os.replace(partial, path)


def clear(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, exist_ok=True)
    return 0


def show_refused(path, text, refused_pieces):
    lines = text.splitlines()
    print(f"==== {path} does not parse:")
    for line in lines[:SHOWN_LINES]:
        print(f"    | {line}")
    if len(lines) > SHOWN_LINES:
        print(f"    | ... ({len(lines) - SHOWN_LINES} more lines)")
    for piece, violations in refused_pieces:
        if piece != text:
            print("  The parser read the text with the stand-ins of known gaps, long lists shortened, "
                  "and long statements in pieces; positions are in this piece:")
            for line in piece.splitlines()[:SHOWN_LINES]:
                print(f"    > {line}")
        for v in violations:
            print(f"  L:{v['line_no']:4} | P:{v['line_pos']:4} | {v['code']} | {v['description']}")
    print()


def parse(folder, gaps_path, cache_path, jobs):
    sqlfluff = shutil.which("sqlfluff")
    if sqlfluff is None:
        print("FAIL: sqlfluff is not installed, so the statements the tests sent cannot be checked.\n"
              "Install Debian's package sqlfluff (scripts/install-deps does).")
        return 1
    if not os.path.isdir(folder):
        print(f"FAIL: no statement folder {folder}: the test that prepares it did not run, or "
              "MORVEX_STATEMENT_LOG does not reach the tests.")
        return 1
    try:
        gaps = read_gaps(gaps_path)
    except (OSError, GapFileError) as e:
        print(f"FAIL: cannot read the known gaps {gaps_path}: {e}")
        return 1
    stand_ins = [gap for gap in gaps if gap.stand_in is not None]
    excuses = [gap for gap in gaps if gap.stand_in is None]

    names = sorted(n for n in os.listdir(folder) if n.endswith(".sql"))
    if not names:
        print(f"No statements were logged in {folder}; nothing to parse.")
        return 0
    version = subprocess.run([sqlfluff, "--version"], capture_output=True, text=True).stdout.strip()
    with open(CONFIG, encoding="utf-8") as f:
        setup = f"{version}\0{f.read()}\0"

    texts = {}
    parsed_texts = {}
    shortened = 0
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        texts[name] = text
        for gap in stand_ins:
            replaced = gap.replace(text)
            if replaced != text:
                gap.used += 1
                text = replaced
        parsed_texts[name] = condensed(text)
        if parsed_texts[name] != text:
            shortened += 1

    # sqlfluff needs seconds for a long statement and minutes for the longest searches, so a text
    # read without error before (by the same sqlfluff and settings) is not read again.
    keys = {name: hashlib.sha1((setup + text).encode("utf-8")).hexdigest()
            for name, text in parsed_texts.items()}
    known = read_cache(cache_path) if cache_path else set()
    pending = [name for name in names if keys[name] not in known]

    # Longest first, so that the few long pieces are not left to one worker at the end.
    in_pieces = sum(1 for name in pending if len(parsed_texts[name]) > LONG_STATEMENT)
    jobs_list = [(name, piece) for name in pending for piece in pieces(parsed_texts[name])]
    jobs_list.sort(key=lambda job: len(job[1]), reverse=True)
    started = time.monotonic()
    failures = {}  # name -> [(piece, violations), ...]
    try:
        with multiprocessing.get_context("fork").Pool(jobs, _start_worker, (CONFIG,)) as pool:
            for name, piece, errors in pool.imap_unordered(parse_piece, jobs_list):
                if errors:
                    failures.setdefault(name, []).append((piece, errors))
    except ImportError as e:
        print(f"FAIL: sqlfluff cannot be loaded: {e}")
        return 1
    elapsed = time.monotonic() - started
    if cache_path:
        write_cache(cache_path, known | {keys[name] for name in pending if name not in failures})

    refused = 0
    excused = 0
    for name in sorted(failures):
        matching = [gap for gap in excuses if gap.regex.search(texts[name])]
        for gap in matching:
            gap.used += 1
        if matching:
            excused += 1
            continue
        refused += 1
        show_refused(os.path.join(folder, name), texts[name], failures[name])

    print(f"{version}: {len(names)} distinct statements, {len(names) - len(pending)} of them read "
          f"without error before; {len(pending)} parsed as {len(jobs_list)} texts, {jobs} at a time, "
          f"in {elapsed:.1f} s ({shortened} with long lists shortened, {in_pieces} long ones in pieces).")
    print(f"{len(failures)} did not parse: {excused} match a known gap, {refused} do not.")
    for gap in gaps:
        what = "replaced in" if gap.stand_in is not None else "let pass"
        state = f"{what} {gap.used}" if gap.used else "used by none (stale?)"
        print(f"  {os.path.basename(gaps_path)}:{gap.line} {state}: {gap.pattern}  -- {gap.reason}")
    if refused:
        print(f"FAIL: {refused} statements do not parse as T-SQL. Fix the program's SQL; list a "
              f"construct in {gaps_path} only when SQL Server accepts it and sqlfluff does not.")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["clear", "parse"])
    parser.add_argument("folder")
    parser.add_argument("--gaps", default=DEFAULT_GAPS, help="the file of known gaps (default: %(default)s)")
    parser.add_argument("--cache", help="keys of the texts that parsed before (default: FOLDER-parsed.txt "
                        "beside the folder; empty: none)")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="sqlfluff processes at a time (default: %(default)s)")
    arguments = parser.parse_args()
    if arguments.action == "clear":
        return clear(arguments.folder)
    cache = arguments.cache
    if cache is None:
        cache = os.path.normpath(arguments.folder) + "-parsed.txt"
    return parse(arguments.folder, arguments.gaps, cache or None, max(1, arguments.jobs))


if __name__ == "__main__":
    sys.exit(main())
