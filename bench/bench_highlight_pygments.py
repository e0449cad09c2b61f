#!/usr/bin/env python3
"""Times Pygments' T-SQL lexer (lexing only, no formatting) on the given files.

Prints one line per file: <path> <best seconds> <tokens>. Run by bench_highlight.
"""
import sys
import time

from pygments.lexers import TransactSqlLexer


def best_time(text, repeats):
    lexer = TransactSqlLexer(stripnl=False, ensurenl=False)
    best = None
    tokens = 0
    for _ in range(repeats):
        start = time.perf_counter()
        tokens = sum(1 for _ in lexer.get_tokens_unprocessed(text))
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, tokens


def main():
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        repeats = 5 if len(text) < 200_000 else 2
        seconds, tokens = best_time(text, repeats)
        print(f"{path} {seconds:.6f} {tokens}", flush=True)


if __name__ == "__main__":
    main()
