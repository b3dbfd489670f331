#include "skin_pictures.h"

#include <QBuffer>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The skins: the demo manual's and the default one of a manual made from a folder of pages.
// The demo's skin is every picture that Struct.txt, Dialog.txt, About.txt and
// Tesaurus.txt name, drawn with QPainter and written as 24-bit BMP. A button's rectangle comes
// from its picture's size, so the plate table (kPlates) and the vx/vy values of the config texts
// go together, as do the areas that the backgrounds frame (the RArea constants) and the areas the
// texts declare; demo/config/check_skin.py checks both against the built manual.

namespace {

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

constexpr int kWinW = 740; // every main screen is the window's size
constexpr int kWinH = 560;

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

// Every button and switch picture set. Sizes here are the elements' sizes on screen.
const RPlate kPlates[] = {
    // Title strips of every window.
    {"win_min", 24, 18, EPlate::Win, EGlyph::Minimize, nullptr},
    {"win_x", 24, 18, EPlate::Win, EGlyph::Close, nullptr},
    // Title screen.
    {"big_book", 170, 40, EPlate::Big, EGlyph::Book, nullptr},
    {"big_film", 170, 40, EPlate::Big, EGlyph::Film, nullptr},
    {"tb_about", 104, 24, EPlate::Tool, EGlyph::Info, nullptr},
    {"tb_options", 91, 24, EPlate::Tool, EGlyph::Gear, nullptr},
    {"tb_help", 77, 24, EPlate::Tool, EGlyph::Help, nullptr},
    {"tb_music", 74, 24, EPlate::Tool, EGlyph::Note, nullptr},
    {"tb_exit", 69, 24, EPlate::Tool, EGlyph::Power, nullptr},
    {"sw_3d", 132, 24, EPlate::Toggle, EGlyph::None, nullptr},
    // Reading screen: the two toolbar rows.
    {"tb_back", 65, 24, EPlate::Tool, EGlyph::Left, nullptr},
    {"tb_forward", 73, 24, EPlate::Tool, EGlyph::Right, nullptr},
    {"tb_drop", 16, 24, EPlate::Drop, EGlyph::Drop, nullptr},
    {"tb_prev", 107, 24, EPlate::Tool, EGlyph::PrevChapter, nullptr},
    {"tb_next", 99, 24, EPlate::Tool, EGlyph::NextChapter, nullptr},
    {"tb_top", 82, 24, EPlate::Tool, EGlyph::Top, nullptr},
    {"tb_contents", 103, 24, EPlate::Tool, EGlyph::Contents, nullptr},
    {"tb_menu", 76, 24, EPlate::Tool, EGlyph::Menu, nullptr},
    {"sw_tree", 97, 24, EPlate::Toggle, EGlyph::None, nullptr},
    {"sw_tab1", 90, 24, EPlate::Tab, EGlyph::None, nullptr},
    {"sw_tab2", 91, 24, EPlate::Tab, EGlyph::None, nullptr},
    {"tb_fav", 92, 24, EPlate::Tool, EGlyph::Star, nullptr},
    {"tb_favadd", 85, 24, EPlate::Tool, EGlyph::StarPlus, nullptr},
    {"tb_favdel", 78, 24, EPlate::Tool, EGlyph::StarMinus, nullptr},
    {"tb_copy", 98, 24, EPlate::Tool, EGlyph::Copy, nullptr},
    {"tb_print", 70, 24, EPlate::Tool, EGlyph::Print, nullptr},
    {"tb_search", 66, 24, EPlate::Tool, EGlyph::Search, nullptr},
    {"tb_tez", 81, 24, EPlate::Tool, EGlyph::Book, nullptr},
    {"ic_home", 26, 26, EPlate::Icon, EGlyph::Home, nullptr},
    {"ic_film", 26, 26, EPlate::Icon, EGlyph::Film, nullptr},
    {"ic_help", 26, 26, EPlate::Icon, EGlyph::Help, nullptr},
    {"ic_gear", 26, 26, EPlate::Icon, EGlyph::Gear, nullptr},
    // Media screen.
    {"tb_home", 64, 24, EPlate::Tool, EGlyph::Home, nullptr},
    {"tb_read", 103, 24, EPlate::Tool, EGlyph::Book, nullptr},
    {"md_back", 30, 26, EPlate::Icon, EGlyph::StepBack, nullptr},
    {"md_play", 30, 26, EPlate::Icon, EGlyph::Play, nullptr},
    {"md_pause", 30, 26, EPlate::Icon, EGlyph::Pause, nullptr},
    {"md_stop", 30, 26, EPlate::Icon, EGlyph::Stop, nullptr},
    {"md_fwd", 30, 26, EPlate::Icon, EGlyph::StepForward, nullptr},
    {"tb_film", 72, 26, EPlate::Tool, EGlyph::Film, nullptr},
    {"ic_prev", 30, 26, EPlate::Icon, EGlyph::Left, nullptr},
    {"ic_next", 30, 26, EPlate::Icon, EGlyph::Right, nullptr},
    {"tb_fonts", 168, 22, EPlate::Tool, EGlyph::Font, nullptr},
    {"tb_game", 168, 22, EPlate::Tool, EGlyph::Game, nullptr},
    {"tb_trash", 168, 22, EPlate::Tool, EGlyph::Trash, nullptr},
    {"tb_run", 168, 22, EPlate::Tool, EGlyph::Run, nullptr},
    {"tb_window", 168, 22, EPlate::Tool, EGlyph::Window, nullptr},
    {"tb_unarc", 168, 22, EPlate::Tool, EGlyph::Archive, nullptr},
    {"sw_radio", 200, 20, EPlate::Radio, EGlyph::None, nullptr},
    // Thesaurus window.
    {"tz_back", 30, 24, EPlate::Icon, EGlyph::Left, nullptr},
    {"tz_fwd", 30, 24, EPlate::Icon, EGlyph::Right, nullptr},
    {"tz_top", 30, 24, EPlate::Icon, EGlyph::Top, nullptr},
    {"tz_print", 30, 24, EPlate::Icon, EGlyph::Print, nullptr},
    {"tz_find", 84, 24, EPlate::DlgButton, EGlyph::Search, "Найти"},
    // Skinned dialog and about box (their buttons carry their own lettering).
    {"dlg_ok", 84, 24, EPlate::DlgButton, EGlyph::None, "ОК"},
    {"dlg_find", 86, 26, EPlate::DlgButton, EGlyph::Search, "Найти"},
    {"dlg_x", 20, 18, EPlate::Win, EGlyph::Close, nullptr},
    {"dlg_radio", 100, 20, EPlate::Radio, EGlyph::None, nullptr},
    {"dlg_radiow", 128, 20, EPlate::Radio, EGlyph::None, nullptr},
    {"about_ok", 96, 26, EPlate::DlgButton, EGlyph::None, "Закрыть"},
    // Popup items (one width per popup width).
    {"pop_item", 208, 22, EPlate::PopItem, EGlyph::None, nullptr},
};

enum class EState { Up, Hover, Down, HoverDown };

QFont PixelFont(const char* family, int px, bool bold = false, bool italic = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage NewPicture(int w, int h, const QColor& fill)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(fill);
    return img;
}

// ---------------------------------------------------------------------------------------------
// Glyphs: small line pictures on plates and in the title strips.

void StarPath(QPainterPath& path, const QPointF& c, double outer, double inner)
{
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = (i % 2 == 0) ? outer : inner;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
}

void DrawGlyph(QPainter& p, EGlyph g, const QRectF& r, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = std::min(r.width(), r.height());
    const QPointF o(r.center().x() - s / 2, r.center().y() - s / 2);
    auto P = [&](double x, double y) { return QPointF(o.x() + x * s / 16.0, o.y() + y * s / 16.0); };
    QPen pen(c, std::max(1.4, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto Tri = [&](QPointF a, QPointF b, QPointF d) {
        p.setBrush(c);
        p.drawPolygon(QPolygonF({a, b, d}));
        p.setBrush(Qt::NoBrush);
    };
    switch (g) {
    case EGlyph::None:
        break;
    case EGlyph::Left:
        p.drawLine(P(13, 8), P(4, 8));
        p.drawPolyline(QPolygonF({P(8, 3.5), P(3.5, 8), P(8, 12.5)}));
        break;
    case EGlyph::Right:
        p.drawLine(P(3, 8), P(12, 8));
        p.drawPolyline(QPolygonF({P(8, 3.5), P(12.5, 8), P(8, 12.5)}));
        break;
    case EGlyph::Drop:
        p.setPen(Qt::NoPen);
        Tri(P(4.5, 6.5), P(11.5, 6.5), P(8, 10.5));
        break;
    case EGlyph::PrevChapter:
        p.drawLine(P(3.5, 3), P(3.5, 13));
        p.drawPolyline(QPolygonF({P(9, 3.5), P(4.8, 8), P(9, 12.5)}));
        p.drawPolyline(QPolygonF({P(13.5, 3.5), P(9.3, 8), P(13.5, 12.5)}));
        break;
    case EGlyph::NextChapter:
        p.drawLine(P(12.5, 3), P(12.5, 13));
        p.drawPolyline(QPolygonF({P(7, 3.5), P(11.2, 8), P(7, 12.5)}));
        p.drawPolyline(QPolygonF({P(2.5, 3.5), P(6.7, 8), P(2.5, 12.5)}));
        break;
    case EGlyph::Top:
        p.drawLine(P(3, 2.8), P(13, 2.8));
        p.drawLine(P(8, 13.5), P(8, 5.5));
        p.drawPolyline(QPolygonF({P(4, 9.5), P(8, 5.5), P(12, 9.5)}));
        break;
    case EGlyph::Contents:
    case EGlyph::Menu:
        for (int i = 0; i < 3; ++i) {
            const double y = 4 + i * 4;
            p.drawPoint(P(3, y));
            p.drawLine(P(6, y), P(g == EGlyph::Menu ? 11 : 13, y));
        }
        if (g == EGlyph::Menu) {
            p.setPen(Qt::NoPen);
            Tri(P(11.5, 10.5), P(15.5, 10.5), P(13.5, 13.5));
        }
        break;
    case EGlyph::Star:
    case EGlyph::StarPlus:
    case EGlyph::StarMinus: {
        QPainterPath star;
        StarPath(star, P(7, 8.5), s * 0.40, s * 0.17);
        if (g == EGlyph::Star) {
            p.setBrush(c);
            p.drawPath(star);
        } else {
            p.drawPath(star);
            p.setPen(QPen(c, std::max(1.6, s / 8.0), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(P(11, 12.5), P(15.5, 12.5));
            if (g == EGlyph::StarPlus) p.drawLine(P(13.25, 10.25), P(13.25, 14.75));
        }
        break;
    }
    case EGlyph::Copy:
        p.drawRect(QRectF(P(2.5, 2.5), P(10, 11)));
        p.setBrush(pal::kPlateBottom);
        p.drawRect(QRectF(P(6, 5.5), P(13.5, 14)));
        break;
    case EGlyph::Print:
        p.drawRect(QRectF(P(4.5, 2), P(11.5, 6)));
        p.drawRoundedRect(QRectF(P(2, 6), P(14, 11.5)), 1.5, 1.5);
        p.setBrush(pal::kPaper);
        p.drawRect(QRectF(P(4.5, 9.5), P(11.5, 14)));
        break;
    case EGlyph::Search:
        p.drawEllipse(QRectF(P(2.5, 2.5), P(10.5, 10.5)));
        p.setPen(QPen(c, std::max(2.2, s / 6.5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(P(9.8, 9.8), P(13.8, 13.8));
        break;
    case EGlyph::Book:
        p.drawPolygon(QPolygonF({P(8, 4.5), P(2, 2.5), P(2, 12.5), P(8, 14)}));
        p.drawPolygon(QPolygonF({P(8, 4.5), P(14, 2.5), P(14, 12.5), P(8, 14)}));
        break;
    case EGlyph::Tree:
        p.drawLine(P(4, 3), P(4, 13));
        p.drawLine(P(4, 7), P(9, 7));
        p.drawLine(P(4, 12), P(9, 12));
        p.drawRect(QRectF(P(9, 5.5), P(13, 8.5)));
        p.drawRect(QRectF(P(9, 10.5), P(13, 13.5)));
        break;
    case EGlyph::Home:
        p.drawPolyline(QPolygonF({P(2, 8), P(8, 2.5), P(14, 8)}));
        p.drawPolyline(QPolygonF({P(4, 6.5), P(4, 13.5), P(12, 13.5), P(12, 6.5)}));
        p.drawRect(QRectF(P(6.8, 9.5), P(9.2, 13.5)));
        break;
    case EGlyph::Film:
        p.drawRoundedRect(QRectF(P(1.5, 3.5), P(14.5, 12.5)), 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = 0; i < 4; ++i) {
            p.drawRect(QRectF(P(3 + i * 3, 4.6), P(4.6 + i * 3, 5.8)));
            p.drawRect(QRectF(P(3 + i * 3, 10.2), P(4.6 + i * 3, 11.4)));
        }
        Tri(P(6.5, 6.5), P(6.5, 9.5), P(10, 8));
        break;
    case EGlyph::Help: {
        p.drawEllipse(QRectF(P(1.5, 1.5), P(14.5, 14.5)));
        QFont f = PixelFont("DejaVu Sans", static_cast<int>(s * 0.62), true);
        p.setFont(f);
        p.drawText(QRectF(P(1.5, 1.5), P(14.5, 14.8)), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case EGlyph::Info: {
        p.drawEllipse(QRectF(P(1.5, 1.5), P(14.5, 14.5)));
        p.setPen(QPen(c, std::max(1.8, s / 8.0), Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(P(8, 4.8));
        p.drawLine(P(8, 7.5), P(8, 11.8));
        break;
    }
    case EGlyph::Gear: {
        QPainterPath gear;
        const QPointF cc = P(8, 8);
        for (int i = 0; i < 16; ++i) {
            const double a0 = i * M_PI / 8;
            const double r = (i % 2 == 0) ? s * 0.44 : s * 0.32;
            const QPointF a(cc.x() + r * std::cos(a0 - 0.17), cc.y() + r * std::sin(a0 - 0.17));
            const QPointF b(cc.x() + r * std::cos(a0 + 0.17), cc.y() + r * std::sin(a0 + 0.17));
            if (i == 0) gear.moveTo(a);
            else gear.lineTo(a);
            gear.lineTo(b);
        }
        gear.closeSubpath();
        gear.addEllipse(cc, s * 0.13, s * 0.13);
        gear.setFillRule(Qt::OddEvenFill);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(gear);
        break;
    }
    case EGlyph::Note:
        p.setBrush(c);
        p.drawEllipse(QRectF(P(2, 10.5), P(6.5, 14)));
        p.drawEllipse(QRectF(P(9, 9), P(13.5, 12.5)));
        p.setBrush(Qt::NoBrush);
        p.drawLine(P(6.3, 12), P(6.3, 3.5));
        p.drawLine(P(13.3, 10.5), P(13.3, 2));
        p.setPen(QPen(c, std::max(2.0, s / 7.0), Qt::SolidLine, Qt::FlatCap));
        p.drawLine(P(6.3, 4), P(13.3, 2.5));
        break;
    case EGlyph::Power:
        p.drawArc(QRectF(P(2.5, 3), P(13.5, 14)), 120 * 16, -240 * 16);
        p.drawLine(P(8, 1.8), P(8, 8));
        break;
    case EGlyph::Minimize:
        p.drawLine(P(4, 11.5), P(12, 11.5));
        break;
    case EGlyph::Close:
        p.drawLine(P(4.5, 4.5), P(11.5, 11.5));
        p.drawLine(P(11.5, 4.5), P(4.5, 11.5));
        break;
    case EGlyph::Play:
        p.setPen(Qt::NoPen);
        Tri(P(4.5, 3), P(4.5, 13), P(13, 8));
        break;
    case EGlyph::Pause:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(4, 3), P(7, 13)));
        p.drawRect(QRectF(P(9, 3), P(12, 13)));
        break;
    case EGlyph::Stop:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(3.5, 3.5), P(12.5, 12.5)));
        break;
    case EGlyph::StepBack:
        p.setPen(Qt::NoPen);
        Tri(P(8, 3.5), P(8, 12.5), P(1.5, 8));
        Tri(P(14.5, 3.5), P(14.5, 12.5), P(8, 8));
        break;
    case EGlyph::StepForward:
        p.setPen(Qt::NoPen);
        Tri(P(1.5, 3.5), P(1.5, 12.5), P(8, 8));
        Tri(P(8, 3.5), P(8, 12.5), P(14.5, 8));
        break;
    case EGlyph::Font: {
        QFont f = PixelFont("DejaVu Serif", static_cast<int>(s * 0.95), true);
        p.setFont(f);
        p.drawText(QRectF(P(0, -1), P(16, 16)), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case EGlyph::Game: {
        // a T-shaped falling block
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double cells[][2] = {{1, 8}, {5.8, 8}, {10.6, 8}, {5.8, 3.2}};
        for (const auto& cell : cells) p.drawRect(QRectF(P(cell[0], cell[1]), P(cell[0] + 4.2, cell[1] + 4.2)));
        break;
    }
    case EGlyph::Trash:
        p.drawLine(P(2.5, 4), P(13.5, 4));
        p.drawLine(P(6, 4), P(6.5, 2));
        p.drawLine(P(6.5, 2), P(9.5, 2));
        p.drawLine(P(9.5, 2), P(10, 4));
        p.drawPolyline(QPolygonF({P(4, 4), P(5, 14), P(11, 14), P(12, 4)}));
        p.drawLine(P(7, 6.5), P(7, 11.5));
        p.drawLine(P(9, 6.5), P(9, 11.5));
        break;
    case EGlyph::Run:
        p.drawRoundedRect(QRectF(P(2, 2), P(14, 14)), 2, 2);
        p.setPen(Qt::NoPen);
        Tri(P(6, 5), P(6, 11), P(11, 8));
        break;
    case EGlyph::Window:
        p.drawRect(QRectF(P(2, 3), P(14, 13)));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(P(2, 3), P(14, 5.5)));
        break;
    case EGlyph::Archive:
        p.drawRect(QRectF(P(2, 5.5), P(14, 14)));
        p.drawRect(QRectF(P(1.5, 2.5), P(14.5, 5.5)));
        p.drawLine(P(6.5, 8.5), P(9.5, 8.5));
        break;
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Plates.

void FillPlate(QPainter& p, const QRectF& r, double radius, EState st, bool accentEdge)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    switch (st) {
    case EState::Up:
        g.setColorAt(0, pal::kPlateTop);
        g.setColorAt(1, pal::kPlateBottom);
        break;
    case EState::Hover:
    case EState::HoverDown:
        g.setColorAt(0, pal::kHoverTop);
        g.setColorAt(1, pal::kHoverBottom);
        break;
    case EState::Down:
        g.setColorAt(0, pal::kPressTop);
        g.setColorAt(1, pal::kPressBottom);
        break;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool lit = accentEdge || st == EState::Hover || st == EState::HoverDown;
    p.setPen(QPen(lit ? pal::kAccent : pal::kPlateEdge, 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (st == EState::Down) {
        // an inner shadow along the top edge: the plate is pushed in
        p.setPen(QPen(QColor(0, 0, 0, 120), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    } else {
        p.setPen(QPen(QColor(255, 255, 255, st == EState::Up ? 50 : 80), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    }
}

QColor GlyphColour(EState st)
{
    switch (st) {
    case EState::Up:
        return pal::kGlyph;
    case EState::Hover:
    case EState::HoverDown:
        return pal::kAccentLight;
    case EState::Down:
        return pal::kAccent;
    }
    return pal::kGlyph;
}

// A lamp for the one-way switches and a ring for the option switches.
void DrawLamp(QPainter& p, const QPointF& c, double r, bool on, bool hover)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(pal::kPlateEdge, 1));
    if (on) {
        QRadialGradient g(c, r * 1.6, c - QPointF(r / 3, r / 3));
        g.setColorAt(0, QColor(255, 236, 170));
        g.setColorAt(0.45, pal::kAccent);
        g.setColorAt(1, pal::kAccentDark);
        p.setBrush(g);
    } else {
        QRadialGradient g(c, r * 1.6, c - QPointF(r / 3, r / 3));
        g.setColorAt(0, hover ? QColor(120, 110, 96) : QColor(96, 100, 106));
        g.setColorAt(1, QColor(40, 42, 46));
        p.setBrush(g);
    }
    p.drawEllipse(c, r, r);
}

QImage DrawPlate(const RPlate& d, EState st)
{
    const QColor under = (d.kind == EPlate::PopItem) ? QColor(48, 55, 64) : pal::kBand;
    QImage img = NewPicture(d.w, d.h, under);
    QPainter p(&img);
    const QRectF r(0, 0, d.w, d.h);
    const bool down = st == EState::Down || st == EState::HoverDown;
    const QPointF shift = (st == EState::Down) ? QPointF(0.5, 1) : QPointF(0, 0);
    switch (d.kind) {
    case EPlate::Tool:
    case EPlate::Big: {
        FillPlate(p, r, d.kind == EPlate::Big ? 5 : 3, st, false);
        const double g = d.kind == EPlate::Big ? 24 : 16;
        const double left = d.kind == EPlate::Big ? 10 : 5;
        DrawGlyph(p, d.glyph, QRectF(left, (d.h - g) / 2, g, g).translated(shift), GlyphColour(st));
        if (d.kind == EPlate::Big) {
            // an amber rule under the glyph column marks the main entries
            p.setPen(QPen(st == EState::Up ? pal::kAccentDark : pal::kAccent, 2));
            p.drawLine(QPointF(left + g + 8, 8), QPointF(left + g + 8, d.h - 8));
        }
        break;
    }
    case EPlate::Icon:
        FillPlate(p, r, 3, st, false);
        DrawGlyph(p, d.glyph, QRectF((d.w - 16) / 2.0, (d.h - 16) / 2.0, 16, 16).translated(shift), GlyphColour(st));
        break;
    case EPlate::Drop:
        FillPlate(p, r, 2, st, false);
        DrawGlyph(p, d.glyph, QRectF((d.w - 14) / 2.0, (d.h - 14) / 2.0, 14, 14).translated(shift), GlyphColour(st));
        break;
    case EPlate::Win: {
        p.fillRect(r, pal::kOuter);
        p.setRenderHint(QPainter::Antialiasing, true);
        const bool closing = d.glyph == EGlyph::Close;
        QColor face = st == EState::Up ? QColor(50, 56, 65)
                      : st == EState::Down ? (closing ? QColor(150, 40, 30) : QColor(30, 34, 40))
                                           : (closing ? QColor(196, 64, 44) : QColor(78, 88, 102));
        p.setPen(QPen(st == EState::Up ? pal::kPlateEdge : (closing ? QColor(230, 120, 90) : pal::kAccent), 1));
        p.setBrush(face);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        DrawGlyph(p, d.glyph, QRectF((d.w - 12) / 2.0, (d.h - 12) / 2.0, 12, 12).translated(shift),
                  st == EState::Up ? pal::kGlyph : QColor(255, 255, 255));
        break;
    }
    case EPlate::Toggle:
        FillPlate(p, r, 3, st == EState::HoverDown ? EState::Hover : st, down);
        DrawLamp(p, QPointF(12, d.h / 2.0), 5, down, st == EState::Hover || st == EState::HoverDown);
        break;
    case EPlate::Tab: {
        p.setRenderHint(QPainter::Antialiasing, true);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        if (st == EState::HoverDown) {
            g.setColorAt(0, QColor(255, 222, 160));
            g.setColorAt(1, pal::kAccentLight);
        } else if (down) {
            g.setColorAt(0, pal::kAccentLight);
            g.setColorAt(1, pal::kAccent);
        } else {
            g.setColorAt(0, st == EState::Hover ? pal::kHoverTop : pal::kPlateTop);
            g.setColorAt(1, st == EState::Hover ? pal::kHoverBottom : pal::kPlateBottom);
        }
        p.setPen(QPen(st == EState::HoverDown ? QColor(255, 240, 200) : pal::kPlateEdge, 1));
        p.setBrush(g);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (st == EState::Hover) {
            p.setPen(QPen(pal::kAccent, 2));
            p.drawLine(QPointF(3, d.h - 2), QPointF(d.w - 3, d.h - 2));
        }
        break;
    }
    case EPlate::Radio: {
        if (st == EState::Hover || st == EState::HoverDown) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 68, 79));
            p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        }
        const QPointF c(10, d.h / 2.0);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(st == EState::Up || st == EState::Down ? pal::kTextDim : pal::kAccent, 1.5));
        p.setBrush(pal::kRecess);
        p.drawEllipse(c, 6.5, 6.5);
        if (down) {
            p.setPen(Qt::NoPen);
            p.setBrush(st == EState::HoverDown ? pal::kAccentLight : pal::kAccent);
            p.drawEllipse(c, 3.5, 3.5);
        }
        break;
    }
    case EPlate::PopItem: {
        if (st != EState::Up) {
            p.setRenderHint(QPainter::Antialiasing, true);
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, st == EState::Down ? pal::kAccentDark : pal::kAccentLight);
            g.setColorAt(1, st == EState::Down ? QColor(140, 84, 14) : pal::kAccent);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r.adjusted(0, 1, 0, -1), 3, 3);
        } else {
            // a hairline between items
            p.setPen(QPen(QColor(60, 68, 78), 1));
            p.drawLine(QPointF(6, d.h - 0.5), QPointF(d.w - 6, d.h - 0.5));
        }
        break;
    }
    case EPlate::DlgButton: {
        FillPlate(p, r, 4, st, d.glyph == EGlyph::Search);
        QFont f = PixelFont("DejaVu Sans", 12, true);
        p.setFont(f);
        const QString text = QString::fromUtf8(d.lettering);
        QRectF tr = r.translated(shift);
        if (d.glyph != EGlyph::None) {
            DrawGlyph(p, d.glyph, QRectF(8, (d.h - 16) / 2.0, 16, 16).translated(shift), GlyphColour(st));
            tr.setLeft(tr.left() + 22);
        }
        p.setPen(st == EState::Up ? pal::kText : (st == EState::Down ? QColor(255, 255, 255) : pal::kAccentLight));
        p.drawText(tr, Qt::AlignCenter, text);
        break;
    }
    }
    return img;
}

bool IsSwitch(EPlate k) { return k == EPlate::Toggle || k == EPlate::Tab || k == EPlate::Radio; }

// ---------------------------------------------------------------------------------------------
// Window chrome shared by the screens, the thesaurus window and the dialogs.

// The manual's emblem: a steering wheel in an amber ring.
void DrawEmblem(QPainter& p, const QPointF& c, double r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient g(c, r, c - QPointF(r / 3, r / 3));
    g.setColorAt(0, pal::kAccentLight);
    g.setColorAt(1, pal::kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    p.setBrush(pal::kOuter);
    p.drawEllipse(c, r * 0.80, r * 0.80);
    p.setPen(QPen(pal::kAccent, std::max(1.5, r * 0.13), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.56, r * 0.56);
    for (double a : {M_PI / 2, M_PI / 2 + 2 * M_PI / 3, M_PI / 2 + 4 * M_PI / 3})
        p.drawLine(c, QPointF(c.x() + r * 0.56 * std::cos(a), c.y() - r * 0.56 * std::sin(a)));
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccentLight);
    p.drawEllipse(c, r * 0.17, r * 0.17);
    p.restore();
}

// A sunken well around a rectangle that another component fills.
void DrawRecess(QPainter& p, const QRect& r, const QColor& fill)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r.adjusted(-3, -3, 3, 3), QColor(33, 38, 45));
    p.setPen(pal::kRecess);
    p.drawLine(r.left() - 2, r.top() - 2, r.right() + 2, r.top() - 2);
    p.drawLine(r.left() - 2, r.top() - 2, r.left() - 2, r.bottom() + 2);
    p.setPen(QColor(78, 87, 99));
    p.drawLine(r.left() - 2, r.bottom() + 2, r.right() + 2, r.bottom() + 2);
    p.drawLine(r.right() + 2, r.top() - 2, r.right() + 2, r.bottom() + 2);
    p.fillRect(r.adjusted(-1, -1, 1, 1), pal::kRecess);
    p.fillRect(r, fill);
    p.restore();
}

// Frame, body and title strip of a skinned window of size w x h.
void DrawChrome(QPainter& p, int w, int h, const QString& title, int strip = 28)
{
    p.fillRect(0, 0, w, h, pal::kOuter);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient s(0, 0, 0, strip);
    s.setColorAt(0, QColor(58, 65, 76));
    s.setColorAt(1, QColor(30, 34, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(s);
    p.drawRoundedRect(QRectF(1, 1, w - 2, strip + 8), 10, 10);
    p.fillRect(QRect(1, strip, w - 2, h - strip - 1), pal::kBand);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(88, 97, 110), 1));
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 11, 11);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kAccentDark);
    p.drawLine(2, strip, w - 3, strip);
    p.setPen(pal::kBandLine);
    p.drawLine(2, strip + 1, w - 3, strip + 1);
    DrawEmblem(p, QPointF(16, strip / 2.0), 9);
    p.setFont(PixelFont("DejaVu Sans", 13, true));
    p.setPen(pal::kText);
    p.drawText(QRect(32, 0, w - 100, strip), Qt::AlignVCenter | Qt::AlignLeft, title);
}

void DrawLabel(QPainter& p, int x, int y, const QString& text, int px = 11, const QColor& c = pal::kTextDim,
               bool bold = false)
{
    p.setFont(PixelFont("DejaVu Sans", px, bold));
    p.setPen(c);
    p.drawText(QPoint(x, y), text);
}

void DrawGroove(QPainter& p, int x1, int y1, int x2, int y2)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kRecess);
    p.drawLine(x1, y1, x2, y2);
    p.setPen(pal::kBandLine);
    if (x1 == x2) p.drawLine(x1 + 1, y1, x2 + 1, y2);
    else p.drawLine(x1, y1 + 1, x2, y2 + 1);
}

// ---------------------------------------------------------------------------------------------
// The car, as a technical drawing (the title screen's 2D view) and as a silhouette (about box).

QPainterPath CarBody(double sx, double sy, const QPointF& o)
{
    auto P = [&](double x, double y) { return QPointF(o.x() + x * sx, o.y() + y * sy); };
    QPainterPath b;
    b.moveTo(P(62, 196));
    b.cubicTo(P(50, 190), P(50, 165), P(60, 152));
    b.cubicTo(P(72, 140), P(120, 136), P(232, 126));
    b.cubicTo(P(258, 110), P(284, 86), P(318, 80));
    b.cubicTo(P(360, 74), P(420, 74), P(452, 80));
    b.cubicTo(P(480, 88), P(505, 108), P(526, 124));
    b.cubicTo(P(566, 128), P(592, 134), P(598, 150));
    b.cubicTo(P(604, 168), P(602, 186), P(592, 196));
    b.lineTo(P(536, 196));
    b.arcTo(QRectF(P(424, 150), P(536, 262)), 0, 180);
    b.lineTo(P(226, 196));
    b.arcTo(QRectF(P(114, 150), P(226, 262)), 0, 180);
    b.closeSubpath();
    return b;
}

void DrawWheel(QPainter& p, const QPointF& c, double r, const QColor& line, const QColor& fill)
{
    p.setPen(QPen(line, 1.6));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.62, r * 0.62);
    p.drawEllipse(c, r * 0.16, r * 0.16);
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * M_PI / 5 - M_PI / 2;
        p.drawLine(QPointF(c.x() + r * 0.2 * std::cos(a), c.y() + r * 0.2 * std::sin(a)),
                   QPointF(c.x() + r * 0.58 * std::cos(a), c.y() + r * 0.58 * std::sin(a)));
    }
}

void DrawDimension(QPainter& p, const QPointF& a, const QPointF& b, const QString& text, bool vertical)
{
    p.setPen(QPen(pal::kBlueprintLine, 1));
    p.drawLine(a, b);
    const double k = 5;
    if (!vertical) {
        p.drawLine(a, a + QPointF(k, -2.5));
        p.drawLine(a, a + QPointF(k, 2.5));
        p.drawLine(b, b + QPointF(-k, -2.5));
        p.drawLine(b, b + QPointF(-k, 2.5));
        p.drawLine(a + QPointF(0, -6), a + QPointF(0, 6));
        p.drawLine(b + QPointF(0, -6), b + QPointF(0, 6));
        p.setFont(PixelFont("DejaVu Sans", 10));
        const QRectF tr((a.x() + b.x()) / 2 - 50, a.y() - 15, 100, 13);
        p.fillRect(tr.adjusted(26, 0, -26, 0), pal::kBlueprint);
        p.drawText(tr, Qt::AlignCenter, text);
    } else {
        p.drawLine(a, a + QPointF(-2.5, k));
        p.drawLine(a, a + QPointF(2.5, k));
        p.drawLine(b, b + QPointF(-2.5, -k));
        p.drawLine(b, b + QPointF(2.5, -k));
        p.drawLine(a + QPointF(-6, 0), a + QPointF(6, 0));
        p.drawLine(b + QPointF(-6, 0), b + QPointF(6, 0));
        p.save();
        p.translate((a.x() + b.x()) / 2 + 12, (a.y() + b.y()) / 2);
        p.rotate(-90);
        p.setFont(PixelFont("DejaVu Sans", 10));
        p.drawText(QRectF(-50, -12, 100, 13), Qt::AlignCenter, text);
        p.restore();
    }
}

QImage DrawBlueprint(int w, int h)
{
    QImage img = NewPicture(w, h, pal::kBlueprint);
    QPainter p(&img);
    QRadialGradient glow(QPointF(w * 0.5, h * 0.45), w * 0.6);
    glow.setColorAt(0, QColor(34, 66, 104));
    glow.setColorAt(1, pal::kBlueprint);
    p.fillRect(img.rect(), glow);
    p.setPen(QPen(QColor(44, 76, 112), 1));
    for (int x = 8; x < w; x += 16) p.drawLine(x, 0, x, h);
    for (int y = 8; y < h; y += 16) p.drawLine(0, y, w, y);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPointF o(0, -14);
    const QPainterPath body = CarBody(1, 1, o);
    p.setPen(QPen(QColor(210, 230, 250), 2));
    p.setBrush(QColor(120, 170, 220, 40));
    p.drawPath(body);
    // glass, doors, lamps
    p.setPen(QPen(pal::kBlueprintLine, 1.4));
    p.setBrush(QColor(160, 200, 240, 50));
    QPainterPath glass;
    glass.moveTo(o + QPointF(246, 124));
    glass.cubicTo(o + QPointF(268, 106), o + QPointF(290, 90), o + QPointF(320, 86));
    glass.lineTo(o + QPointF(372, 84));
    glass.lineTo(o + QPointF(372, 124));
    glass.closeSubpath();
    glass.moveTo(o + QPointF(382, 84));
    glass.lineTo(o + QPointF(448, 86));
    glass.cubicTo(o + QPointF(470, 92), o + QPointF(492, 108), o + QPointF(508, 124));
    glass.lineTo(o + QPointF(382, 124));
    glass.closeSubpath();
    p.drawPath(glass);
    p.setBrush(Qt::NoBrush);
    p.drawLine(o + QPointF(372, 124), o + QPointF(372, 194));
    p.drawLine(o + QPointF(242, 126), o + QPointF(240, 188));
    p.drawLine(o + QPointF(508, 126), o + QPointF(512, 186));
    p.drawLine(o + QPointF(70, 150), o + QPointF(590, 150));
    p.drawRoundedRect(QRectF(o + QPointF(330, 140), QSizeF(22, 5)), 2, 2);
    p.drawRoundedRect(QRectF(o + QPointF(462, 140), QSizeF(22, 5)), 2, 2);
    p.setBrush(QColor(255, 220, 140, 120));
    p.drawRoundedRect(QRectF(o + QPointF(58, 148), QSizeF(22, 10)), 3, 3);
    p.setBrush(QColor(255, 120, 90, 120));
    p.drawRoundedRect(QRectF(o + QPointF(584, 140), QSizeF(14, 12)), 3, 3);
    DrawWheel(p, o + QPointF(170, 206), 44, QColor(210, 230, 250), QColor(20, 40, 66));
    DrawWheel(p, o + QPointF(480, 206), 44, QColor(210, 230, 250), QColor(20, 40, 66));
    p.setPen(QPen(pal::kBlueprintLine, 1, Qt::DashDotLine));
    p.drawLine(o + QPointF(30, 250), o + QPointF(626, 250));
    p.drawLine(o + QPointF(170, 146), o + QPointF(170, 262));
    p.drawLine(o + QPointF(480, 146), o + QPointF(480, 262));
    DrawDimension(p, QPointF(50, h - 10), QPointF(604, h - 10), QStringLiteral("4 420 мм"), false);
    DrawDimension(p, QPointF(170, 28), QPointF(480, 28), QStringLiteral("2 640 мм"), false);
    DrawDimension(p, QPointF(632, 64), QPointF(632, 236), QStringLiteral("1 450 мм"), true);
    p.setFont(PixelFont("DejaVu Sans", 11, true));
    p.setPen(QColor(210, 230, 250));
    p.drawText(QPoint(12, 20), QStringLiteral("ОБЩИЙ ВИД · ЛЕВАЯ СТОРОНА"));
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(pal::kBlueprintLine);
    p.drawText(QPoint(12, 34), QStringLiteral("Лист 1 · масштаб 1:20"));
    return img;
}

// The backdrop behind the turning car of the 3D view: a studio floor under a spotlight.
QImage Draw3dBackdrop(int w, int h)
{
    QImage img = NewPicture(w, h, QColor(12, 14, 18));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient wall(0, 0, 0, h * 0.62);
    wall.setColorAt(0, QColor(14, 16, 21));
    wall.setColorAt(1, QColor(46, 52, 62));
    p.fillRect(QRectF(0, 0, w, h * 0.62), wall);
    QLinearGradient floor(0, h * 0.62, 0, h);
    floor.setColorAt(0, QColor(70, 76, 86));
    floor.setColorAt(1, QColor(22, 25, 30));
    p.fillRect(QRectF(0, h * 0.62, w, h * 0.38), floor);
    QRadialGradient spot(QPointF(w / 2.0, h * 0.66), w * 0.42);
    spot.setColorAt(0, QColor(255, 230, 190, 70));
    spot.setColorAt(1, QColor(255, 230, 190, 0));
    p.fillRect(img.rect(), spot);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    const double horizon = h * 0.62;
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(w / 2.0 + i * 18, horizon), QPointF(w / 2.0 + i * 90, h));
    for (int k = 1; k < 7; ++k) {
        const double y = horizon + (h - horizon) * (k * k) / 36.0;
        p.drawLine(QPointF(0, y), QPointF(w, y));
    }
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(QColor(200, 206, 214, 150));
    p.drawText(QRect(0, 6, w - 10, 14), Qt::AlignRight, QStringLiteral("3D · щелчок — пауза"));
    return img;
}

// ---------------------------------------------------------------------------------------------
// Screens of the main window.

QImage DrawTitleScreen()
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, QStringLiteral("Автомобиль Демо"));
    // the header: emblem, product name and what the disc holds
    QLinearGradient head(0, 30, 0, 126);
    head.setColorAt(0, QColor(36, 41, 48));
    head.setColorAt(1, pal::kBand);
    p.fillRect(QRect(2, 30, kWinW - 4, 96), head);
    DrawEmblem(p, QPointF(70, 80), 36);
    p.setFont(PixelFont("DejaVu Serif", 34, true));
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(QPoint(124, 82), QStringLiteral("Автомобиль Демо"));
    p.setPen(pal::kText);
    p.drawText(QPoint(122, 80), QStringLiteral("Автомобиль Демо"));
    p.setFont(PixelFont("DejaVu Sans", 15));
    p.setPen(pal::kAccent);
    p.drawText(QPoint(124, 106), QStringLiteral("Руководство по ремонту и эксплуатации"));
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(pal::kTextDim);
    p.drawText(QRect(420, 52, 290, 16), Qt::AlignRight, QStringLiteral("Устройство · Обслуживание · Ремонт"));
    p.drawText(QRect(420, 70, 290, 16), Qt::AlignRight, QStringLiteral("Электросхемы · Видео · Тезаурус"));
    DrawRecess(p, kClip3d.Rect(), pal::kBlueprint);
    p.drawImage(kClip3d.left, kClip3d.top, DrawBlueprint(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top));
    DrawGroove(p, 24, 429, 716, 429);
    DrawLabel(p, 398, 455, QStringLiteral("Начните с раздела «Руководство»"), 11);
    DrawRecess(p, kPiston.Rect(), QColor(26, 32, 44));
    DrawGroove(p, 24, 515, 560, 515);
    p.setFont(PixelFont("DejaVu Sans", 10));
    p.setPen(QColor(110, 118, 130));
    p.drawText(QPoint(31, 548), QStringLiteral("© 2004 Торвемса. Демонстрационный выпуск."));
    return img;
}

