#!/usr/bin/env python3
"""Reads an export back with Python's own readers and prints it as one JSON
document, for the export tests to compare.

    export_check.py csv FILE [DELIMITER]
                                 the records, a list of lists of strings;
                                 the fields separated by DELIMITER (',' when
                                 not given; 'tab' for a tab)
    export_check.py jsonl FILE   the objects, one per line, as a list
    export_check.py sqlite FILE QUERY
                                 the rows of QUERY on the database FILE, as
                                 Python's sqlite3 reads them: a list of lists
                                 of numbers, strings and nulls

The file must be UTF-8 (strictly: an invalid sequence fails), the CSV must
parse with the csv module in strict mode, and every JSON line must parse on
its own. Any failure is said on standard error with exit status 1.
"""
import csv
import io
import json
import sqlite3
import sys


def main():
    form, path = sys.argv[1], sys.argv[2]
    if form == 'sqlite':
        try:
            with sqlite3.connect(f'file:{path}?mode=ro', uri=True) as db:
                rows = db.execute(sys.argv[3]).fetchall()
        except sqlite3.Error as error:
            sys.exit(f'export_check: {path}: {error}')
        json.dump([list(row) for row in rows], sys.stdout, ensure_ascii=False)
        return
    with open(path, 'rb') as f:
        data = f.read()
    try:
        text = data.decode('utf-8', errors='strict')
    except UnicodeDecodeError as error:
        sys.exit(f'export_check: {path} is not UTF-8: {error}')
    if form == 'csv':
        try:
            delimiter = sys.argv[3] if len(sys.argv) > 3 else ','
            delimiter = '\t' if delimiter == 'tab' else delimiter
            rows = list(csv.reader(io.StringIO(text, newline=''), delimiter=delimiter, strict=True))
        except csv.Error as error:
            sys.exit(f'export_check: {path} is not CSV: {error}')
        json.dump(rows, sys.stdout, ensure_ascii=False)
    elif form == 'jsonl':
        objects = []
        for number, line in enumerate(text.split('\n')[:-1] if text else [], start=1):
            try:
                objects.append(json.loads(line))
            except json.JSONDecodeError as error:
                sys.exit(f'export_check: {path} line {number} is not JSON: {error}')
        if text and not text.endswith('\n'):
            sys.exit(f'export_check: {path} does not end with a line end')
        json.dump(objects, sys.stdout, ensure_ascii=False)
    else:
        sys.exit(f'export_check: unknown form {form}')


if __name__ == '__main__':
    main()
