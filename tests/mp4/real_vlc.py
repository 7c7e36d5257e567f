#!/usr/bin/env python3
"""VLC's own MP4s and their mend.

    real_vlc.py make DEST         VLC 3's outputs of the MP4 methods' texts, on
                                  ffmpeg files and a title of the sample disc
    real_vlc.py check TOOL DEST   mends each with TOOL (mp4_mend_tool) and judges it

A mended file must be exactly the original with frame 1 added to the video's
sync-sample table (or a table of frame 1 made after stts), every box that
holds it grown and every chunk offset past it moved: computed here by a
parser of the test's own. ffprobe must see the same packets with the same
flags, ffmpeg decode the same frames and sound, and a second mend find
nothing to do. Every sample's first slice is read too: VLC lists every IDR
frame but the first, and where it writes no table the first is the only one.

Each is mended again with chapters (CHAPTERS: the starts given, those at or
after the picture's end left out), which must give exactly the original
with frame 1 listed, a tref{chap} in the video's trak, a chapter track after
the last trak, a Nero list at the udta's end and the track's samples at the
mdat's end, computed here too, with the chapter track's media header and
sample description taken from ffmpeg's own chapter track in a copy that
ffmpeg gave the same chapters (-map_metadata), whose Nero list and samples
the mend's must equal byte for byte; and the same file from the one mended
without chapters, which lists frame 1 already. Then: ffprobe reads the chapters (the
Nero list and, in a copy without it, the track), names and times within
0.1 s, and shows no subtitle; the real VLC reads them through a Lua
interface of the test's own (the list, and in a copy without it the track)
and shows no subtitle; the sound and picture are unchanged; a second mend
without chapters finds nothing to do, one with chapters leaves it alone.
"""
import concurrent.futures
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DISCS = os.path.join(HERE, "..", "media", "discs.py")

M3 = ("#transcode{vcodec=h264,vb=800,hq=rd,vfilter=canvas{width=720,height=576,aspect=16:9},"
      "acodec=%s,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"%s\"}}")
M4 = ("#transcode{vcodec=h264,vb=1600,hq=rd,scale=1,fps=25,"
      "acodec=mp4a,ab=128,channels=2,audio-sync}:duplicate{dst=std{access=file,mux=mp4,dst=\"%s\"}}")

# The chapters each is mended with: the word (UTF-8) and the starts in ms.
# The 12 s files' picture ends at 11.92 s: a chapter there is left out.
CHAPTERS = {
    "m3-12s": ("Chapter", [0, 3000, 6500, 11920, 15000]),
    "m3-6s": ("Kapitel", [0, 2000, 4000]),
    "m3-12s-ac3": ("Chapter", [0, 4000, 8000]),
    "m3-12s-moov-last": ("\u0413\u043b\u0430\u0432\u0430", [0, 3000, 6500, 11920]),
    "m3-6s-moov-last": ("Chapter", [0, 2500]),
    "m4-12s": ("Chapter", [0, 5000, 10000]),
    "m3-dvd-title2": ("Chapter", [0, 1500, 3000]),
    "m3-30s-aud": ("Chapter", [0, 10000, 20000]),
}

# name: (source, chain, extra VLC options, what the mend must say)
SAMPLES = {
    "m3-12s": ("pal12.mpg", M3 % ("mp4a", "{out}"), [], "mended"),
    "m3-6s": ("pal6.mpg", M3 % ("mp4a", "{out}"), [], "mended"),
    "m3-12s-ac3": ("pal12.mpg", M3 % ("a52", "{out}"), [], "mended"),
    "m3-12s-moov-last": ("pal12.mpg", M3 % ("mp4a", "{out}"), ["--no-sout-mp4-faststart"], "mended"),
    "m3-6s-moov-last": ("pal6.mpg", M3 % ("mp4a", "{out}"), ["--no-sout-mp4-faststart"], "mended"),
    "m4-12s": ("wide12.mpg", M4 % "{out}", [], "mended"),
    "m3-dvd-title2": ("disc", M3 % ("mp4a", "{out}"), [], "mended"),
    # x264's delimiters: no frame is marked, and the frames at 251 and 501 are
    # IDR frames too, so a table of frame 1 alone would be wrong.
    "m3-30s-aud": ("pal30.mpg", M3 % ("mp4a", "{out}"), ["--sout-x264-aud"], "left alone"),
}


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd), r.stderr.decode(errors="replace")[-3000:]))
    return r


