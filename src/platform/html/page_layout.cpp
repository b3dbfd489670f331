/*
 * Turns markup into a laid-out litehtml document and answers for it: painting, sheet breaks, hits,
 * links, finding and selecting text. SetHtml builds the document, Layout renders it for a width,
 * and CollectRuns then flattens the element tree into one string, Text, and a list of Runs that
 * tie stretches of it to boxes on the page. Text positions, links and the selection are offsets
 * into that string, so they mean something only after a Layout. Methods that need elements rather
 * than words walk the tree with ForEachElement.
 */
#include "platform/html/page_layout.h"

#include "platform/html/page_container.h"
#include "platform/html/page_defaults.h"
#include "platform/html/page_margins.h"
#include "platform/html/page_sheets.h"

#include "data/qt_text.h"

#include <el_text.h>

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

QString CssColor(const QColor& color) { return color.name(QColor::HexRgb); }

QString CssFamily(const QString& name)
{
    // A quote inside the name would end the CSS string early and spoil the rules behind it, so
    // both kinds are taken out.
    QString quoted = name;
    quoted.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The rules the viewer's look adds to the HTML defaults; they stand below every sheet of the page.
QString LookSheet(const RPageLook& look)
{
    QString css;
    css += QStringLiteral("html { color: %1; }\n").arg(CssColor(look.FontColor));
    css += QStringLiteral("body { font-family: %1; font-size: %2px; }\n").arg(CssFamily(look.FontName)).arg(look.FontPixels);
    css += QStringLiteral("pre, code, kbd, samp, tt, listing, plaintext, xmp { font-family: %1, monospace; }\n")
               .arg(CssFamily(look.PreFontName));
    css += QStringLiteral("a:link { color: %1; }\na:visited { color: %2; }\n")
               .arg(CssColor(look.LinkColor), CssColor(look.VisitedColor));
    if (!look.NoLinkUnderline) css += QStringLiteral("a:link, a:visited { text-decoration: underline; }\n");
    if (look.OverLinkColor.isValid())
        css += QStringLiteral("a:link:hover, a:visited:hover { color: %1; }\n").arg(CssColor(look.OverLinkColor));
    return css;
}

// The master sheet of a page: the defaults and the look cut down to the page's names, since the
// engine tries every rule at every element. Pages with the same names share one parsed sheet.
std::shared_ptr<litehtml::context> ContextFor(const RPageLook& look, const QSet<QString>& names)
{
    static std::map<QString, std::shared_ptr<litehtml::context>> contexts;
    const QString sheet = SheetForPage(QString::fromUtf8(kPageDefaultsCss) + LookSheet(look), names);
    if (const auto found = contexts.find(sheet); found != contexts.end()) return found->second;
    // The key is the whole text of the sheet, so a changed look gets a context of its own.
    // Emptying the map does not pull a context from under a page on view, as its RImpl holds a
    // share of it.
    if (contexts.size() > 64) contexts.clear();
    auto context = std::make_shared<litehtml::context>();
    context->load_master_stylesheet(sheet.toUtf8().constData());
    contexts.emplace(sheet, context);
    return context;
}

// Tells which elements begin and end a line of the page's text. Table cells are among them, so
// each cell with text gets its own line; an inline block is not, and its text stays in the line
// around it.
bool IsBlockLike(litehtml::style_display display)
{
    switch (display) {
    case litehtml::display_block:
    case litehtml::display_list_item:
    case litehtml::display_table:
    case litehtml::display_table_caption:
    case litehtml::display_table_cell:
    case litehtml::display_table_row:
    case litehtml::display_table_row_group:
    case litehtml::display_table_header_group:
    case litehtml::display_table_footer_group: return true;
    default: return false;
    }
}

QString AttrOf(const litehtml::element& el, const char* name)
{
    const char* value = el.get_attr(name);
    return value ? QString::fromUtf8(value) : QString();
}

bool IsTag(const litehtml::element& el, const char* tag)
{
    const char* name = el.get_tagName();
    return name && qstricmp(name, tag) == 0;
}

} // namespace

