/*
 * Turns contents pages, sitemap files or a list of titled pages into flat lists of tree entries,
 * and writes such a list as text lines. The two readers of markup share one tag scanner: they
 * count the lists that stand open, take the depth from that count and resolve each link against
 * the folder they are given. The two builders work on paths and titles instead, one through a
 * temporary tree of folders, the other through sort keys. Titles and link texts pass through one
 * cleaning step, and a page's path or file name stands in when nothing is left.
 */
#include "contents_tree.h"

#include "data/text.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdlib>
#include <map>

namespace {

// A tag: its name in small letters, whether it closes, and its attributes' text.
struct RTag {
    std::string name;
    bool closing = false;
    std::string attributes;
};

// Reads the tag at html[i] == '<' and moves i past it; comments are passed over whole.
bool ReadTag(const std::string& html, std::size_t& i, RTag& tag)
{
    // An unclosed comment swallows the rest of the text. False means there is no tag to look at,
    // but i has moved on all the same, which keeps the callers' loops from standing still.
    if (html.compare(i, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", i + 4);
        i = end == std::string::npos ? html.size() : end + 3;
        return false;
    }
    const std::size_t end = html.find('>', i);
    if (end == std::string::npos) {
        i = html.size();
        return false;
    }
    std::size_t j = i + 1;
    tag.closing = j < end && html[j] == '/';
    if (tag.closing) ++j;
    std::size_t k = j;
    while (k < end && (std::isalnum(static_cast<unsigned char>(html[k])) || html[k] == ':')) ++k;
    // A name that is empty, as for a "<" followed by a blank, makes the function return false
    // after the text up to ">" has been passed over.
    tag.name = AsciiLower(std::string_view(html).substr(j, k - j));
    tag.attributes = html.substr(k, end - k);
    i = end + 1;
    return !tag.name.empty();
}

// The value of an attribute (name in small letters), quoted or not; empty when absent.
std::string Attribute(const std::string& attributes, const std::string& name)
{
    const std::string lower = AsciiLower(attributes);
    for (std::size_t at = lower.find(name); at != std::string::npos; at = lower.find(name, at + 1)) {
        // The name must start the text or follow a blank: in "data-href=x" the "href" follows "-",
        // so the search goes on.
        if (at > 0 && !std::isspace(static_cast<unsigned char>(lower[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i]))) ++i;
        if (i >= lower.size() || lower[i] != '=') continue;
        ++i;
        while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i]))) ++i;
        if (i >= lower.size()) return {};
        if (lower[i] == '"' || lower[i] == '\'') {
            // The place is found in the small-letter copy, but the value is cut from the original
            // and keeps its letter case. Without a closing quote it runs to the end of the text.
            const std::size_t end = lower.find(lower[i], i + 1);
            return attributes.substr(i + 1, (end == std::string::npos ? lower.size() : end) - i - 1);
        }
        std::size_t end = i;
        while (end < lower.size() && !std::isspace(static_cast<unsigned char>(lower[end]))) ++end;
        return attributes.substr(i, end - i);
    }
    return {};
}

bool IsList(const std::string& name) { return name == "ul" || name == "ol" || name == "dl"; }

std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both digits must be there: "%20" becomes a blank, while "100%" and "%zz" stay as they
        // are.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A link resolved against the folder: "a/b.htm#x", or empty for a link that names no page of
