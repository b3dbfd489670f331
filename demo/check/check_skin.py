#!/usr/bin/env python3
"""Checks the built demo manual's coded configuration files against what the demo ships.

usage: check_skin.py RUN_DIR MANUAL_TOOL [--json OUT.json]

Decodes Struct.cfs, Dialog.cfs, About.cfs and Tesaurus.cfs from RUN_DIR/Mev.dhl with manual-tool,
reads them by the scanning rules of the screen description language (keys found by substring, in
key-table order, strings up to ";"), and checks that every picture they name is a bundle member,
every page, sound, clip and folder exists below RUN_DIR (or in interface.dat), that each element's
pictures have one size and lie inside their window, and that no two elements of a screen overlap.
Lists the command words of the dispatcher that the skin carries. With --json, writes the elements
for a preview renderer. Exit status 0 when nothing is missing or misplaced.
"""

import json
import os
import struct
import subprocess
import sys
import tempfile

# ----------------------------------------------------------------------------------------------
# Value readers (positions are 0-based here).


def get_int(line, p):
    n = len(line)
    while p < n and not (line[p] == "-" or line[p].isdigit()):
        p += 1
    if p >= n:
        return -1
    q = p
    while q < n and (line[q] == "-" or line[q].isdigit()):
        q += 1
    run = line[p:q]
    try:
        v = int(run, 10)
    except ValueError:
        return -1
    if "-" in run[1:] or not (-2**31 <= v < 2**31):
        return -1
    return v


def trim(s):
    return s.strip("".join(chr(c) for c in range(0x21)))


def get_str(line, p):
    if not line:
        return ""
    end = line.find(";", p)
    return trim(line[p:] if end < 0 else line[p:end])


def get_color(line, p):
    n = len(line)
    while p < n and not line[p].isdigit():
        p += 1
    r = get_int(line, p)
    g = get_int(line, p + len(str(r)) + 1)
    b = get_int(line, p + len(str(r)) + len(str(g)) + 2)
    return (r % 256, g % 256, b % 256)


def get_list(lines, i):
    """Items of the bracketed list at line i and the index of the line that closes it."""
    line = lines[i]
    p = line.find("[")
    if p < 0:
        return [], i
    p += 1
    items = []
    while True:
        line = lines[i]
        if p < len(line) and line[p] == "]":
            break
        start = p
        while p < len(line) and line[p] not in ";]":
            p += 1
        items.append(trim(line[start:p]))
        if p >= len(line):
            i += 1
            if i >= len(lines):
                raise ValueError("a list is not closed")
            p = 0
        elif line[p] == ";":
            p += 1
    return items, i


# ----------------------------------------------------------------------------------------------
# Key scanning: keys of a record in table order, each from the line of the one before.

INT, STR, COLOR, LIST, FLAG = "int", "str", "color", "list", "flag"


def read_value(lines, i, key, form):
    line = lines[i]
    pos = line.find(key)
    if form == INT:
        return get_int(line, pos), i
    if form == COLOR:
        return get_color(line, pos), i
    if form == LIST:
        return get_list(lines, i)
    value = get_str(line, pos + len(key) + 1)
    if form == FLAG:
        return value == "on", i
    return value, i


class TFormatError(Exception):
    pass


def scan_keys(lines, i, table, rec, where):
    for key, form in table:
        while i < len(lines) and key not in lines[i]:
            i += 1
        if i >= len(lines):
            raise TFormatError(f"{where}: key {key} not found before the end")
        rec[key], i = read_value(lines, i, key, form)
    return i


def scan_main_and_text(lines, i, main, text, rec, where):
    k = 0
    while k < len(main):
        if i >= len(lines):
            raise TFormatError(f"{where}: key {main[k][0]} not found before the end")
        key, form = main[k]
        if key in lines[i]:
            rec[key], i = read_value(lines, i, key, form)
            k += 1
            continue
        for tkey, tform in text:
            if tkey in lines[i]:
                rec[tkey], _ = read_value(lines, i, tkey, tform)
        i += 1
    return i


FONT_STYLE = STR

BUTTON_MAIN = [("vx", INT), ("vy", INT), ("fn1", STR), ("fn2", STR), ("fn3", STR), ("go", STR),
               ("hint", STR), ("wav", STR)]
BUTTON_TEXT = [("textcaption", STR), ("texttx", INT), ("textty", INT), ("textbx", INT), ("textby", INT),
               ("textfontname", STR), ("textfontsize", INT), ("textfontstyleup", FONT_STYLE),
               ("textfontstylemv", FONT_STYLE), ("textfontstyledn", FONT_STYLE), ("textfontcolorup", COLOR),
               ("textfontcolormv", COLOR), ("textfontcolordn", COLOR)]
SWONE_MAIN = [("vx", INT), ("vy", INT), ("fn1", STR), ("fn2", STR), ("fn3", STR), ("fn4", STR), ("state", FLAG),
              ("store", FLAG), ("goup", STR), ("godown", STR), ("hint", STR), ("wav", STR)]
