/*
 * Draws text labels into a window's face image, blinks a status message through those labels, and
 * keeps folder input fields whose texts outlive the program in the registry. Label records become
 * elements with a font and a position; painting measures each text and stores its extent, which
 * the next text change needs to wipe the old pixels. The status line owns no pixels: a timer
 * alternates its message with an empty text through SetTextMsg. The path fields are real child
 * widgets, shown and hidden as the screen changes, with their texts mirrored in the object so that
 * its destructor can write them without the widgets.
 */
#include "settings/small_controls.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/color_ref.h"
#include "platform/face_window.h"
#include "platform/registry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Coordinates and sizes come from outside data; arithmetic on them must not overflow.
int ClampedInt(long long value, long long low = -(1LL << 30), long long high = 1LL << 30)
{
    // Clamping happens in 64 bits before the cast, so the cast loses nothing. The default limits
    // of 2^30 either way also leave room for a later int sum such as a label's top plus its font's
    // ascent.
    return static_cast<int>(std::clamp(value, low, high));
}

// Caps fonts from the data and bounds the search in PixelSizeForLine, which needs at most 11
// halvings for 2048 candidates.
constexpr long long kLargestFontPixels = 2048;
// QWidget's own limit for a size.
constexpr long long kLargestWidgetSize = 16777215;

QFont LabelFont(const RText& record)
{
    // Sizes are set in pixels so that the screen's resolution plays no part: 12 points give 12 *
    // 96 / 72 = 16 pixels, and 10 points give 13.33, rounded to 13.
    QFont font(ToQString(record.font));
    // Point sizes of the data are meant at 96 pixels to the inch, whatever the screen says; a
    // size of 0 keeps the default size, as a zero font height does on Windows.
    if (record.size > 0)
        font.setPixelSize(
            ClampedInt(std::llround(record.size * 96.0 / 72.0), 1, kLargestFontPixels));
    const std::string style = AsciiLower(record.style);
    // A substring test on the lowered text, so the style words may come in any order, with any
    // separator or none.
    const auto has = [&style](const char* word) { return style.find(word) != std::string::npos; };
    font.setItalic(has("italic"));
    font.setBold(has("bold"));
    font.setUnderline(has("underline"));
    font.setStrikeOut(has("strikeout"));
    return font;
}

// The largest pixel size whose whole line, descenders and leading included, fits the height:
// a font height in pixels counts the whole character cell.
int PixelSizeForLine(QFont font, long long lineHeight)
{
    int low = 1;
    int high = ClampedInt(lineHeight, 1, kLargestFontPixels);
    // Binary search for the largest fitting size. The middle is rounded up because a fitting
    // middle becomes the new low: with low 4 and high 5, rounding down would pick 4 again and loop
    // forever. A height below 1 makes both ends 1, so 1 is returned without measuring.
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        font.setPixelSize(middle);
        const QFontMetrics metrics(font);
        if (std::max(metrics.height(), metrics.lineSpacing()) <= lineHeight) low = middle;
        else high = middle - 1;
    }
    return low;
}

bool IsStatusLabel(const TTextElement& element)
{
    return AsciiSameText(element.ident, "statusline");
}

std::string PathValueName(std::size_t index)
{
    return "PathInstall" + std::to_string(index);
}

} // namespace

// ---- text labels ----

