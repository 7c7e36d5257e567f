#!/usr/bin/env python3
"""Writes Tesmora-VERSION.zip: the exe and the two user's guides as Windows
text files. VERSION is the file version in the exe's own version resource.

    make_archive.py EXE README GERMAN_GUIDE OUT_DIR

Prints the archive's SHA-256 and path as sha256sum does, so that
`sha256sum -c` can check a copy.
"""
import hashlib
import os
import re
import struct
import sys
import tempfile
import zipfile

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD
GUIDE_HEADING = "## Using Tesmora"
# The same bytes from the same inputs: no clock, no file times, fixed order.
ENTRY_TIME = (1980, 1, 1, 0, 0, 0)


def file_version(image):
    """The VS_FIXEDFILEINFO file version, as "2.6.0.1"."""
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", image, optional)
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva, _ = struct.unpack_from("<II", image, directories + 2 * 8)

    section_table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", image, section_table + 40 * i)
             for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw
        raise ValueError("address 0x%x is in no section" % rva)

    root = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, directory + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", image, directory + 16 + 8 * i)

    def first_entry(directory, wanted=None):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        raise ValueError("the exe has no version resource")

    names = root + (first_entry(root, RT_VERSION) & 0x7FFFFFFF)
    languages = root + (first_entry(names) & 0x7FFFFFFF)
    data_entry = root + (first_entry(languages) & 0x7FFFFFFF)
    data_rva, size = struct.unpack_from("<II", image, data_entry)
    block = image[offset(data_rva):offset(data_rva) + size]

    # VS_VERSIONINFO: three words, the key in UTF-16, then the fixed part on
    # a four-byte boundary.
    key = "VS_VERSION_INFO\0".encode("utf-16-le")
    if block[6:6 + len(key)] != key:
        raise ValueError("the version resource has no VS_VERSION_INFO")
    fixed = (6 + len(key) + 3) & ~3
    signature, _, ms, ls = struct.unpack_from("<IIII", block, fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise ValueError("the version resource has no fixed part")
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def guide_section(markdown):
    """The README's user's guide: its heading up to the next "## " heading."""
    lines = markdown.splitlines()
    fenced = False
    section = None
    for line in lines:
        if line.startswith(("```", "~~~")):
            fenced = not fenced
        heading = not fenced and line.startswith("## ")
        if section is None:
            if heading and line.rstrip() == GUIDE_HEADING:
                section = [line]
        elif heading:
            break
        else:
            section.append(line)
    if section is None:
        raise ValueError("no %r heading" % GUIDE_HEADING)
    return "\n".join(section)


IMAGE = re.compile(r"!\[[^\]]*\]\([^)]*\)")
LINK = re.compile(r"\[([^\]]+)\]\(([^)\s]+)[^)]*\)")
# Content that starts or ends with a blank is no code: the README also uses
# a backtick as an opening quote, as in `raw'.
CODE = re.compile(r"(`+)([^`\s](?:[^`]*[^`\s])?)\1")
STRONG = re.compile(r"\*\*(?=\S)(.+?)(?<=\S)\*\*", re.S)
EMPHASIS = re.compile(r"(?<![*\w])\*(?=[^\s*])(.+?)(?<=[^\s*])\*(?![*\w])", re.S)
HEADING = re.compile(r"^(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
FENCE = ("```", "~~~")


def _link(match):
    text, target = match.groups()
    # A link into the source tree means nothing beside the exe.
    if re.match(r"(https?|mailto):", target):
        return "%s (%s)" % (text, target)
    return text


def _inline(text):
    """Drops the inline markup of a paragraph, which may span lines."""
    text = LINK.sub(_link, IMAGE.sub("", text))
    parts = CODE.split(text)
    # CODE.split gives text, backticks, code, backticks, code, ... text.
    out = []
    for i, part in enumerate(parts):
        if i % 3 == 0:
            out.append(EMPHASIS.sub(r"\1", STRONG.sub(r"\1", part)))
        elif i % 3 == 2:
            out.append(part)
    return "".join(out)


def plain_text(markdown):
    """Markdown as plain text that reads well in Notepad: no markup
    characters, headings underlined, images dropped, line breaks kept."""
    out = []
    paragraph = []

    def end_paragraph():
        if paragraph:
            for line in _inline("\n".join(paragraph)).split("\n"):
                # Empty only where an image stood.
                if line.strip():
                    out.append(line.rstrip())
            paragraph.clear()

    fenced = False
    for line in markdown.splitlines():
        if line.startswith(FENCE):
            end_paragraph()
            fenced = not fenced
        elif fenced:
            out.append(line.rstrip())
        elif HEADING.match(line):
            end_paragraph()
            level, text = HEADING.match(line).groups()
            text = _inline(text)
            out += ["", text, ("=" if len(level) <= 2 else "-") * len(text), ""]
        elif not line.strip():
            end_paragraph()
            out.append("")
        elif IMAGE.fullmatch(line.strip()):
            end_paragraph()
        else:
            paragraph.append(line)
    end_paragraph()

    # One blank line between paragraphs, none at either end.
    lines = []
    for line in out:
        if line or (lines and lines[-1]):
            lines.append(line)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def windows_text(lines):
    # With the byte-order mark Notepad reads UTF-8 on every Windows version.
    return ("\ufeff" + "".join(line + "\r\n" for line in lines)).encode("utf-8")


def write_archive(path, entries):
    folder = os.path.dirname(path)
    handle, temporary = tempfile.mkstemp(dir=folder, suffix=".part")
    try:
        with os.fdopen(handle, "wb") as stream:
            with zipfile.ZipFile(stream, "w") as archive:
                for name, data in entries:
                    info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
                    info.compress_type = zipfile.ZIP_DEFLATED
                    info.create_system = 0  # MS-DOS and Windows
                    archive.writestr(info, data, compresslevel=9)
        # mkstemp's file is private; the archive is an ordinary file.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temporary, 0o666 & ~umask)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    exe, readme, german, out = argv[1:]
    with open(exe, "rb") as f:
        image = f.read()
    with open(readme, encoding="utf-8") as f:
        guide = plain_text(guide_section(f.read()))
    with open(german, encoding="utf-8-sig") as f:
        anleitung = plain_text(f.read())
    if not guide or not anleitung:
        raise SystemExit("make_archive: a user's guide is empty")

    path = os.path.join(out, "Tesmora-%s.zip" % file_version(image))
    write_archive(path, [("Tesmora.exe", image),
                         ("Guide.txt", windows_text(guide)),
                         ("Anleitung.txt", windows_text(anleitung))])
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    print("%s  %s" % (digest, path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
