/*
 * Gives the litehtml engine what it asks of its host: files, fonts, text widths, pictures and
 * drawing, all through Qt. References go through ResolveReference to a full path, then to
 * PictureEntry or SheetText, which keep what they read under the lower-case path; sheet texts and
 * fonts are shared by all containers for the run. While laying out, the engine asks for fonts,
 * widths and picture sizes; while drawing, it hands back a QPainter as hdc and the font handles
 * from create_font. SetDocumentPath has to come before a page's references are resolved, since it
 * sets the base and clears the list of imported sheets.
 */
#include "platform/html/page_container.h"

#include "platform/html/html_markup.h"
#include "platform/html/html_names.h"
#include "platform/html/page_sheets.h"

#include "data/qt_text.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>
#include <QStringList>

#include <algorithm>
#include <map>
#include <cmath>

namespace {

// A null pointer becomes an empty string, so callers can trim and compare without a check of their
// own.
QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

QColor ToQColor(const litehtml::web_color& c) { return QColor(c.red, c.green, c.blue, c.alpha); }

QRect ToQRect(const litehtml::position& pos) { return QRect(pos.x, pos.y, pos.width, pos.height); }

// Shared by all containers and keyed by lower-case path. It holds the text before any change made
// for one page, which import_css applies to its own copy.
QHash<QString, std::string>& RunSheets()
{
    static QHash<QString, std::string> sheets;
    return sheets;
}

// A sheet is UTF-8 when it says so in its own way (a byte-order mark or @charset) or as a page would.
bool SheetIsUtf8(std::string_view bytes)
{
    if (DeclaresUtf8(bytes)) return true;
    // The first 64 bytes are read as Latin-1, which cannot fail on any byte, and lower-cased so
    // that @CHARSET matches as well.
    const QString head = QString::fromLatin1(bytes.substr(0, 64)).trimmed().toLower();
    return head.startsWith(QLatin1String("@charset \"utf-8\"")) || head.startsWith(QLatin1String("@charset 'utf-8'"));
}

// The families of a CSS font-family list, quotes gone; the generic names become Qt's hints.
QFont FontOfFamilies(const QString& list)
{
    QFont font;
    QStringList families;
    // The first generic name sets the hint and later ones do not change it: "Verdana, sans-serif,
    // serif" gives SansSerif. Generic names stay in the family list too.
    QFont::StyleHint hint = QFont::AnyStyle;
    for (QString name : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2).trimmed();
        const QString lower = name.toLower();
        if (lower == QLatin1String("serif")) hint = hint == QFont::AnyStyle ? QFont::Serif : hint;
        else if (lower == QLatin1String("sans-serif")) hint = hint == QFont::AnyStyle ? QFont::SansSerif : hint;
        else if (lower == QLatin1String("monospace")) hint = hint == QFont::AnyStyle ? QFont::Monospace : hint;
        else if (lower == QLatin1String("cursive")) hint = hint == QFont::AnyStyle ? QFont::Cursive : hint;
        else if (lower == QLatin1String("fantasy")) hint = hint == QFont::AnyStyle ? QFont::Fantasy : hint;
        if (!name.isEmpty()) families.append(name);
    }
    // One family together with the monospace hint means the list was just "monospace"; a real
    // fixed-width family is then put ahead of it.
    if (hint == QFont::Monospace && families.size() == 1) families.prepend(QStringLiteral("DejaVu Sans Mono"));
    if (!families.isEmpty()) font.setFamilies(families);
    font.setStyleHint(hint);
    return font;
}

