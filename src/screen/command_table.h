#pragma once

// The recognition of a command word by the dispatcher's table: which row a command reaches and
// the parts that row reads from it. Pure: it knows no screens and no components, so the caller
// validates the numbers and does the row's work. It stands beside the screen description, below
// the application, so that the check of a manual recognises commands as the dispatcher does.

#include <string>
#include <string_view>

// The rows of the command table, in the order they are tried.
enum class TCommandRow {
    Screen,
    TwoD,
    ThreeD,
    Run,
    About,
    Minimize,
    Tree1,
    Tree2,
    OnTree,
    OffTree,
    HistoryBack,
    HistoryForward,
    ShowFavorite,
    AddToFavorite,
    DeleteFromFavorite,
    Tesaurus,
    ContextMenu,
    Back,
    Forward,
    Html,
    CopyHtml,
    PrintHtml,
    TopHtml,
    NextChapter,
    PrevChapter,
    FindNext,
    FindTxtAll,
    FindTxtLimit,
    CaseOn,
    CaseOff,
    BgSound,
    StandartWin,
    Options,
    Help,
    Unarc,
    Play,
    Stop,
    Pause,
    StepForward,
    StepBack,
    Clip,
    NextPic,
    PrevPic,
    InstallFonts,
    RunGame,
    DelGame,
    ScreenNumber,
    Ignored,
};

// A recognised command: its row and the parts that row uses; the others stay -1 and empty.
struct RCommand {
    TCommandRow row = TCommandRow::Ignored;
    // Screen: the screen number in the key (screen2=... gives 2); ContextMenu, Html, FindNext:
    // the number after the word; ScreenNumber: the bare number (at least 1). -1 when none.
    int number = -1;
    // Screen, Run, Html, Clip, RunGame, DelGame: the first parameter, path-expanded.
    std::string first;
    // Run, Clip, RunGame: the last parameter, path-expanded.
    std::string last;
};

// The text before the first "=", empty when the command has none.
std::string_view CommandKey(std::string_view command);

// The first row of the table that the command matches, with its parts. Letter case counts,
// except that the key is lowered for the row "screen".
RCommand RecogniseCommand(std::string_view command);

// The command that closes the program, checked before the table and without a click sound.
bool IsExitCommand(std::string_view command);

// Whether issuing a command plays the element's click sound: a sound named ("no" names none),
// button sounds on, and the command issued by the user rather than by the program.
bool PlaysClickSound(std::string_view sound, bool silent, bool wavOn);
