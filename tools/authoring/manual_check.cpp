/*
 * Checks a manual by running the viewer's own readers on its coded files and recording where they
 * find each key, then reports what would be misread, skipped or not found. TScanRecorder collects
 * the scans of one file, CheckScans judges where the keys stand, and CheckNames looks up the files
 * that they name. Further checks cover the container, the trees, the index files and the names on
 * disk. CheckManual must set the shared paths first, and the container stays open during the
 * checks because the file lookups go through it. It then closes the container and sorts the
 * findings.
 */
#include "authoring/manual_check.h"

#include "authoring/index_builder.h"

#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"
#include "data/tree_line.h"
#include "screen/about_description.h"
#include "screen/command_table.h"
#include "screen/dialog_layouts.h"
#include "screen/key_scanner.h"
#include "screen/screen_description.h"
#include "search/make_find.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// Which pass of a reader a scan belongs to: the header's sections may look into any line, the
// elements are read one after another.
enum class TPhase { Header, Elements };

// One key that a reader found. Line and column count from 0 here, while the findings count lines
// from 1, hence the many "+ 1" below.
struct RHit {
    int line = 0;
    std::size_t pos = 0;
    std::string key;
    bool textKey = false; // a caption key, read on any line of its element
};

// One search of a reader for the keys of a section or an element: the line it began on and the
// keys it met, in the order found.
struct RScan {
    TPhase phase = TPhase::Elements;
    int start = 0;
    std::vector<RHit> hits;
    bool missing = false; // the scan gave up at the last line
    std::string missingKey;
};

// Records every scan of the viewer's readers while they run on one file. Scans do not nest: a
// key belongs to the scan begun last, until a header's section word or a missing key ends it.
class TScanRecorder : public IKeyScanObserver {
public:
    // Set by the caller before each reader pass; ScanStarted stamps it on the scans of that pass.
    TPhase phase = TPhase::Header;
    std::vector<RScan> scans;
    std::vector<RHit> sections; // header section words, found outside any scan

    void ScanStarted(const TDynamicStringArray&, int start) override
    {
        scans.push_back(RScan{phase, start, {}, false, {}});
        m_current = true;
    }
    void KeyFound(const RKeyHit& hit, const std::string& key, TRole role) override
    {
        RHit h{hit.line, hit.keyPos, key, role == TextKey};
        // A section word starts a new part of the header, so the keys after it must not be
        // credited to the scan before it.
        if (role == SectionWord) {
            sections.push_back(h);
            m_current = false;
        } else if (m_current) {
            scans.back().hits.push_back(h);
        }
    }
    void KeyMissing(int, const std::string& key) override
    {
        if (!m_current) return;
        scans.back().missing = true;
        scans.back().missingKey = key;
        m_current = false;
    }
    // Keys found from here on belong to no scan until the next begins.
    void EndScan() { m_current = false; }

private:
    // Whether the last entry of scans still takes keys. It becomes true only after an entry is
    // pushed, so scans.back() exists whenever it is set.
    bool m_current = false;
};

// Installs the recorder for as long as it lives, and the observer before it back afterwards.
class TObserving {
public:
    explicit TObserving(TScanRecorder& recorder) : m_previous(SetKeyScanObserver(&recorder)) {}
    // Being a destructor, this also takes the recorder out when a reader throws, so no pointer to
    // a dead recorder stays installed.
    ~TObserving() { SetKeyScanObserver(m_previous); }
    TObserving(const TObserving&) = delete;
    TObserving& operator=(const TObserving&) = delete;

private:
    IKeyScanObserver* m_previous;
};

// Latin letters, digits, the underscore, and the bytes from 0xC0 on, which are the Russian letters
// from А to я in Windows-1251.
bool IsWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0xC0;
}

// Digits, minus signs, commas and blanks only, as in a list of coordinates such as "10,20 -5".
bool IsNumberText(std::string_view text)
{
    if (text.empty()) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == ',' || c == ' ')) return false;
    return true;
}

// The run of characters around pos that holds no blank and no ";", as the reader sees a word.
std::string WordAround(const std::string& line, std::size_t pos)
{
    std::size_t from = pos;
    while (from > 0 && line[from - 1] != ' ' && line[from - 1] != ';' && line[from - 1] != '\t') --from;
    std::size_t to = pos;
    while (to < line.size() && line[to] != ' ' && line[to] != ';' && line[to] != '\t') ++to;
    return line.substr(from, to - from);
}

// Why a key found at pos is not the key that the author wrote there, or empty when it is: it
// stands inside another word, or inside the string value of an earlier key of the line.
std::string MisplacedKey(const std::string& line, std::size_t pos, std::size_t length)
{
    // The ends of the line count as blanks, so a key at the very start or end has a free side
    // there.
    const auto before = pos > 0 ? static_cast<unsigned char>(line[pos - 1]) : ' ';
    const auto after = pos + length < line.size() ? static_cast<unsigned char>(line[pos + length]) : ' ';
    // The two sides are judged differently: any word byte before the key counts, but after it only
    // a small Latin letter, a digit or an underscore does.
    if (IsWordByte(before) || ((after >= 'a' && after <= 'z') || (after >= '0' && after <= '9') || after == '_'))
        return "inside the word \"" + WordAround(line, pos) + "\"";
    // The text between the last "=" before the key and the key itself decides. In "hint=my
    // picture=x" it is "my", so the key lies inside that value. In "hint=my;picture=x" the ";" has
    // closed the value, and in "x=10 picture=x" a plain number may be followed by a key without a
    // ";".
    const std::size_t equals = line.rfind('=', pos == 0 ? 0 : pos - 1);
    if (pos == 0 || equals == std::string::npos) return {};
    const std::string between = line.substr(equals + 1, pos - equals - 1);
    if (between.find(';') != std::string::npos) return {};
    const std::string trimmed = TrimBlanks(between);
    if (!trimmed.empty() && IsNumberText(trimmed)) return {};
    // Without a ";" after the key, find gives npos, the length becomes huge, and substr stops at
    // the end of the line.
    return "inside the value \"" + TrimBlanks(line.substr(equals + 1, line.find(';', pos) - equals - 1)) + "\"";
}

