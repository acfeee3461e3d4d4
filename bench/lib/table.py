#!/usr/bin/env python3
"""Reads the key=value lines of the benchmarks on standard input and prints
one table: what was measured, the reference measured in the same run, the
ratio and the goal. Lines it does not know are passed through below it."""
import sys


def fields(line):
    return dict(part.split("=", 1) for part in line.split() if "=" in part)


def rows(record):
    name = record.get("name", "")
    if "n" in record and "ratio_to_limit" in record and not name:
        return [(f"probing {record['n']} servers ({record['socket']} socket)",
                 f"{record['wall_ms']} ms to the last result; {record['growth_per_probe_kib']} KiB per probe in flight",
                 "probe limit 1000 ms", record["ratio_to_limit"],
                 "<= 0.5 at 5000" if record["n"] == "5000" else "")]
    if name == "" and "parsed" in record:
        return [("server directory: feed to three models", f"{record['build_ms']} ms for {record['n']} servers",
                 f"bare QXmlStreamReader {record['bare_xml_ms']} ms", record["ratio"], "<= 3"),
                ("server directory: search keystroke (model)",
                 f"{record['keystroke_rows_ms']} ms for all {record['rows_expanded']} rows; "
                 f"first keystroke opens all: {record['first_keystroke_expand_ms']} ms",
                 "one frame 16 ms", "", "< 16 ms")]
    if name == "startup":
        return [("start-up to the first frame", f"{record['a_ms']} ms, {record['a_rss_kib']} KiB",
                 f"minimal QML window {record['b_ms']} ms, {record['b_rss_kib']} KiB",
                 f"{record['ratio']} ({record['ratio_min']}-{record['ratio_max']})", "<= 1.5")]
    if name in ("startup_pgrep", "startup_discovery"):
        what = {"startup_pgrep": "vpn-service check (pgrep), off the start path",
                "startup_discovery": "DNS discovery (2 netsetup runs), off the start path"}[name]
        return [(what, f"{record['a_ms']} ms", "", "", "")]
    if name.startswith("connect_"):
        return [(f"connect {name[8:]}: connectToVpn() to Connected", f"{record['client_ms']} ms",
                 f"bare engine {record['bare_ms']} ms", f"{record['ratio']} ({record['ratio_min']}-{record['ratio_max']})",
                 "<= 1.10")]
    if name.startswith("idle_"):
        what = {"idle_minimal_qml": "idle: minimal QML window (reference)",
                "idle_disconnected": "idle: disconnected, 15-75 s after the start",
                "idle_disconnected_settled": "idle: disconnected, the minute after",
                "idle_connected": "idle: connected"}.get(name, name)
        goal = {"idle_disconnected_settled": "0 wake-ups; RSS <= 2x",
                "idle_connected": "online timer and byte counts only"}
        return [(what, f"{record.get('wakeups_per_min')} wake-ups/min, {record.get('cpu_ms_per_min')} ms CPU/min, "
                 f"RSS {record.get('rss_kib')} KiB", "", "", goal.get(name, "")),
                ] + ([("", f"threads that woke: {record.get('woke')}", "", "", "")]
                     if record.get("woke", "none") != "none" else [])
    return None


def main():
    table, other = [], []
    for line in sys.stdin:
        line = line.rstrip("\n")
        record = fields(line) if "=" in line else {}
        made = rows(record) if record else None
        if made:
            table.extend(made)
        elif line.strip():
            other.append(line)
    header = ("benchmark", "measured", "reference (same run)", "ratio", "goal")
    widths = [max(len(str(row[i])) for row in table + [header]) for i in range(5)]
    print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("-+-".join("-" * w for w in widths))
    for row in table:
        print(" | ".join(str(c).ljust(w) for c, w in zip(row, widths)))
    for line in other:
        print(line)


if __name__ == "__main__":
    main()