// The made manual's title screen: its title over a plain header and the emblem; the title is set
// in the largest size up to the demo's that fits the width, over two lines when one is too narrow.
QImage DrawDefaultTitleScreen(const QString& title)
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, title);
    QLinearGradient head(0, 30, 0, 126);
    head.setColorAt(0, QColor(36, 41, 48));
    head.setColorAt(1, pal::kBand);
    p.fillRect(QRect(2, 30, kWinW - 4, 96), head);
    DrawEmblem(p, QPointF(70, 80), 36);
    const QRect titleBox(122, 40, kWinW - 122 - 24, 60);
    int px = 34;
    QFont font = PixelFont("DejaVu Serif", px, true);
    for (; px > 14; px -= 2) {
        font = PixelFont("DejaVu Serif", px, true);
        const QRect need = QFontMetrics(font).boundingRect(titleBox, Qt::TextWordWrap | Qt::AlignVCenter, title);
        if (need.width() <= titleBox.width() && need.height() <= titleBox.height()) break;
    }
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(titleBox.translated(2, 2), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setPen(pal::kText);
    p.drawText(titleBox, Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, title);
    p.setFont(PixelFont("DejaVu Sans", 15));
    p.setPen(pal::kAccent);
    p.drawText(QPoint(124, 118), QStringLiteral("Электронное руководство"));
    DrawRecess(p, kClip3d.Rect(), pal::kBlueprint);
    p.drawImage(kClip3d.left, kClip3d.top, DrawBlueprint(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top));
    DrawGroove(p, 24, 429, 716, 429);
    DrawLabel(p, 398, 455, QStringLiteral("Начните с раздела «Руководство»"), 11);
    DrawGroove(p, 24, 515, 716, 515);
    return img;
}

