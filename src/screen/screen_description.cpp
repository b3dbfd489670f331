/*
 * Reads the decoded lines of a layout file into the lists of a TScreenDescription, in two passes.
 * A small function per record kind builds a key table whose readers hold references into one
 * record, and the shared scanner fills the record through it. ReadHeader must run first, because
 * ReadElements copies the two window buttons it stores into the screens. ReadElements picks a
 * reader by the kind word of a line, files the finished record under its screen and goes on below
 * the record's last line. The accessors then serve the lists by 0-based screen index.
 */
#include "screen/screen_description.h"

#include "data/cfs.h"
#include "data/errors.h"
#include "data/text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Gives the 0-based position of the first occurrence. The optional keeps a word at position 0
// apart from a word that is absent, so callers can test the result directly.
std::optional<std::size_t> Find(const std::string& line, std::string_view word)
{
    const std::size_t pos = line.find(word);
    if (pos == std::string::npos) return std::nullopt;
    return pos;
}

// The 1-based position that lies offset characters after the 0-based position pos.
int PositionAfter(std::size_t pos, std::size_t offset)
{
    // The sum is taken in 64 bits and capped, so a very long line cannot wrap the int position
    // round to a negative one. A word at 0 with offset 6 gives 7, the 1-based place of the seventh
    // character.
    const std::int64_t position = std::int64_t(pos) + std::int64_t(offset) + 1;
    return position > INT32_MAX ? INT32_MAX : static_cast<int>(position);
}

// Grows the list to at least count entries and never shrinks it, so records already filed stay.
// Growing may move the entries, so references into this same list must be taken afterwards.
template <typename TList>
void Reach(TList& list, int count)
{
    if (list.size() < static_cast<std::size_t>(count)) list.resize(static_cast<std::size_t>(count));
}

// Returns a reference either into the list or to none, so none has to outlive the caller's use of
// the result; the accessors below pass a static for that reason.
template <typename TList>
const typename TList::value_type& EntryOr(const TList& list, int index, const typename TList::value_type& none)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return none;
    return list[static_cast<std::size_t>(index)];
}

// The keys of the minimise and close buttons of the header.
TKeyTable WindowButtonKeys(RBtn& b)
{
    return {IntKey("vx", b.vx),     IntKey("vy", b.vy),     StrKey("fn1", b.fn1),   StrKey("fn2", b.fn2),
            StrKey("fn3", b.fn3),   StrKey("hint", b.hint), StrKey("wav", b.wav)};
}

// Starts from a fresh record, so a section that occurs twice keeps nothing of the first one. The
// table has no "go" key; the command comes from the caller. On return line stands where the scan
// ended, which is where ReadHeader goes on.
RBtn ReadWindowButton(const TDynamicStringArray& lines, int& line, const char* command)
{
    RBtn b;
    line = ScanKeys(lines, line, WindowButtonKeys(b)).line;
    b.go = command;
    return b;
}

// The order here is the order the data must follow. A main key that is absent sends the scan to
// the last line, so a new entry makes that key required in every button record. Right and Bottom
// have no key and stay 0 here.
TKeyTable ButtonMainKeys(RBtn& b)
{
    return {IntKey("vx", b.vx),   IntKey("vy", b.vy), StrKey("fn1", b.fn1),   StrKey("fn2", b.fn2),
            StrKey("fn3", b.fn3), StrKey("go", b.go), StrKey("hint", b.hint), StrKey("wav", b.wav)};
}

// These keys are optional and may come in any order, as they are only searched for on lines passed
// over while a main key is awaited. A line with textcaption between vy and fn1 is read while fn1
// is sought; lines below the one with wav are not reached, because the scan has ended.
TKeyTable ButtonTextKeys(RBtn& b)
{
    return {StrKey("textcaption", b.textcaption),
            IntKey("texttx", b.texttx),
            IntKey("textty", b.textty),
            IntKey("textbx", b.textbx),
            IntKey("textby", b.textby),
            StrKey("textfontname", b.textfontname),
            IntKey("textfontsize", b.textfontsize),
            FontStyleKey("textfontstyleup", b.textfontstyleup),
            FontStyleKey("textfontstylemv", b.textfontstylemv),
            FontStyleKey("textfontstyledn", b.textfontstyledn),
            ColorKey("textfontcolorup", b.textfontcolorup),
            ColorKey("textfontcolormv", b.textfontcolormv),
            ColorKey("textfontcolordn", b.textfontcolordn)};
}

