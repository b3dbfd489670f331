// Lists what the demo manual carries: every command word of the dispatcher's table (from its
// buttons, switches, popup items, keys and links) and every kind of link a page may hold.

#include "screen/command_table.h"
#include "screen/screen_description.h"
#include "data/paths.h"
#include "data/text.h"

#include "common/manual_description.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

namespace fs = std::filesystem;

namespace {

// The build defines DEMO_RUN_DIR as the run folder of the demo manual.
const std::string kRunDir = DEMO_RUN_DIR;

// Commands the main window's keys issue on their own.
const std::vector<std::string> kKeyCommands = {"prevchapter", "nextchapter", "1", "help"};

// Collects the commands of all screens into one flat list. Elements without a command add an empty
// string, which the coverage test drops.
std::vector<std::string> ElementCommands(const TScreenDescription& desc)
{
    std::vector<std::string> commands = {desc.MinimizeBtn.go, desc.CloseBtn.go};
    for (const auto& screen : desc.BtnList)
        for (const auto& b : screen) commands.push_back(b.go);
    for (const auto& screen : desc.SwthOneList)
        for (const auto& s : screen) {
            // This kind of switch has a command for each of its two directions, while a switch of
            // a group has just one.
            commands.push_back(s.goup);
            commands.push_back(s.godown);
        }
    for (const auto& screen : desc.SwthGrpList)
        for (const auto& s : screen) commands.push_back(s.go);
    // A popup keeps its commands as a list, which is appended whole.
    for (const auto& screen : desc.PopupList)
        for (const auto& p : screen) commands.insert(commands.end(), p.go.begin(), p.go.end());
    return commands;
}

// One anchor of a page. The href keeps its case because game commands are cut from it; the target
// is lowered for comparing and stays empty when the tag has none.
struct RLink {
    std::string href;   // Windows-1251, as written
    std::string target; // lower-cased
};

// The links of every page below the run folder.
std::vector<RLink> PageLinks()
{
    std::vector<RLink> links;
    // The white space after "a" keeps tags such as <abbr> out. A tag may run over several lines.
    const std::regex anchor(R"(<a\s[^>]*>)", std::regex::icase);
    // An href counts only in quotes, single or double; a target may also stand bare.
    const std::regex href(R"(href\s*=\s*["']([^"']*)["'])", std::regex::icase);
    const std::regex target(R"(target\s*=\s*["']?([^"'\s>]*))", std::regex::icase);
    for (const auto& entry : fs::recursive_directory_iterator(kRunDir)) {
        const std::string ext = AsciiLower(entry.path().extension().string());
        // The extension is compared in lower case, so PAGE.HTM is read too.
        if (!entry.is_regular_file() || (ext != ".htm" && ext != ".html")) continue;
        const std::string text = ReadNativeFile(entry.path().string());
        for (std::sregex_iterator it(text.begin(), text.end(), anchor), end; it != end; ++it) {
            // A named copy is needed, as the matches h and t point into it.
            const std::string tag = it->str();
            std::smatch h, t;
            // An anchor that only names a place has no href and is no link.
            if (!std::regex_search(tag, h, href)) continue;
            RLink link{h[1].str(), {}};
            if (std::regex_search(tag, t, target)) link.target = AsciiLower(t[1].str());
            links.push_back(link);
        }
    }
    return links;
}

// The kind of a link, in the order the link handler tries them.
std::string LinkKind(const RLink& link)
{
    const std::string l = LocaleLower(link.href);
    // The target outranks the address: an http: link that opens in "_blank" counts as "_blank", so
    // the manual needs another one for "http:".
    if (link.target == "_blank") return "_blank";
    // The scheme may stand anywhere in the address, not just at its start.
    for (const char* scheme : {"http:", "mailto:", "printhtml:", "copylist:", "copy:", "rungame:", "delgame:"})
        if (l.find(scheme) != std::string::npos) return scheme;
    if (l.starts_with("#")) return "#anchor";
    // The fragment is cut off before the extension is taken: "a.htm#top" gives "a.htm" and then
    // ".htm".
    const std::string path = l.substr(0, l.find('#'));
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    // A search within the extension, so ".html" also counts as "page .htm".
    for (const char* page : {".htm", ".txt", ".inf", ".diz", ".bmp", ".gif", ".jpg", ".jpeg"})
        if (ext.find(page) != std::string::npos) return std::string("page ") + page;
    for (const char* file : {".zip", ".rar", ".wav", ".exe", ".com"})
        if (ext.find(file) != std::string::npos) return std::string("file ") + file;
    // Reached by unlisted extensions and by names without a dot.
    return "file (other)";
}

} // namespace

TEST(DemoCoverage, EveryCommandWordIsCarried)
{
    // Must come first, since ReadManualDescription finds the bundle through ExeDir.
    InitSharedPathsFrom(kRunDir);
    const TScreenDescription desc = ReadManualDescription();
    std::map<TCommandRow, std::vector<std::string>> carried;
    bool exitCarried = false;
    // Files a command under the table row the dispatcher's own recogniser gives it, with its
    // source for the printout. "exit" is also noted by name, apart from the row check.
    auto take = [&](const std::string& command, const char* source) {
        if (command.empty()) return;
        if (command == "exit") exitCarried = true;
        carried[RecogniseCommand(command).row].push_back(std::string(source) + " " + Cp1251ToUtf8(command));
    };
    for (const auto& c : ElementCommands(desc)) take(c, "skin:");
    for (const auto& c : kKeyCommands) take(c, "key:");
    for (const auto& link : PageLinks()) {
        // The lowered copy serves only the comparison. Both words have seven letters with the ":"
        // at index 7, so "rungame:Chess" becomes "rungameChess", its case kept.
        const std::string l = LocaleLower(link.href);
        // A game link becomes a command by losing its ":".
        if ((l.starts_with("rungame:") || l.starts_with("delgame:")) && link.href.size() > 7)
            take(link.href.substr(0, 7) + link.href.substr(8), "link:");
    }
    EXPECT_TRUE(exitCarried);
    // Goes through the rows before Ignored; commands that land in Ignored itself cover nothing.
    // Rows are printed counting from 1.
    for (int row = 0; row < static_cast<int>(TCommandRow::Ignored); ++row) {
        const auto it = carried.find(static_cast<TCommandRow>(row));
        if (it == carried.end()) {
            // Records the failure and goes on, so one run names all the rows that lack a source.
            ADD_FAILURE() << "no element, key or link carries row " << row + 1;
            continue;
        }
        std::cout << "row " << row + 1 << ": " << it->second.front() << " (" << it->second.size() << ")\n";
    }
}

TEST(DemoCoverage, EveryKindOfLinkIsCarried)
{
    // Groups the links by LinkKind's answer, so the wanted names must match its strings exactly.
    // It can also answer kinds not demanded here, such as "page .gif" or "file .com".
    std::map<std::string, std::vector<std::string>> kinds;
    for (const auto& link : PageLinks()) kinds[LinkKind(link)].push_back(Cp1251ToUtf8(link.href));
    const std::vector<std::string> wanted = {
        "_blank", "http:", "mailto:", "printhtml:", "copy:", "copylist:", "rungame:", "delgame:", "#anchor",
        "page .htm", "page .txt", "page .bmp", "file .zip", "file .rar", "file .wav", "file .exe",
        "file (other)",
    };
    for (const auto& kind : wanted) {
        const auto it = kinds.find(kind);
        if (it == kinds.end()) ADD_FAILURE() << "no link of the kind " << kind;
        else std::cout << kind << ": " << it->second.front() << " (" << it->second.size() << ")\n";
    }
}
