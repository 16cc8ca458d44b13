#!/usr/bin/env python3
"""Checks `tesselink report` against the same queries over the SQLite export.

    report_check.py figures TEXT PDF_TEXT DATABASE [FROM TO]
        reads the figures of the text report TEXT and of the HTML report's
        PDF as pdftotext -layout gives it (PDF_TEXT), and compares each with
        SQL over DATABASE (`tesselink export --format sqlite`); with FROM and
        TO (YYYY-MM-DD), over the invoices dated from FROM to TO
    report_check.py bars PNG DATABASE
        counts the bars of the month colour in the screenshot PNG: one per
        month of DATABASE's invoices, the tallest the month of the largest
        total

Says what differs on standard error and exits 1; exits 0 when all agree.
"""
import re
import sqlite3
import sys

MONEY = r'(-?\d+\.\d\d)'
# An invoice whose total is not subtotal plus tax: to the cent, or, where
# an amount has no cents, as numbers.
DIFFERS = ('(total_cents <> subtotal_cents + tax_cents OR ((subtotal_cents IS NULL OR tax_cents IS NULL'
           ' OR total_cents IS NULL) AND total <> subtotal + tax))')
TITLES = ['All invoices', 'By month', 'Tax by state', 'By payment', 'Top items by amount']
MONTH_COLOUR = (0x2b, 0x6c, 0xb0)


def cents(text):
    negative = text.startswith('-')
    whole, part = text.lstrip('-').split('.')
    value = int(whole) * 100 + int(part)
    return -value if negative else value


def sections(text):
    """The report's lines by section title; the lines before the first
    title under ''."""
    found = {'': []}
    current = ''
    for line in text.replace('\f', '\n').splitlines():
        stripped = line.strip()
        if stripped in TITLES:
            current = stripped
            found.setdefault(current, [])
        elif stripped.startswith('Totals that differ from subtotal + tax:'):
            current = 'mismatches'
            found[current] = [stripped]
        else:
            found[current].append(line)
    return found


def rows(lines, pattern):
    return [match.groups() for match in (re.match(pattern, line) for line in lines) if match]


def figures(text):
    """What a report says, in the shape the queries give it."""
    parts = sections(text)
    head = '\n'.join(parts[''])
    dates = re.search(r'Dates: (\d{4}-\d\d-\d\d) to (\d{4}-\d\d-\d\d)', head)
    undated = re.search(r'Without a valid date: (\d+) invoices', head)
    left_out = re.search(r'(\d+) amounts too large to sum', head)
    period = re.search(r'Period: .*: (\d+) invoices outside it and (\d+) without a valid date left out', head)
    said = {
        'dates': list(dates.groups()) if dates else [None, None],
        'undated': int(undated.group(1)) if undated else 0,
        'left_out': int(left_out.group(1)) if left_out else 0,
        'period': [int(n) for n in period.groups()] if period else None,
        'all': [[int(n), cents(s), cents(t), cents(g)]
                for n, s, t, g in rows(parts['All invoices'], rf'^\s*(\d+)\s+{MONEY}\s+{MONEY}\s+{MONEY}\s*$')],
        'months': [[m, int(n), cents(s), cents(t), cents(g)]
                   for m, n, s, t, g in rows(parts['By month'],
                                             rf'^\s*(\d{{4}}-\d\d)\s+(\d+)\s+{MONEY}\s+{MONEY}\s+{MONEY}')],
        'states': sorted([s if s != '(none)' else '', int(n), cents(t)]
                         for s, n, t in rows(parts['Tax by state'], rf'^\s*(\S+)\s+(\d+)\s+{MONEY}\s*$')),
        'payments': sorted([p if p != '(none)' else '', int(n), cents(s), cents(t), cents(g)]
                           for p, n, s, t, g in rows(parts['By payment'],
                                                     rf'^\s*(.+?)\s+(\d+)\s+{MONEY}\s+{MONEY}\s+{MONEY}\s*$')),
        'items': [[name.strip(), int(q), cents(a)]
                  for name, q, a in rows(parts['Top items by amount'], rf'^\s*(.+?)\s+(\d+)\s+{MONEY}\s*$')],
    }
    said['items_text'] = '\n'.join(parts['Top items by amount'])
    mismatches = parts.get('mismatches', [])
    count = re.match(r'Totals that differ from subtotal \+ tax: (\d+)', mismatches[0]) if mismatches else None
    said['mismatch_count'] = int(count.group(1)) if count else None
    # With several stores each row begins with its store's number.
    said['mismatches'] = [[int(store or 1), int(n), int(p), cents(s), cents(t), cents(g)]
                          for store, n, p, s, t, _, g in rows(
                              mismatches, rf'^\s*(?:(\d+)\s+)?(\d+)\s+(\d+)\s+{MONEY}\s+{MONEY}\s+{MONEY}\s+{MONEY}\s*$')]
    return said