// A kind word that stands as a word of its own in a heading line.
bool StandsAlone(const std::string& line, std::string_view word)
{
    const std::size_t pos = line.find(word);
    if (pos == std::string::npos) return false;
    const auto before = pos > 0 ? static_cast<unsigned char>(line[pos - 1]) : ' ';
    const auto after = pos + word.size() < line.size() ? static_cast<unsigned char>(line[pos + word.size()]) : ' ';
    // Digits may touch the word on either side, since a number can be written against it:
    // "_screen" stands alone in "2_screen1" but not in "my_screen". Only the first occurrence in
    // the line is looked at.
    const bool beforeOk = before == ' ' || before == '\t' || (before >= '0' && before <= '9');
    const bool afterOk = !IsWordByte(after) || (after >= '0' && after <= '9');
    return beforeOk && afterOk;
}

using TKindWordOf = std::function<std::string_view(std::string_view)>;

// A key that is the end of its record's own kind word ("picture" in "_picture=..."): the form the
// file is written in.
bool InOwnKindWord(const std::string& head, const RHit& hit, int start, const TKindWordOf& kindOf)
{
    if (hit.line != start) return false;
    const std::string_view word = kindOf(head);
    const std::size_t at = word.empty() ? std::string::npos : head.find(word);
    // In "_picture=a.bmp" the kind word covers columns 0 to 7 and the key "picture" columns 1 to
    // 7, so the key lies within it. Without this test the underscore before it would make it look
    // misplaced.
    return at != std::string::npos && hit.pos >= at && hit.pos + hit.key.size() <= at + word.size();
}

// The order of the list decides, not the order in the line. The result views the caller's word and
// not the line, so it stays valid after the line is gone as long as the words are literals.
std::string_view FirstWordOf(std::string_view line, std::initializer_list<std::string_view> words)
{
    for (const std::string_view w : words)
        if (line.find(w) != std::string_view::npos) return w;
    return {};
}

std::string_view DialogKindWord(std::string_view line)
{
    return FirstWordOf(line, {"_picture", "_text", "_button", "switchgrp"});
}

// These words have no underscore, so a line that holds "text" or "button" anywhere counts as an
// element; StandsAlone later tells the real headings apart.
std::string_view AboutKindWord(std::string_view line) { return FirstWordOf(line, {"text", "button"}); }

// The part before the first such character, used to take the "#anchor" off a page name. When there
// is none, find gives npos and the whole path comes back.
std::string Cut(const std::string& path, char at) { return path.substr(0, path.find(at)); }

std::string Utf8(std::string_view cp1251Text) { return Cp1251ToUtf8(cp1251Text); }

// A path as the manual's author wrote it: relative to the run folder when it lies below it.
std::string Shown(const std::string& path)
{
    // rfind from position 0 can only match at the front, so this is a test for a prefix, made
    // without regard to letter case.
    if (LocaleLower(path).rfind(LocaleLower(ExeDir), 0) == 0) return path.substr(ExeDir.size());
    return path;
}

// The checker of one manual.
class TChecker {
public:
    explicit TChecker(RCheckReport& report) : m_report(report) {}

    void Run();

private:
    // Something the viewer will misread or miss.
    void Error(const std::string& file, int line, TCheckKind kind, const std::string& message)
    {
        m_report.Findings.push_back(RCheckFinding{file, line, kind, TCheckLevel::Error, message});
    }
    // Something that works as it stands and is worth knowing; the reason why it works is part of
    // the message.
    void Note(const std::string& file, int line, TCheckKind kind, const std::string& message)
    {
        m_report.Findings.push_back(RCheckFinding{file, line, kind, TCheckLevel::Note, message});
    }

    bool Exists(const std::string& winPath) const { return PackFileExists(winPath); }
    // A file named relative to the run folder, found in the container or on disk.
    bool RunFileExists(const std::string& relative) const
    {
        // A name with a drive (":\") is complete already; putting the run folder before it would
        // spoil it.
        if (relative.find(":\\") != std::string::npos) return Exists(relative);
        return Exists(ExeDir + relative);
    }

    void CheckContainer();
    bool ReadCoded(const std::string& member, bool lowerCase, bool required, TDynamicStringArray& lines);
    // Elements that carry the number of their screen or layout first name the kind word that
    // declares a screen (empty for none).
    void CheckScans(const std::string& file, const TDynamicStringArray& lines, const TScanRecorder& rec,
                    const TKindWordOf& kindOf, std::string_view screenWord);
    void CheckNames(const std::string& file, const TDynamicStringArray& lines, const TScanRecorder& rec,
                    const TKindWordOf& kindOf, bool screenFile, bool htmlPages);
    void CheckPicture(const std::string& file, int line, const std::string& name);
    // The pages and clips that a command names.
    void CheckCommand(const std::string& file, int line, const std::string& command);
    void CheckScreenDescription(const std::string& member, bool required);
    void CheckDialog();
    void CheckAbout();
    void CheckTree(const std::string& member);
    void CheckIndex();
    void CheckThesaurusIndex();
    void CheckDiskNames();