QRect TTextElement::Rect() const
{
    if (right <= left || bottom <= top) return QRect();
    // QRect built from two corners counts both as inside, hence the minus 1: left 10 and right 30
    // become columns 10 to 29, a width of 20.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

std::unique_ptr<TTextMsg> TTextMsg::SetupTextElements(const TDynamicTextArray& records,
                                                      TControlHost& host)
{
    if (records.empty()) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<TTextMsg> texts(new TTextMsg(host));
    texts->m_elements.reserve(records.size());
    for (const RText& record : records) {
        TTextElement element;
        element.font = LabelFont(record);
        element.color = FromColorRef(record.color);
        element.left = ClampedInt(record.vx);
        element.top = ClampedInt(record.vy);
        // The record's vw is a right edge, not a width. It only holds until the first drawing,
        // which replaces it with the text's measured end.
        element.right = ClampedInt(record.vw);
        element.bottom = 0;
        element.text = record.value;
        element.screen = record.Screen;
        element.number = record.number;
        element.ident = record.ident;
        texts->m_elements.push_back(std::move(element));
    }
    return texts;
}

void TTextMsg::PaintTexts()
{
    const int screen = m_host.CurScreen();
    for (TTextElement& element : m_elements) {
        if (element.screen != screen) continue;
        const bool onDialog = element.number == kDialogNumber;
        TFaceWindow* target = onDialog ? m_host.DialogWindow() : m_host.MainWindow();
        if (!target) continue;
        QImage& face = target->Face();
        if (face.isNull()) continue;

        const QString text = ToQString(element.text);
        // Measured against the face image, the same device the text is drawn on, so the extent
        // matches the drawing.
        const QFontMetrics metrics(element.font, &face);
        const long long left = element.left;
        const long long top = element.top;
        // The extent is stored even for an empty text, whose right then equals its left. The
        // rectangle becomes empty, nothing is drawn, and the next text change has no old place to
        // restore.
        element.right = ClampedInt(left + metrics.horizontalAdvance(text));
        element.bottom = ClampedInt(top + metrics.height());
        const QRect rect = element.Rect();
        if (rect.isEmpty()) continue;
        // Every text change draws all labels again; smooth edges blended over themselves would
        // thicken, so each is drawn over its background restored.
        const QImage* background = onDialog ? m_host.DialogPicture() : m_host.MainBackground();
        {
            QPainter painter(&face);
            PrepareFacePainter(painter);
            // Keeps the drawing inside the stored extent, the only area a later text change
            // restores; pixels beyond it would stay behind.
            painter.setClipRect(rect);
            if (background) painter.drawImage(QRectF(rect), *background, PixelsOf(*background, rect));
            painter.setFont(element.font);
            painter.setPen(element.color);
            // drawText takes the baseline, while the element holds the top of the line, so the
            // ascent is added.
            painter.drawText(QPoint(element.left, element.top + metrics.ascent()), text);
        }
        target->RepaintFace(rect);
    }
}

// Without redraw the new text is only stored and appears at the next PaintTexts. With it, the old
// extent has to be restored first, since PaintTexts overwrites the extent with the new text's:
// going from 100 pixels wide to 40 would otherwise leave the last 60 on the face. An empty text is
// thereby erased and not drawn again, which is what makes the status line blink.
void TTextMsg::SetTextMsg(const std::string& text, int number, bool redraw)
{
    if (number < 0 && number != kStatusLabels) return;
    bool repaint = false;
    const int screen = m_host.CurScreen();
    for (TTextElement& element : m_elements) {
        const bool concerned = number >= 0 ? element.number == number : IsStatusLabel(element);
        if (!concerned) continue;
        if (element.text != text) {
            element.text = text;
            // A label of another screen is not on the face, so its old place is left alone.
            if (redraw && element.screen == screen) {
                const bool onDialog = element.number == kDialogNumber;
                TFaceWindow* target = onDialog ? m_host.DialogWindow() : m_host.MainWindow();
                const QImage* picture = onDialog ? m_host.DialogPicture() : m_host.MainBackground();
                const QRect old = element.Rect();
                if (target && picture && !old.isEmpty())
                    target->DrawOnFace(*picture, old.topLeft(), old);
            }
            repaint = repaint || redraw;
        }
        // A number addresses its first label only, even when that label already shows the text;
        // the status labels are all visited.
        if (number >= 0) break;
    }
    if (repaint) PaintTexts();
}

// ---- status line ----

TStatusLine::TStatusLine(std::function<TTextMsg*()> texts, QObject* owner)
    : QObject(owner), m_texts(std::move(texts))
{
    m_timer.setInterval(kBlinkInterval);
    connect(&m_timer, &QTimer::timeout, this, &TStatusLine::BlinkTick);
}

TTextMsg* TStatusLine::Texts() const
{
    TTextMsg* texts = m_texts ? m_texts() : nullptr;
    // A set without labels counts as none, so callers need a single test.
    return texts && !texts->Elements().empty() ? texts : nullptr;
}

void TStatusLine::ShowStatus(const std::string& message)
{
    TTextMsg* texts = Texts();
    if (!texts) return;
    m_message = message;
    // Restarting the count gives a message that replaces a blinking one its full time; starting a
    // running timer likewise begins a new interval.
    m_counter = 1;
    texts->SetTextMsg(m_message, TTextMsg::kStatusLabels, true);
    m_timer.start();
}

void TStatusLine::ClearStatus()
{
    TTextMsg* texts = Texts();
    if (!texts) return;
    m_timer.stop();
    m_message.clear();
    m_counter = 1;
    texts->SetTextMsg(m_message, TTextMsg::kStatusLabels, true);
}

void TStatusLine::BlinkTick()
{
    // The count starts at 1 and odd counts blank the labels: tick 1 blanks, tick 2 shows, and so
    // on to tick 39, which blanks at 39 * 200 ms = 7.8 s. Tick 40 only stops the timer, so the
    // labels are left empty.
    if (m_counter >= kLastTick) {
        m_timer.stop();
        return;
    }
    if (TTextMsg* texts = Texts())
        texts->SetTextMsg(m_counter % 2 != 0 ? std::string() : m_message, TTextMsg::kStatusLabels,
                          true);
    // Counts on even when there are no labels at this tick, so the timer still comes to its end.
    ++m_counter;
}

// ---- path input fields ----

TPathInputBox::TPathInputBox(TControlHost& host, std::string appTitle, QObject* owner)
    : QObject(owner), m_host(host), m_appTitle(std::move(appTitle))
{
}

TPathInputBox::~TPathInputBox()
{
    // Without fields the registry is not touched, so texts stored earlier stay as they are.
    if (m_fields.empty()) return;
    TRegistry registry;
    if (!registry.OpenKey(RegistryKey(), true)) return;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        registry.WriteString(PathValueName(i), m_fields[i].text);
    registry.CloseKey();
}

std::string TPathInputBox::RegistryKey() const
{
    return ManualSettingsKey(m_appTitle);
}

void TPathInputBox::SetupPathInputs(const TDynamicPathInputArray& records)
{
    // The widgets belong to the window, so clearing the list alone would leave them on it. A
    // QPointer whose widget is already gone gives null, which delete accepts.
    for (TField& field : m_fields) delete field.edit.data();
    m_fields.clear();
    TFaceWindow* window = m_host.MainWindow();
    if (records.empty() || !window) return;

    TRegistry registry;
    registry.OpenKey(RegistryKey(), true);
    m_fields.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const RPathInput& record = records[i];
        const std::optional<std::string> stored = registry.ReadString(PathValueName(i));

        auto* edit = new QLineEdit(window);
        edit->setFrame(false);
        edit->hide();
        edit->setToolTip(ToQString(record.hint));
        // vw and vh are the right and bottom edges, so vx 100 and vw 300 give a width of 200. The
        // subtraction is done in 64 bits so that extreme values cannot overflow; a negative result
        // becomes 0 in setGeometry.
        const long long width = static_cast<long long>(record.vw) - record.vx;
        const long long height = static_cast<long long>(record.vh) - record.vy;
        QFont font = edit->font();
        font.setPixelSize(PixelSizeForLine(font, height - 1));
        edit->setFont(font);
        edit->setTextMargins(0, 0, 0, 0);
        edit->setGeometry(ClampedInt(record.vx), ClampedInt(record.vy),
                          ClampedInt(width, 0, kLargestWidgetSize),
                          ClampedInt(height, 0, kLargestWidgetSize));
        // Pointer moves without a button must reach the filter, as on Windows.
        edit->setMouseTracking(true);
        edit->installEventFilter(this);

        TField field;
        field.edit = edit;
        field.screen = record.Screen;
        // A stored empty text counts as missing, so a field left empty comes back with the
        // record's default path at the next creation.
        field.text = stored && !stored->empty() ? *stored : record.pathdef;
        edit->setText(ToQString(field.text));
        m_fields.push_back(std::move(field));
        // The handler finds its field by index, which holds because each record adds exactly one
        // field in order. Connecting after setText and push_back means it runs only for later
        // changes, when the field is in the list.
        connect(edit, &QLineEdit::textChanged, this,
                [this, i](const QString& text) { m_fields[i].text = FromQString(text); });
    }
    registry.CloseKey();
    // The new fields are all hidden, so there is no earlier screen whose fields need hiding.
    m_prevScreen = -1;
    ScreenChanged();
}

