#!/usr/bin/python3
"""Compares what scripts/conformance.sh gathered for each file: the program's open, reduced copy
and re-save (lw_read_and_save) against the outside decoders' pictures. Prints a table per format
and the list of differences. Usage: conformance_compare.py <files folder>"""

import os
import re
import sys
from collections import OrderedDict, defaultdict

import numpy as np

SLOW_MS = 500
TOLERANCE = 1  # levels, for 16-bit samples brought to 8 bits
# The program's formats whose re-save is lossy (JPEG and its own compressed format, by the format
# numbers the driver prints): their re-save is not compared.
LOSSY_FORMATS = {"5", "6"}
# The reduced copy may be decoded by a faster road (a JPEG file's chroma is not smoothed): it is
# taken as the open's picture when its colours differ by at most this much on average.
THUMB_MEAN_LEVELS = 2.0
COLUMNS = ["files", "same", "different", "refused valid", "refused invalid", "opened, others refuse", "slow",
           "resave changed"]


def read_netpbm(path):
    """A PBM, PGM, PPM or PAM file (plain or raw, any maxval) as an 8-bit RGBA array, or None."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 3 or data[0:1] != b"P":
        return None
    kind = data[1:2]
    pos = 2
    if kind == b"7":
        header = {}
        while True:
            end = data.index(b"\n", pos)
            line = data[pos:end].strip()
            pos = end + 1
            if line == b"ENDHDR":
                break
            if not line or line.startswith(b"#"):
                continue
            key, _, value = line.partition(b" ")
            header[key.decode()] = value.strip().decode()
        width, height = int(header["WIDTH"]), int(header["HEIGHT"])
        depth, maxval = int(header["DEPTH"]), int(header["MAXVAL"])
        tupl = header.get("TUPLTYPE", "")
        raw = True
    else:
        tokens = []
        need = 2 if kind in (b"1", b"4") else 3
        while len(tokens) < need:
            while pos < len(data) and (data[pos:pos + 1].isspace() or data[pos:pos + 1] == b"#"):
                if data[pos:pos + 1] == b"#":
                    pos = data.index(b"\n", pos)
                pos += 1
            start = pos
            while pos < len(data) and data[pos:pos + 1].isdigit():
                pos += 1
            tokens.append(int(data[start:pos]))
        pos += 1  # the one blank before raw samples
        width, height = tokens[0], tokens[1]
        maxval = tokens[2] if need == 3 else 1
        depth = {b"1": 1, b"2": 1, b"3": 3, b"4": 1, b"5": 1, b"6": 3}[kind]
        tupl = "BLACKANDWHITE" if kind in (b"1", b"4") else ""
        raw = kind in (b"4", b"5", b"6")
    count = width * height * depth
    if kind == b"4":
        stride = (width + 7) // 8
        bits = np.unpackbits(np.frombuffer(data, np.uint8, stride * height, pos).reshape(height, stride), axis=1)
        values = (1 - bits[:, :width]).reshape(-1).astype(np.uint32)  # 1 is black
        maxval = 1
    elif kind == b"1":
        digits = re.findall(rb"[01]", data[pos:])
        values = 1 - np.array([int(d) for d in digits[:count]], np.uint32)
    elif raw:
        if maxval < 256:
            values = np.frombuffer(data, np.uint8, count, pos).astype(np.uint32)
        else:
            values = np.frombuffer(data, ">u2", count, pos).astype(np.uint32)
        if tupl == "BLACKANDWHITE":
            pass  # PAM bitmaps: 1 is white
    else:
        values = np.array([int(t) for t in data[pos:].split()[:count]], np.uint32)
    values = ((values * 255 + maxval // 2) // maxval).astype(np.uint8).reshape(height, width, depth)
    out = np.empty((height, width, 4), np.uint8)
    if depth in (1, 2):
        out[:, :, 0:3] = values[:, :, 0:1]
    else:
        out[:, :, 0:3] = values[:, :, 0:3]
    out[:, :, 3] = values[:, :, depth - 1] if depth in (2, 4) else 255
    return out


def oriented(picture, orientation):
    """The picture as EXIF orientation 1..8 says to show it."""
    ops = {2: lambda p: p[:, ::-1], 3: lambda p: p[::-1, ::-1], 4: lambda p: p[::-1],
           5: lambda p: p.transpose(1, 0, 2), 6: lambda p: p.transpose(1, 0, 2)[:, ::-1],
           7: lambda p: p.transpose(1, 0, 2)[::-1, ::-1], 8: lambda p: p.transpose(1, 0, 2)[::-1]}
    return ops[orientation](picture) if orientation in ops else picture


def difference(a, b):
    """None when the pictures agree; else a short description."""
    if a.shape != b.shape:
        return "size %dx%d, outside %dx%d" % (a.shape[1], a.shape[0], b.shape[1], b.shape[0])
    ai, bi = a.astype(np.int16), b.astype(np.int16)
    alpha = np.abs(ai[:, :, 3] - bi[:, :, 3]) > TOLERANCE
    seen = (a[:, :, 3] > 0) & (b[:, :, 3] > 0)
    colour = (np.abs(ai[:, :, 0:3] - bi[:, :, 0:3]).max(axis=2) > TOLERANCE) & seen
    wrong = alpha | colour
    n = int(wrong.sum())
    if n == 0:
        return None
    y, x = np.argwhere(wrong)[0]
    return "%d of %d pixels (%d alpha), first at %d,%d: ours %s, outside %s" % (
        n, wrong.size, int(alpha.sum()), x, y, tuple(int(v) for v in a[y, x]), tuple(int(v) for v in b[y, x]))


def thumb_difference(thumb, ours):
    """None when the reduced copy shows the open's picture; else a short description. Colours
    only, where the open shows a pixel: the copy's alpha byte is the codec's own (many leave it 0)."""
    if thumb.shape != ours.shape:
        return "size %dx%d, the open %dx%d" % (thumb.shape[1], thumb.shape[0], ours.shape[1], ours.shape[0])
    shown = ours[:, :, 3] > 0
    if not shown.any():
        return None
    diff = np.abs(thumb[:, :, 0:3].astype(np.int16) - ours[:, :, 0:3].astype(np.int16)).max(axis=2)[shown]
    mean = float(diff.mean())
    if mean <= THUMB_MEAN_LEVELS:
        return None
    return "colours %.1f levels apart on average, at most %d" % (mean, int(diff.max()))


def parse_fields(text):
    """The driver's first line of key=value fields and its "key: text" lines."""
    lines = text.splitlines()
    fields = dict(re.findall(r'(\w+)=(\S+)', lines[0] if lines else ""))
    for line in lines[1:]:
        key, sep, value = line.partition(": ")
        if sep and re.fullmatch(r"\w+", key):
            fields[key] = value
        elif line.startswith("exit="):
            fields["exit"] = line[5:]
    return fields