    // Whether the text of a page (as the index is built from it) holds a keyword, in any letter case.
    bool PageShows(const std::string& page, const std::string& keyword);

    RCheckReport& m_report;
    TReadBin m_bundle;
    std::map<std::string, std::string> m_pageTexts; // page -> its text in small letters
};

void TChecker::CheckContainer()
{
    const std::string pack = ExeDir + "interface.dat";
    // The container is optional: a manual without interface.dat gets no finding here.
    if (!WinFileExists(pack)) return;
    try {
        OpenPackFile(pack);
        SetPackBasePath(DataDir);
    } catch (const std::exception& e) {
        Error("interface.dat", 0, TCheckKind::Unreadable, std::string("cannot be read: ") + e.what());
        return;
    }
    // PackNormalise leaves a path alone when it is already in the stored form, so any change to
    // the copy shows a name that lookups would miss.
    WalkPackFiles(true, [this](const std::string& path, int) {
        std::string normal = path;
        PackNormalise(normal);
        if (normal != path)
            Error("interface.dat", 0, TCheckKind::UnstorableName,
                "\"" + Utf8(path) + "\" is not stored in the normalised form (capitals, \"\\\"): no lookup finds it");
    });
}

// Fetches one member of the bundle and decodes it into lines. False means that there is nothing to
// check: either an optional member is absent, which gives no finding, or the reason has already
// been reported, so callers simply return.
bool TChecker::ReadCoded(const std::string& member, bool lowerCase, bool required, TDynamicStringArray& lines)
{
    lines.clear();
    if (!m_bundle.Exists(member)) {
        if (required) Error("Mev.dhl", 0, TCheckKind::Unreadable, "has no member " + member);
        return false;
    }
    std::string block;
    const int size = m_bundle.ReadToBuffer(member, block);
    if (size < 0) {
        Error("Mev.dhl", 0, TCheckKind::Unreadable, member + " cannot be read from the bundle");
        return false;
    }
    DecodeCfs(block, size, lines, lowerCase);
    // Coded text never holds control bytes but the tab; stored bytes that were not coded, or
    // coded by another rule, decode to noise that does.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        for (std::size_t col = 0; col < line.size(); ++col) {
            const auto b = static_cast<unsigned char>(line[col]);
            // 0x98 is the one byte that Windows-1251 leaves unassigned, and 0x7F is the delete
            // control character. The first such byte ends the check, so a file of noise gives one
            // finding and not thousands.
            if ((b < 0x20 && b != '\t') || b == 0x7F || b == 0x98) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%02X", b);
                Error(member, static_cast<int>(i + 1), TCheckKind::Unreadable,
                    std::string("does not decode to text (byte ") + code + " in column " + std::to_string(col + 1) +
                        "): it is not a coded file, and the viewer reads noise");
                return false;
            }
        }
    }
    return true;
}

