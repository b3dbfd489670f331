#pragma once

// The owner of every page viewer of the main window: one viewer per screen that has HTML areas,
// placed in the area a command names, with the sections of the manual, the history, the default
// font of the pages kept in the settings, picture tool-tips, copying and printing the page.

#include "components/components.h"
#include "screen/screen_description.h"

#include <QColor>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QEvent;
class QLabel;
class QObject;
class QPainter;
class QTimer;
class IMainWindow;
class ITreeView;
class THTMLViewer;

// The default font of the pages.
struct RFontAttr {
    std::string Name = "Arial";
    QColor Color = Qt::black;
    int Size = 8;
    QColor HotSpotColor = QColor(0x66, 0x33, 0x00);
    QColor Background = Qt::white;
};

// The settings' values, each missing or unreadable one at its default; the key is created.
RFontAttr ReadFontSettings(const std::string& appTitle);
void WriteFontSettings(const std::string& appTitle, const RFontAttr& font);

// The size of the pages' text the reader chose with Ctrl+plus and the like, in percent; 100
// when missing or unreadable. Written at each change, so a run that ends badly keeps it.
int ReadTextZoom(const std::string& appTitle);
void WriteTextZoom(const std::string& appTitle, int percent);

// The page header of every printed page: "Страница n" at the right, near the top.
void DrawPrintHeader(QPainter& canvas, int pageNumber, int pageWidth);

class THtmlFrame : public IHtmlFrame {
public:
    // The print preview: shows the viewer's document; false when it could not lay it out.
    using TPrintPreviewRunner = std::function<bool(THTMLViewer& viewer, bool picture, int width, int height)>;
    // The font dialog: edits the font and answers whether the reader confirmed.
    using TFontChooser = std::function<bool(RFontAttr& font)>;

    explicit THtmlFrame(IMainWindow& window);
    ~THtmlFrame() override;

    // Creates the viewers of the screens the areas name and shows the current screen's.
    void SetupHtmlAreas(const TDynamicHtmlArray& areas);

    void ScreenChanged() override;
    void ShowPage(int area, const std::string& page) override;
    void OpenPage(const std::string& page) override;
    void AddSection(const std::string& page) override;
    void GoBack() override;
    void GoForward() override;
    void GoToHistory(int index);
    QWidget* ActiveViewer() override;
    bool ArchiveShown() const override;
    void SetArchiveShown(bool shown) override;
    void FillClient();
    void FitArea() override;
    QSize LastPictureSize() const override;
    void CopyPage() override;
    void PrintPage() override;
    void PrintPage(const std::string& page) override;
    // The print request of a dropped or linked picture: what the next print of a page fits.
    void SetPrintRequest(bool picture, int width, int height) override;
    void ChooseFont() override;
    void GoTop() override;
    void NextChapter() override;
    void PrevChapter() override;
    void SelectAll() override;
    std::string CurrentDocument() const override;
    std::string ExpandLink(const std::string& link) const override;
    void ReloadPage() override;

    // A click on a link of any viewer; handled stops the viewer from following it.
    void LinkClicked(const std::string& target, const std::string& link, bool& handled);
    // Puts the chosen entry of the page's drop-down list of that name on the clipboard.
    void CopyListItem(const std::string& name);

    static TPrintPreviewRunner SetPrintPreviewRunner(TPrintPreviewRunner runner);
    static TFontChooser SetFontChooser(TFontChooser chooser);

    THTMLViewer* CurrentViewer() const;
    const std::vector<THTMLViewer*>& Viewers() const { return m_viewers; }
    const std::vector<std::string>& Sections(int screen) const;
    int CurrentSection(int screen) const;
    const RFontAttr& DefaultFont() const { return m_font; }
    // The text zoom of every viewer of the window, kept in the settings.
    void SetTextZoom(int percent);
    int TextZoom() const { return m_textZoom; }
    // The tool-tip of the picture under the pointer while it is shown, else nullptr.
    QLabel* HintWindow() const { return m_hintWindow.get(); }

private:
    class TViewerEvents;

    int ScreenSlot(int screen) const;
    void Place(THTMLViewer* viewer, const RHTML& area);
    void Show(THTMLViewer* viewer);
    void Load(THTMLViewer* viewer, const std::string& page);
    void ApplyFont(THTMLViewer* viewer) const;
    void WatchViewer(THTMLViewer* viewer);
    bool ViewerEvent(THTMLViewer* viewer, QObject* watched, QEvent* event);
    void HistoryChanged();
    void Step(bool back);
    void PointerMoved(THTMLViewer* viewer, QPoint viewportPoint);
    void HintTick();
    void HideHint();
    // The tree the chapter operations go through; they act on the tree to use themselves.
    ITreeView* AnyTree() const;

    IMainWindow& m_window;
    std::vector<int> m_screens; // the screens that have areas, in the order the areas name them
    std::vector<THTMLViewer*> m_viewers;
    std::vector<std::vector<std::string>> m_sections;
    std::vector<int> m_currentSection;
    std::vector<bool> m_archiveShown;
    TDynamicHtmlArray m_areas;
    int m_currentArea = -1;
    int m_prevScreen = -1;
    RFontAttr m_font;
    int m_textZoom = 100;

    std::unique_ptr<TViewerEvents> m_events;
    std::unique_ptr<QTimer> m_hintTimer;
    std::unique_ptr<QLabel> m_hintWindow;
    std::string m_hintPicture; // the picture under the pointer, by its source
    bool m_hintPictureKnown = false;
    bool m_hintShown = false;
    int m_hintTicks = 0;

    bool m_printPicture = false;
    int m_printWidth = 0;
    int m_printHeight = 0;
};

// A page named relative to the run folder, made a full path, as the container and the disk name it.
std::string FullPagePath(const std::string& page);

// The history popups hold this many pages each way.
inline constexpr int kHistoryItems = 8;
// Fills the history popups from the current viewer's history: the pages behind nearest first from
// the top, the pages ahead nearest first above the bottom.
void UpdateHistoryLists(IMainWindow& window);

// The component factory: the page viewers, when the screen description has HTML areas.
void BuildHtmlFrame(IMainWindow& window, TComponents& components);
