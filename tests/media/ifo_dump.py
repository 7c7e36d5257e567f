#!/usr/bin/env python3
"""A title set's program chains as its .IFO holds them: what a cut between
episodes or chapters has to go by.

    ifo_dump.py FOLDER [VTS] [--json] [--vobus]

FOLDER holds VIDEO_TS (or is it); VTS the title set's number (1). For each
program chain: its playing time, its program map (the first cell of each
program, which the titles' chapters name), and each cell's playback entry
(time, first sector, last VOBU's start, last sector) with its position entry
(VOB id, cell id). --vobus adds where each VOBU of a cell starts, from the
VOBU address map; --json prints the same as JSON, sectors as numbers and
times in frames and milliseconds.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from discs import CHAIN_TABLE, PTT_TABLE, cells, chain_at, get, table  # noqa: E402

PROGRAM_MAP, VOBU_MAP = 0xE6, 0xE4


def playback_time(data, at):
    """A BCD playback time as (frames, frames a second)."""
    digits = [get(data, at + i, 1) for i in range(4)]
    h, m, s = ((d >> 4) * 10 + (d & 15) for d in digits[:3])
    rate = {1: 25, 3: 30}.get(digits[3] >> 6, 0)
    frames = (digits[3] >> 4 & 3) * 10 + (digits[3] & 15)
    return ((h * 60 + m) * 60 + s) * rate + frames, rate


def milliseconds(frames, rate):
    """A time in frames as the reader counts it: 25 fps exactly, "30" at 29.97."""
    return frames * 1000.0 / rate if rate == 25 else frames * 1001.0 / 30 if rate else 0.0


def vobu_starts(vts):
    at = table(vts, VOBU_MAP)
    return sorted(get(vts, p, 4) for p in range(at + 4, at + get(vts, at, 4) + 1, 4))


def titles_of(vts):
    """For each title of the set: its chapters as (program chain, program)."""
    ptt = table(vts, PTT_TABLE)
    count, end = get(vts, ptt, 2), ptt + get(vts, ptt + 4, 4) + 1
    starts = [ptt + get(vts, ptt + 8 + 4 * t, 4) for t in range(count)] + [end]
    return [[(get(vts, p, 2), get(vts, p + 2, 2)) for p in range(starts[t], starts[t + 1], 4)]
            for t in range(count)]


def dump(vts, with_vobus=False):
    vobus = vobu_starts(vts) if with_vobus else []
    chains = []
    for pgcn in range(1, get(vts, table(vts, CHAIN_TABLE), 2) + 1):
        pgc = chain_at(vts, pgcn)
        frames, rate = playback_time(vts, pgc + 4)
        program_map = pgc + get(vts, pgc + PROGRAM_MAP, 2)
        programs = [get(vts, program_map + p, 1) for p in range(get(vts, pgc + 2, 1))]
        cell_list = []
        for playback, position in cells(vts, pgcn):
            cell_frames, _ = playback_time(vts, playback + 4)
            first, last = get(vts, playback + 8, 4), get(vts, playback + 20, 4)
            cell = dict(vob_id=get(vts, position, 2), cell_id=get(vts, position + 3, 1),
                        frames=cell_frames, ms=milliseconds(cell_frames, rate),
                        first_sector=first, last_vobu=get(vts, playback + 16, 4),
                        last_sector=last, category=get(vts, playback, 4))
            if with_vobus:
                cell["vobus"] = [v for v in vobus if first <= v <= last]
            cell_list.append(cell)
        chains.append(dict(pgcn=pgcn, frames=frames, rate=rate, ms=milliseconds(frames, rate),
                           programs=programs, cells=cell_list))
    return dict(titles=titles_of(vts), chains=chains)


def text(d):
    lines = []
    for t, chapters in enumerate(d["titles"], 1):
        lines.append("title %d: chapters (chain, program) %s" % (
            t, " ".join("%d,%d" % c for c in chapters)))
    for chain in d["chains"]:
        lines.append("chain %d: %d frames (%.3f s) at %d fps, programs start at cells %s" % (
            chain["pgcn"], chain["frames"], chain["ms"] / 1000, chain["rate"],
            ",".join(map(str, chain["programs"]))))
        lines.append("  cell  vob cell-id  frames   start s   length s  first     last-vobu "
                     "last      sectors")
        start = 0
        for n, c in enumerate(chain["cells"], 1):
            program = chain["programs"].index(n) + 1 if n in chain["programs"] else None
            lines.append("  %4d %4d %7d %7d %9.3f %10.3f  %-9d %-9d %-9d %-7d%s" % (
                n, c["vob_id"], c["cell_id"], c["frames"], start / 1000.0, c["ms"] / 1000,
                c["first_sector"], c["last_vobu"], c["last_sector"],
                c["last_sector"] - c["first_sector"] + 1,
                "  program %d" % program if program else ""))
            if "vobus" in c:
                lines.append("        VOBUs at " + " ".join(map(str, c["vobus"])))
            start += c["ms"]
    return "\n".join(lines)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not 1 <= len(args) <= 2 or set(sys.argv[1:]) - set(args) - {"--json", "--vobus"}:
        sys.exit(__doc__)
    folder = args[0]
    if os.path.isdir(os.path.join(folder, "VIDEO_TS")):
        folder = os.path.join(folder, "VIDEO_TS")
    path = os.path.join(folder, "VTS_%02d_0.IFO" % int(args[1] if len(args) > 1 else 1))
    with open(path, "rb") as f:
        d = dump(f.read(), "--vobus" in sys.argv)
    print(json.dumps(d, indent=1) if "--json" in sys.argv else text(d))
    return 0


if __name__ == "__main__":
    sys.exit(main())