// Judges where the readers found their keys. For each scan it reports keys inside other words or
// values, then a key that was not found or was taken from a following element. After that come the
// screen numbers, heading words hidden in other text, and header words that do not begin their
// line. The lines must be those the readers ran on, since the scans refer to them by number.
void TChecker::CheckScans(const std::string& file, const TDynamicStringArray& lines, const TScanRecorder& rec,
                          const TKindWordOf& kindOf, std::string_view screenWord)
{
    const int count = static_cast<int>(lines.size());
    const auto text = [&lines](int line) -> const std::string& { return lines[static_cast<std::size_t>(line)]; };
    for (const RScan& scan : rec.scans) {
        const std::string& head = text(scan.start);
        std::string what(kindOf(head));
        if (what.empty()) what = scan.phase == TPhase::Header ? "the section" : "the element";
        for (const RHit& hit : scan.hits) {
            if (InOwnKindWord(head, hit, scan.start, kindOf)) continue;
            const std::string why = MisplacedKey(text(hit.line), hit.pos, hit.key.size());
            if (!why.empty())
                Error(file, hit.line + 1, TCheckKind::KeyInValue,
                    "the key \"" + hit.key + "\" of the " + what + " of line " + std::to_string(scan.start + 1) +
                        " is found " + Utf8(why) + "; the viewer reads " + hit.key + "=" +
                        Utf8(GetStrValue(text(hit.line), static_cast<int>(hit.pos + hit.key.size() + 2))));
        }
        if (scan.missing) {
            // The elements still to come are counted only to tell the author how much is lost; the
            // message uses the count for the element pass alone.
            int later = 0;
            for (int l = scan.start + 1; l < count; ++l)
                if (!kindOf(text(l)).empty()) ++later;
            std::string message =
                what + " lacks the key \"" + scan.missingKey + "\": the scan runs to the end of the file";
            if (scan.phase == TPhase::Elements && later > 0)
                message += ", and the " + std::to_string(later) + " element line(s) after it are never read";
            Error(file, scan.start + 1, TCheckKind::MissingKey, message);
            // The scan ran to the end of the file, so asking below whether it crossed another
            // heading would report the same gap twice.
            continue;
        }
        if (scan.phase != TPhase::Elements || scan.hits.empty()) continue;
        // The furthest line from which the scan took a key. Caption keys are left out, because
        // they may be read on any line of the element.
        int last = scan.start;
        for (const RHit& hit : scan.hits)
            if (!hit.textKey) last = std::max(last, hit.line);
        for (int l = scan.start + 1; l <= last; ++l) {
            const std::string_view word = kindOf(text(l));
            if (word.empty() || !StandsAlone(text(l), word)) continue;
            // This search must succeed: l is at most last, and a last beyond the start comes from
            // a key that is not a caption.
            const auto taken = std::find_if(scan.hits.begin(), scan.hits.end(),
                                            [l](const RHit& h) { return h.line >= l && !h.textKey; });
            Error(file, scan.start + 1, TCheckKind::MissingKey,
                what + " lacks the key \"" + taken->key + "\" before the next element (line " + std::to_string(l + 1) +
                    "): it takes the key from line " + std::to_string(taken->line + 1) + ", and the element of line " +
                    std::to_string(l + 1) + " is never read");
            // One finding is enough for a scan; further headings it crossed have the same cause.
            break;
        }
    }
    // An element without a usable number is read, so that the pass goes on after it, and
    // dropped; one whose screen no declaration makes is never shown.
    if (!screenWord.empty()) {
        // A kind word in a line is not proof of an element. The line counts if a reader began an
        // element scan there, or if the word declares a screen, as such a line may carry no keys
        // and so start no scan.
        const auto isHeading = [&](int l, std::string_view word) {
            return word == screenWord || std::any_of(rec.scans.begin(), rec.scans.end(), [l](const RScan& s) {
                       return s.phase == TPhase::Elements && s.start == l;
                   });
        };
        // The numbers are gathered before any element is judged, so an element may stand above the
        // line that declares its screen.
        std::set<int> declared;
        for (int l = 0; l < count; ++l)
            if (kindOf(text(l)) == screenWord && isHeading(l, screenWord)) declared.insert(GetIntValue(text(l), 1));
        // A declaring line finds its own number in the set, so only other elements can reach the
        // second finding. With screens 1 and 3 declared, an element on screen 2 lies below the
        // highest number and is told that the screen has no background, while one on screen 4 is
        // told that it is never shown. Layouts declared by another word get the second wording in
        // both cases.
        for (int l = 0; l < count; ++l) {
            const std::string_view word = kindOf(text(l));
            if (word.empty() || !isHeading(l, word)) continue;
            const int n = GetIntValue(text(l), 1);
            if (n < 1 || n > kMaxScreenNumber)
                Error(file, l + 1, TCheckKind::MissingKey,
                    std::string(word) + " carries no screen number from 1 to " + std::to_string(kMaxScreenNumber) +
                        " before its keys: the viewer reads it and drops it");
            else if (!declared.count(n))
                Error(file, l + 1, TCheckKind::MissingKey,
                    std::string(word) + " stands on screen " + std::to_string(n) + ", which no " +
                        std::string(screenWord) + " line declares: " +
                        (screenWord == "_screen" && !declared.empty() && n < *declared.rbegin()
                             ? "that screen has no background picture"
                             : "it is never shown"));
        }
    }
    // A heading word that stands inside a value still makes its line an element.
    for (const RScan& scan : rec.scans) {
        if (scan.phase != TPhase::Elements) continue;
        const std::string& head = text(scan.start);
        const std::string_view word = kindOf(head);
        // StandsAlone fails when the word is only part of a longer one, yet the reader has begun
        // an element here all the same.
        if (word.empty() || StandsAlone(head, word)) continue;
        Error(file, scan.start + 1, TCheckKind::KeyInValue,
            "the word \"" + std::string(word) + "\" inside \"" + Utf8(WordAround(head, head.find(word))) +
                "\" makes this line an element of its own");
    }
    for (const RHit& hit : rec.sections) {
        const std::string& line = text(hit.line);
        // A header word is in its place when nothing but blanks and tabs comes before it.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == hit.pos) continue;
        Error(file, hit.line + 1, TCheckKind::KeyInValue,
            "the header word \"" + hit.key + "\" stands in the middle of the line (in \"" +
                Utf8(TrimBlanks(line.substr(first == std::string::npos ? 0 : first))) +
                "\"): the header pass reads this line as its " + hit.key + " section");
    }
}

void TChecker::CheckPicture(const std::string& file, int line, const std::string& name)
{
    // An empty name means that no picture is set, so there is nothing to look up.
    if (name.empty() || m_bundle.Exists(name)) return;
    Error(file, line, TCheckKind::MissingName, "the picture \"" + Utf8(name) + "\" is not a member of Mev.dhl");
}

// Looks up what a command opens. RecogniseCommand splits the command, and its row tells which of
// the parts are file names; rows not listed in the switch are passed over.
void TChecker::CheckCommand(const std::string& file, int line, const std::string& command)
{
    const RCommand c = RecogniseCommand(command);
    const auto check = [&](const std::string& path, const char* what) {
        // An empty path or "no" stands for no file. The anchor after "#" is a place inside the
        // page, so it is cut off before the lookup.
        if (!path.empty() && path != "no" && !Exists(Cut(path, '#')))
            Error(file, line, TCheckKind::MissingName,
                std::string("the ") + what + " \"" + Utf8(Shown(path)) + "\" of the command \"" + Utf8(command) +
                    "\" exists neither in interface.dat nor on disk");
    };
    switch (c.row) {
    case TCommandRow::Html:
    case TCommandRow::Screen: check(c.first, "page"); break;
    // A clip command can name two files, the clip in first and a page in last, and each is looked
    // up by itself.
    case TCommandRow::Clip:
        check(c.first, "clip");
        check(c.last, "page");
        break;
    default: break;
    }
}

