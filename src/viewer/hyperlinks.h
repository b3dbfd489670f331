#pragma once

// What a click on a link of a page does beyond going to another page: picture windows, web and
// mail addresses, printing, copying files, the serial numbers of drop-down lists, games, ZIP files
// to save, RAR archives, sounds and other files. The handler itself is THtmlFrame::LinkClicked;
// here are the pieces it shares and the dialogs and processes a test puts its own in place of.

#include <functional>
#include <string>
#include <vector>

class QWidget;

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