// Takes the largest part that still fits, again and again: 1994 becomes m, cm, xc, iv. Zero and
// negative numbers give an empty string, and the length check keeps a huge number from growing the
// text without end.
QString RomanNumber(int n)
{
    static const std::pair<int, const char*> kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                         {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                         {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                         {1, "i"}};
    QString out;
    for (const auto& [value, text] : kParts)
        while (n >= value && out.size() < 32) {
            out += QLatin1String(text);
            n -= value;
        }
    return out;
}

// Counts a to z, then aa, ab, with no digit for zero, hence the decrement before each letter. For
// 28 with 26 letters: 27 gives b and leaves 1, which becomes 0 and gives a, so the result is "ab".
// Zero and negative numbers give an empty string.
QString AlphaNumber(int n, QChar first, int letters)
{
    QString out;
    while (n > 0 && out.size() < 16) {
        --n;
        out.prepend(QChar(first.unicode() + n % letters));
        n /= letters;
    }
    return out;
}

QString MarkerText(litehtml::list_style_type type, int index)
{
    switch (type) {
    case litehtml::list_style_type_decimal_leading_zero:
        // Padded to two digits: 7 gives "07." and 12 stays "12.".
        return QStringLiteral("%1.").arg(index, 2, 10, QLatin1Char('0'));
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin: return AlphaNumber(index, QLatin1Char('a'), 26) + QLatin1Char('.');
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin: return AlphaNumber(index, QLatin1Char('A'), 26) + QLatin1Char('.');
    case litehtml::list_style_type_lower_greek: return AlphaNumber(index, QChar(0x03B1), 24) + QLatin1Char('.');
    case litehtml::list_style_type_lower_roman: return RomanNumber(index) + QLatin1Char('.');
    case litehtml::list_style_type_upper_roman: return RomanNumber(index).toUpper() + QLatin1Char('.');
    default: return QString::number(index) + QLatin1Char('.');
    }
}

// The colour of one side of a 3-D border: the lit sides lighter, the others darker.
QColor ShadedSide(const QColor& color, litehtml::border_style style, bool topOrLeft)
{
    // Light is taken to fall from the top left, so a raised border is lit there and a sunken one
    // on the opposite sides. A colour of brightness 160 becomes 224 on a lit side and 100 on a
    // dark one; styles other than these four keep their colour.
    bool light = false;
    switch (style) {
    case litehtml::border_style_inset:
    case litehtml::border_style_groove: light = !topOrLeft; break;
    case litehtml::border_style_outset:
    case litehtml::border_style_ridge: light = topOrLeft; break;
    default: return color;
    }
    return light ? color.lighter(140) : color.darker(160);
}

// A picture's bytes decoded, turned as its file says; null when they are not a picture.
QImage Decode(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, and this copy shares its bytes with the original until one
    // is written to. The reader opens the buffer itself.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

// m_defaultFontName is built from m_look, because the argument has been moved from by then; m_look
// must therefore be declared before it in the class. The UTF-8 text is a member because
// get_default_font_name returns a pointer into it.
TPageContainer::TPageContainer(TPageFileReader reader, RPageLook look)
    : m_reader(std::move(reader))
    , m_look(std::move(look))
    , m_defaultFontName(m_look.FontName.toUtf8().toStdString())
{
}

TPageContainer::~TPageContainer() = default;

// Starts a new page: references resolve against the document again until set_base_url says
// otherwise. Without clearing m_importedSheets, a sheet used by the previous page would be skipped
// for this one. Pictures already read are kept.
void TPageContainer::SetDocumentPath(std::string winPath)
{
    m_documentPath = std::move(winPath);
    m_basePath = m_documentPath;
    m_importedSheets.clear();
    m_caption.clear();
}

void TPageContainer::SetViewport(int width, int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
}

// An empty result means there is no file to read: the reference was empty, only a fragment such as
// "#top", or had a scheme. Otherwise the fragment is cut off and the rest is resolved against
// baseUrl if one is given, else against m_basePath. The path of a sheet comes in as baseUrl, so
// pictures named in a sheet are found relative to the sheet.
std::string TPageContainer::ResolveReference(const char* reference, const char* baseUrl) const
{
    const std::string ref = FromQString(FromUtf8(reference).trimmed());
    const std::string base = baseUrl && *baseUrl ? FromQString(FromUtf8(baseUrl)) : m_basePath;
    std::string path = ref;
    if (const std::size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
    if (path.empty() || HasScheme(path)) return {};
    return ExpandWinPath(base, path);
}

// Returns null for an empty path or when pictures are switched off. Otherwise there is an entry
// even if the file could not be read, so a missing picture is asked for only once. Callers use the
// pointer at once and do not keep it, since a later insert may move the entries.
TPageContainer::RPicture* TPageContainer::PictureEntry(const std::string& winPath)
{
    if (winPath.empty() || !m_look.ViewImages) return nullptr;
    const QString key = ToQString(winPath).toLower();
    if (const auto found = m_pictures.find(key); found != m_pictures.end()) return &*found;
    RPicture picture;
    if (const std::optional<std::string> bytes = m_reader(winPath)) {
        picture.Bytes = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
        QBuffer buffer(&picture.Bytes);
        QImageReader header(&buffer);
        header.setAutoTransform(true);
        // Only the header is read here, as layout needs no more than the size; the pixels wait
        // until Picture is called.
        picture.Size = header.size();
        // The header gives the size before turning. The Rotate90 bit is set in all the
        // quarter-turn transformations, 270 degrees and the mirrored ones included, so a 4000 by
        // 3000 photo on its side is reported as 3000 by 4000, matching what Decode returns.
        if (header.transformation() & QImageIOHandler::TransformationRotate90) picture.Size.transpose();
        if (!picture.Size.isValid()) {
            // Some formats tell their size only by being read.
            picture.Image = Decode(picture.Bytes);
            picture.Size = picture.Image.size();
            // Marked as decoded even if the image came out null, so bytes that are no picture are
            // not tried again.
            picture.Bytes.clear();
            picture.Decoded = true;
        }
        if (!picture.Size.isEmpty()) m_lastPictureSize = picture.Size;
    }
    return &*m_pictures.insert(key, std::move(picture));
}

// Decodes on the first call that needs the pixels and then drops the file's bytes, so a picture is
// not held in both forms. The null image of a missing or unreadable file is remembered in the same
// way.
QImage TPageContainer::Picture(const std::string& winPath)
{
    RPicture* picture = PictureEntry(winPath);
    if (!picture) return {};
    if (!picture->Decoded) {
        picture->Image = Decode(picture->Bytes);
        picture->Bytes.clear();
        picture->Decoded = true;
    }
    return picture->Image;
}

QSize TPageContainer::PictureSize(const std::string& winPath)
{
    const RPicture* picture = PictureEntry(winPath);
    return picture ? picture->Size : QSize();
}

// Hands out a click once: the swap leaves the member empty for the next call. No value means that
// nothing was clicked, while an empty string means an anchor without a URL.
std::optional<std::string> TPageContainer::TakeClickedAnchor()
{
    std::optional<std::string> clicked;
    clicked.swap(m_clickedAnchor);
    return clicked;
}

// Reads and decodes a sheet once for the run. A file that cannot be read is kept as empty text, so
// it is not asked for again until ForgetLayoutSheets.
std::string TPageContainer::SheetText(const std::string& winPath)
{
    const QString key = ToQString(winPath).toLower();
    if (const auto found = RunSheets().constFind(key); found != RunSheets().cend()) return *found;
    std::string text;
    if (const std::optional<std::string> bytes = m_reader(winPath)) {
        const QString decoded = SheetIsUtf8(*bytes) ? QString::fromUtf8(bytes->data(), static_cast<qsizetype>(bytes->size()))
                                                    : ToQString(*bytes);
        text = ReadableSheet(decoded).toUtf8().toStdString();
    }
    return *RunSheets().insert(key, std::move(text));
}

// Drops the shared sheet texts, so the next import of each reads its file again.
void ForgetLayoutSheets() { RunSheets().clear(); }

// The handle is the address of an RFont owned by the map in create_font, which removes none, so it
// stays valid for the run. Handle 0 gives null, which callers check for.
const TPageContainer::RFont* TPageContainer::FontOf(litehtml::uint_ptr handle) const
{
    return reinterpret_cast<const RFont*>(handle);
}

// The map owns each font through a unique_ptr, so the address returned as the handle does not
// change when more fonts are added. The same face, size, weight, style and decoration give the
// same handle.
litehtml::uint_ptr TPageContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                               litehtml::font_style italic, unsigned int decoration,
                                               litehtml::font_metrics* fm)
{
    // Fonts are kept for the run: every page asks for the same few, and the words measured in
    // one are measured for all.
    static std::map<QString, std::unique_ptr<RFont>> fonts;
    // The reader's text zoom grows the text alone: boxes the sheets size in pixels keep them.
    size = std::clamp(static_cast<int>(std::lround(size * std::clamp(m_look.TextZoom, 10, 1000) / 100.0)), 1, 2000);
    weight = std::clamp(weight, 100, 900);
    // The size in the key is the zoomed one, so 16 pixels at 125 percent is kept as 20 and each
    // zoom level has its own fonts and its own measured widths.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(FromUtf8(faceName)).arg(size).arg(weight).arg(int(italic)).arg(decoration);
    std::unique_ptr<RFont>& entry = fonts[key];
    if (!entry) {
        QFont font = FontOfFamilies(FromUtf8(faceName));
        font.setPixelSize(size);
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setItalic(italic == litehtml::fontStyleItalic);
        font.setUnderline((decoration & litehtml::font_decoration_underline) != 0);
        font.setStrikeOut((decoration & litehtml::font_decoration_linethrough) != 0);
        font.setOverline((decoration & litehtml::font_decoration_overline) != 0);
        // The words are drawn with this copy, which carries no lines; DrawText adds the lines
        // itself from the flags of the full font.
        QFont plain = font;
        plain.setUnderline(false);
        plain.setStrikeOut(false);
        plain.setOverline(false);
        entry = std::make_unique<RFont>(RFont{font, QFontMetrics(font), plain});
    }
    // Filled in on each call that passes fm, also when the font was already in the map.
    if (fm) {
        fm->ascent = entry->Metrics.ascent();
        fm->descent = entry->Metrics.descent();
        fm->height = entry->Metrics.height();
        fm->x_height = entry->Metrics.xHeight();
        // Spaces carry the line of an underlined or struck run, so they are drawn too.
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(entry.get());
}

void TPageContainer::delete_font(litehtml::uint_ptr)
{
    // Kept for the run (create_font).
}

// Widths are cached by handle and word. This holds only because delete_font frees nothing: a
// handle reused for another font would bring back the old font's widths.
int TPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    static QHash<QPair<litehtml::uint_ptr, QString>, int> widths;
    const RFont* font = FontOf(hFont);
    if (!font) return 0;
    const QString word = FromUtf8(text);
    const QPair<litehtml::uint_ptr, QString> key(hFont, word);
    if (const auto found = widths.constFind(key); found != widths.cend()) return *found;
    const int width = font->Metrics.horizontalAdvance(word);
    // Emptied as a whole when it grows past the limit, which bounds the memory without keeping
    // track of which words are in use.
    if (widths.size() > 200000) widths.clear();
    widths.insert(key, width);
    return width;
}

void TPageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                               litehtml::web_color color, const litehtml::position& pos)
{
    auto* painter = reinterpret_cast<QPainter*>(hdc);
    const RFont* font = FontOf(hFont);
    // A run belongs to the band that holds its top edge, with the lower bound excluded. With bands
    // 0 to 1000 and 1000 to 2000, a run at 1000 is drawn in the second only, so none is cut in
    // half or drawn twice.
    if (!painter || !font || pos.y < m_bandTop || pos.y >= m_bandBottom) return;
    painter->setPen(ToQColor(color));
    DrawText(*painter, *font, QPoint(pos.x, pos.y), pos.width, FromUtf8(text));
}

void TPageContainer::DrawText(QPainter& painter, const RFont& font, QPoint at, int width, const QString& text)
{
    // The engine gives the top of the text while Qt draws from the baseline. With the top at 100
    // and an ascent of 12 the baseline is 112, and an underline position of 2 puts the line at
    // 114.
    const int baseline = at.y() + font.Metrics.ascent();
    painter.setFont(font.Plain);
    painter.drawText(QPoint(at.x(), baseline), text);
    if (width <= 0) return;
    const int thickness = std::max(1, font.Metrics.lineWidth());
    // The lines span the width the engine gave, not the measured text, and take the pen's colour,
    // so the caller has to set the pen first.
    auto line = [&](int top) { painter.fillRect(QRect(at.x(), top, width, thickness), painter.pen().color()); };
    if (font.Font.underline()) line(baseline + font.Metrics.underlinePos());
    if (font.Font.strikeOut()) line(baseline - font.Metrics.strikeOutPos());
    if (font.Font.overline()) line(baseline - font.Metrics.overlinePos());
}

// At 96 pixels and 72 points to the inch, 12 points are 16 pixels.
int TPageContainer::pt_to_px(int pt) const { return static_cast<int>(std::lround(pt * 96.0 / 72.0)); }

int TPageContainer::get_default_font_size() const { return m_look.FontPixels; }

const litehtml::tchar_t* TPageContainer::get_default_font_name() const { return m_defaultFontName.c_str(); }

void TPageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    auto* painter = reinterpret_cast<QPainter*>(hdc);
    if (!painter) return;
    const QRect box = ToQRect(marker.pos);
    // The same band rule as in draw_text, so a marker appears in the same band as text that starts
    // at its height.
    if (box.y() < m_bandTop || box.y() >= m_bandBottom) return;
    if (!marker.image.empty()) {
        const QImage picture = Picture(ResolveReference(marker.image.c_str(), marker.baseurl));
        // A marker picture that cannot be had falls through to the shape or number of the list
        // type.
        if (!picture.isNull()) {
            painter->drawImage(QPoint(box.x(), box.y()), picture);
            return;
        }
    }
    const QColor color = ToQColor(marker.color);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (marker.marker_type) {
    case litehtml::list_style_type_none: break;
    case litehtml::list_style_type_circle:
        painter->setPen(QPen(color, 1));
        painter->setBrush(Qt::NoBrush);
        // Drawn half a pixel inside, so the one-pixel outline stays within the box.
        painter->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case litehtml::list_style_type_disc:
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(box);
        break;
    case litehtml::list_style_type_square: painter->fillRect(box, color); break;
    default:
        if (const RFont* font = FontOf(marker.font)) {
            const QString text = MarkerText(marker.marker_type, marker.index);
            painter->setFont(font->Font);
            painter->setPen(color);
            const int width = font->Metrics.horizontalAdvance(text);
            // Numbers end at the box's right edge and grow to the left. QRect::right() is the last
            // pixel inside, hence the + 1: a box from 10 with width 20 has its edge at 30, and a
            // text 18 wide starts at 12.
            painter->drawText(QPoint(box.right() + 1 - width, box.y() + font->Metrics.ascent()), text);
        }
        break;
    }
    painter->restore();
}