SWONE_TEXT = [("textcaptionup", STR), ("textcaptiondn", STR), ("texttxup", INT), ("texttyup", INT),
              ("textbxup", INT), ("textbyup", INT), ("texttxdn", INT), ("texttydn", INT), ("textbxdn", INT),
              ("textbydn", INT), ("textfontname", STR), ("textfontsize", INT), ("textfontstyleup", STR),
              ("textfontstylemvup", STR), ("textfontstylemvdn", STR), ("textfontstyledn", STR),
              ("textfontcolorup", COLOR), ("textfontcolormvup", COLOR), ("textfontcolormvdn", COLOR),
              ("textfontcolordn", COLOR)]
SWGRP_MAIN = [("vx", INT), ("vy", INT), ("fn1", STR), ("fn2", STR), ("fn3", STR), ("fn4", STR), ("state", FLAG),
              ("store", FLAG), ("group", INT), ("go", STR), ("hint", STR), ("wav", STR)]
SWGRP_TEXT = [("textcaptionup", STR), ("textcaptiondn", STR), ("texttx", INT), ("textty", INT), ("textbx", INT),
              ("textby", INT), ("textfontname", STR), ("textfontsize", INT), ("textfontstyleup", STR),
              ("textfontstylemvup", STR), ("textfontstylemvdn", STR), ("textfontstyledn", STR),
              ("textfontcolorup", COLOR), ("textfontcolormvup", COLOR), ("textfontcolormvdn", COLOR),
              ("textfontcolordn", COLOR)]
OTHER_KEYS = {
    "_html": [("vx", INT), ("vy", INT), ("vw", INT), ("vh", INT), ("fn", STR), ("number", INT)],
    "_findtxt": [("vx", INT), ("vy", INT), ("vw", INT), ("vh", INT), ("frame", STR), ("nofiles", LIST),
                 ("number", INT), ("hint", STR)],
    "_path": [("vx", INT), ("vy", INT), ("vw", INT), ("vh", INT), ("pathdef", STR), ("hint", STR)],
    "_clip": [("vx", INT), ("vy", INT), ("vw", INT), ("vh", INT), ("bgcolor", COLOR), ("html", INT)],
    "_text": [("vx", INT), ("vy", INT), ("vw", INT), ("font", STR), ("size", INT), ("style", STR),
              ("color", COLOR), ("value", STR), ("ident", STR), ("number", INT)],
    "_image": [("vx", INT), ("vy", INT), ("vw", INT), ("vh", INT), ("dir", STR)],
    "_popup": [("xfon", INT), ("yfon", INT), ("fnfon", STR), ("xbtn", INT), ("ybtn", INT), ("fnbtnup", LIST),
               ("fnbtnmove", LIST), ("fnbtndown", LIST), ("fontup", STR), ("sizeup", INT), ("styleup", STR),
               ("colorup", COLOR), ("fontmv", STR), ("sizemv", INT), ("stylemv", STR), ("colormv", COLOR),
               ("caption", LIST), ("go", LIST), ("parent", STR), ("type", STR), ("vertex", LIST)],
}
KINDS = ["button", "switchone", "switchgrp", "_html", "_findtxt", "_path", "_clip", "_text", "_image", "_popup",
         "_screen"]
SECTIONS = ["title", "codec", "rolic", "helpwin", "background", "icon", "bgsounddef", "vertexmain", "minimize",
            "close"]
WINDOW_BUTTON = [("vx", INT), ("vy", INT), ("fn1", STR), ("fn2", STR), ("fn3", STR), ("hint", STR), ("wav", STR)]
POPUP_TYPES = {"historyback": -1, "historyforward": -2, "favorite": -3, "contexthtml": -5}


def popup_type(text):
    for word, number in POPUP_TYPES.items():
        if word in text:
            return number
    return get_int(text, 0)


def read_struct(lines):
    desc = {"header": {}, "screens": {}, "flat": {k: [] for k in OTHER_KEYS if k != "_popup"}}
    h = desc["header"]
    i = 0
    while i < len(lines):
        c = i
        for word in SECTIONS:
            line = lines[c]
            if word not in line:
                continue
            pos = line.find(word)
            if word in ("title", "codec", "rolic", "background", "icon"):
                h[word] = get_str(line, pos + len(word) + 1)
            elif word == "helpwin":
                rec = {}
                c = scan_keys(lines, c, [("vw", INT), ("vh", INT), ("fn", STR)], rec, "helpwin")
                h[word] = rec
            elif word in ("bgsounddef", "vertexmain"):
                h[word], c = get_list(lines, c)
            else:
                rec = {}
                c = scan_keys(lines, c, WINDOW_BUTTON, rec, word)
                rec["go"] = "minimize" if word == "minimize" else "exit"
                h[word] = rec
        i = c + 1

    i = 0
    while i < len(lines):
        line = lines[i]
        kind = next((k for k in KINDS if k in line), None)
        if kind is None:
            i += 1
            continue
        n = get_int(line, 0)
        where = f"line {i + 1} ({kind} of screen {n})"
        if n < 1:
            raise TFormatError(f"{where}: no screen number")
        screen = desc["screens"].setdefault(n, {"buttons": [], "switchone": [], "switchgrp": [], "popups": [],
                                                "picture": None})
        rec = {"line": i + 1}
        if kind == "_screen":
            screen["buttons"].append(dict(h.get("minimize", {}), kind="button", line=i + 1))
            screen["buttons"].append(dict(h.get("close", {}), kind="button", line=i + 1))
            screen["picture"] = get_str(line, line.find("screen") + 7)
            i += 1
            continue
        if kind == "button":
            last = scan_main_and_text(lines, i, BUTTON_MAIN, BUTTON_TEXT, rec, where)
            screen["buttons"].append(rec)
        elif kind == "switchone":
            last = scan_main_and_text(lines, i, SWONE_MAIN, SWONE_TEXT, rec, where)
            screen["switchone"].append(rec)
        elif kind == "switchgrp":
            last = scan_main_and_text(lines, i, SWGRP_MAIN, SWGRP_TEXT, rec, where)
            screen["switchgrp"].append(rec)
        else:
            last = scan_keys(lines, i, OTHER_KEYS[kind], rec, where)
            rec["screen"] = n
            if kind == "_popup":
                rec["number"] = popup_type(rec["type"])
                screen["popups"].append(rec)
            else:
                desc["flat"][kind].append(rec)
        rec["kind"] = kind
        i = last + 1
    return desc


