/*
 * Tests how the decoded lines of a screen description become a TScreenDescription. The KeyScanner
 * tests work with key tables: a scan looks for one key at a time in table order, moves down the
 * lines and hands each hit to a reader that stores the value. The ScreenDescription tests run the
 * two passes built on such scans, ReadHeader and then ReadElements, over small files, one whole
 * manual, and cut or damaged files. Expanded paths depend on the globals ExeDir and CdRoot, which
 * the shared fixture sets and puts back.
 */
#include "screen/key_scanner.h"
#include "screen/screen_description.h"

#include "data/cfs.h"
#include "data/paths.h"

#include "authoring/cfs_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using TValues = std::map<std::string, std::string>;

// A table whose every key stores its string value under its own name.
TKeyTable Recording(const std::vector<std::string>& keys, TValues& values)
{
    // The readers keep a reference to values, so the map has to outlive the table; the key is
    // copied into each reader, because the loop variable refers to the caller's vector. A key that
    // is never found leaves no entry, which lets the tests tell a missing key from one with an
    // empty value.
    TKeyTable table;
    for (const auto& key : keys)
        table.push_back({key, [&values, key](RKeyHit& hit) { values[key] = GetStrValue(hit.Text(), hit.ValueStart()); }});
    return table;
}

// Values are path-expanded against a manual in d:\manual\run\.
class WithManualPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_exeDir = ExeDir;
        m_cdRoot = CdRoot;
        FillValueTerminators();
        ExeDir = "d:\\manual\\run\\";
        CdRoot = "d:\\";
    }
    // Runs after a failed test too, so the manual's folders do not leak into other tests of the
    // same process.
    void TearDown() override
    {
        ExeDir = m_exeDir;
        CdRoot = m_cdRoot;
    }

private:
    std::string m_exeDir;
    std::string m_cdRoot;
};

// Two names for one fixture, so that the scanner tests and the description tests are grouped and
// can be filtered apart.
class KeyScanner : public WithManualPaths {};
class ScreenDescription : public WithManualPaths {};

// Runs the passes in the order they depend on. A _screen element appends the window buttons found
// by the header pass, so if ReadElements came first it would append empty ones.
TScreenDescription Parsed(const TDynamicStringArray& lines)
{
    TScreenDescription desc;
    ReadHeader(lines, desc);
    ReadElements(lines, desc);
    return desc;
}

// The lines of a text as the start-up gets them: coded, then decoded with lower-casing.
TDynamicStringArray AsDecoded(const TDynamicStringArray& authored)
{
    TDynamicStringArray lines;
    // The true asks for lower-casing: an authored Title= reaches the parser as title= and Car.avi
    // as car.avi, while the Cyrillic hints of the whole-file test keep their capitals. The shorter
    // cases skip this step and are written in lower case from the start.
    DecodeCfs(EncodeCfsLines(authored), lines, true);
    return lines;
}

} // namespace

