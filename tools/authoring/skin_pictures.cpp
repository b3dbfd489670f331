#include "skin_pictures.h"

#include "skin_drawing.h"

#include <QBuffer>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// The skins: the demo manual's and the default one of a manual made from a folder of pages.
// The demo's skin is every picture that Struct.txt, Dialog.txt, About.txt and
// Tesaurus.txt name, drawn with QPainter and written as 24-bit BMP. A button's rectangle comes
// from its picture's size, so the plate table (kPlates) and the vx/vy values of the config texts
// go together, as do the areas that the backgrounds frame (the RArea constants of skin_drawing.h)
// and the areas the texts declare; demo/config/check_skin.py checks both against the built manual.
// This file lists the pictures and writes their files; the other skin_*.cpp files draw them.

// The header's entry points are global; the pieces they put together live in skin.
using namespace skin;

namespace {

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

// ---------------------------------------------------------------------------------------------
// Output.

QImage DrawIcon() { return DrawEmblemIcon(32); }

// Encodes in memory: the buffer writes straight into the returned array. Converting to RGB888
// drops any alpha, which is why the icon takes the other route through IconBytes.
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
    // After this conversion pixel() gives the stored 0xAARRGGBB value. The picture must be 32 x
    // 32, as the size below is fixed and not read from it.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const int n = 32;
    QByteArray out;
    // Appends the low byte first, as the icon format wants. U32 is built from two calls and so
    // keeps the same order.
    auto U16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto U32 = [&](std::uint32_t v) { U16(int(v & 0xFFFF)); U16(int(v >> 16)); };
    const int maskRow = 4; // 32 bits, already a multiple of 4 bytes
    // The header takes 40 bytes, the colours 32 * 32 * 4 = 4096 and the mask 32 * 4 = 128, which
    // makes 4264. The whole file adds the 22 bytes in front and comes to 4286.
    const std::uint32_t dibSize = 40 + n * n * 4 + n * maskRow;
    U16(0); U16(1); U16(1);                       // ICONDIR: reserved, type icon, one image
    out.append(char(n)).append(char(n)).append(char(0)).append(char(0));
    U16(1); U16(32); U32(dibSize); U32(6 + 16);   // planes, bit count, size, offset
    // The height is given as 64, twice the real one, since the colour rows and the mask rows are
    // counted together.
    U32(40); U32(n); U32(2 * n); U16(1); U16(32); // BITMAPINFOHEADER: height covers the mask
    U32(0); U32(n * n * 4 + n * maskRow); U32(0); U32(0); U32(0); U32(0);
    // Rows go from the bottom up, as in a bitmap file. A pixel written low byte first comes out as
    // blue, green, red, alpha.
    for (int y = n - 1; y >= 0; --y)
        for (int x = 0; x < n; ++x) U32(img.pixel(x, y));
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t bits = 0;
        // A set bit means transparent, chosen where alpha is below half. The leftmost pixel takes
        // the highest bit, and the bytes are then written high one first, so it ends up first in
        // the row.
        for (int x = 0; x < n; ++x)
            if (qAlpha(img.pixel(x, y)) < 128) bits |= 1u << (31 - x);
        out.append(char(bits >> 24)).append(char(bits >> 16)).append(char(bits >> 8)).append(char(bits));
    }
    return out;
}

// Collects finished files in the order they are added. The pictures are encoded on the way in, so
// no QImage is kept, and names are stored as given without a check for duplicates.
class TSkinSet {
public:
    void Add(const QImage& image, const std::string& name) { m_files.push_back({name, BmpBytes(image)}); }
    void AddPlates(const RPlate& d)
    {
        const std::string base(d.name);
        // A switch has two hover pictures, _mu while off and _md while on; a button has the single
        // _mv. Both have _up and _dn, where _dn is the pressed look of a button and the "on" look
        // of a switch.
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
    // Moves the list out, so call it last, when the set is complete.
    std::vector<RSkinFile> Take() { return std::move(m_files); }

private:
    std::vector<RSkinFile> m_files;
};

// The pictures the dialogs, popups and the search bar share in both skins.
void AddDialogPictures(TSkinSet& out)
{
    // The message layout gets no lines because its text differs from case to case. The two printer
    // layouts below carry their wording in the picture, so changing it means drawing them again.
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
    // Takes the whole table, so a row added to kPlates enters this skin without further work.
    for (const RPlate& d : kPlates) out.AddPlates(d);
    // Mixed letter case on purpose: the data name members case-blind.
    out.Add(DrawTitleScreen(), "Scr1_Bg.bmp");
    out.Add(DrawReadingScreen(QStringLiteral("Автомобиль Демо"), true), "scr2_bg.bmp");
    out.Add(DrawMediaScreen(), "scr3_bg.bmp");
    // Sized from kClip3d like the blueprint on the title screen, so the two views can take each
    // other's place in the well.
    out.Add(Draw3dBackdrop(kClip3d.right - kClip3d.left, kClip3d.bottom - kClip3d.top), "3d_bg.bmp");
    out.Add(DrawThesaurusWindow(), "Tez_Bg.bmp");
    AddDialogPictures(out);
    out.Add(DrawAboutBox(), "About_Bg.bmp");
    // The panel is 220 wide, 12 more than the 208 of pop_item, so an item leaves part of the panel
    // visible at the sides.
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
    // Names of the kPlates rows that this skin takes. A control added to the default screen texts
    // needs its stem here as well, or its pictures will not be in the skin.
    static const char* const kUsed[] = {
        "win_min", "win_x", "big_book", "tb_options", "tb_exit", "tb_back", "tb_forward", "tb_drop", "tb_prev",
        "tb_next", "tb_top", "tb_contents", "sw_tree", "sw_tab1", "sw_tab2", "tb_fav", "tb_favadd", "tb_favdel",
        "tb_print", "tb_search", "ic_home", "ic_gear", "dlg_ok", "dlg_find", "dlg_x", "dlg_radio", "dlg_radiow",
        "pop_item",
    };
    TSkinSet out;
    // Looks each name up in the table by its text. A name without a matching row adds nothing and
    // raises no error, so spelling has to be exact.
    for (const char* name : kUsed)
        for (const RPlate& d : kPlates)
            if (std::string_view(d.name) == name) out.AddPlates(d);
    // The title screen gets the full title, because it can shrink and wrap the large lettering;
    // the shortened form is for the reading screen's strip.
    out.Add(DrawDefaultTitleScreen(title), "scr1_bg.bmp");
    // The page's name follows the title in the strip, so the title keeps to the room before it.
    const QString shortTitle =
        QFontMetrics(PixelFont("DejaVu Sans", 13, true)).elidedText(title, Qt::ElideRight, 150);
    // The title was cut to 150 pixels as measured in 13-pixel bold, the font DrawChrome uses for
    // the strip. If that font changes, the measurement has to change with it. A title that already
    // fits is passed on whole.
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