def read_dialog(lines):
    layouts = {}
    kinds = {"_picture": None,
             "_text": [("vx", INT), ("vy", INT), ("vw", INT), ("font", STR), ("size", INT), ("style", STR),
                       ("color", COLOR), ("value", STR)],
             "_button": [("vx", INT), ("vy", INT), ("align", STR), ("fn1", STR), ("fn2", STR), ("fn3", STR),
                         ("go", STR), ("hint", STR), ("wav", STR)],
             "switchgrp": SWGRP_MAIN}
    i = 0
    while i < len(lines):
        line = lines[i]
        kind = next((k for k in kinds if k in line), None)
        if kind is None:
            i += 1
            continue
        n = get_int(line, 0)
        lay = layouts.setdefault(n, {"picture": None, "text": None, "buttons": [], "switches": []})
        where = f"Dialog line {i + 1} ({kind} of layout {n})"
        rec = {"line": i + 1}
        if kind == "_picture":
            lay["picture"] = get_str(line, line.find("picture") + len("picture") + 1)
            i += 1
            continue
        if kind == "switchgrp":
            last = scan_main_and_text(lines, i, SWGRP_MAIN, SWGRP_TEXT, rec, where)
            lay["switches"].append(rec)
        else:
            last = scan_keys(lines, i, kinds[kind], rec, where)
            if kind == "_text":
                lay["text"] = rec
            else:
                lay["buttons"].append(rec)
        i = last + 1
    return layouts


def read_about(lines):
    about = {"picture": None, "vertex": [], "texts": [], "buttons": []}
    for i, line in enumerate(lines):
        if "picture" in line:
            about["picture"] = get_str(line, line.find("picture") + len("picture") + 1)
        if "vertex" in line:
            about["vertex"], _ = get_list(lines, i)
    text_keys = [("vx", INT), ("vy", INT), ("font", STR), ("size", INT), ("style", STR), ("color", COLOR),
                 ("value", STR), ("idenf", STR)]
    button_keys = [("vx", INT), ("vy", INT), ("fn1", STR), ("fn2", STR), ("hint", STR), ("wav", STR)]
    for i, line in enumerate(lines):
        rec = {"line": i + 1}
        if "text" in line:
            scan_keys(lines, i, text_keys, rec, f"About line {i + 1}")
            about["texts"].append(rec)
        elif "button" in line:
            scan_keys(lines, i, button_keys, rec, f"About line {i + 1}")
            about["buttons"].append(rec)
    return about


def read_thesaurus(lines):
    tez = {"header": {}, "buttons": [], "flat": {"_html": [], "_findtxt": [], "_text": []}, "picture": None}
    for i, line in enumerate(lines):
        if "icon" in line:
            tez["header"]["icon"] = get_str(line, line.find("icon") + 5)
        for word in ("minimize", "close"):
            if word in line:
                rec = {}
                scan_keys(lines, i, WINDOW_BUTTON, rec, f"Tesaurus {word}")
                rec["go"] = "minimize" if word == "minimize" else "exit"
                tez["header"][word] = rec
    kinds = ["button", "_html", "_findtxt", "_text", "_screen"]
    i = 0
    while i < len(lines):
        line = lines[i]
        kind = next((k for k in kinds if k in line), None)
        if kind is None:
            i += 1
            continue
        rec = {"line": i + 1, "screen": get_int(line, 0)}
        where = f"Tesaurus line {i + 1}"
        if kind == "_screen":
            tez["picture"] = get_str(line, line.find("screen") + 7)
            tez["buttons"] += [tez["header"].get("minimize", {}), tez["header"].get("close", {})]
            i += 1
            continue
        if kind == "button":
            last = scan_keys(lines, i, BUTTON_MAIN, rec, where)
            tez["buttons"].append(rec)
        else:
            last = scan_keys(lines, i, OTHER_KEYS[kind], rec, where)
            tez["flat"][kind].append(rec)
        i = last + 1
    return tez


# ----------------------------------------------------------------------------------------------
# What the demo holds.