TEST_F(KeyScanner, KeysAreFoundInTableOrderFromTheRecordsLine)
{
    struct RCase {
        const char* what;
        TDynamicStringArray lines;
        int start;
        std::vector<std::string> keys;
        TValues expected;
        int endLine;
        bool complete;
    };
    const std::vector<RCase> cases = {
        {"keys sharing a line", {"a=1;b=2"}, 0, {"a", "b"}, {{"a", "1"}, {"b", "2"}}, 0, true},
        {"keys on the following lines", {"rec", "a=1", "x", "b=2", "after b=9"}, 0, {"a", "b"}, {{"a", "1"}, {"b", "2"}}, 3, true},
        {"the scan starts on the given line", {"a=0", "a=1", "b=2"}, 1, {"a", "b"}, {{"a", "1"}, {"b", "2"}}, 2, true},
        {"the first occurrence in a line counts", {"a=1 a=2;b=3"}, 0, {"a", "b"}, {{"a", "1 a=2"}, {"b", "3"}}, 0, true},
        {"a key inside another value", {"a=see b=here"}, 0, {"a", "b"}, {{"a", "see b=here"}, {"b", "here"}}, 0, true},
        {"a key before its turn is never found", {"b=2", "a=1"}, 0, {"a", "b"}, {{"a", "1"}}, 1, false},
        {"a missing key stops at the last line", {"a=1", "x", "y"}, 0, {"a", "b", "c"}, {{"a", "1"}}, 2, false},
        {"a missing first key reads nothing", {"x", "y"}, 0, {"a", "b"}, {}, 1, false},
        {"an empty table ends on its line", {"x", "y"}, 1, {}, {}, 1, true},
        {"no lines", {}, 0, {"a"}, {}, 0, false},
        {"a start past the end", {"a=1"}, 1, {"a"}, {}, 1, false},
        {"a key at the very end of a line has an empty value", {"a"}, 0, {"a"}, {{"a", ""}}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TValues values;
        const RScanEnd end = ScanKeys(c.lines, c.start, Recording(c.keys, values));
        EXPECT_EQ(values, c.expected);
        // An unfinished scan stops on the last line, not past it. A start already past the end
        // comes back unchanged, so one line with start 1 gives 1, and no lines with start 0 give
        // 0. An empty table is complete at once, on its starting line.
        EXPECT_EQ(end.line, c.endLine);
        EXPECT_EQ(end.complete, c.complete);
    }
}

TEST_F(KeyScanner, TextKeysComeFromEveryLineThatLacksTheAwaitedMainKey)
{
    struct RCase {
        const char* what;
        TDynamicStringArray lines;
        TValues expected;
        int endLine;
        bool complete;
    };
    // On each line the scan first takes the main keys it awaits, one after another. If the record
    // still lacks one, the line is searched for text keys before the scan moves down. In
    // "m1=1;t1=x" m2 is still awaited, so t1 is read; in "m2=2;t1=x" m2 ends the record and t1 is
    // ignored. Text keys are optional: they have no fixed order between lines, a second t1
    // overwrites the first, and a missing one does not make the record incomplete.
    const std::vector<RCase> cases = {
        {"a line between main keys", {"m1=1", "t1=x", "m2=2"}, {{"m1", "1"}, {"t1", "x"}, {"m2", "2"}}, 2, true},
        {"the line of a main key, when the next main key is not on it",
         {"m1=1;t1=x", "m2=2"}, {{"m1", "1"}, {"t1", "x"}, {"m2", "2"}}, 1, true},
        {"not the line that ends the record", {"m1=1", "m2=2;t1=x"}, {{"m1", "1"}, {"m2", "2"}}, 1, true},
        {"not a line holding the awaited main key", {"m1=1", "m2=2;t2=y", "t1=x"}, {{"m1", "1"}, {"m2", "2"}}, 1, true},
        {"every text key of a line, in table order", {"m1=1", "t2=b;t1=a", "m2=2"},
         {{"m1", "1"}, {"t1", "a"}, {"t2", "b"}, {"m2", "2"}}, 2, true},
        {"a later line wins", {"m1=1", "t1=a", "t1=b", "m2=2"}, {{"m1", "1"}, {"t1", "b"}, {"m2", "2"}}, 3, true},
        {"the last line of a truncated record", {"m1=1", "t1=x"}, {{"m1", "1"}, {"t1", "x"}}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TValues values;
        const RScanEnd end =
            ScanElementKeys(c.lines, 0, Recording({"m1", "m2"}, values), Recording({"t1", "t2"}, values));
        EXPECT_EQ(values, c.expected);
        EXPECT_EQ(end.line, c.endLine);
        EXPECT_EQ(end.complete, c.complete);
    }
}

TEST_F(KeyScanner, ValueFormsReadFromTheKeyOrPastItsEqualsSign)
{
    const TDynamicStringArray lines = {
        "x n=-7; s= some text ;p=html\\a.htm; c=255,128,0",
        "f=on; g=yes; h=; st=bold,underline; sn=normal",
        "lst=[a; b",
        "c.htm] after=1",
    };
    int n = 0, color = 0;
    std::string s, p;
    // g and h start as true, and sn with all four styles set, so that yes, an empty value and
    // normal have to clear them; a reader that stored nothing would fail the test.
    bool f = false, g = true, h = true;
    TFontStyles st, sn{true, true, true, true};
    TDynamicStringArray l;
    std::string after;
    const TKeyTable keys = {IntKey("n", n),           StrKey("s", s),          PathKey("p", p),
                            ColorKey("c", color),      FlagKey("f", f),         FlagKey("g", g),
                            FlagKey("h", h),           FontStyleKey("st", st),  FontStyleKey("sn", sn),
                            ListKey("lst", l),           StrKey("after", after)};
    const RScanEnd end = ScanKeys(lines, 0, keys);
    EXPECT_TRUE(end.complete);
    EXPECT_EQ(end.line, 3) << "the scan goes on from the line that closes the list";
    EXPECT_EQ(n, -7);
    EXPECT_EQ(s, "some text");
    EXPECT_EQ(p, "d:\\manual\\run\\html\\a.htm");
    // The first component is the low byte: 255,128,0 gives 255 + 32768 = 33023.
    EXPECT_EQ(color, 255 + 128 * 256);
    EXPECT_TRUE(f);
    EXPECT_FALSE(g);
    EXPECT_FALSE(h);
    EXPECT_EQ(st, (TFontStyles{true, false, true, false}));
    EXPECT_EQ(sn, TFontStyles{});
    // A line break separates items just as a semicolon does. The bare words a and b stay as they
    // are, while c.htm is expanded like a path.
    EXPECT_EQ(l, (TDynamicStringArray{"a", "b", "d:\\manual\\run\\c.htm"}));
    EXPECT_EQ(after, "1");
}

TEST_F(KeyScanner, FontStyleWords)
{
    // The four flags stand for bold, italic, underline and strikeout in that order. The words are
    // looked for wherever they stand in the text, so their order and separator do not matter, and
    // text with none of them gives no style.
    EXPECT_EQ(FontStylesFrom("bold,italic,underline,strikeout"), (TFontStyles{true, true, true, true}));
    EXPECT_EQ(FontStylesFrom("italic"), (TFontStyles{false, true, false, false}));
    EXPECT_EQ(FontStylesFrom("strikeout bold"), (TFontStyles{true, false, false, true}));
    EXPECT_EQ(FontStylesFrom("regular"), TFontStyles{});
    EXPECT_EQ(FontStylesFrom(""), TFontStyles{});
}

TEST_F(KeyScanner, AReaderCannotMoveTheScanBackOrPastTheEnd)
{
    const TDynamicStringArray lines = {"a", "b", "c"};
    int seen = -1;
    const TKeyTable keys = {
        {"b", [](RKeyHit& hit) { hit.line = 99; }},
        {"c", [&seen](RKeyHit& hit) { seen = hit.line; hit.line = -5; }},
    };
    const RScanEnd end = ScanKeys(lines, 0, keys);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(end.line, 2);
    EXPECT_TRUE(end.complete);
}

// The rules of the language, one small file each.
TEST_F(ScreenDescription, EdgeCases)
{
    // These strings hold main keys in the order the scan awaits them. btnKeys and swKeys leave out
    // vx and vy, which each case supplies, and popupHead stops before caption. Many keys can share
    // one line, because the line of the last hit is searched again for the next key.
    const std::string btnKeys = "fn1=u.bmp; fn2=m.bmp; fn3=d.bmp; go=exit; hint=h; wav=no";
    const std::string swKeys = "fn1=a; fn2=b; fn3=c; fn4=d";
    const std::string popupHead = "xfon=0; yfon=0; fnfon=f; xbtn=0; ybtn=0; fnbtnup=[]; fnbtnmove=[]; fnbtndown=[]; "
                                  "fontup=a; sizeup=1; styleup=s; colorup=0,0,0; fontmv=a; sizemv=1; stylemv=s; "
                                  "colormv=0,0,0";
    const std::string popupKeys = popupHead + "; caption=[]; go=[]; parent=p";
    // These are header sections, so a case that needs window buttons passes them along with its
    // elements. The vx values 700 and 750 tell the two apart in the button lists.
    const TDynamicStringArray windowButtons = {
        "minimize vx=700; vy=1; fn1=min1; fn2=min2; fn3=min3; hint=min; wav=no",
        "close vx=750; vy=2; fn1=cl1; fn2=cl2; fn3=cl3; hint=exit; wav=bye.wav",
    };
    const auto with = [](TDynamicStringArray a, const TDynamicStringArray& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct RCase {
        const char* what;
        TDynamicStringArray lines;
        // An ASSERT inside check leaves only that lambda: the remaining checks of the case are
        // skipped and the loop goes on with the next case.
        std::function<void(const TScreenDescription&)> check;
    };
    const std::vector<RCase> cases = {
        {"a line with both button and switchone is a button",
         {"1 switchone button vx=1; vy=2; " + btnKeys},
         [](const TScreenDescription& d) {
             // Button wins although switchone stands first on the line.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_TRUE(d.SwthOneList.empty());
             EXPECT_EQ(d.Buttons(0)[0].go, "exit");
         }},
        {"a line with switchone never reaches switchgrp",
         {"1 switchgrp switchone vx=1; vy=2; " + swKeys, "state=on; store=on; group=3; goup=u; godown=d; hint=h; wav=no"},
         [](const TScreenDescription& d) {
             // Here switchgrp stands first and still loses, so the kind is chosen by a fixed order
             // of tests and not by position on the line.
             ASSERT_EQ(d.SwitchesOne(0).size(), 1u);
             EXPECT_TRUE(d.SwthGrpList.empty());
             EXPECT_EQ(d.SwitchesOne(0)[0].godown, "d");
         }},
        {"vx before vy",
         {"1 button vx=10; vy=20; " + btnKeys},
         [](const TScreenDescription& d) {
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_EQ(d.Buttons(0)[0].vx, 10);
             EXPECT_EQ(d.Buttons(0)[0].vy, 20);
         }},
        {"vy before vx",
         {"1 button vy=20; vx=10; " + btnKeys},
         [](const TScreenDescription& d) {
             // vx is the key awaited first, and vy is then found to its left, because the line is
             // searched again from its start for the next key.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_EQ(d.Buttons(0)[0].vx, 10);
             EXPECT_EQ(d.Buttons(0)[0].vy, 20);
         }},
        {"a key on a line before an earlier key's line is never found",
         {"1 button", "vy=20", "vx=10", "vy=30", btnKeys},
         [](const TScreenDescription& d) {
             // vy=20 is passed over while vx is still awaited. From the line of vx the scan goes
             // down, so the vy it meets is 30.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_EQ(d.Buttons(0)[0].vx, 10);
             EXPECT_EQ(d.Buttons(0)[0].vy, 30);
             EXPECT_EQ(d.Buttons(0)[0].wav, "no");
         }},
        {"a hint holding wav is the wav line",
         {"1 button vx=1; vy=2; fn1=u; fn2=m; fn3=d; go=x", "hint=plays the wav sound", "wav=click.wav",
          "1 button vx=3; vy=4; fn1=u; fn2=m; fn3=d; go=y; hint=h; wav=no"},
         [](const TScreenDescription& d) {
             // Once the hint is read, wav is awaited and turns up inside the hint's own text. The
             // value starts one character past the key, whatever that character is, so "wav sound"
             // gives "sound". The button is then complete, and the line wav=click.wav, which holds
             // no element word, is passed over. The picture case further down counts the same way:
             // six letters of screen plus one make seven.
             ASSERT_EQ(d.Buttons(0).size(), 2u);
             EXPECT_EQ(d.Buttons(0)[0].hint, "plays the wav sound");
             EXPECT_EQ(d.Buttons(0)[0].wav, "sound");
             EXPECT_EQ(d.Buttons(0)[1].vx, 3);
         }},
        {"state=on sets the flag, yes and empty do not",
         {"1 switchone vx=1; vy=1; " + swKeys + "; state=on; store=on; goup=u; godown=d; hint=h; wav=no",
          "1 switchone vx=2; vy=1; " + swKeys + "; state=yes; store=off; goup=u; godown=d; hint=h; wav=no",
          "1 switchone vx=3; vy=1; " + swKeys + "; state=; store=; goup=u; godown=d; hint=h; wav=no",
          "1 switchgrp vx=4; vy=1; " + swKeys + "; state=on; store=on; group=2; go=g; hint=h; wav=no",
          "1 switchgrp vx=5; vy=1; " + swKeys + "; state=yes; store=; group=2; go=g; hint=h; wav=no"},
         [](const TScreenDescription& d) {
             ASSERT_EQ(d.SwitchesOne(0).size(), 3u);
             EXPECT_TRUE(d.SwitchesOne(0)[0].state);
             EXPECT_TRUE(d.SwitchesOne(0)[0].store);
             EXPECT_FALSE(d.SwitchesOne(0)[1].state);
             EXPECT_FALSE(d.SwitchesOne(0)[1].store);
             EXPECT_FALSE(d.SwitchesOne(0)[2].state);
             EXPECT_FALSE(d.SwitchesOne(0)[2].store);
             ASSERT_EQ(d.SwitchesGrp(0).size(), 2u);
             EXPECT_TRUE(d.SwitchesGrp(0)[0].state);
             EXPECT_TRUE(d.SwitchesGrp(0)[0].store);
             EXPECT_EQ(d.SwitchesGrp(0)[0].group, 2);
             EXPECT_FALSE(d.SwitchesGrp(0)[1].state);
         }},
        {"font styles",
         {"1 button vx=1; vy=2; fn1=u; fn2=m; fn3=d",
          "textfontstyleup=bold,underline; textfontstylemv=italic strikeout; textfontstyledn=regular",
          "go=x; hint=h; wav=no"},
         [](const TScreenDescription& d) {
             // The style keys are text keys. They stand on a line of their own between fn3 and go,
             // and are read while go is awaited.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             const RBtn& b = d.Buttons(0)[0];
             EXPECT_EQ(b.textfontstyleup, (TFontStyles{true, false, true, false}));
             EXPECT_EQ(b.textfontstylemv, (TFontStyles{false, true, false, true}));
             EXPECT_EQ(b.textfontstyledn, TFontStyles{});
         }},
        {"text keys stand on any line that lacks the awaited main key",
         {"1 button vx=1; vy=2; textcaption=on the first line", "fn1=u; fn2=m; fn3=d; texttx=5", "textty=6",
          "go=x; textbx=7", "hint=h", "wav=no; textby=8"},
         [](const TScreenDescription& d) {
             // The first line still awaits fn1 when its main keys are taken, the second and third
             // await go, and the fourth awaits hint, so the text keys on these lines are read.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             const RBtn& b = d.Buttons(0)[0];
             EXPECT_EQ(b.textcaption, "on the first line");
             EXPECT_EQ(b.texttx, 5);
             EXPECT_EQ(b.textty, 6);
             EXPECT_EQ(b.textbx, 7);
             EXPECT_EQ(b.textby, 0) << "the line that ends the element is not searched for text keys";
         }},
        {"_screen after the buttons appends the minimise and close buttons",
         with(windowButtons, {"1 button vx=1; vy=2; " + btnKeys, "1 _screen=bg1.bmp", "2 button vx=3; vy=4; " + btnKeys}),
         [](const TScreenDescription& d) {
             // The window buttons go in where the _screen line stands, here after the one button
             // already read for that screen. Screen numbers in the file count from 1 and list
             // indexes from 0, so screen 2 is Buttons(1).
             ASSERT_EQ(d.Buttons(0).size(), 3u);
             EXPECT_EQ(d.Buttons(0)[0].vx, 1);
             // The window sections have no go key. The reader supplies the value from the kind of
             // section: minimize for one, exit for close.
             EXPECT_EQ(d.Buttons(0)[1].go, "minimize");
             EXPECT_EQ(d.Buttons(0)[1].vx, 700);
             EXPECT_EQ(d.Buttons(0)[1].fn3, "min3");
             EXPECT_EQ(d.Buttons(0)[2].go, "exit");
             EXPECT_EQ(d.Buttons(0)[2].wav, "bye.wav");
             EXPECT_EQ(d.ScreenPic(0), "bg1.bmp");
             ASSERT_EQ(d.Buttons(1).size(), 1u) << "a screen without a _screen line has no window buttons";
             EXPECT_EQ(d.Buttons(1)[0].vx, 3);
             EXPECT_EQ(d.ScreenPics.size(), 1u);
         }},
        {"_screen before the buttons puts the window buttons first and makes every per-screen list reach it",
         with(windowButtons, {"2 _screen=bg2.bmp", "2 button vx=1; vy=2; " + btnKeys}),
         [](const TScreenDescription& d) {
             // The _screen line of screen 2 makes the button list and both switch lists two long,
             // with an empty entry for screen 1. The pictures get an empty string there, so
             // position and screen still match.
             ASSERT_EQ(d.BtnList.size(), 2u);
             EXPECT_TRUE(d.BtnList[0].empty());
             ASSERT_EQ(d.Buttons(1).size(), 3u);
             EXPECT_EQ(d.Buttons(1)[0].go, "minimize");
             EXPECT_EQ(d.Buttons(1)[2].vx, 1);
             EXPECT_EQ(d.SwthOneList.size(), 2u);
             EXPECT_EQ(d.SwthGrpList.size(), 2u);
             EXPECT_EQ(d.ScreenPics, (TDynamicStringArray{"", "bg2.bmp"}));
         }},
        {"the picture is read from seven past the first screen of the line",
         {"1 screen _screen=bg.bmp"},
         [](const TScreenDescription& d) { EXPECT_EQ(d.ScreenPic(0), "_screen=bg.bmp"); }},
        {"without minimize and close sections a _screen line appends two empty buttons",
         {"1 _screen=bg.bmp"},
         [](const TScreenDescription& d) {
             // The window buttons are appended even when the header set neither, so the button
             // count of a screen with a picture includes them in either case.
             ASSERT_EQ(d.Buttons(0).size(), 2u);
             EXPECT_EQ(d.Buttons(0)[0].go, "");
             EXPECT_EQ(d.Buttons(0)[1].fn1, "");
         }},
        {"two titles: the later one is the title",
         {"title=first", "codec=indeo5", "title=second; more"},
         [](const TScreenDescription& d) {
             EXPECT_EQ(d.Title, "second");
             EXPECT_EQ(d.CodecList, "indeo5");
         }},
        {"header words on one line are handled in their order",
         {"rolic=car.avi title=manual", "icon=app.ico; background=back.bmp"},
         [](const TScreenDescription& d) {
             // Each header word is looked for on the whole line, so one line can feed two
             // settings. No semicolon follows car.avi, so the value of rolic runs on and takes in
             // the title as well.
             EXPECT_EQ(d.Title, "manual");
             EXPECT_EQ(d.StartClipName, "car.avi title=manual");
             EXPECT_EQ(d.IconName, "app.ico");
             EXPECT_EQ(d.StartClipBack, "back.bmp");
         }},
        {"helpwin reads its keys from the following lines and the header goes on after fn",
         {"helpwin", "vw=640", "vh=480; fn=help\\index.htm; icon=i.ico", "title=t"},
         [](const TScreenDescription& d) {
             // The header goes on with the line where the last key, fn, was found and not with the
             // one after it; otherwise icon would be missed.
             EXPECT_EQ(d.HelpVw, 640);
             EXPECT_EQ(d.HelpVh, 480);
             EXPECT_EQ(d.HelpFile, "d:\\manual\\run\\help\\index.htm");
             EXPECT_EQ(d.IconName, "i.ico");
             EXPECT_EQ(d.Title, "t");
         }},
        {"a playlist and an outline spanning lines; the closing line is searched only for the later words",
         {"bgsounddef=[one.wav", "two.wav] title=missed", "vertexmain=[0,0; 10,0", "10,10] " + windowButtons[0]},
         [](const TScreenDescription& d) {
             // The playlist closes on the line that holds title, but title comes before bgsounddef
             // in the order of the words and its turn is over, so it stays empty. minimize comes
             // after vertexmain, so it is still found on the line that closes the outline.
             EXPECT_EQ(d.DefPlayList, (TDynamicStringArray{"d:\\manual\\run\\one.wav", "d:\\manual\\run\\two.wav"}));
             EXPECT_EQ(d.Title, "");
             EXPECT_EQ(d.VertexMain, (std::vector<QPoint>{{0, 0}, {10, 0}, {10, 10}}));
             EXPECT_EQ(d.MinimizeBtn.vx, 700);
         }},
        {"a malformed outline is passed over, keeping the outline before it, and the header goes on after it",
         {"vertexmain=[1,1; 2,2]", "vertexmain=[3,3", "x,4] " + windowButtons[1], "title=after"},
         [](const TScreenDescription& d) {
             // An outline is replaced as a whole or not at all: 3,3 is well formed, yet the x in
             // the second point rejects both. The header still moves on to the line with the
             // closing bracket, so the close section there is found. A bare vertexmain, as in the
             // next case, counts as an empty outline and does clear the earlier one.
             EXPECT_EQ(d.VertexMain, (std::vector<QPoint>{{1, 1}, {2, 2}}));
             EXPECT_EQ(d.CloseBtn.vx, 750);
             EXPECT_EQ(d.CloseBtn.go, "exit");
             EXPECT_EQ(d.Title, "after");
         }},
        {"an outline without a list is none",
         {"vertexmain=[1,1; 2,2]", "vertexmain"},
         [](const TScreenDescription& d) { EXPECT_TRUE(d.VertexMain.empty()); }},
        {"a _popup for screen 3 first leaves screens 1 and 2 without popups",
         {"3 _popup xfon=1; yfon=2; fnfon=p.bmp; xbtn=3; ybtn=4; fnbtnup=[]; fnbtnmove=[]; fnbtndown=[]",
          "fontup=arial; sizeup=9; styleup=bold; colorup=1,2,3; fontmv=arial; sizemv=10; stylemv=; colormv=0,0,0",
          "caption=[]", "go=[]", "parent=p; type=7; vertex=[]",
          "1 _popup xfon=0; yfon=0; fnfon=q.bmp; xbtn=0; ybtn=0; fnbtnup=[]; fnbtnmove=[]; fnbtndown=[]; fontup=a; "
          "sizeup=1; styleup=; colorup=0,0,0; fontmv=a; sizemv=1; stylemv=; colormv=0,0,0; caption=[]; go=[]; "
          "parent=; type=favorite; vertex=[]"},
         [](const TScreenDescription& d) {
             // Screen 3 comes first and makes the list three long; the later popup for screen 1
             // then goes into the entry already there.
             ASSERT_EQ(d.PopupList.size(), 3u);
             ASSERT_EQ(d.Popups(0).size(), 1u);
             EXPECT_EQ(d.Popups(0)[0].fnfon, "q.bmp");
             EXPECT_TRUE(d.Popups(1).empty());
             ASSERT_EQ(d.Popups(2).size(), 1u);
             EXPECT_EQ(d.Popups(2)[0].type, 7);
             EXPECT_EQ(d.Popups(2)[0].colorup, 1 + 2 * 256 + 3 * 65536);
             EXPECT_EQ(d.Popups(2)[0].sizemv, 10);
             EXPECT_TRUE(d.SwthOneList.empty()) << "a popup makes no other list reach its screen";
         }},
        {"popup types",
         {"1 _popup " + popupKeys + "; type=historyback; vertex=[]", "1 _popup " + popupKeys + "; type=historyforward; vertex=[]",
          "1 _popup " + popupKeys + "; type=favorite; vertex=[]", "1 _popup " + popupKeys + "; type=contexthtml; vertex=[]",
          "1 _popup " + popupKeys + "; type=7; vertex=[]", "1 _popup " + popupKeys + "; type=menu; vertex=[]",
          "1 _popup " + popupKeys + "; type= 12 ; vertex=[]"},
         [](const TScreenDescription& d) {
             // A word that is neither a known type nor a number, such as menu, reads as -1, the
             // same value as historyback. Spaces around a number do not matter.
             std::vector<int> types;
             for (const auto& popup : d.Popups(0)) types.push_back(popup.type);
             EXPECT_EQ(types, (std::vector<int>{-1, -2, -3, -5, 7, -1, 12}));
         }},
        {"lists sharing a line all read its first list",
         {"1 _popup " + popupHead, "caption=[one]; go=[two]; parent=p; type=1; vertex=[three]",
          "1 _popup " + popupHead, "caption=[one]", "go=[two]; parent=p; type=2", "vertex=[three]"},
         [](const TScreenDescription& d) {
             // A list reader takes the first opening bracket on the line where its key was found,
             // not the first one after the key. In the first popup caption, go and vertex share a
             // line, so each gets "one". In the second each has a line of its own and gets its own
             // list.
             ASSERT_EQ(d.Popups(0).size(), 2u);
             EXPECT_EQ(d.Popups(0)[0].caption, TDynamicStringArray{"one"});
             EXPECT_EQ(d.Popups(0)[0].go, TDynamicStringArray{"one"});
             EXPECT_EQ(d.Popups(0)[0].vertex, TDynamicStringArray{"one"});
             EXPECT_EQ(d.Popups(0)[1].go, TDynamicStringArray{"two"});
             EXPECT_EQ(d.Popups(0)[1].vertex, TDynamicStringArray{"three"});
         }},
        {"a trailing backslash is added to a picture folder",
         {"1 _image vx=1; vy=2; vw=3; vh=4; dir=slides", "2 _image vx=1; vy=2; vw=3; vh=4; dir=pics\\slides\\"},
         [](const TScreenDescription& d) {
             ASSERT_EQ(d.ImageList.size(), 2u);
             EXPECT_EQ(d.ImageList[0].dir, "slides\\");
             EXPECT_EQ(d.ImageList[0].Screen, 0);
             EXPECT_EQ(d.ImageList[1].dir, "d:\\manual\\run\\pics\\slides\\");
             EXPECT_EQ(d.ImageList[1].Screen, 1);
         }},
        {"the lines an element's keys take are not elements themselves",
         {"1 button vx=1; vy=2; fn1=switchone.bmp; fn2=m; fn3=d", "go=x", "hint=press the button", "wav=no",
          "1 _html vx=1; vy=2; vw=3; vh=4", "fn=_text.htm; number=2"},
         [](const TScreenDescription& d) {
             // The button's keys run down to the wav line and the search for elements goes on
             // below it, so "press the button" is not tried as an element. In the same way
             // fn=_text.htm belongs to _html. On the first line button wins over the switchone
             // inside the file name.
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_TRUE(d.SwthOneList.empty());
             ASSERT_EQ(d.HtmlList.size(), 1u);
             EXPECT_EQ(d.HtmlList[0].fn, "d:\\manual\\run\\_text.htm");
             EXPECT_EQ(d.HtmlList[0].number, 2);
             EXPECT_TRUE(d.TextList.empty());
         }},
        {"an element line without a usable number is read and dropped",
         {"button", "vx=1; vy=2; fn1=u; fn2=m; fn3=d", "go=x; hint=h; wav=no", "1 button vx=5; vy=6; " + btnKeys,
          "0 _html vx=1; vy=2; vw=3; vh=4; fn=a; number=1", "1001 _text vx=1; vy=1; vw=1; font=f; size=1; style=; "
          "color=0,0,0; value=v; ident=i; number=1", "2000000000 _screen=x.bmp", "_popup type=favorite"},
         [](const TScreenDescription& d) {
             // The keys of the first button are consumed although it has no number, and the next
             // button is still found after them. Screen numbers from 1 to 1000 are taken; 0, 1001
             // and 2000000000 are dropped without making a list longer, so a huge number does not
             // allocate that many screens.
             ASSERT_EQ(d.BtnList.size(), 1u);
             ASSERT_EQ(d.Buttons(0).size(), 1u);
             EXPECT_EQ(d.Buttons(0)[0].vx, 5);
             EXPECT_TRUE(d.HtmlList.empty());
             EXPECT_TRUE(d.TextList.empty());
             EXPECT_TRUE(d.ScreenPics.empty());
             EXPECT_TRUE(d.PopupList.empty());
         }},
        {"the highest screen number is taken",
         {"1000 _screen=last.bmp"},
         [](const TScreenDescription& d) {
             // An index outside the list gives an empty string or an empty list: 1000 is one past
             // the last picture, and -1 lies before the first screen.
             EXPECT_EQ(d.ScreenPics.size(), 1000u);
             EXPECT_EQ(d.ScreenPic(999), "last.bmp");
             EXPECT_EQ(d.ScreenPic(1000), "");
             EXPECT_TRUE(d.Buttons(-1).empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Parsed(c.lines));
    }
}

namespace {

// The parts of the whole file, checked apart.

void ExpectWholeFileHeader(const TScreenDescription& d)
{
    EXPECT_EQ(d.Title, "руководство по ремонту"_w);
    EXPECT_EQ(d.CodecList, "indeo5, mpegaudio");
    EXPECT_EQ(d.StartClipName, "car.avi");
    EXPECT_EQ(d.HelpVw, 640);
    EXPECT_EQ(d.HelpVh, 480);
    EXPECT_EQ(d.HelpFile, "d:\\manual\\run\\help\\index.htm");
    EXPECT_EQ(d.StartClipBack, "start_back.bmp");
    EXPECT_EQ(d.IconName, "manual.ico");
    EXPECT_EQ(d.DefPlayList, (TDynamicStringArray{"d:\\manual\\run\\music\\one.wav", "d:\\manual\\run\\music\\two.wav"}));
    // The last point stands alone on the second line of the outline, so this also covers an
    // outline broken across lines.
    EXPECT_EQ(d.VertexMain, (std::vector<QPoint>{{0, 0}, {800, 0}, {800, 600}, {0, 600}}));
    EXPECT_EQ(d.MinimizeBtn.vx, 740);
    EXPECT_EQ(d.MinimizeBtn.fn2, "min_mv.bmp");
    EXPECT_EQ(d.MinimizeBtn.hint, "Свернуть"_w);
    EXPECT_EQ(d.MinimizeBtn.go, "minimize");
    EXPECT_EQ(d.CloseBtn.vx, 770);
    // The close section runs over three lines, with hint and wav each on a line of its own.
    EXPECT_EQ(d.CloseBtn.hint, "Выход"_w);
    EXPECT_EQ(d.CloseBtn.wav, "click.wav");
    EXPECT_EQ(d.CloseBtn.go, "exit");

}

void ExpectWholeFileButtonsAndSwitches(const TScreenDescription& d)
{
    EXPECT_EQ(d.ScreenPics, (TDynamicStringArray{"screen1.bmp", "screen2.bmp", "screen3.bmp"}));
    ASSERT_EQ(d.BtnList.size(), 3u);
    // Two buttons from the file, then minimize and close, which the _screen line at the end of
    // this screen adds.
    ASSERT_EQ(d.Buttons(0).size(), 4u);
    const RBtn& contents = d.Buttons(0)[0];
    EXPECT_EQ(contents.vx, 10);
    EXPECT_EQ(contents.vy, 20);
    // Right is not set by a key in the file, so it holds 0.
    EXPECT_EQ(contents.Right, 0);
    EXPECT_EQ(contents.textcaption, "Оглавление"_w);
    EXPECT_EQ(contents.texttx, 5);
    EXPECT_EQ(contents.textty, 3);
    EXPECT_EQ(contents.textbx, 90);
    EXPECT_EQ(contents.textby, 20);
    EXPECT_EQ(contents.textfontname, "arial");
    EXPECT_EQ(contents.textfontsize, 10);
    EXPECT_EQ(contents.textfontstyleup, (TFontStyles{true, false, false, false}));
    EXPECT_EQ(contents.textfontstylemv, (TFontStyles{true, false, true, false}));
    EXPECT_EQ(contents.textfontstyledn, (TFontStyles{false, true, false, false}));
    EXPECT_EQ(contents.textfontcolorup, 0);
    EXPECT_EQ(contents.textfontcolormv, 255);
    // The third component is the high byte: 0,0,255 gives 255 * 65536 = 16711680.
    EXPECT_EQ(contents.textfontcolordn, 255 * 65536);
    EXPECT_EQ(contents.fn1, "btn1_up.bmp");
    EXPECT_EQ(contents.fn3, "btn1_dn.bmp");
    // The one equals sign after the key is skipped, and the second belongs to the value.
    EXPECT_EQ(contents.go, "html1=html\\contents.htm") << "a button's command is a plain string";
    EXPECT_EQ(contents.hint, "Содержание"_w);
    EXPECT_EQ(contents.wav, "click.wav");
    EXPECT_EQ(d.Buttons(0)[1].go, "screen2=html\\a.htm");
    // This button has no text keys, and the caption of the button before it does not carry over.
    EXPECT_EQ(d.Buttons(0)[1].textcaption, "");
    EXPECT_EQ(d.Buttons(0)[2].go, "minimize");
    EXPECT_EQ(d.Buttons(0)[3].go, "exit");
    ASSERT_EQ(d.Buttons(1).size(), 3u);
    EXPECT_EQ(d.Buttons(1)[0].go, "screen1");
    EXPECT_EQ(d.Buttons(1)[1].fn1, "min_up.bmp");
    // Screen 3 has nothing but its _screen line, so these are the two window buttons.
    ASSERT_EQ(d.Buttons(2).size(), 2u);

    // The list reaches screen 3 because of the _screen lines, although only screen 1 has a
    // switchone.
    ASSERT_EQ(d.SwthOneList.size(), 3u);
    ASSERT_EQ(d.SwitchesOne(0).size(), 1u);
    const RSwthOne& sound = d.SwitchesOne(0)[0];
    EXPECT_EQ(sound.vx, 300);
    EXPECT_EQ(sound.fn4, "s_dn.bmp");
    EXPECT_EQ(sound.textcaptionup, "on");
    EXPECT_EQ(sound.textcaptiondn, "off");
    // The eight numbers are all different, so two keys stored in each other's field would show.
    EXPECT_EQ((std::vector<int>{sound.texttxup, sound.texttyup, sound.textbxup, sound.textbyup, sound.texttxdn,
                                sound.texttydn, sound.textbxdn, sound.textbydn}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sound.textfontname, "tahoma");
    EXPECT_EQ(sound.textfontsize, 8);
    EXPECT_EQ(sound.textfontstyleup, (TFontStyles{false, true, false, false}));
    EXPECT_EQ(sound.textfontstylemvup, (TFontStyles{true, false, false, false}));
    EXPECT_EQ(sound.textfontstylemvdn, (TFontStyles{false, false, true, false}));
    EXPECT_EQ(sound.textfontstyledn, (TFontStyles{false, false, false, true}));
    // The next three colours set one component each, so 1, 256 and 65536 show which byte it lands
    // in.
    EXPECT_EQ(sound.textfontcolorup, 1);
    EXPECT_EQ(sound.textfontcolormvup, 256);
    EXPECT_EQ(sound.textfontcolormvdn, 65536);
    EXPECT_EQ(sound.textfontcolordn, 2 + 2 * 256 + 2 * 65536);
    EXPECT_TRUE(sound.state);
    EXPECT_TRUE(sound.store);
    EXPECT_FALSE(sound.Hover);
    EXPECT_EQ(sound.goup, "sound=off");
    EXPECT_EQ(sound.godown, "sound=on");
    EXPECT_EQ(sound.hint, "sound");
    EXPECT_TRUE(d.SwitchesOne(1).empty());

    ASSERT_EQ(d.SwitchesGrp(0).size(), 2u);
    const RSwthGrp& first = d.SwitchesGrp(0)[0];
    EXPECT_EQ(first.textcaptionup, "a");
    EXPECT_EQ(first.textbx, 30);
    EXPECT_TRUE(first.state);
    EXPECT_FALSE(first.store);
    EXPECT_EQ(first.group, 1);
    // The part up to the inner equals sign is kept, and the file name behind it is expanded.
    EXPECT_EQ(first.go, "html1=d:\\manual\\run\\html\\a.htm") << "a switch's command is a path";
    EXPECT_EQ(first.textfontcolordn, 9 + 9 * 256 + 9 * 65536);
    EXPECT_EQ(first.wav, "no");
    EXPECT_FALSE(d.SwitchesGrp(0)[1].state);
    EXPECT_TRUE(d.SwitchesGrp(0)[1].store);
    EXPECT_EQ(d.SwitchesGrp(0)[1].vx, 450);

}

void ExpectWholeFileAreas(const TScreenDescription& d)
{
    ASSERT_EQ(d.HtmlList.size(), 2u);
    EXPECT_EQ(d.HtmlList[0].vw, 790);
    EXPECT_EQ(d.HtmlList[0].vh, 580);
    EXPECT_EQ(d.HtmlList[0].fn, "d:\\manual\\run\\html\\start.htm");
    EXPECT_EQ(d.HtmlList[0].number, 1);
    // Areas of different screens share one list in file order; Screen, counted from 0, tells them
    // apart.
    EXPECT_EQ(d.HtmlList[0].Screen, 0);
    // Written with the cd prefix, so it starts at CdRoot and not in the run folder.
    EXPECT_EQ(d.HtmlList[1].fn, "d:\\manual\\html\\two.htm");
    EXPECT_EQ(d.HtmlList[1].Screen, 1);

    ASSERT_EQ(d.FindTxtList.size(), 1u);
    EXPECT_EQ(d.FindTxtList[0].frame, "main");
    EXPECT_EQ(d.FindTxtList[0].nofiles,
              (TDynamicStringArray{"d:\\manual\\run\\html\\index.htm", "d:\\manual\\run\\html\\contents.htm"}));
    EXPECT_EQ(d.FindTxtList[0].number, 1);
    EXPECT_EQ(d.FindTxtList[0].hint, "Поиск"_w);

    ASSERT_EQ(d.PathInputList.size(), 1u);
    // The absolute path is lower-cased but gets no folder put in front.
    EXPECT_EQ(d.PathInputList[0].pathdef, "c:\\program files\\manual");
    EXPECT_EQ(d.PathInputList[0].hint, "folder");
    EXPECT_EQ(d.PathInputList[0].vw, 500);

    ASSERT_EQ(d.ClipList.size(), 1u);
    EXPECT_EQ(d.ClipList[0].bgcolor, 64 * 65536);
    EXPECT_EQ(d.ClipList[0].html, 2);
    EXPECT_EQ(d.ClipList[0].Screen, 1);

    ASSERT_EQ(d.TextList.size(), 1u);
    const RText& chapter = d.TextList[0];
    EXPECT_EQ(chapter.vw, 780);
    EXPECT_EQ(chapter.font, "times new roman");
    EXPECT_EQ(chapter.size, 12);
    // style is a plain string here, unlike the TFontStyles of buttons and switches.
    EXPECT_EQ(chapter.style, "bold,italic");
    EXPECT_EQ(chapter.color, 128 * 256);
    EXPECT_EQ(chapter.value, "Глава 1"_w);
    EXPECT_EQ(chapter.ident, "chapter");
    EXPECT_EQ(chapter.number, 3);

    ASSERT_EQ(d.ImageList.size(), 1u);
    // The authored Pics\Slides is both expanded and given its closing backslash.
    EXPECT_EQ(d.ImageList[0].dir, "d:\\manual\\run\\pics\\slides\\");
    EXPECT_EQ(d.ImageList[0].vh, 340);

}

void ExpectWholeFilePopups(const TScreenDescription& d)
{
    // Two entries and not three: a popup makes this list reach its own screen, and the _screen
    // line of screen 3 does not lengthen it.
    ASSERT_EQ(d.PopupList.size(), 2u);
    EXPECT_TRUE(d.Popups(0).empty());
    ASSERT_EQ(d.Popups(1).size(), 2u);
    const RPopupData& back = d.Popups(1)[0];
    EXPECT_EQ(back.fnfon, "popup_bg.bmp");
    EXPECT_EQ(back.xbtn, 5);
    EXPECT_EQ(back.ybtn, 6);
    EXPECT_EQ(back.fnbtnup, (TDynamicStringArray{"d:\\manual\\run\\item_up.bmp", "d:\\manual\\run\\item_up.bmp"}));
    EXPECT_EQ(back.fnbtnmove.size(), 2u);
    EXPECT_EQ(back.fnbtndown.size(), 2u);
    EXPECT_EQ(back.fontup, "arial");
    EXPECT_EQ(back.sizeup, 9);
    EXPECT_EQ(back.styleup, "bold");
    EXPECT_EQ(back.fontmv, "arial");
    EXPECT_EQ(back.sizemv, 10);
    EXPECT_EQ(back.stylemv, "bold,underline");
    EXPECT_EQ(back.colormv, 0xFFFFFF);
    EXPECT_EQ(back.caption, (TDynamicStringArray{"Назад"_w, "Вперёд"_w}));
    EXPECT_EQ(back.go, (TDynamicStringArray{"history=1", "history=2"}));
    EXPECT_EQ(back.parent, "main");
    EXPECT_EQ(back.type, kPopupHistoryBack);
    // Popup outlines stay strings, whereas the outline of the main window becomes points.
    EXPECT_EQ(back.vertex, (TDynamicStringArray{"0,0", "100,0", "100,50", "0,50"}));
    EXPECT_EQ(d.Popups(1)[1].type, 3);
    EXPECT_EQ(d.Popups(1)[1].caption, TDynamicStringArray{"copy"});
    EXPECT_TRUE(d.Popups(1)[1].vertex.empty());
}

} // namespace

// A manual's whole description as its author writes it, coded and decoded as the start-up does.
TEST_F(ScreenDescription, ReadsAWholeFileOfSeveralScreens)
{
    // The lists of the first popup each stand on a line of their own, since the first bracket of a
    // line serves every list key found there. The second popup puts its three picture lists on one
    // line, which works because the three are equal. On screens 1 and 2 the _screen line comes
    // after the other elements, so the window buttons end up last in their button lists.
    const TDynamicStringArray authored = {
        "; Main window of the demo manual",
        "Title=" + "руководство по ремонту"_w,
        "codec=Indeo5, mpegaudio",
        "rolic=Car.avi",
        "helpwin vw=640; vh=480",
        "fn=Help\\Index.htm",
        "background=Start_Back.bmp",
        "icon=Manual.ico",
        "bgsounddef=[Music\\One.wav; Music\\Two.wav]",
        "vertexmain=[0,0; 800,0; 800,600",
        "0,600]",
        "minimize vx=740; vy=5; fn1=Min_Up.bmp; fn2=Min_Mv.bmp; fn3=Min_Dn.bmp; hint="_w + "Свернуть"_w + "; wav=no",
        "close vx=770; vy=5; fn1=Cls_Up.bmp; fn2=Cls_Mv.bmp; fn3=Cls_Dn.bmp",
        "hint=" + "Выход"_w,
        "wav=Click.wav",
        "",
        "1 button vx=10; vy=20; fn1=Btn1_Up.bmp; fn2=Btn1_Mv.bmp; fn3=Btn1_Dn.bmp",
        "textcaption=" + "Оглавление"_w + "; texttx=5; textty=3; textbx=90; textby=20",
        "textfontname=Arial; textfontsize=10",
        "textfontstyleup=bold; textfontstylemv=bold,underline; textfontstyledn=italic",
        "textfontcolorup=0,0,0; textfontcolormv=255,0,0; textfontcolordn=0,0,255",
        "go=html1=html\\contents.htm",
        "hint=" + "Содержание"_w,
        "wav=Click.wav",
        "1 button vx=110; vy=20; fn1=b2u.bmp; fn2=b2m.bmp; fn3=b2d.bmp; go=Screen2=html\\a.htm; hint=Next; wav=no",
        "1 switchone vx=300; vy=20; fn1=s_up.bmp; fn2=s_mvup.bmp; fn3=s_mvdn.bmp; fn4=s_dn.bmp",
        "textcaptionup=On; textcaptiondn=Off",
        "texttxup=1; texttyup=2; textbxup=3; textbyup=4; texttxdn=5; texttydn=6; textbxdn=7; textbydn=8",
        "textfontname=Tahoma; textfontsize=8",
        "textfontstyleup=italic; textfontstylemvup=bold; textfontstylemvdn=underline; textfontstyledn=strikeout",
        "textfontcolorup=1,0,0; textfontcolormvup=0,1,0; textfontcolormvdn=0,0,1; textfontcolordn=2,2,2",
        "state=on; store=on",
        "goup=sound=off; godown=sound=on",
        "hint=Sound; wav=no",
        "1 switchgrp vx=400; vy=20; fn1=g_up.bmp; fn2=g_mvup.bmp; fn3=g_mvdn.bmp; fn4=g_dn.bmp",
        "textcaptionup=A; textcaptiondn=B; texttx=1; textty=2; textbx=30; textby=12",
        "state=on; store=no; group=1",
        "go=html1=Html\\A.htm",
        "textfontcolordn=9,9,9",
        "hint=Group; wav=no",
        "1 switchgrp vx=450; vy=20; fn1=g_up.bmp; fn2=g_mvup.bmp; fn3=g_mvdn.bmp; fn4=g_dn.bmp",
        "state=off; store=on; group=1; go=html1=html\\b.htm; hint=Group; wav=no",
        "1 _html vx=10; vy=60; vw=790; vh=580; fn=html\\Start.htm; number=1",
        "1 _findtxt vx=10; vy=600; vw=200; vh=620; frame=Main",
        "nofiles=[html\\index.htm",
        "html\\contents.htm]",
        "number=1; hint="_w + "Поиск"_w,
        "1 _path vx=300; vy=600; vw=500; vh=620; pathdef=C:\\Program Files\\Manual; hint=Folder",
        "1 _screen=Screen1.bmp",
        "",
        "2 button vx=10; vy=10; fn1=back_up.bmp; fn2=back_mv.bmp; fn3=back_dn.bmp; go=screen1; hint=Back; wav=no",
        "2 _clip vx=20; vy=40; vw=420; vh=340; bgcolor=0,0,64; html=2",
        "2 _text vx=500; vy=10; vw=780; font=Times New Roman; size=12; style=Bold,Italic",
        "color=0,128,0; value=" + "Глава 1"_w + "; ident=Chapter; number=3",
        "2 _image vx=430; vy=40; vw=780; vh=340; dir=Pics\\Slides",
        "2 _html vx=10; vy=350; vw=780; vh=580; fn=<cd>Manual\\Html\\Two.htm; number=2",
        "2 _popup xfon=0; yfon=0; fnfon=Popup_Bg.bmp; xbtn=5; ybtn=6",
        "fnbtnup=[item_up.bmp; item_up.bmp]",
        "fnbtnmove=[item_mv.bmp; item_mv.bmp]",
        "fnbtndown=[item_dn.bmp; item_dn.bmp]",
        "fontup=Arial; sizeup=9; styleup=Bold; colorup=0,0,0",
        "fontmv=Arial; sizemv=10; stylemv=Bold,Underline; colormv=255,255,255",
        "caption=[" + "Назад; Вперёд"_w + "]",
        "go=[history=1; history=2]",
        "parent=Main; type=HistoryBack",
        "vertex=[0,0; 100,0; 100,50; 0,50]",
        "2 _popup xfon=1; yfon=1; fnfon=ctx.bmp; xbtn=1; ybtn=1; fnbtnup=[c.bmp]; fnbtnmove=[c.bmp]; fnbtndown=[c.bmp]",
        "fontup=Arial; sizeup=9; styleup=; colorup=0,0,0; fontmv=Arial; sizemv=9; stylemv=; colormv=0,0,0",
        "caption=[Copy]",
        "go=[copy]; parent=; type=3",
        "vertex=[]",
        "2 _screen=Screen2.bmp",
        "3 _screen=Screen3.bmp",
    };
    const TDynamicStringArray lines = AsDecoded(authored);
    // The passes are called one by one here instead of through Parsed, so that the state between
    // them can be checked.
    TScreenDescription d;
    ReadHeader(lines, d);
    EXPECT_TRUE(d.BtnList.empty()) << "the header pass reads no elements";
    ReadElements(lines, d);

    // An ASSERT in a helper returns from that helper alone, so the parts that follow are still
    // checked.
    ExpectWholeFileHeader(d);
    ExpectWholeFileButtonsAndSwitches(d);
    ExpectWholeFileAreas(d);
    ExpectWholeFilePopups(d);
}

// A file that ends inside an element or a section: the scan stops at the last line, and the
// element keeps what was read, whatever line the file ends on.
TEST_F(ScreenDescription, TruncatedFilesKeepWhatWasRead)
{
    using TProbe = std::function<std::string(const TScreenDescription&)>;
    // Each case is one element with a single key, or part of a list, on each line, so cutting
    // after each line stops the scan at a different point. first reads a field from the first
    // line, which each cut contains; last reads the field that the last line completes, which only
    // the whole element has.
    struct RCase {
        const char* what;
        TDynamicStringArray lines; // the first key on the element's own line, 11 as its value
        std::function<std::size_t(const TScreenDescription&)> count;
        TProbe first;
        TProbe last;
        std::string lastValue; // of the complete element
    };
    // Turns a number into text, so that one probe type serves numbers, strings and lists.
    const auto num = [](int v) { return std::to_string(v); };
    // The bar after each item keeps the length of the list visible: a popup cut inside its vertex
    // list gives 1,1| where the whole one gives 1,1|2,2|.
    const auto joined = [](const TDynamicStringArray& items) {
        std::string s;
        for (const auto& item : items) s += item + "|";
        return s;
    };
    const std::vector<RCase> cases = {
        {"button",
         {"1 button vx=11", "vy=2", "fn1=a", "textcaption=c", "fn2=b", "fn3=c", "go=g", "hint=h", "wav=end"},
         [](const TScreenDescription& d) { return d.Buttons(0).size(); },
         [&](const TScreenDescription& d) { return num(d.Buttons(0).at(0).vx); },
         [](const TScreenDescription& d) { return d.Buttons(0).at(0).wav; }, "end"},
        {"switchone",
         {"1 switchone vx=11", "vy=2", "fn1=a", "fn2=b", "fn3=c", "fn4=d", "textcaptionup=u", "state=on", "store=on",
          "goup=u", "godown=d", "hint=h", "wav=end"},
         [](const TScreenDescription& d) { return d.SwitchesOne(0).size(); },
         [&](const TScreenDescription& d) { return num(d.SwitchesOne(0).at(0).vx); },
         [](const TScreenDescription& d) { return d.SwitchesOne(0).at(0).wav; }, "end"},
        {"switchgrp",
         {"1 switchgrp vx=11", "vy=2", "fn1=a", "fn2=b", "fn3=c", "fn4=d", "state=on", "store=on", "group=1",
          "texttx=4", "go=g", "hint=h", "wav=end"},
         [](const TScreenDescription& d) { return d.SwitchesGrp(0).size(); },
         [&](const TScreenDescription& d) { return num(d.SwitchesGrp(0).at(0).vx); },
         [](const TScreenDescription& d) { return d.SwitchesGrp(0).at(0).wav; }, "end"},
        {"_html",
         {"1 _html vx=11", "vy=2", "vw=3", "vh=4", "fn=a", "number=9"},
         [](const TScreenDescription& d) { return d.HtmlList.size(); },
         [&](const TScreenDescription& d) { return num(d.HtmlList.at(0).vx); },
         [&](const TScreenDescription& d) { return num(d.HtmlList.at(0).number); }, "9"},
        {"_findtxt",
         {"1 _findtxt vx=11", "vy=2", "vw=3", "vh=4", "frame=f", "nofiles=[a", "b]", "number=1", "hint=end"},
         [](const TScreenDescription& d) { return d.FindTxtList.size(); },
         [&](const TScreenDescription& d) { return num(d.FindTxtList.at(0).vx); },
         [](const TScreenDescription& d) { return d.FindTxtList.at(0).hint; }, "end"},
        {"_path",
         {"1 _path vx=11", "vy=2", "vw=3", "vh=4", "pathdef=p", "hint=end"},
         [](const TScreenDescription& d) { return d.PathInputList.size(); },
         [&](const TScreenDescription& d) { return num(d.PathInputList.at(0).vx); },
         [](const TScreenDescription& d) { return d.PathInputList.at(0).hint; }, "end"},
        {"_clip",
         {"1 _clip vx=11", "vy=2", "vw=3", "vh=4", "bgcolor=1,2,3", "html=9"},
         [](const TScreenDescription& d) { return d.ClipList.size(); },
         [&](const TScreenDescription& d) { return num(d.ClipList.at(0).vx); },
         [&](const TScreenDescription& d) { return num(d.ClipList.at(0).html); }, "9"},
        {"_text",
         {"1 _text vx=11", "vy=2", "vw=3", "font=f", "size=1", "style=s", "color=1,2,3", "value=v", "ident=i", "number=9"},
         [](const TScreenDescription& d) { return d.TextList.size(); },
         [&](const TScreenDescription& d) { return num(d.TextList.at(0).vx); },
         [&](const TScreenDescription& d) { return num(d.TextList.at(0).number); }, "9"},
        {"_image",
         {"1 _image vx=11", "vy=2", "vw=3", "vh=4", "dir=end"},
         [](const TScreenDescription& d) { return d.ImageList.size(); },
         [&](const TScreenDescription& d) { return num(d.ImageList.at(0).vx); },
         [](const TScreenDescription& d) { return d.ImageList.at(0).dir; }, "end\\"},
        {"_popup",
         {"1 _popup xfon=11", "yfon=2", "fnfon=f", "xbtn=1", "ybtn=1", "fnbtnup=[a", "b]", "fnbtnmove=[a]",
          "fnbtndown=[a]", "fontup=f", "sizeup=1", "styleup=s", "colorup=1,1,1", "fontmv=f", "sizemv=1", "stylemv=s",
          "colormv=1,1,1", "caption=[c]", "go=[g]", "parent=p", "type=favorite", "vertex=[1,1", "2,2]"},
         [](const TScreenDescription& d) { return d.Popups(0).size(); },
         [&](const TScreenDescription& d) { return num(d.Popups(0).at(0).xfon); },
         [&](const TScreenDescription& d) { return joined(d.Popups(0).at(0).vertex); }, "1,1|2,2|"},
    };
    for (const auto& c : cases) {
        // The cut starts at 1, because with no lines there is no element to keep.
        for (std::size_t cut = 1; cut <= c.lines.size(); ++cut) {
            SCOPED_TRACE(std::string(c.what) + " cut after line " + std::to_string(cut));
            const TDynamicStringArray lines(c.lines.begin(), c.lines.begin() + static_cast<std::ptrdiff_t>(cut));
            const TScreenDescription d = Parsed(lines);
            // Has to come before the probes, which read entry 0: at() throws on an empty list.
            ASSERT_EQ(c.count(d), 1u);
            EXPECT_EQ(c.first(d), "11");
            // lastValue has to differ from what the field holds while its key is unread, or the
            // shorter cuts would fail.
            if (cut == c.lines.size()) EXPECT_EQ(c.last(d), c.lastValue);
            else EXPECT_NE(c.last(d), c.lastValue);
        }
    }
}

TEST_F(ScreenDescription, TruncatedHeaderSectionsKeepWhatWasRead)
{
    struct RCase {
        const char* what;
        TDynamicStringArray lines;
        std::function<void(const TScreenDescription&)> check;
    };
    const std::vector<RCase> cases = {
        {"helpwin without fn", {"title=t", "helpwin vw=5", "vh=6"},
         [](const TScreenDescription& d) {
             // The scan for fn runs to the end of the file, but vw and vh were stored as they were
             // met. The title stands above the section, out of reach of that scan.
             EXPECT_EQ(d.HelpVw, 5);
             EXPECT_EQ(d.HelpVh, 6);
             EXPECT_EQ(d.HelpFile, "");
             EXPECT_EQ(d.Title, "t");
         }},
        {"minimize without its last keys", {"minimize vx=5", "vy=6; fn1=a"},
         [](const TScreenDescription& d) {
             EXPECT_EQ(d.MinimizeBtn.vy, 6);
             EXPECT_EQ(d.MinimizeBtn.fn1, "a");
             // This value does not come from a key, so it is set even though the section was cut.
             EXPECT_EQ(d.MinimizeBtn.go, "minimize");
         }},
        {"close lacking a key swallows what follows", {"close vx=5; vy=6", "fn1=a", "title=t"},
         [](const TScreenDescription& d) {
             // From the second line on the section awaits fn2, and the title line is looked at for
             // that key alone.
             EXPECT_EQ(d.CloseBtn.fn1, "a");
             EXPECT_EQ(d.CloseBtn.go, "exit");
             EXPECT_EQ(d.Title, "") << "the lines scanned for the close button's keys are not sections";
         }},
        {"an unclosed playlist", {"bgsounddef=[a.wav", "b.wav"},
         [](const TScreenDescription& d) {
             // The end of the file closes a list as a bracket would, and both items are still
             // expanded.
             EXPECT_EQ(d.DefPlayList, (TDynamicStringArray{"d:\\manual\\run\\a.wav", "d:\\manual\\run\\b.wav"}));
         }},
        {"an unclosed outline", {"vertexmain=[1,2; 3,4"},
         [](const TScreenDescription& d) { EXPECT_EQ(d.VertexMain, (std::vector<QPoint>{{1, 2}, {3, 4}})); }},
        {"a section word on the last line", {"helpwin"},
         [](const TScreenDescription& d) { EXPECT_EQ(d.HelpVw, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Parsed(c.lines));
    }
}

TEST_F(ScreenDescription, AnElementLackingAKeyTakesTheRestOfTheFile)
{
    // While fn is awaited, number=5 on the first line is passed over. fn is then found inside fn1
    // on the button line, and skipping the one character after the key leaves "=a". number is
    // looked for from that line down and does not come, so the scan uses up the button line and
    // the _screen line as well.
    const TDynamicStringArray lines = {
        "1 _html vx=1; vy=2; vw=3; vh=4; number=5", // no fn
        "1 button vx=6; vy=7; fn1=a; fn2=b; fn3=c; go=g; hint=h; wav=no",
        "1 _screen=bg.bmp",
    };
    const TScreenDescription d = Parsed(lines);
    ASSERT_EQ(d.HtmlList.size(), 1u);
    EXPECT_EQ(d.HtmlList[0].vh, 4);
    EXPECT_EQ(d.HtmlList[0].fn, "=a") << "the first fn after vh is the one inside fn1";
    EXPECT_EQ(d.HtmlList[0].number, 0) << "number never comes after it";
    EXPECT_TRUE(d.BtnList.empty());
    EXPECT_TRUE(d.ScreenPics.empty());
}

TEST_F(ScreenDescription, HostileInputEndsWithoutHarm)
{
    // Many element lines whose keys never come: one scan to the end, not one per line.
    TDynamicStringArray lines(20000, "1 button");
    // The first button awaits vx down to the last line, so it takes the later button lines and
    // this popup with it. If each line started a scan of its own, the work would grow with the
    // square of the count: about 200 million line visits for 20000 lines.
    lines.push_back("7 _popup fnbtnup=[");
    const TScreenDescription d = Parsed(lines);
    ASSERT_EQ(d.Buttons(0).size(), 1u);
    EXPECT_TRUE(d.PopupList.empty());

    // Damaged bytes: NULs, control characters, lone brackets, numbers out of range; each file
    // ends inside an element.
    const std::string nuls("1 button vx=\0\x01\x02;", 16);
    // The first file opens with nuls, whose length of 16 is given explicitly: taken as a C string
    // it would end after the 12 characters of "1 button vx=". The numbers include both ends of int
    // and one too large for 64 bits.
    const std::vector<TDynamicStringArray> damaged = {
        {nuls, "vy=99999999999999999999", "[[[[", "]]]]", "fn1=[;;;]"},
        {"2147483647 _screen=x", "2147483647 button", "-2147483648 switchone", "vx=1"},
        {"-2147483648 _html", "vx=1; vy=2; vw=3; vh=4; fn=[", "number=]"},
        {"-1 _popup", "xfon=[", "]]"},
        {"vertexmain=[", "x,]", "1 _popup type="},
        {"1 _findtxt nofiles=[", "", "", "]"},
        {std::string(5000, '['), std::string(5000, ';') + "button"},
    };
    for (const auto& file : damaged) {
        // Shows 40 characters at most, since one file starts with a line of 5000 brackets.
        SCOPED_TRACE(file.front().substr(0, 40));
        const TScreenDescription e = Parsed(file);
        EXPECT_TRUE(e.ScreenPics.empty());
        EXPECT_TRUE(e.HtmlList.empty());
        EXPECT_TRUE(e.VertexMain.empty());
        // No more than one screen of buttons, so 2147483647 does not become a list length.
        EXPECT_LE(e.BtnList.size(), 1u);
    }
    const TScreenDescription e = Parsed(damaged[0]);
    ASSERT_EQ(e.Buttons(0).size(), 1u);
    // Text that is no number and a number too large for int both read as -1, whereas a key that
    // never came leaves 0, as number did in the test before this one.
    EXPECT_EQ(e.Buttons(0)[0].vx, -1);
    EXPECT_EQ(e.Buttons(0)[0].vy, -1);
    // As a string the value ends at the first semicolon, so a single bracket is left of [;;;].
    EXPECT_EQ(e.Buttons(0)[0].fn1, "[");
}
