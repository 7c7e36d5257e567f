#!/usr/bin/env python3
"""The discs of a series and of a film (discs.py: series, series-short,
film), the picture discs and the coded discs against what they are meant to hold.

    check_discs.py tables MEDIA [NAME...]
                                  lsdvd (libdvdread) reads each title's length,
                                  chapters and cells with their sectors; the
                                  tables lsdvd does not show are read here
    check_discs.py vlc MEDIA [NAME...]
                                  the real VLC copies each title of the series
                                  discs alone (#N:0-N:0); the copy's picture,
                                  a grey of each source title's own level,
                                  tells which titles it holds and how long

    check_discs.py coded MEDIA [NAME...]
                                  the discs whose frames carry their code
                                  (chapters5, episodes-in-title...): a cell
                                  for each chapter, a VOB id for each
                                  episode, and the first and last VOBU of
                                  every cell holding that chapter's first
                                  and last frames

    check_discs.py flags MEDIA [NAME...]
                                  the picture discs (discs.PICTURE_DISCS): the
                                  MPEG-2 flags of every picture as the disc's
                                  kind wants them, the title's standard and
                                  length (lsdvd), each frame's bar code in order

MEDIA/NAME holds each disc as discs.py made it (the sample_discs fixture);
without names, every disc the mode checks.
"""
import ast
import concurrent.futures
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import discs  # noqa: E402
import mpeg2_flags  # noqa: E402
import ifo_dump  # noqa: E402
from discs import chain_at, get, table  # noqa: E402

NAMES = ("series", "series-short", "film")
RATE = 25
# The time maps, the cell address table and the VOBU address map of a
# title set's .IFO, and where a program chain's program map stands.
TIME_MAPS, CELL_ADDRESSES, VOBU_MAP = 0xD4, 0xE0, 0xE4
PROGRAM_MAP = 0xE6
# VLC loses the end of a title that another title follows, more the fewer
# bytes a second of the disc holds (see discs.GRAINY; measured in 22 runs:
# series 0.24-3.64 s, series-short 0.16-0.40 s); of the disc's last title
# the same each run (series 0.40 s, series-short 0.68 s).
MOST_LOST = {"series": 5.0, "series-short": 1.2}
LAST_TITLE_LOST = 0.8


def numbered(name):
    """Each title of the disc's description by its number: (title set, title)."""
    return {n: (s + 1, t) for n, (s, t) in enumerate(
        ((s, t) for s, ts in enumerate(discs.DISCS[name]) for t in ts["titles"]), 1)}


def set_title(titles, n):
    """Title n's number in its title set."""
    return sum(1 for m, (vts, _) in titles.items() if vts == titles[n][0] and m <= n)


def sources(titles, n):
    """The titles whose pictures title n shows, in order."""
    title = titles[n][1]
    return title.copy_of or title.cells_of or (n,)


