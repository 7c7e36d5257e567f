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


# --- the judges -------------------------------------------------------------

def probe(path):
    r = run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_packets", path])
    return json.loads(r.stdout)


def decoded(path):
    """A digest of every decoded video frame and audio block, in order."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0", "-f", "framemd5", "-"],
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


def check(tool, dest):
    shutil.rmtree(os.path.join(dest, "mended"), ignore_errors=True)
    os.makedirs(os.path.join(dest, "mended"))
    failed = 0
    with concurrent.futures.ThreadPoolExecutor() as pool:
        for name, problems, note in pool.map(lambda n: check_one(tool, dest, n), sorted(SAMPLES)):
            print("%-18s %s: %s" % (name, "FAIL" if problems else "ok", note))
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
