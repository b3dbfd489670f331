/*
 * Builds the font dialog and keeps its controls, the chosen values and the sample page in step. A
 * change in a control goes through a setter, which passes the value to the viewer and loads the
 * sample again; callers use the same setters to fill the dialog. Text colour, link colour and size
 * live in fields, while font name and background are read back from the selected rows of their
 * lists. The values in force when the dialog is shown are what Reset returns to, so they must be
 * set before showing. Backgrounds travel between colour and list text through the name table,
 * which also gives the grids their sixteen colours.
 */
#include "settings/font_dialog.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/color_ref.h"
#include "platform/html/html_viewer.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Four by four gives the sixteen cells CellColor can serve from the start of the table; a larger
// grid needs its clamp to 15 changed as well.
constexpr int kGridColumns = 4;
constexpr int kGridRows = 4;

struct RNamedColor {
    const char* Name;
    std::int32_t Value; // as the settings store it: red in the low byte
};

// The colour table's entries whose values are no system colours, in the table's order.
constexpr std::array<RNamedColor, 22> kNamedColors{{
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},   {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},   {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},      {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},   {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},  {"clCream", 0xF0FBFF},  {"clMedGray", 0xA4A0A0},
    {"clDefault", 0x20000000},  {"clNone", 0x1FFFFFFF},
}};

// The last two entries, 0x20000000 and 0x1FFFFFFF, lie above 0xFFFFFF and fail this test, so they
// are never matched by value nor turned into a colour.
bool HasOwnColor(const RNamedColor& entry) { return entry.Value >= 0 && entry.Value <= 0xFFFFFF; }

int FindCaseBlind(const QListWidget& list, const QString& text)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->text().compare(text, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

// The sample page; shown from memory, so it reads nothing.
std::string SamplePage()
{
    return "<center><h1>Заголовок</h1></center><ul>Нормальный текст<li><a href=NoWhere>Ссылка</a>"
           "<li><b>Жирный текст</b><li><i>Наклонный текст</i><li><code>Текст кода</code></ul> <hr>"_w;
}

// The size box lets any number be typed and brings it into its range when the typing ends.
class TSizeEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // Intermediate lets the typing go on, Invalid refuses the keystroke. The "1" that begins "12"
    // is below the minimum of 6, so numbers out of range must pass as Intermediate, or 12 could
    // not be typed; fixup settles them at the end.
    QValidator::State validate(QString& text, int& pos) const override
    {
        const QString digits = text.trimmed();
        if (digits.isEmpty()) return QValidator::Intermediate;
        // Four digits at most also keeps the conversion below well inside an int.
        if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
            return QValidator::Invalid;
        const int size = digits.toInt();
        if (size >= minimum() && size <= maximum()) return QSpinBox::validate(text, pos);
        return QValidator::Intermediate;
    }
    // Runs when the typing ends on text that is not yet acceptable. With the range 6 to 24, "3"
    // becomes "6" and "99" becomes "24"; an empty box goes back to the value it held before.
    void fixup(QString& text) const override
    {
        bool number = false;
        const int size = text.trimmed().toInt(&number);
        text = QString::number(number ? std::clamp(size, minimum(), maximum()) : value());
    }
};

} // namespace

QColor PageDefaultBackground() { return Qt::white; }

// The list is built once, on the first call, and lives until the program ends, so the reference
// may be kept.
const std::vector<std::string>& BackgroundNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const RNamedColor& entry : kNamedColors) out.emplace_back(entry.Name);
        return out;
    }();
    return names;
}

// The first table entry of the same value gives the name. A value outside the table, say 0x563412,
// is written as "$00563412", a form that BackgroundOfName reads back.
std::string BackgroundName(const QColor& color)
{
    const std::int32_t value = ToColorRef(color);
    for (const RNamedColor& entry : kNamedColors)
        if (HasOwnColor(entry) && entry.Value == value) return entry.Name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%08X", static_cast<unsigned>(value));
    return hex;
}

// Table names are compared without regard to case and come first; otherwise the name must be "$"
// with one to eight hexadecimal digits. "$FF" is gathered as 0xF, then 0xFF, which is red, since
// red sits in the low byte.
std::optional<QColor> BackgroundOfName(const std::string& name)
{
    for (const RNamedColor& entry : kNamedColors) {
        if (AsciiLower(name) != AsciiLower(entry.Name)) continue;
        return HasOwnColor(entry) ? FromColorRef(entry.Value) : PageDefaultBackground();
    }
    // Nine characters are the "$" and eight digits, just what fills 32 bits; a lone "$" and an
    // empty name are refused too.
    if (name.size() < 2 || name[0] != '$' || name.size() > 9) return std::nullopt;
    std::int32_t value = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // The shift is done unsigned, because eight digits may reach the sign bit. "$80000000"
        // comes out negative and is caught by the range test after the loop.
        value = static_cast<std::int32_t>((static_cast<unsigned>(value) << 4) | static_cast<unsigned>(digit));
    }
    // A system colour's value names no colour of its own either.
    if (value < 0 || value > 0xFFFFFF) return PageDefaultBackground();
    return FromColorRef(value);
}

TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent)
{
    // A plain widget takes no focus. Without this neither Tab nor a click would bring the arrow
    // keys and Space here.
    setFocusPolicy(Qt::StrongFocus);
}

// A cell number out of range is clamped, so -1 gives black and 16 gives white, the sixteenth
// entry.
QColor TColorGrid::CellColor(int cell)
{
    // The first sixteen entries of the colour table, the grid's own order.
    return FromColorRef(kNamedColors[static_cast<std::size_t>(std::clamp(cell, 0, 15))].Value);
}

// Cells are numbered row by row. In a grid of 96 by 64 a cell is 24 by 16, so cell 6 is column 2
// of row 1 and starts at (48, 16). Pixels left over by the whole-number division, at the right and
// the bottom, belong to no cell.
QRect TColorGrid::CellRect(int cell) const
{
    const int w = width() / kGridColumns;
    const int h = height() / kGridRows;
    return QRect((cell % kGridColumns) * w, (cell / kGridColumns) * h, w, h);
}

int TColorGrid::CellAt(QPoint point) const
{
    for (int cell = 0; cell < kGridColumns * kGridRows; ++cell)
        if (CellRect(cell).contains(point)) return cell;
    return -1;
}

void TColorGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int cell = 0; cell < kGridColumns * kGridRows; ++cell) {
        // The one-pixel inset leaves the outer edge of the cell free for the dotted focus frame
        // drawn last.
        const QRect r = CellRect(cell).adjusted(1, 1, -1, -1);
        painter.fillRect(r, CellColor(cell));
        painter.setPen(palette().color(QPalette::Mid));
        // A pen one pixel wide draws a rectangle one pixel larger than its size to the right and
        // below, so it is shrunk to stay on the filled area.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawRect(CellRect(m_focusCell).adjusted(0, 0, -1, -1));
    }
}

void TColorGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A press on the leftover strip beside the cells gives -1 and chooses nothing.
    if (const int cell = CellAt(event->position().toPoint()); cell >= 0) Choose(cell);
}

// The arrows move the focus cell alone and stop at the edges without wrapping: Right on cell 3
// stays on 3. The colour changes only with Space, so walking over the grid does not alter the
// sample.
void TColorGrid::keyPressEvent(QKeyEvent* event)
{
    int cell = m_focusCell;
    switch (event->key()) {
    case Qt::Key_Left: cell = cell % kGridColumns ? cell - 1 : cell; break;
    case Qt::Key_Right: cell = cell % kGridColumns < kGridColumns - 1 ? cell + 1 : cell; break;
    case Qt::Key_Up: cell = cell >= kGridColumns ? cell - kGridColumns : cell; break;
    case Qt::Key_Down: cell = cell + kGridColumns < kGridColumns * kGridRows ? cell + kGridColumns : cell; break;
    case Qt::Key_Space: Choose(m_focusCell); return;
    // The base class leaves an unused key unaccepted, so it travels on to the dialog, where Enter
    // and Escape have their meaning.
    default: QWidget::keyPressEvent(event); return;
    }
    m_focusCell = cell;
    update();
}

// The colour is stored before the signal goes out, because the dialog's handlers read it back
// through ForegroundColor. Choosing the same cell again signals again.
void TColorGrid::Choose(int cell)
{
    m_focusCell = cell;
    m_color = CellColor(cell);
    update();
    emit Change();
}

std::vector<std::string> TFontForm::ScreenFonts()
{
    std::vector<std::string> fonts;
    for (const QString& family : QFontDatabase::families()) fonts.push_back(FromQString(family));
    return fonts;
}