// Unlike the go of a button, goup and godown pass through ExpandPath. The flags become true only
// for the value "on".
TKeyTable SwthOneMainKeys(RSwthOne& s)
{
    return {IntKey("vx", s.vx),         IntKey("vy", s.vy),           StrKey("fn1", s.fn1),
            StrKey("fn2", s.fn2),       StrKey("fn3", s.fn3),         StrKey("fn4", s.fn4),
            FlagKey("state", s.state),  FlagKey("store", s.store),    PathKey("goup", s.goup),
            PathKey("godown", s.godown), StrKey("hint", s.hint),      StrKey("wav", s.wav)};
}

TKeyTable SwthOneTextKeys(RSwthOne& s)
{
    return {StrKey("textcaptionup", s.textcaptionup),
            StrKey("textcaptiondn", s.textcaptiondn),
            IntKey("texttxup", s.texttxup),
            IntKey("texttyup", s.texttyup),
            IntKey("textbxup", s.textbxup),
            IntKey("textbyup", s.textbyup),
            IntKey("texttxdn", s.texttxdn),
            IntKey("texttydn", s.texttydn),
            IntKey("textbxdn", s.textbxdn),
            IntKey("textbydn", s.textbydn),
            StrKey("textfontname", s.textfontname),
            IntKey("textfontsize", s.textfontsize),
            FontStyleKey("textfontstyleup", s.textfontstyleup),
            FontStyleKey("textfontstylemvup", s.textfontstylemvup),
            FontStyleKey("textfontstylemvdn", s.textfontstylemvdn),
            FontStyleKey("textfontstyledn", s.textfontstyledn),
            ColorKey("textfontcolorup", s.textfontcolorup),
            ColorKey("textfontcolormvup", s.textfontcolormvup),
            ColorKey("textfontcolormvdn", s.textfontcolormvdn),
            ColorKey("textfontcolordn", s.textfontcolordn)};
}

// The number key is the area's own number. The screen is not in the table: ReadFlat takes it from
// the number on the element line.
TKeyTable HtmlKeys(RHTML& h)
{
    return {IntKey("vx", h.vx), IntKey("vy", h.vy), IntKey("vw", h.vw),
            IntKey("vh", h.vh), PathKey("fn", h.fn), IntKey("number", h.number)};
}

// The list reader leaves the scan on the line that closes nofiles, so number and hint are looked
// for from that line on.
TKeyTable FindTxtKeys(RFindTxt& f)
{
    return {IntKey("vx", f.vx),          IntKey("vy", f.vy),           IntKey("vw", f.vw),
            IntKey("vh", f.vh),          StrKey("frame", f.frame),     ListKey("nofiles", f.nofiles),
            IntKey("number", f.number),  StrKey("hint", f.hint)};
}

TKeyTable PathInputKeys(RPathInput& p)
{
    return {IntKey("vx", p.vx), IntKey("vy", p.vy),           IntKey("vw", p.vw),
            IntKey("vh", p.vh), StrKey("pathdef", p.pathdef), StrKey("hint", p.hint)};
}

TKeyTable ClipKeys(RClip& c)
{
    return {IntKey("vx", c.vx), IntKey("vy", c.vy),             IntKey("vw", c.vw),
            IntKey("vh", c.vh), ColorKey("bgcolor", c.bgcolor), IntKey("html", c.html)};
}

TKeyTable TextKeys(RText& t)
{
    return {IntKey("vx", t.vx),         IntKey("vy", t.vy),       IntKey("vw", t.vw),
            StrKey("font", t.font),     IntKey("size", t.size),   StrKey("style", t.style),
            ColorKey("color", t.color), StrKey("value", t.value), StrKey("ident", t.ident),
            IntKey("number", t.number)};
}