def as_vlc_user(cmd):
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
    return cmd


# The picture of the PAL files: ffmpeg's test picture at 16:9 over a bar code
# of the frame's number in its lowest sixth, ten stripes of 72 pixels, the
# lowest bit at the left: a browser's picture says which frame it is.
BARCODE = ("testsrc=size=720x576:rate=25:duration={s}[a];"
           "nullsrc=size=720x96:rate=25:duration={s},"
           "geq=lum='if(mod(floor(N/pow(2,floor(X/72))),2),235,16)':cb=128:cr=128,format=yuv420p[b];"
           "[a][b]overlay=0:480,setdar=16/9")


def make_source(path, seconds, size):
    picture = (BARCODE.format(s=seconds) if size == "720x576"
               else "testsrc=size=%s:rate=25:duration=%d" % (size, seconds))
    run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
         "sine=frequency=440:duration=%d:sample_rate=48000" % seconds,
         "-c:v", "mpeg2video", "-b:v", "4M", "-c:a", "mp2", "-ac", "2", "-f", "mpeg", path])


def make(dest):
    dest = os.path.abspath(dest)
    src = os.path.join(dest, "src")
    os.makedirs(src, exist_ok=True)
    os.chmod(dest, 0o777)
    home = os.path.join(dest, "home")
    os.makedirs(home, exist_ok=True)
    os.chmod(home, 0o777)
    jobs = [(os.path.join(src, "pal12.mpg"), 12, "720x576"), (os.path.join(src, "pal6.mpg"), 6, "720x576"),
            (os.path.join(src, "pal30.mpg"), 30, "720x576"), (os.path.join(src, "wide12.mpg"), 12, "640x360")]
    with concurrent.futures.ThreadPoolExecutor() as pool:
        waits = [pool.submit(make_source, *j) for j in jobs]
        waits.append(pool.submit(run, [sys.executable, DISCS, "sample", os.path.join(src, "disc")]))
        for w in waits:
            w.result()

    def convert(name):
        source, chain, extra, _ = SAMPLES[name]
        out = os.path.join(dest, name + ".mp4")
        if os.path.exists(out):
            os.remove(out)
        mrl = os.path.join(src, source)
        if source == "disc":
            mrl = "dvdsimple://%s#2:0-2:0" % mrl
        cmd = as_vlc_user(["vlc", "-I", "dummy", "--no-interact", mrl, "--sout-all",
                           "--sout-x264-lookahead=0"] + extra +
                          [":sout=" + chain.replace("{out}", out), "vlc://quit"])
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           env=dict(os.environ, HOME=home), timeout=120)
        if not os.path.isfile(out) or os.path.getsize(out) < 2048:
            sys.exit("VLC wrote no %s:\n%s" % (out, r.stdout.decode(errors="replace")[-3000:]))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for w in [pool.submit(convert, n) for n in SAMPLES]:
            w.result()
    print("made %d MP4s of VLC in %s" % (len(SAMPLES), dest))


# --- a parser of the test's own -------------------------------------------

CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


def boxes(data, start, end):
    at = start
    while at < end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        head = 8
        if size == 1:
            size, head = struct.unpack(">Q", data[at + 8:at + 16])[0], 16
        elif size == 0:
            size = end - at
        assert head <= size <= end - at, "a box past its parent at %d" % at
        yield kind, at, head, size
        at += size


def child(data, box, kind):
    for k, at, head, size in boxes(data, box[1] + box[2], box[1] + box[3]):
        if k == kind:
            return (k, at, head, size)
    return None


