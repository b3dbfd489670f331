#pragma once

// The games that come with the manual: starting one ("rungame=fallback=game") and removing an
// installed one ("delgame=game"). Each game is registered in the local machine's hive under
// SOFTWARE\Kelmora\<game> with the values "instdir" and "exename"; its uninstaller is
// "IsUninst.exe" in the Windows folder.

#include <functional>
#include <string>
#include <string_view>

// What "rungame" starts: a file, its parameters and the folder it runs in (all Windows-form).
struct RGameStart {
    std::string file;
    std::string parameters;
    std::string folder;
};

// The start of "rungame=fallback=game": the installed game's program in its installation
// folder, or the fallback when the game is not installed; parameters are what follows ".exe".
RGameStart GameStartOf(std::string_view command);
// Starts it without waiting; false when nothing could be started.
bool RunGame(std::string_view command);

// Receives the text for the user when a game to remove is not installed.
using TGameMessage = std::function<void(const std::string& text)>;

// Removes the game of "delgame=game": runs its uninstaller on the folder that holds
// "Uninst.isu" (found by walking up from "instdir") and waits for it; when the uninstaller has
// unregistered the game, deletes what it left of that folder. Failures to delete are ignored.
void DelGame(std::string_view command, const TGameMessage& message);
