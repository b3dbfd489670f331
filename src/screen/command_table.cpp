// The dispatcher's table of command words and the reading of a command's parts: plain functions
// over the command's text, shared by the main window and the check of a manual.

#include "screen/command_table.h"

#include "data/cfs.h"
#include "data/text.h"

#include <array>

namespace {

enum class TMatch {
    Exact,            // the whole command, byte for byte
    Contains,         // anywhere in the command
    KeyContains,      // anywhere in the key
    KeyEquals,        // the whole key
    LowerKeyContains, // anywhere in the key lowered
};

// One row of the table: the word looked for, the way it is compared and the row reported when it
// matches.
struct RRow {
    std::string_view word;
    TMatch match;
    TCommandRow row;
};

// Tried in this order; the first match wins, so a page named tree1.htm in an html command
// reaches the row "tree1".
constexpr std::array kRows = {
    RRow{"screen", TMatch::LowerKeyContains, TCommandRow::Screen},
    RRow{"2d", TMatch::Exact, TCommandRow::TwoD},
    RRow{"3d", TMatch::Exact, TCommandRow::ThreeD},
    RRow{"run", TMatch::KeyEquals, TCommandRow::Run},
    RRow{"about", TMatch::Exact, TCommandRow::About},
    RRow{"minimize", TMatch::Exact, TCommandRow::Minimize},
    RRow{"tree1", TMatch::Contains, TCommandRow::Tree1},
    RRow{"tree2", TMatch::Contains, TCommandRow::Tree2},
    RRow{"ontree", TMatch::Contains, TCommandRow::OnTree},
    RRow{"offtree", TMatch::Contains, TCommandRow::OffTree},
    RRow{"historyback", TMatch::Exact, TCommandRow::HistoryBack},
    RRow{"historyforward", TMatch::Exact, TCommandRow::HistoryForward},
    RRow{"showfavorite", TMatch::Exact, TCommandRow::ShowFavorite},
    RRow{"addtofavorite", TMatch::Exact, TCommandRow::AddToFavorite},
    RRow{"deletefromfavorite", TMatch::Exact, TCommandRow::DeleteFromFavorite},
    RRow{"tesaurus", TMatch::Exact, TCommandRow::Tesaurus},
    RRow{"contextmenu", TMatch::Contains, TCommandRow::ContextMenu},
    RRow{"back", TMatch::Exact, TCommandRow::Back},
    RRow{"forward", TMatch::Exact, TCommandRow::Forward},
    RRow{"html", TMatch::KeyContains, TCommandRow::Html},
    RRow{"copyhtml", TMatch::Exact, TCommandRow::CopyHtml},
    RRow{"printhtml", TMatch::Exact, TCommandRow::PrintHtml},
    RRow{"tophtml", TMatch::Exact, TCommandRow::TopHtml},
    RRow{"nextchapter", TMatch::Exact, TCommandRow::NextChapter},
    RRow{"prevchapter", TMatch::Exact, TCommandRow::PrevChapter},
    RRow{"findnext", TMatch::Contains, TCommandRow::FindNext},
    RRow{"findtxtall", TMatch::Contains, TCommandRow::FindTxtAll},
    RRow{"findtxtlimit", TMatch::Contains, TCommandRow::FindTxtLimit},
    RRow{"caseon", TMatch::Exact, TCommandRow::CaseOn},
    RRow{"caseoff", TMatch::Exact, TCommandRow::CaseOff},
    RRow{"bgsound", TMatch::Exact, TCommandRow::BgSound},
    RRow{"standartwin", TMatch::Exact, TCommandRow::StandartWin},
    RRow{"options", TMatch::Exact, TCommandRow::Options},
    RRow{"help", TMatch::Exact, TCommandRow::Help},
    RRow{"unarc", TMatch::Exact, TCommandRow::Unarc},
    RRow{"play", TMatch::Exact, TCommandRow::Play},
    RRow{"stop", TMatch::Exact, TCommandRow::Stop},
    RRow{"pause", TMatch::Exact, TCommandRow::Pause},
    RRow{"stepforward", TMatch::Exact, TCommandRow::StepForward},
    RRow{"stepback", TMatch::Exact, TCommandRow::StepBack},
    RRow{"clip", TMatch::KeyContains, TCommandRow::Clip},
    RRow{"nextpic", TMatch::Exact, TCommandRow::NextPic},
    RRow{"prevpic", TMatch::Exact, TCommandRow::PrevPic},
    RRow{"installfonts", TMatch::Exact, TCommandRow::InstallFonts},
    RRow{"rungame", TMatch::KeyEquals, TCommandRow::RunGame},
    RRow{"delgame", TMatch::KeyEquals, TCommandRow::DelGame},
};

// The key is empty for a command without "=", so the three key matches fail there: a bare "html"
// or "run" does not reach its row. Only the row's own match kind decides letter case, so
// "Screen2=" is recognised while "HTML5=" is not.
bool Matches(const RRow& row, std::string_view command, std::string_view key)
{
    switch (row.match) {
    case TMatch::Exact: return command == row.word;
    // Searches the parameters too, which makes the order of rows matter: "run=tree1.exe" stops at
    // the row "run" before "tree1" is tried.
    case TMatch::Contains: return command.find(row.word) != std::string_view::npos;
    case TMatch::KeyContains: return key.find(row.word) != std::string_view::npos;
    // The whole key has to agree, or "rungame=" would be caught by the earlier row "run" and never
    // reach its own.
    case TMatch::KeyEquals: return key == row.word;
    case TMatch::LowerKeyContains: return AsciiLower(key).find(row.word) != std::string::npos;
    }
    return false;
}

// The parts a row reads; the numbers come from fixed 1-based positions of the command.
void FillParts(RCommand& c, std::string_view command, std::string_view key)
{
    // The positions count from the start of the command, not from where the word was found. In
    // "html3=" the number is looked for from position 5, just past the word; a row that matches a
    // word further inside the command still reads from the same place.
    switch (c.row) {
    case TCommandRow::Screen:
        // Read from the key alone, so a digit in the parameter, as in "screen=page3", is not taken
        // for the screen number.
        c.number = GetIntValue(key, 1);
        c.first = GetFirstParam(command);
        break;
    case TCommandRow::ContextMenu: c.number = GetIntValue(command, 11); break;
    case TCommandRow::Html:
        c.number = GetIntValue(command, 5);
        c.first = GetFirstParam(command);
        break;
    case TCommandRow::FindNext: c.number = GetIntValue(command, 9); break;
    case TCommandRow::Run:
    case TCommandRow::Clip:
    case TCommandRow::RunGame:
        // These rows take both ends of the parameter list.
        c.first = GetFirstParam(command);
        c.last = GetLastParam(command);
        break;
    case TCommandRow::DelGame: c.first = GetFirstParam(command); break;
    // The remaining rows are complete in themselves and leave the number at -1 and both texts
    // empty.
    default: break;
    }
}

} // namespace

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view CommandKey(std::string_view command)
{
    // Cuts at the first "=", so "run=a=b" gives "run"; a command that begins with "=" has an empty
    // key, like one with none.
    const auto equals = command.find('=');
    return equals == std::string_view::npos ? std::string_view() : command.substr(0, equals);
}

// Walks the table from the top and returns at the first match, so a new row has to be placed with
// regard to the looser ones above and below it. The row's number is handed on without a range
// check.
RCommand RecogniseCommand(std::string_view command)
{
    RCommand c;
    const std::string_view key = CommandKey(command);
    for (const RRow& row : kRows) {
        if (!Matches(row, command, key)) continue;
        c.row = row.row;
        FillParts(c, command, key);
        return c;
    }
    // Whatever else holds a number switches to that screen, when there is one.
    const int n = GetIntValue(command, 1);
    // Reached when no row matched: "12" becomes ScreenNumber with 12, while a number below 1
    // leaves the command Ignored.
    if (n >= 1) {
        c.row = TCommandRow::ScreenNumber;
        c.number = n;
    }
    return c;
}

// Byte for byte, so "Exit" or "exit=" does not count.
bool IsExitCommand(std::string_view command) { return command == "exit"; }

bool PlaysClickSound(std::string_view sound, bool silent, bool wavOn)
{
    // The word "no" is compared with its letter case, so "No" would count as the name of a sound.
    return !sound.empty() && sound != "no" && wavOn && !silent;
}
