#include "preview_form.h"

#include "components/components.h"
#include "components/main_window.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "platform/html/page_layout.h"
#include "platform/instance_bus.h"
#include "print/flow_layout.h"
#include "print/go_page_form.h"
#include "print/print_status_form.h"
#include "print/printing.h"
#include "viewer/html_frame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

RPrinterSource& Source()
{
    static RPrinterSource source;
    return source;
}

// A PDF file is a printer wherever Qt can write one, so most desktops without a printer still
// reach the preview and its file.
bool PdfPrinterAvailable()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    return printer.isValid();
}

bool PrinterInstalled()
{
    if (Source().Installed) return Source().Installed();
    return TMetaFilePrinter::SystemPrinterAvailable() || PdfPrinterAvailable();
}

std::unique_ptr<TMetaFilePrinter> MakeRecorder()
{
    if (Source().MakeRecorder) return Source().MakeRecorder();
    return std::make_unique<TMetaFilePrinter>(TMetaFilePrinter::SystemPrinterAvailable() ? TPrinterChoice::pcSystemIfAny
                                                                                         : TPrinterChoice::pcPdfFile);
}

// The captions of the tables below, written in UTF-8 like every text of the system.
QString Text(const char* utf8) { return ToQString(Utf8ToCp1251(utf8).value_or(std::string())); }

// The pictures of the tool bar: grey at rest, coloured under the pointer.
enum class TGlyph { Print, Orientation, First, Prev, Next, Last, GoTo, FitPage, FitWidth, Restore, ZoomPrint, Zoom,
                    Hand, One, Two, Help, Close };

void DrawSheet(QPainter& p, const QRectF& r)
{
    p.setBrush(Qt::white);
    p.drawRect(r);
}

void DrawLens(QPainter& p, const QPointF& centre, double radius)
{
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(centre, radius, radius);
    const QPointF handle = centre + QPointF(radius * 0.7, radius * 0.7);
    QPen pen = p.pen();
    pen.setWidthF(2.5);
    p.save();
    p.setPen(pen);
    p.drawLine(handle, handle + QPointF(radius * 0.9, radius * 0.9));
    p.restore();
}

void DrawTriangle(QPainter& p, bool right, double x)
{
    QPolygonF triangle;
    if (right)
        triangle << QPointF(x, 3) << QPointF(x + 6, 8) << QPointF(x, 13);
    else
        triangle << QPointF(x + 6, 3) << QPointF(x, 8) << QPointF(x + 6, 13);
    p.setBrush(p.pen().color());
    p.drawPolygon(triangle);
}

QPixmap GlyphPixmap(TGlyph glyph, bool hot)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = hot ? QColor(0, 70, 160) : QColor(90, 90, 90);
    p.setPen(QPen(ink, 1.2));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    switch (glyph) {
    case TGlyph::Print:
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
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRect(QRectF(3.5 + finger * 2.3, 2 + (finger == 0 || finger == 3 ? 1.5 : 0), 2.2, 7), 1, 1);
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
        p.setPen(QPen(hot ? QColor(190, 0, 0) : ink, 2));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    }
    return pixmap;
}

QIcon GlyphIcon(TGlyph glyph)
{
    QIcon icon;
    icon.addPixmap(GlyphPixmap(glyph, false), QIcon::Normal);
    icon.addPixmap(GlyphPixmap(glyph, true), QIcon::Active);
    return icon;
}

QCursor ZoomCursor(int sign)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 2));
    if (sign != 0) p.drawLine(QPointF(7, 11), QPointF(15, 11));
    if (sign > 0) p.drawLine(QPointF(11, 7), QPointF(11, 15));
    return QCursor(pixmap, 11, 11);
}

// " Масштаб ...: 1 234%": whole numbers with the thousands grouped.
QString ZoomText(const char* label, double zoom)
{
    return Text(label) + QLocale(QLocale::Russian).toString(qRound64(zoom * 100)) + QStringLiteral("%");
}

} // namespace

