#!/usr/bin/env python3
"""The reader against lsdvd (libdvdread) on real discs: every folder under
DISCS as authored, then copies of one of them with damaged or edited
tables, each read by both.

    compare_lsdvd.py DUMP DISCS     DUMP: the dvdinfo_dump tool

Where lsdvd and the DVD-Video format part, the check says which side the
reader takes:
- audio codings: lsdvd names 5 "sdds" and has no name for 7 ("(null)");
  the format reserves 5 and gives 7 to SDDS. The reader keeps the number.
- languages: lsdvd prints any code but 0, whatever the stream's language
  type; the reader takes a code only where the type says "language" and
  both bytes are letters.
- video attributes: the reader leaves the reserved standards and aspects
  unknown (0); lsdvd prints aspect 1 as "16/9" and 2 as "?:?", and with a
  reserved standard none of the title's fields.
- chapters: lsdvd counts the programs of the first chapter's program
  chain; the reader gives the chapters (parts of title) of the main table,
  and of them those in that chain with their entry cells. On these discs
  all are the same.
- times at 29.97 frames a second: lsdvd cuts a frame's time to the
  millisecond below, the reader rounds it (24 frames: 800 and 801 ms), so
  a cell's time may differ by 1 ms.
"""
import ast
import json
import os
import shutil
import subprocess
import sys
import tempfile

# lsdvd's names of the codings, by the number the disc stores.
LSDVD_CODINGS = {"ac3": 0, "?": 1, "mpeg1": 2, "mpeg2": 3, "lpcm": 4, "sdds": 5, "dts": 6,
                 "(null)": 7}
# lsdvd's names of the standard and display aspect, as the reader numbers them.
LSDVD_STANDARDS = {"NTSC": 1, "PAL": 2}
LSDVD_ASPECTS = {"4/3": 1, "16/9": 2}
SECTOR = 2048
VIDEO_ATTRIBUTES = 0x200


