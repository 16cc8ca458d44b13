#!/usr/bin/env python3
"""Ends ./run bench with a short table of the figures that matter.

Reads the JSON files the benchmarks wrote (--benchmark_out) and prints:
the PgDn time as a ratio to the bare floor work of the same run (min and
median over the repetitions, each viewer repetition divided by the floor's
repetition of the same index), the heap and resident growth over 10,000
PgDn, the export against its floor program (min and median over the
batches, with whether their outputs were the same) and its peak memory,
the check of the largest store against its CSV export (min and median over
the repetitions), the export and the check of a store of random categories
in a crowded directory against the same store alone and against the
largest store, the viewer's find and go-to against reading the store's
files, the software Extended against the native one,
formatMoney against the C library's snprintf("%9.2Lf") (min and median over
the repetitions of their side-by-side ratio), and the bytes the terminal back
end sends for each screen change, on the viewer's own screens and on the
synthetic ones, under every TERM measured; and the PostgreSQL script's
writing against the CSV export and its loading against psql's \\copy.
"""
import json
import statistics
import sys
from pathlib import Path


def load(directory):
    runs = {}
    for path in sorted(Path(directory).glob("*.json")):
        try:
            runs[path.stem] = json.loads(path.read_text())["benchmarks"]
        except (OSError, ValueError, KeyError):
            print(f"  {path.name}: unreadable", file=sys.stderr)
    return runs


def base_name(run_name):
    """The benchmark's name without the /repeats:N Google Benchmark adds."""
    return "/".join(part for part in run_name.split("/") if not part.startswith("repeats:"))


def repetitions(benchmarks, name):
    times = {}
    for b in benchmarks:
        if (base_name(b.get("run_name", "")) == name and b.get("run_type") == "iteration"
                and not b.get("error_occurred")):
            times[b.get("repetition_index") or 0] = b["real_time"]
    return times


def pgdn(benchmarks):
    floor = repetitions(benchmarks, "floorPgDn")
    if not floor:
        return
    print("PgDn against the bare floor work (real time)      min   median  runs")
    for label, name in [("in-process (headless back end)", "viewerPgDnHeadless"),
                        ("through the terminal, tmux-256color", "viewerPgDnTerminal/tmux_256color"),
                        ("through the terminal, xterm-256color", "viewerPgDnTerminal/xterm_256color")]:
        viewer = repetitions(benchmarks, name)
        ratios = [viewer[i] / floor[i] for i in viewer if i in floor and floor[i] > 0]
        if ratios:
            print(f"  {label:<44} {min(ratios):5.2f}x {statistics.median(ratios):5.2f}x  {len(ratios):4d}")
    for b in benchmarks:
        if "terminal_bytes_per_step" in b and "memory" not in b.get("name", "") and b.get("run_type") == "iteration":
            print(f"  bytes to the terminal per step, {base_name(b['run_name']).split('/')[1]}: "
                  f"{b['terminal_bytes_per_step']:.0f}")
            break
    for b in benchmarks:
        if "memory" in b.get("name", "") and "heap_growth_bytes" in b:
            print(f"  over {b['iterations']} PgDn: heap in use {b['heap_growth_bytes']:+.0f} bytes, "
                  f"resident {b['rss_growth_kib']:+.0f} KiB (now {b['rss_kib']:.0f} KiB), "
                  f"peak {b['peak_rss_growth_kib']:+.0f} KiB")


EXPORTS = [("CSV, rows of lines, against its floor", "exportCsv"),
           ("CSV, rows of invoices, against its floor", "exportCsvInvoices"),
           ("JSON lines against its floor", "exportJsonl"),
           ("CSV with --store-column against without", "exportCsvStoreColumn"),
           ("SQLite against the bare inserts", "exportSqlite"),
           ("xlsx workbook against the SQLite export", "exportXlsxOverSqlite")]