// Called for its effect on the cache: the size is known by the time the engine asks for it.
void TPageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool)
{
    PictureEntry(ResolveReference(src, baseurl));
}

void TPageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, litehtml::size& sz)
{
    const QSize size = PictureSize(ResolveReference(src, baseurl));
    // A picture that is not there has the size -1 by -1, which is raised to 0 so that layout sees
    // no negative box.
    sz.width = std::max(0, size.width());
    sz.height = std::max(0, size.height());
}

void TPageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    auto* painter = reinterpret_cast<QPainter*>(hdc);
    if (!painter) return;
    QRect clip = ToQRect(bg.clip_box);
    // The root's background is the canvas's: it covers everything drawn, not only the root's box.
    if (bg.is_root) clip = clip.united(painter->clipBoundingRect().toAlignedRect());
    painter->save();
    const litehtml::border_radiuses& r = bg.border_radius;
    if (!bg.is_root && (r.top_left_x || r.top_right_x || r.bottom_left_x || r.bottom_right_x)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(clip), r.top_left_x, r.top_left_y > 0 ? r.top_left_y : r.top_left_x);
        painter->setClipPath(path, Qt::IntersectClip);
    } else {
        painter->setClipRect(clip, Qt::IntersectClip);
    }
    if (bg.color.alpha > 0) painter->fillRect(clip, ToQColor(bg.color));
    if (!bg.image.empty()) {
        QImage picture = Picture(ResolveReference(bg.image.c_str(), bg.baseurl.c_str()));
        // Both sizes must be positive: they are the divisors in wrap below.
        if (!picture.isNull() && bg.image_size.width > 0 && bg.image_size.height > 0) {
            if (picture.width() != bg.image_size.width || picture.height() != bg.image_size.height)
                picture = picture.scaled(bg.image_size.width, bg.image_size.height, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
            const QPoint origin(bg.position_x, bg.position_y);
            const QSize size = picture.size();
            // The area the tiles fill. A picture repeated along one axis covers the clip on that
            // axis and is a single tile thick on the other.
            QRect area;
            switch (bg.repeat) {
            case litehtml::background_repeat_no_repeat: area = QRect(origin, size); break;
            case litehtml::background_repeat_repeat_x:
                area = QRect(clip.left(), origin.y(), clip.width(), size.height());
                break;
            case litehtml::background_repeat_repeat_y:
                area = QRect(origin.x(), clip.top(), size.width(), clip.height());
                break;
            default: area = clip; break;
            }
            area = area.intersected(clip);
            if (!area.isEmpty()) {
                // Finds which pixel of the tile falls on the area's corner. In C++ the remainder
                // keeps the sign, so the step is added back: an area starting at 5 with the origin
                // at 20 and tiles 50 wide gives -15, hence 35, and a new tile begins 15 pixels on,
                // at 20.
                const auto wrap = [](int from, int step) { return ((from % step) + step) % step; };
                const QPoint offset(wrap(area.left() - origin.x(), size.width()), wrap(area.top() - origin.y(), size.height()));
                painter->drawTiledPixmap(area, QPixmap::fromImage(picture), offset);
            }
        }
    }
    painter->restore();
}

void TPageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                  const litehtml::position& draw_pos, bool)
{
    auto* painter = reinterpret_cast<QPainter*>(hdc);
    if (!painter) return;
    const int x = draw_pos.x, y = draw_pos.y, w = draw_pos.width, h = draw_pos.height;
    const int l = borders.left.width, t = borders.top.width, r = borders.right.width, b = borders.bottom.width;
    const auto visible = [](const litehtml::border& side) {
        return side.width > 0 && side.style != litehtml::border_style_none && side.style != litehtml::border_style_hidden;
    };
    painter->save();
    painter->setPen(Qt::NoPen);
    // Each side is its own trapezoid, so sides of other colours meet on the diagonal as in a browser.
    const auto side = [&](const litehtml::border& border, const QPolygon& band, const QLine& middle, bool topOrLeft) {
        if (!visible(border)) return;
        const QColor color = ShadedSide(ToQColor(border.color), border.style, topOrLeft);
        // These are strokes along the middle of the side, as thick as the border; the flat cap
        // keeps the dashes from reaching past their ends.
        if (border.style == litehtml::border_style_dotted || border.style == litehtml::border_style_dashed) {
            QPen pen(color, border.width, border.style == litehtml::border_style_dotted ? Qt::DotLine : Qt::DashLine,
                     Qt::FlatCap);
            painter->setPen(pen);
            painter->drawLine(middle);
            painter->setPen(Qt::NoPen);
            return;
        }
        painter->setBrush(color);
        // Under three pixels there is no room for two lines and a gap, so the side is drawn solid.
        if (border.style == litehtml::border_style_double && border.width >= 3) {
            // Two bands of a third each; the polygon's inner and outer edges make them.
            const QPoint a = band.point(0), bb = band.point(1), c = band.point(2), d = band.point(3);
            const auto at = [](QPoint p, QPoint q, double f) {
                return QPoint(static_cast<int>(std::lround(p.x() + (q.x() - p.x()) * f)),
                              static_cast<int>(std::lround(p.y() + (q.y() - p.y()) * f)));
            };
            // Relies on the order of the band's points: two on the outer edge, then the inner
            // ones, the third opposite the second and the fourth opposite the first. On a top
            // border 9 pixels thick the bands cover 0 to 3 and 6 to 9.
            painter->drawPolygon(QPolygon({a, bb, at(bb, c, 1.0 / 3), at(a, d, 1.0 / 3)}));
            painter->drawPolygon(QPolygon({at(a, d, 2.0 / 3), at(bb, c, 2.0 / 3), c, d}));
            return;
        }
        painter->drawPolygon(band);
    };
    // The inner corners are set in by the neighbouring borders. In a box 100 wide with borders of
    // 10, the top side runs from 0 to 100 on the outside and from 10 to 90 on the inside.
    side(borders.top, QPolygon({{x, y}, {x + w, y}, {x + w - r, y + t}, {x + l, y + t}}),
         QLine(x, y + t / 2, x + w, y + t / 2), true);
    // The odd pixel is taken off so that the stroke is centred within the border: with b at 3 the
    // middle is y + h - 2, and a pen 3 wide covers the last three rows.
    side(borders.bottom, QPolygon({{x, y + h}, {x + w, y + h}, {x + w - r, y + h - b}, {x + l, y + h - b}}),
         QLine(x, y + h - b / 2 - b % 2, x + w, y + h - b / 2 - b % 2), false);
    side(borders.left, QPolygon({{x, y}, {x, y + h}, {x + l, y + h - b}, {x + l, y + t}}),
         QLine(x + l / 2, y, x + l / 2, y + h), true);
    side(borders.right, QPolygon({{x + w, y}, {x + w, y + h}, {x + w - r, y + h - b}, {x + w - r, y + t}}),
         QLine(x + w - r / 2 - r % 2, y, x + w - r / 2 - r % 2, y + h), false);
    painter->restore();
}