QCursor PreviewCursor(int number)
{
    switch (number) {
    case crZoom:
        return ZoomCursor(0);
    case crZoomIn:
        return ZoomCursor(1);
    case crZoomOut:
        return ZoomCursor(-1);
    case crHandOpened:
        return QCursor(Qt::OpenHandCursor);
    case crHandClosed:
        return QCursor(Qt::ClosedHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

void SetPrinterSource(RPrinterSource source) { Source() = std::move(source); }

TPreviewForm::TPreviewForm(QWidget* owner, int contentHeight, int contentWidth, bool fit, bool& failed,
                           THTMLViewer& viewer, IMainWindow* window)
    : QDialog(owner), FViewer(&viewer), m_window(window)
{
    failed = false;
    BuildControls();

    // The separate wiring-diagram viewer steps aside while a page is printed.
    TWindowHandle diagram = 0;
    if (FindWindowByTitle("Электросхема"_w, diagram)) {
        m_handle = RegisterWindow(this, nullptr);
        PostUserMessage(diagram, kWmUser + 666, m_handle, 0);
    }

    ZoomBox->setCurrentIndex(0);
    SelectTool(ZoomCursorBut, false);
    m_printBackground = PrintBackground->isChecked();

    bool ready = false;
    try {
        FPrinter = MakeRecorder();
    } catch (...) {
        FPrinter.reset();
    }
    if (!FPrinter) {
        failed = true;
    } else if (!PrinterInstalled()) {
        ShowPrinterMessage(2, "Не найдено установленных принтеров!"_w);
        FPrinter->SetPageOrientation(TPageOrientation::poPortrait);
    } else if (!FPrinter->RefreshMetrics()) {
        ShowPrinterMessage(3, "Принтер, установленный по умолчанию, сейчас не доступен!"_w);
        FPrinter->SetPageOrientation(TPageOrientation::poPortrait);
    } else {
        ready = true;
    }

    // Only a picture of some size is fitted; a size of 0 or less leaves the zoom at 1.
    const bool fitPicture = fit && contentHeight > 0 && contentWidth > 0;
    if (ready) {
        FStartPrintZoom = 1.0f;
        if (fitPicture) FStartPrintZoom = static_cast<float>(std::min(1.0, FitPrintZoom(*FPrinter, contentWidth, contentHeight)));
        FPrintZoom = FStartPrintZoom;
        failed = Reformat(true);
        if (fitPicture && !failed) {
            while (PageCount() >= 2 && FPrintZoom > 0.05f) {
                FStartPrintZoom -= 0.005f;
                FPrintZoom = FStartPrintZoom;
                Reformat(false);
            }
        }
    } else {
        failed = true;
    }
    if (failed) {
        SetScreenCursor(crPreviewDefault);
        return;
    }
    SetHintsAndCaptions();
    setWindowIcon(QApplication::windowIcon());
    PageOrientationBut->defaultAction()->setChecked(FPrinter->PageOrientation() == TPageOrientation::poLandscape);
    setMinimumSize(250, 300);
}

TPreviewForm::~TPreviewForm()
{
    if (m_keysWatched) qApp->removeEventFilter(this);
    SetScreenCursor(crPreviewDefault);
    if (m_handle) UnregisterWindow(this);
}

void TPreviewForm::BuildControls()
{
    setWindowTitle(Text("Предварительный просмотр"));
    resize(634, 453);
    // Tahoma where it is installed, else a face of its width.
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    setFont(font);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);

    MainToolbar = new QWidget(this);
    MainToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* bar = new TFlowLayout(MainToolbar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(1);
    auto addButton = [this, bar](TGlyph glyph, bool checkable = false) {
        auto* action = new QAction(GlyphIcon(glyph), QString(), this);
        action->setCheckable(checkable);
        auto* button = new QToolButton(MainToolbar);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFixedSize(23, 22);
        bar->addWidget(button);
        m_buttons.push_back(button);
        return button;
    };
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
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ContainPanel = new QWidget;
    ContainPanel->setAutoFillBackground(true);
    QPalette shadow = ContainPanel->palette();
    shadow.setColor(QPalette::Window, palette().color(QPalette::Dark));
    ContainPanel->setPalette(shadow);
    ScrollBox->setWidget(ContainPanel);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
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
    PrintBackground->setChecked(true);
    connect(MainToolbar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { PopupMenu1->popup(MainToolbar->mapToGlobal(point)); });

    connect(PrintBut->defaultAction(), &QAction::triggered, this, [this] { PrintButClick(); });
    connect(PageOrientationBut->defaultAction(), &QAction::triggered, this, [this] { PageOrientationButClick(); });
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
    for (QToolButton* button : m_buttons) button->installEventFilter(this);
}

void TPreviewForm::SetHintsAndCaptions()
{
    struct RHint {
        QWidget* control;
        const char* hint;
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
            button->defaultAction()->setToolTip(Text(hint.hint));
            button->defaultAction()->setStatusTip(Text(hint.hint));
            button->defaultAction()->setText(hint.caption ? Text(hint.caption) : QString());
        }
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

int TPreviewForm::PageCount() const { return FPrinter ? FPrinter->PageCount() : 0; }

QString TPreviewForm::PanelText(int panel) const
{
    return panel >= 0 && panel < 4 ? m_panels[panel]->text() : QString();
}

double TPreviewForm::Ppi() const { return logicalDpiY() > 0 ? logicalDpiY() : 96; }

int TPreviewForm::ClampPage(int index) const { return std::max(0, std::min(index, PageCount() - 1)); }

void TPreviewForm::SetCurrentPage(int index)
{
    FCurPage = index;
    m_panels[0]->setText(Text("Страница ") + QString::number(index + 1) + Text(" из ") +
                         QString::number(PageCount()));
    PB1->update();
    PB2->update();
}

void TPreviewForm::UpdatePageButtons()
{
    const int count = PageCount();
    NextPageBut->setEnabled(FCurPage + 1 < count);
    PrevPageBut->setEnabled(FCurPage > 0);
    FirstPageBut->setEnabled(PrevPageBut->isEnabled());
    LastPageBut->setEnabled(NextPageBut->isEnabled());
    GoToPageBut->setEnabled(count > 1);
    if (count == 1) {
        TwoPageBut->setEnabled(false);
        TwoPageBut->defaultAction()->setChecked(false);
        OnePageBut->defaultAction()->setChecked(true);
        FormResize();
    } else {
        TwoPageBut->setEnabled(true);
    }
}

void TPreviewForm::ShowPageAndUpdate(int index)
{
    SetCurrentPage(ClampPage(index));
    UpdatePageButtons();
}

TPageLayout& TPreviewForm::Document()
{
    // Laid out anew for paper, once per preview: the page on view keeps its own layout.
    if (!m_printPage) m_printPage = FViewer->LayoutForPrint();
    if (!m_printPage) {
        m_printPage = std::make_unique<TPageLayout>([](const std::string&) { return std::optional<std::string>(); },
                                                    RPageLook{});
        m_printPage->SetHtml(QString(), std::string());
    }
    return *m_printPage;
}

RPrintSettings TPreviewForm::Settings() const
{
    RPrintSettings settings;
    settings.PrintTableBackground = m_printBackground;
    const TMetaFilePrinter* recorder = FPrinter.get();
    settings.OnPrintHeader = [recorder](QPainter& canvas, int page) {
        // The header's units are document pixels at zoom 1: it keeps its place in the margin at every zoom.
        const int width = qRound(recorder->PageWidth() * double(ScreenPixelsPerInch()) / recorder->DpiX());
        DrawPrintHeader(canvas, page, width);
    };
    return settings;
}

bool TPreviewForm::Reformat(bool withStatus)
{
    if (!FPrinter) return true;
    if (withStatus) {
        TPrnStatusForm status(this);
        return status.FormatDocument(Document(), *FPrinter, FPrintZoom, Settings());
    }
    PrintPreview(Document(), *FPrinter, FPrintZoom, Settings());
    return false;
}

void TPreviewForm::ReformatAndShow()
{
    // A cancelled layout keeps the pages recorded so far and the window as it is laid out; the
    // page number and the page buttons still follow the pages that are left.
    if (Reformat(true)) {
        ShowPageAndUpdate(FCurPage);
        return;
    }
    FormResize();
    ShowPageAndUpdate(FCurPage);
}

void TPreviewForm::ShowHintText(const QString& hint) { m_panels[3]->setText(QStringLiteral(" ") + hint); }

void TPreviewForm::FormResize()
{
    if (!FPrinter) return;
    if (!OnePageBut->isChecked() && !TwoPageBut->isChecked()) OnePageBut->defaultAction()->setChecked(true);
    if (ZoomBox->currentIndex() < 0) ZoomBox->setCurrentIndex(0);
    const int row = ZoomBox->currentIndex();
    if (!TwoPageBut->isChecked()) {
        FitPageBut->defaultAction()->setChecked(row == 0);
        FitWidthBut->defaultAction()->setChecked(row == 1);
    }
    const double cw = ScrollBox->viewport()->width();
    const double ch = ScrollBox->viewport()->height();
    const double ppi = Ppi();
    const double paperWidth = double(FPrinter->PaperWidth()) / FPrinter->DpiX();
    const double paperHeight = double(FPrinter->PaperHeight()) / FPrinter->DpiY();
    static const double kRowZooms[] = {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    double zoom = 1.0;
    if (row == 0)
        zoom = std::min((ch - 20) / ppi / paperHeight, (cw - 20) / ppi / paperWidth);
    else if (row == 1)
        zoom = (cw - 20) / ppi / paperWidth;
    else if (row == 2)
        zoom = FViewZoom;
    else if (row >= 3 && row <= 11)
        zoom = kRowZooms[row - 3];
    // A window too small for a sheet still shows a speck of it.
    zoom = std::max(zoom, 0.01);
    if (row == 0 || row == 1) {
        OnePageBut->defaultAction()->setChecked(true);
        TwoPageBut->defaultAction()->setChecked(false);
    }
    const int height = static_cast<int>(ppi * zoom * paperHeight);
    const int width = static_cast<int>(ppi * zoom * paperWidth);
    const bool two = TwoPageBut->isChecked();
    PagePanel->resize(width, height);
    PagePanel2->resize(width, height);
    PagePanel2->setVisible(two);
    const int contentWidth = width + 20 + (two ? width + 20 : 0);
    const int contentHeight = height + 20;
    const int containHeight = std::max(contentHeight, static_cast<int>(ch) - 1);
    const int containWidth = std::max(contentWidth, static_cast<int>(cw) - 1);
    ContainPanel->resize(containWidth, containHeight);
    const int top = containHeight > height + 20 ? containHeight / 2 - height / 2 : 10;
    const int left = contentWidth < containWidth ? containWidth / 2 - (contentWidth - 20) / 2 : 10;
    PagePanel->move(left, top);
    PagePanel2->move(left + width + 20, top);
    PB1->setGeometry(0, 0, width, height);
    PB2->setGeometry(0, 0, width, height);
    FViewZoom = zoom;
    m_panels[1]->setText(ZoomText(" Масштаб просмотра: ", zoom));
    m_panels[2]->setText(ZoomText(" Масштаб печати: ", FPrintZoom));
}

void TPreviewForm::PaintSheet(QWidget* box, QPainter& painter)
{
    if (!FPrinter) return;
    if (box == PB2 && !TwoPageBut->isChecked()) return;
    const QPicture* page = FPrinter->PageMetafile(box == PB1 ? FCurPage : FCurPage + 1);
    if (!page) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setWindow(-FPrinter->OffsetX(), -FPrinter->OffsetY(), FPrinter->PaperWidth(), FPrinter->PaperHeight());
    painter.setViewport(0, 0, box->width(), box->height());
    painter.drawPicture(0, 0, *page);
}

void TPreviewForm::SetScreenCursor(int number)
{
    if (number == crPreviewDefault) {
        if (m_overriding) QGuiApplication::restoreOverrideCursor();
        m_overriding = false;
    } else if (m_overriding) {
        QGuiApplication::changeOverrideCursor(PreviewCursor(number));
    } else {
        QGuiApplication::setOverrideCursor(PreviewCursor(number));
        m_overriding = true;
    }
    m_screenCursor = number;
}

void TPreviewForm::SelectTool(QToolButton* tool, bool setScreenCursor)
{
    tool->defaultAction()->setChecked(true);
    const int cursor = tool == HandCursorBut ? crHandOpened : crZoom;
    PB1->setCursor(PreviewCursor(cursor));
    PB2->setCursor(PreviewCursor(cursor));
    if (setScreenCursor) SetScreenCursor(cursor);
}

void TPreviewForm::SheetMouseDown(QWidget* box, QMouseEvent* event)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this) focused->clearFocus();
    const bool left = event->buttons() & Qt::LeftButton;
    const bool right = event->buttons() & Qt::RightButton;
    const QPoint point = event->position().toPoint();
    if (ZoomCursorPrintBut->isChecked()) {
        const float old = FPrintZoom;
        if (left && FPrintZoom < 3.0f)
            FPrintZoom *= 1.1f;
        else if (right && FPrintZoom > 0.05f)
            FPrintZoom /= 1.1f;
        if (FPrintZoom != old) {
            if (!Reformat(true)) FormResize();
            ShowPageAndUpdate(FCurPage);
        }
    } else if (ZoomCursorBut->isChecked()) {
        const QPoint shift = box == PB2 ? PagePanel2->pos() : QPoint();
        const double fx = double(point.x() + shift.x()) / std::max(1, box->width());
        const double fy = double(point.y() + shift.y()) / std::max(1, box->height());
        if (left && FViewZoom < 20) FViewZoom *= 1.25;
        if (right && FViewZoom > 0.1) FViewZoom /= 1.25;
        ZoomBox->setCurrentIndex(2);
        FormResize();
        ScrollBox->horizontalScrollBar()->setValue(static_cast<int>(box->width() * fx) - ScrollBox->width() / 2);
        ScrollBox->verticalScrollBar()->setValue(static_cast<int>(box->height() * fy) - ScrollBox->height() / 2);
    }
    if (ZoomCursorPrintBut->isChecked() || ZoomCursorBut->isChecked()) {
        if (right)
            SetScreenCursor(crZoomOut);
        else if (left)
            SetScreenCursor(crZoomIn);
    } else if (HandCursorBut->isChecked()) {
        SetScreenCursor(crHandClosed);
        FDragX = point.x();
        FDragY = point.y();
        FDragging = true;
    }
}

void TPreviewForm::SheetMouseMove(QWidget*, QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (FDragging) {
        QScrollBar* h = ScrollBox->horizontalScrollBar();
        QScrollBar* v = ScrollBox->verticalScrollBar();
        h->setValue(h->value() + FDragX - point.x());
        v->setValue(v->value() + FDragY - point.y());
    }
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton)))
        SetScreenCursor(HandCursorBut->isChecked() ? crHandOpened : crZoom);
}

