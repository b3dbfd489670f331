#pragma once

// What a page is read and drawn with: the reader of its files and the look the viewer's settings
// give it. The page layout and the engine's container below it both take them.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <string>

// Reads one file by its Windows path; nullopt when it exists nowhere or cannot be read.
using TPageFileReader = std::function<std::optional<std::string>(const std::string& winPath)>;

// The look the viewer's settings give a page where its own sheets say nothing.
struct RPageLook {
    QString FontName = QStringLiteral("Arial");
    QString PreFontName = QStringLiteral("Courier New");
    int FontPixels = 11;
    QColor FontColor = Qt::black;
    QColor LinkColor = QColor(0x66, 0x33, 0x00);
    QColor VisitedColor = QColor(0x80, 0x00, 0x80);
    QColor OverLinkColor;  // invalid: links keep their colour under the pointer
    QColor Background = Qt::white;
    bool NoLinkUnderline = false;
    bool ViewImages = true;
    // Backgrounds of tables and their cells; paper may leave them out.
    bool TableBackgrounds = true;
    // The size of every text of the page in percent of what its sheets give.
    int TextZoom = 100;
};