def tracks(data):
    """Each track: its path of boxes from moov down to stbl, its tables."""
    moov = next(b for b in boxes(data, 0, len(data)) if b[0] == b"moov")
    found = []
    for trak in boxes(data, moov[1] + moov[2], moov[1] + moov[3]):
        if trak[0] != b"trak":
            continue
        mdia = child(data, trak, b"mdia")
        minf = child(data, mdia, b"minf")
        stbl = child(data, minf, b"stbl")
        hdlr = child(data, mdia, b"hdlr")
        tables = {k: (k, at, head, size) for k, at, head, size in
                  boxes(data, stbl[1] + stbl[2], stbl[1] + stbl[3])}
        found.append(dict(path=[moov, trak, mdia, minf, stbl], tables=tables,
                          handler=data[hdlr[1] + hdlr[2] + 8:hdlr[1] + hdlr[2] + 12]))
    return found


def body(data, box):
    return data[box[1] + box[2]:box[1] + box[3]]


def chunk_offsets(data, t):
    box = t["tables"].get(b"stco") or t["tables"][b"co64"]
    b = body(data, box)
    n = struct.unpack(">I", b[4:8])[0]
    wide = box[0] == b"co64"
    return box, wide, list(struct.unpack(">%d%s" % (n, "Q" if wide else "I"), b[8:8 + n * (8 if wide else 4)]))


def samples(data, t):
    """Each sample's offset and size."""
    sz = body(data, t["tables"][b"stsz"])
    fixed, count = struct.unpack(">II", sz[4:12])
    sizes = [fixed] * count if fixed else list(struct.unpack(">%dI" % count, sz[12:12 + 4 * count]))
    sc = body(data, t["tables"][b"stsc"])
    runs = [struct.unpack(">III", sc[8 + 12 * i:20 + 12 * i]) for i in range(struct.unpack(">I", sc[4:8])[0])]
    _, _, offsets = chunk_offsets(data, t)
    out = []
    for c, at in enumerate(offsets):
        per = [r[1] for r in runs if r[0] <= c + 1][-1]
        for _ in range(per):
            out.append((at, sizes[len(out)]))
            at += sizes[len(out) - 1]
    assert len(out) == count
    return out


def sync_table(data, t):
    box = t["tables"].get(b"stss")
    if box is None:
        return None
    b = body(data, box)
    n = struct.unpack(">I", b[4:8])[0]
    return list(struct.unpack(">%dI" % n, b[8:8 + 4 * n]))


def idr_frames(data, t):
    """The frames (from 1) whose first slice is an IDR slice."""
    stsd = body(data, t["tables"][b"stsd"])
    avcc = stsd.find(b"avcC")
    length = (stsd[avcc + 8] & 3) + 1
    found = []
    for n, (at, size) in enumerate(samples(data, t), 1):
        end = at + size
        while at < end:
            nal = int.from_bytes(data[at:at + length], "big")
            kind = data[at + length] & 0x1F
            if 1 <= kind <= 5:
                if kind == 5:
                    found.append(n)
                break
            at += length + nal
    return found


def expected_mend(data):
    """The mended file, computed from the original alone."""
    video = next(t for t in tracks(data) if t["handler"] == b"vide")
    stss = video["tables"].get(b"stss")
    if stss is not None:
        insert_at, added = stss[1] + stss[2] + 8, struct.pack(">I", 1)
        grown = video["path"] + [stss]
    else:
        stts = video["tables"][b"stts"]
        insert_at, added = stts[1] + stts[3], struct.pack(">I4sIII", 20, b"stss", 0, 1, 1)
        grown = video["path"]
    out = bytearray(data)
    g = len(added)
    for t in tracks(data):
        box, wide, offsets = chunk_offsets(data, t)
        first = box[1] + box[2] + 8
        for i, v in enumerate(offsets):
            if v >= insert_at:
                struct.pack_into(">Q" if wide else ">I", out, first + i * (8 if wide else 4), v + g)
    for _, at, head, size in grown:
        if head == 16:
            struct.pack_into(">Q", out, at + 8, size + g)
        else:
            struct.pack_into(">I", out, at, size + g)
    if stss is not None:
        struct.pack_into(">I", out, stss[1] + stss[2] + 4, len(sync_table(data, video)) + 1)
    return bytes(out[:insert_at] + added + out[insert_at:])