// The controls are filled before their signals are connected, so the filling does not run the
// setters. The connections and the start values come last, as they need the viewer and all the
// controls in place.
TFontForm::TFontForm(QWidget* parent, const std::vector<std::string>& fonts) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(ToQString("Шрифт"_w));
    setFont(QFont(QStringLiteral("Arial")));
    setFixedSize(315, 339);

    FontViewer = new THTMLViewer(this);
    FontViewer->setGeometry(8, 8, 193, 177);
    FontViewer->SetViewImages(false);
    FontViewer->setFrameStyle(QFrame::Box | QFrame::Plain);
    FontViewer->SetDefFontName("Times New Roman");
    FontViewer->SetDefPreFontName("Courier New");
    FontViewer->SetNoSelect(true);
    FontViewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FontViewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FontViewer->setFocusPolicy(Qt::NoFocus);
    // The sample's link leads nowhere.
    FontViewer->SetOnHotSpotClick([](const std::string&, const std::string&, bool& handled) { handled = true; });

    // The buddy gets the focus when the letter marked by "&" in the caption is pressed with Alt.
    const auto label = [this](const std::string& text, QWidget* buddy, int x, int y) {
        auto* l = new QLabel(ToQString(text), this);
        l->setGeometry(x, y, 99, 16);
        l->setBuddy(buddy);
    };

    FontSizeEdit = new TSizeEdit(this);
    FontSizeEdit->setRange(kMinSize, kMaxSize);
    FontSizeEdit->setValue(12);
    // A number typed outside the range is taken as the nearest size the box allows.
    FontSizeEdit->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    FontSizeEdit->setGeometry(208, 24, 99, 22);
    label("&Размер"_w, FontSizeEdit, 208, 8);

    FontColorGrid = new TColorGrid(this);
    FontColorGrid->setGeometry(208, 70, 96, 64);
    label("Цвет &текста"_w, FontColorGrid, 208, 54);

    HotSpotColorGrid = new TColorGrid(this);
    HotSpotColorGrid->setGeometry(208, 156, 96, 64);
    label("Цвет &ссылки"_w, HotSpotColorGrid, 208, 140);

    FontListBox = new QListWidget(this);
    FontListBox->setGeometry(8, 208, 193, 94);
    std::vector<QString> names;
    for (const std::string& font : fonts) names.push_back(ToQString(font));
    // Sorted without regard to case; names that differ in case alone keep the order they were
    // given in.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& name : names) FontListBox->addItem(name);
    label("&Шрифт"_w, FontListBox, 8, 192);

    BackListBox = new QListWidget(this);
    BackListBox->setGeometry(208, 242, 99, 60);
    for (const std::string& name : BackgroundNames()) BackListBox->addItem(ToQString(name));
    label("&Цвет фона"_w, BackListBox, 208, 226);

    OKButton = new QPushButton(ToQString("O&K"_w), this);
    OKButton->setGeometry(8, 310, 75, 23);
    OKButton->setDefault(true);
    Cancel = new QPushButton(ToQString("Отмена"_w), this);
    Cancel->setGeometry(88, 310, 75, 23);
    ResetButton = new QPushButton(ToQString("&Сброс"_w), this);
    ResetButton->setGeometry(232, 310, 75, 23);
    // Enter in a box takes the dialog's default button, never one that happens to have the focus.
    for (QPushButton* button : {OKButton, Cancel, ResetButton}) button->setAutoDefault(false);
    OKButton->setDefault(true);

    // Each call places its second widget right after its first, so the pairs must form one chain
    // in this order.
    setTabOrder(FontListBox, FontSizeEdit);
    setTabOrder(FontSizeEdit, FontColorGrid);
    setTabOrder(FontColorGrid, HotSpotColorGrid);
    setTabOrder(HotSpotColorGrid, BackListBox);
    setTabOrder(BackListBox, OKButton);
    setTabOrder(OKButton, Cancel);
    setTabOrder(Cancel, ResetButton);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
    // A click or a key that moves the selection; the lists' own focus handling only moves the
    // current row, which chooses nothing.
    connect(FontListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (const QList<QListWidgetItem*> items = FontListBox->selectedItems(); !items.isEmpty())
            SetFontName(FromQString(items.first()->text()));
    });
    connect(BackListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (const QList<QListWidgetItem*> items = BackListBox->selectedItems(); !items.isEmpty())
            SelectBackgroundName(FromQString(items.first()->text()));
    });
    connect(FontSizeEdit, &QSpinBox::valueChanged, this, [this](int size) { SetFontSize(size); });
    connect(FontColorGrid, &TColorGrid::Change, this, [this] { SetFontColor(FontColorGrid->ForegroundColor()); });
    connect(HotSpotColorGrid, &TColorGrid::Change, this,
            [this] { SetLinkColor(HotSpotColorGrid->ForegroundColor()); });

    // The viewer's own defaults are the start values, so both colour fields hold something usable
    // even when no setter is called before the dialog is shown.
    FontColor = FontViewer->DefFontColor();
    LinkColor = FontViewer->DefHotSpotColor();
    FontViewer->SetDefFontSize(FontSize);
    Redraw();
}

TFontForm::~TFontForm() = default;

