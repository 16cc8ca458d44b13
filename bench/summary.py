#!/usr/bin/env python3
"""Ends ./run bench with a short table of the figures that matter.

Reads the JSON files the benchmarks wrote (--benchmark_out) and prints:
the PgDn time as a ratio to the bare floor work of the same run (min and
median over the repetitions, each viewer repetition divided by the floor's
repetition of the same index), the heap and resident growth over 10,000
PgDn, and the bytes the terminal back end sends for each screen change.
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
        if "memory" in b.get("name", "") and "heap_growth_bytes" in b:
            print(f"  over {b['iterations']} PgDn: heap in use {b['heap_growth_bytes']:+.0f} bytes, "
                  f"resident {b['rss_growth_kib']:+.0f} KiB (now {b['rss_kib']:.0f} KiB), "
                  f"peak {b['peak_rss_growth_kib']:+.0f} KiB")


STEPS = ["first_frame", "pgdn", "bar_move", "scroll_down", "scroll_up", "full_repaint"]


def terminal_bytes(benchmarks):
    order = ["tmux_256color", "xterm_256color", "screen_256color", "linux"]
    rows = [b for b in benchmarks if all(step in b for step in STEPS)]
    rows.sort(key=lambda b: order.index(b["name"].split("/")[1]) if b["name"].split("/")[1] in order else 99)
    if not rows:
        return
    print("Bytes sent to the terminal  " + "".join(f"{step:>13}" for step in STEPS))
    for b in rows:
        term = b["name"].split("/")[1].replace("_", "-")
        print(f"  {term:<26}" + "".join(f"{b[step]:13.0f}" for step in STEPS))
    print("  (limits: full repaint 4096, bar move 250)")


def main():
    runs = load(sys.argv[1] if len(sys.argv) > 1 else "build-bench/results")
    print("== summary")
    for section in (pgdn, terminal_bytes):
        for benchmarks in runs.values():
            section(benchmarks)


if __name__ == "__main__":
    main()