class TDemo:
    def __init__(self, run_dir, tool, work):
        self.run = run_dir
        self.tool = tool
        bundle = os.path.join(run_dir, "Mev.dhl")
        listing = subprocess.run([tool, "bundle", "list", bundle], check=True, capture_output=True, text=True)
        self.members = {}
        for row in listing.stdout.splitlines():
            name, _, size = row.rpartition("\t")
            self.members[name.lower()] = name
        self.extracted = os.path.join(work, "bundle")
        subprocess.run([tool, "bundle", "extract", bundle, self.extracted], check=True, capture_output=True)
        self.packed = set()
        pack = os.path.join(run_dir, "interface.dat")
        if os.path.exists(pack):
            out = subprocess.run([tool, "pack", "list", pack], capture_output=True, text=True)
            for row in out.stdout.splitlines():
                self.packed.add(row.split("\t")[0].replace("/", "\\").lower())

    def decode(self, member, work):
        coded = os.path.join(work, member)
        with open(coded, "wb") as f:
            f.write(subprocess.run([self.tool, "bundle", "cat", os.path.join(self.run, "Mev.dhl"), member],
                                   check=True, capture_output=True).stdout)
        out = subprocess.run([self.tool, "cfs", "decode", "--lower", coded], check=True, capture_output=True)
        return out.stdout.decode("utf-8").split("\n")[:-1]

    def has_member(self, name):
        return name.lower() in self.members

    def bmp_size(self, name):
        real = self.members.get(name.lower())
        if real is None:
            return None
        with open(os.path.join(self.extracted, real), "rb") as f:
            head = f.read(30)
        if head[:2] != b"BM":
            return None
        w, h = struct.unpack("<ii", head[18:26])
        bits = struct.unpack("<H", head[28:30])[0]
        return (w, abs(h), bits)

    def pixel(self, name, x, y):
        """The colour of one pixel of a 24-bit BMP member, or None."""
        real = self.members.get(name.lower())
        if real is None:
            return None
        with open(os.path.join(self.extracted, real), "rb") as f:
            data = f.read()
        offset = struct.unpack("<I", data[10:14])[0]
        w, h = struct.unpack("<ii", data[18:26])
        if not (0 <= x < w and 0 <= y < abs(h)):
            return None
        stride = (w * 3 + 3) // 4 * 4
        row = abs(h) - 1 - y if h > 0 else y
        b, g, r = data[offset + row * stride + x * 3: offset + row * stride + x * 3 + 3]
        return (r, g, b)

    def native(self, rel):
        """The file below the run folder that a relative Windows path names, pieces case-blind."""
        here = self.run
        for piece in [p for p in rel.replace("/", "\\").split("\\") if p]:
            if piece == "..":
                here = os.path.dirname(here)
                continue
            try:
                names = os.listdir(here)
            except OSError:
                return None
            match = piece if piece in names else next((n for n in names if n.lower() == piece.lower()), None)
            if match is None:
                return None
            here = os.path.join(here, match)
        return here

    def has_file(self, rel, folder=False):
        path = self.native(rel)
        if path is not None:
            return os.path.isdir(path) if folder else os.path.isfile(path)
        return ("run\\" + rel.lower().replace("/", "\\")) in self.packed


COMMAND_WORDS = ["screen", "2d", "3d", "run", "about", "minimize", "tree1", "tree2", "ontree", "offtree",
                 "historyback", "historyforward", "showfavorite", "addtofavorite", "deletefromfavorite",
                 "tesaurus", "contextmenu", "back", "forward", "html", "copyhtml", "printhtml", "tophtml",
                 "nextchapter", "prevchapter", "findnext", "findtxtall", "findtxtlimit", "caseon", "caseoff",
                 "bgsound", "standartwin", "options", "help", "unarc", "play", "stop", "pause", "stepforward",
                 "stepback", "clip", "nextpic", "prevpic", "installfonts", "rungame", "delgame", "exit",
                 "(screen number)"]
EXACT = {"2d", "3d", "about", "minimize", "historyback", "historyforward", "showfavorite", "addtofavorite",
         "deletefromfavorite", "tesaurus", "back", "forward", "copyhtml", "printhtml", "tophtml", "nextchapter",
         "prevchapter", "caseon", "caseoff", "bgsound", "standartwin", "options", "help", "unarc", "play", "stop",
         "pause", "stepforward", "stepback", "nextpic", "prevpic", "installfonts", "exit"}
POPUP_OWN = {"history", "html", "htmlpos", "copyclipboardhtml", "addtofavorite", "deffonthtml", "selectallhtml",
             "printhtml"}


def recognise(command):
    """The dispatcher row that takes a command, tried in table order."""
    key = command.split("=", 1)[0] if "=" in command else ""
    if "screen" in key.lower():
        return "screen"
    for word in ["2d", "3d"]:
        if command == word:
            return word
    if key == "run":
        return "run"
    order = ["about", "minimize", "tree1", "tree2", "ontree", "offtree", "historyback", "historyforward",
             "showfavorite", "addtofavorite", "deletefromfavorite", "tesaurus", "contextmenu", "back", "forward",
             "html", "copyhtml", "printhtml", "tophtml", "nextchapter", "prevchapter", "findnext", "findtxtall",
             "findtxtlimit", "caseon", "caseoff", "bgsound", "standartwin", "options", "help", "unarc", "play",
             "stop", "pause", "stepforward", "stepback", "clip", "nextpic", "prevpic", "installfonts", "rungame",
             "delgame"]
    if command == "exit":
        return "exit"
    for word in order:
        if word in ("html", "clip"):
            if word in key:
                return word
        elif word in ("rungame", "delgame"):
            if key == word:
                return word
        elif word in EXACT:
            if command == word:
                return word
        elif word in command:
            return word
    if get_int(command, 0) >= 1:
        return "(screen number)"
    return None


