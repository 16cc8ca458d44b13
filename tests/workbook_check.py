#!/usr/bin/env python3
"""Reads an exported workbook back with openpyxl and holds it to the CSV
export of the same store, cell for cell.

    workbook_check.py compare WORKBOOK LINES_CSV INVOICES_CSV ITEMS_JSON
        Every sheet: Invoices (and its continuations) equal to the rows of
        INVOICES_CSV, Lines (and "Lines 2"...) to those of LINES_CSV, Items
        to ITEMS_JSON (a list of rows: category, category_name, item,
        item_name, price text, price cents or null, note1 .. note4, after
        the store when the CSV's first column is the store); each
        cell of the kind its column says (whole numbers, amounts of the
        format #,##0.00 to the cent, date cells, texts); each header row
        bold and frozen with an autofilter over the sheet's rows, each
        column as wide as its header; the Summary's month table equal to
        the months of INVOICES_CSV, and its sheet table naming each sheet
        with its rows and the sheet it continues on.
    workbook_check.py months WORKBOOK
        The Summary's month table as sqlite3 lists sales_by_month's month,
        invoices and cents: "month|invoices|subtotal|tax|total", a sum of
        none empty.
    workbook_check.py count WORKBOOK
        Opened read-only, as a spreadsheet would open a large workbook: the
        sheets, each with its rows (from its dimension), and the first cells
        of each sheet's first and last rows, as JSON.

Prints "ok" when everything holds, else each difference (at most 20) on
standard output, with exit status 1.
"""
import csv
import datetime
import io
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter

MONEY = '#,##0.00'
DATE = 'yyyy-mm-dd'
EXACT_AMOUNT_CENTS = 1 << 46
NUMBERS = {'position', 'invoice_number', 'line_count', 'line', 'category', 'item', 'quantity', 'invoices',
           'rows', 'first row', 'last row', 'invoice_count'}
AMOUNTS = {'subtotal', 'tax', 'total', 'unit_price', 'line_amount', 'price'}

problems = []


def problem(text):
    problems.append(text)


def read_csv(path):
    with open(path, encoding='utf-8', newline='') as f:
        return list(csv.reader(f, strict=True))


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def check_cell(where, column, cell, field, cents_field=None):
    """The cell of `column` against the CSV's field (and, for an amount, the
    CSV's cents beside it)."""
    value = cell.value
    if field == '':
        if value is not None:
            problem(f'{where} {column}: {value!r} where the CSV is empty')
        return
    if column in NUMBERS or column.endswith('_cents'):
        if not is_number(value) or float(value) != int(field):
            problem(f'{where} {column}: {value!r} is not the number {field}')
    elif column in AMOUNTS:
        if cents_field not in (None, '') and abs(int(cents_field)) < EXACT_AMOUNT_CENTS:
            if not is_number(value) or round(value * 100) != int(cents_field) or cell.number_format != MONEY:
                problem(f'{where} {column}: {value!r} ({cell.number_format}) is not the amount {field}')
        elif value != field:
            problem(f'{where} {column}: {value!r} is not the text {field}')
    elif column == 'date':
        if int(field[:4]) >= 1900:
            if not isinstance(value, datetime.datetime) or value.date().isoformat() != field \
                    or cell.number_format != DATE:
                problem(f'{where} {column}: {value!r} ({cell.number_format}) is not the date {field}')
        elif value != field:
            problem(f'{where} {column}: {value!r} is not the text {field}')
    elif value != field:
        problem(f'{where} {column}: {value!r} is not {field!r}')


def series(workbook, name):
    """The sheets of `name` in order: NAME, NAME 2, NAME 3..."""
    sheets = [workbook[name]] if name in workbook.sheetnames else []
    while f'{name} {len(sheets) + 1}' in workbook.sheetnames:
        sheets.append(workbook[f'{name} {len(sheets) + 1}'])
    return sheets


def check_header(sheet, header):
    cells = [c for c in next(sheet.iter_rows(min_row=1, max_row=1))]
    if [c.value for c in cells] != header:
        problem(f'{sheet.title}: header {[c.value for c in cells]} is not {header}')
    if not all(c.font.b for c in cells):
        problem(f'{sheet.title}: a header cell not bold')
    if sheet.freeze_panes != 'A2':
        problem(f'{sheet.title}: frozen at {sheet.freeze_panes}, not under the header')
    width = get_column_letter(len(header))
    if sheet.title != 'Summary' and sheet.auto_filter.ref != f'A1:{width}{sheet.max_row}':
        problem(f'{sheet.title}: autofilter {sheet.auto_filter.ref} is not A1:{width}{sheet.max_row}')
    for k, column in enumerate(header, start=1):
        shown = sheet.column_dimensions[get_column_letter(k)].width
        if shown is None or shown < min(len(column), 60):
            problem(f'{sheet.title}: column {column} {shown} wide, narrower than its header')


