#!/usr/bin/env python3
"""The MPEG-2 video flags that tell progressive, interlaced and telecined
pictures apart, read from a stream and written into one.

    python3 mpeg2_flags.py FILE          one line per picture, in coded order:
                                         its type, temporal reference, picture
                                         structure, top_field_first,
                                         repeat_first_field, progressive_frame;
                                         each sequence header's frame rate code
                                         and its extension's progressive_sequence
    python3 mpeg2_flags.py --summary FILE
                                         the same counted, and the pictures'
                                         (top_field_first, repeat_first_field)
                                         in display order, as a pattern

FILE is an elementary stream (.m2v) or anything ffmpeg reads its first video
stream from (a program stream, a VOB). No tool writes repeat_first_field
into a stream of progressive frames, so edit() does it: soft telecine.
"""
import collections
import subprocess
import sys

SEQUENCE, EXTENSION, GOP, PICTURE = 0xB3, 0xB5, 0xB8, 0x00
SEQUENCE_EXT, PICTURE_CODING_EXT = 1, 8
TYPES = {1: "I", 2: "P", 3: "B", 4: "D"}
FRAME_RATE_CODES = {"24000/1001": 1, "24": 2, "25": 3, "30000/1001": 4, "30": 5, "50": 6,
                    "60000/1001": 7, "60": 8}
# Bit positions after each start code's four bytes.
FRAME_RATE_CODE = (28, 4)
PROGRESSIVE_SEQUENCE = (12, 1)
TEMPORAL_REFERENCE, PICTURE_TYPE = (0, 10), (10, 3)
PICTURE_STRUCTURE, TOP_FIELD_FIRST, FRAME_PRED_FRAME_DCT = (22, 2), (24, 1), (25, 1)
REPEAT_FIRST_FIELD, CHROMA_420_TYPE, PROGRESSIVE_FRAME = (30, 1), (31, 1), (32, 1)
# What the header must hold past the start code for each field read.
HEADER_BYTES = 5

Picture = collections.namedtuple(
    "Picture", "type temporal_reference structure top_field_first repeat_first_field "
    "progressive_frame frame_pred_frame_dct display offset")
Sequence = collections.namedtuple("Sequence", "frame_rate_code progressive_sequence offset")


