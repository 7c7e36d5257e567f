#!/usr/bin/env python3
"""Reads and rewrites the sync-sample table (stss) of an MP4's video track,
so the browser judge can be shown a file whose table is wrong the way
VLC 3's MP4 writer makes it, from a file ffmpeg wrote right.

    stss_edit.py show FILE           each track's handler and its stss entries
                                     ("none": the track has no stss)
    stss_edit.py drop-first IN OUT   OUT is IN without the video track's first
                                     stss entry (frame 1 no longer a sync sample)
    stss_edit.py remove IN OUT       OUT is IN without the video track's stss
    stss_edit.py add-first IN OUT    OUT is IN with frame 1 listed first in the video
                                     track's stss (a missing stss becomes one that
                                     lists frame 1 alone): VLC's file as it should be

The boxes that hold the table shrink or grow by what was cut or added and,
where the media data follows the index, every chunk offset moves by as
much, so the file stays valid in every other respect.
"""
import struct
import sys

# Boxes that hold only boxes, on the way from the file to the sample table.
CONTAINERS = {b"moov", b"trak", b"mdia", b"minf", b"stbl"}


class Mp4Error(Exception):
    pass


def boxes(data, start, end):
    """The boxes in data[start:end] as (type, start, header size, end)."""
    out = []
    pos = start
    while pos < end:
        if end - pos < 8:
            raise Mp4Error("truncated box header at %d" % pos)
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        header = 8
        if size == 1:
            if end - pos < 16:
                raise Mp4Error("truncated large box header at %d" % pos)
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        if size < header or pos + size > end:
            raise Mp4Error("box %r at %d has size %d beyond its parent" % (kind, pos, size))
        out.append((kind, pos, header, pos + size))
        pos += size
    return out


def walk(data, start=0, end=None, path=()):
    """Every box, depth first, as (path of types, start, header size, end)."""
    end = len(data) if end is None else end
    for kind, s, h, e in boxes(data, start, end):
        here = path + (kind,)
        yield here, s, h, e
        if kind in CONTAINERS:
            yield from walk(data, s + h, e, here)


def tracks(data):
    """Each track as (handler type, trak start, trak end)."""
    out = []
    for path, s, h, e in walk(data):
        if path[-1] != b"trak":
            continue
        handler = None
        for p2, s2, h2, e2 in walk(data, s + h, e, path):
            # The media's handler; QuickTime files have a data handler in minf too.
            if p2[-2:] == (b"mdia", b"hdlr") and e2 - s2 >= h2 + 12:
                handler = data[s2 + h2 + 8:s2 + h2 + 12].decode("latin-1")
        out.append((handler, s, e))
    return out


def stss_entries(data, s, h, e):
    if e - s < h + 8:
        raise Mp4Error("stss too short")
    count = struct.unpack(">I", data[s + h + 4:s + h + 8])[0]
    if h + 8 + 4 * count > e - s:
        raise Mp4Error("stss count %d beyond its box" % count)
    return list(struct.unpack(">%dI" % count, data[s + h + 8:s + h + 8 + 4 * count]))


def find_in(data, start, end, kind):
    for path, s, h, e in walk(data, start, end):
        if path[-1] == kind:
            return s, h, e
    return None


def show(data):
    lines = []
    for handler, s, e in tracks(data):
        found = find_in(data, s, e, b"stss")
        lines.append("%s: %s" % (handler, "none" if found is None else
                                 " ".join(map(str, stss_entries(data, *found)))))
    return lines


def splice(data, cut_start, cut_end, replacement):
    """data with data[cut_start:cut_end] replaced, every box around the cut
    resized and the chunk offsets past it moved."""
    delta = len(replacement) - (cut_end - cut_start)
    out = bytearray(data)
    # Resize the boxes that enclose the cut; the sizes are written before the
    # cut moves anything.
    for path, s, h, e in walk(data):
        if s < cut_start and cut_end <= e and path[-1] in CONTAINERS:
            if h == 16:
                struct.pack_into(">Q", out, s + 8, e - s + delta)
            else:
                struct.pack_into(">I", out, s, e - s + delta)
    # Chunk offsets point into the file; those past the cut move with it.
    for path, s, h, e in walk(data):
        if path[-1] not in (b"stco", b"co64"):
            continue
        count = struct.unpack(">I", data[s + h + 4:s + h + 8])[0]
        wide = path[-1] == b"co64"
        width = 8 if wide else 4
        if h + 8 + width * count > e - s:
            raise Mp4Error("%r count %d beyond its box" % (path[-1], count))
        fmt = ">Q" if wide else ">I"
        for i in range(count):
            at = s + h + 8 + width * i
            offset = struct.unpack(fmt, data[at:at + width])[0]
            if offset >= cut_end:
                struct.pack_into(fmt, out, at, offset + delta)
    out[cut_start:cut_end] = replacement
    return bytes(out)


def video_track(data):
    for handler, s, e in tracks(data):
        if handler == "vide":
            return s, e
    raise Mp4Error("no video track")


def video_stss(data):
    found = find_in(data, *video_track(data), b"stss")
    if found is None:
        raise Mp4Error("the video track has no stss")
    return found


def stss_box(entries):
    body = struct.pack(">II%dI" % len(entries), 0, len(entries), *entries)
    return struct.pack(">I4s", 8 + len(body), b"stss") + body


def drop_first(data):
    s, h, e = video_stss(data)
    entries = stss_entries(data, s, h, e)
    if not entries:
        raise Mp4Error("the video track's stss is empty")
    return splice(data, s, e, stss_box(entries[1:]))


def remove(data):
    s, h, e = video_stss(data)
    return splice(data, s, e, b"")


def add_first(data):
    found = find_in(data, *video_track(data), b"stss")
    if found is not None:
        entries = stss_entries(data, *found)
        return splice(data, found[0], found[2], stss_box([1] + [n for n in entries if n != 1]))
    stsd = find_in(data, *video_track(data), b"stsd")
    if stsd is None:
        raise Mp4Error("the video track has no sample table")
    # Right after the sample descriptions, inside the sample table.
    return splice(data, stsd[2], stsd[2], stss_box([1]))


def main(argv):
    if len(argv) == 3 and argv[1] == "show":
        with open(argv[2], "rb") as f:
            print("\n".join(show(f.read())))
        return 0
    edits = {"drop-first": drop_first, "remove": remove, "add-first": add_first}
    if len(argv) == 4 and argv[1] in edits:
        with open(argv[2], "rb") as f:
            data = edits[argv[1]](f.read())
        with open(argv[3], "wb") as f:
            f.write(data)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (Mp4Error, OSError) as e:
        sys.stderr.write("stss_edit: %s\n" % e)
        sys.exit(1)