// Looks up the files that the recorded keys name. Which lookup a key gets depends on the key, on
// the kind of its element and on the two flags: screenFile turns on the commands of the go keys,
// and htmlPages the pages of the fn keys. It uses the scans that CheckScans judges and passes over
// misplaced keys, whose values the author did not mean.
void TChecker::CheckNames(const std::string& file, const TDynamicStringArray& lines, const TScanRecorder& rec,
                          const TKindWordOf& kindOf, bool screenFile, bool htmlPages)
{
    // The first set holds keys with a single picture name, the second keys whose value is a list
    // of names.
    static const std::set<std::string> kPictureKeys = {"fn1", "fn2", "fn3", "fn4", "picture", "fnfon"};
    static const std::set<std::string> kPictureLists = {"fnbtnup", "fnbtnmove", "fnbtndown"};
    const auto text = [&lines](int line) -> const std::string& { return lines[static_cast<std::size_t>(line)]; };
    const auto valueOf = [&](const RHit& hit) {
        // GetStrValue counts columns from 1, so the value begins two past the key's end: one for
        // "=" and one for the counting. For "fn=a.htm" at column 0 this gives 4, the place of "a".
        return GetStrValue(text(hit.line), static_cast<int>(hit.pos + hit.key.size() + 2));
    };
    for (const RScan& scan : rec.scans) {
        const std::string_view kind = kindOf(text(scan.start));
        // A helpwin section of the header names a page in its fn key; for other header sections
        // that key is not looked up.
        const bool helpwin = text(scan.start).find("helpwin") != std::string::npos && scan.phase == TPhase::Header;
        for (const RHit& hit : scan.hits) {
            // A key in its own kind word is let through first, because MisplacedKey would take the
            // underscore before it for part of another word.
            if (!InOwnKindWord(text(scan.start), hit, scan.start, kindOf) &&
                !MisplacedKey(text(hit.line), hit.pos, hit.key.size()).empty())
                continue;
            const int at = hit.line + 1;
            if (kPictureKeys.count(hit.key)) {
                std::string name = valueOf(hit);
                // Only the file name after the last "\" is looked up in the bundle. Without a "\"
                // find_last_of gives npos, npos + 1 wraps to 0, and the whole value is kept.
                if (hit.key == "fnfon") name = name.substr(name.find_last_of('\\') + 1);
                CheckPicture(file, at, name);
            } else if (kPictureLists.count(hit.key)) {
                int index = hit.line;
                TDynamicStringArray items;
                GetListValue(lines, index, items);
                // A list item may also carry a folder, which is cut off in the same way. The
                // findings name the line of the key for all items.
                for (const std::string& item : items) CheckPicture(file, at, item.substr(item.find_last_of('\\') + 1));
            } else if (screenFile && (hit.key == "go" || hit.key == "goup" || hit.key == "godown")) {
                // The go keys of a popup hold a list with one command for each entry; in the other
                // elements the value is a single command.
                if (kind == "_popup") {
                    int index = hit.line;
                    TDynamicStringArray items;
                    GetListValue(lines, index, items);
                    for (const std::string& item : items) CheckCommand(file, at, item);
                } else {
                    CheckCommand(file, at, valueOf(hit));
                }
            } else if (hit.key == "wav") {
                const std::string sound = valueOf(hit);
                // An empty value and "no" both mean silence, so neither is looked up.
                if (!sound.empty() && sound != "no" && !RunFileExists(sound))
                    Error(file, at, TCheckKind::MissingName,
                        "the sound \"" + Utf8(sound) + "\" exists neither in interface.dat nor on disk");
            } else if (hit.key == "fn" && htmlPages && (kind == "_html" || helpwin)) {
                // The expanded path is used for the lookup, but the message quotes the value as it
                // stands in the file, so that the author can search for it.
                const std::string page = ExpandPath(valueOf(hit));
                if (!page.empty() && !Exists(Cut(page, '#')))
                    Error(file, at, TCheckKind::MissingName,
                        "the page \"" + Utf8(valueOf(hit)) + "\" exists neither in interface.dat nor on disk");
            } else if (hit.key == "dir" && kind == "_image") {
                std::string dir = ExpandPath(valueOf(hit));
                // This must be a folder on disk; a folder inside the container does not satisfy
                // the check.
                if (!WinDirectoryExists(dir))
                    Error(file, at, TCheckKind::MissingName,
                        "the picture folder \"" + Utf8(valueOf(hit)) + "\" does not exist");
            }
        }
    }
    for (const RHit& hit : rec.sections) {
        // CheckScans judges the same words by their place in the line; here only those with a
        // readable value matter.
        if (!MisplacedKey(text(hit.line), hit.pos, hit.key.size()).empty()) continue;
        const std::string value = GetStrValue(text(hit.line), static_cast<int>(hit.pos + hit.key.size() + 2));
        const int at = hit.line + 1;
        if (hit.key == "icon") {
            CheckPicture(file, at, value);
        } else if (hit.key == "rolic") {
            if (!value.empty() && value != "no" && !RunFileExists(value))
                Error(file, at, TCheckKind::MissingName,
                    "the start clip \"" + Utf8(value) + "\" exists neither in interface.dat nor on disk");
        } else if (hit.key == "bgsounddef") {
            // The music names are looked up as the list gives them, without the run folder being
            // put before them, unlike the start clip above.
            int index = hit.line;
            TDynamicStringArray items;
            GetListValue(lines, index, items);
            for (const std::string& item : items)
                if (!item.empty() && !Exists(item))
                    Error(file, at, TCheckKind::MissingName,
                        "the music \"" + Utf8(Shown(item)) + "\" exists neither in interface.dat nor on disk");
        }
    }
    // The screens' backgrounds stand on their _screen lines, which carry no keys.
    if (kindOf("_screen").empty()) return;
    // Only the screen descriptions get here, since neither the dialog's nor the about window's
    // kind words match "_screen".
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (kindOf(lines[i]) != "_screen") continue;
        // "screen" has six letters, then come "=" and the step to columns counted from 1. In
        // "_screen=fon.bmp" the word is found at 1, and 9 is the place of "f".
        const std::size_t pos = lines[i].find("screen");
        CheckPicture(file, static_cast<int>(i + 1), GetStrValue(lines[i], static_cast<int>(pos + 8)));
    }
}

