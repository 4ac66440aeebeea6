#!/usr/bin/env python3
"""Writes a folder of generated run records: WORKSTATIONS records of SECONDS interval lines
each, as tav49 --log writes them (start line, one interval per second, end line). The
pass times are log-normal around a median per workstation (PASS_US, default 20000: about
50 passes a second, as on sshfs; 900 is a RAM disk's pace, with lines four times as
long); one workstation in ten is six times slower and one has a stall, so the report and
the plot have something to show.

usage: [PASS_US=N] fleet_records.py FOLDER WORKSTATIONS SECONDS [VERSION]"""
import datetime
import math
import os
import random
import sys


def lower_bound(value):
    dropped = max(0, value.bit_length() - 8)
    return value >> dropped << dropped


def time_text(micros):
    seconds, fraction = divmod(micros, 1_000_000)
    days, rest = divmod(seconds, 86400)
    day = datetime.date(1970, 1, 1) + datetime.timedelta(days=days)
    return "%sT%02d:%02d:%02d.%06dZ" % (day.isoformat(), rest // 3600, rest // 60 % 60,
                                        rest % 60, fraction)


def main():
    folder, count, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    version = sys.argv[4] if len(sys.argv) > 4 else "4.9"
    os.makedirs(folder, exist_ok=True)
    begin = (20810 * 86400 + 8 * 3600) * 1_000_000  # 2026-12-23 08:00 UTC
    rng = random.Random(49)
    for w in range(count):
        name = "WS%d" % (w + 1)
        base = int(os.environ.get("PASS_US", "20000"))
        median = base * (6 if w % 10 == 3 else 1) * (1 + 0.1 * (w % 4))
        stall = (seconds // 2, seconds // 2 + 12) if w == 1 else None
        # A small pool of ready-made seconds keeps generation fast; they differ enough.
        pool = []
        for _ in range(64):
            values = sorted(int(rng.lognormvariate(math.log(median), 0.25))
                            for _ in range(max(1, int(1_000_000 / median / 1.3))))
            buckets = {}
            for v in values:
                buckets[lower_bound(v)] = buckets.get(lower_bound(v), 0) + 1
            n = len(values)
            pick = lambda p: lower_bound(values[min(n - 1, max(0, math.ceil(p / 100 * n) - 1))])
            pool.append(('"passes":%d,"pass_us":{"min":%d,"p50":%d,"p90":%d,"p99":%d,"max":%d},'
                         '"phase_max_us":{"open":%d,"write":%d,"close":%d},"histogram_us":[%s]}\n')
                        % (n, values[0], max(values[0], pick(50)), max(values[0], pick(90)),
                           max(values[0], pick(99)), values[-1], values[-1] // 3,
                           values[-1] // 2, values[-1] // 5,
                           ",".join("[%d,%d]" % kv for kv in sorted(buckets.items()))))
        with open(os.path.join(folder, name + ".jsonl"), "w") as out:
            out.write('{"type":"start","workstation":"%s","host":"host%d","pid":%d,"version":"%s",'
                      '"directory":"/mnt/share/%s","time":"%s","histogram":"log-linear-8bit-us"}\n'
                      % (name, w + 1, 1000 + w, version, name, time_text(begin - 300_000)))
            lines = []
            for s in range(seconds):
                if stall and stall[0] <= s < stall[1]:
                    continue
                start = begin + s * 1_000_000
                lines.append('{"type":"interval","workstation":"%s","start":"%s","end":"%s",%s'
                             % (name, time_text(start), time_text(start + 1_000_000),
                                pool[rng.randrange(64)]))
                if len(lines) >= 4096:
                    out.writelines(lines)
                    lines = []
            out.writelines(lines)
            out.write('{"type":"end","workstation":"%s","time":"%s","ending":"duration","status":0,'
                      '"passes_completed":0,"cause":null}\n'
                      % (name, time_text(begin + seconds * 1_000_000 + 1000)))


main()