// Wraps the reader of PathKey so that the folder gets its closing backslash right after it is
// read: "pics" becomes "pics\", and "pics\" stays as it is. This runs only when the key is found,
// so a record without dir keeps an empty string.
TKeyTable ImageKeys(RImage& m)
{
    RKey dir = PathKey("dir", m.dir);
    // The old reader is moved into the closure before the closure replaces it, so the new reader
    // calls the old one and not itself.
    dir.read = [read = std::move(dir.read), &m](RKeyHit& hit) {
        read(hit);
        if (m.dir.empty() || m.dir.back() != '\\') m.dir += '\\';
    };
    return {IntKey("vx", m.vx), IntKey("vy", m.vy), IntKey("vw", m.vw), IntKey("vh", m.vh), std::move(dir)};
}

// A known word in the value names one of the program's own popups; otherwise the type is the
// first integer after the key.
int PopupType(const RKeyHit& hit)
{
    // The words are matched as substrings, in the order of the tests. They give negative types, so
    // a popup numbered from 1 up in the data cannot collide with them.
    const std::string value = GetStrValue(hit.Text(), hit.ValueStart());
    const auto has = [&value](std::string_view word) { return value.find(word) != std::string::npos; };
    if (has("historyback")) return kPopupHistoryBack;
    if (has("historyforward")) return kPopupHistoryForward;
    if (has("favorite")) return kPopupFavorite;
    if (has("contexthtml")) return kPopupContextHtml;
    return GetIntValue(hit.Text(), hit.KeyStart());
}

// Each list key moves the scan to the end of its list, and the next key is sought from there. The
// type key has its own reader because its value may be a word or a number.
TKeyTable PopupKeys(RPopupData& p)
{
    return {IntKey("xfon", p.xfon),
            IntKey("yfon", p.yfon),
            StrKey("fnfon", p.fnfon),
            IntKey("xbtn", p.xbtn),
            IntKey("ybtn", p.ybtn),
            ListKey("fnbtnup", p.fnbtnup),
            ListKey("fnbtnmove", p.fnbtnmove),
            ListKey("fnbtndown", p.fnbtndown),
            StrKey("fontup", p.fontup),
            IntKey("sizeup", p.sizeup),
            StrKey("styleup", p.styleup),
            ColorKey("colorup", p.colorup),
            StrKey("fontmv", p.fontmv),
            IntKey("sizemv", p.sizemv),
            StrKey("stylemv", p.stylemv),
            ColorKey("colormv", p.colormv),
            ListKey("caption", p.caption),
            ListKey("go", p.go),
            StrKey("parent", p.parent),
            RKey{"type", [&p](RKeyHit& hit) { p.type = PopupType(hit); }},
            ListKey("vertex", p.vertex)};
}

enum class TElementKind { Button, SwitchOne, SwitchGrp, Html, FindTxt, Path, Clip, Text, Image, Popup, Screen };

// The first of these words that a line holds decides its kind.
constexpr std::array<std::pair<std::string_view, TElementKind>, 11> kKindWords = {{
    {"button", TElementKind::Button},
    {"switchone", TElementKind::SwitchOne},
    {"switchgrp", TElementKind::SwitchGrp},
    {"_html", TElementKind::Html},
    {"_findtxt", TElementKind::FindTxt},
    {"_path", TElementKind::Path},
    {"_clip", TElementKind::Clip},
    {"_text", TElementKind::Text},
    {"_image", TElementKind::Image},
    {"_popup", TElementKind::Popup},
    {"_screen", TElementKind::Screen},
}};

// The order of the table decides, not the place in the line: a line holding both "_html" and
// "button" is a button, since that word is tried first.
std::optional<TElementKind> KindOf(const std::string& line)
{
    for (const auto& [word, kind] : kKindWords)
        if (line.find(word) != std::string::npos) return kind;
    return std::nullopt;
}

