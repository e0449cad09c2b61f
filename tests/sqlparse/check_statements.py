#!/usr/bin/python3
"""Parses every SQL statement the tests sent to the scripted server with sqlfluff's T-SQL dialect.

The scripted server answers by pattern, so it accepts text that SQL Server refuses as a syntax
error. The tests log each distinct statement they send into a folder (MORVEX_STATEMENT_LOG); this
script reads them all with an independent parser and fails on any statement it cannot parse,
unless the statement matches a known gap of the parser (known_gaps.txt beside this script).

  check_statements.py clear FOLDER   empties the folder before the tests run
  check_statements.py parse FOLDER   parses every FOLDER/*.sql
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_GAPS = os.path.join(HERE, "known_gaps.txt")
CONFIG = os.path.join(HERE, "sqlfluff.cfg")
# Codes of sqlfluff's own rules (L001...) are style findings; everything else (PRS for an
# unparsable section, LXR for text the lexer cannot split, TMP) means the text did not parse.
RULE_CODE = re.compile(r"^L\d{3}$")
SHOWN_LINES = 12
MAX_BATCH = 150


class GapFileError(Exception):
    pass


class Gap:
    def __init__(self, pattern, reason, line):
        self.pattern = pattern
        self.reason = reason
        self.line = line
        self.matched = 0
        try:
            self.regex = re.compile(pattern, re.IGNORECASE)
        except re.error as e:
            raise GapFileError(f"line {line}: bad pattern {pattern!r}: {e}")


def read_gaps(path):
    gaps = []
    pending = None  # (pattern, line) waiting for its reason
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(":")
            value = value.strip()
            if key == "pattern" and pending is None and value:
                pending = (value, number)
            elif key == "reason" and pending is not None and value:
                gaps.append(Gap(pending[0], value, pending[1]))
                pending = None
            else:
                raise GapFileError(f"line {number}: expected a non-empty "
                                   f"{'reason' if pending else 'pattern'}: line, got {line!r}")
    if pending is not None:
        raise GapFileError(f"line {pending[1]}: pattern without a reason")
    return gaps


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


def clear(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder, exist_ok=True)
    return 0


def parse(folder, gaps_path, jobs):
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

    names = sorted(n for n in os.listdir(folder) if n.endswith(".sql"))
    if not names:
        print(f"No statements were logged in {folder}; nothing to parse.")
        return 0
    version = subprocess.run([sqlfluff, "--version"], capture_output=True, text=True).stdout.strip()

    # Each process costs about half a second to start; a few batches per worker keep both busy
    # to the end without paying that too often.
    size = max(1, min(MAX_BATCH, math.ceil(len(names) / (jobs * 4))))
    batches = [names[i:i + size] for i in range(0, len(names), size)]
    started = time.monotonic()
    failures = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for found in pool.map(lambda batch: lint_batch(sqlfluff, folder, batch), batches):
                failures.update(found)
    except RuntimeError as e:
        print(f"FAIL: {e}")
        return 1
    elapsed = time.monotonic() - started

    refused = []
    excused = 0
    for name in sorted(failures):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        matching = [gap for gap in gaps if gap.regex.search(text)]
        for gap in matching:
            gap.matched += 1
        if matching:
            excused += 1
        else:
            refused.append((name, text, failures[name]))

    for name, text, violations in refused:
        lines = text.splitlines()
        print(f"==== {os.path.join(folder, name)} does not parse:")
        for line in lines[:SHOWN_LINES]:
            print(f"    | {line}")
        if len(lines) > SHOWN_LINES:
            print(f"    | ... ({len(lines) - SHOWN_LINES} more lines)")
        for v in violations:
            print(f"  L:{v.get('line_no', 0):4} | P:{v.get('line_pos', 0):4} | {v.get('code')} | "
                  f"{v.get('description', '')}")
        print()

    print(f"{version}: {len(names)} distinct statements in {len(batches)} batches, "
          f"{jobs} at a time, parsed in {elapsed:.1f} s.")
    print(f"{len(failures)} did not parse: {excused} match a known gap, {len(refused)} do not.")
    for gap in gaps:
        state = f"matched {gap.matched}" if gap.matched else "matched none (stale?)"
        print(f"  gap at {os.path.basename(gaps_path)}:{gap.line} {state}: {gap.pattern}  -- {gap.reason}")
    if refused:
        print(f"FAIL: {len(refused)} statements do not parse as T-SQL. Fix the program's SQL; list a "
              f"construct in {gaps_path} only when SQL Server accepts it and sqlfluff does not.")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["clear", "parse"])
    parser.add_argument("folder")
    parser.add_argument("--gaps", default=DEFAULT_GAPS, help="the file of known gaps (default: %(default)s)")
    parser.add_argument("--jobs", type=int, default=min(2, os.cpu_count() or 1),
                        help="sqlfluff processes at a time (default: %(default)s)")
    arguments = parser.parse_args()
    if arguments.action == "clear":
        return clear(arguments.folder)
    return parse(arguments.folder, arguments.gaps, max(1, arguments.jobs))


if __name__ == "__main__":
    sys.exit(main())
