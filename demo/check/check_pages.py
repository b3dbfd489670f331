#!/usr/bin/env python3
"""Checks the built demo manual's pages, trees and index files without a browser.

usage: check_pages.py BUILD_DIR [--report]

BUILD_DIR is a build folder after `ninja demo` (it holds demo/Demo and tools/manual-tool).
Every page under Demo/run and Demo/man is parsed: its structure must be that of an HTML 4 page
(document type, head with a title, body or frame set, balanced elements, pictures with alt
texts), and every local link, picture, style sheet and frame must name a file of the demo,
matched without regard to letter case, as the viewer matches it; anchors must exist in the
pages they point into. The link schemes and the commands that links carry are listed with
--report. The trees are decoded with manual-tool and read line by line (depth by leading tabs,
page and caption each ended by ";"); files.idx must list every page below run/html, the
container must hold every page, and tezaurus.idx must name existing thesaurus pages whose
headwords are marked "~ ".
"""

import html.parser
import os
import re
import subprocess
import sys
from collections import defaultdict

PAGE_EXT = (".htm", ".html")
TEXT_EXT = (".txt", ".inf", ".diz")
PICTURE_EXT = (".bmp", ".gif", ".jpg", ".jpeg")
VOID = {"area", "base", "br", "col", "frame", "hr", "img", "input", "link", "meta", "param", "basefont", "isindex"}
OPTIONAL_END = {"p", "li", "dt", "dd", "tr", "td", "th", "option", "thead", "tbody", "tfoot", "colgroup"}
# The open elements that a new element ends implicitly (HTML 4's optional end tags).
IMPLIED_END = {"p": {"p"}, "li": {"li", "p"}, "dt": {"dt", "dd", "p"}, "dd": {"dt", "dd", "p"},
               "tr": {"tr", "td", "th", "p"}, "td": {"td", "th", "p"}, "th": {"td", "th", "p"},
               "option": {"option"}}
BLOCK = {"h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "table", "div", "pre", "form", "hr", "blockquote",
         "center", "address"}
# Commands of the dispatcher that a link can reach through rungame:/delgame:, in the order the
# dispatcher tries them: (word, how it is matched).
CARRIED = [("screen", "key"), ("tree1", "contains"), ("tree2", "contains"), ("ontree", "contains"),
           ("offtree", "contains"), ("contextmenu", "contains"), ("html", "key"), ("findnext", "contains"),
           ("findtxtall", "contains"), ("findtxtlimit", "contains"), ("clip", "key"), ("rungame", "keyequals"),
           ("delgame", "keyequals")]

problems = []


def problem(where, text):
    problems.append(f"{where}: {text}")


class Folder:
    """Case-blind lookup of paths below a root, as the viewer's path layer does it."""

    def __init__(self, root):
        self.root = os.path.realpath(root)

    def resolve(self, base, relative):
        """The native path that `relative` (Windows or URL form) names from folder `base`, or None."""
        pieces = [p for p in re.split(r"[\\/]", relative) if p not in ("", ".")]
        current = base
        for piece in pieces:
            if piece == "..":
                if os.path.realpath(current) == self.root:
                    return None
                current = os.path.dirname(current)
                continue
            if not os.path.isdir(current):
                return None
            exact = os.path.join(current, piece)
            if os.path.exists(exact):
                current = exact
                continue
            match = [n for n in sorted(os.listdir(current)) if n.lower() == piece.lower()]
            if not match:
                return None
            current = os.path.join(current, match[0])
        return current if os.path.exists(current) else None


def decode_page(raw):
    head = raw[:4096].lower()
    if raw.startswith(b"\xef\xbb\xbf") or re.search(rb"charset\s*=\s*[\"']?utf-?8", head):
        return raw.decode("utf-8"), "utf-8"
    return raw.decode("cp1251"), "windows-1251"


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.doctype = ""
        self.stack = []
        self.unbalanced = []
        self.tags = []  # (tag, attrs dict)
        self.title = ""
        self.in_title = False
        self.anchors = set()
        self.selects = set()
        self.text = []

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        a = {k.lower(): (v if v is not None else "") for k, v in attrs}
        self.tags.append((tag, a))
        if tag == "a" and "name" in a:
            self.anchors.add(a["name"])
        if "id" in a:
            self.anchors.add(a["id"])
        if tag == "select" and "name" in a:
            self.selects.add(a["name"].lower())
        if tag == "title":
            self.in_title = True
        if tag in VOID:
            return
        ends = IMPLIED_END.get(tag, {"p"} if tag in BLOCK else set())
        while self.stack and self.stack[-1] in ends:
            self.stack.pop()
        self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID and self.stack and self.stack[-1] == tag:
            self.stack.pop()

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if tag in VOID:
            return
        if tag in self.stack:
            while self.stack and self.stack[-1] != tag:
                dropped = self.stack.pop()
                if dropped not in OPTIONAL_END:
                    self.unbalanced.append(f"<{dropped}> closed by </{tag}>")
            self.stack.pop()
        else:
            self.unbalanced.append(f"</{tag}> without <{tag}>")

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        self.text.append(data)