// the html folder.
std::string Resolve(const std::string& href, const std::string& folder, const std::string& selfPage)
{
    std::string link = TrimBlanks(PlainText(href));
    if (link.empty()) return {};
    // Both readers pass an empty selfPage, so a link to an anchor of the page itself yields no
    // entry.
    if (link.front() == '#') return selfPage.empty() ? std::string() : selfPage + link;
    const std::string lower = AsciiLower(link);
    // A colon before the first "/", "\" or "#" marks a scheme or a drive: "mailto:x" and
    // "c:\a.htm" are refused, "part/a:b.htm" is kept.
    const std::size_t colon = lower.find(':');
    if (colon != std::string::npos && lower.find_first_of("/\\#") > colon) return {};
    // Anchor and query are cut off before the decoding, so that a "%23" or "%3F" inside a file
    // name is not taken for their start.
    std::string anchor;
    if (const std::size_t hash = link.find('#'); hash != std::string::npos) {
        anchor = link.substr(hash);
        link.resize(hash);
    }
    if (const std::size_t query = link.find('?'); query != std::string::npos) link.resize(query);
    link = PercentDecoded(link);
    std::replace(link.begin(), link.end(), '\\', '/');
    // With the folder "a/b/" the link "../c.htm" is read as "a/b/../c.htm": a and b are pushed,
    // ".." takes b away, and the result is "a/c.htm". A ".." with nothing left to take away would
    // climb out of the html folder, so the whole link is refused.
    std::vector<std::string> pieces;
    const std::string full = link.front() == '/' ? link.substr(1) : folder + link;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string piece = full.substr(start, end - start);
        if (piece == "..") {
            if (pieces.empty()) return {};
            pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = end + 1;
    }
    if (pieces.empty()) return {};
    std::string page;
    for (const std::string& piece : pieces) page += (page.empty() ? "" : "/") + piece;
    return page + anchor;
}

void AppendCodePoint(std::string& out, unsigned long u)
{
    // Zero, a number past 0x10FFFF, a character the code page lacks and 0x98, which Windows-1251
    // leaves unassigned, all end as "?".
    const int b = u > 0x10FFFF ? -1 : cp1251::FromUnicode(static_cast<char32_t>(u));
    out += (b > 0 && b != 0x98) ? static_cast<char>(b) : '?';
}

std::string CleanCaption(const std::string& text)
{
    std::string caption = TrimBlanks(PlainText(text));
    // In a tree line ";" parts the page from the caption, so a caption must not hold one.
    for (char& c : caption)
        if (c == ';') c = ',';
    return caption;
}

// Windows-1251 letters as an alphabet orders them: small letters, ё right after е.
std::u16string SortKey(const std::string& caption)
{
    std::u16string key;
    for (const char c : LocaleLower(caption)) {
        const auto b = static_cast<unsigned char>(c);
        // Doubling leaves the odd numbers free: е is 229 and gives 458, ж is 230 and gives 460,
        // and ё, whose own byte lies far from both, gets 459.
        key += static_cast<char16_t>(b == 0xB8 ? 0xE5 * 2 + 1 : b * 2);
    }
    return key;
}

} // namespace