// withPath: the demo's copy folder field and its label under the page.
QImage DrawReadingScreen(const QString& title, bool withPath)
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, title);
    DrawGroove(p, 25, 30, 25, 88); // under the rail: a hairline that ends the title strip's emblem column
    DrawGroove(p, 213, 35, 213, 53);
    DrawGroove(p, 625, 35, 625, 53);
    DrawGroove(p, 320, 64, 320, 82);
    DrawGroove(p, 604, 64, 604, 82);
    DrawRecess(p, kReadingPanel.Rect(), pal::kPaper);
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(QColor(170, 176, 186));
    p.drawText(kReadingPanel.Rect(), Qt::AlignCenter, QStringLiteral("Загрузка страницы…"));
    // the left rail under its icons
    p.fillRect(QRect(2, 92, 30, 122), QColor(36, 41, 48));
    DrawGroove(p, 262, 519, 262, 543);
    if (withPath) {
        DrawLabel(p, 270, 535, QStringLiteral("Папка:"), 11, pal::kTextDim);
        DrawRecess(p, kReadingPath.Rect(), pal::kPaper);
    }
    DrawRecess(p, QRect(488, 521, 218, 20), QColor(20, 24, 22));
    return img;
}

QImage DrawMediaScreen()
{
    QImage img = NewPicture(kWinW, kWinH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kWinW, kWinH, QStringLiteral("Автомобиль Демо · Медиатека"));
    DrawGroove(p, 203, 35, 203, 53);
    DrawRecess(p, kMediaClip.Rect(), QColor(0, 0, 0));
    p.setFont(PixelFont("DejaVu Sans", 11));
    p.setPen(QColor(120, 126, 136));
    p.drawText(kMediaClip.Rect().adjusted(0, 40, 0, 0), Qt::AlignCenter, QStringLiteral("Выберите ролик"));
    DrawEmblem(p, QPointF(kMediaClip.Rect().center().x() + 1, kMediaClip.Rect().center().y() - 14), 20);
    DrawRecess(p, kMediaSlides.Rect(), QColor(26, 30, 36));
    DrawRecess(p, kMediaHtml.Rect(), pal::kPaper);
    DrawRecess(p, kPiston.Rect(), QColor(26, 32, 44));
    DrawGroove(p, 352, 62, 352, 546);
    DrawGroove(p, 360, 486, 572, 486);
    return img;
}

