#pragma once

// The print preview: lays the page of a viewer out into sheets through the page recorder, shows
// one or two of them at a view zoom, lets the reader change the print zoom, the orientation, the
// page numbers and the backgrounds, and prints a range of the recorded sheets.

#include "platform/html/page_recorder.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class IMainWindow;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class TPageLayout;
class QToolButton;
class THTMLViewer;

// The cursors of the preview's tools, by their numbers in the cursor table.
enum TPreviewCursor {
    crPreviewDefault = 0,
    crZoom = 140,
    crZoomIn = 141,
    crZoomOut = 142,
    crHandOpened = 143,
    crHandClosed = 144,
};
QCursor PreviewCursor(int number);

// Where the preview's printer comes from: whether anything can print, and the recorder over the
// printer. The system's: its printers when it has some, else a PDF file. A test puts its own in
// place; an empty source puts the system's back.
struct RPrinterSource {
    std::function<bool()> Installed;
    std::function<std::unique_ptr<TMetaFilePrinter>()> MakeRecorder;
};
RPrinterSource SetPrinterSource(RPrinterSource source);

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    // The content size (screen pixels) counts only with fit, for a picture. failed is set when
    // there is no printer or the first layout was cancelled; such a preview is never shown.
    // window (may be null) gives the skinned dialog's messages and the help topics.
    TPreviewForm(QWidget* owner, int contentHeight, int contentWidth, bool fit, bool& failed, THTMLViewer& viewer,
                 IMainWindow* window = nullptr);
    ~TPreviewForm() override;

    TMetaFilePrinter* Printer() const { return FPrinter.get(); }
    int CurPage() const { return FCurPage; }
    double PrintZoom() const { return FPrintZoom; }
    double StartPrintZoom() const { return FStartPrintZoom; }
    double ViewZoom() const { return FViewZoom; }
    int PageCount() const;
    QString PanelText(int panel) const;
    // The number of the cursor the preview has put over the whole application, 0 for none.
    int ScreenCursor() const { return m_screenCursor; }

    QScrollArea* ScrollBox;
    QWidget* ContainPanel;
    QWidget* PagePanel;
    QWidget* PB1;
    QWidget* PagePanel2;
    QWidget* PB2;
    // The tool bar: flat buttons that wrap into rows.
    QWidget* MainToolbar;
    QToolButton* PrintBut;
    QToolButton* PageOrientationBut;
    QToolButton* FirstPageBut;
    QToolButton* PrevPageBut;
    QToolButton* NextPageBut;
    QToolButton* LastPageBut;
    QToolButton* GoToPageBut;
    QComboBox* ZoomBox;
    QToolButton* FitPageBut;
    QToolButton* FitWidthBut;
    QToolButton* RestoreStartPrintZoomBut;
    QToolButton* ZoomCursorPrintBut;
    QToolButton* ZoomCursorBut;
    QToolButton* HandCursorBut;
    QToolButton* OnePageBut;
    QToolButton* TwoPageBut;
    QToolButton* HelpBut;
    QToolButton* CloseBut;
    QStatusBar* StatusBar;
    QMenu* PopupMenu1;
    QAction* PageNumberFormat_strN;
    QAction* PageNumberFormat_none;
    QAction* CapionsShow;
    QAction* PrintBackground;

    // The commands of the window, as its controls issue them.
    void PrintButClick();
    void GoToPageButClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

public slots:
    void done(int result) override;

private:
    void BuildControls();
    void SetHintsAndCaptions();
    void SetCurrentPage(int index);
    // An index within the recorded pages; 0 when there are none.
    int ClampPage(int index) const;
    void UpdatePageButtons();
    bool Reformat(bool withStatus);
    RPrintSettings Settings() const;
    TPageLayout& Document();
    void ShowHintText(const QString& hint);
    void FormResize();
    void PaintSheetBox(QWidget* box, QPainter& painter);
    void SheetMouseDown(QWidget* box, QMouseEvent* event);
    void SheetMouseMove(QWidget* box, QMouseEvent* event);
    void SheetMouseUp(QWidget* box, QMouseEvent* event);
    bool FormKeyDown(QKeyEvent* event);
    void SetScreenCursor(int number);
    void SelectTool(QToolButton* tool, bool setScreenCursor);
    void ShowPageAndUpdate(int index);
    void ReformatAndShow();
    void FitPageButClick();
    void FitWidthButClick();
    void OnePageButClick();
    void TwoPageButClick();
    void PageOrientationButClick();
    void PrintBackgroundClick();
    void PageNumberFormatClick(bool numbers);
    void RestoreStartPrintZoomButClick();
    void CapionsShowClick();
    void HelpButClick();
    void ShowPrinterMessage(int number, const std::string& text);
    double Ppi() const;

    THTMLViewer* FViewer;
    std::unique_ptr<TPageLayout> m_printPage; // the page laid out for paper
    IMainWindow* m_window;
    float FPrintZoom = 1.0f;
    float FStartPrintZoom = 1.0f;
    int FCurPage = 0;
    int FDragX = 0;
    int FDragY = 0;
    bool FDragging = false;
    std::unique_ptr<TMetaFilePrinter> FPrinter;
    double FViewZoom = 1.0;
    bool m_printBackground = true;
    QLabel* m_panels[4] = {};
    QActionGroup* m_tools = nullptr;
    int m_screenCursor = crPreviewDefault;
    bool m_overriding = false;
    bool m_keysWatched = false;
    // The tool bar's buttons, in order.
    std::vector<QToolButton*> m_buttons;
    unsigned long long m_handle = 0;
};

// Shows the print preview of the viewer's document modally: what the page viewers' print request
// runs. window (may be null) owns the preview. False when the preview could not be shown.
bool RunPrintPreview(IMainWindow* window, THTMLViewer& viewer, bool picture, int width, int height);
