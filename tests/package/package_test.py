#!/usr/bin/env python3
"""Makes the release archive from the built exe and checks what it holds."""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import zipfile

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGE = os.path.join(REPO, "scripts", "package.sh")
GERMAN_GUIDE = os.path.join(REPO, "docs", "ANLEITUNG.md")
NAMES = ["Tesmora.exe", "Guide.txt", "Anleitung.txt"]

args = None


def fixed_file_version(image):
    """Read without walking the resource tree: the one VS_FIXEDFILEINFO
    signature in the exe, then its file version words."""
    signature = (0xFEEF04BD).to_bytes(4, "little")
    at = image.find(signature)
    assert at >= 0 and image.find(signature, at + 1) < 0, "expected one fixed version block"
    ms = int.from_bytes(image[at + 8:at + 12], "little")
    ls = int.from_bytes(image[at + 12:at + 16], "little")
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def package(exe, out):
    shutil.rmtree(out, ignore_errors=True)
    run = subprocess.run(["bash", PACKAGE, "--exe", exe, "--out", out],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        raise AssertionError("package.sh failed:\n" + run.stdout)
    return run.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ReleaseArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = read(args.exe)
        cls.out = os.path.join(args.work, "out")
        cls.started = time.time()
        cls.output = package(args.exe, cls.out)
        cls.zips = sorted(n for n in os.listdir(cls.out) if n.endswith(".zip"))
        cls.expected = "Tesmora-%s.zip" % fixed_file_version(cls.exe)
        if len(cls.zips) != 1:
            raise AssertionError("package.sh made %s" % cls.zips)
        cls.path = os.path.join(cls.out, cls.zips[0])
        cls.archive = zipfile.ZipFile(cls.path)

    @classmethod
    def tearDownClass(cls):
        cls.archive.close()

    def text(self, name):
        return self.archive.read(name)

    def test_is_named_after_the_exes_file_version(self):
        self.assertEqual(self.expected, self.zips[0])

    def test_prints_its_sha256_and_path(self):
        digest = hashlib.sha256(read(self.path)).hexdigest()
        self.assertEqual("%s  %s" % (digest, self.path), self.output.splitlines()[-1])

    def test_holds_exactly_the_built_exe_and_the_two_guides(self):
        self.assertEqual(NAMES, self.archive.namelist())
        self.assertIsNone(self.archive.testzip())
        self.assertEqual(self.exe, self.archive.read("Tesmora.exe"))

    def test_guides_are_utf8_windows_text_with_a_byte_order_mark(self):
        for name in NAMES[1:]:
            with self.subTest(name):
                data = self.text(name)
                self.assertTrue(data.startswith(b"\xef\xbb\xbf"))
                text = data[3:].decode("utf-8")
                self.assertTrue(text.strip())
                self.assertTrue(text.endswith("\r\n"))
                self.assertNotRegex(text, r"\r(?!\n)|(?<!\r)\n")
                self.assertNotIn("\ufeff", text)

    def test_guides_keep_their_sources_letters_and_lose_the_markup(self):
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        with open(GERMAN_GUIDE, encoding="utf-8-sig") as f:
            german = f.read()
        for name, source in (("Guide.txt", readme), ("Anleitung.txt", german)):
            with self.subTest(name):
                lines = self.text(name)[3:].decode("utf-8").split("\r\n")
                # Mis-encoded text shows letters that its source does not have.
                letters = {c for line in lines for c in line if ord(c) > 127}
                self.assertLessEqual(letters, {c for c in source if ord(c) > 127})
                for line in lines:
                    self.assertNotRegex(line, r"^#+ |!\[|\*\*|\]\(")

    def test_english_guide_is_the_readmes_using_section_alone(self):
        lines = self.text("Guide.txt")[3:].decode("utf-8").split("\r\n")
        self.assertEqual(["Using Tesmora", "============="], lines[:2])
        with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
            headings = re.findall(r"^## (.*)$", f.read(), re.M)
        following = headings[headings.index("Using Tesmora") + 1]
        self.assertNotIn(following, lines)
        self.assertNotIn(headings[headings.index("Using Tesmora") - 1], lines)

    def test_same_inputs_give_the_same_bytes_at_another_time(self):
        # An exe with other file times, packaged seconds later.
        copy = os.path.join(args.work, "Tesmora.exe")
        shutil.copyfile(args.exe, copy)
        os.utime(copy, (1e9, 1e9))
        time.sleep(max(0.0, 2.5 - (time.time() - self.started)))
        package(copy, os.path.join(args.work, "again"))
        again = os.path.join(args.work, "again", os.path.basename(self.path))
        self.assertEqual(read(self.path), read(again))


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    args, rest = parser.parse_known_args()
    os.makedirs(args.work, exist_ok=True)
    result = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
