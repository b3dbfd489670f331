// The controls of the print preview, built in code: the tool bar's drawn pictures, the window's
// layout, hints and captions, and what the tool bar's buttons and its menu do.

#include "preview_form.h"

#include "components/components.h"
#include "components/main_window.h"
#include "print/flow_layout.h"
#include "print/go_page_form.h"
#include "print/preview_text.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using preview::Text;

namespace {

// The pictures of the tool bar: grey at rest, coloured under the pointer.
enum class TGlyph { Print, Orientation, First, Prev, Next, Last, GoTo, FitPage, FitWidth, Restore, ZoomPrint, Zoom,
                    Hand, One, Two, Help, Close };

// The outline is drawn with the painter's current pen, so it follows the ink. The white brush
// stays set afterwards: a caller that needs another fill for its next shape has to set it after
// this call, as the Print picture does.
void DrawSheet(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// The handle starts at 0.7 of the radius on both axes, which lies about on the rim at 45 degrees.
// For the Zoom picture, with centre 6.5 and radius 5, it runs from (10, 10) to (14.5, 14.5) and so
// stays inside the 16 pixels.
void DrawLens(QPainter& p, const QPointF& centre, double radius)
{
    // Partly transparent, so that the sheet under the lens in the ZoomPrint picture still shows
    // through.
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(centre, radius, radius);
    const QPointF handle = centre + QPointF(radius * 0.7, radius * 0.7);
    // A copy of the current pen keeps the ink colour and changes the width alone; save and restore
    // give the thin pen back to whatever is drawn next.
    QPen pen = p.pen();
    pen.setWidthF(2.5);
    p.save();
    p.setPen(pen);
    p.drawLine(handle, handle + QPointF(radius * 0.9, radius * 0.9));
    p.restore();
}

// x is the left edge whichever way the triangle points; it is 6 wide and runs from 3 to 13 in
// height. With x = 5 the right-pointing one has its tip at (11, 8), which leaves room for the bar
// of Last at 12.5.
void DrawTriangle(QPainter& p, bool right, double x)
{
    QPolygonF triangle;
    if (right)
        triangle << QPointF(x, 3) << QPointF(x + 6, 8) << QPointF(x, 13);
    else
        triangle << QPointF(x + 6, 3) << QPointF(x, 8) << QPointF(x + 6, 13);
    // Filled with the pen's own colour, so the triangle changes with the ink when the picture is
    // the hot one.
    p.setBrush(p.pen().color());
    p.drawPolygon(triangle);
}

// All coordinates below are pixels of a 16 by 16 picture. Both states go through the same drawing
// and differ in colours alone, so the picture does not shift when the pointer comes over the
// button.
QPixmap GlyphPixmap(TGlyph glyph, bool hot)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents; without the fill, whatever was in its memory would show
    // around the drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = hot ? QColor(0, 70, 160) : QColor(90, 90, 90);
    p.setPen(QPen(ink, 1.2));
    // Used by the pictures that are a character: 1, 2 and the question mark.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    switch (glyph) {
    case TGlyph::Print:
        // Back to front: the sheet going in, the printer's body over its lower edge, then the
        // printed sheet over the body. Another order would hide the wrong edges.
        DrawSheet(p, QRectF(4.5, 1.5, 7, 5));
        p.setBrush(hot ? QColor(200, 220, 255) : QColor(210, 210, 210));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        DrawSheet(p, QRectF(4.5, 10.5, 7, 4));
        break;
    case TGlyph::Orientation:
        DrawSheet(p, QRectF(1.5, 4.5, 13, 9));
        p.drawLine(QPointF(4, 2), QPointF(12, 2));
        break;
    case TGlyph::First:
        p.drawLine(QPointF(3.5, 3), QPointF(3.5, 13));
        DrawTriangle(p, false, 5);
        break;
    case TGlyph::Prev:
        DrawTriangle(p, false, 5);
        break;
    case TGlyph::Next:
        DrawTriangle(p, true, 5);
        break;
    case TGlyph::Last:
        DrawTriangle(p, true, 5);
        p.drawLine(QPointF(12.5, 3), QPointF(12.5, 13));
        break;
    case TGlyph::GoTo:
        // The sheet comes first, because the arrow crosses its left edge at 6.5 and ends inside it
        // at 9.
        DrawSheet(p, QRectF(6.5, 1.5, 8, 13));
        p.drawLine(QPointF(1, 8), QPointF(9, 8));
        p.drawLine(QPointF(6, 5), QPointF(9, 8));
        p.drawLine(QPointF(6, 11), QPointF(9, 8));
        break;
    case TGlyph::FitPage:
        p.drawRect(QRectF(0.5, 0.5, 15, 15));
        DrawSheet(p, QRectF(4.5, 2.5, 7, 11));
        break;
    case TGlyph::FitWidth:
        DrawSheet(p, QRectF(2.5, 1.5, 11, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        p.drawLine(QPointF(3, 8), QPointF(5.5, 5.5));
        p.drawLine(QPointF(3, 8), QPointF(5.5, 10.5));
        p.drawLine(QPointF(13, 8), QPointF(10.5, 5.5));
        p.drawLine(QPointF(13, 8), QPointF(10.5, 10.5));
        break;
    case TGlyph::Restore:
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at the top (90) and spans 270 degrees through the left and the bottom, so
        // the upper right quarter stays open for the arrow head.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
        DrawTriangle(p, true, 7);
        break;
    case TGlyph::ZoomPrint:
        DrawSheet(p, QRectF(8.5, 0.5, 7, 9));
        DrawLens(p, QPointF(6, 6), 4.5);
        break;
    case TGlyph::Zoom:
        DrawLens(p, QPointF(6.5, 6.5), 5);
        break;
    case TGlyph::Hand: {
        p.setBrush(hot ? QColor(255, 225, 190) : QColor(235, 235, 235));
        QPainterPath hand;
        hand.addRoundedRect(QRectF(3.5, 7.5, 9, 7.5), 2.5, 2.5);
        // The fingers stand 2.3 apart, at 3.5, 5.8, 8.1 and 10.4, and the two outer ones start 1.5
        // lower. All are 7 high, so they end at 9 or 10.5, well inside the palm that begins at
        // 7.5.
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRect(QRectF(3.5 + finger * 2.3, 2 + (finger == 0 || finger == 3 ? 1.5 : 0), 2.2, 7), 1, 1);
        // Merged into one outline: otherwise the edges inside the palm would be drawn too, and the
        // path's odd-even fill would leave the overlaps of palm and fingers empty.
        p.drawPath(hand.simplified());
        break;
    }
    case TGlyph::One:
    case TGlyph::Two:
    case TGlyph::Help:
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter,
                   glyph == TGlyph::One ? QStringLiteral("1") : glyph == TGlyph::Two ? QStringLiteral("2")
                                                                                     : QStringLiteral("?"));
        break;
    case TGlyph::Close:
        // Replaces the common pen: a thicker stroke, and red instead of blue while hot.
        p.setPen(QPen(hot ? QColor(190, 0, 0) : ink, 2));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    return pixmap;
}

// Active is the state in which a tool button with auto-raise draws its icon under the pointer, so
// the hot picture depends on the setAutoRaise call in BuildControls.
QIcon GlyphIcon(TGlyph glyph)
{
    QIcon icon;
    icon.addPixmap(GlyphPixmap(glyph, false), QIcon::Normal);
    icon.addPixmap(GlyphPixmap(glyph, true), QIcon::Active);
    return icon;
}

} // namespace

// Runs first in the constructor, which then uses ZoomBox, the tool buttons and PrintBackground.
// Hints and captions are not set here: SetHintsAndCaptions adds them once the first layout has
// succeeded. The controls get a Qt parent, which deletes them with the window.
void TPreviewForm::BuildControls()
{
    setWindowTitle(Text("Предварительный просмотр"));
    resize(634, 453);
    // Tahoma where it is installed, else a face of its width.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
    // Replaces the flags a dialog gets by default, so that the preview can be minimized and
    // maximized like an ordinary window.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    MainToolbar = new QWidget(this);
    // Makes the bar emit customContextMenuRequested on a right click, which is connected below to
    // open PopupMenu1.
    MainToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* bar = new TFlowLayout(MainToolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    // The button takes its icon, text, tips and check state from its default action, and the
    // handlers below are connected to that action. Code that changes a button's state should
    // therefore go through defaultAction(). The button also joins m_buttons, which
    // CapionsShowClick and the event filter loop below go through.
    auto addButton = [this, bar](TGlyph glyph, bool checkable = false) {
        auto* action = new QAction(GlyphIcon(glyph), QString(), this);
        action->setCheckable(checkable);
        auto* button = new QToolButton(MainToolbar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The size for a bare icon; CapionsShowClick lifts it for captions and sets the same 23 by
        // 22 again, so the two places must agree.
        button->setFixedSize(23, 22);
        bar->addWidget(button);
        m_buttons.push_back(button);
        return button;
    };
    // Separators stay out of m_buttons, so switching the captions leaves their size alone.
    auto addSeparator = [this, bar] {
        auto* line = new QFrame(MainToolbar);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setFixedSize(6, 22);
        bar->addWidget(line);
    };
    PrintBut = addButton(TGlyph::Print);
    addSeparator();
    PageOrientationBut = addButton(TGlyph::Orientation, true);
    addSeparator();
    FirstPageBut = addButton(TGlyph::First);
    PrevPageBut = addButton(TGlyph::Prev);
    NextPageBut = addButton(TGlyph::Next);
    LastPageBut = addButton(TGlyph::Last);
    GoToPageBut = addButton(TGlyph::GoTo);
    addSeparator();
    ZoomBox = new QComboBox(MainToolbar);
    ZoomBox->setMaxVisibleItems(12);
    // The order of the rows matters: the button handlers select them by index, 0 for the whole
    // page, 1 for the page width and 2 for manual. The percentages start at index 3, so a row
    // added before them would shift what the handlers choose.
    for (const char* row : {"Страница целиком", "По ширине страницы", "Вручную", "25%", "50%", "75%", "100%", "125%",
                            "150%", "200%", "300%", "400%"})
        ZoomBox->addItem(Text(row));
    bar->addWidget(ZoomBox);
    addSeparator();
    FitPageBut = addButton(TGlyph::FitPage, true);
    FitWidthBut = addButton(TGlyph::FitWidth, true);
    addSeparator();
    RestoreStartPrintZoomBut = addButton(TGlyph::Restore);
    ZoomCursorPrintBut = addButton(TGlyph::ZoomPrint, true);
    ZoomCursorBut = addButton(TGlyph::Zoom, true);
    HandCursorBut = addButton(TGlyph::Hand, true);
    // The group lets one of the three pointer tools be checked at a time. The fit buttons and the
    // one-sheet and two-sheet buttons have no such group: their click handlers set and clear the
    // marks themselves.
    m_tools = new QActionGroup(this);
    m_tools->setExclusive(true);
    for (QToolButton* tool : {ZoomCursorPrintBut, ZoomCursorBut, HandCursorBut}) m_tools->addAction(tool->defaultAction());
    addSeparator();
    OnePageBut = addButton(TGlyph::One, true);
    TwoPageBut = addButton(TGlyph::Two, true);
    OnePageBut->defaultAction()->setShortcut(QKeySequence(Qt::ALT | Qt::Key_1));
    TwoPageBut->defaultAction()->setShortcut(QKeySequence(Qt::ALT | Qt::Key_2));
    addSeparator();
    HelpBut = addButton(TGlyph::Help);
    addSeparator();
    CloseBut = addButton(TGlyph::Close);

    ScrollBox = new QScrollArea(this);
    // The panel keeps the size it is given instead of being stretched to the viewport; a panel
    // larger than the viewport is what brings up the scroll bars.
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget below hands it over to the scroll area.
    ContainPanel = new QWidget;
    ContainPanel->setAutoFillBackground(true);
    QPalette shadow = ContainPanel->palette();
    shadow.setColor(QPalette::Window, palette().color(QPalette::Dark));
    ContainPanel->setPalette(shadow);
    ScrollBox->setWidget(ContainPanel);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    // A sheet is two widgets: the white paper, and a box on it that shows the page. Mouse tracking
    // makes the box report moves with no button held, and the event filter sends its painting and
    // mouse events to the window's eventFilter.
    auto makeSheet = [&](QWidget*& panel, QWidget*& box) {
        panel = new QWidget(ContainPanel);
        panel->setAutoFillBackground(true);
        panel->setPalette(white);
        box = new QWidget(panel);
        box->setMouseTracking(true);
        box->installEventFilter(this);
    };
    makeSheet(PagePanel, PB1);
    makeSheet(PagePanel2, PB2);
    PagePanel2->hide();

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // The first three panels have these widths fixed; the last takes its width as a minimum and,
    // with stretch 1, the rest of the bar, since hint texts vary in length.
    const int widths[4] = {125, 150, 150, 50};
    const char* texts[4] = {"Номера страниц", "Масштаб просмотра", "Масштаб печати", "Подсказки"};
    for (int panel = 0; panel < 4; ++panel) {
        m_panels[panel] = new QLabel(Text(texts[panel]), StatusBar);
        m_panels[panel]->setFrameShape(QFrame::Panel);
        m_panels[panel]->setFrameShadow(QFrame::Sunken);
        if (panel < 3)
            m_panels[panel]->setFixedWidth(widths[panel]);
        else
            m_panels[panel]->setMinimumWidth(widths[panel]);
        StatusBar->addWidget(m_panels[panel], panel == 3 ? 1 : 0);
    }
    m_panels[0]->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MainToolbar);
    layout->addWidget(ScrollBox, 1);
    layout->addWidget(StatusBar);

    PopupMenu1 = new QMenu(this);
    QMenu* numbers = PopupMenu1->addMenu(Text("Номера страниц"));
    // An action group is exclusive by default, so checking one of the two items clears the other.
    auto* numberGroup = new QActionGroup(this);
    PageNumberFormat_strN = numbers->addAction(Text("Выводить"));
    PageNumberFormat_none = numbers->addAction(Text("Не выводить"));
    for (QAction* item : {PageNumberFormat_strN, PageNumberFormat_none}) {
        item->setCheckable(true);
        numberGroup->addAction(item);
    }
    PageNumberFormat_strN->setChecked(true);
    CapionsShow = PopupMenu1->addAction(Text("Подписи  к кнопкам"));
    CapionsShow->setCheckable(true);
    PrintBackground = PopupMenu1->addAction(Text("Печатать фон"));
    PrintBackground->setCheckable(true);
    // Set before the constructor copies this mark into m_printBackground, so the background is
    // printed until the user turns it off.
    PrintBackground->setChecked(true);
    connect(MainToolbar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { PopupMenu1->popup(MainToolbar->mapToGlobal(point)); });

    // The handlers hang on triggered and activated, which setChecked and setCurrentIndex do not
    // emit. They can therefore change marks and rows from code without setting each other off.
    connect(PrintBut->defaultAction(), &QAction::triggered, this, [this] { PrintButClick(); });
    connect(PageOrientationBut->defaultAction(), &QAction::triggered, this, [this] { PageOrientationButClick(); });
    // Pages are counted from zero here: with 5 pages, Last asks for page 4.
    connect(FirstPageBut->defaultAction(), &QAction::triggered, this, [this] { ShowPageAndUpdate(0); });
    connect(PrevPageBut->defaultAction(), &QAction::triggered, this, [this] { ShowPageAndUpdate(FCurPage - 1); });
    connect(NextPageBut->defaultAction(), &QAction::triggered, this, [this] { ShowPageAndUpdate(FCurPage + 1); });
    connect(LastPageBut->defaultAction(), &QAction::triggered, this, [this] { ShowPageAndUpdate(PageCount() - 1); });
    connect(GoToPageBut->defaultAction(), &QAction::triggered, this, [this] { GoToPageButClick(); });
    connect(ZoomBox, &QComboBox::activated, this, [this] {
        FormResize();
        FormResize();
    });
    connect(FitPageBut->defaultAction(), &QAction::triggered, this, [this] { FitPageButClick(); });
    connect(FitWidthBut->defaultAction(), &QAction::triggered, this, [this] { FitWidthButClick(); });
    connect(RestoreStartPrintZoomBut->defaultAction(), &QAction::triggered, this,
            [this] { RestoreStartPrintZoomButClick(); });
    for (QToolButton* tool : {ZoomCursorPrintBut, ZoomCursorBut, HandCursorBut})
        connect(tool->defaultAction(), &QAction::triggered, this, [this, tool] { SelectTool(tool, true); });
    connect(OnePageBut->defaultAction(), &QAction::triggered, this, [this] { OnePageButClick(); });
    connect(TwoPageBut->defaultAction(), &QAction::triggered, this, [this] { TwoPageButClick(); });
    connect(HelpBut->defaultAction(), &QAction::triggered, this, [this] { HelpButClick(); });
    connect(CloseBut->defaultAction(), &QAction::triggered, this, [this] { close(); });
    connect(PrintBackground, &QAction::triggered, this, [this] { PrintBackgroundClick(); });
    connect(PageNumberFormat_strN, &QAction::triggered, this, [this] { PageNumberFormatClick(true); });
    connect(PageNumberFormat_none, &QAction::triggered, this, [this] { PageNumberFormatClick(false); });
    connect(CapionsShow, &QAction::triggered, this, [this] { CapionsShowClick(); });

    // The pointer over the frame of the sheets gets the ordinary cursor back.
    for (QWidget* widget : std::initializer_list<QWidget*>{MainToolbar, ScrollBox, ScrollBox->viewport(), ContainPanel,
                                                           StatusBar, ZoomBox})
        widget->installEventFilter(this);
    // Comes after the last addButton, when m_buttons is complete.
    for (QToolButton* button : m_buttons) button->installEventFilter(this);
}

// The hint becomes both the tool tip and the status tip, which eventFilter shows while the pointer
// is over the control. The caption becomes the action's text, visible once CapionsShowClick puts
// text under the icons.
void TPreviewForm::SetHintsAndCaptions()
{
    struct RHint {
        QWidget* control;
        const char* hint;
        // Null where there is no fixed caption: the orientation button gets its own in
        // CapionsShowClick, and the zoom box is not a button.
        const char* caption;
    };
    const RHint hints[] = {
        {PrintBut, "Печать", "Печать"},
        {PageOrientationBut, "Ориентация листа", nullptr},
        {FirstPageBut, "На первую страницу", "Первая станица"},
        {PrevPageBut, "На предыдущую страницу", "Предыдущая страница"},
        {NextPageBut, "На следующую страницу", "Следующая страница"},
        {LastPageBut, "На последнюю страницу", "Последняя страница"},
        {GoToPageBut, "Переход на страницу", "Переход на страницу"},
        {ZoomBox, "Выбор масштаба отображения документа", nullptr},
        {FitPageBut, "Лист целиком", "Лист целиком"},
        {FitWidthBut, "По ширине", "По ширине"},
        {RestoreStartPrintZoomBut, "Восстановить исходный масштаб печати", "Восстановить масштаб"},
        {ZoomCursorPrintBut, "Увеличение/уменьшение масштаба печати", "Масштаб печати"},
        {ZoomCursorBut, "Увеличение/уменьшение масштаба просмотра", "Масштаб просмотра"},
        {HandCursorBut, "Перемещение", "Перемещение"},
        {OnePageBut, "Один лист на странице", "Один лист"},
        {TwoPageBut, "Два листа на странице", "Два листа"},
        {HelpBut, "Помощь", "Помощь"},
        {CloseBut, "Завершить просмотр", "Выход"},
    };
    for (const RHint& hint : hints) {
        if (auto* button = qobject_cast<QToolButton*>(hint.control)) {
            // The action needs the tips as well as the button: a tool button copies them from its
            // default action whenever that action changes, and would otherwise lose them at the
            // next check or text change.
            button->defaultAction()->setToolTip(Text(hint.hint));
            button->defaultAction()->setStatusTip(Text(hint.hint));
            button->defaultAction()->setText(hint.caption ? Text(hint.caption) : QString());
        }
        // Reaches the zoom box too, which has no action.
        hint.control->setToolTip(Text(hint.hint));
        hint.control->setStatusTip(Text(hint.hint));
    }
    const QString sheetHint =
        Text("Просмотр страницы. Используйте правую/левую кнопку мыши для уменьшения/увеличения.");
    for (QWidget* box : {PB1, PB2}) {
        box->setToolTip(sheetHint);
        box->setStatusTip(sheetHint);
    }
}

// A click on a checkable button has already flipped its mark, so a second click would leave it
// raised. Setting the mark here keeps the button down while the whole-page row is selected.
void TPreviewForm::FitPageButClick()
{
    FitPageBut->defaultAction()->setChecked(true);
    FitWidthBut->defaultAction()->setChecked(false);
    TwoPageBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(0);
    FormResize();
    FormResize();
}

// Like FitPageButClick, with row 1, the page width.
void TPreviewForm::FitWidthButClick()
{
    FitWidthBut->defaultAction()->setChecked(true);
    FitPageBut->defaultAction()->setChecked(false);
    TwoPageBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(1);
    FormResize();
    FormResize();
}

// One sheet also means the whole page: row 0 is selected, and the width mark is cleared because it
// no longer matches the row.
void TPreviewForm::OnePageButClick()
{
    TwoPageBut->defaultAction()->setChecked(false);
    OnePageBut->defaultAction()->setChecked(true);
    FitWidthBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(0);
    FormResize();
}

// Selects the manual row and lays out under the old marks first; the last FormResize then runs
// with the two-sheet mark set. Keep this order when changing the marks.
void TPreviewForm::TwoPageButClick()
{
    ZoomBox->setCurrentIndex(2);
    FormResize();
    FormResize();
    FitPageBut->defaultAction()->setChecked(false);
    FitWidthBut->defaultAction()->setChecked(false);
    TwoPageBut->defaultAction()->setChecked(true);
    OnePageBut->defaultAction()->setChecked(false);
    FormResize();
}

void TPreviewForm::PageOrientationButClick()
{
    FPrinter->SetPageOrientation(PageOrientationBut->isChecked() ? TPageOrientation::poLandscape
                                                                 : TPageOrientation::poPortrait);
    // The mark is read back from the printer rather than left as clicked, so the button shows the
    // orientation the printer really has.
    PageOrientationBut->defaultAction()->setChecked(FPrinter->PageOrientation() == TPageOrientation::poLandscape);
    ReformatAndShow();
}

void TPreviewForm::PrintBackgroundClick()
{
    m_printBackground = PrintBackground->isChecked();
    ReformatAndShow();
}

void TPreviewForm::PageNumberFormatClick(bool numbers)
{
    FPrinter->FPrintPageNumbers = numbers;
    Reformat(true);
    // The new layout can have a different number of pages, so the current one is brought back into
    // range before it is shown.
    SetCurrentPage(ClampPage(FCurPage));
    FormResize();
}

// FStartPrintZoom is the zoom the constructor settled on: 1, or less for a picture that had to be
// shrunk. Returning to it therefore does not always mean 100 percent.
void TPreviewForm::RestoreStartPrintZoomButClick()
{
    FPrintZoom = FStartPrintZoom;
    Reformat(true);
    FormResize();
    ShowPageAndUpdate(FCurPage);
}

void TPreviewForm::CapionsShowClick()
{
    const bool on = CapionsShow->isChecked();
    for (QToolButton* button : m_buttons) {
        button->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        if (on) {
            // setFixedSize had set both the minimum and the maximum, so both have to be released
            // before a button can grow to its caption.
            button->setMinimumSize(0, 0);
            button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            button->setFixedSize(23, 22);
        }
    }
    PageOrientationBut->defaultAction()->setText(on ? Text("Ориентация листа") : QString());
    // Must follow the loop, which has just released this button's width. Turning the captions off
    // needs no counterpart, since the loop sets the full fixed size again.
    if (on) PageOrientationBut->setFixedWidth(125);
    // Without captions this is the minimum the constructor sets, 250 by 300.
    setMinimumSize(on ? QSize(300, 600) : QSize(250, 300));
    FormResize();
}

// Does nothing when the preview has no main window or that window has no Standard component.
void TPreviewForm::HelpButClick()
{
    if (!m_window) return;
    if (IStandardWindow* standard = m_window->WindowComponents().Standard.get()) standard->ShowHelpTopic("Topic18");
}

void TPreviewForm::GoToPageButClick()
{
    const int count = PageCount();
    TGoPageForm form(this);
    form.PageNum->SetMaxValue(count);
    // The user sees pages counted from 1 while FCurPage counts from 0; the subtraction below turns
    // the answer back.
    form.PageNum->SetValue(FCurPage + 1);
    if (form.exec() != QDialog::Accepted) return;
    const int number = form.PageNum->Value();
    // Of 5 pages, a typed 3 gives index 2, a 7 gives 4, the last page, and a 0 gives 0, the first.
    int index = number - 1;
    if (number > count)
        index = count - 1;
    else if (number < 1)
        index = 0;
    ShowPageAndUpdate(index);
}