def outside_pictures(folder, fmt):
    """The outside decoders' pictures of a file: name -> RGBA array."""
    found = OrderedDict()
    orientation = 1
    try:
        with open(os.path.join(folder, "orientation")) as f:
            orientation = int(f.read().strip() or 1)
    except (OSError, ValueError):
        pass
    for name in sorted(os.listdir(folder)):
        if name in ("open.pam", "thumb.pam", "resaved.pam") or not name.endswith((".pam", ".pnm")) or ".alpha." in name:
            continue
        try:
            picture = read_netpbm(os.path.join(folder, name))
        except (ValueError, IndexError, KeyError):
            picture = None
        if picture is None or picture.size == 0:
            continue
        decoder = name.rsplit(".", 1)[0]
        if decoder == "giftopnm":
            alpha_path = os.path.join(folder, "giftopnm.alpha.pgm")
            if os.path.exists(alpha_path):
                alpha = read_netpbm(alpha_path)
                if alpha is not None and alpha.shape == picture.shape:
                    picture[:, :, 3] = alpha[:, :, 0]
        if decoder == "djpeg":
            picture = oriented(picture, orientation)
        found[decoder] = picture
    return found


def main():
    files_dir = sys.argv[1]
    tables = defaultdict(lambda: defaultdict(int))
    differences = []
    for entry in sorted(os.listdir(files_dir), key=lambda s: int(s) if s.isdigit() else 0):
        folder = os.path.join(files_dir, entry)
        with open(os.path.join(folder, "name")) as f:
            name = f.read().strip()
        base = os.path.basename(name)
        fmt = base.rsplit(".", 1)[1].lower() if "." in base else "(none)"
        try:
            with open(os.path.join(folder, "ours.txt")) as f:
                fields = parse_fields(f.read())
        except OSError:
            fields = {}
        row = tables[fmt]
        row["files"] += 1
        outside = outside_pictures(folder, fmt)
        opened = fields.get("open") == "loaded" and os.path.exists(os.path.join(folder, "open.pam"))
        notes = []
        if "exit" in fields:
            notes.append("the driver ended with %s (a crash or a hang)" % fields["exit"])
        if int(fields.get("open_ms", 0)) > SLOW_MS or int(fields.get("thumb_ms", 0)) > SLOW_MS:
            row["slow"] += 1
            notes.append("slow: open %s ms, reduced copy %s ms" % (fields.get("open_ms"), fields.get("thumb_ms")))
        if not opened:
            message = fields.get("message", "")
            kind = fields.get("open", "?")
            if outside:
                row["refused valid"] += 1
                notes.append("refused (%s, status %s) though %s read it: %s" % (
                    kind, fields.get("status"), ", ".join(outside), message))
            else:
                row["refused invalid"] += 1
        else:
            ours = read_netpbm(os.path.join(folder, "open.pam"))
            if not outside:
                row["opened, others refuse"] += 1
                notes.append("opened (%s) though no outside decoder reads it" % fields.get("size"))
            else:
                results = OrderedDict((decoder, difference(ours, picture)) for decoder, picture in outside.items())
                if any(r is None for r in results.values()):
                    row["same"] += 1
                else:
                    row["different"] += 1
                    for decoder, r in results.items():
                        notes.append("open differs from %s: %s" % (decoder, r))
            thumb_path = os.path.join(folder, "thumb.pam")
            if fields.get("thumb") != "ok" or not os.path.exists(thumb_path):
                notes.append("the reduced copy failed")
            else:
                thumb = read_netpbm(thumb_path)
                r = thumb_difference(thumb, ours)
                if r is not None:
                    notes.append("the reduced copy differs from the open: %s" % r)
            resave = fields.get("resave")
            if resave == "ok" and fields.get("format") not in LOSSY_FORMATS:
                back = read_netpbm(os.path.join(folder, "resaved.pam"))
                r = difference(back, ours)
                if r is not None:
                    row["resave changed"] += 1
                    notes.append("re-save changed it: %s" % r)
            elif resave in ("failed", "unreadable"):
                row["resave changed"] += 1
                notes.append("re-save %s %s" % (resave, fields.get("reason", "")))
        if notes:
            differences.append((name, notes))

    formats = sorted(tables, key=lambda f: (-tables[f]["files"], f))
    widths = [max(len(c), 5) for c in COLUMNS]
    print("%-8s " % "format" + " ".join(c.rjust(w) for c, w in zip(COLUMNS, widths)))
    total = defaultdict(int)
    for fmt in formats:
        print("%-8s " % fmt + " ".join(str(tables[fmt][c]).rjust(w) for c, w in zip(COLUMNS, widths)))
        for c in COLUMNS:
            total[c] += tables[fmt][c]
    print("%-8s " % "all" + " ".join(str(total[c]).rjust(w) for c, w in zip(COLUMNS, widths)))
    print()
    print("Differences (%d files):" % len(differences))
    for name, notes in differences:
        print(name)
        for note in notes:
            print("    " + note)


if __name__ == "__main__":
    main()