// Checks one screen description in two reader passes, the header and then the elements, recorded
// in a single TScanRecorder and told apart by its phase.
void TChecker::CheckScreenDescription(const std::string& member, bool required)
{
    TDynamicStringArray lines;
    if (!ReadCoded(member, true, required, lines)) return;
    TScanRecorder rec;
    {
        // The recorder is installed for this block only. The checks after it read values
        // themselves, and nothing they do may be added to the scans they go through.
        TObserving observing(rec);
        TScreenDescription desc;
        rec.phase = TPhase::Header;
        ReadHeader(lines, desc);
        // Without this, a key that the element pass finds before its first scan would be added to
        // the last scan of the header.
        rec.EndScan();
        rec.phase = TPhase::Elements;
        ReadElements(lines, desc);
    }
    const TKindWordOf kindOf = [](std::string_view line) { return ElementKindWord(line); };
    CheckScans(member, lines, rec, kindOf, "_screen");
    // The thesaurus window shows the page it is started with, whatever its areas name.
    CheckNames(member, lines, rec, kindOf, true, member == "Struct.cfs");
}

void TChecker::CheckDialog()
{
    TDynamicStringArray lines;
    if (!ReadCoded("Dialog.cfs", true, false, lines)) return;
    TScanRecorder rec;
    {
        TObserving observing(rec);
        // The recorder starts out in the header phase, but this reader has no header pass. Left as
        // it was, the checks for swallowed and unnumbered elements would be skipped.
        rec.phase = TPhase::Elements;
        ReadDialogLayouts(lines);
    }
    // In this file a "_picture" line declares the layout, so the other elements must carry the
    // number of one.
    CheckScans("Dialog.cfs", lines, rec, DialogKindWord, "_picture");
    CheckNames("Dialog.cfs", lines, rec, DialogKindWord, false, false);
}

void TChecker::CheckAbout()
{
    TDynamicStringArray lines;
    if (!ReadCoded("About.cfs", true, false, lines)) return;
    TScanRecorder rec;
    {
        TObserving observing(rec);
        rec.phase = TPhase::Elements;
        ReadAboutDescription(lines);
    }
    // The empty screen word turns off the check of screen numbers, as the elements here belong to
    // one window.
    CheckScans("About.cfs", lines, rec, AboutKindWord, {});
    CheckNames("About.cfs", lines, rec, AboutKindWord, false, false);
}

// Checks that the page behind each entry of a contents tree exists. The tree is decoded without
// changing letter case, so the findings show captions as the author wrote them.
void TChecker::CheckTree(const std::string& member)
{
    TDynamicStringArray lines;
    if (!ReadCoded(member, false, false, lines)) return;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        const RTreeLine entry = ParseTreeLine(line);
        // An entry without a page opens nothing, such as one that only groups others.
        if (entry.Page.empty()) continue;
        if (!RunFileExists(Cut(entry.Page, '#')))
            Error(member, static_cast<int>(i + 1), TCheckKind::TreePage,
                "the entry \"" + Utf8(entry.Caption) + "\" opens \"" + Utf8(entry.Page) +
                    "\", which exists neither in interface.dat nor on disk");
    }
}

