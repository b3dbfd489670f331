/*
 * Feeds command texts to the recogniser and compares the row it picks, the number it reads and the
 * two parameters it cuts out. The table tests hand lists of expected results to one shared check,
 * which relies on the run folder that the fixture has set beforehand, since relative parameters
 * are expanded against that global. Many cases exist for the order of the rows: a text that fits
 * several rows must land in the earliest. The last tests cover the key, the closing word and the
 * click sound, and need no run folder.
 */
#include "screen/command_table.h"

#include "data/paths.h"
#include "data/text.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using R = TCommandRow;

// Failures name the row by its place in the table (1 for "screen", 47 for a bare number).
void PrintTo(TCommandRow row, std::ostream* os) { *os << "row " << static_cast<int>(row) + 1; }

namespace {

// One command with its expected result. The defaults are part of the check: {"about", R::About}
// also demands that the number is -1 and that both parameters are empty.
struct RCase {
    std::string command;
    TCommandRow row;
    int number = -1;
    std::string first{};
    std::string last{};
};

// The run folder is d:\manual\run\, so relative parameters expand below it.
class CommandTableTest : public ::testing::Test {
protected:
    // The folder is laid out as manual/run so that a path relative to the run folder and one
    // starting with <cd> expand to different places. A failed assertion here keeps the test body
    // from running, where wrong expansions would otherwise bury the cause.
    void SetUp() override
    {
        const std::string disc = MakeTestFolder("commands");
        std::filesystem::create_directories(disc + "/manual/run");
        InitSharedPathsFrom(disc + "/manual/run");
        ASSERT_EQ(ExeDir, "d:\\manual\\run\\");
    }

    // Uses expectations that do not stop the loop, so one run reports all wrong cases of a list.
    static void Check(const std::vector<RCase>& cases)
    {
        for (const RCase& c : cases) {
            // Adds the command to each failure message, because the row number alone does not tell
            // which case failed. Commands are held in code page 1251 and are converted so that
            // Cyrillic ones stay readable.
            SCOPED_TRACE("command \"" + Cp1251ToUtf8(c.command) + "\"");
            const RCommand got = RecogniseCommand(c.command);
            EXPECT_EQ(got.row, c.row);
            EXPECT_EQ(got.number, c.number);
            EXPECT_EQ(got.first, c.first);
            EXPECT_EQ(got.last, c.last);
        }
    }
};

} // namespace

TEST_F(CommandTableTest, EveryRowIsReachedByItsOwnForm)
{
    // One case per row, in the order of the table. Digits count just for rows that take a number:
    // "2d" expects -1, "contextmenu3" expects 3. In "run=tools\calc.exe=-x" the first parameter
    // gains the run folder and "-x" comes back unchanged.
    Check({
        {"screen2=html\\a.htm", R::Screen, 2, "d:\\manual\\run\\html\\a.htm"},
        {"2d", R::TwoD},
        {"3d", R::ThreeD},
        {"run=tools\\calc.exe=-x", R::Run, -1, "d:\\manual\\run\\tools\\calc.exe", "-x"},
        {"about", R::About},
        {"minimize", R::Minimize},
        {"tree1", R::Tree1},
        {"tree2", R::Tree2},
        {"ontree", R::OnTree},
        {"offtree", R::OffTree},
        {"historyback", R::HistoryBack},
        {"historyforward", R::HistoryForward},
        {"showfavorite", R::ShowFavorite},
        {"addtofavorite", R::AddToFavorite},
        {"deletefromfavorite", R::DeleteFromFavorite},
        {"tesaurus", R::Tesaurus},
        {"contextmenu3", R::ContextMenu, 3},
        {"back", R::Back},
        {"forward", R::Forward},
        {"html2=pages\\brakes.htm", R::Html, 2, "d:\\manual\\run\\pages\\brakes.htm"},
        {"copyhtml", R::CopyHtml},
        {"printhtml", R::PrintHtml},
        {"tophtml", R::TopHtml},
        {"nextchapter", R::NextChapter},
        {"prevchapter", R::PrevChapter},
        {"findnext1", R::FindNext, 1},
        {"findtxtall", R::FindTxtAll},
        {"findtxtlimit", R::FindTxtLimit},
        {"caseon", R::CaseOn},
        {"caseoff", R::CaseOff},
        {"bgsound", R::BgSound},
        {"standartwin", R::StandartWin},
        {"options", R::Options},
        {"help", R::Help},
        {"unarc", R::Unarc},
        {"play", R::Play},
        {"stop", R::Stop},
        {"pause", R::Pause},
        {"stepforward", R::StepForward},
        {"stepback", R::StepBack},
        {"clip=video\\a.avi=pages\\a.htm", R::Clip, -1, "d:\\manual\\run\\video\\a.avi", "d:\\manual\\run\\pages\\a.htm"},
        {"nextpic", R::NextPic},
        {"prevpic", R::PrevPic},
        {"installfonts", R::InstallFonts},
        {"rungame=setup\\install.exe=Game", R::RunGame, -1, "d:\\manual\\run\\setup\\install.exe", "Game"},
        {"delgame=Game", R::DelGame, -1, "Game"},
        {"2", R::ScreenNumber, 2},
    });
}

