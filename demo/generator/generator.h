#pragma once

// The modules of the demo manual's generator. Each writes its files below the folder it is
// given and returns 0, or prints what went wrong on standard error and returns non-zero.

#include <QString>

// The skin: every picture member of the interface bundle (24-bit BMP) and the icon, flat in outDir.
int GenerateSkin(const QString& outDir);

// Media and files beside the run files: clips, music, sounds, slides, archives, the font, the game.
int GenerateMedia(const QString& runDir);

// The pictures that the pages show, below runDir (html\...).
int GeneratePagePictures(const QString& runDir);

// Copies the page sources (UTF-8) to dstDir, text files converted to Windows-1251.
int ConvertPages(const QString& srcDir, const QString& dstDir);