def moov_box(data):
    return next(b for b in boxes(data, 0, len(data)) if b[0] == b"moov")


def top_box(data, kind):
    return next(b for b in boxes(data, 0, len(data)) if b[0] == kind)


def mvhd_fields(data):
    """The movie's time scale, duration and next track id (version 0)."""
    mvhd = child(data, moov_box(data), b"mvhd")
    b = body(data, mvhd)
    assert b[0] == 0 and len(b) == 100, "not VLC's mvhd"
    return struct.unpack(">II", b[12:20]) + (struct.unpack(">I", b[96:100])[0],)


def media_end(data, t):
    """A track's duration in ms, from its mdhd."""
    b = body(data, child(data, t["path"][2], b"mdhd"))
    scale, duration = struct.unpack(">II", b[12:20])
    return duration * 1000 / scale


def kept_chapters(data, word, starts):
    """The chapters a mend must write: (start in ms, name), each before the
    picture's end and after the one before it, at most 255."""
    video = next(t for t in tracks(data) if t["handler"] == b"vide")
    scale, end, _ = mvhd_fields(data)
    kept = []
    for ms in starts:
        if ms >= media_end(data, video) or ms * scale // 1000 >= end:
            continue
        if kept and ms * scale // 1000 <= kept[-1][0] * scale // 1000:
            continue
        kept.append((ms, "%s %d" % (word, len(kept) + 1)))
    return kept[:255] if len(kept) >= 2 and kept[0][0] == 0 else []


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full(kind, payload):
    return box(kind, b"\0\0\0\0" + payload)


def chapter_sample(name):
    text = name.encode()
    return struct.pack(">H", len(text)) + text + struct.pack(">I4sI", 12, b"encd", 0x100)


def chpl(chapters):
    return box(b"chpl", b"\1\0\0\0" + bytes(4) + bytes([len(chapters)]) + b"".join(
        struct.pack(">QB", ms * 10000, len(n.encode())) + n.encode() for ms, n in chapters))


def chapter_trak(data, chapters, track_id, samples_at, reference):
    """The chapter track as this test expects it: a disabled text track in
    the movie's time scale, its samples in one chunk, with the media header
    (gmhd) and sample description of ffmpeg's chapter track (reference)."""
    scale, end, _ = mvhd_fields(data)
    times = [ms * scale // 1000 for ms, _ in chapters] + [end]
    matrix = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)
    tkhd = full(b"tkhd", struct.pack(">5I", 0, 0, track_id, 0, end) + bytes(16) + matrix + bytes(8))
    mdhd = full(b"mdhd", struct.pack(">4IHH", 0, 0, scale, end, 0x55C4, 0))
    hdlr = full(b"hdlr", bytes(4) + b"text" + bytes(12) + b"ChapterHandler\0")
    dref = box(b"dinf", full(b"dref", struct.pack(">II4sI", 1, 12, b"url ", 1)))
    stts = full(b"stts", struct.pack(">I", len(chapters)) + b"".join(
        struct.pack(">II", 1, b - a) for a, b in zip(times, times[1:])))
    stsc = full(b"stsc", struct.pack(">4I", 1, 1, len(chapters), 1))
    stsz = full(b"stsz", struct.pack(">II", 0, len(chapters)) + b"".join(
        struct.pack(">I", len(chapter_sample(n))) for _, n in chapters))
    stco = (full(b"co64", struct.pack(">IQ", 1, samples_at)) if samples_at > 0xFFFFFFFF
            else full(b"stco", struct.pack(">II", 1, samples_at)))
    stbl = box(b"stbl", reference["stsd"] + stts + stsc + stsz + stco)
    minf = box(b"minf", reference["gmhd"] + dref + stbl)
    return box(b"trak", tkhd + box(b"mdia", mdhd + hdlr + minf))


def grow(out, b, g):
    """Adds g to the size of box b, as it stands in out."""
    _, at, head, size = b
    if head == 16:
        struct.pack_into(">Q", out, at + 8, size + g)
    else:
        struct.pack_into(">I", out, at, size + g)