// ---------------------------------------------------------------------------------------------
// The thesaurus window, the skinned dialog's layouts, the about box.

constexpr int kTezW = 600;
constexpr int kTezH = 460;

QImage DrawThesaurusWindow()
{
    QImage img = NewPicture(kTezW, kTezH, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, kTezW, kTezH, QStringLiteral("Тезаурус ·"));
    DrawGroove(p, 152, 36, 152, 56);
    DrawLabel(p, 196, 52, QStringLiteral("Слово:"), 11);
    DrawRecess(p, kTezFind.Rect(), pal::kPaper);
    DrawRecess(p, kTezHtml.Rect(), pal::kPaper);
    DrawRecess(p, QRect(12, 437, 576, 16), QColor(20, 24, 22));
    return img;
}

// Message layouts: a panel whose middle column can be repeated when the dialog widens.
QImage DrawMessageLayout(int w, int h, const QString& title, EGlyph sign, const QString& line1,
                         const QString& line2)
{
    QImage img = NewPicture(w, h, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, w, h, title, 26);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(sign == EGlyph::Print ? QColor(70, 80, 94) : pal::kAccent);
    p.drawEllipse(QPointF(38, 62), 18, 18);
    if (sign == EGlyph::Info) {
        p.setPen(QPen(pal::kOuter, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(38, 53));
        p.drawLine(QPointF(38, 59), QPointF(38, 71));
    } else {
        DrawGlyph(p, EGlyph::Print, QRectF(27, 51, 22, 22), pal::kText);
        p.setPen(QPen(QColor(230, 80, 60), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(49, 47), QPointF(27, 77));
    }
    if (!line1.isEmpty()) {
        p.setFont(PixelFont("DejaVu Sans", 13, true));
        p.setPen(pal::kText);
        p.drawText(QPoint(70, 58), line1);
        p.setFont(PixelFont("DejaVu Sans", 11));
        p.setPen(pal::kTextDim);
        p.drawText(QPoint(70, 76), line2);
    }
    DrawGroove(p, 10, 88, w - 11, 88);
    return img;
}

QImage DrawFindLayout()
{
    const int w = 400;
    const int h = 250;
    QImage img = NewPicture(w, h, pal::kBand);
    QPainter p(&img);
    DrawChrome(p, w, h, QStringLiteral("Поиск по руководству"), 26);
    DrawLabel(p, 14, 49, QStringLiteral("Искать:"), 12, pal::kText);
    DrawRecess(p, kFindField.Rect(), pal::kPaper);
    DrawRecess(p, QRect(kBarLeft, kBarTop, kBarW, kBarH), QColor(22, 25, 29));
    DrawGroove(p, 8, 113, w - 9, 113);
    DrawLabel(p, 12, 122, QStringLiteral("Найденные страницы:"), 10);
    DrawRecess(p, QRect(11, 127, 377, 112), pal::kPaper);
    return img;
}

constexpr int kAboutW = 420;
constexpr int kAboutH = 300;

QImage DrawAboutBox()
{
    QImage img = NewPicture(kAboutW, kAboutH, pal::kOuter);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, kAboutH);
    g.setColorAt(0, QColor(52, 59, 69));
    g.setColorAt(0.45, pal::kBand);
    g.setColorAt(1, QColor(30, 34, 40));
    p.setPen(QPen(pal::kAccentDark, 2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, kAboutW - 2, kAboutH - 2), 16, 16);
    // the car's silhouette behind the texts
    p.save();
    p.setOpacity(0.16);
    p.setPen(Qt::NoPen);
    p.setBrush(pal::kAccentLight);
    p.drawPath(CarBody(0.52, 0.52, QPointF(96, 110)));
    p.drawEllipse(QPointF(96 + 170 * 0.52, 110 + 206 * 0.52), 20, 20);
    p.drawEllipse(QPointF(96 + 480 * 0.52, 110 + 206 * 0.52), 20, 20);
    p.restore();
    DrawEmblem(p, QPointF(52, 56), 30);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(pal::kAccentDark);
    p.drawLine(96, 94, kAboutW - 24, 94);
    return img;
}

// Popups: a panel whose middle row can be repeated when the viewer sizes it to its items.
QImage DrawPopupPanel(int w, int h, bool rounded)
{
    QImage img = NewPicture(w, h, pal::kOuter);
    QPainter p(&img);
    const QColor face(48, 55, 64);
    if (rounded) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(pal::kAccent, 1.5));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(0.75, 0.75, w - 1.5, h - 1.5), 8, 8);
    } else {
        p.fillRect(img.rect(), face);
        p.setPen(pal::kPlateEdge);
        p.drawRect(0, 0, w - 1, h - 1);
        p.setPen(pal::kAccent);
        p.drawLine(1, 1, w - 2, 1);
        p.drawLine(1, 2, w - 2, 2);
        p.setPen(QColor(70, 79, 91));
        p.drawLine(1, 3, 1, h - 2);
    }
    return img;
}

