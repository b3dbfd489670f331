#pragma once

// What the pieces of the skin drawing share: one palette, the areas the backgrounds frame, the
// faces of the controls, and the routines one piece draws for another.

#include <QColor>
#include <QRect>

class QFont;
class QImage;
class QPainter;
class QPainterPath;
class QPointF;
class QRectF;
class QString;

namespace skin {

// One palette: graphite chrome, steel plates, an amber accent.
namespace pal {
const QColor kOuter(24, 27, 32);
const QColor kBand(43, 49, 57);
const QColor kBandLine(62, 70, 81);
const QColor kRecess(15, 17, 20);
const QColor kPlateTop(76, 87, 101);
const QColor kPlateBottom(52, 60, 71);
const QColor kPlateEdge(20, 23, 28);
const QColor kHoverTop(94, 107, 124);
const QColor kHoverBottom(64, 74, 88);
const QColor kPressTop(33, 38, 45);
const QColor kPressBottom(50, 58, 69);
const QColor kAccent(240, 160, 48);
const QColor kAccentLight(255, 200, 110);
const QColor kAccentDark(176, 108, 22);
const QColor kGlyph(218, 223, 229);
const QColor kText(228, 231, 235);
const QColor kTextDim(150, 160, 172);
const QColor kPaper(255, 255, 255);
const QColor kBlueprint(22, 44, 72);
const QColor kBlueprintLine(120, 170, 220);
} // namespace pal

// The rectangles that the screens' backgrounds frame; the config texts place areas on them.
struct RArea {
    int left, top, right, bottom;
    QRect Rect() const { return QRect(left, top, right - left, bottom - top); }
};
constexpr RArea kClip3d{31, 135, 687, 394};        // the 3D clip of the title screen
constexpr RArea kReadingPanel{33, 90, 706, 511};   // the page viewer and the content tree
constexpr RArea kReadingPath{318, 521, 478, 541};  // _path of the reading screen
constexpr RArea kMediaClip{24, 62, 344, 302};      // _clip of the media screen (clips are 320 x 240)
constexpr RArea kMediaSlides{360, 62, 680, 302};   // _image of the media screen (slides are 320 x 240)
constexpr RArea kMediaHtml{24, 340, 344, 546};     // the clips' companion pages
constexpr RArea kPiston{583, 470, 679, 542};       // where the viewer shows piston.gif (96 x 72)
constexpr RArea kTezHtml{12, 66, 588, 430};        // the thesaurus window's HTML area
constexpr RArea kTezFind{250, 37, 470, 57};        // its search field
constexpr RArea kFindField{70, 34, 290, 54};       // the search dialog's field (dialog coordinates)
constexpr int kBarLeft = 33;                       // the progress bar, fixed by the viewer
constexpr int kBarTop = 75;
constexpr int kBarW = 300;
constexpr int kBarH = 10;

// Faces of the controls. Buttons get _up/_mv/_dn pictures; switches _up/_mu/_md/_dn.
enum class EPlate {
    Tool,     // toolbar plate: glyph at the left, the viewer's caption after it
    Big,      // large plate of the title screen
    Icon,     // square glyph-only plate
    Drop,     // narrow drop-down part of a split button
    Win,      // window buttons of the title strip
    Toggle,   // one-way switch with a lamp
    Tab,      // segment of a group of group switches
    Radio,    // round option switch
    PopItem,  // popup item bar
    DlgButton // dialog button with its own lettering (the dialog draws no button captions)
};

enum class EGlyph {
    None, Left, Right, Drop, PrevChapter, NextChapter, Top, Contents, Menu, Star, StarPlus, StarMinus,
    Copy, Print, Search, Book, Tree, Home, Film, Help, Gear, Info, Note, Power, Minimize, Close, Play,
    Pause, Stop, StepBack, StepForward, Font, Game, Trash, Run, Window, Archive
};

struct RPlate {
    const char* name;
    int w, h;
    EPlate kind;
    EGlyph glyph;
    const char* lettering; // DlgButton only: UTF-8
};

enum class EState { Up, Hover, Down, HoverDown };

// The primitives and the window chrome (skin_shapes.cpp).
QFont PixelFont(const char* family, int px, bool bold = false, bool italic = false);
QImage NewPicture(int w, int h, const QColor& fill);
void DrawRecess(QPainter& p, const QRect& r, const QColor& fill);
void DrawChrome(QPainter& p, int w, int h, const QString& title, int strip = 28);
void DrawLabel(QPainter& p, int x, int y, const QString& text, int px = 11, const QColor& c = pal::kTextDim,
               bool bold = false);
void DrawGroove(QPainter& p, int x1, int y1, int x2, int y2);

// The glyphs and the emblem (skin_icons.cpp).
void DrawGlyph(QPainter& p, EGlyph g, const QRectF& r, const QColor& c);
void DrawEmblem(QPainter& p, const QPointF& c, double r);

// The faces of the buttons and switches (skin_buttons.cpp).
QImage DrawPlate(const RPlate& d, EState st);
bool IsSwitch(EPlate k);

// The car and the main window's screens (skin_screens.cpp).
QPainterPath CarBody(double sx, double sy, const QPointF& o);
QImage Draw3dBackdrop(int w, int h);
QImage DrawTitleScreen();
QImage DrawDefaultTitleScreen(const QString& title);
QImage DrawReadingScreen(const QString& title, bool withPath);
QImage DrawMediaScreen();

// The thesaurus window, the dialogs, the about box, the popups and the bar (skin_dialogs.cpp).
QImage DrawThesaurusWindow();
QImage DrawMessageLayout(int w, int h, const QString& title, EGlyph sign, const QString& line1,
                         const QString& line2);
QImage DrawFindLayout();
QImage DrawAboutBox();
QImage DrawPopupPanel(int w, int h, bool rounded);
QImage DrawBar(bool filled);

} // namespace skin