def export(benchmarks):
    """The export of 65,535 invoices of 50 lines against its floor program."""
    runs = {base_name(b.get("run_name", "")).split("/")[0]: b for b in benchmarks
            if b.get("run_type") == "iteration" and "ratio_min" in b}
    if not any(name in runs for _, name in EXPORTS):
        return
    print("Export of 65,535 invoices of 50 lines (real time)     min   median  batches  output")
    for label, name in EXPORTS:
        b = runs.get(name)
        if b is None:
            continue
        same = {"exportSqlite": "same rows", "exportCsvStoreColumn": "+ store"}.get(name, "same bytes")
        output = same if b.get("bytes_equal") == 1 else "DIFFERENT"
        if name == "exportXlsxOverSqlite":
            output = f"{b.get('output_bytes', 0) / 2**20:.0f} MiB (limit 3.00x)"
        print(f"  {label:<49} {b['ratio_min']:5.2f}x {b['ratio_median']:5.2f}x  {b['iterations']:5d}    {output}")
        print(f"    {b['measured_ns'] / 1e9:.2f} s against {b['baseline_ns'] / 1e9:.2f} s")
    for b in benchmarks:
        if b.get("name", "").startswith("exportPeakMemory") and "csv_full_kib" in b:
            forms = [f for f in [("CSV", "csv"), ("JSON lines", "jsonl"), ("SQLite", "sqlite"), ("xlsx", "xlsx")]
                     if f[1] + "_full_kib" in b]
            print("  peak memory, 1,000 / 65,535 invoices: " +
                  ", ".join(f"{label} {b[key + '_small_kib'] / 1024:.1f} / {b[key + '_full_kib'] / 1024:.1f} MiB"
                            for label, key in forms))


def ratios(benchmarks, name):
    """The ratio counter of each repetition of a paired benchmark."""
    return [b["ratio"] for b in benchmarks
            if b.get("run_name", "").split("/")[0] == name and b.get("run_type") == "iteration"
            and not b.get("error_occurred") and "ratio" in b]


def check(benchmarks):
    values = ratios(benchmarks, "checkOverCsvExport")
    if not values:
        return
    print("Check against the CSV export, 65,535 invoices of 50 lines   min   median  runs  (limit 1.50x)")
    flag = "  OVER" if statistics.median(values) > 1.5 else ""
    print(f"  {'tesselink check / tesselink export':<58} {min(values):5.2f}x {statistics.median(values):5.2f}x"
          f"  {len(values):4d}{flag}")


def report(benchmarks):
    forms = [("tesselink report (text) / tesselink export", "reportTextOverCsvExport"),
             ("tesselink report --format html / tesselink export", "reportHtmlOverCsvExport"),
             ("the viewer's F4 totals window / tesselink export", "totalsWindowOverCsvExport")]
    found = [(label, ratios(benchmarks, name)) for label, name in forms]
    if not any(values for _, values in found):
        return
    print("Report against the CSV export, 65,535 invoices of 50 lines  min   median  runs  (limit 1.30x)")
    for label, values in found:
        if not values:
            continue
        flag = "  OVER" if statistics.median(values) > 1.3 else ""
        print(f"  {label:<58} {min(values):5.2f}x {statistics.median(values):5.2f}x  {len(values):4d}{flag}")


CROWDED = [("export (CSV): with 5,000 other files / without", "crowdedExportOverPlain"),
           ("export (CSV): crowded / 50 full categories", "crowdedExportOverFull"),
           ("check: with 5,000 other files / without", "crowdedCheckOverPlain"),
           ("check: crowded / 50 full categories", "crowdedCheckOverFull")]


def crowded(benchmarks):
    """A store of random categories among 2,000, half missing, beside 5,000 other files."""
    rows = [(label, ratios(benchmarks, name)) for label, name in CROWDED]
    if not any(values for _, values in rows):
        return
    print("Random categories among 2,000, half missing, 65,535 invoices   min   median  runs  (limit 2.00x)")
    for label, values in rows:
        if values:
            flag = "  OVER" if statistics.median(values) > 2 else ""
            print(f"  {label:<58} {min(values):5.2f}x {statistics.median(values):5.2f}x  {len(values):4d}{flag}")


SEARCHES = [("find: a surname no invoice holds", "findNameNowhere"),
            ("find: a text every name begins with", "findCommonStartNowhere"),
            ("go to: a number no invoice has", "findNumberNowhere")]


def searches(benchmarks):
    """Find and go to over 65,535 invoices against reading the store's files once."""
    rows = {b.get("run_name", "").split("/")[0]: b for b in benchmarks
            if "ratio" in b and b.get("run_type") == "iteration" and not b.get("error_occurred")}
    if not any(name in rows for _, name in SEARCHES):
        return
    print("Find and go to over 65,535 invoices against reading the files once    ratio     ms")
    for label, name in SEARCHES:
        if name in rows:
            print(f"  {label:<66} {rows[name]['ratio']:5.2f}x {rows[name]['measured_ns'] / 1e6:6.1f}")
    print("  (the text searches against the sales file and every category file, go to against the sales file)")


