#!/usr/bin/python3
"""Writes the benchmark's rows with openpyxl in write-only mode and prints the best wall and CPU
seconds: "<wall> <cpu>". The rows come as UTF-8 tab-separated text (name, city, amount, qty,
created, code, note, day), parsed into typed values before any timing."""
import datetime
import decimal
import sys
import time

from openpyxl import Workbook


def load(path):
    rows = []
    with open(path, encoding="utf-8") as source:
        for line in source:
            f = line.rstrip("\n").split("\t")
            rows.append([f[0], f[1], decimal.Decimal(f[2]), int(f[3]),
                         datetime.datetime.fromisoformat(f[4]), f[5], f[6],
                         datetime.date.fromisoformat(f[7])])
    return rows


def write(rows, titles, target):
    book = Workbook(write_only=True)
    sheet = book.create_sheet("Result")
    sheet.append([None] + titles)
    for row in rows:
        sheet.append([None] + row)
    book.save(target)


def main():
    data, target, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rows = load(data)
    titles = ["name", "city", "amount", "qty", "created", "code", "note", "day"]
    best_wall = best_cpu = float("inf")
    for _ in range(repeats):
        wall, cpu = time.perf_counter(), time.process_time()
        write(rows, titles, target)
        best_wall = min(best_wall, time.perf_counter() - wall)
        best_cpu = min(best_cpu, time.process_time() - cpu)
    print(f"{best_wall:.6f} {best_cpu:.6f}")


if __name__ == "__main__":
    main()