def expected_chaptered(data, chapters, reference):
    """The mended file with chapters, from the original alone."""
    video = next(t for t in tracks(data) if t["handler"] == b"vide")
    moov = moov_box(data)
    mdat = top_box(data, b"mdat")
    scale, end, next_id = mvhd_fields(data)
    udta = child(data, moov, b"udta")
    stss = video["tables"].get(b"stss")
    listed = sync_table(data, video) or []
    # What goes where, in the original's places.
    adds = []
    if stss is None:
        stts = video["tables"][b"stts"]
        adds.append((stts[1] + stts[3], struct.pack(">I4sIII", 20, b"stss", 0, 1, 1)))
    elif listed[:1] != [1]:
        adds.append((stss[1] + stss[2] + 8, struct.pack(">I", 1)))
    sync = sum(len(a) for _, a in adds)
    mdia = video["path"][2]
    adds.append((mdia[1], box(b"tref", box(b"chap", struct.pack(">I", next_id)))))
    list_box = chpl(chapters)
    if udta is not None:
        adds.append((udta[1] + udta[3], list_box))
    else:
        adds.append((moov[1] + moov[3], box(b"udta", list_box)))
    last_trak = max(t["path"][1][1] + t["path"][1][3] for t in tracks(data))
    samples = b"".join(chapter_sample(n) for _, n in chapters)
    moov_first = moov[1] < mdat[1]
    trak_size = len(chapter_trak(data, chapters, next_id, 0, reference))
    growth = sum(len(a) for _, a in adds) + trak_size
    samples_at = mdat[1] + mdat[3] + (growth if moov_first else 0)
    if samples_at > 0xFFFFFFFF:
        growth, samples_at = growth + 4, samples_at + (4 if moov_first else 0)
    adds.append((last_trak, chapter_trak(data, chapters, next_id, samples_at, reference)))
    out = bytearray(data)
    for t in tracks(data):
        table, wide, offsets = chunk_offsets(data, t)
        for i, v in enumerate(offsets):
            if moov_first:
                struct.pack_into(">Q" if wide else ">I", out, table[1] + table[2] + 8 + i * (8 if wide else 4),
                                 v + growth)
    grow(out, moov, growth)
    grow(out, video["path"][1], sync + 20)
    for b in video["path"][2:]:
        grow(out, b, sync)
    if stss is not None and sync:
        grow(out, stss, 4)
        struct.pack_into(">I", out, stss[1] + stss[2] + 4, len(listed) + 1)
    if udta is not None:
        grow(out, udta, len(list_box))
    mvhd = child(data, moov, b"mvhd")
    struct.pack_into(">I", out, mvhd[1] + mvhd[3] - 4, next_id + 1)
    moov_bytes = bytes(out[moov[1]:moov[1] + moov[3]])
    for at, added in sorted(adds, key=lambda a: a[0], reverse=True):
        at -= moov[1]
        moov_bytes = moov_bytes[:at] + added + moov_bytes[at:]
    # The mdat grown by the samples at its end.
    grow(out, mdat, len(samples))
    mdat_end = mdat[1] + mdat[3]
    whole = bytes(out[:mdat_end]) + samples + bytes(out[mdat_end:])
    at = moov[1] + (0 if moov_first else len(samples))
    return whole[:at] + moov_bytes + whole[at + moov[3]:]


# --- the judges -------------------------------------------------------------

def probe(path):
    r = run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_packets", path])
    return json.loads(r.stdout)