def extended(benchmarks):
    rows = [b for b in benchmarks if b.get("name", "").startswith("softwareOverNative/") and "ratio" in b]
    if not rows:
        return
    print("Software Extended against the native one (per call)  ratio")
    for b in sorted(rows, key=lambda b: b["name"]):
        print(f"  {b['name'].split('/')[1]:<50} {b['ratio']:5.2f}x")


def money(benchmarks):
    """snprintf's time over formatMoney's, one figure per repetition."""
    speedups = {}
    for b in benchmarks:
        name = base_name(b.get("run_name", ""))
        if (name.startswith("formatMoneyAgainstSnprintf/") and b.get("run_type") == "iteration"
                and not b.get("error_occurred") and b.get("ratio", 0) > 0):
            speedups.setdefault(name.split("/")[1], []).append(1 / b["ratio"])
    if not speedups:
        return
    print('formatMoney against snprintf("%9.2Lf"), times faster       min   median  runs')
    for label, key in [("into a buffer", "buffer"), ("as a std::string", "text")]:
        if key in speedups:
            runs = speedups[key]
            print(f"  {label:<52} {min(runs):5.2f}x {statistics.median(runs):5.2f}x  {len(runs):4d}")


STEPS = ["first_frame", "pgdn", "bar_move", "scroll_down", "scroll_up", "full_repaint"]
TERMS = ["tmux_256color", "xterm_256color", "screen_256color", "linux"]
LIMITS = {"full_repaint": 4096, "bar_move": 250}
SCREENS = {"viewerTerminalBytes": "the viewer's own screens",
           "terminalBytes": "synthetic screens shaped like the viewer's"}


def terminal_bytes(benchmarks):
    """One table per family of byte-counting benchmarks, rows per TERM."""
    families = {}
    for b in benchmarks:
        if all(step in b for step in STEPS) and "/" in b.get("name", ""):
            family, term = b["name"].split("/")[:2]
            families.setdefault(family, []).append((term, b))
    for family in sorted(families, key=lambda f: list(SCREENS).index(f) if f in SCREENS else 99):
        rows = sorted(families[family], key=lambda r: TERMS.index(r[0]) if r[0] in TERMS else 99)
        print(f"Bytes sent to the terminal, {SCREENS.get(family, family)}")
        print("  " + " " * 18 + "".join(f"{step:>13}" for step in STEPS))
        for term, b in rows:
            over = [step for step, limit in LIMITS.items() if b[step] > limit]
            flag = "  OVER: " + ", ".join(over) if over else ""
            print(f"  {term.replace('_', '-'):<18}" + "".join(f"{b[step]:13.0f}" for step in STEPS) + flag)
    if families:
        print("  (limits: full repaint 4096, bar move 250)")


POSTGRES = [("postgresScript", "the psql script / the CSV export (limit 1.20x)"),
            ("postgresLoad", "psql loading it / psql \\copy of CSV files (limit 1.30x)")]


def postgres(benchmarks):
    """The PostgreSQL script's writing and loading against their baselines."""
    rows = {b["name"].split("/")[0]: b for b in benchmarks
            if b.get("run_type") == "iteration" and not b.get("error_occurred") and "ratio" in b}
    if not any(name in rows for name, _ in POSTGRES):
        return
    print("PostgreSQL, 65,535 invoices of 50 lines (median of the batches)   ratio   seconds")
    for name, label in POSTGRES:
        if name in rows:
            b = rows[name]
            print(f"  {label:<62} {b['ratio']:5.2f}x  {b['measured_ns'] / 1e9:.2f} against "
                  f"{b['baseline_ns'] / 1e9:.2f}")


def main():
    runs = load(sys.argv[1] if len(sys.argv) > 1 else "build-bench/results")
    print("== summary")
    for section in (pgdn, export, postgres, check, report, crowded, searches, extended, money, terminal_bytes):
        for benchmarks in runs.values():
            section(benchmarks)


if __name__ == "__main__":
    main()