// Line breaks and runs of spaces in a title become single spaces.
void TPageContainer::set_caption(const litehtml::tchar_t* caption) { m_caption = FromUtf8(caption).simplified(); }

void TPageContainer::set_base_url(const litehtml::tchar_t* base_url)
{
    const std::string base = FromQString(FromUtf8(base_url).trimmed());
    // Resolved against the document and not the current base, so a second call replaces the first
    // instead of adding to it. An empty base or one with a scheme leaves the present base in
    // place.
    if (!base.empty() && !HasScheme(base)) m_basePath = ExpandWinPath(m_documentPath, base);
}

void TPageContainer::link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el)
{
    // The engine takes only rel="stylesheet" in small letters; pages exported on Windows write "StyleSheet".
    const char* rel = el->get_attr("rel");
    const char* href = el->get_attr("href");
    if (!rel || !href || !*href || FromUtf8(rel).trimmed().compare(QLatin1String("stylesheet"), Qt::CaseInsensitive) != 0)
        return;
    litehtml::tstring text, base;
    // base goes in empty, so href is resolved against the page, and comes back as the sheet's own
    // path for the URLs inside it. The text stays empty when the sheet cannot be read or this page
    // already has it, and then nothing is added.
    import_css(text, href, base);
    if (!text.empty()) doc->add_stylesheet(text.c_str(), base.c_str(), el->get_attr("media"));
}

void TPageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&)
{
    m_clickedAnchor = url ? std::string(url) : std::string();
}

void TPageContainer::set_cursor(const litehtml::tchar_t* cursor) { m_cursor = FromUtf8(cursor); }

void TPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    QString s = QString::fromStdString(text);
    switch (tt) {
    case litehtml::text_transform_uppercase: s = s.toUpper(); break;
    case litehtml::text_transform_lowercase: s = s.toLower(); break;
    case litehtml::text_transform_capitalize:
        // Only the first character changes; the rest keeps the case it was written in.
        if (!s.isEmpty()) s[0] = s[0].toUpper();
        break;
    // Leaves before the text is written back, so other values do not touch it.
    default: return;
    }
    text = s.toStdString();
}

void TPageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring& baseurl)
{
    text.clear();
    const std::string path = ResolveReference(url.c_str(), baseurl.empty() ? nullptr : baseurl.c_str());
    if (path.empty()) return;
    const QString key = ToQString(path).toLower();
    // A sheet is taken once per page. Noting it before its text is handed over also stops two
    // sheets that import each other from going round for ever.
    if (m_importedSheets.contains(key)) return;
    m_importedSheets.insert(key);
    // Fitted to this page's names after the shared cache, so the cached text stays usable for
    // other pages.
    text = SheetForPage(QString::fromStdString(SheetText(path)), m_pageNames).toStdString();
    baseurl = ToQString(path).toUtf8().toStdString();
}

void TPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool valid_x, bool valid_y)
{
    if (!m_painter) return;
    // Stands for no limit on an axis: about 16.7 million pixels either way, while the rectangle's
    // width still fits easily in an int.
    constexpr int kFar = 1 << 24;
    QRect rect = ToQRect(pos);
    if (!valid_x) rect.setLeft(-kFar), rect.setRight(kFar);
    if (!valid_y) rect.setTop(-kFar), rect.setBottom(kFar);
    // Each clip saves the painter's state once, and del_clip restores it, so clips nest and must
    // be undone in reverse order. Intersecting keeps an inner clip within the outer one.
    m_painter->save();
    m_painter->setClipRect(rect, Qt::IntersectClip);
    ++m_clipDepth;
}

void TPageContainer::del_clip()
{
    // With the depth at 0 there is no state of set_clip's to restore; going on would undo a save
    // made by the code that owns the painter.
    if (!m_painter || m_clipDepth == 0) return;
    m_painter->restore();
    --m_clipDepth;
}

void TPageContainer::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, m_viewportWidth, m_viewportHeight);
}

std::shared_ptr<litehtml::element> TPageContainer::create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                                  const std::shared_ptr<litehtml::document>&)
{
    // Null leaves it to the engine to create its own element for the tag.
    return nullptr;
}

void TPageContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = m_viewportWidth;
    media.height = m_viewportHeight;
    // The screen is reported as at least 1024 by 768, so in a viewport 600 wide the width rules
    // see 600 while the device-width rules see 1024.
    media.device_width = std::max(m_viewportWidth, 1024);
    media.device_height = std::max(m_viewportHeight, 768);
    media.color = 8;
    media.color_index = 0;
    media.monochrome = 0;
    media.resolution = 96;
}

void TPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    // The same answer for each page, whatever language the page itself declares.
    language = "ru";
    culture = "ru-RU";
}