void TPreviewForm::SheetMouseUp(QWidget*, QMouseEvent*)
{
    FDragging = false;
    SetScreenCursor(HandCursorBut->isChecked() ? crHandOpened : crZoom);
}

bool TPreviewForm::FormKeyDown(QKeyEvent* event)
{
    const int count = PageCount();
    auto step = [](QScrollBar* bar, int by) {
        if (bar->isVisible()) bar->setValue(bar->value() + by);
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_PageUp:
        if (FCurPage >= 1) SetCurrentPage(FCurPage - 1);
        UpdatePageButtons();
        return true;
    case Qt::Key_PageDown:
        if (FCurPage < count - 1) SetCurrentPage(FCurPage + 1);
        UpdatePageButtons();
        return true;
    case Qt::Key_End:
        SetCurrentPage(ClampPage(count - 1));
        UpdatePageButtons();
        return true;
    case Qt::Key_Home:
        SetCurrentPage(0);
        UpdatePageButtons();
        return true;
    case Qt::Key_Left:
        step(ScrollBox->horizontalScrollBar(), -10);
        return true;
    case Qt::Key_Right:
        step(ScrollBox->horizontalScrollBar(), 10);
        return true;
    case Qt::Key_Up:
        step(ScrollBox->verticalScrollBar(), -10);
        return true;
    case Qt::Key_Down:
        step(ScrollBox->verticalScrollBar(), 10);
        return true;
    case Qt::Key_F1:
        HelpButClick();
        return true;
    case Qt::Key_P:
        if (event->modifiers() & Qt::ControlModifier) {
            PrintButClick();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the window before its controls.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && isVisible() &&
        (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == this))
        return FormKeyDown(static_cast<QKeyEvent*>(event));
    if (watched == PB1 || watched == PB2) {
        auto* box = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(box);
            PaintSheet(box, painter);
            return true;
        }
        case QEvent::MouseButtonPress:
            SheetMouseDown(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            SheetMouseMove(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            SheetMouseUp(box, static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::Enter:
            ShowHintText(box->statusTip());
            return false;
        case QEvent::Leave:
            ShowHintText({});
            return false;
        default:
            return false;
        }
    }
    // The sheets follow the room the scroll box has, whatever changed it.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) FormResize();
    if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Enter) {
            if (widget != ZoomBox) SetScreenCursor(crPreviewDefault);
            if (!widget->statusTip().isEmpty()) ShowHintText(widget->statusTip());
        } else if (event->type() == QEvent::Leave && !widget->statusTip().isEmpty()) {
            ShowHintText({});
        } else if (event->type() == QEvent::MouseButtonPress) {
            if (widget == ZoomBox) SetScreenCursor(crPreviewDefault);
            if (widget == ContainPanel)
                if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_keysWatched) {
        qApp->installEventFilter(this);
        m_keysWatched = true;
    }
    SetCurrentPage(0);
    ShowHintText({});
    UpdatePageButtons();
    setWindowState(windowState() | Qt::WindowMaximized);
    FormResize();
}

void TPreviewForm::hideEvent(QHideEvent* event)
{
    if (m_keysWatched) {
        qApp->removeEventFilter(this);
        m_keysWatched = false;
    }
    QDialog::hideEvent(event);
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TPreviewForm::done(int result)
{
    // The tools' cursor is the application's; it must not outlive the window.
    FDragging = false;
    SetScreenCursor(crPreviewDefault);
    QDialog::done(result);
}

void TPreviewForm::FitPageButClick()
{
    FitPageBut->defaultAction()->setChecked(true);
    FitWidthBut->defaultAction()->setChecked(false);
    TwoPageBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(0);
    FormResize();
    FormResize();
}

void TPreviewForm::FitWidthButClick()
{
    FitWidthBut->defaultAction()->setChecked(true);
    FitPageBut->defaultAction()->setChecked(false);
    TwoPageBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(1);
    FormResize();
    FormResize();
}

void TPreviewForm::OnePageButClick()
{
    TwoPageBut->defaultAction()->setChecked(false);
    OnePageBut->defaultAction()->setChecked(true);
    FitWidthBut->defaultAction()->setChecked(false);
    ZoomBox->setCurrentIndex(0);
    FormResize();
}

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
    SetCurrentPage(ClampPage(FCurPage));
    FormResize();
}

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
            button->setMinimumSize(0, 0);
            button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            button->setFixedSize(23, 22);
        }
    }
    PageOrientationBut->defaultAction()->setText(on ? Text("Ориентация листа") : QString());
    if (on) PageOrientationBut->setFixedWidth(125);
    setMinimumSize(on ? QSize(300, 600) : QSize(250, 300));
    FormResize();
}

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
    form.PageNum->SetValue(FCurPage + 1);
    if (form.exec() != QDialog::Accepted) return;
    const int number = form.PageNum->Value();
    int index = number - 1;
    if (number > count)
        index = count - 1;
    else if (number < 1)
        index = 0;
    ShowPageAndUpdate(index);
}

