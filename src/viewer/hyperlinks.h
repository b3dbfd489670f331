#pragma once

// What a click on a link of a page does beyond going to another page: picture windows, web and
// mail addresses, printing, copying files, the serial numbers of drop-down lists, games, ZIP files
// to save, RAR archives, sounds and other files. The handler itself is THtmlFrame::LinkClicked;
// here are the pieces it shares and the dialogs and processes a test puts its own in place of.

#include <functional>
#include <string>
#include <vector>

class QWidget;

// Copies a file of the disk, or of the container when the disk has none, replacing the target
// and creating its folder. The target is replaced only by a whole copy: a source that cannot be
// read, or a copy that fails, leaves it as it was. A target that is the source itself is left
// alone (replacing it would destroy it); false then, and when nothing could be copied.
bool CopyWinFile(const std::string& from, const std::string& to);

// The save dialog of a ZIP link: starts in initialFolder (Windows form, empty: anywhere) with the
// file name given; answers the chosen file's Windows path, empty when the reader cancels.
using TZipSaveDialog =
    std::function<std::string(QWidget* parent, const std::string& initialFolder, const std::string& fileName)>;
// An empty dialog puts the desktop's own back.
TZipSaveDialog SetZipSaveDialog(TZipSaveDialog dialog);
// The folder the ZIP save dialog starts in: the one chosen last in this run.
const std::string& LastZipFolder();

// Starts the program's own executable with the arguments, without waiting; a test puts its own in
// place so that nothing is really started. An empty starter puts the real one back.
using TViewerStarter = std::function<bool(const std::vector<std::string>& arguments)>;
TViewerStarter SetViewerStarter(TViewerStarter starter);