def params(command):
    parts = command.split("=")
    if len(parts) == 1:
        return "", ""
    if len(parts) == 2:
        return parts[1], ""
    return "=".join(parts[1:-1]), parts[-1]


class TChecker:
    def __init__(self, demo):
        self.demo = demo
        self.problems = []
        self.missing_other = []
        self.carried = {}
        self.checked = 0

    def fail(self, text):
        self.problems.append(text)

    def picture(self, name, where, size=None):
        self.checked += 1
        if not name:
            self.fail(f"{where}: no picture named")
            return None
        got = self.demo.bmp_size(name)
        if got is None:
            self.fail(f"{where}: picture {name} is not a bundle member (or not a BMP)")
            return None
        if got[2] != 24:
            self.fail(f"{where}: {name} is {got[2]}-bit, not 24-bit")
        if size is not None and got[:2] != size:
            self.fail(f"{where}: {name} is {got[0]}x{got[1]}, its first picture {size[0]}x{size[1]}")
        return got[:2]

    def file(self, rel, where, owner, folder=False):
        self.checked += 1
        if not rel:
            self.fail(f"{where}: empty file name")
        elif not self.demo.has_file(rel, folder):
            self.missing_other.append(f"{where}: {rel} ({owner})")

    def sound(self, wav, where):
        if wav and wav != "no":
            self.file(wav, where, "media")

    def command(self, command, where, via):
        row = recognise(command)
        if row is None:
            self.fail(f"{where}: command {command!r} is recognised by no row")
            return
        self.carried.setdefault(row, set()).add(via)
        first, last = params(command)
        if row == "screen" and first:
            self.file(first, where, "pages")
        elif row == "html":
            self.file(first, where, "pages")
        elif row == "clip":
            self.file(first, where, "media")
            self.file(last, where, "pages")
        elif row == "rungame":
            self.file(first.split(".exe")[0] + ".exe", where, "media")
        elif row == "run":
            self.file(first, where, "media")

    def element_pictures(self, rec, keys, where):
        first = self.picture(rec.get(keys[0]), f"{where} {keys[0]}")
        for k in keys[1:]:
            self.picture(rec.get(k), f"{where} {k}", first)
        return first


RECESS = (15, 17, 20)  # the rim that the backgrounds draw around the areas other components fill