struct TPageLayout::RImpl {
    // One word or space of the page as laid out: where it stands and which characters of the text it is.
    struct RRun {
        // Owned by the document; a run must not outlive it, which is why SetHtml clears the runs
        // along with the document.
        litehtml::element* Element = nullptr;
        QRect Box;
        int Start = 0;  // of its characters in the page's text
        int Length = 0;
        const TPageContainer::RFont* Font = nullptr;
    };

    RImpl(TPageFileReader reader, const RPageLook& look)
        : Container(std::move(reader), look)
    {
    }

    void CollectRuns();
    void CollectRuns(const litehtml::element::ptr& el, bool& breakPending);
    void ChopBlank();
    int XOffset(const RRun& run, int index) const
    {
        // Measures the whole leading text instead of adding up single characters, so kerning
        // between them is counted. Without a font each offset is 0.
        return run.Font ? run.Font->Metrics.horizontalAdvance(TextOf(run).left(index).toString()) : 0;
    }
    QStringView TextOf(const RRun& run) const { return QStringView(Text).mid(run.Start, run.Length); }
    void ForEachElement(const std::function<void(const litehtml::element::ptr&)>& visit) const;

    TPageContainer Container;
    QString Source;
    std::string Path;
    std::shared_ptr<litehtml::context> Context;
    // Declared after Container and Context so that it is destroyed before them: it was made with
    // plain pointers to both.
    litehtml::document::ptr Document;
    QString Text;
    QString FindText; // Text with its no-break spaces as blanks, made on the first find
    std::vector<RRun> Runs;
    bool TrailingBlank = false; // Text ends in a collapsed blank, the last run's
    RTextRange Selection;
    QColor SelectionBackground = QColor(0x33, 0x66, 0xcc);
    QColor SelectionText = Qt::white;
};

void TPageLayout::RImpl::ForEachElement(const std::function<void(const litehtml::element::ptr&)>& visit) const
{
    if (!Document || !Document->root()) return;
    std::vector<litehtml::element::ptr> stack{Document->root()};
    while (!stack.empty()) {
        const litehtml::element::ptr el = stack.back();
        stack.pop_back();
        visit(el);
        // Children go on the stack last first, so they come off in document order and a parent is
        // visited before its children. AnchorTop, LinkBox and PictureBox rely on this to find the
        // first match of the page. Hidden elements are visited too.
        for (std::size_t i = el->get_children_count(); i-- > 0;) stack.push_back(el->get_child(static_cast<int>(i)));
    }
}

void TPageLayout::RImpl::CollectRuns()
{
    Text.clear();
    FindText.clear();
    Runs.clear();
    if (!Document || !Document->root()) return;
    bool breakPending = false;
    TrailingBlank = false;
    CollectRuns(Document->root(), breakPending);
    ChopBlank();
}

void TPageLayout::RImpl::ChopBlank()
{
    // A collapsed blank at the end of a line is not shown.
    if (!TrailingBlank) return;
    Text.chop(1);
    // The blank was pushed last and is one character long, so taking one character and one run
    // away keeps the other runs' offsets true.
    if (!Runs.empty()) Runs.pop_back();
    TrailingBlank = false;
}