def read_bits(data, at, field):
    start, width = field
    value = 0
    for bit in range(start, start + width):
        byte = data[at + bit // 8]
        value = value << 1 | (byte >> (7 - bit % 8) & 1)
    return value


def write_bits(data, at, field, value):
    start, width = field
    for i, bit in enumerate(range(start, start + width)):
        mask = 1 << (7 - bit % 8)
        if value >> (width - 1 - i) & 1:
            data[at + bit // 8] |= mask
        else:
            data[at + bit // 8] &= ~mask & 0xFF


def start_codes(data):
    """(code, where its header's bytes start) for every start code."""
    at = data.find(b"\0\0\1")
    while at >= 0 and at + 4 + HEADER_BYTES <= len(data):
        yield data[at + 3], at + 4
        at = data.find(b"\0\0\1", at + 3)


def parse(data):
    """The sequence headers (with their extension's progressive_sequence) and
    the pictures (with their coding extension's flags), in coded order.
    A picture's display is its place in display order: the pictures before
    its GOP, plus its temporal reference."""
    sequences, pictures = [], []
    gop_base = shown = 0
    current = None
    for code, at in start_codes(data):
        if code == SEQUENCE:
            sequences.append(dict(frame_rate_code=read_bits(data, at, FRAME_RATE_CODE),
                                  progressive_sequence=None, offset=at))
        elif code == GOP:
            gop_base = shown
        elif code == PICTURE:
            reference = read_bits(data, at, TEMPORAL_REFERENCE)
            current = dict(type=TYPES.get(read_bits(data, at, PICTURE_TYPE), "?"),
                           temporal_reference=reference, structure=3, top_field_first=0,
                           repeat_first_field=0, progressive_frame=1, frame_pred_frame_dct=1,
                           display=gop_base + reference, offset=None)
            pictures.append(current)
            shown = max(shown, gop_base + reference + 1)
        elif code == EXTENSION:
            kind = data[at] >> 4
            if kind == SEQUENCE_EXT and sequences and sequences[-1]["progressive_sequence"] is None:
                sequences[-1]["progressive_sequence"] = read_bits(data, at, PROGRESSIVE_SEQUENCE)
            elif kind == PICTURE_CODING_EXT and current and current["offset"] is None:
                current.update(structure=read_bits(data, at, PICTURE_STRUCTURE),
                               top_field_first=read_bits(data, at, TOP_FIELD_FIRST),
                               repeat_first_field=read_bits(data, at, REPEAT_FIRST_FIELD),
                               progressive_frame=read_bits(data, at, PROGRESSIVE_FRAME),
                               frame_pred_frame_dct=read_bits(data, at, FRAME_PRED_FRAME_DCT),
                               offset=at)
    return [Sequence(**s) for s in sequences], [Picture(**p) for p in pictures]


def edit(data, frame_rate_code=None, progressive_sequence=None, flags=None):
    """A copy of the elementary stream with every sequence header's frame rate
    code and its extension's progressive_sequence set (where not None), and
    each frame picture's coding extension given flags(display): a dict of
    top_field_first, repeat_first_field and progressive_frame (chroma_420_type
    follows progressive_frame, as it must in 4:2:0)."""
    out = bytearray(data)
    sequences, pictures = parse(data)
    in_extension = False
    for code, at in start_codes(data):
        if code == SEQUENCE:
            if frame_rate_code is not None:
                write_bits(out, at, FRAME_RATE_CODE, frame_rate_code)
            in_extension = True
        elif code == EXTENSION and in_extension and data[at] >> 4 == SEQUENCE_EXT:
            if progressive_sequence is not None:
                write_bits(out, at, PROGRESSIVE_SEQUENCE, progressive_sequence)
            in_extension = False
        elif code != EXTENSION:
            in_extension = False
    for p in pictures if flags else ():
        if p.offset is None or p.structure != 3:
            continue
        wanted = flags(p.display)
        for name, field in (("top_field_first", TOP_FIELD_FIRST),
                            ("repeat_first_field", REPEAT_FIRST_FIELD),
                            ("progressive_frame", PROGRESSIVE_FRAME)):
            if name in wanted:
                write_bits(out, p.offset, field, wanted[name])
        if "progressive_frame" in wanted:
            write_bits(out, p.offset, CHROMA_420_TYPE, wanted["progressive_frame"])
    return bytes(out)


# 2:3 pulldown from a top field first: the fields T B T, B T, B T B, T B.
PULLDOWN = [(1, 1), (0, 0), (0, 1), (1, 0)]


def soft_telecine(display):
    tff, rff = PULLDOWN[display % 4]
    return dict(top_field_first=tff, repeat_first_field=rff, progressive_frame=1)


def elementary(path):
    """The video elementary stream of a file: the file itself for a .m2v."""
    if path.endswith(".m2v"):
        with open(path, "rb") as f:
            return f.read()
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:v:0", "-c", "copy",
                        "-f", "mpeg2video", "-"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        sys.exit("ffmpeg cannot read the video of %s: %s" % (
            path, r.stderr.decode(errors="replace")))
    return r.stdout


def summary(sequences, pictures):
    """A dict of what a stream's flags say, for tests and for people."""
    ordered = sorted(pictures, key=lambda p: p.display)
    fields = sum(3 if p.repeat_first_field else 2 for p in pictures)
    return dict(
        frame_rate_codes=sorted({s.frame_rate_code for s in sequences}),
        progressive_sequence=sorted({s.progressive_sequence for s in sequences}),
        pictures=len(pictures),
        frame_pictures=sum(p.structure == 3 for p in pictures),
        progressive_frame=sum(p.progressive_frame for p in pictures),
        repeat_first_field=sum(p.repeat_first_field for p in pictures),
        top_field_first=sum(p.top_field_first for p in pictures),
        b_pictures=sum(p.type == "B" for p in pictures),
        fields=fields,
        pattern="".join("%d%d " % (p.top_field_first, p.repeat_first_field)
                        for p in ordered[:12]).strip())


def main():
    args = sys.argv[1:]
    brief = args[:1] == ["--summary"]
    if brief:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    sequences, pictures = parse(elementary(args[0]))
    if brief:
        for key, value in summary(sequences, pictures).items():
            print("%-21s %s" % (key, value))
        return 0
    for s in sequences[:1] + [s for a, s in zip(sequences, sequences[1:]) if a[:2] != s[:2]]:
        print("sequence frame_rate_code=%d progressive_sequence=%s" % s[:2])
    print("coded display type tref structure tff rff progressive_frame")
    for n, p in enumerate(pictures):
        print("%5d %7d %4s %4d %9d %3d %3d %d" % (
            n, p.display, p.type, p.temporal_reference, p.structure, p.top_field_first,
            p.repeat_first_field, p.progressive_frame))
    return 0


if __name__ == "__main__":
    sys.exit(main())