void TPreviewForm::PrintButClick()
{
    QPrinter* printer = FPrinter ? FPrinter->RefreshMetrics() : nullptr;
    const std::string unavailable = "Принтер не доступен!"_w;
    if (!printer) {
        ShowWarning(this, unavailable);
        return;
    }
    try {
        const int count = PageCount();
        TPrnStatusForm status(this);
        if (!RunPrintDialog(*printer, count, this)) return;
        if (status.PrintDocument(*FPrinter, *printer, ChosenPages(*printer, count)) == TPrintResult::prFailed)
            ShowWarning(this, unavailable);
    } catch (...) {
        ShowWarning(this, unavailable);
    }
}

void TPreviewForm::ShowPrinterMessage(int number, const std::string& text)
{
    ISkinnedDialog* dialog = m_window ? m_window->WindowComponents().Dialog.get() : nullptr;
    if (dialog)
        dialog->ShowDialog(number, {});
    else
        ShowWarning(parentWidget(), text);
}

bool RunPrintPreview(IMainWindow* window, THTMLViewer& viewer, bool picture, int width, int height)
{
    THTMLViewer* view = viewer.ActiveViewer() ? viewer.ActiveViewer() : &viewer;
    QWidget* owner = window ? window->WindowWidget() : QApplication::activeWindow();
    bool failed = false;
    TPreviewForm preview(owner, height, width, picture, failed, *view, window);
    if (failed) return false;
    preview.exec();
    return true;
}