// Walks the tree in document order and appends each word and shown blank to Text and Runs. Blocks
// do not write a line end themselves: they set breakPending on entry and exit, and the next word
// turns it into a single line end. So nested and empty blocks leave no empty lines, and
// "<div><p>One</p></div><p>Two</p>" gives One, a line end and Two.
void TPageLayout::RImpl::CollectRuns(const litehtml::element::ptr& el, bool& breakPending)
{
    if (el->is_comment()) return;
    const litehtml::style_display display = el->get_display();
    if (display == litehtml::display_none) return;
    if (auto* text = dynamic_cast<litehtml::el_text*>(el.get())) {
        litehtml::tstring raw;
        text->get_text(raw);
        QString word = QString::fromUtf8(raw.c_str());
        const bool pre = el->get_white_space() == litehtml::white_space_pre ||
                         el->get_white_space() == litehtml::white_space_pre_wrap;
        if (el->is_white_space()) {
            // pre-line keeps the line ends of the text, and the engine breaks its lines there.
            if (el->get_white_space() == litehtml::white_space_pre_line && word.contains(QLatin1Char('\n'))) {
                ChopBlank();
                if (!Text.endsWith(QLatin1Char('\n'))) Text += QLatin1Char('\n');
                return;
            }
            if (!pre) {
                // A collapsible blank at the start of the text, or behind another blank or a line
                // end, would take no room on the page and gets no run.
                if (Text.isEmpty() || Text.endsWith(QLatin1Char(' ')) || Text.endsWith(QLatin1Char('\n'))) return;
                word = QStringLiteral(" ");
            }
        } else if (breakPending && !Text.isEmpty()) {
            // White space between two blocks was added as a blank before it was known that a new
            // line follows; it goes before the line end is written.
            ChopBlank();
            if (!Text.endsWith(QLatin1Char('\n'))) Text += QLatin1Char('\n');
        }
        if (!el->is_white_space()) breakPending = false;
        RRun run;
        run.Element = el.get();
        run.Length = static_cast<int>(word.size());
        const litehtml::position pos = el->get_placement();
        run.Box = QRect(pos.x, pos.y, pos.width, pos.height);
        run.Start = static_cast<int>(Text.size());
        run.Font = Container.FontOf(el->get_font());
        Text += word;
        Runs.push_back(std::move(run));
        // Blanks of preformatted text are not marked, so ChopBlank leaves them where they stand at
        // the end of a line.
        TrailingBlank = el->is_white_space() && !pre;
        return;
    }
    if (el->is_break()) {
        ChopBlank();
        // A line end added this way belongs to no run, which leaves a gap between the offsets of
        // the runs around it. Several breaks in a row add just one.
        if (!Text.endsWith(QLatin1Char('\n'))) Text += QLatin1Char('\n');
        return;
    }
    const bool block = IsBlockLike(display);
    if (block) ChopBlank(), breakPending = true;
    for (std::size_t i = 0; i < el->get_children_count(); ++i) CollectRuns(el->get_child(static_cast<int>(i)), breakPending);
    if (block) ChopBlank(), breakPending = true;
}

TPageLayout::TPageLayout(TPageFileReader reader, const RPageLook& look)
    : m(std::make_unique<RImpl>(std::move(reader), look))
{
}

TPageLayout::~TPageLayout() = default;