TEST_F(CommandTableTest, AnEarlierRowTakesACommandThatALaterOneWouldMatch)
{
    // The expected rows pin the table's order. "html1=contextmenu.htm" goes to ContextMenu because
    // that row stands before Html, while "html1=findnext.htm" stays with Html because FindNext
    // stands after it. The 1 in "html1=contextmenu.htm" is not taken as the menu's number, since
    // it stands before the word; the result is -1.
    Check({
        // "tree1" and "tree2" are looked for in the whole command, pages included.
        {"html1=tree1.htm", R::Tree1},
        {"html2=pages\\tree2\\a.htm", R::Tree2},
        {"clip=a.avi=tree1.htm", R::Tree1},
        {"rungame=x.exe=tree2", R::Tree2},
        {"html1=ontree.htm", R::OnTree},
        {"html1=offtree.htm", R::OffTree},
        {"html1=contextmenu.htm", R::ContextMenu, -1},
        {"delgame=findnext", R::FindNext, -1},
        {"delgame=findtxtall", R::FindTxtAll},
        // The key-based rows come first when their word is in the key.
        {"screen1=tree2.htm", R::Screen, 1, "d:\\manual\\run\\tree2.htm"},
        {"run=tree1.exe", R::Run, -1, "d:\\manual\\run\\tree1.exe"},
        {"html1=findnext.htm", R::Html, 1, "d:\\manual\\run\\findnext.htm"},
        {"html1=clip.htm", R::Html, 1, "d:\\manual\\run\\clip.htm"},
        // Words that merely contain "html" are no html command: their key is empty.
        {"tophtml", R::TopHtml},
        {"copyhtml", R::CopyHtml},
        // "screen" is looked for in the key only.
        {"html1=screen.htm", R::Html, 1, "d:\\manual\\run\\screen.htm"},
        {"clip=screen2.avi", R::Clip, -1, "d:\\manual\\run\\screen2.avi"},
    });
}

TEST_F(CommandTableTest, TheScreenFormLowersItsKeyAndReadsTheNumberThere)
{
    // "screen" may stand anywhere in the key, so "myscreen5=page" gives 5. A number too large for
    // an int gives -1, the same as no number, whereas 0 is passed on as it is. An empty page stays
    // empty and does not turn into the run folder.
    Check({
        {"screen2=html\\a.htm", R::Screen, 2, "d:\\manual\\run\\html\\a.htm"},
        {"Screen2=html\\a.htm", R::Screen, 2, "d:\\manual\\run\\html\\a.htm"},
        {"SCREEN2=html\\a.htm", R::Screen, 2, "d:\\manual\\run\\html\\a.htm"},
        {"myscreen5=page", R::Screen, 5, "page"},
        // The number comes from the key, never from the page.
        {"screen=pages\\7.htm", R::Screen, -1, "d:\\manual\\run\\pages\\7.htm"},
        {"screen0=a.htm", R::Screen, 0, "d:\\manual\\run\\a.htm"},
        {"screen99999999999=a.htm", R::Screen, -1, "d:\\manual\\run\\a.htm"},
        {"screen2=", R::Screen, 2, ""},
        {"screen2=<cd>manual\\a.htm", R::Screen, 2, "d:\\manual\\a.htm"},
        {"screen2=c:\\full\\a.htm", R::Screen, 2, "c:\\full\\a.htm"},
        // Without "=" there is no key: the bare-number row reads the digits.
        {"screen2", R::ScreenNumber, 2},
        {"screen", R::Ignored},
    });
}

TEST_F(CommandTableTest, NumbersComeFromTheirFixedPositions)
{
    // The number is read right after the word: a sign and a leading space are accepted, and an
    // overflow gives -1. In "html=pages\a3.htm" no digit follows the word, so the 3 of the page
    // name comes back; text after a second "=" is left out of the page.
    Check({
        {"contextmenu", R::ContextMenu, -1},
        {"contextmenu1", R::ContextMenu, 1},
        {"contextmenu12", R::ContextMenu, 12},
        {"contextmenu-3", R::ContextMenu, -3},
        {"contextmenu 4", R::ContextMenu, 4},
        {"contextmenu99999999999", R::ContextMenu, -1},
        {"findnext", R::FindNext, -1},
        {"findnext2", R::FindNext, 2},
        {"html1=a.htm", R::Html, 1, "d:\\manual\\run\\a.htm"},
        {"html12=a.htm", R::Html, 12, "d:\\manual\\run\\a.htm"},
        // Without a number after "html" the first digit further on is taken; the caller checks it.
        {"html=a.htm", R::Html, -1, "d:\\manual\\run\\a.htm"},
        {"html=pages\\a3.htm", R::Html, 3, "d:\\manual\\run\\pages\\a3.htm"},
        {"html2=pages\\a.htm=extra", R::Html, 2, "d:\\manual\\run\\pages\\a.htm"},
        {"html1=Страницы\\Тормоза.htm"_w, R::Html, 1, "d:\\manual\\run\\Страницы\\Тормоза.htm"_w},
    });
}