def lsdvd(folder):
    r = subprocess.run(["lsdvd", "-x", "-Oy", folder], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    text = r.stdout.decode("latin-1")
    at = text.find("lsdvd = {")
    if r.returncode != 0 or at < 0:
        return None
    return ast.literal_eval(text[at + len("lsdvd = "):])


def dump(tool, folder):
    r = subprocess.run([tool, folder], stdout=subprocess.PIPE, check=True)
    return json.loads(r.stdout.decode("ascii"))


def lsdvd_language(code):
    return "" if code == "xx" else code


def compare(tool, folder, expect_differences=()):
    """Differences of the reader from lsdvd on folder, but those expected."""
    theirs = lsdvd(folder)
    ours = dump(tool, folder)
    if theirs is None or not ours["read"]:
        if (theirs is None) != (not ours["read"]):
            return ["lsdvd %s the disc, the reader %s" % (
                "cannot read" if theirs is None else "reads",
                "reads it" if ours["read"] else "does not")]
        return []
    found = []

    def check(what, mine, lsdvds):
        if mine != lsdvds and what not in expect_differences:
            found.append("%s: reader %r, lsdvd %r" % (what, mine, lsdvds))
        if mine == lsdvds and what in expect_differences:
            found.append("%s: expected to differ from lsdvd, both %r" % (what, mine))

    check("titles", len(ours["titles"]), len(theirs["track"]))
    for title, track in zip(ours["titles"], theirs["track"]):
        n = track["ix"]
        check("title %d known" % n, title["known"], True)
        check("title %d set" % n, title["set"], track["vts"])
        check("title %d seconds" % n, title["seconds"], int(track["length"]))
        check("title %d chapters" % n, title["chapters"], len(track["chapter"]))
        # lsdvd gives the time to the millisecond and every cell of the chain.
        check("title %d ms" % n, title["ms"], int(round(track["length"] * 1000)))
        check("title %d cells" % n, title["cells"],
              [[c["first_sector"], c["last_sector"]] for c in track.get("cell", [])])
        theirs_ms = [int(round(c["length"] * 1000)) for c in track.get("cell", [])]
        check("title %d cell times" % n, title["cell_ms"],
              [m if abs(m - t) <= 1 else t for m, t in zip(title["cell_ms"], theirs_ms)]
              if len(theirs_ms) == len(title["cell_ms"]) else theirs_ms)
        # Its chapters in the chain and the cell each enters at (lsdvd: from 1).
        check("title %d chain chapters" % n, [c + 1 for c in title["chapter_cells"]],
              [c["startcell"] for c in track["chapter"]])
        streams = ours["sets"].get(str(title["set"]),
                                   {"standard": 0, "aspect": 0, "audio": [], "subpictures": []})
        check("title %d standard" % n, streams["standard"], LSDVD_STANDARDS.get(track["format"], 0))
        check("title %d aspect" % n, streams["aspect"], LSDVD_ASPECTS.get(track["aspect"], 0))
        check("title %d audio count" % n, len(streams["audio"]), len(track["audio"]))
        for mine, audio in zip(streams["audio"], track["audio"]):
            k = "title %d audio %d" % (n, audio["ix"])
            check(k + " language", mine["language"], lsdvd_language(audio["langcode"]))
            check(k + " coding", mine["coding"], LSDVD_CODINGS.get(audio["format"].strip()))
            check(k + " channels", mine["channels"], audio["channels"])
        check("title %d subpicture count" % n, len(streams["subpictures"]), len(track["subp"]))
        for mine, subp in zip(streams["subpictures"], track["subp"]):
            check("title %d subpicture %d language" % (n, subp["ix"]), mine,
                  lsdvd_language(subp["langcode"]))
    return found


def edit(folder, name, offset, data):
    path = os.path.join(folder, "VIDEO_TS", name)
    with open(path, "r+b") as f:
        f.seek(offset)
        f.write(data)


def field(folder, name, offset, size):
    with open(os.path.join(folder, "VIDEO_TS", name), "rb") as f:
        f.seek(offset)
        return int.from_bytes(f.read(size), "big")


def both(folder, stem, offset, data):
    for extension in ("IFO", "BUP"):
        edit(folder, stem + "." + extension, offset, data)


def audio_entry(folder, stream):
    return 0x204 + 8 * stream


# Copies of the disc "pal-sets" (three title sets, the first with three
# audio and three subpicture streams), changed as named; each with the
# checks that are to differ from lsdvd.
def variants():
    def remove(name):
        return lambda d: os.remove(os.path.join(d, "VIDEO_TS", name))

    def cut(name, size):
        return lambda d: os.truncate(os.path.join(d, "VIDEO_TS", name), size)

    def codings(d):
        for stream, coding in enumerate((1, 3, 5)):
            both(d, "VTS_01_0", audio_entry(d, stream), bytes([coding << 5 | 1 << 2]))
        both(d, "VTS_02_0", audio_entry(d, 0), bytes([7 << 5 | 1 << 2]))

    def languages(d):
        # Stream 1: a code the type does not declare; stream 2: no letters.
        both(d, "VTS_01_0", audio_entry(d, 1), bytes([2 << 5]))
        both(d, "VTS_01_0", audio_entry(d, 2) + 2, b"e1")
        both(d, "VTS_01_0", audio_entry(d, 2), bytes([0 << 5 | 1 << 2]))
        both(d, "VTS_01_0", 0x256 + 6 * 1, bytes([1, 0]) + b"**")

    def chapters(d):
        # Title 1 of the main table said to have 2 chapters, not 3.
        table = field(d, "VIDEO_TS.IFO", 0xC4, 4) * SECTOR
        both(d, "VIDEO_TS", table + 8 + 2, (2).to_bytes(2, "big"))

    def video(standard, aspect):
        # Title set 1's (titles 1 and 2), the coding mode and permitted display kept.
        def change(d):
            old = field(d, "VTS_01_0.IFO", VIDEO_ATTRIBUTES, 1)
            both(d, "VTS_01_0", VIDEO_ATTRIBUTES,
                 bytes([old & 0xC3 | standard << 4 | aspect << 2]))
        return change

    def two_chains(d):
        # Title 1's third chapter put into title 2's chain: lsdvd, as VLC,
        # takes the first chain's length and programs.
        ptt = field(d, "VTS_01_0.IFO", 0xC8, 4) * SECTOR
        first = ptt + field(d, "VTS_01_0.IFO", ptt + 8, 4)
        both(d, "VTS_01_0", first + 4 * 2, (2).to_bytes(2, "big") + (1).to_bytes(2, "big"))

    def main_table_gone(d):
        both(d, "VIDEO_TS", 0, b"XXXX")

    def title_set_gone(d):
        both(d, "VTS_02_0", 0, b"XXXX")

    lang_titles = ("title 1", "title 2")
    return [
        ("VIDEO_TS.IFO removed", remove("VIDEO_TS.IFO"), ()),
        ("VIDEO_TS.IFO of another kind", lambda d: edit(d, "VIDEO_TS.IFO", 0, b"XXXX"), ()),
        ("VTS_01_0.IFO removed", remove("VTS_01_0.IFO"), ()),
        ("VTS_01_0.IFO of another kind", lambda d: edit(d, "VTS_01_0.IFO", 0, b"XXXX"), ()),
        ("VTS_02_0.IFO cut to its header", cut("VTS_02_0.IFO", SECTOR), ()),
        ("every .IFO removed", lambda d: [os.remove(os.path.join(d, "VIDEO_TS", n))
                                          for n in os.listdir(os.path.join(d, "VIDEO_TS"))
                                          if n.endswith(".IFO")], ()),
        ("both copies of the main table damaged", main_table_gone, ()),
        ("codings 1, 3, 5 and 7", codings, ()),
        ("languages lsdvd takes and the reader does not", languages,
         ["%s audio 2 language" % t for t in lang_titles] +
         ["%s audio 3 language" % t for t in lang_titles] +
         ["%s subpicture 2 language" % t for t in lang_titles]),
        ("a chapter count apart from the programs", chapters,
         ("title 1 chapters", "title 1 chain chapters")),
        ("NTSC at 16:9", video(0, 3), ()),
        ("a title over two chains", two_chains, ("title 1 chain chapters",)),
        ("aspect 1, reserved", video(1, 1), ["%s aspect" % t for t in lang_titles]),
        ("aspect 2, reserved", video(0, 2), ()),
    ], title_set_gone, video, two_chains


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, root = sys.argv[1], sys.argv[2]
    failures = 0
    folders = sorted(d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)))
    if not folders:
        sys.exit("no discs in %s" % root)
    for name in folders:
        found = compare(tool, os.path.join(root, name))
        print("%-50s %s" % (name, "same as lsdvd" if not found else "DIFFERS"))
        for f in found:
            print("    " + f)
        failures += bool(found)

    cases, title_set_gone, video, two_chains = variants()
    with tempfile.TemporaryDirectory() as work:
        for what, change, expected in cases:
            copy = os.path.join(work, "copy")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(os.path.join(root, "pal-sets"), copy)
            change(copy)
            found = compare(tool, copy, set(expected))
            print("%-50s %s" % ("pal-sets, " + what, "as expected" if not found else "DIFFERS"))
            for f in found:
                print("    " + f)
            failures += bool(found)

        # lsdvd 0.17 crashes (SIGSEGV) on a title set it can open from
        # neither copy; the reader keeps its titles, unknown.
        copy = os.path.join(work, "copy")
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(os.path.join(root, "pal-sets"), copy)
        title_set_gone(copy)
        ours = dump(tool, copy)
        known = [t["known"] for t in ours["titles"]]
        ok = ours["read"] and known == [True, True, False, True] and "2" not in ours["sets"]
        print("%-50s %s" % ("pal-sets, both copies of VTS_02_0 damaged",
                            "title 3 unknown" if ok else "WRONG: %r" % ours))
        failures += not ok

        # The title over two chains is partial, its other titles not.
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(os.path.join(root, "pal-sets"), copy)
        two_chains(copy)
        ours = dump(tool, copy)
        partial = [t["partial"] for t in ours["titles"]]
        ok = partial == [True, False, False, False] and ours["titles"][0]["chapter_cells"] == [0, 1]
        print("%-50s %s" % ("pal-sets, a title over two chains", "partial" if ok else "WRONG: %r" % ours))
        failures += not ok

        # Reserved standards, which lsdvd prints nothing of.
        for standard in (2, 3):
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(os.path.join(root, "pal-sets"), copy)
            video(standard, 3)(copy)
            ours = dump(tool, copy)
            ok = ours["read"] and ours["sets"]["1"]["standard"] == 0 and \
                ours["sets"]["1"]["aspect"] == 2 and all(t["known"] for t in ours["titles"])
            print("%-50s %s" % ("pal-sets, standard %d, reserved" % standard,
                                "unknown" if ok else "WRONG: %r" % ours))
            failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