// A new default of the viewer is brought into view by loading the whole sample again, so the
// setters call this after changing one.
void TFontForm::Redraw() { FontViewer->LoadFromString(SamplePage()); }

// A name missing from the list selects the "Arial" row, or no row when that is missing too. The
// sample is still given the name asked for, while GetFontName answers from the list.
void TFontForm::SetFontName(const std::string& name)
{
    int row = FindCaseBlind(*FontListBox, ToQString(name));
    if (row < 0) row = FindCaseBlind(*FontListBox, QStringLiteral("Arial"));
    {
        // Without the block the selection signal would call this setter again from inside itself.
        const QSignalBlocker block(FontListBox);
        FontListBox->setCurrentRow(row);
        if (row < 0) FontListBox->clearSelection();
    }
    FontViewer->SetDefFontName(name);
    Redraw();
}

// A current row alone is not a choice, as focus handling can move it without selecting; such a
// row, or none, yields "Arial".
std::string TFontForm::GetFontName() const
{
    const QListWidgetItem* item = FontListBox->currentItem();
    return item && item->isSelected() ? FromQString(item->text()) : std::string("Arial");
}

// The colour need not be one of the sixteen in the grid, which is not told of it; the field is
// what RunFontForm reads back.
void TFontForm::SetFontColor(const QColor& color)
{
    FontColor = color;
    FontViewer->SetDefFontColor(color);
    Redraw();
}

void TFontForm::SetLinkColor(const QColor& color)
{
    LinkColor = color;
    FontViewer->SetDefHotSpotColor(color);
    Redraw();
}

// A size of 40 becomes 24 and one of 3 becomes 6. The box is set with its signals blocked, since
// its valueChanged leads back here.
void TFontForm::SetFontSize(int size)
{
    FontSize = std::clamp(size, kMinSize, kMaxSize);
    {
        const QSignalBlocker block(FontSizeEdit);
        FontSizeEdit->setValue(FontSize);
    }
    FontViewer->SetDefFontSize(FontSize);
    Redraw();
}

void TFontForm::SetBackground(const QColor& color) { SelectBackgroundName(BackgroundName(color)); }

// A name not yet listed, such as "$00563412", is added as the last row and stays there, so asking
// for it again finds that row. Text that names no colour shows the default background in the
// sample.
void TFontForm::SelectBackgroundName(const std::string& name)
{
    int row = FindCaseBlind(*BackListBox, ToQString(name));
    if (row < 0) {
        BackListBox->addItem(ToQString(name));
        row = BackListBox->count() - 1;
    }
    {
        const QSignalBlocker block(BackListBox);
        BackListBox->setCurrentRow(row);
    }
    FontViewer->SetDefBackground(BackgroundOfName(name).value_or(PageDefaultBackground()));
    Redraw();
}

// The background has no field of its own; the selected row's text is turned into a colour.
// "clDefault" and "clNone" therefore come back as white, and no selection as the button colour of
// the application's palette.
QColor TFontForm::GetBackground() const
{
    const QListWidgetItem* item = BackListBox->currentItem();
    if (!item || !item->isSelected()) return QApplication::palette().color(QPalette::Button);
    return BackgroundOfName(FromQString(item->text())).value_or(QApplication::palette().color(QPalette::Button));
}

// Takes the values Reset returns to; font and background are read through their getters, so they
// are what the lists show, not what was passed in.
void TFontForm::showEvent(QShowEvent* event)
{
    StartFontName = GetFontName();
    StartFontColor = FontColor;
    StartLinkColor = LinkColor;
    StartBackground = GetBackground();
    StartFontSize = FontSize;
    QDialog::showEvent(event);
}

// Goes through the setters so that controls, fields and sample change together; the dialog stays
// open.
void TFontForm::ResetButtonClick()
{
    SetFontName(StartFontName);
    SetFontSize(StartFontSize);
    SetFontColor(StartFontColor);
    SetLinkColor(StartLinkColor);
    SetBackground(StartBackground);
}

// On Cancel the caller's variables are left untouched. On OK they may differ even if the user
// changed nothing: a size of 40 comes back as 24, and a font missing from the list as "Arial".
bool RunFontForm(QWidget* parent, std::string& name, QColor& color, int& size, QColor& link, QColor& background)
{
    TFontForm form(parent);
    form.SetFontName(name);
    form.SetFontColor(color);
    form.SetFontSize(size);
    form.SetLinkColor(link);
    form.SetBackground(background);
    if (form.exec() != QDialog::Accepted) return false;
    name = form.GetFontName();
    color = form.FontColor;
    size = form.FontSize;
    link = form.LinkColor;
    background = form.GetBackground();
    return true;
}