def framed(ck, picture, r, where):
    """Whether the background draws its rim exactly around the area r (left, top, right, bottom)."""
    left, top, right, bottom = r
    rim = [(left - 1, top - 1), (left - 1, top), (left, top - 1), (right, bottom), (right, bottom - 1),
           (right - 1, bottom)]
    inside = [(left, top), (right - 1, bottom - 1)]
    if any(ck.demo.pixel(picture, x, y) != RECESS for x, y in rim) or \
            any(ck.demo.pixel(picture, x, y) == RECESS for x, y in inside):
        ck.fail(f"{where}: the background {picture} does not frame {r}")


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def check_struct(ck, desc, out):
    h = desc["header"]
    for word in SECTIONS:
        if word not in h:
            ck.fail(f"Struct: header section {word} missing")
    ck.file(h.get("rolic", ""), "Struct rolic", "media")
    ck.file(h.get("background", ""), "Struct background", "media")
    ck.file(h.get("helpwin", {}).get("fn", ""), "Struct helpwin", "pages")
    if not ck.demo.has_member(h.get("icon", "")):
        ck.fail(f"Struct icon: {h.get('icon')} is not a bundle member")
    for song in h.get("bgsounddef", []):
        ck.file(song, "Struct bgsounddef", "media")
    if len(h.get("vertexmain", [])) < 3:
        ck.fail("Struct vertexmain: fewer than 3 points")
    for word in ("minimize", "close"):
        rec = h.get(word, {})
        ck.element_pictures(rec, ["fn1", "fn2", "fn3"], f"Struct {word}")
        ck.sound(rec.get("wav"), f"Struct {word}")
        ck.command(rec.get("go", ""), f"Struct {word}", "button")
    screens_out = []
    win = None
    for n in sorted(desc["screens"]):
        sc = desc["screens"][n]
        where = f"Struct screen {n}"
        win = ck.picture(sc["picture"], f"{where} background")
        rects = []
        els = []
        for kind, keys in (("buttons", ["fn1", "fn2", "fn3"]), ("switchone", ["fn1", "fn2", "fn3", "fn4"]),
                           ("switchgrp", ["fn1", "fn2", "fn3", "fn4"])):
            for rec in sc[kind]:
                w = f"{where} {kind[:-1] if kind == 'buttons' else kind} line {rec.get('line')}"
                size = ck.element_pictures(rec, keys, w)
                ck.sound(rec.get("wav"), w)
                for ckey, via in (("go", kind), ("goup", kind), ("godown", kind)):
                    if ckey in rec:
                        ck.command(rec[ckey], w, "switch" if kind != "buttons" else "button")
                if size is None:
                    continue
                r = (rec["vx"], rec["vy"], rec["vx"] + size[0], rec["vy"] + size[1])
                if win and (r[0] < 0 or r[1] < 0 or r[2] > win[0] or r[3] > win[1]):
                    ck.fail(f"{w}: {r} lies outside the window {win}")
                for other_w, other in rects:
                    if overlap(r, other) and not (r == other and "_screen" in other_w + w):
                        ck.fail(f"{w}: {r} overlaps {other_w} {other}")
                rects.append((w, r))
                el = {"kind": kind, "x": rec["vx"], "y": rec["vy"], "pictures": [rec[k] for k in keys],
                      "state": rec.get("state", False)}
                if kind == "buttons":
                    caption = rec.get("textcaption", "")
                    if caption.strip():
                        el["captions"] = [caption] * 3
                        el["rects"] = [[rec["texttx"], rec["textty"], rec["textbx"], rec["textby"]]] * 3
                        el["styles"] = [rec["textfontstyleup"], rec["textfontstylemv"], rec["textfontstyledn"]]
                        el["colors"] = [rec["textfontcolorup"], rec["textfontcolormv"], rec["textfontcolordn"]]
                elif kind == "switchone":
                    up = [rec["texttxup"], rec["texttyup"], rec["textbxup"], rec["textbyup"]]
                    dn = [rec["texttxdn"], rec["texttydn"], rec["textbxdn"], rec["textbydn"]]
                    el["captions"] = [rec["textcaptionup"]] * 2 + [rec["textcaptiondn"]] * 2
                    el["rects"] = [up, up, dn, dn]
                else:
                    r4 = [rec["texttx"], rec["textty"], rec["textbx"], rec["textby"]]
                    el["captions"] = [rec["textcaptionup"]] * 2 + [rec["textcaptiondn"]] * 2
                    el["rects"] = [r4] * 4
                if kind != "buttons":
                    el["styles"] = [rec["textfontstyleup"], rec["textfontstylemvup"], rec["textfontstylemvdn"],
                                    rec["textfontstyledn"]]
                    el["colors"] = [rec["textfontcolorup"], rec["textfontcolormvup"], rec["textfontcolormvdn"],
                                    rec["textfontcolordn"]]
                if "captions" in el:
                    el["font"] = rec["textfontname"]
                    el["size"] = rec["textfontsize"]
                    for rr in el["rects"]:
                        if rr[0] < 0 or rr[1] < 0 or rr[2] > size[0] or rr[3] > size[1]:
                            ck.fail(f"{w}: caption rectangle {rr} passes the picture {size}")
                els.append(el)
        pops = []
        for rec in sc["popups"]:
            w = f"{where} popup {rec['type']} line {rec['line']}"
            bg = ck.picture(rec["fnfon"], f"{w} fnfon")
            for k in ("fnbtnup", "fnbtnmove", "fnbtndown"):
                for item in rec[k]:
                    ck.picture(item.replace("/", "\\").split("\\")[-1], f"{w} {k}")
            if len(rec["caption"]) != len(rec["go"]):
                ck.fail(f"{w}: {len(rec['caption'])} captions, {len(rec['go'])} commands")
            for item in rec["go"]:
                key = item.split("=", 1)[0] if "=" in item else item
                if key in POPUP_OWN:
                    if key in ("html", "htmlpos"):
                        ck.file(params(item)[0], w, "pages")
                else:
                    ck.command(item, w, "popup item")
            if len(rec["vertex"]) > 1 and bg:
                item_h = ck.demo.bmp_size(rec["fnbtnup"][0].split("\\")[-1])
                if item_h:
                    need = 2 * (rec["ybtn"] if rec["ybtn"] != -1 else 5) + item_h[1] * len(rec["go"])
                    if need != bg[1]:
                        ck.fail(f"{w}: an outlined popup keeps its picture's height {bg[1]}, its items need {need}")
            pops.append({"number": rec["number"], "background": rec["fnfon"], "xbtn": rec["xbtn"],
                         "ybtn": rec["ybtn"], "items": [i.split("\\")[-1] for i in rec["fnbtnup"]],
                         "moves": [i.split("\\")[-1] for i in rec["fnbtnmove"]], "captions": rec["caption"],
                         "font": rec["fontup"], "size": rec["sizeup"], "colors": [rec["colorup"], rec["colormv"]],
                         "styles": [rec["styleup"], rec["stylemv"]]})
        areas = []
        for kind, recs in desc["flat"].items():
            for rec in recs:
                if rec["screen"] != n:
                    continue
                w = f"{where} {kind} line {rec['line']}"
                if kind == "_html":
                    ck.file(rec["fn"], w, "pages")
                elif kind == "_image":
                    ck.file(rec["dir"], w, "media", folder=True)
                if kind in ("_html", "_clip", "_image", "_path"):
                    r = (rec["vx"], rec["vy"], rec["vw"], rec["vh"])
                    framed(ck, sc["picture"], r, w)
                    for other_w, other in rects:
                        if overlap(r, other):
                            ck.fail(f"{w}: {r} overlaps {other_w} {other}")
                    rects.append((w, r))
                    areas.append({"kind": kind, "rect": list(r)})
                if kind == "_text":
                    areas.append({"kind": kind, "x": rec["vx"], "y": rec["vy"], "right": rec["vw"],
                                  "font": rec["font"], "size": rec["size"], "style": rec["style"],
                                  "color": rec["color"], "value": rec["value"] or f"[{rec['ident']}]",
                                  "number": rec["number"]})
        screens_out.append({"number": n, "background": sc["picture"], "elements": els, "areas": areas,
                            "popups": pops})
    for kind, table, recs in (("button", BUTTON_TEXT, [b for sc in desc["screens"].values() for b in sc["buttons"]]),
                              ("switchone", SWONE_TEXT, [b for sc in desc["screens"].values() for b in sc["switchone"]]),
                              ("switchgrp", SWGRP_TEXT, [b for sc in desc["screens"].values() for b in sc["switchgrp"]])):
        for key, _ in table:
            if not any(key in r for r in recs):
                ck.fail(f"Struct: no {kind} carries the text key {key}")
    out["find_fields"] = [(r["vx"], r["vy"], r["vw"], r["vh"]) for r in desc["flat"]["_findtxt"]]
    clip = desc["flat"]["_clip"]
    for rec in clip:
        if not any(h2["number"] == rec["html"] and h2["screen"] == rec["screen"] for h2 in desc["flat"]["_html"]):
            ck.fail(f"Struct _clip line {rec['line']}: no HTML area {rec['html']} on its screen")
    out["struct"] = screens_out