def classify_carried(command):
    """The dispatcher's command word that a command string reaches, as the table's order picks it."""
    key = command.split("=", 1)[0] if "=" in command else ""
    for word, how in CARRIED:
        if how == "key" and word in key.lower():
            return word
        if how == "contains" and word in command:
            return word
        if how == "keyequals" and key == word:
            return word
    digits = re.search(r"-?\d+", command)
    if digits:
        return "screen number " + digits.group(0)
    return None


def first_last(command):
    parts = command.split("=")
    if len(parts) == 2:
        return parts[1], ""
    if len(parts) > 2:
        return "=".join(parts[1:-1]), parts[-1]
    return "", ""


class Demo:
    def __init__(self, build):
        self.build = build
        self.disc = os.path.join(build, "demo")
        self.data = os.path.join(self.disc, "Demo")
        self.run = os.path.join(self.data, "run")
        self.tool = os.path.join(build, "tools", "manual-tool")
        self.folder = Folder(self.disc)
        self.pages = {}  # native path -> PageParser
        self.schemes = defaultdict(set)  # scheme -> set of pages
        self.commands = defaultdict(set)  # command word -> set of (page, link)

    def rel(self, path):
        return os.path.relpath(path, self.data).replace(os.sep, "\\")

    def page(self, path):
        if path not in self.pages:
            with open(path, "rb") as f:
                raw = f.read()
            text, _ = decode_page(raw)
            parser = PageParser()
            parser.feed(text)
            parser.close()
            self.pages[path] = parser
        return self.pages[path]

    def target(self, where, base, link, anchor_needed=True):
        """Checks a local link or reference; returns the native file or None."""
        path, _, anchor = link.partition("#")
        path = path.split("?", 1)[0]
        if not path:
            found = None
        elif re.match(r"^[a-zA-Z]:[\\/]", path):
            # Another drive is looked up on the drive the program runs from: the disc's root.
            found = self.folder.resolve(self.disc, path[3:])
        else:
            found = self.folder.resolve(base, path)
        if path and not found:
            problem(where, f"'{link}' names no file of the demo")
            return None
        if anchor and anchor_needed:
            if found and found.lower().endswith(PAGE_EXT) and anchor not in self.page(found).anchors:
                problem(where, f"'{link}': no anchor '{anchor}' in {self.rel(found)}")
        return found

    def check_page(self, path):
        where = self.rel(path)
        p = self.page(path)
        base = os.path.dirname(path)
        if "html" not in p.doctype.lower() or "4.01" not in p.doctype:
            problem(where, "no HTML 4.01 document type")
        names = [t for t, _ in p.tags]
        for needed in ("html", "head", "title"):
            if needed not in names:
                problem(where, f"no <{needed}>")
        if "body" not in names and "frameset" not in names:
            problem(where, "neither <body> nor <frameset>")
        if not p.title.strip():
            problem(where, "empty title")
        for item in p.unbalanced:
            problem(where, item)
        for tag in p.stack:
            if tag not in OPTIONAL_END:
                problem(where, f"<{tag}> never closed")
        for tag, a in p.tags:
            if tag == "img":
                if "alt" not in a:
                    problem(where, f"<img src='{a.get('src')}'> without alt")
                self.target(where, base, a.get("src", ""))
                self.schemes["<img>"].add(where)
            elif tag == "link" and a.get("rel", "").lower() == "stylesheet":
                self.target(where, base, a.get("href", ""))
                self.schemes["style sheet"].add(where)
            elif tag == "frame":
                self.target(where, base, a.get("src", ""))
                self.schemes["frame set"].add(where)
            elif tag == "style":
                self.schemes["<style>"].add(where)
            elif tag == "select":
                self.schemes["<select>"].add(where)
            elif tag == "a" and "href" in a:
                self.check_link(where, base, a["href"], a.get("target", ""), p)

    def check_link(self, where, base, link, target, page):
        low = link.lower()
        if target.lower() == "_blank":
            self.schemes["target _blank"].add(where)
            found = self.target(where, base, link)
            if found:
                self.schemes["_blank to " + ("page" if found.lower().endswith(PAGE_EXT) else
                                             "picture" if found.lower().endswith(PICTURE_EXT + (".png",)) else
                                             "text" if found.lower().endswith(TEXT_EXT) else "file")].add(where)
            return
        if target:
            self.schemes[f"target {target}"].add(where)
        for scheme in ("http:", "https:", "mailto:"):
            if scheme in low:
                self.schemes[scheme].add(where)
                return
        if "printhtml:" in low:
            self.schemes["printhtml:"].add(where)
            self.target(where, base, link[low.index("printhtml:") + 10:])
            return
        if "copy:" in low:
            self.schemes["copy:"].add(where)
            self.target(where, base, link[5:])
            return
        if "copylist:" in low:
            self.schemes["copylist:"].add(where)
            if link[9:].lower() not in page.selects:
                problem(where, f"'{link}': no drop-down list named '{link[9:]}' on the page")
            return
        for scheme in ("rungame:", "delgame:"):
            if scheme in low:
                self.schemes[scheme].add(where)
                command = link[:7] + link[8:]
                word = classify_carried(command)
                if word is None:
                    problem(where, f"'{link}' carries no command the dispatcher knows")
                    return
                self.commands[word].add((where, link))
                first, last = first_last(command)
                if word == "rungame" and first:
                    self.target(where, self.run, first)
                if word in ("html", "screen") and first:
                    self.target(where, self.run, first)
                if word == "clip":
                    self.target(where, self.run, first)
                    self.target(where, self.run, last)
                if word in ("rungame", "delgame") and not (last or first):
                    problem(where, f"'{link}' names no game")
                return
        if link.startswith("#"):
            self.schemes["#anchor"].add(where)
            if link[1:] not in page.anchors:
                problem(where, f"'{link}': no such anchor on the page")
            return
        if re.match(r"^[a-zA-Z]:[\\/]", link):
            self.schemes["other drive"].add(where)
        found = self.target(where, base, link)
        ext = os.path.splitext(link.partition("#")[0])[1].lower()
        if "#" in link:
            self.schemes["page#anchor"].add(where)
        if ext in PAGE_EXT:
            self.schemes[ext].add(where)
        elif ext in TEXT_EXT or ext in PICTURE_EXT or ext in (".zip", ".rar", ".wav", ".exe"):
            self.schemes[ext].add(where)
        elif found:
            self.schemes["other file (shell open): " + ext].add(where)

    def all_pages(self):
        found = []
        for top in (self.run, os.path.join(self.data, "man")):
            for folder, _, files in os.walk(top):
                for name in sorted(files):
                    if name.lower().endswith(PAGE_EXT):
                        found.append(os.path.join(folder, name))
        return sorted(found)

    def tool_out(self, *args):
        return subprocess.run([self.tool, *args], check=True, capture_output=True).stdout

    def check_files_idx(self):
        raw = open(os.path.join(self.run, "files.idx"), "rb").read().decode("cp1251")
        lines = [l for l in raw.replace("\n", "").split("\r")]
        listed = {}
        for n, line in enumerate(lines, 1):
            path, sep, title = line.partition("#:#")
            if not sep or not path.strip() or not title:
                problem("files.idx", f"line {n} is not 'path#:#title': {line!r}")
                continue
            listed[path.strip().lower()] = title
        html_root = os.path.join(self.run, "html")
        pages = [p for p in self.all_pages() if p.startswith(html_root + os.sep)]
        for path in pages:
            key = os.path.relpath(path, self.run).replace(os.sep, "\\").lower()
            if key not in listed:
                problem("files.idx", f"does not list {key}")
            elif " ".join(self.page(path).title.split()) != listed[key]:
                problem("files.idx", f"{key}: title {listed[key]!r} differs from the page's")
        for key in listed:
            if not self.folder.resolve(self.run, key):
                problem("files.idx", f"lists {key}, which does not exist")
        return len(listed), len(pages)

    def check_container(self):
        names = {n.strip().lower() for n in self.tool_out("pack", "list", os.path.join(self.run, "interface.dat"))
                 .decode("utf-8").splitlines() if n.strip()}
        missing = 0
        for folder in ("html", "help", "tezaurus"):
            for base, _, files in os.walk(os.path.join(self.run, folder)):
                for name in files:
                    key = os.path.relpath(os.path.join(base, name), self.data).replace(os.sep, "\\").lower()
                    if key not in names:
                        missing += 1
                        problem("interface.dat", f"does not hold {key}")
        man = any(n.startswith("man\\") for n in names)
        return len(names), missing, man

    def check_tree(self, member):
        coded = self.tool_out("bundle", "cat", os.path.join(self.run, "Mev.dhl"), member)
        tmp = os.path.join(self.build, "demo", "." + member)
        with open(tmp, "wb") as f:
            f.write(coded)
        lines = self.tool_out("cfs", "decode", tmp).decode("utf-8").split("\n")
        os.remove(tmp)
        entries = []
        stats = defaultdict(int)
        seen = defaultdict(int)
        for n, line in enumerate(lines, 1):
            if not line.strip():
                continue
            depth = len(line) - len(line.lstrip("\t"))
            rest = line[depth:]
            page, _, rest = rest.partition(";")
            caption = rest.split(";", 1)[0].strip()
            page = page.strip()
            where = f"{member} line {n}"
            if entries and depth > entries[-1][0] + 1:
                problem(where, f"depth {depth} after depth {entries[-1][0]}")
            if not entries and depth:
                problem(where, "the first entry is not at the top level")
            if not page or not caption:
                problem(where, "an entry without page or caption")
            entries.append((depth, page, caption))
            path = page.partition("#")[0]
            if "#" in page:
                stats["with anchor"] += 1
            if "\\" in path or "/" in path:
                stats["with folder"] += 1
            else:
                stats["bare file name"] += 1
            seen[path.lower()] += 1
            self.target(where, self.run, page)
        stats["entries"] = len(entries)
        stats["pages repeated"] = sum(1 for c in seen.values() if c > 1)
        stats["top level"] = sum(1 for e in entries if e[0] == 0)
        stats["deepest"] = max(e[0] for e in entries) if entries else 0
        return entries, dict(stats)

    def check_thesaurus(self):
        raw = open(os.path.join(self.run, "tezaurus.idx"), "rb").read()
        if b"\r" not in raw:
            problem("tezaurus.idx", "no CR line ends: the viewer would read one single line")
        lines = [l for l in raw.decode("cp1251").replace("\n", "").split("\r") if l]
        if not lines or "~" not in lines[0]:
            problem("tezaurus.idx", "the first line holds no '~'")
            return 0
        for n, line in enumerate(lines, 1):
            term, sep, target = line.partition("~")
            if not sep:
                problem("tezaurus.idx", f"line {n} has no '~'")
                continue
            found = self.target(f"tezaurus.idx line {n}", self.run, target.strip())
            if found and n > 1:
                text = "".join(self.page(found).text)
                if "~ " + term.strip() not in text:
                    problem("tezaurus.idx", f"line {n}: no headword '~ {term.strip()}' in {self.rel(found)}")
        return len(lines)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    demo = Demo(os.path.abspath(sys.argv[1]))
    pages = demo.all_pages()
    for path in pages:
        demo.check_page(path)
    text_pages = [os.path.join(b, n) for b, _, fs in os.walk(demo.run) for n in fs if n.lower().endswith(TEXT_EXT)]
    for path in text_pages:
        try:
            open(path, "rb").read().decode("cp1251")
        except UnicodeDecodeError:
            problem(demo.rel(path), "is not Windows-1251 text")
    listed, html_pages = demo.check_files_idx()
    packed, missing, man_packed = demo.check_container()
    trees = {m: demo.check_tree(m) for m in ("tree1.cfs", "tree2.cfs")}
    terms = demo.check_thesaurus()

    print(f"pages parsed: {len(pages)} (below run\\html: {html_pages}); plain-text pages: {len(text_pages)}")
    print(f"files.idx: {listed} pages listed; interface.dat: {packed} files, {missing} missing; "
          f"man\\ in the container: {'yes' if man_packed else 'no'}")
    for member, (_, stats) in trees.items():
        print(f"{member}: " + ", ".join(f"{k} {v}" for k, v in sorted(stats.items())))
    print(f"tezaurus.idx: {terms} lines")
    if "--report" in sys.argv:
        print("\nlink schemes and references, with the pages that carry them:")
        for scheme in sorted(demo.schemes):
            print(f"  {scheme}: {', '.join(sorted(demo.schemes[scheme]))}")
        print("\ncommands carried by links:")
        for word in sorted(demo.commands):
            print(f"  {word}: " + "; ".join(f"{link} ({page})" for page, link in sorted(demo.commands[word])))
    if problems:
        print(f"\n{len(problems)} problem(s):")
        for item in problems:
            print("  " + item)
        return 1
    print("\nall checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