namespace {

// A numeric reference past the last character stands for the replacement character; the parser
// keeps only what its counter holds of such a number, so the page would show a stray digit.
QString WithoutOverlongReferences(QString html)
{
    for (qsizetype at = html.indexOf(QLatin1String("&#")); at >= 0; at = html.indexOf(QLatin1String("&#"), at + 2)) {
        qsizetype digits = at + 2;
        const bool hex = digits < html.size() && (html[digits] == u'x' || html[digits] == u'X');
        if (hex) ++digits;
        qsizetype end = digits;
        quint64 code = 0;
        for (; end < html.size(); ++end) {
            const char16_t c = html[end].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            else if (hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f') digit = (c | 0x20) - u'a' + 10;
            if (digit < 0) break;
            // The cap keeps a long row of digits from overflowing while the number stays past the
            // last character. "&#1114112;" reaches 0x110000 and becomes "&#xFFFD;", its semicolon
            // left in place because the digits end before it.
            code = std::min<quint64>(code * (hex ? 16 : 10) + digit, 0x110000);
        }
        if (end > digits && code > 0x10FFFF) html.replace(at, end - at, QStringLiteral("&#xFFFD"));
    }
    return html;
}

} // namespace

void TPageLayout::SetHtml(const QString& html, const std::string& winPath)
{
    m->Source = html;
    m->Path = winPath;
    // The old document points into the context that is replaced below, so it has to go first. Its
    // runs and the selection into its text go with it.
    m->Document.reset();
    m->Runs.clear();
    m->Text.clear();
    m->FindText.clear();
    m->Selection = {};
    m->Container.SetDocumentPath(winPath);
    // The parser adds the elements a page leaves out; rules for them must stay.
    QSet<QString> names = PageNamesOf(html).Names;
    for (const char* added : {"e:html", "e:head", "e:body", "e:tbody"}) names.insert(QLatin1String(added));
    // The path and the names must be in the container before the document is made, as the engine
    // calls back for style sheets while it reads the markup.
    m->Container.SetPageNames(names);
    QString source = ReadableMarkup(WithoutOverlongReferences(html), &names);
    // What the viewer's look puts over the page's own sheets comes after them and wins: the
    // colours of visited links and of the link under the pointer, paper without table backgrounds.
    const RPageLook& look = m->Container.Look();
    QString over = QStringLiteral("a:visited { color: %1 !important; }").arg(CssColor(look.VisitedColor));
    if (look.OverLinkColor.isValid())
        over += QStringLiteral(" a:link:hover, a:visited:hover { color: %1 !important; }").arg(CssColor(look.OverLinkColor));
    if (!look.TableBackgrounds)
        over += QStringLiteral(" table, thead, tbody, tfoot, tr, td, th { background-color: transparent !important; "
                               "background-image: none !important; }");
    source += QStringLiteral("<style>") + over + QStringLiteral("</style>");
    const QByteArray utf8 = source.toUtf8();
    m->Context = ContextFor(m->Container.Look(), names);
    m->Document = litehtml::document::createFromUTF8(utf8.constData(), &m->Container, m->Context.get());
    if (m->Document) {
        // Only the first 1024 characters are searched, so a doctype standing behind a longer
        // comment is not seen and the page is handled as one without.
        const QString head = html.left(1024).trimmed();
        CollapseBlockMargins(*m->Document, !head.contains(QLatin1String("<!doctype"), Qt::CaseInsensitive));
    }
}

void TPageLayout::Layout(int width, int viewHeight)
{
    if (!m->Document) return;
    m->Container.SetViewport(width, viewHeight);
    // Media queries are weighed again for the new viewport before rendering, since the rules they
    // switch on or off can change sizes.
    m->Document->media_changed();
    m->Document->render(std::max(1, width));
    // The runs hold copies of the elements' boxes, so they are collected anew after each render;
    // older ones would point at the places of the former width.
    m->CollectRuns();
}

const QString& TPageLayout::Source() const { return m->Source; }

bool TPageLayout::IsEmpty() const { return !m->Document || !m->Document->root(); }

QSize TPageLayout::Size() const
{
    return m->Document ? QSize(m->Document->width(), m->Document->height()) : QSize();
}

void TPageLayout::Paint(QPainter& painter, const QRect& clip) const
{
    if (!m->Document) return;
    painter.save();
    // The clip is in page coordinates and the engine draws at offset 0, 0, so the caller shifts
    // the painter for a scrolled view.
    painter.setClipRect(clip, Qt::IntersectClip);
    m->Container.SetPainter(&painter);
    const litehtml::position clipPos(clip.x(), clip.y(), clip.width(), clip.height());
    m->Document->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, 0, &clipPos);
    m->Container.SetPainter(nullptr);