def check_dialog(ck, layouts, out):
    lays = []
    for n in sorted(layouts):
        lay = layouts[n]
        where = f"Dialog layout {n}"
        size = ck.picture(lay["picture"], f"{where} picture")
        if lay["text"] is None:
            ck.fail(f"{where}: no text area")
        els = []
        placed = []

        def place(w, rec, s):
            if s is None:
                return
            r = (rec["vx"], rec["vy"], rec["vx"] + s[0], rec["vy"] + s[1])
            for other_w, other in placed:
                if overlap(r, other):
                    ck.fail(f"{w}: {r} overlaps {other_w} {other}")
            placed.append((w, r))

        for rec in lay["buttons"]:
            w = f"{where} button line {rec['line']}"
            s = ck.element_pictures(rec, ["fn1", "fn2", "fn3"], w)
            place(w, rec, s)
            ck.sound(rec["wav"], w)
            if s and size and (rec["vx"] + s[0] > size[0] or rec["vy"] + s[1] > size[1]):
                ck.fail(f"{w}: passes the layout's picture")
            els.append({"kind": "buttons", "x": rec["vx"], "y": rec["vy"], "pictures": [rec["fn1"], rec["fn2"],
                        rec["fn3"]], "go": rec["go"]})
        for rec in lay["switches"]:
            w = f"{where} switch line {rec['line']}"
            s = ck.element_pictures(rec, ["fn1", "fn2", "fn3", "fn4"], w)
            place(w, rec, s)
            if s and (rec["textbx"] > s[0] or rec["textby"] > s[1]):
                ck.fail(f"{w}: caption rectangle passes the picture {s}")
            ck.sound(rec["wav"], w)
            if rec["go"] not in ("findtxtall", "findtxtcontents") and "findtxtlimit" not in rec["go"]:
                ck.fail(f"{w}: {rec['go']} would close the dialog")
            r4 = [rec["texttx"], rec["textty"], rec["textbx"], rec["textby"]]
            els.append({"kind": "switchgrp", "x": rec["vx"], "y": rec["vy"], "state": rec["state"],
                        "pictures": [rec["fn1"], rec["fn2"], rec["fn3"], rec["fn4"]],
                        "captions": [rec["textcaptionup"]] * 2 + [rec["textcaptiondn"]] * 2, "rects": [r4] * 4,
                        "font": rec["textfontname"], "size": rec["textfontsize"],
                        "styles": [rec["textfontstyleup"], rec["textfontstylemvup"], rec["textfontstylemvdn"],
                                   rec["textfontstyledn"]],
                        "colors": [rec["textfontcolorup"], rec["textfontcolormvup"], rec["textfontcolormvdn"],
                                   rec["textfontcolordn"]]})
        t = lay["text"] or {}
        lays.append({"number": n, "background": lay["picture"], "elements": els,
                     "text": {"x": t.get("vx"), "y": t.get("vy"), "right": t.get("vw"), "font": t.get("font"),
                              "size": t.get("size"), "style": t.get("style"), "color": t.get("color"),
                              "value": t.get("value")}})
    for rec in out.get("find_fields", []):
        if 2 in layouts:
            framed(ck, layouts[2]["picture"], rec, "Dialog layout 2 search field")
    if 2 in layouts:
        framed(ck, layouts[2]["picture"], (33, 75, 33 + (ck.demo.bmp_size("status_up.bmp") or (0, 0))[0],
                                            75 + (ck.demo.bmp_size("status_up.bmp") or (0, 0))[1]),
               "Dialog layout 2 progress bar")
        size = ck.demo.bmp_size(layouts[2]["picture"])
        bar = ck.demo.bmp_size("status_up.bmp")
        if size and bar and (33 + bar[0] > size[0] or 75 + bar[1] > 115):
            ck.fail("Dialog layout 2: the progress bar at (33, 75) does not fit above the 115-pixel line")
    out["dialog"] = lays