// Reads a record of a flat list; a record without a usable screen number is read and dropped.
template <typename TRecord>
int ReadFlat(const TDynamicStringArray& lines, int line, int screenNumber, bool usable,
             TKeyTable (*keysOf)(TRecord&), std::vector<TRecord>& list)
{
    // The key table refers to this local record, so the scan must be over before the record is
    // moved into the list.
    TRecord record;
    const int end = ScanKeys(lines, line, keysOf(record)).line;
    if (usable) {
        // Screens count from 1 in the file and from 0 here, so number 3 is stored as 2.
        record.Screen = screenNumber - 1;
        list.push_back(std::move(record));
    }
    return end;
}

// Reads a record of a per-screen list.
template <typename TRecord>
int ReadPerScreen(const TDynamicStringArray& lines, int line, int screenNumber, bool usable,
                  TKeyTable (*mainKeysOf)(TRecord&), TKeyTable (*textKeysOf)(TRecord&),
                  std::vector<std::vector<TRecord>>& list)
{
    // Filled in place through the key tables and moved only after the scan. A null textKeysOf
    // selects the plain scan, as for popups.
    TRecord record;
    const int end = textKeysOf ? ScanElementKeys(lines, line, mainKeysOf(record), textKeysOf(record)).line
                               : ScanKeys(lines, line, mainKeysOf(record)).line;
    if (usable) {
        // With number 3 and an empty list this makes three entries, the first two empty, and the
        // record goes into index 2.
        Reach(list, screenNumber);
        list[static_cast<std::size_t>(screenNumber - 1)].push_back(std::move(record));
    }
    return end;
}

// Appends the window buttons where the line stands in the file: before the screen's own buttons
// they take indices 0 and 1, after them the indices that follow. Moving the line therefore shifts
// button indices. PopupList is not extended here.
void ReadScreenLine(const std::string& line, int screenNumber, TScreenDescription& desc)
{
    Reach(desc.BtnList, screenNumber);
    // This reference stays valid through the calls of Reach below, as those resize other lists.
    auto& buttons = desc.BtnList[static_cast<std::size_t>(screenNumber - 1)];
    buttons.push_back(desc.MinimizeBtn);
    buttons.push_back(desc.CloseBtn);
    Reach(desc.SwthOneList, screenNumber);
    Reach(desc.SwthGrpList, screenNumber);
    Reach(desc.ScreenPics, screenNumber);
    // The kind word holds "screen", so it is found.
    const std::size_t pos = line.find("screen");
    // The offset 7 is the six letters of "screen" and the "=". In "2_screen=a.bmp" the word is at
    // 2, so the value is read from position 10, the "a".
    desc.ScreenPics[static_cast<std::size_t>(screenNumber - 1)] = GetStrValue(line, PositionAfter(pos, 7));
}

} // namespace

// The readers store into s, so s must stay in place for as long as the table is used. The same
// holds for the text keys below.
TKeyTable SwthGrpMainKeys(RSwthGrp& s)
{
    return {IntKey("vx", s.vx),        IntKey("vy", s.vy),        StrKey("fn1", s.fn1),
            StrKey("fn2", s.fn2),      StrKey("fn3", s.fn3),      StrKey("fn4", s.fn4),
            FlagKey("state", s.state), FlagKey("store", s.store), IntKey("group", s.group),
            PathKey("go", s.go),       StrKey("hint", s.hint),    StrKey("wav", s.wav)};
}

TKeyTable SwthGrpTextKeys(RSwthGrp& s)
{
    return {StrKey("textcaptionup", s.textcaptionup),
            StrKey("textcaptiondn", s.textcaptiondn),
            IntKey("texttx", s.texttx),
            IntKey("textty", s.textty),
            IntKey("textbx", s.textbx),
            IntKey("textby", s.textby),
            StrKey("textfontname", s.textfontname),
            IntKey("textfontsize", s.textfontsize),
            FontStyleKey("textfontstyleup", s.textfontstyleup),
            FontStyleKey("textfontstylemvup", s.textfontstylemvup),
            FontStyleKey("textfontstylemvdn", s.textfontstylemvdn),
            FontStyleKey("textfontstyledn", s.textfontstyledn),
            ColorKey("textfontcolorup", s.textfontcolorup),
            ColorKey("textfontcolormvup", s.textfontcolormvup),
            ColorKey("textfontcolormvdn", s.textfontcolormvdn),
            ColorKey("textfontcolordn", s.textfontcolordn)};
}

