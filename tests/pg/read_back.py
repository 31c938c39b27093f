#!/usr/bin/env python3
"""Reads an exported file back with the tools people read such files with, and compares every
value with the rows PostgreSQL gave: EXPECTED is a JSON array of [id, value] pairs.

  read_back.py csv FILE EXPECTED [NULL_TEXT]   Python's csv, pandas, csvkit, the sqlite3 shell
  read_back.py jsonl FILE EXPECTED             Python's json, line by line

A CSV reader cannot tell NULL from the empty string or the NULL text: NULL is expected as the
NULL text there (empty by default). Prints each consumer that differs, exits 1 if any did."""
import csv
import io
import json
import os
import sqlite3
import subprocess
import sys
import tempfile


def python_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return rows[0], [(r[0], r[1]) for r in rows[1:]]


def pandas_csv(path):
    import pandas

    frame = pandas.read_csv(path, dtype=str, keep_default_na=False, encoding="utf-8")
    return list(frame.columns), list(zip(frame.iloc[:, 0], frame.iloc[:, 1]))


def csvkit(path):
    # Given a path, csvkit opens it with universal newlines, which turn a CR inside a quoted
    # field into LF; standard input it reads as it is.
    with open(path, "rb") as f:
        text = subprocess.run(["csvjson", "--no-inference", "--blanks"], stdin=f, check=True,
                              capture_output=True).stdout
    records = json.loads(text)
    header = list(records[0].keys()) if records else []
    return header, [(r[header[0]], r[header[1]] if r[header[1]] is not None else "")
                    for r in records]


def sqlite_shell(path):
    with tempfile.TemporaryDirectory() as folder:
        database = os.path.join(folder, "read.db")
        subprocess.run(["sqlite3", database, ".import --csv '%s' t" % path.replace("'", "''")],
                       check=True, capture_output=True)
        connection = sqlite3.connect(database)
        header = [c[1] for c in connection.execute("PRAGMA table_info(t)")]
        rows = list(connection.execute("SELECT * FROM t"))
        connection.close()
    return header, [(str(a), b) for a, b in rows]


def compare(name, got, expected):
    if got == expected:
        return True
    print("%s: %d rows read, %d expected" % (name, len(got), len(expected)))
    shown = 0
    for g, e in zip(got, expected):
        if g != e and shown < 5:
            print("  read %r, expected %r" % (g, e))
            shown += 1
    return False


def main():
    kind, path, expected_path = sys.argv[1:4]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    ok = True
    if kind == "csv":
        null_text = sys.argv[4] if len(sys.argv) > 4 else ""
        want = [(str(i), null_text if v is None else v) for i, v in expected]
        for name, reader in (("csv", python_csv), ("pandas", pandas_csv), ("csvkit", csvkit),
                             ("sqlite3", sqlite_shell)):
            header, rows = reader(path)
            if header != ["id", "v"]:
                print("%s: header %r" % (name, header))
                ok = False
            ok = compare(name, rows, want) and ok
    else:
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
        if lines[-1] != b"":
            print("jsonl: the last line has no line feed")
            ok = False
        records = [json.loads(line) for line in lines[:-1]]
        keys = [list(r.keys()) for r in records]
        if any(k != ["id", "v"] for k in keys):
            print("jsonl: keys %r" % keys[:3])
            ok = False
        ok = compare("json", [[r["id"], r["v"]] for r in records], expected) and ok
    sys.exit(0 if ok else 1)


main()