    const RTextRange sel = m->Selection;
    if (!sel.IsEmpty()) {
        for (const RImpl::RRun& run : m->Runs) {
            const int runEnd = run.Start + run.Length;
            if (runEnd <= sel.Start || run.Start >= sel.End || !run.Box.intersects(clip)) continue;
            // The part of the run that is selected, counted from its own start: a selection from 3
            // to 8 over a run of six characters starting at 5 gives 0 to 3.
            const int from = std::max(sel.Start, run.Start) - run.Start;
            const int to = std::min(sel.End, runEnd) - run.Start;
            const int x0 = run.Box.x() + m->XOffset(run, from);
            const int x1 = run.Box.x() + m->XOffset(run, to);
            // The fill hides what the engine has just drawn, so the selected characters are drawn
            // once more over it in the selection's text colour. The least width of 1 keeps
            // characters without an advance visible as selected.
            painter.fillRect(QRect(x0, run.Box.y(), std::max(1, x1 - x0), run.Box.height()), m->SelectionBackground);
            if (run.Font && !m->TextOf(run).trimmed().isEmpty()) {
                painter.setPen(m->SelectionText);
                TPageContainer::DrawText(painter, *run.Font, QPoint(x0, run.Box.y()), x1 - x0,
                                         m->TextOf(run).mid(from, to - from).toString());
            }
        }
    }
    painter.restore();
}

std::vector<int> TPageLayout::PageBreaks(int pageHeight) const
{
    // Holds the top of each sheet, beginning with 0; a sheet ends where the next begins, and the
    // last one with the page.
    std::vector<int> breaks{0};
    if (!m->Document || pageHeight <= 0) return breaks;
    // What a break must not pass through: the lines of text and the pictures.
    std::vector<std::pair<int, int>> keep; // top, bottom
    for (const RImpl::RRun& run : m->Runs) keep.emplace_back(run.Box.top(), run.Box.top() + run.Box.height());
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        if (!el->is_replaced()) return;
        const litehtml::position pos = el->get_placement();
        keep.emplace_back(pos.y, pos.y + pos.height);
    });
    // Where the page asks for a new sheet: before or after an element.
    std::vector<int> forced;
    const auto asks = [](const litehtml::element& el, const char* property, const char* modern) {
        // The properties are asked for without inheritance, or each child of an element that wants
        // a new sheet would ask for one too.
        const char* value = el.get_style_property(property, false, nullptr);
        const char* other = el.get_style_property(modern, false, nullptr);
        return (value && (std::strcmp(value, "always") == 0 || std::strcmp(value, "page") == 0)) ||
               (other && std::strcmp(other, "page") == 0);
    };
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        if (el->get_display() == litehtml::display_inline_text || el->get_display() == litehtml::display_none) return;
        const litehtml::position pos = el->get_placement();
        // The placement is that of the content, so padding and border are taken off to put the
        // break above the element's frame and not through it.
        if (asks(*el, "page-break-before", "break-before")) forced.push_back(pos.y - el->padding_top() - el->border_top());
        if (asks(*el, "page-break-after", "break-after"))
            forced.push_back(pos.y + pos.height + el->padding_bottom() + el->border_bottom());
    });
    std::sort(forced.begin(), forced.end());
    const int height = Size().height();
    int top = 0;
    for (;;) {
        int bottom = top + pageHeight;
        // Looks strictly past the top of the sheet. A break at the top itself, or a second one at
        // the same place, is thereby passed over instead of giving an empty sheet and a loop
        // without end.
        const auto next = std::upper_bound(forced.begin(), forced.end(), top);
        // A break at or past the end of the page is left out, as nothing would stand on the sheet
        // behind it. One that holds is taken as it is, without regard to the lines it crosses.
        const bool force = next != forced.end() && *next < bottom && *next < height;
        if (force) {
            bottom = *next;
        } else if (bottom >= height) {
            break;
        } else {
            // Moving the break up can bring it into another box, so the search repeats until
            // nothing is cut. With sheets of 1000, a line from 990 to 1010 moves the break to 990,
            // and a picture from 900 to 995 then moves it to 900. A box taller than a sheet, or
            // one that begins at or above the sheet's top, is cut, since no break below the top
            // could spare it.
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto& [from, to] : keep)
                    if (from < bottom && to > bottom && to - from <= pageHeight && from > top) {
                        bottom = from;
                        moved = true;
                    }
            }
            if (bottom <= top) bottom = top + pageHeight;
        }
        breaks.push_back(bottom);
        top = bottom;
    }
    return breaks;
}

