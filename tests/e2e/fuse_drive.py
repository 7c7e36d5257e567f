#!/usr/bin/python3
"""A drive for the tests that is slow or never answers: a FUSE file system
that shows a folder read-only and makes each read wait.

    fuse_drive.py MOUNTPOINT CONTROL LOG

CONTROL is a text file of lines KEY=VALUE, read again whenever it changes:
  source=FOLDER   the folder shown (swapped to change the disc in the drive)
  delay=SECONDS   how long each read waits; "never": until the line changes
  fail=PATTERN    reads of files whose names match PATTERN (fnmatch, such as
                  *.VOB) fail with an I/O error, as a scratched or scrambled
                  disc's do; empty: none
Every read appends "start|end TIME PATH OFFSET" to LOG (TIME in Unix
seconds), so that a test knows when the last read answered.

Only reads wait: the wineserver opens the files, and an open that waited
would freeze every Wine program. Each read reaches this program (direct_io),
so a delay counts once per sector that the reader asks for.
"""
import errno
import fnmatch
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class Control:
    def __init__(self, path):
        self.path = path
        self.stamp = None
        self.values = {"source": "/nonexistent", "delay": "0", "fail": ""}
        self.lock = threading.Lock()

    def get(self, key):
        with self.lock:
            try:
                stat = os.stat(self.path)
                stamp = (stat.st_mtime_ns, stat.st_size)
            except OSError:
                stamp = None
            if stamp != self.stamp:
                self.stamp = stamp
                try:
                    with open(self.path) as f:
                        for line in f:
                            key_, sep, value = line.strip().partition("=")
                            if sep:
                                self.values[key_] = value
                except OSError:
                    pass
            return self.values.get(key)


class SlowFolder(Operations):
    def __init__(self, control, log):
        self.control = control
        self.log = open(log, "a", buffering=1)
        self.log_lock = threading.Lock()

    def real(self, path):
        return os.path.join(self.control.get("source"), path.lstrip("/"))

    def note(self, what, path, offset):
        with self.log_lock:
            self.log.write("%s %.3f %s %d\n" % (what, time.time(), path, offset))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self.real(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        keys = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime",
                "st_ctime")
        return {k: getattr(st, k) for k in keys}

    def readdir(self, path, fh):
        try:
            return [".", ".."] + os.listdir(self.real(path))
        except OSError as e:
            raise FuseOSError(e.errno)

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        if not os.path.isfile(self.real(path)):
            raise FuseOSError(errno.ENOENT)
        return 0

    def wait(self):
        start = time.monotonic()
        while True:
            delay = self.control.get("delay")
            if delay != "never":
                try:
                    seconds = float(delay)
                except ValueError:
                    seconds = 0
                if time.monotonic() - start >= seconds:
                    return
            time.sleep(0.02)

    def read(self, path, size, offset, fh):
        self.note("start", path, offset)
        try:
            self.wait()
            pattern = self.control.get("fail")
            if pattern and fnmatch.fnmatch(os.path.basename(path), pattern):
                raise FuseOSError(errno.EIO)
            # The folder as it is when the read answers, as a drive whose
            # disc was changed meanwhile would give.
            with open(self.real(path), "rb") as f:
                f.seek(offset)
                return f.read(size)
        except OSError as e:
            raise FuseOSError(e.errno)
        finally:
            self.note("end", path, offset)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    mountpoint, control, log = sys.argv[1:]
    FUSE(SlowFolder(Control(control), log), mountpoint, foreground=True, nothreads=False,
         ro=True, direct_io=True)


if __name__ == "__main__":
    main()