TEST_F(CommandTableTest, KeysAndWordsCompareWithLetterCase)
{
    // A command that misses its row through letter case is not necessarily ignored. "Clip=a.avi"
    // holds no digit and ends as Ignored, but "HTML1=a.htm" reaches the bare-number row and asks
    // for screen 1. The key of a run command must match as a whole, so "runx" is refused.
    Check({
        {"Run=x.exe", R::Ignored},
        {"RUN=x.exe", R::Ignored},
        {"runx=x.exe", R::Ignored},
        {"run", R::Ignored},
        {"run=x.exe", R::Run, -1, "d:\\manual\\run\\x.exe"},
        {"HTML1=a.htm", R::ScreenNumber, 1},
        {"Clip=a.avi", R::Ignored},
        {"RunGame=a=b", R::Ignored},
        {"DelGame=b", R::Ignored},
        {"rungame", R::Ignored},
        {"About", R::Ignored},
        {"Back", R::Ignored},
        {"STOP", R::Ignored},
        {" play", R::Ignored},
        {"play ", R::Ignored},
        {"ContextMenu3", R::ScreenNumber, 3},
        // An exact word in another case falls through to the bare number it happens to hold.
        {"2D", R::ScreenNumber, 2},
        {"3D", R::ScreenNumber, 3},
        {"Tree1", R::ScreenNumber, 1},
        {"FindNext1", R::ScreenNumber, 1},
    });
}

TEST_F(CommandTableTest, ABareNumberNamesAScreenFromOne)
{
    // The minus sign counts as part of the number: "-1" is not read as 1, nor "1-2" as 1 or 12.
    // Other characters around the digits do no harm, as "page3" shows. "exit" has no row of its
    // own; the caller has to test for it separately.
    Check({
        {"1", R::ScreenNumber, 1},
        {"2", R::ScreenNumber, 2},
        {"12", R::ScreenNumber, 12},
        {"0", R::Ignored},
        {"-1", R::Ignored},
        {"-", R::Ignored},
        {"1-2", R::Ignored},
        {"99999999999", R::Ignored},
        {"", R::Ignored},
        {"exit", R::Ignored},
        {"nextchapters", R::Ignored},
        {"page3", R::ScreenNumber, 3},
    });
}

TEST_F(CommandTableTest, DamagedCommandsEndInARowOrNowhere)
{
    std::string withNul("html1=a");
    // The zero character is appended by itself because a string built from a literal ends at the
    // first one. The search must go past it: stopping there would leave "html1=a" and give the
    // Html row instead of Tree1.
    withNul += '\0';
    withNul += "tree1";
    const std::string longWord(100000, 'x');
    // In "run==" both parameters are empty, yet the row is still reached. In "rungame===" the
    // first parameter is the "=" between the first and the last equals sign.
    Check({
        {withNul, R::Tree1},
        {longWord, R::Ignored},
        {longWord + "7", R::ScreenNumber, 7},
        {"=", R::Ignored},
        {"==", R::Ignored},
        {"run==", R::Run},
        {"rungame===", R::RunGame, -1, "="},
        {"\xFF\xFE", R::Ignored},
    });
}

TEST(CommandKeyTest, TheKeyIsTheTextBeforeTheFirstEquals)
{
    // A leading "=" and a missing "=" both give an empty key. That is what keeps a plain word such
    // as "nextchapter" away from the rows that look at the key.
    EXPECT_EQ(CommandKey("html2=a=b"), "html2");
    EXPECT_EQ(CommandKey("=a"), "");
    EXPECT_EQ(CommandKey("nextchapter"), "");
    EXPECT_EQ(CommandKey(""), "");
}

TEST(CommandEntryTest, OnlyTheExactWordExitCloses)
{
    EXPECT_TRUE(IsExitCommand("exit"));
    // "exit=1" is refused too: the comparison takes the whole command and does not cut off a key
    // first.
    for (const char* other : {"Exit", "EXIT", "exit ", "exit=1", "myexit", ""}) EXPECT_FALSE(IsExitCommand(other)) << other;
}

TEST(CommandEntryTest, TheClickSoundNeedsASoundTheSettingAndTheUser)
{
    struct RSoundCase {
        std::string sound;
        bool silent;
        bool wavOn;
        bool plays;
    };
    // The first two cases differ from the next two in one flag each, so either flag alone is shown
    // to silence the click. The word "no" counts with its letter case and as the whole text, which
    // is why "No" and "no.wav" still play.
    const std::vector<RSoundCase> cases = {
        {"click.wav", false, true, true},
        {"sounds\\click.wav", false, true, true},
        {"click.wav", true, true, false},
        {"click.wav", false, false, false},
        {"no", false, true, false},
        {"", false, true, false},
        // Only the word itself means none.
        {"No", false, true, true},
        {"no.wav", false, true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaysClickSound(c.sound, c.silent, c.wavOn), c.plays)
            << c.sound << " silent " << c.silent << " wav " << c.wavOn;
}