void TPageLayout::PaintSheet(QPainter& painter, int top, int bottom) const
{
    if (!m->Document) return;
    // The band holds for this one Paint and is lifted afterwards; left in place it would keep text
    // outside the sheet from later drawing on the screen.
    m->Container.SetTextBand(top, bottom);
    Paint(painter, QRect(0, top, std::max(Size().width(), 1), bottom - top));
    m->Container.ClearTextBand();
}

QString TPageLayout::Title() const { return m->Container.Caption(); }

QSize TPageLayout::LastPictureSize() const { return m->Container.LastPictureSize(); }

bool TPageLayout::PointerMoved(QPoint pagePoint)
{
    if (!m->Document) return false;
    litehtml::position::vector boxes;
    // The engine also lists the boxes to redraw, but they are dropped here; the caller learns only
    // whether something changed.
    return m->Document->on_mouse_over(pagePoint.x(), pagePoint.y(), pagePoint.x(), pagePoint.y(), boxes);
}

bool TPageLayout::PointerLeft()
{
    if (!m->Document) return false;
    litehtml::position::vector boxes;
    return m->Document->on_mouse_leave(boxes);
}

QString TPageLayout::Cursor() const { return m->Container.Cursor(); }

RPageHit TPageLayout::HitAt(QPoint pagePoint) const
{
    RPageHit hit;
    if (!m->Document || !m->Document->root()) return hit;
    for (const RImpl::RRun& run : m->Runs)
        if (run.Box.contains(pagePoint) && !m->TextOf(run).trimmed().isEmpty()) {
            hit.IsText = true;
            break;
        }
    litehtml::element::ptr el =
        m->Document->root()->get_element_by_point(pagePoint.x(), pagePoint.y(), pagePoint.x(), pagePoint.y());
    // Climbs from the innermost element to the first link with an href and stops there. A picture
    // inside a link therefore gives both the picture and the link, while an anchor without href is
    // passed over.
    for (; el; el = el->parent()) {
        if (!hit.IsPicture && IsTag(*el, "img")) {
            hit.IsPicture = true;
            hit.PictureSource = m->Container.ResolveReference(el->get_attr("src", ""));
            hit.PictureTitle = FromQString(AttrOf(*el, "title"));
            hit.PictureAlt = FromQString(AttrOf(*el, "alt"));
        }
        if (IsTag(*el, "a") && el->get_attr("href")) {
            hit.Href = FromQString(AttrOf(*el, "href"));
            hit.Target = FromQString(AttrOf(*el, "target"));
            break;
        }
    }
    return hit;
}

std::optional<int> TPageLayout::AnchorTop(const QString& name) const
{
    std::optional<int> exact, folded;
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        // The walk cannot be broken off, so once an exact match is found the remaining elements
        // are skipped one by one.
        if (exact) return;
        QString candidates[2] = {AttrOf(*el, "id"), IsTag(*el, "a") ? AttrOf(*el, "name") : QString()};
        for (const QString& candidate : candidates) {
            if (candidate.isEmpty()) continue;
            // An exact match beats one that differs in letter case, wherever they stand: asked for
            // "Top", an earlier "top" is kept in reserve and gives way to a later "Top".
            if (candidate == name) exact = el->get_placement().y;
            else if (!folded && candidate.compare(name, Qt::CaseInsensitive) == 0) folded = el->get_placement().y;
        }
    });
    return exact ? exact : folded;
}