// The lines of an index file as the search reads them: every line the reader gives, the one read
// together with the end of the data included; an unterminated empty last line is no line.
bool ReadIndexLines(const std::string& winPath, TDynamicStringArray& lines)
{
    lines.clear();
    if (!PackFileExists(winPath)) return false;
    try {
        TComprStream stream(winPath, kFmOpenRead);
        std::string line;
        while (ReadTextLine(stream, line)) lines.push_back(line);
        if (!line.empty()) lines.push_back(line);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Checks the three index files against each other and against the pages. They are tied together by
// line numbers alone: line k of index.idx lists the pages for the keyword on line k of
// keywords.idx, and each number in it is a line of files.idx counted from 1.
void TChecker::CheckIndex()
{
    const std::array<std::string, 3> names = {"keywords.idx", "index.idx", "files.idx"};
    std::array<TDynamicStringArray, 3> files;
    std::array<bool, 3> present{};
    for (std::size_t i = 0; i < names.size(); ++i) present[i] = ReadIndexLines(ExeDir + names[i], files[i]);
    // A manual with none of the three files simply has no word index, which is not a fault. With
    // only some of them, the missing ones are reported and the comparison is left out.
    if (!present[0] && !present[1] && !present[2]) return;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!present[i])
            Error(names[i], 0, TCheckKind::IndexMismatch, "is missing: the search never uses the other index files");
    if (!present[0] || !present[1] || !present[2]) return;
    const TDynamicStringArray& keywords = files[0];
    const TDynamicStringArray& index = files[1];
    const TDynamicStringArray& pages = files[2];

    // Both vectors keep one place for each line of files.idx. A malformed line keeps an empty path
    // and a false flag, so the numbers of the pages after it do not shift.
    std::vector<std::string> paths(pages.size());
    std::vector<bool> pageExists(pages.size(), false);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const MyArray pieces = SplitText("#:#", pages[n]);
        if (pieces.size() < 2 || pieces[0].empty()) {
            Error("files.idx", static_cast<int>(n + 1), TCheckKind::IndexMismatch,
                "is not \"path#:#title\": the search cannot list it");
            continue;
        }
        paths[n] = pieces[0];
        pageExists[n] = RunFileExists(Cut(pieces[0], '#'));
        if (!pageExists[n])
            Error("files.idx", static_cast<int>(n + 1), TCheckKind::IndexMismatch,
                "names the page \"" + Utf8(pieces[0]) + "\", which exists neither in interface.dat nor on disk");
    }
    // Extra lines do no harm to the search, so this is a note; a keyword without its line, tested
    // below, is an error.
    if (index.size() > keywords.size())
        Note("index.idx", static_cast<int>(keywords.size() + 1), TCheckKind::IndexMismatch,
             "has more lines (" + std::to_string(index.size()) + ") than keywords.idx has keywords (" +
                 std::to_string(keywords.size()) + "); the search never reads the lines after the last keyword's");
    for (std::size_t k = 0; k < keywords.size(); ++k) {
        if (k >= index.size()) {
            Error("keywords.idx", static_cast<int>(k + 1), TCheckKind::IndexMismatch,
                "the keyword \"" + Utf8(keywords[k]) + "\" has no line in index.idx: it is never found");
            continue;
        }
        for (const std::string& piece : SplitText(":", index[k])) {
            const std::string number = TrimBlanks(piece);
            std::size_t used = 0;
            // stol stops quietly at the first character that is no digit, so the count of
            // characters used must equal the length. For "12a" it gives 12 with 2 of 3 used, and
            // the piece is refused. Text without a number, or one too large for long, throws and
            // leaves the value at -1.
            long value = -1;
            try {
                value = std::stol(number, &used, 10);
            } catch (const std::exception&) {
                used = 0;
            }
            if (number.empty() || used != number.size() || value < 1) {
                Error("index.idx", static_cast<int>(k + 1), TCheckKind::IndexMismatch,
                    "\"" + Utf8(number) + "\" is not a page number");
            } else if (static_cast<std::size_t>(value) > pages.size()) {
                Error("index.idx", static_cast<int>(k + 1), TCheckKind::IndexMismatch,
                    "the page number " + number + " lies past the last line of files.idx (" +
                        std::to_string(pages.size()) + ")");
            } else if (const std::size_t n = static_cast<std::size_t>(value - 1); pageExists[n]) {
                // Only pages that exist are searched for the keyword; the others have already been
                // reported once with their line of files.idx.
                if (!PageShows(paths[n], keywords[k]))
                    Error("index.idx", static_cast<int>(k + 1), TCheckKind::IndexMismatch,
                        "lists the page \"" + Utf8(paths[n]) + "\" for the keyword \"" + Utf8(keywords[k]) +
                            "\", which the page's text does not hold: the index is older than the page");
            }
        }
    }
}

// Tells whether a page still holds a keyword. The text comes from ExtractPageText, as it does when
// the index is built, so both see the same words. The keyword may also be part of a longer word,
// since this is a plain search in the text.
bool TChecker::PageShows(const std::string& page, const std::string& keyword)
{
    // A page stands under many keywords, so its text is read and put in small letters once and
    // then kept.
    auto at = m_pageTexts.find(page);
    if (at == m_pageTexts.end()) {
        std::string text;
        try {
            TComprStream stream(ExeDir + Cut(page, '#'), kFmOpenRead);
            const std::string html(stream.Memory(), static_cast<std::size_t>(stream.Size()));
            text = LocaleLower(ExtractPageText(html).text);
        } catch (const std::exception&) {
        }
        // A page that cannot be read is stored with an empty text, so it is not tried again for
        // the next keyword.
        at = m_pageTexts.emplace(page, std::move(text)).first;
    }
    return at->second.find(LocaleLower(keyword)) != std::string::npos;
}

void TChecker::CheckThesaurusIndex()
{
    TDynamicStringArray lines;
    if (!ReadIndexLines(ExeDir + "tezaurus.idx", lines)) return;
    // Only the first line counts: its page is the one the thesaurus opens at, and the viewer reads
    // no other line.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The same fault weighs differently by line: on the first it is an error, on later lines a
        // note.
        const auto add = [&](const std::string& message) {
            if (n == 0)
                Error("tezaurus.idx", 1, TCheckKind::IndexMismatch, message + ": the thesaurus never opens");
            else
                Note("tezaurus.idx", static_cast<int>(n + 1), TCheckKind::IndexMismatch,
                     message + "; the viewer reads only the first line");
        };
        // A line has the form "term~page", and only the part after the first "~" is looked up.
        const MyArray pieces = SplitText("~", lines[n]);
        if (pieces.size() < 2) {
            add("holds no \"term~page\"");
            continue;
        }
        const std::string target = TrimBlanks(pieces[1]);
        if (!RunFileExists(Cut(target, '#')))
            add("names the page \"" + Utf8(target) + "\", which exists neither in interface.dat nor on disk");
    }
}

