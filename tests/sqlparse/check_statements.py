#!/usr/bin/python3
"""Parses every SQL statement the tests sent to the scripted server with sqlfluff's T-SQL dialect.

The scripted server answers by pattern, so it accepts text that SQL Server refuses as a syntax
error. The tests log each distinct statement they send into a folder (MORVEX_STATEMENT_LOG); this
script reads them all with an independent parser and fails on any statement it cannot parse,
unless the statement matches a known gap of the parser (known_gaps.txt beside this script).
A text that parsed once is remembered (FOLDER-parsed.txt) and not parsed again.

  check_statements.py clear FOLDER   empties the folder before the tests run
  check_statements.py parse FOLDER   parses every FOLDER/*.sql
"""

import argparse
import concurrent.futures
import hashlib
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_GAPS = os.path.join(HERE, "known_gaps.txt")
CONFIG = os.path.join(HERE, "sqlfluff.cfg")
# Codes of sqlfluff's own rules (L001...) are style findings; everything else (PRS for an
# unparsable section, LXR for text the lexer cannot split, TMP) means the text did not parse.
RULE_CODE = re.compile(r"^L\d{3}$")
SHOWN_LINES = 12
MAX_BATCH = 150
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


def lint_batch(sqlfluff, folder, names):
    """Runs one sqlfluff process over the files; returns {name: [violation, ...]} of parse errors."""
    command = [sqlfluff, "lint", "--config", CONFIG, "--ignore-local-config", "--disable-noqa",
               "--nocolor", "--format", "json", *names]
    environment = dict(os.environ, PYTHONIOENCODING="utf-8")
    done = subprocess.run(command, cwd=folder, capture_output=True, text=True, encoding="utf-8",
                          env=environment)
    # 0: nothing found, 1: findings; anything else is sqlfluff failing, not the statements.
    if done.returncode not in (0, 1):
        raise RuntimeError(f"sqlfluff exited with {done.returncode}:\n{done.stderr.strip()}")
    try:
        results = json.loads(done.stdout)
    except ValueError:
        raise RuntimeError(f"sqlfluff wrote no JSON report:\n{done.stdout[:2000]}\n{done.stderr.strip()}")
    failures = {}
    for result in results:
        errors = [v for v in result.get("violations", []) if not RULE_CODE.match(v.get("code", ""))]
        if errors:
            failures[os.path.basename(result["filepath"])] = errors
    return failures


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


def show_refused(path, text, parsed, violations):
    lines = text.splitlines()
    print(f"==== {path} does not parse:")
    for line in lines[:SHOWN_LINES]:
        print(f"    | {line}")
    if len(lines) > SHOWN_LINES:
        print(f"    | ... ({len(lines) - SHOWN_LINES} more lines)")
    if parsed != text:
        print("  The text was parsed with the stand-ins of known gaps and long lists shortened; "
              "positions are in that text:")
        for line in parsed.splitlines()[:SHOWN_LINES]:
            print(f"    > {line}")
    for v in violations:
        print(f"  L:{v.get('line_no', 0):4} | P:{v.get('line_pos', 0):4} | {v.get('code')} | "
              f"{v.get('description', '')}")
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

    # Each process costs about half a second to start; a few batches per worker keep both busy
    # to the end without paying that too often. Dealt out by length, so that the few long texts
    # are spread over the batches rather than left to one worker at the end.
    pending.sort(key=lambda name: len(parsed_texts[name]), reverse=True)
    count = math.ceil(len(pending) / max(1, min(MAX_BATCH, math.ceil(len(pending) / (jobs * 4)))))
    batches = [pending[i::count] for i in range(count)]
    started = time.monotonic()
    failures = {}
    with tempfile.TemporaryDirectory(prefix="statements-") as parsed:
        for name in pending:
            text = parsed_texts[name]
            with open(os.path.join(parsed, name), "w", encoding="utf-8") as f:
                f.write(text)
        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
                for found in pool.map(lambda batch: lint_batch(sqlfluff, parsed, batch), batches):
                    failures.update(found)
        except RuntimeError as e:
            print(f"FAIL: {e}")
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
        show_refused(os.path.join(folder, name), texts[name], parsed_texts[name], failures[name])

    print(f"{version}: {len(names)} distinct statements, {len(names) - len(pending)} of them read "
          f"without error before; {len(pending)} parsed in {len(batches)} batches, {jobs} at a time, "
          f"in {elapsed:.1f} s ({shortened} with long lists shortened).")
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