std::vector<RPageLink> TPageLayout::Links() const
{
    std::vector<RPageLink> links;
    const litehtml::element* current = nullptr;
    for (const RImpl::RRun& run : m->Runs) {
        const litehtml::element* anchor = nullptr;
        for (litehtml::element* up = run.Element; up; up = up->parent().get())
            if (IsTag(*up, "a") && up->get_attr("href")) {
                anchor = up;
                break;
            }
        if (!anchor) {
            current = nullptr;
            continue;
        }
        const int end = run.Start + run.Length;
        // Runs in a row under the same anchor element make one link whose range grows to the last
        // of them. Elements are compared, not addresses, so two neighbouring links to the same
        // place stay two. A link without text, such as one around a picture, has no run and is not
        // listed.
        if (anchor == current && !links.empty()) {
            links.back().Text.End = end;
            continue;
        }
        current = anchor;
        links.push_back({FromQString(AttrOf(*anchor, "href")), FromQString(AttrOf(*anchor, "target")), {run.Start, end}});
    }
    return links;
}

QRect TPageLayout::LinkBox(const std::string& href) const
{
    const QString wanted = ToQString(href);
    QRect box;
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        // The href is compared as written in the page, unresolved. If a matching link yields an
        // empty box, the next one with the same href is tried.
        if (!box.isEmpty() || !IsTag(*el, "a") || !el->get_attr("href") || AttrOf(*el, "href") != wanted) return;
        // An inline link is the union of its pieces on each line; its first word is where a click lands.
        for (const RImpl::RRun& run : m->Runs)
            for (litehtml::element* up = run.Element; up; up = up->parent().get())
                if (up == el.get()) {
                    if (!m->TextOf(run).trimmed().isEmpty()) box = box.isEmpty() ? run.Box : box;
                    break;
                }
        // A link without words falls back to its own box and, when that is empty as well, to the
        // box of its first child, for instance a picture.
        if (box.isEmpty()) {
            const litehtml::position pos = el->get_placement();
            box = QRect(pos.x, pos.y, pos.width, pos.height);
            if (box.isEmpty() && el->get_children_count() > 0) {
                const litehtml::position inner = el->get_child(0)->get_placement();
                box = QRect(inner.x, inner.y, inner.width, inner.height);
            }
        }
    });
    return box;
}

void TPageLayout::SetTableBackgrounds(bool on)
{
    RPageLook look = m->Container.Look();
    if (look.TableBackgrounds == on) return;
    look.TableBackgrounds = on;
    m->Container.SetLook(look);
    // The page is read anew, so the selection, the visited marks and all places are gone until the
    // caller lays it out and marks it again.
    SetHtml(QString(m->Source), std::string(m->Path));
}

QRect TPageLayout::PictureBox(const QString& source) const
{
    QRect box;
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        // Compares the source as written, not the resolved path, so the key of a drop-down
        // placeholder finds its picture.
        if (!box.isEmpty() || !IsTag(*el, "img") || AttrOf(*el, "src") != source) return;
        const litehtml::position pos = el->get_placement();
        box = QRect(pos.x, pos.y, pos.width, pos.height);
    });
    return box;
}

std::string TPageLayout::ResolveLink(const std::string& href) const
{
    return m->Container.ResolveReference(ToQString(href).toUtf8().constData());
}

bool TPageLayout::MarkVisited(const std::function<bool(const std::string& winPath)>& visited)
{
    if (!m->Document || !m->Document->root()) return false;
    bool changed = false;
    m->ForEachElement([&](const litehtml::element::ptr& el) {
        const char* href = el->get_attr("href");
        if (!href || !IsTag(*el, "a")) return;
        const std::string path = m->Container.ResolveReference(href);
        const bool on = !path.empty() && visited(path);
        // The two classes are kept opposite, so a link matches either the a:link rules or the
        // a:visited ones. A reference that resolves to no path counts as not visited.
        changed |= el->set_pseudo_class("visited", on);
        changed |= el->set_pseudo_class("link", !on);
    });
    if (changed) {
        litehtml::position::vector boxes;
        // Applies the styles that changed without a new render, so the boxes stay those of the
        // last Layout.
        m->Document->root()->find_styles_changes(boxes, 0, 0);
    }
    return changed;
}