def decoded(path, streams=("-map", "0")):
    """A digest of every decoded video frame and audio block, in order."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path] + list(streams) + ["-f", "framemd5", "-"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0 or r.stderr:
        return "not decoded: " + r.stderr.decode(errors="replace")[:200]
    return hashlib.sha256(r.stdout).hexdigest()


def check_one(tool, dest, name):
    problems = []
    original = os.path.join(dest, name + ".mp4")
    mended = os.path.join(dest, "mended", name + ".mp4")
    again = os.path.join(dest, "mended", name + ".again.mp4")
    want = SAMPLES[name][3]
    data = open(original, "rb").read()
    video = next(t for t in tracks(data) if t["handler"] == b"vide")
    sync, idr = sync_table(data, video), idr_frames(data, video)
    note = "%d frames, stss %s, IDR frames %s" % (len(samples(data, video)),
                                                  "none" if sync is None else sync, idr)
    # What VLC does: every IDR frame listed but the first.
    if want == "mended" and (idr[:1] != [1] or (sync or []) != idr[1:]):
        problems.append("VLC's shape has changed: " + note)
    said = run([tool, original, mended]).stdout.decode().strip()
    if said != want:
        return name, ["the tool said %r, not %r (%s)" % (said, want, note)], note
    if want != "mended":
        return name, problems, note
    got = open(mended, "rb").read()
    if got != expected_mend(data):
        problems.append("the mended file is not the original with frame 1 listed")
    mvideo = next(t for t in tracks(got) if t["handler"] == b"vide")
    if sync_table(got, mvideo) != [1] + (sync or []):
        problems.append("stss of the mended file: %s" % sync_table(got, mvideo))
    a, b = probe(original), probe(mended)
    if a["streams"] != b["streams"]:
        problems.append("ffprobe sees other streams")
    keys = ("stream_index", "pts", "dts", "duration", "size", "flags")
    pa = [tuple(p.get(k) for k in keys) for p in a["packets"]]
    pb = [tuple(p.get(k) for k in keys) for p in b["packets"]]
    if pa != pb:
        problems.append("ffprobe's packets differ")
    first_video = next(p for p in b["packets"] if b["streams"][p["stream_index"]]["codec_type"] == "video")
    if not first_video["flags"].startswith("K"):
        problems.append("the first video packet is not K: %s" % first_video["flags"])
    before, after = decoded(original), decoded(mended)
    if before != after or before.startswith("not decoded"):
        problems.append("the decoded frames or sound differ: %s, %s" % (before[:80], after[:80]))
    if run([tool, mended, again]).stdout.decode().strip() != "not needed":
        problems.append("a second mend did not find the file mended")
    return name, problems, note


# --- chapters ---------------------------------------------------------------

# A Lua interface for VLC: prints the chapters it finds (each one's start as
# VLC seeks to it, in microseconds, and its name) and how many subtitle
# choices it offers, then quits.
VLC_CHAPTERS = r"""
local function out(s) io.stdout:write(s .. "\n"); io.stdout:flush() end
local input
for i = 1, 400 do
  input = vlc.object.input()
  if input and vlc.var.get(input, "length") > 0 then break end
  vlc.misc.mwait(vlc.misc.mdate() + 50000)