def check_about(ck, about, out):
    size = ck.picture(about["picture"], "About picture")
    if len(about["vertex"]) < 3:
        ck.fail("About: no outline")
    links = [t for t in about["texts"] if t["idenf"] == "url"]
    if not any("@" in t["value"] for t in links) or not any("?" in t["value"] for t in links):
        ck.fail("About: wants a link with \"@\" and one with \"?\"")
    for rec in about["buttons"]:
        w = f"About button line {rec['line']}"
        s = ck.element_pictures(rec, ["fn1", "fn2"], w)
        ck.sound(rec["wav"], w)
        if s and size and (rec["vx"] + s[0] > size[0] or rec["vy"] + s[1] > size[1]):
            ck.fail(f"{w}: passes the picture")
    out["about"] = {"background": about["picture"], "texts": about["texts"],
                    "buttons": [{"x": b["vx"], "y": b["vy"], "pictures": [b["fn1"], b["fn2"]]}
                                for b in about["buttons"]]}


def check_thesaurus(ck, tez, out):
    size = ck.picture(tez["picture"], "Tesaurus screen")
    if not ck.demo.has_member(tez["header"].get("icon", "")):
        ck.fail("Tesaurus icon is not a bundle member")
    els = []
    for rec in tez["buttons"]:
        w = f"Tesaurus button {rec.get('go')}"
        s = ck.element_pictures(rec, ["fn1", "fn2", "fn3"], w)
        ck.sound(rec.get("wav"), w)
        if s and size and (rec["vx"] + s[0] > size[0] or rec["vy"] + s[1] > size[1]):
            ck.fail(f"{w}: passes the window")
        els.append({"kind": "buttons", "x": rec["vx"], "y": rec["vy"],
                    "pictures": [rec["fn1"], rec["fn2"], rec["fn3"]]})
    for rec in tez["flat"]["_html"]:
        ck.file(rec["fn"], "Tesaurus _html", "pages")
    for k in ("_html", "_findtxt"):
        for r in tez["flat"][k]:
            framed(ck, tez["picture"], (r["vx"], r["vy"], r["vw"], r["vh"]), f"Tesaurus {k}")
    if not tez["flat"]["_findtxt"]:
        ck.fail("Tesaurus: no search field")
    areas = [{"kind": k, "rect": [r["vx"], r["vy"], r["vw"], r["vh"]]} for k in ("_html", "_findtxt")
             for r in tez["flat"][k]]
    areas += [{"kind": "_text", "x": r["vx"], "y": r["vy"], "right": r["vw"], "font": r["font"],
               "size": r["size"], "style": r["style"], "color": r["color"], "value": r["value"] or f"[{r['ident']}]"}
              for r in tez["flat"]["_text"]]
    out["thesaurus"] = {"background": tez["picture"], "elements": els, "areas": areas}


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--json"):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    run_dir, tool = os.path.abspath(argv[1]), argv[2]
    with tempfile.TemporaryDirectory() as work:
        demo = TDemo(run_dir, tool, work)
        ck = TChecker(demo)
        out = {"bundle": demo.extracted}
        try:
            check_struct(ck, read_struct(demo.decode("Struct.cfs", work)), out)
            check_dialog(ck, read_dialog(demo.decode("Dialog.cfs", work)), out)
            check_about(ck, read_about(demo.decode("About.cfs", work)), out)
            check_thesaurus(ck, read_thesaurus(demo.decode("Tesaurus.cfs", work)), out)
        except TFormatError as e:
            ck.fail(str(e))
        for fixed in ("status_up.bmp", "status_dn.bmp", "3d_bg.bmp", "icon.ico"):
            if not demo.has_member(fixed):
                ck.fail(f"bundle: {fixed} missing")
        if len(argv) == 5:
            out["bundle"] = demo.extracted
            keep = os.path.join(os.path.dirname(os.path.abspath(argv[4])), "bundle")
            subprocess.run([tool, "bundle", "extract", os.path.join(run_dir, "Mev.dhl"), keep], check=True,
                           capture_output=True)
            out["bundle"] = keep
            with open(argv[4], "w", encoding="utf-8") as f:
                json.dump(out, f, ensure_ascii=False, indent=1)

    print(f"{ck.checked} references checked")
    print("command words carried by the skin:")
    for word in COMMAND_WORDS:
        via = ", ".join(sorted(ck.carried.get(word, []))) or "-- left to links and keys"
        print(f"  {word:20s} {via}")
    if ck.missing_other:
        print("files of other owners not (yet) in the demo:")
        for m in ck.missing_other:
            print("  " + m)
    for p in ck.problems:
        print("PROBLEM: " + p)
    print(f"{len(ck.problems)} problems")
    return 1 if ck.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