// Files of the manual's folders whose names the container cannot hold: they can only stay on
// disk, where nothing but the disk finds them.
void TChecker::CheckDiskNames()
{
    // The shared paths are in Windows form and must be turned into native ones to walk the disk;
    // if either has no native form, the check is left out.
    const auto root = WinToNative(DataDir);
    const auto run = WinToNative(ExeDir);
    if (!root || !run) return;
    std::error_code ec;
    const fs::path runPath = fs::weakly_canonical(fs::path(*run), ec);
    // The key is the path as the container would store it, so two files that land on the same key
    // cannot be told apart by a lookup.
    std::map<std::string, std::string> seen; // normalised path -> native path
    // In byte order, so that the same folder always gives the same findings.
    std::vector<fs::path> paths;
    fs::recursive_directory_iterator it(fs::path(*root), fs::directory_options::skip_permission_denied, ec);
    // Errors come back in ec instead of being thrown, and the first one ends the walk. The paths
    // gathered so far are still checked.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) paths.push_back(it->path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        const fs::path relative = path.lexically_relative(runPath);
        std::string shown = relative.string();
        // A relative path that begins with ".." lies outside the run folder, so it is shown from
        // the data folder instead.
        if (shown.rfind("..", 0) == 0) shown = path.lexically_relative(fs::path(*root)).string();
        const auto cp = Utf8ToCp1251(name);
        if (!cp) {
            Error(shown, 0, TCheckKind::UnstorableName, "the name cannot be written in Windows-1251");
            continue;
        }
        // The limit applies to the Windows-1251 bytes of the single name, not to the path and not
        // to the longer UTF-8 form. The file still works from disk, so this is only a note.
        if (cp->size() > kPackMaxName) {
            Note(shown, 0, TCheckKind::UnstorableName,
                 "the name is " + std::to_string(cp->size()) + " bytes long; the container stores at most " +
                     std::to_string(kPackMaxName) + ", so the file stays on disk, where the viewer reads it");
        }
        const auto winPath = Utf8ToCp1251(path.lexically_relative(fs::path(*root)).string());
        // When the name itself can be converted but the path cannot, the cause is a folder above
        // it, which gets its own finding.
        if (!winPath) continue;
        std::string key = *winPath;
        PackNormalise(key);
        // emplace keeps the first entry, and the paths are sorted, so for "A.htm" and "a.htm" the
        // finding stands at "a.htm" and names "A.htm".
        const auto [at, inserted] = seen.emplace(key, shown);
        if (!inserted)
            Error(shown, 0, TCheckKind::UnstorableName,
                  "differs from \"" + at->second +
                      "\" only in letter case: the viewer finds names without regard to it and reads one of them for both");
    }
}

void TChecker::Run()
{
    // The container comes first, because the checks for pages, clips and sounds look inside it as
    // well as on disk.
    CheckContainer();
    try {
        m_bundle.Open(ExeDir + "Mev.dhl");
    } catch (const std::exception& e) {
        // A broken bundle is reported and the run goes on, since the index files and the disk
        // names can be checked without it.
        Error("Mev.dhl", 0, TCheckKind::Unreadable, std::string("cannot be read whole: ") + e.what());
    }
    // Only this member is required; the dialog, the about window, the thesaurus screen and the
    // trees may be absent without a finding.
    CheckScreenDescription("Struct.cfs", true);
    CheckDialog();
    CheckAbout();
    CheckScreenDescription("Tesaurus.cfs", false);
    CheckTree("tree1.cfs");
    CheckTree("tree2.cfs");
    CheckIndex();
    CheckThesaurusIndex();
    CheckDiskNames();
}

} // namespace

std::size_t RCheckReport::Errors() const
{
    return static_cast<std::size_t>(std::count_if(Findings.begin(), Findings.end(),
                                                  [](const RCheckFinding& f) { return f.Level == TCheckLevel::Error; }));
}

int RCheckReport::ExitStatus() const
{
    // 2 means that the folder is no manual, 1 that there are errors, and 0 that there are none.
    // Notes alone leave the status at 0.
    if (!IsManual) return 2;
    return Errors() == 0 ? 0 : 1;
}

std::string RCheckReport::Text() const
{
    std::string out;
    for (const RCheckFinding& f : Findings)
        out += f.File + ":" + std::to_string(f.Line) + (f.Level == TCheckLevel::Error ? ": error: " : ": note: ") + f.Message +
               "\n";
    // For a folder that is no manual nothing was checked, so totals would mislead; the cause is in
    // Reason.
    if (!IsManual) return out;
    // A set, so that a file with several errors counts once; files that have only notes are left
    // out.
    std::set<std::string> files;
    for (const RCheckFinding& f : Findings)
        if (f.Level == TCheckLevel::Error) files.insert(f.File);
    const std::size_t errors = Errors();
    const std::size_t notes = Findings.size() - errors;
    const std::string noted = notes == 0 ? std::string() : ", " + std::to_string(notes) + " note(s)";
    if (errors == 0) out += "clean: nothing the viewer would skip or misread" + noted + "\n";
    else out += std::to_string(errors) + " error(s) in " + std::to_string(files.size()) + " file(s)" + noted + "\n";
    return out;
}

// Checks the manual in a native folder. The paths it sets and the container it opens are shared by
// the whole process, so two manuals cannot be checked at the same time.
RCheckReport CheckManual(const std::string& runDir)
{
    RCheckReport report;
    std::error_code ec;
    if (!fs::is_directory(fs::path(runDir), ec)) {
        report.Reason = runDir + ": not a folder";
        return report;
    }
    const fs::path absolute = fs::absolute(fs::path(runDir), ec);
    // This must come before anything that uses ExeDir or DataDir, beginning with the test for
    // Mev.dhl just below.
    InitSharedPathsFrom(absolute.lexically_normal().string());
    if (!WinFileExists(ExeDir + "Mev.dhl")) {
        report.Reason = runDir + ": not a manual (no Mev.dhl)";
        return report;
    }
    report.IsManual = true;
    // Has to be done before the first reader runs, since the checks read values from the coded
    // files.
    FillValueTerminators();
    {
        // The block ends the checker, and with it the open bundle, before the container is closed.
        // The findings outlive it because they are stored in report.
        TChecker checker(report);
        checker.Run();
    }
    ClosePackFile();
    // A stable sort keeps findings on the same line of a file in the order in which the checks
    // made them.
    std::stable_sort(report.Findings.begin(), report.Findings.end(),
                     [](const RCheckFinding& a, const RCheckFinding& b) {
                         return std::tie(a.File, a.Line) < std::tie(b.File, b.Line);
                     });
    return report;
}