def queried(path, period=None):
    """The same figures as SQL over the export, of the invoices dated in
    `period` (FROM, TO) when it is given."""
    taken = ''
    if period:
        taken = (f"WITH invoices AS (SELECT * FROM main.invoices WHERE date BETWEEN '{period[0]}' AND '{period[1]}'),"
                 ' lines AS (SELECT * FROM main.lines WHERE (store, position) IN (SELECT store, position FROM invoices)) ')
    with sqlite3.connect(f'file:{path}?mode=ro', uri=True) as db:
        def q(sql):
            return [list(row) for row in db.execute(taken + sql).fetchall()]
        sums = 'count(*), sum(subtotal_cents), sum(tax_cents), sum(total_cents)'
        items = q('SELECT category, item, sum(quantity), sum(line_amount_cents) FROM lines'
                  ' GROUP BY category, item ORDER BY 4 DESC, 1, 2 LIMIT 10')
        names = []
        for category, item, quantity, amount in items:
            name = q(f'SELECT name FROM items WHERE category = {category} AND item = {item} LIMIT 1')
            group = q(f'SELECT name FROM categories WHERE category = {category} LIMIT 1')
            names.append([name[0][0] if name else '', group[0][0] if group else '', quantity, amount])
        left = None
        if period:
            left = [db.execute(f"SELECT count(*) FROM main.invoices WHERE date < '{period[0]}' OR date > '{period[1]}'")
                    .fetchone()[0], db.execute('SELECT count(*) FROM main.invoices WHERE date IS NULL').fetchone()[0]]
        return {
            'period': left,
            'dates': q('SELECT min(date), max(date) FROM invoices')[0],
            'undated': q('SELECT count(*) FROM invoices WHERE date IS NULL')[0][0],
            'left_out': q('SELECT (SELECT 3 * count(*) - count(subtotal_cents) - count(tax_cents) - count(total_cents)'
                          ' FROM invoices) + (SELECT count(*) - count(line_amount_cents) FROM lines)')[0][0],
            'all': q(f'SELECT {sums} FROM invoices'),
            'months': q(f'SELECT substr(date, 1, 7) AS month, {sums} FROM invoices WHERE date IS NOT NULL'
                        ' GROUP BY month ORDER BY month'),
            'states': sorted(q('SELECT state, count(*), sum(tax_cents) FROM invoices GROUP BY state')),
            'payments': sorted(q(f'SELECT payment, {sums} FROM invoices GROUP BY payment')),
            'items': names,
            'mismatch_count': q(f'SELECT count(*) FROM invoices WHERE {DIFFERS}')[0][0],
            'mismatches': [[store, n, p, *(cents(text) for text in amounts)] for store, n, p, *amounts in q(
                'SELECT store, invoice_number, position, ' + ', '.join(f'coalesce({a}_text, printf(\'%.2f\', {a}))'
                                                              for a in ('subtotal', 'tax', 'total')) +
                f' FROM invoices WHERE {DIFFERS} ORDER BY store, position LIMIT 20')],
        }


def compare(form, said, expected):
    wrong = []
    for key, value in expected.items():
        got = said[key]
        if key == 'items':
            # Names are cut to the text's columns and may wrap in the PDF:
            # each row's figures in order, and each name's start and its
            # category in the table.
            table = ' '.join(said['items_text'].split())
            same = [g[1:] for g in got] == [v[2:] for v in value] and all(
                ' '.join(v[0].split())[:20] in table and v[1] in table for v in value)
        else:
            same = got == value
        if not same:
            wrong.append(f'{form}: {key}: the report says {got}, the export {value}')
    return wrong


def check_figures(text_path, pdf_text_path, database, *period):
    expected = queried(database, period)
    with open(text_path, encoding='utf-8') as f:
        text = f.read()
    with open(pdf_text_path, encoding='utf-8') as f:
        pdf = f.read()
    wrong = compare('text', figures(text), expected) + compare('html', figures(pdf), expected)
    if not expected['months'] or not expected['items']:
        wrong.append('the store has no month or no item to compare')
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


def check_bars(png, database):
    from PIL import Image
    totals = [row[4] for row in queried(database)['months']]
    months = len(totals)
    largest = totals.index(max(totals))
    image = Image.open(png).convert('RGB')
    width, height = image.size
    pixels = image.load()
    tops = {}
    for x in range(width):
        for y in range(height):
            if all(abs(a - b) <= 2 for a, b in zip(pixels[x, y], MONTH_COLOUR)):
                tops[x] = y
                break
    bars = []  # [first x, last x, top]
    for x in sorted(tops):
        if bars and x == bars[-1][1] + 1:
            bars[-1][1] = x
            bars[-1][2] = min(bars[-1][2], tops[x])
        else:
            bars.append([x, x, tops[x]])
    wrong = []
    if len(bars) != months:
        wrong.append(f'{len(bars)} bars of the month colour, for {months} months')
    elif min(range(len(bars)), key=lambda i: (bars[i][2], i)) != largest:
        wrong.append(f'the tallest bar is not month {largest}: tops {[bar[2] for bar in bars]}')
    for line in wrong:
        print(line, file=sys.stderr)
    return 1 if wrong else 0


def main():
    if sys.argv[1] == 'figures':
        return check_figures(*sys.argv[2:])
    return check_bars(sys.argv[2], sys.argv[3])


if __name__ == '__main__':
    sys.exit(main())