def lsdvd(folder):
    r = subprocess.run(["lsdvd", "-v", "-d", "-c", "-Oy", folder], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    text = r.stdout.decode("latin-1")
    at = text.find("lsdvd = {")
    if r.returncode != 0 or at < 0:
        sys.exit("lsdvd cannot read %s" % folder)
    return ast.literal_eval(text[at + len("lsdvd = "):])


def check_lsdvd(name, folder):
    found = []
    titles = numbered(name)
    lengths = discs.EXPECTED[name]["lengths"]
    tracks = {t["ix"]: t for t in lsdvd(folder)["track"]}
    if sorted(tracks) != sorted(titles):
        return ["titles %r, meant %r" % (sorted(tracks), sorted(titles))]

    def cells(n):
        return [(c["first_sector"], c["last_sector"], c["length"]) for c in tracks[n]["cell"]]

    for n, (vts, title) in sorted(titles.items()):
        track = tracks[n]
        seconds, frames = lengths[n]
        if abs(track["length"] - (seconds + frames / float(RATE))) > 0.0005 or track["vts"] != vts:
            found.append("title %d: %.3f s in title set %d, meant %d s %d frames in %d" % (
                n, track["length"], track["vts"], seconds, frames, vts))
        made_of = sources(titles, n)
        chapters = sum(titles[m][1].chapters for m in made_of)
        if len(track["chapter"]) != chapters:
            found.append("title %d: %d chapters, meant %d" % (n, len(track["chapter"]), chapters))
        theirs = [c for m in made_of for c in cells(m)]
        if title.cells_of and cells(n) != theirs:
            found.append("title %d: cells %r, not those of titles %r: %r" % (
                n, cells(n), made_of, theirs))
        if title.copy_of and [c[2] for c in cells(n)] != [c[2] for c in theirs]:
            found.append("title %d: its cells' lengths are not those of titles %r" % (n, made_of))
    # No title plays another's sectors but those meant to.
    for n, (vts, title) in titles.items():
        for m, (other_vts, other) in titles.items():
            if m <= n or vts != other_vts or title.cells_of or other.cells_of:
                continue
            if any(a[0] <= b[1] and b[0] <= a[1] for a in cells(n) for b in cells(m)):
                found.append("titles %d and %d share sectors" % (n, m))
    return found


def time_frames(data, at):
    """A playback time (hours, minutes, seconds in BCD, then the frame rate's
    code, 1 for 25 fps, and the frames) in frames."""
    digits = [get(data, at + i, 1) for i in range(4)]
    h, m, s = ((d >> 4) * 10 + (d & 15) for d in digits[:3])
    frames = (digits[3] >> 4 & 3) * 10 + (digits[3] & 15)
    return ((h * 60 + m) * 60 + s) * (25 if digits[3] >> 6 == 1 else 30) + frames


def addresses(vts):
    """The cell address table, (VOB id, cell id): (first, last sector), and
    the VOBU map's sectors."""
    cells_at = table(vts, CELL_ADDRESSES)
    count = (get(vts, cells_at + 4, 4) + 1 - 8) // 12
    cell_address = {(get(vts, at, 2), get(vts, at + 2, 1)):
                    (get(vts, at + 4, 4), get(vts, at + 8, 4))
                    for at in range(cells_at + 8, cells_at + 8 + 12 * count, 12)}
    vobu_map = table(vts, VOBU_MAP)
    vobus = {get(vts, at, 4)
             for at in range(vobu_map + 4, vobu_map + get(vts, vobu_map, 4) + 1, 4)}
    return cell_address, vobus


def check_chain(vts, pgcn, where, cell_address, vobus):
    """A program chain's cells against the cell addresses and the VOBU map,
    its time against theirs, its program map, its time map."""
    found, spans, total = [], [], 0
    for playback, position in discs.cells(vts, pgcn):
        first, last = get(vts, playback + 8, 4), get(vts, playback + 20, 4)
        last_vobu = get(vts, playback + 16, 4)
        ids = (get(vts, position, 2), get(vts, position + 3, 1))
        if cell_address.get(ids) != (first, last):
            found.append("%s: cell at %d-%d names VOB %d cell %d, at %r" % (
                where, first, last, ids[0], ids[1], cell_address.get(ids)))
        if first not in vobus or last_vobu not in vobus or not first <= last_vobu <= last:
            found.append("%s: cell at %d-%d starts or ends off the VOBU map" % (where, first, last))
        spans.append((first, last))
        total += time_frames(vts, playback + 4)
    pgc = chain_at(vts, pgcn)
    if time_frames(vts, pgc + 4) != total:
        found.append("%s: playing time %d frames, its cells %d" % (
            where, time_frames(vts, pgc + 4), total))
    program_map = pgc + get(vts, pgc + PROGRAM_MAP, 2)
    entries = [get(vts, program_map + p, 1) for p in range(get(vts, pgc + 2, 1))]
    if entries[:1] != [1] or entries != sorted(set(entries)) or entries[-1] > len(spans):
        found.append("%s: program map %r over %d cells" % (where, entries, len(spans)))
    maps = table(vts, TIME_MAPS)
    if maps:
        entries_at = maps + get(vts, maps + 8 + 4 * (pgcn - 1), 4)
        for at in range(entries_at + 4, entries_at + 4 + 4 * get(vts, entries_at + 2, 2), 4):
            sector = get(vts, at, 4) & 0x7FFFFFFF
            if sector not in vobus or not any(a <= sector <= b for a, b in spans):
                found.append("%s: time map entry %d is no VOBU of its cells" % (where, sector))
                break
    return found


def check_tables(name, folder):
    """What lsdvd does not show: each cell's VOB and cell ids against the cell
    address table, its VOBUs against the VOBU map, the time maps, the chains'
    times and programs, the chapters, the frame size, the .BUP copies."""
    found = []
    titles = numbered(name)
    half_size = {ts.get("size") for ts in discs.DISCS[name]} == {"352x288"}
    for vts_number in sorted({vts for vts, _ in titles.values()}):
        stem = os.path.join(folder, "VIDEO_TS", "VTS_%02d_0." % vts_number)
        with open(stem + "IFO", "rb") as f:
            vts = f.read()
        with open(stem + "BUP", "rb") as f:
            if f.read() != vts:
                found.append("VTS %d: the .BUP is not the .IFO" % vts_number)
        if half_size and get(vts, discs.VIDEO_ATTRIBUTES + 1, 1) >> 2 & 3 != 3:
            found.append("VTS %d: the video attributes name another frame size than 352x288"
                         % vts_number)
        cell_address, vobus = addresses(vts)
        for pgcn in range(1, get(vts, table(vts, discs.CHAIN_TABLE), 2) + 1):
            found += check_chain(vts, pgcn, "VTS %d chain %d" % (vts_number, pgcn),
                                 cell_address, vobus)
        ptt = table(vts, discs.PTT_TABLE)
        for n, (set_number, title) in titles.items():
            if set_number != vts_number:
                continue
            ttn = set_title(titles, n)
            unit = ptt + get(vts, ptt + 8 + 4 * (ttn - 1), 4)
            end = ptt + get(vts, ptt + 8 + 4 * ttn, 4) if ttn < get(vts, ptt, 2) \
                else ptt + get(vts, ptt + 4, 4) + 1
            chapters = sum(titles[m][1].chapters for m in sources(titles, n))
            if (end - unit) // 4 != chapters:
                found.append("title %d: %d chapters in the title set, meant %d" % (
                    n, (end - unit) // 4, chapters))
            if title.cells_of:
                own = discs.cells(vts, discs.chain_of_title(vts, ttn))
                theirs = [c for m in title.cells_of for c in
                          discs.cells(vts, discs.chain_of_title(vts, set_title(titles, m)))]
                if [vts[p:p + 4] for _, p in own] != [vts[p:p + 4] for _, p in theirs]:
                    found.append("title %d: its cells' VOB and cell ids are not titles %r's" % (
                        n, title.cells_of))
    return found


def picture_runs(path, levels):
    """The copy's frames, each taken as the nearest of levels (by its mean
    luma in the picture's middle, which holds the grey's level: measured 40
    to 220 within 1), as runs: [level, frames]."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-threads", "1", "-i", path, "-map", "0:v:0",
                        "-fps_mode", "passthrough", "-vf", "crop=32:32", "-pix_fmt", "gray",
                        "-f", "rawvideo", "-threads", "1", "-"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    runs = []
    for at in range(0, len(r.stdout) - 1023, 1024):
        mean = sum(r.stdout[at:at + 1024]) / 1024.0
        level = min(levels, key=lambda lv: abs(lv - mean))
        if runs and runs[-1][0] == level:
            runs[-1][1] += 1
        else:
            runs.append([level, 1])
    return runs


def as_vlc_user(cmd):
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
    return cmd


def copy_title(folder, n, work):
    out = os.path.join(work, "title%d.vob" % n)
    cmd = as_vlc_user(["vlc", "-I", "dummy", "--no-interact",
                       "dvdsimple://%s#%d:0-%d:0" % (folder, n, n),
                       "--sout=#std{access=file,mux=ps,dst=%s}" % out, "vlc://quit"])
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(os.environ, HOME=work), timeout=120)
    return out


def check_vlc(name, folder):
    """Each title copied alone: its pictures those of its source titles in
    order, every one whole but the last, whose end VLC cuts."""
    found = []
    titles = numbered(name)
    lengths = discs.EXPECTED[name]["lengths"]
    levels = {m: discs.grey_level(m) for m in titles if not (titles[m][1].copy_of or
                                                             titles[m][1].cells_of)}
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o777)
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            copies = dict(zip(titles, pool.map(lambda n: copy_title(folder, n, work), titles)))
            runs = dict(zip(titles, pool.map(
                lambda n: picture_runs(copies[n], sorted(levels.values())), titles)))
    for n in sorted(titles):
        made_of = sources(titles, n)
        meant = [[levels[m], lengths[m][0] * RATE + lengths[m][1]] for m in made_of]
        got = runs[n]
        frames = sum(f for _, f in got)
        lost = (sum(f for _, f in meant) - frames) / float(RATE)
        print("%s title %d: %d of %d frames (%.2f s lost), pictures of titles %s: %s" % (
            name, n, frames, sum(f for _, f in meant), lost, ",".join(map(str, made_of)),
            " ".join("%d" % f for _, f in got)))
        most = LAST_TITLE_LOST if n == max(titles) else MOST_LOST[name]
        if [lv for lv, _ in got] != [lv for lv, _ in meant] or got[:-1] != meant[:-1] or \
                not 0 <= lost <= most:
            found.append("title %d: runs of pictures %r, meant %r less at most %.1f s at the end"
                         % (n, got, meant, most))
    return found


def read_sectors(folder, first, last):
    """Sectors first to last of title set 1's VOBs, as one stream."""
    data, at = b"", 0
    for n in range(1, 10):
        path = os.path.join(folder, "VIDEO_TS", "VTS_01_%d.VOB" % n)
        if not os.path.exists(path):
            break
        size = os.path.getsize(path) // discs.SECTOR
        if first < at + size and at <= last:
            with open(path, "rb") as f:
                f.seek(max(first - at, 0) * discs.SECTOR)
                data += f.read((min(last, at + size - 1) - max(first, at) + 1) * discs.SECTOR)
        at += size
    return data


def frame_codes(data, size):
    """The code of every frame of a stretch of program stream."""
    width, height = (int(v) for v in size.split("x"))
    r = subprocess.run(["ffmpeg", "-v", "error", "-f", "mpeg", "-i", "-", "-map", "0:v:0",
                        "-fps_mode", "passthrough", "-pix_fmt", "gray", "-f", "rawvideo", "-"],
                       input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    frame = width * height
    return [discs.read_frame_code(r.stdout[at:at + frame], width, height)
            for at in range(0, len(r.stdout) - frame + 1, frame)]


def check_coded(name, folder):
    """A coded disc's one title: each chapter a cell of its own, in the VOB
    of its episode (VOB ids 1 on, cell ids 1 on in each), its length as
    described, and its cell's first and last VOBU holding the chapter's
    first and last frames, each telling its chapter and episode."""
    disc = discs.CODED[name]
    found = []
    tracks = lsdvd(folder)["track"]
    chapters = [(v, s) for v, seconds in enumerate(disc["vobs"]) for s in seconds]
    if len(tracks) != 1 or [c["length"] for c in tracks[0]["chapter"]] != [s for _, s in chapters]:
        return ["lsdvd: titles %r" % [(t["ix"], [c["length"] for c in t["chapter"]]) for t in tracks]]
    with open(os.path.join(folder, "VIDEO_TS", "VTS_01_0.IFO"), "rb") as f:
        chain = ifo_dump.dump(f.read(), True)["chains"][0]
    cells = chain["cells"]
    if chain["programs"] != list(range(1, len(chapters) + 1)) or len(cells) != len(chapters):
        return ["programs at cells %r of %d cells, meant one cell a chapter" % (
            chain["programs"], len(cells))]
    frame = 0
    for n, (cell, (v, seconds)) in enumerate(zip(cells, chapters), 1):
        episode = v + 1 if disc["episodes"] else 0
        ids = (cell["vob_id"], cell["cell_id"])
        meant = (v + 1, sum(1 for w, _ in chapters[:n] if w == v))
        frames = int(round(seconds * 25))
        if ids != meant or cell["frames"] != frames:
            found.append("chapter %d: VOB %d cell %d of %d frames, meant VOB %d cell %d of %d" % (
                n, ids[0], ids[1], cell["frames"], meant[0], meant[1], frames))
        if n > 1 and cell["first_sector"] != cells[n - 2]["last_sector"] + 1:
            found.append("chapter %d: its cell does not follow the one before" % n)
        later = [s for s in cell["vobus"] if s > cell["first_sector"]]
        head = frame_codes(read_sectors(folder, cell["first_sector"],
                                        (later[0] if later else cell["last_sector"] + 1) - 1),
                           disc["size"])
        tail = frame_codes(read_sectors(folder, cell["last_vobu"], cell["last_sector"]),
                           disc["size"])
        if not head or not tail or head[0] != (frame, n, episode) or \
                tail[-1] != (frame + frames - 1, n, episode) or \
                any(c is None or c[1:] != (n, episode) for c in head + tail):
            found.append("chapter %d: first VOBU's frames %s..%s, last's %s..%s, meant %r to %r" % (
                n, head[:1], head[-1:], tail[:1], tail[-1:], (frame, n, episode),
                (frame + frames - 1, n, episode)))
        frame += frames
    return found


# What the picture discs' flags are to be, by kind: progressive_frame and
# top_field_first of every picture (None: not the same for all), and
# repeat_first_field set in some pictures or in none. A flagged hard
# telecine's progressive_frame follows its fields (discs.whole_in_pulldown).
PICTURE_FLAGS = {"interlaced": (0, 1, False), "hard": (0, 1, False), "progressive": (1, 1, False),
                 "soft": (1, None, True)}


def picture_codes(folder):
    """The bar codes (top field's, bottom field's) of every frame of title 1, in order."""
    x, y, w, h = discs.CODE_BOX
    vob = os.path.join(folder, "VIDEO_TS", "VTS_01_1.VOB")
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", vob,
                        "-map", "0:v:0", "-fps_mode", "passthrough",
                        "-vf", "crop=%d:%d:%d:%d,format=gray" % (w, h, x, y),
                        "-f", "rawvideo", "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return [discs.read_code(r.stdout[at:at + w * h], w, h)
            for at in range(0, len(r.stdout) - w * h + 1, w * h)]


def check_flags(name, folder):
    """The picture disc's MPEG-2 flags, its title and its bar codes as meant."""
    found = []
    standard, kind = discs.PICTURE_DISCS[name]
    disc_rate, _, _ = discs.picture_rates(name)
    sequences, pictures = mpeg2_flags.parse(mpeg2_flags.elementary(
        os.path.join(folder, "VIDEO_TS", "VTS_01_1.VOB")))
    codes = {(s.frame_rate_code, s.progressive_sequence) for s in sequences}
    if codes != {(mpeg2_flags.FRAME_RATE_CODES[disc_rate], 0)}:
        found.append("sequence headers (frame rate code, progressive_sequence) %r" % sorted(codes))
    progressive, top_first, repeats = PICTURE_FLAGS[kind]
    film = kind in ("hard", "soft")
    num, den = (int(v) for v in (discs.FILM_RATE if film else disc_rate + "/1").split("/")[:2])
    frames = discs.PICTURE_SECONDS * num / float(den)
    if kind == "hard":
        frames *= 1.25
    if not frames - 1 <= len(pictures) <= frames + 2 or any(p.structure != 3 for p in pictures):
        found.append("%d pictures (frame pictures: %d), meant %.0f frames" % (
            len(pictures), sum(p.structure == 3 for p in pictures), frames))
    if not sum(p.type == "B" for p in pictures):
        found.append("no B pictures")
    for p in sorted(pictures, key=lambda p: p.display):
        want = (progressive, top_first, 0)
        if repeats:
            want = (progressive,) + mpeg2_flags.PULLDOWN[p.display % 4]
        elif name in discs.FLAGGED_PULLDOWN:
            want = (int(discs.whole_in_pulldown(p.display)), top_first, 0)
        got = (p.progressive_frame, p.top_field_first, p.repeat_first_field)
        if got != want:
            found.append("picture %d (display %d): progressive_frame, top_field_first, "
                         "repeat_first_field %r, meant %r" % (
                             pictures.index(p), p.display, got, want))
            break
    track = lsdvd(folder)["track"]
    fields = sum(3 if p.repeat_first_field else 2 for p in pictures)
    field_rate = 50.0 if standard == "PAL" else 60000 / 1001.0
    if len(track) != 1 or track[0]["format"] != standard or \
            abs(track[0]["length"] - fields / field_rate) > 0.04:
        found.append("titles %r, meant one %s title of %.3f s" % (
            [(t["format"], t["length"]) for t in track], standard, fields / field_rate))
    # Of the hard telecine's five frames, those that mix two film frames.
    codes = picture_codes(folder)
    meant = [(n // 5 * 4 + (0, 1, 1, 2, 3)[n % 5], n // 5 * 4 + (0, 1, 2, 3, 3)[n % 5])
             for n in range(len(pictures))] if kind == "hard" else \
        [(n, n) for n in range(len(pictures))]
    if codes != meant:
        wrong = next((n for n, (a, b) in enumerate(zip(codes, meant)) if a != b), len(meant))
        found.append("bar codes of %d frames, from frame %d on %r, meant %r" % (
            len(codes), wrong, codes[wrong:wrong + 3], meant[wrong:wrong + 3]))
    return found


def main():
    modes = {"tables": NAMES, "vlc": sorted(MOST_LOST), "coded": sorted(discs.CODED),
             "flags": sorted(discs.PICTURE_DISCS)}
    if len(sys.argv) < 3 or sys.argv[1] not in modes:
        sys.exit(__doc__)
    mode, media = sys.argv[1], os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or modes[mode]
    if not set(names) <= set(modes[mode]):
        sys.exit(__doc__)
    failures = 0
    for name in names:
        folder = os.path.join(media, name)
        if mode == "tables":
            found = check_lsdvd(name, folder) + check_tables(name, folder)
        elif mode == "coded":
            found = check_coded(name, folder)
        elif mode == "flags":
            found = check_flags(name, folder)
        else:
            found = check_vlc(name, folder)
        print("%-14s %s" % (name, "as meant" if not found else "DIFFERS"))
        for f in found:
            print("    " + f)
        failures += bool(found)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