// Walks the same table in the same order as KindOf, so both agree on a line. The result views the
// table's own literal, not the line, and stays valid after the line is gone.
std::string_view ElementKindWord(std::string_view line)
{
    for (const auto& entry : kKindWords)
        if (line.find(entry.first) != std::string_view::npos) return entry.first;
    return {};
}

// The reference points into BtnList, or to a shared empty list for an index out of range, negative
// ones included. It must not be kept across a change to BtnList.
const TDynamicBtnArray& TScreenDescription::Buttons(int screen) const
{
    static const TDynamicBtnArray none;
    return EntryOr(BtnList, screen, none);
}

const TDynamicSwthOneArray& TScreenDescription::SwitchesOne(int screen) const
{
    static const TDynamicSwthOneArray none;
    return EntryOr(SwthOneList, screen, none);
}

const TDynamicSwthGrpArray& TScreenDescription::SwitchesGrp(int screen) const
{
    static const TDynamicSwthGrpArray none;
    return EntryOr(SwthGrpList, screen, none);
}

const TDynamicPopupDataArray& TScreenDescription::Popups(int screen) const
{
    static const TDynamicPopupDataArray none;
    return EntryOr(PopupList, screen, none);
}

// Returns a copy, so unlike the list accessors the result does not depend on the description
// staying unchanged.
std::string TScreenDescription::ScreenPic(int screen) const
{
    static const std::string none;
    return EntryOr(ScreenPics, screen, none);
}

std::string ManualTitle(const TScreenDescription& desc)
{
    std::string title = desc.Title;
    // The test for empty comes first because there may be no first letter to change. Only the copy
    // is altered; desc.Title stays as read.
    if (!title.empty()) title[0] = LocaleUpper(title[0]);
    return title;
}

// Tries every section word on a line, as a plain substring, in table order. A line can thus serve
// several sections, and a section's handler may move the pass on over the lines it has used.
void ReadHeader(const TDynamicStringArray& lines, TScreenDescription& desc)
{
    // Each handler reads its section at line c (the word at pos) and may move c forward.
    using THandler = std::function<void(int& c, std::size_t pos)>;
    // length is that of the section word, and the 1 added skips the "=". For "icon=a.ico" with the
    // word at 0 the value is read from position 6.
    const auto stringOf = [&lines](int c, std::size_t pos, std::size_t length) {
        return GetStrValue(lines[static_cast<std::size_t>(c)], PositionAfter(pos, length + 1));
    };
    const std::array<std::pair<std::string_view, THandler>, 10> sections = {{
        {"title", [&](int& c, std::size_t pos) { desc.Title = stringOf(c, pos, 5); }},
        {"codec", [&](int& c, std::size_t pos) { desc.CodecList = stringOf(c, pos, 5); }},
        {"rolic", [&](int& c, std::size_t pos) { desc.StartClipName = stringOf(c, pos, 5); }},
        {"helpwin",
         [&](int& c, std::size_t) {
             const TKeyTable keys = {IntKey("vw", desc.HelpVw), IntKey("vh", desc.HelpVh),
                                     PathKey("fn", desc.HelpFile)};
             c = ScanKeys(lines, c, keys).line;
         }},
        {"background", [&](int& c, std::size_t pos) { desc.StartClipBack = stringOf(c, pos, 10); }},
        {"icon", [&](int& c, std::size_t pos) { desc.IconName = stringOf(c, pos, 4); }},
        {"bgsounddef", [&](int& c, std::size_t) { GetListValue(lines, c, desc.DefPlayList); }},
        {"vertexmain",
         [&](int& c, std::size_t) {
             // The list's end is found apart, so a malformed point cannot leave c inside it.
             int end = c;
             // These items are thrown away; the call is made only to move end to the close of the
             // list.
             TDynamicStringArray items;
             GetListValue(lines, end, items);
             try {
                 // A separate outline is filled and moved in only on success, so a conversion
                 // error halfway leaves VertexMain whole.
                 std::vector<QPoint> outline;
                 SetWindowShape(lines, c, outline);
                 desc.VertexMain = std::move(outline);
             } catch (const EConvertError&) {
             }
             c = end;
         }},
        {"minimize", [&](int& c, std::size_t) { desc.MinimizeBtn = ReadWindowButton(lines, c, "minimize"); }},
        {"close", [&](int& c, std::size_t) { desc.CloseBtn = ReadWindowButton(lines, c, "exit"); }},
    }};

    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count; ++i) {
        // Handlers move c, and the words after the current one in the table are then looked for on
        // the new line. Each handler must therefore leave c on an existing line. Words earlier in
        // the table are not tried there.
        int c = i;
        for (const auto& [word, handle] : sections)
            if (const auto pos = Find(lines[static_cast<std::size_t>(c)], word)) {
                // The observer is told before the handler runs, while c and pos still describe the
                // section word. It gets a copy of the line number, so changing hit.line cannot
                // move the pass.
                if (IKeyScanObserver* observer = KeyScanObserver()) {
                    int at = c;
                    observer->KeyFound(RKeyHit{lines, at, *pos, word.size()}, std::string(word),
                                       IKeyScanObserver::SectionWord);
                }
                handle(c, *pos);
            }
        // The loop's own increment then steps past the last line used, so lines inside a section
        // are not searched again for section words.
        i = c;
    }
}