end
if input then
  local values, texts = vlc.var.get_list(input, "chapter")
  for i, v in ipairs(values) do
    vlc.var.set(input, "chapter", v)
    vlc.misc.mwait(vlc.misc.mdate() + 300000)
    out(string.format("CHAPTER %d %s", vlc.var.get(input, "time"), texts[i] or ""))
  end
  out("SPU " .. #vlc.var.get_list(input, "spu-es"))
end
out("DONE")
vlc.misc.quit()
"""


def vlc_chapters(path, home):
    """What the real VLC reads: [(start in s, name)], and its subtitle choices."""
    cmd = as_vlc_user(["vlc", "-I", "luaintf", "--lua-intf=tesmora_chapters", "--vout=dummy",
                       "--aout=dummy", "--no-interact", "--start-paused", path])
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, HOME=home), timeout=120)
    chapters, spu = [], None
    for line in r.stdout.decode(errors="replace").splitlines():
        if line.startswith("CHAPTER "):
            _, time, name = (line.split(" ", 2) + [""])[:3]
            chapters.append((int(time) / 1e6, name))
        elif line.startswith("SPU "):
            spu = int(line[4:])
    return chapters, spu


def ffprobe_chapters(path):
    """What ffprobe reads: [(start in s, name)], the time base they came in
    (the Nero list's is 1/10000000) and the kinds of its streams."""
    r = run(["ffprobe", "-v", "error", "-print_format", "json", "-show_chapters", "-show_streams", path])
    j = json.loads(r.stdout)
    return ([(float(c["start_time"]), c.get("tags", {}).get("title")) for c in j["chapters"]],
            {c["time_base"] for c in j["chapters"]}, [st["codec_type"] for st in j["streams"]])


def same_chapters(seen, want):
    return (len(seen) == len(want) and
            all(abs(t - ms / 1000) <= 0.1 and n == name for (t, n), (ms, name) in zip(seen, want)))


def ffmpeg_reference(original, chapters, work, name):
    """ffmpeg's own chapters in a copy of the original: its Nero list, its
    chapter track's media header, sample description (its bit rate box
    dropped, which ffmpeg adds to every track) and samples."""
    end = mvhd_fields(open(original, "rb").read())
    meta = os.path.join(work, name + ".chapters.txt")
    ends = [ms for ms, _ in chapters[1:]] + [end[1] * 1000 // end[0]]
    with open(meta, "w", encoding="utf-8") as f:
        f.write(";FFMETADATA1\n")
        for (ms, title), stop in zip(chapters, ends):
            f.write("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=%s\n" % (ms, stop, title))
    copy = os.path.join(work, name + ".ffmpeg.mp4")
    run(["ffmpeg", "-v", "error", "-y", "-i", original, "-i", meta, "-map", "0", "-map_metadata", "1",
         "-map_chapters", "1", "-c", "copy", copy])
    data = open(copy, "rb").read()
    text = next(t for t in tracks(data) if t["handler"] == b"text")
    gmhd = child(data, text["path"][3], b"gmhd")
    stsd = text["tables"][b"stsd"]
    entry = next(boxes(data, stsd[1] + stsd[2] + 8, stsd[1] + stsd[3]))
    # Reserved, the data reference, 43 bytes of text description, btrt.
    after = [b[0] for b in boxes(data, entry[1] + 8 + 8 + 43, entry[1] + entry[3])]
    assert after == [b"btrt"], "ffmpeg's text description has changed: %s" % after
    description = data[entry[1] + 8:entry[1] + 8 + 8 + 43]
    return {
        "gmhd": data[gmhd[1]:gmhd[1] + gmhd[3]],
        "stsd": full(b"stsd", struct.pack(">I", 1) + box(b"text", description)),
        "chpl": nero_list(data),
        "samples": b"".join(data[at:at + size] for at, size in samples(data, text)),
    }


def nero_list(data):
    udta = child(data, moov_box(data), b"udta")
    b = child(data, udta, b"chpl")
    return data[b[1]:b[1] + b[3]]


def chapter_problems(tool, dest, name, work):
    original = os.path.join(dest, name + ".mp4")
    mended = os.path.join(work, name + ".mp4")
    word, starts = CHAPTERS[name]
    want_said = SAMPLES[name][3]
    said = run([tool, original, mended, word] + [str(ms) for ms in starts]).stdout.decode().strip()
    if said != want_said:
        return ["with chapters the tool said %r, not %r" % (said, want_said)], ""
    if said != "mended":
        return [], "left alone"
    data = open(original, "rb").read()
    chapters = kept_chapters(data, word, starts)
    note = "chapters at %s ms" % ", ".join(str(ms) for ms, _ in chapters)
    problems = []
    reference = ffmpeg_reference(original, chapters, work, name)
    got = open(mended, "rb").read()
    if got != expected_chaptered(data, chapters, reference):
        problems.append("the mended file is not the original with frame 1 listed and the chapters")
    moov = moov_box(got)
    text = next(t for t in tracks(got) if t["handler"] == b"text")
    if nero_list(got) != reference["chpl"]:
        problems.append("the Nero list is not ffmpeg's")
    if b"".join(got[at:at + size] for at, size in samples(got, text)) != reference["samples"]:
        problems.append("the chapter samples are not ffmpeg's")
    # Copies with one of the two forms only: the list renamed, the tref renamed.
    only = {}
    for form, kind in (("track", b"chpl"), ("list", b"tref")):
        copy = bytearray(got)
        at = copy.find(kind, moov[1], moov[1] + moov[3])
        copy[at:at + 4] = b"free"
        only[form] = os.path.join(work, "%s.%s.mp4" % (name, form))
        with open(only[form], "wb") as f:
            f.write(copy)
    home = os.path.join(dest, "home")
    for label, path, form in (("mended", mended, None), ("the track alone", only["track"], "1/%d" % mvhd_fields(data)[0]),
                              ("the list alone", only["list"], "1/10000000")):
        seen, bases, kinds = ffprobe_chapters(path)
        if not same_chapters(seen, chapters) or (form and bases != {form}):
            problems.append("ffprobe reads in %s: %s (%s)" % (label, seen, bases))
        if "subtitle" in kinds and path != only["list"]:
            problems.append("ffprobe shows a subtitle in %s" % label)
        seen, spu = vlc_chapters(path, home)
        if path == mended:
            note += "; VLC seeks to %s s" % ", ".join("%.2f" % t for t, _ in seen)
        if not same_chapters(seen, chapters):
            problems.append("VLC reads in %s: %s" % (label, seen))
        if spu != 0 and path != only["list"]:
            problems.append("VLC offers %s subtitle choices in %s" % (spu, label))
    # The sound and picture as they were.
    a, b = probe(original), probe(mended)
    keys = ("stream_index", "pts", "dts", "duration", "size", "flags")
    count = len(a["streams"])
    if a["streams"] != b["streams"][:count] or [st["codec_type"] for st in b["streams"][count:]] != ["data"]:
        problems.append("ffprobe sees other streams")
    pb = [tuple(p.get(k) for k in keys) for p in b["packets"] if p["stream_index"] < count]
    if [tuple(p.get(k) for k in keys) for p in a["packets"]] != pb:
        problems.append("ffprobe's packets differ")
    streams = ["-map", "0:v", "-map", "0:a"]
    before = decoded(original, streams)
    if before != decoded(mended, streams) or before.startswith("not decoded"):
        problems.append("the decoded frames or sound differ")
    # The file check_one mended lists frame 1 already: chapters still rewrite
    # it, into the same file.
    listed = os.path.join(dest, "mended", name + ".mp4")
    again = os.path.join(work, name + ".again.mp4")
    if (run([tool, listed, again, word] + [str(ms) for ms in starts]).stdout.decode().strip() != "mended"
            or open(again, "rb").read() != got):
        problems.append("chapters for the file with frame 1 listed give another file")
    if run([tool, mended, again]).stdout.decode().strip() != "not needed":
        problems.append("a second mend without chapters did not find the file mended")
    if run([tool, mended, again, word, "0", "1000"]).stdout.decode().strip() != "left alone":
        problems.append("a second mend with chapters did not leave the file alone")
    return problems, note


def install_vlc_chapters(home):
    """The Lua interface where VLC looks for a user's own."""
    folder = os.path.join(home, ".local", "share", "vlc", "lua", "intf")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tesmora_chapters.lua"), "w") as f:
        f.write(VLC_CHAPTERS)
    for root, dirs, files in os.walk(home):
        os.chmod(root, 0o777)
        for name in files:
            os.chmod(os.path.join(root, name), 0o666)


def check(tool, dest):
    shutil.rmtree(os.path.join(dest, "mended"), ignore_errors=True)
    os.makedirs(os.path.join(dest, "mended", "chapters"))
    install_vlc_chapters(os.path.join(dest, "home"))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        for name, problems, note in pool.map(lambda n: check_one(tool, dest, n), sorted(SAMPLES)):
            print("%-18s %s: %s" % (name, "FAIL" if problems else "ok", note))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
        work = os.path.join(dest, "mended", "chapters")
        for name, (problems, note) in zip(sorted(SAMPLES), pool.map(
                lambda n: chapter_problems(tool, dest, n, work), sorted(SAMPLES))):
            print("%-18s chapters %s: %s" % (name, "FAIL" if problems else "ok", note))
            for p in problems:
                print("    " + p)
            failed += bool(problems)
    return 1 if failed else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "check":
        return check(sys.argv[2], sys.argv[3])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
