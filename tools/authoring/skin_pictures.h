#pragma once

// The skins the tools draw with QPainter: every picture member of an interface bundle (24-bit
// BMP) and the window icon, as the bytes of their files. Drawing needs a QGuiApplication (the
// offscreen platform does).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>
#include <vector>

// One file of a skin: its member name (ASCII) and its bytes.
struct RSkinFile {
    std::string name;
    QByteArray bytes;
};

// The demo manual's skin: every picture its screen, dialog, about and thesaurus descriptions name.
std::vector<RSkinFile> DrawDemoSkin();

// The skin of a manual made from a folder of pages: the title screen showing the title, the
// reading screen, the search and message dialogs, the popups, the search bar and the icon.
std::vector<RSkinFile> DrawDefaultSkin(const QString& title);

// The skins' emblem on a transparent square of size x size pixels: the window icon of a manual
// made by the tools, and the program's icon on the desktop.
QImage DrawEmblemIcon(int size);