void ReadElements(const TDynamicStringArray& lines, TScreenDescription& desc)
{
    const int count = static_cast<int>(lines.size());
    for (int i = 0; i < count;) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        const auto kind = KindOf(line);
        if (!kind) {
            ++i;
            continue;
        }
        // The screen number is the integer read from the start of the element line.
        const int n = GetIntValue(line, 1);
        // The lower bound keeps n - 1 a valid index, and the upper bound limits how far Reach can
        // grow the per-screen lists on a single line.
        const bool usable = n >= 1 && n <= kMaxScreenNumber;
        // A _screen line is a single line and leaves this unchanged, so the pass advances by one
        // even when the line is dropped.
        int end = i;
        switch (*kind) {
        case TElementKind::Button:
            end = ReadPerScreen<RBtn>(lines, i, n, usable, ButtonMainKeys, ButtonTextKeys, desc.BtnList);
            break;
        case TElementKind::SwitchOne:
            end = ReadPerScreen<RSwthOne>(lines, i, n, usable, SwthOneMainKeys, SwthOneTextKeys, desc.SwthOneList);
            break;
        case TElementKind::SwitchGrp:
            end = ReadPerScreen<RSwthGrp>(lines, i, n, usable, SwthGrpMainKeys, SwthGrpTextKeys, desc.SwthGrpList);
            break;
        case TElementKind::Html: end = ReadFlat<RHTML>(lines, i, n, usable, HtmlKeys, desc.HtmlList); break;
        case TElementKind::FindTxt: end = ReadFlat<RFindTxt>(lines, i, n, usable, FindTxtKeys, desc.FindTxtList); break;
        case TElementKind::Path:
            end = ReadFlat<RPathInput>(lines, i, n, usable, PathInputKeys, desc.PathInputList);
            break;
        case TElementKind::Clip: end = ReadFlat<RClip>(lines, i, n, usable, ClipKeys, desc.ClipList); break;
        case TElementKind::Text: end = ReadFlat<RText>(lines, i, n, usable, TextKeys, desc.TextList); break;
        case TElementKind::Image: end = ReadFlat<RImage>(lines, i, n, usable, ImageKeys, desc.ImageList); break;
        case TElementKind::Popup:
            // The record type has to be spelled out here, since it cannot be deduced from the
            // nullptr.
            end = ReadPerScreen<RPopupData>(lines, i, n, usable, PopupKeys, nullptr, desc.PopupList);
            break;
        case TElementKind::Screen:
            if (usable) ReadScreenLine(line, n, desc);
            break;
        }
        // A scan never ends before its start, so the loop always advances. A record that lacks a
        // main key ends on the last line, and the pass stops with it.
        i = end + 1;
    }
}