def check_rows(workbook, name, rows):
    """The sheets of `name` hold the CSV's records `rows` (a header first)."""
    sheets = series(workbook, name)
    if not sheets:
        return problem(f'no sheet {name}')
    header = rows[0]
    at = 1
    for sheet in sheets:
        check_header(sheet, header)
        cents_of = {c: header.index(c + '_cents') for c in header if c + '_cents' in header}
        for cells in sheet.iter_rows(min_row=2):
            if at >= len(rows):
                problem(f'{sheet.title}: more rows than the CSV has')
                break
            record = rows[at]
            for k, column in enumerate(header):
                cell = cells[k] if k < len(cells) else None
                if cell is None:
                    problem(f'{sheet.title} row {cells[0].row}: no cell {column}')
                    continue
                cents = record[cents_of[column]] if column in cents_of else None
                check_cell(f'{sheet.title} row {cells[0].row}', column, cell, record[k], cents)
            at += 1
    if at != len(rows):
        problem(f'{name}: {at - 1} rows, the CSV has {len(rows) - 1}')
    return sheets


def summary_tables(sheet):
    """The Summary's tables: lists of rows, each table after its header."""
    tables, table = [], None
    for cells in sheet.iter_rows(values_only=True):
        if all(v is None for v in cells):
            table = None
            continue
        if table is None:
            table = []
            tables.append(table)
        table.append(list(cells))
    return tables


def month_table(invoices):
    header, months = invoices[0], {}
    date, sums = header.index('date'), [header.index(c) for c in ('subtotal_cents', 'tax_cents', 'total_cents')]
    for record in invoices[1:]:
        if record[date] == '':
            continue
        month = months.setdefault(record[date][:7], [0, None, None, None])
        month[0] += 1
        for k, column in enumerate(sums, start=1):
            if record[column] != '':
                month[k] = (month[k] or 0) + int(record[column])
    return [[m] + v for m, v in sorted(months.items())]


def cents_of(value):
    """The cents of a month's amount: a number, or its exact text when too large."""
    if value is None:
        return None
    if isinstance(value, str):
        return int(value.replace('.', ''))
    return round(value * 100)


def check_summary(workbook, invoices, sheets):
    sheet = workbook['Summary']
    check_header(sheet, ['month', 'invoices', 'subtotal', 'tax', 'total'])
    tables = summary_tables(sheet)
    if len(tables) < 2:
        return problem(f'Summary: {len(tables)} tables')
    months = [[row[0], row[1]] + [cents_of(v) for v in row[2:5]] for row in tables[0][1:]]
    if sheet.auto_filter.ref != f'A1:E{len(months) + 1}':
        problem(f'Summary: autofilter {sheet.auto_filter.ref} is not over the month table')
    if months != month_table(invoices):
        problem(f'Summary months {months[:3]}... are not the CSV\'s {month_table(invoices)[:3]}...')
    named = {row[0]: row for row in tables[1][1:]}
    for parts in sheets:
        first = 1
        for k, part in enumerate(parts):
            row = named.get(part.title)
            if row is None:
                problem(f'Summary does not name {part.title}')
                continue
            rows = part.max_row - 1
            if row[1] != rows or (rows and (row[2], row[3]) != (first, first + rows - 1)):
                problem(f'Summary: {part.title} {row[1:4]}, the sheet holds rows {first} to {first + rows - 1}')
            if k + 1 < len(parts) and f'continued on {parts[k + 1].title}' not in row[4]:
                problem(f'Summary: {part.title} does not say it continues on {parts[k + 1].title}: {row[4]}')
            first += rows
    if len(named) != sum(len(parts) for parts in sheets):
        problem(f'Summary names {sorted(named)}')


def compare(path, lines_csv, invoices_csv, items_json):
    workbook = openpyxl.load_workbook(path)
    invoices = read_csv(invoices_csv)
    items_header = ['category', 'category_name', 'item', 'item_name', 'price', 'price_cents',
                    'note1', 'note2', 'note3', 'note4']
    if invoices[0][0] == 'store':  # the items of several stores begin with theirs too
        items_header = ['store'] + items_header
    with open(items_json, encoding='utf-8') as f:
        items = [items_header] + [['' if v is None else str(v) for v in row] for row in json.load(f)]
    sheets = [check_rows(workbook, 'Invoices', invoices), check_rows(workbook, 'Lines', read_csv(lines_csv)),
              check_rows(workbook, 'Items', items)]
    check_summary(workbook, invoices, sheets)
    expected = [s.title for s in sheets[0] + sheets[1] + sheets[2]] + ['Summary']
    if sorted(workbook.sheetnames) != sorted(expected):
        problem(f'sheets {workbook.sheetnames}, not {expected}')


def count(path):
    workbook = openpyxl.load_workbook(path, read_only=True)
    sheets = []
    for sheet in workbook.worksheets:
        first = next(sheet.iter_rows(min_row=2, max_row=2, max_col=2, values_only=True), None)
        sheets.append({'name': sheet.title, 'rows': sheet.max_row, 'first': list(first) if first else None})
    json.dump(sheets, sys.stdout)
    print()


def months(path):
    table = summary_tables(openpyxl.load_workbook(path)['Summary'])[0][1:]
    for row in table:
        cents = ['' if v is None else str(cents_of(v)) for v in row[2:5]]
        print('|'.join([row[0], str(row[1])] + cents))


def main():
    if sys.argv[1] == 'count':
        return count(sys.argv[2])
    if sys.argv[1] == 'months':
        return months(sys.argv[2])
    compare(*sys.argv[2:6])
    if problems:
        print('\n'.join(problems[:20]))
        sys.exit(1)
    print('ok')


if __name__ == '__main__':
    main()