std::string PlainText(const std::string& html)
{
    static const std::map<std::string, unsigned long> kEntities = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '},
        {"laquo", 0xAB}, {"raquo", 0xBB}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"copy", 0xA9},
    };
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < html.size(); ++i) {
        const char c = html[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xA0') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) out += ' ';
        blank = false;
        // The ";" must stand within ten characters, so that a plain "&" does not reach for one far
        // off in the sentence. What is not recognised falls through, and the "&" stays as text.
        const std::size_t semi = c == '&' ? html.find(';', i) : std::string::npos;
        if (semi != std::string::npos && semi - i <= 10) {
            const std::string name = html.substr(i + 1, semi - i - 1);
            if (name.size() > 1 && name[0] == '#') {
                const bool hex = name[1] == 'x' || name[1] == 'X';
                char* end = nullptr;
                const unsigned long u = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
                // The number counts only when it was read up to its last character: "&#1044;" and
                // "&#x414;" both give U+0414, while "&#12z;" stops at the z and stays text.
                if (end && *end == '\0') {
                    if (u == 0xA0) blank = true;
                    else AppendCodePoint(out, u);
                    i = semi;
                    continue;
                }
            } else if (const auto it = kEntities.find(AsciiLower(name)); it != kEntities.end()) {
                if (it->second == ' ') blank = true;
                else AppendCodePoint(out, it->second);
                i = semi;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::vector<RTreeEntry> TreeFromLists(const std::string& html, const std::string& folder)
{
    std::vector<RTreeEntry> entries;
    // How many lists stand open here. An entry's depth is one less, so the outermost list gives 0.
    int lists = 0;
    bool inLink = false;
    std::string linkPage;
    std::string linkText;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            const std::size_t next = html.find('<', i);
            const std::size_t end = next == std::string::npos ? html.size() : next;
            if (inLink) linkText += html.substr(i, end - i);
            i = end;
            continue;
        }
        RTag tag;
        if (!ReadTag(html, i, tag)) continue;
        if (IsList(tag.name)) {
            // A stray closing tag must not take the count below zero, or the lists after it would
            // come out too shallow.
            lists = std::max(0, lists + (tag.closing ? -1 : 1));
        } else if (tag.name == "a" && !tag.closing) {
            // A link that was never closed is dropped when the next one begins. One without a
            // usable href collects no text, and its closing tag adds nothing.
            inLink = false;
            if (lists == 0) continue;
            linkPage = Resolve(Attribute(tag.attributes, "href"), folder, {});
            linkText.clear();
            inLink = !linkPage.empty();
        } else if (tag.name == "a" && inLink) {
            inLink = false;
            std::string caption = CleanCaption(linkText);
            // A link around a picture alone has no text; its page path keeps it visible in the
            // tree.
            if (caption.empty()) caption = linkPage;
            entries.push_back({lists - 1, linkPage, caption});
        } else if (inLink && (tag.name == "br" || tag.name == "p")) {
            linkText += ' ';
        }
    }
    return entries;
}

std::vector<RTreeEntry> TreeFromSitemap(const std::string& sitemap, const std::string& folder)
{
    std::vector<RTreeEntry> entries;
    int lists = 0;
    bool inObject = false;
    std::string name;
    std::string local;
    for (std::size_t i = 0; i < sitemap.size();) {
        if (sitemap[i] != '<') {
            ++i;
            continue;
        }
        RTag tag;
        if (!ReadTag(sitemap, i, tag)) continue;
        if (IsList(tag.name)) {
            lists = std::max(0, lists + (tag.closing ? -1 : 1));
        } else if (tag.name == "object" && !tag.closing) {
            inObject = AsciiLower(Attribute(tag.attributes, "type")) == "text/sitemap" && lists > 0;
            name.clear();
            local.clear();
        } else if (tag.name == "param" && inObject) {
            const std::string key = AsciiLower(Attribute(tag.attributes, "name"));
            // The first Name and the first Local of an object win.
            if (key == "name" && name.empty()) name = Attribute(tag.attributes, "value");
            else if (key == "local" && local.empty()) local = Attribute(tag.attributes, "value");
        } else if (tag.name == "object" && tag.closing && inObject) {
            inObject = false;
            const std::string page = Resolve(local, folder, {});
            // An object without a usable page gives no entry, while those nested below it keep the
            // depth of their own lists.
            if (page.empty()) continue;
            std::string caption = CleanCaption(name);
            if (caption.empty()) caption = page;
            entries.push_back({lists - 1, page, caption});
        }
    }
    return entries;
}

std::vector<RTreeEntry> TreeFromFolders(const std::vector<RTitledPage>& pages)
{
    // The folders below hold pointers into this copy, so it must not change once they are filled.
    // Sorting it first also puts the pages of each folder in path order.
    std::vector<RTitledPage> sorted = pages;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    // A folder's own pages come before its subfolders, as a reader expects the overview first.
    struct RFolder {
        std::vector<const RTitledPage*> pages;
        std::map<std::string, RFolder> folders;
    };
    RFolder root;
    for (const RTitledPage& page : sorted) {
        RFolder* at = &root;
        std::size_t start = 0;
        // "a/b/c.htm" goes down to folder a, then b, making each on first use, and leaves the page
        // in b.
        for (std::size_t slash = page.path.find('/'); slash != std::string::npos;
             slash = page.path.find('/', start)) {
            at = &at->folders[page.path.substr(start, slash - start)];
            start = slash + 1;
        }
        at->pages.push_back(&page);
    }
    std::vector<RTreeEntry> entries;
    auto caption = [](const RTitledPage& p) {
        const std::string title = CleanCaption(p.title);
        // Without a "/" rfind gives npos, and npos + 1 is 0, so the whole path is the name.
        return title.empty() ? p.path.substr(p.path.rfind('/') + 1) : title;
    };
    auto isIndex = [](const RTitledPage& p) {
        const std::string name = AsciiLower(p.path.substr(p.path.rfind('/') + 1));
        return name == "index.htm" || name == "index.html" || name == "default.htm" || name == "default.html";
    };
    // Looks for an index page of the folder itself, then takes its first page, then the first one
    // its subfolders offer in name order.
    std::function<const RTitledPage*(const RFolder&)> firstPage = [&](const RFolder& f) -> const RTitledPage* {
        for (const RTitledPage* p : f.pages)
            if (isIndex(*p)) return p;
        if (!f.pages.empty()) return f.pages.front();
        for (const auto& [name, sub] : f.folders)
            if (const RTitledPage* p = firstPage(sub)) return p;
        return nullptr;
    };
    // shown is the page that already stands as the folder's own entry and is left out below it.
    // The root has no entry of its own, so its index page is listed like the others.
    std::function<void(const RFolder&, int, const RTitledPage*)> walk = [&](const RFolder& f, int depth,
                                                                             const RTitledPage* shown) {
        for (const RTitledPage* p : f.pages)
            if (p != shown) entries.push_back({depth, p->path, caption(*p)});
        for (const auto& [name, sub] : f.folders) {
            // The page found may lie deeper than sub: if engine holds only parts/index.htm, that
            // page is an index, but not that of engine. Hence the search in sub.pages below:
            // engine goes by its folder name, and parts by the title of the index page.
            const RTitledPage* head = firstPage(sub);
            if (!head) continue;
            // A folder's index page stands for the folder; without one the folder is named and
            // leads to its first page, which is listed under it as well.
            const bool index = isIndex(*head) &&
                               std::find(sub.pages.begin(), sub.pages.end(), head) != sub.pages.end();
            entries.push_back({depth, head->path, index ? caption(*head) : CleanCaption(name)});
            walk(sub, depth + 1, index ? head : nullptr);
        }
    };
    walk(root, 0, nullptr);
    return entries;
}

std::vector<RTreeEntry> AlphabeticalTree(const std::vector<RTitledPage>& pages)
{
    std::vector<std::pair<std::u16string, RTreeEntry>> keyed;
    for (const RTitledPage& p : pages) {
        std::string caption = CleanCaption(p.title);
        if (caption.empty()) caption = p.path.substr(p.path.rfind('/') + 1);
        keyed.push_back({SortKey(caption), {0, p.path, caption}});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        // Equal titles fall back on the path, so the order does not depend on that of the input.
        return a.first != b.first ? a.first < b.first : a.second.page < b.second.page;
    });
    std::vector<RTreeEntry> entries;
    for (auto& k : keyed) entries.push_back(std::move(k.second));
    return entries;
}

std::vector<std::string> TreeLines(const std::vector<RTreeEntry>& entries)
{
    std::vector<std::string> lines;
    for (const RTreeEntry& e : entries) {
        std::string page = "html\\" + e.page;
        std::replace(page.begin(), page.end(), '/', '\\');
        std::string caption = e.caption;
        for (char& c : caption) {
            // Entries need not have come through CleanCaption. A line end left in would split one
            // entry into two lines.
            if (c == ';') c = ',';
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        }
        // Depth 1, "engine/pistons.htm#rings" and "Rings" give a tab and
        // "html\engine\pistons.htm#rings;Rings". A negative depth counts as 0, since as a size it
        // would be huge.
        lines.push_back(std::string(static_cast<std::size_t>(std::max(0, e.depth)), '\t') + page + ";" + caption);
    }
    return lines;
}