// The progress bar of the search dialog: empty and filled.
QImage DrawBar(bool filled)
{
    QImage img = NewPicture(kBarW, kBarH, pal::kRecess);
    QPainter p(&img);
    if (filled) {
        QLinearGradient g(0, 0, 0, kBarH);
        g.setColorAt(0, pal::kAccentLight);
        g.setColorAt(0.5, pal::kAccent);
        g.setColorAt(1, pal::kAccentDark);
        p.fillRect(img.rect(), g);
        p.setPen(QColor(255, 255, 255, 60));
        for (int x = 5; x < kBarW; x += 6) p.drawLine(x, 1, x, kBarH - 2);
    } else {
        p.setPen(QColor(40, 45, 52));
        for (int x = 5; x < kBarW; x += 6) p.drawLine(x, 2, x, kBarH - 3);
    }
    return img;
}

// ---------------------------------------------------------------------------------------------
// Output.

QImage DrawIcon() { return DrawEmblemIcon(32); }


QByteArray BmpBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

// A 32 x 32, 32-bit icon with its AND mask; written here so no image plugin is needed.
QByteArray IconBytes(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const int n = 32;
    QByteArray out;
    auto U16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto U32 = [&](std::uint32_t v) { U16(int(v & 0xFFFF)); U16(int(v >> 16)); };
    const int maskRow = 4; // 32 bits, already a multiple of 4 bytes
    const std::uint32_t dibSize = 40 + n * n * 4 + n * maskRow;
    U16(0); U16(1); U16(1);                       // ICONDIR: reserved, type icon, one image
    out.append(char(n)).append(char(n)).append(char(0)).append(char(0));
    U16(1); U16(32); U32(dibSize); U32(6 + 16);   // planes, bit count, size, offset
    U32(40); U32(n); U32(2 * n); U16(1); U16(32); // BITMAPINFOHEADER: height covers the mask
    U32(0); U32(n * n * 4 + n * maskRow); U32(0); U32(0); U32(0); U32(0);
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) U32(img.pixel(x, y));
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t bits = 0;
        for (int x = 0; x < n; ++x)
            if (qAlpha(img.pixel(x, y)) < 128) bits |= 1u << (31 - x);
        out.append(char(bits >> 24)).append(char(bits >> 16)).append(char(bits >> 8)).append(char(bits));
    }
    return out;
}