const QString& TPageLayout::PlainText() const { return m->Text; }

qsizetype TPageLayout::Find(const QString& what, qsizetype from, bool matchCase) const
{
    // The length stays, so the offsets found are the text's own.
    if (m->FindText.size() != m->Text.size()) {
        m->FindText = m->Text;
        m->FindText.replace(QChar::Nbsp, u' ');
    }
    return m->FindText.indexOf(what, from, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TPageLayout::TextPositionAt(QPoint p) const
{
    const RImpl::RRun* best = nullptr;
    long bestDistance = 0;
    for (const RImpl::RRun& run : m->Runs) {
        const QRect& box = run.Box;
        const long dy = p.y() < box.top() ? box.top() - p.y() : p.y() > box.bottom() ? p.y() - box.bottom() : 0;
        const long dx = p.x() < box.left() ? box.left() - p.x() : p.x() > box.right() ? p.x() - box.right() : 0;
        // A point 2 below one line costs at least 200000 there, while being 300 past the end of
        // the line it is level with costs 300, so the level line wins.
        const long distance = dy * 100000 + dx; // the line first, then along it
        if (!best || distance < bestDistance) best = &run, bestDistance = distance;
        if (distance == 0) break;
    }
    if (!best) return 0;
    const int length = best->Length;
    int index = 0;
    for (; index < length; ++index) {
        // The caret goes to the nearer side of a character: for one from 0 to 10 the middle is 5,
        // so 4 falls before it and 5 behind it. Past the last middle the index is the run's
        // length, the place after its last character.
        const int mid = (m->XOffset(*best, index) + m->XOffset(*best, index + 1)) / 2;
        if (p.x() < best->Box.x() + mid) break;
    }
    return best->Start + index;
}

RTextRange TPageLayout::WordAt(int position) const
{
    const QString& text = m->Text;
    const auto isWord = [&text](int i) { return i >= 0 && i < text.size() && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_')); };
    int start = std::clamp(position, 0, static_cast<int>(text.size()));
    // A position just behind a word still counts as that word: in "one two", position 3 is the
    // blank, steps back to 2 and gives 0 to 3. With no word on either side the range is empty.
    if (!isWord(start) && isWord(start - 1)) --start;
    if (!isWord(start)) return {start, start};
    int end = start;
    while (isWord(start - 1)) --start;
    while (isWord(end)) ++end;
    return {start, end};
}

QRect TPageLayout::TextRect(int position) const
{
    for (const RImpl::RRun& run : m->Runs) {
        // The line ends added between blocks lie in no run, so for them, as for a position past
        // the text, the loop finds nothing and the rectangle is empty.
        if (position < run.Start || position >= run.Start + run.Length) continue;
        const int index = position - run.Start;
        const int x0 = m->XOffset(run, index);
        const int x1 = m->XOffset(run, index + 1);
        return QRect(run.Box.x() + x0, run.Box.y(), std::max(1, x1 - x0), run.Box.height());
    }
    return {};
}

void TPageLayout::SetSelection(RTextRange range)
{
    const int size = static_cast<int>(m->Text.size());
    // Both ends are brought into the text before they are put in order: 12 to 5 in a text of ten
    // characters becomes 10 to 5 and then 5 to 10. Paint and SelectedText rely on that order.
    range.Start = std::clamp(range.Start, 0, size);
    range.End = std::clamp(range.End, 0, size);
    if (range.End < range.Start) std::swap(range.Start, range.End);
    m->Selection = range;
}

RTextRange TPageLayout::Selection() const { return m->Selection; }

QString TPageLayout::SelectedText() const
{
    return m->Text.mid(m->Selection.Start, m->Selection.End - m->Selection.Start);
}

void TPageLayout::SetSelectionColors(const QColor& background, const QColor& text)
{
    m->SelectionBackground = background;
    m->SelectionText = text;
}