void TPathInputBox::ScreenChanged()
{
    const int screen = m_host.CurScreen();
    for (TField& field : m_fields) {
        if (!field.edit) continue;
        // Testing the current screen first matters when both are the same: the fields are shown
        // and never reach the hiding branch.
        if (field.screen == screen) field.edit->show();
        else if (field.screen == m_prevScreen) field.edit->hide();
    }
    m_prevScreen = screen;
}

// Leaves the remembered screen alone, so a later ScreenChanged shows the fields again, even for
// the same screen.
void TPathInputBox::HidePathInputs(bool hide)
{
    const int screen = m_host.CurScreen();
    for (TField& field : m_fields)
        if (field.edit && field.screen == screen) field.edit->setVisible(!hide);
}

void TPathInputBox::GetInstallPath(std::string& path) const
{
    const int screen = m_host.CurScreen();
    for (const TField& field : m_fields) {
        if (field.screen != screen) continue;
        // Taken from the mirrored text, so it works without the widget. "C:\Data" becomes
        // "C:\Data\", and a path already ending in "\" is unchanged.
        path = field.text;
        // An emptied field names no folder; a lone "\" would name the drive's root.
        if (!path.empty() && path.back() != '\\') path += '\\';
        return;
    }
}

QLineEdit* TPathInputBox::Field(int index) const
{
    if (index < 0 || index >= FieldCount()) return nullptr;
    return m_fields[static_cast<std::size_t>(index)].edit.data();
}

int TPathInputBox::FieldScreen(int index) const
{
    if (index < 0 || index >= FieldCount()) return -1;
    return m_fields[static_cast<std::size_t>(index)].screen;
}

// A field receives the pointer moves over it in place of the window, so the host is told here,
// with a point outside its area. The event is not consumed, so the field still handles it for
// selecting text.
bool TPathInputBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove && qobject_cast<QLineEdit*>(watched))
        m_host.PointerMoved(QPoint(-1, -1));
    return QObject::eventFilter(watched, event);
}
