#!/usr/bin/env python3
"""Generates the script-folder corpus of the disk search benchmark.

Usage: make_disk_corpus.py OUTPUT_FOLDER

About 20,000 files and 400 MB of T-SQL with Cyrillic comments in nested folders: ".sql",
".SQL", ".sql.bak", ".txt", hidden scripts, folders whose names contain ".sql", a few files with
a UTF-8 or UTF-16 byte-order mark. Each of the two needles below occurs in about 1 % of the
contents (in varying case) and in a few file names. The seed is fixed, so every run writes the
same corpus; a marker file records a finished corpus so that the benchmark generates it once.
"""
import os
import random
import sys

SEED = 20240510
FILE_COUNT = 20000
NEEDLES = ["usp_CalcBonusQuarter", "ОтчётПоЗарплате"]
MARKER = ".corpus-complete"

WORDS_EN = ["Orders", "Customers", "Invoices", "Payments", "Employees", "Products", "Stock",
            "Warehouse", "Ledger", "Accounts", "Region", "Supplier", "Shipment", "Discount",
            "Contract", "Budget", "Audit", "Session", "Ticket", "Tariff"]
WORDS_RU = ["клиент", "заказ", "счёт", "платёж", "сотрудник", "товар", "склад", "поставщик",
            "договор", "бюджет", "остаток", "период", "отдел", "филиал", "премия", "налог",
            "отгрузка", "скидка", "журнал", "проверка", "Ёлка", "ЖУРНАЛ", "Счёт-фактура"]
TYPES = ["int", "bigint", "nvarchar(100)", "varchar(50)", "datetime", "decimal(18,2)", "bit"]


def make_lines(rnd):
    lines = []
    for _ in range(4000):
        t1, t2 = rnd.choice(WORDS_EN), rnd.choice(WORDS_EN)
        c1, c2 = rnd.choice(WORDS_EN) + "Id", rnd.choice(WORDS_EN) + "Name"
        r1, r2, r3 = rnd.choice(WORDS_RU), rnd.choice(WORDS_RU), rnd.choice(WORDS_RU)
        n = rnd.randint(1, 99999)
        kind = rnd.randrange(10)
        if kind == 0:
            lines.append(f"-- {r1.capitalize()} {r2} по {r3}у: см. задачу №{n}")
        elif kind == 1:
            lines.append(f"SELECT o.{c1}, o.{c2}, SUM(p.Amount) AS [Итого {r1}] FROM dbo.{t1} o")
        elif kind == 2:
            lines.append(f"    INNER JOIN dbo.{t2} p ON p.{c1} = o.{c1} AND p.Status <> {n % 7}")
        elif kind == 3:
            lines.append(f"WHERE o.CreatedAt >= @DateFrom AND o.{c2} LIKE N'%{r2}%'")
        elif kind == 4:
            lines.append(f"    DECLARE @v{n} {rnd.choice(TYPES)} = {n};")
        elif kind == 5:
            lines.append(f"UPDATE dbo.{t1} SET {c2} = N'{r1} {r2}', ModifiedAt = GETDATE() WHERE {c1} = @v{n};")
        elif kind == 6:
            lines.append(f"INSERT INTO dbo.{t2} ({c1}, {c2}) VALUES ({n}, N'{r3.upper()}');")
        elif kind == 7:
            lines.append(f"/* {r1} {r2} {r3} — {t1}.{c1} */")
        elif kind == 8:
            lines.append(f"GROUP BY o.{c1}, o.{c2} HAVING COUNT(*) > {n % 100}")
        else:
            lines.append(f"EXEC dbo.usp_{t1}{t2} @{c1} = {n}, @Mode = N'{r1}';")
    return lines


def needle_variant(rnd, needle):
    return rnd.choice([needle, needle.lower(), needle.upper(), needle.swapcase()])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    rnd = random.Random(SEED)
    lines = make_lines(rnd)
    os.makedirs(root, exist_ok=True)
    marker = os.path.join(root, MARKER)
    if os.path.exists(marker):
        os.remove(marker)

    folders = []
    for p in range(12):
        for m in range(rnd.randint(3, 8)):
            base = f"project{p:02d}/module_{m}"
            folders.append(base)
            for s in range(rnd.randint(0, 4)):
                sub = f"{base}/{rnd.choice(['procs', 'views', 'jobs', 'migrations', 'reports'])}{s}"
                folders.append(sub)
                if rnd.random() < 0.15:
                    folders.append(f"{sub}/archive.sql.d")
                if rnd.random() < 0.1:
                    folders.append(f"{sub}/.old")

    total = 0
    for i in range(FILE_COUNT):
        folder = rnd.choice(folders)
        roll = rnd.random()
        stem = f"{rnd.choice(WORDS_EN).lower()}_{i:05d}"
        if rnd.random() < 0.002:
            stem += "_" + needle_variant(rnd, rnd.choice(NEEDLES))
        if roll < 0.70:
            name = stem + ".sql"
        elif roll < 0.78:
            name = stem + ".SQL"
        elif roll < 0.86:
            name = stem + ".sql.bak"
        elif roll < 0.96:
            name = stem + ".txt"
        else:
            name = "." + stem + ".sql"
        size = rnd.randint(100_000, 580_000) if rnd.random() < 0.03 else rnd.randint(1_300, 19_500)
        body = [f"-- Author: {rnd.choice(WORDS_RU)}", f"-- Description: {rnd.choice(WORDS_RU)} {rnd.choice(WORDS_EN)}"]
        length = 0
        while length < size:
            chunk = rnd.choices(lines, k=64)
            body.extend(chunk)
            length += sum(len(x) for x in chunk) * 1.3
        for needle in NEEDLES:
            if rnd.random() < 0.01:
                at = rnd.randrange(len(body))
                body[at] = body[at] + " -- " + needle_variant(rnd, needle)
        text = "\r\n".join(body) + "\r\n"
        encoding_roll = rnd.random()
        if encoding_roll < 0.01:
            data = b"\xff\xfe" + text.encode("utf-16-le")
        elif encoding_roll < 0.03:
            data = b"\xef\xbb\xbf" + text.encode("utf-8")
        else:
            data = text.encode("utf-8")
        path = os.path.join(root, folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        total += len(data)

    with open(marker, "w") as f:
        f.write(f"seed {SEED} files {FILE_COUNT} bytes {total}\n")
    print(f"corpus: {FILE_COUNT} files, {total / 1e6:.0f} MB in {root}")


if __name__ == "__main__":
    main()