class TSkinSet {
public:
    void Add(const QImage& image, const std::string& name) { m_files.push_back({name, BmpBytes(image)}); }
    void AddPlates(const RPlate& d)
    {
        const std::string base(d.name);
        if (IsSwitch(d.kind)) {
            Add(DrawPlate(d, EState::Up), base + "_up.bmp");
            Add(DrawPlate(d, EState::Hover), base + "_mu.bmp");
            Add(DrawPlate(d, EState::HoverDown), base + "_md.bmp");
            Add(DrawPlate(d, EState::Down), base + "_dn.bmp");
        } else {
            Add(DrawPlate(d, EState::Up), base + "_up.bmp");
            Add(DrawPlate(d, EState::Hover), base + "_mv.bmp");
            Add(DrawPlate(d, EState::Down), base + "_dn.bmp");
        }
    }
    void AddIcon() { m_files.push_back({"icon.ico", IconBytes(DrawIcon())}); }
    std::vector<RSkinFile> Take() { return std::move(m_files); }

private:
    std::vector<RSkinFile> m_files;
};

// The pictures the dialogs, popups and the search bar share in both skins.
void AddDialogPictures(TSkinSet& out)
{
    out.Add(DrawMessageLayout(360, 130, QStringLiteral("Сообщение"), EGlyph::Info, {}, {}), "dlg_msg_bg.bmp");
    out.Add(DrawFindLayout(), "dlg_find_bg.bmp");
    out.Add(DrawMessageLayout(360, 130, QStringLiteral("Печать"), EGlyph::Print,
                              QStringLiteral("Принтер не установлен"),
                              QStringLiteral("Установите принтер в системе и повторите.")),
            "dlg_prn1_bg.bmp");
    out.Add(DrawMessageLayout(360, 130, QStringLiteral("Печать"), EGlyph::Print,
                              QStringLiteral("Принтер недоступен"),
                              QStringLiteral("Принтер по умолчанию не отвечает.")),
            "dlg_prn2_bg.bmp");
}

} // namespace

