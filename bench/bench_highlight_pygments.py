#!/usr/bin/env python3
"""Times Pygments' T-SQL lexer (lexing only, no formatting) on the given files.

Prints one line per file: <path> <best wall seconds> <best CPU seconds> <tokens>.
Run by bench_highlight.
"""
import sys
import time

from pygments.lexers import TransactSqlLexer


def best_time(text, repeats):
    lexer = TransactSqlLexer(stripnl=False, ensurenl=False)
    best_wall = best_cpu = None
    tokens = 0
    for _ in range(repeats):
        wall, cpu = time.perf_counter(), time.process_time()
        tokens = sum(1 for _ in lexer.get_tokens_unprocessed(text))
        wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
    return best_wall, best_cpu, tokens


def main():
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        repeats = 5 if len(text) < 200_000 else 2
        wall, cpu, tokens = best_time(text, repeats)
        print(f"{path} {wall:.6f} {cpu:.6f} {tokens}", flush=True)


if __name__ == "__main__":
    main()