std::vector<RSkinFile> DrawDemoSkin()
{
    TSkinSet out;
    for (const RPlate& d : kPlates) out.AddPlates(d);
    // Mixed letter case on purpose: the data name members case-blind.
    out.Add(DrawTitleScreen(), "Scr1_Bg.bmp");
    out.Add(DrawReadingScreen(QStringLiteral("Автомобиль Демо"), true), "scr2_bg.bmp");
    out.Add(DrawMediaScreen(), "scr3_bg.bmp");
    out.Add(Draw3dBackdrop(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top), "3d_bg.bmp");
    out.Add(DrawThesaurusWindow(), "Tez_Bg.bmp");
    AddDialogPictures(out);
    out.Add(DrawAboutBox(), "About_Bg.bmp");
    out.Add(DrawPopupPanel(220, 188, false), "pop_bg.bmp");
    out.Add(DrawPopupPanel(220, 144, true), "pop_menu_bg.bmp");
    out.Add(DrawPopupPanel(220, 144, true), "pop_main_bg.bmp");
    out.Add(DrawBar(false), "status_up.bmp");
    out.Add(DrawBar(true), "status_dn.bmp");
    out.AddIcon();
    return out.Take();
}

std::vector<RSkinFile> DrawDefaultSkin(const QString& title)
{
    static const char* const kUsed[] = {
        "win_min", "win_x", "big_book", "tb_options", "tb_exit", "tb_back", "tb_forward", "tb_drop", "tb_prev",
        "tb_next", "tb_top", "tb_contents", "sw_tree", "sw_tab1", "sw_tab2", "tb_fav", "tb_favadd", "tb_favdel",
        "tb_print", "tb_search", "ic_home", "ic_gear", "dlg_ok", "dlg_find", "dlg_x", "dlg_radio", "dlg_radiow",
        "pop_item",
    };
    TSkinSet out;
    for (const char* name : kUsed)
        for (const RPlate& d : kPlates)
            if (std::string_view(d.name) == name) out.AddPlates(d);
    out.Add(DrawDefaultTitleScreen(title), "scr1_bg.bmp");
    // The page's name follows the title in the strip, so the title keeps to the room before it.
    const QString shortTitle =
        QFontMetrics(PixelFont("DejaVu Sans", 13, true)).elidedText(title, Qt::ElideRight, 150);
    out.Add(DrawReadingScreen(shortTitle, false), "scr2_bg.bmp");
    AddDialogPictures(out);
    out.Add(DrawPopupPanel(220, 188, false), "pop_bg.bmp");
    out.Add(DrawBar(false), "status_up.bmp");
    out.Add(DrawBar(true), "status_dn.bmp");
    out.AddIcon();
    return out.Take();
}

QImage DrawEmblemIcon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    DrawEmblem(p, QPointF(size / 2.0, size / 2.0), size / 2.0 - 0.5);
    return img;
}
