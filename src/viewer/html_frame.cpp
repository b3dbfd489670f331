/*
 * Shows HTML pages on the screens that have an HTML area, with one viewer for each such screen.
 * BuildHtmlFrame creates the frame, and SetupHtmlAreas fills the per-screen lists, which share the
 * slot index that ScreenSlot gives. A screen switch goes through ScreenChanged, a page request
 * through ShowPage or OpenPage; HistoryChanged then brings sections, archive, fonts, history
 * popups and chapter hints up to date. TViewerEvents hands the viewers' events to ViewerEvent,
 * which also starts the picture hints. Font and zoom are read at setup; a new zoom is stored at
 * once, the font in the destructor.
 */
#include "viewer/html_frame.h"

#include "components/main_window.h"
#include "data/errors.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/color_ref.h"
#include "platform/html/html_names.h"
#include "platform/html/html_viewer.h"
#include "platform/registry.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// The screen whose viewer lives in the background panel, beside the content tree.
constexpr int kPanelScreen = 1;
// Milliseconds between two hint ticks. A hint appears at tick 2, about 400 ms after the timer
// starts, and goes at tick 21, 19 ticks or about 3800 ms later.
constexpr int kHintInterval = 200;
// The widest a hint may get, in pixels; longer text wraps.
constexpr int kHintWidth = 300;
// The tick a tool-tip appears at, and the one it is taken away at.
constexpr int kHintShowTick = 2;
constexpr int kHintHideTick = 21;

// Keeps the closing backslash, so a file name can be appended directly: "C:\Man\p.htm" gives
// "C:\Man\". A path without a backslash gives an empty string.
std::string FolderOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of('\\');
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Every occurrence of what, found without regard to letter case, taken out of text.
std::string RemoveAllCaseBlind(const std::string& text, const std::string& what)
{
    // An empty string is found at every position without moving from forward, so the loop below
    // would not end.
    if (what.empty()) return text;
    const std::string lowerText = LocaleLower(text);
    const std::string lowerWhat = LocaleLower(what);
    std::string out;
    std::size_t from = 0;
    // Matches are found in the lowered copy but cut from the original, so the result keeps its
    // letter case. This relies on LocaleLower leaving each character at its old position.
    for (std::size_t at = lowerText.find(lowerWhat); at != std::string::npos; at = lowerText.find(lowerWhat, from)) {
        out += text.substr(from, at - from);
        from = at + what.size();
    }
    return out + text.substr(from);
}

// "a.htm#top" gives "a.htm". Without a "#" find returns npos, and substr then takes the whole
// page.
std::string CutAtHash(const std::string& page) { return page.substr(0, page.find('#')); }

// One runner shared by all frames, held in a function so that it is built at its first use. It is
// empty until SetPrintPreviewRunner fills it, so callers test it before the call.
THtmlFrame::TPrintPreviewRunner& PreviewRunner()
{
    static THtmlFrame::TPrintPreviewRunner runner;
    return runner;
}

THtmlFrame::TFontChooser& FontChooser()
{
    static THtmlFrame::TFontChooser chooser;
    return chooser;
}

// A history caption is cut to this many characters.
constexpr std::size_t kHistoryCaptionLength = 80;

} // namespace

// A page with a drive or a leading slash is returned as it is, and so is an empty one; anything
// else is taken as relative to ExeDir. No separator is added, so ExeDir has to end with one.
std::string FullPagePath(const std::string& page)
{
    const bool drive = page.size() >= 2 && page[1] == ':';
    if (page.empty() || drive || page[0] == '\\' || page[0] == '/') return page;
    return ExeDir + page;
}

// Each value is read on its own: one that is missing, or an empty font name, leaves the default
// that RFontAttr starts with. WriteFontSettings stores the same five values, with colours
// converted the opposite way.
RFontAttr ReadFontSettings(const std::string& appTitle)
{
    RFontAttr font;
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(appTitle), true)) return font;
    if (const auto name = registry.ReadString("FontName"); name && !name->empty()) font.Name = *name;
    if (const auto color = registry.ReadInteger("FontColor")) font.Color = FromColorRef(*color);
    if (const auto size = registry.ReadInteger("FontSize")) font.Size = *size;
    if (const auto color = registry.ReadInteger("HotSpotColor")) font.HotSpotColor = FromColorRef(*color);
    if (const auto color = registry.ReadInteger("Background")) font.Background = FromColorRef(*color);
    return font;
}

void WriteFontSettings(const std::string& appTitle, const RFontAttr& font)
{
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(appTitle), true)) return;
    registry.WriteString("FontName", font.Name);
    registry.WriteInteger("FontColor", ToColorRef(font.Color));
    registry.WriteInteger("FontSize", font.Size);
    registry.WriteInteger("HotSpotColor", ToColorRef(font.HotSpotColor));
    registry.WriteInteger("Background", ToColorRef(font.Background));
}

// Gives 100 when the key or the value is missing. A stored number outside the viewer's limits is
// brought to the nearest limit, so the result can go straight to SetTextZoom of a viewer.
int ReadTextZoom(const std::string& appTitle)
{
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(appTitle), false)) return 100;
    const auto percent = registry.ReadInteger("TextZoom");
    return percent ? std::clamp(*percent, THTMLViewer::kMinTextZoom, THTMLViewer::kMaxTextZoom) : 100;
}

void WriteTextZoom(const std::string& appTitle, int percent)
{
    TRegistry registry(THive::CurrentUser);
    if (registry.OpenKey(ManualSettingsKey(appTitle), true)) registry.WriteInteger("TextZoom", percent);
}

// Writes the page number at the top right of a printed page, ending 50 units before the right
// edge. With a pageWidth of 800 and a text 60 wide, the text starts at 690. The painter's state is
// saved and restored, so the page drawn with the same canvas is not affected.
void DrawPrintHeader(QPainter& canvas, int pageNumber, int pageWidth)
{
    canvas.save();
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    canvas.setFont(font);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.setPen(Qt::black);
    const QString text = ToQString("Страница "_w) + QString::number(pageNumber);
    const int right = pageWidth - 50;
    // Measured for the canvas's own device, since a printer's resolution gives other widths than
    // the screen's.
    const QFontMetrics metrics(font, canvas.device());
    // drawText takes the baseline, so the ascent is added to put the top of the text at 40.
    canvas.drawText(QPoint(right - metrics.horizontalAdvance(text), 40 + metrics.ascent()), text);
    canvas.restore();
}

// Watches the viewers' keys and pointer for the frame: the viewers are widgets of their own.
class THtmlFrame::TViewerEvents : public QObject {
public:
    explicit TViewerEvents(THtmlFrame& frame) : m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* viewer = qobject_cast<THTMLViewer*>(watched);
        // The filter sits on both the viewer and its viewport; for an event of the viewport the
        // viewer is found as the parent.
        if (!viewer && watched->parent()) viewer = qobject_cast<THTMLViewer*>(watched->parent());
        // Returning true ends the event here; otherwise it goes on to the widget as usual.
        if (viewer && m_frame.ViewerEvent(viewer, watched, event)) return true;
        return QObject::eventFilter(watched, event);
    }

private:
    THtmlFrame& m_frame;
};

THtmlFrame::THtmlFrame(IMainWindow& window) : m_window(window) {}

// Stores the font and cuts the viewers' ties to the frame. The window has to be alive still, as it
// is asked for the screen on view and for its title.
THtmlFrame::~THtmlFrame()
{
    HideHint();
    // The viewer on view gives the values to store; m_font stands in when the screen has no
    // viewer.
    RFontAttr font = m_font;
    if (const THTMLViewer* viewer = CurrentViewer()) {
        font.Name = viewer->DefFontName();
        font.Color = viewer->DefFontColor();
        font.Size = viewer->DefFontSize();
        font.HotSpotColor = viewer->DefHotSpotColor();
        font.Background = viewer->DefBackground();
    }
    WriteFontSettings(m_window.Title(), font);
    // The viewers belong to the window; a viewer still alive must not call back into a frame that is gone.
    for (THTMLViewer* viewer : m_viewers) {
        viewer->SetOnHistoryChange({});
        viewer->SetOnHotSpotClick({});
        viewer->SetOnTextZoomRequest({});
    }
}

// Turns a screen number into the index shared by m_screens, m_viewers, m_sections,
// m_currentSection and m_archiveShown. A screen without an HTML area gives -1, which callers must
// test before they index.
int THtmlFrame::ScreenSlot(int screen) const
{
    const auto it = std::find(m_screens.begin(), m_screens.end(), screen);
    return it == m_screens.end() ? -1 : static_cast<int>(it - m_screens.begin());
}

void THtmlFrame::ApplyFont(THTMLViewer* viewer) const
{
    viewer->SetDefFontName(m_font.Name);
    viewer->SetDefFontColor(m_font.Color);
    viewer->SetDefFontSize(m_font.Size);
    viewer->SetDefHotSpotColor(m_font.HotSpotColor);
    viewer->SetDefBackground(m_font.Background);
}

// Prepares the frame, and is meant to run once, before any page is asked for. The order matters:
// the screens fix the slots, the settings must be read before the viewers are given them, and
// m_events must exist before WatchViewer installs it. An empty list leaves the frame without
// viewers.
void THtmlFrame::SetupHtmlAreas(const TDynamicHtmlArray& areas)
{
    if (areas.empty()) return;
    m_areas = areas;
    // Several areas on one screen share a viewer: areas on screens 1, 1 and 3 give slot 0 for
    // screen 1 and slot 1 for screen 3.
    for (const auto& area : areas)
        if (ScreenSlot(area.Screen) < 0) m_screens.push_back(area.Screen);
    m_sections.resize(m_screens.size());
    m_currentSection.assign(m_screens.size(), -1);
    m_archiveShown.assign(m_screens.size(), false);
    m_font = ReadFontSettings(m_window.Title());
    m_textZoom = ReadTextZoom(m_window.Title());
    m_events = std::make_unique<TViewerEvents>(*this);
    for (std::size_t i = 0; i < m_screens.size(); ++i) {
        // The window widget owns the viewer as its parent; m_viewers merely points to it.
        auto* viewer = new THTMLViewer(m_window.WindowWidget());
        viewer->hide();
        viewer->setGeometry(0, 0, 0, 0);
        viewer->setFrameShape(QFrame::NoFrame);
        ApplyFont(viewer);
        viewer->SetTextZoom(m_textZoom);
        viewer->SetOnTextZoomRequest([this](int percent) { SetTextZoom(percent); });
        viewer->SetDefOverLinkColor(Qt::red);
        viewer->SetOnHistoryChange([this] { HistoryChanged(); });
        viewer->SetOnHotSpotClick([this](const std::string& href, const std::string& target, bool& handled) {
            LinkClicked(target, href, handled);
        });
        WatchViewer(viewer);
        m_viewers.push_back(viewer);
    }
    m_hintTimer = std::make_unique<QTimer>();
    m_hintTimer->setInterval(kHintInterval);
    QObject::connect(m_hintTimer.get(), &QTimer::timeout, [this] { HintTick(); });
    // No screen has been shown yet, so ScreenChanged finds no earlier viewer to hide and loads the
    // page of the screen on view.
    m_prevScreen = -1;
    ScreenChanged();
}

// Gives all screens the same zoom and stores it. A request for the zoom already set, after
// clamping, ends early without a registry write.
void THtmlFrame::SetTextZoom(int percent)
{
    percent = std::clamp(percent, THTMLViewer::kMinTextZoom, THTMLViewer::kMaxTextZoom);
    if (percent == m_textZoom) return;
    m_textZoom = percent;
    for (THTMLViewer* viewer : m_viewers) viewer->SetTextZoom(percent);
    WriteTextZoom(m_window.Title(), percent);
}

// Installs the event filter on a viewer and on the viewers nested in it. HistoryChanged calls it
// again after a page change to reach newly made frames. Repeating it is harmless, because Qt keeps
// a filter object just once for each watched object.
void THtmlFrame::WatchViewer(THTMLViewer* viewer)
{
    // The frames of a frame set are viewers of their own, made as their documents load.
    std::vector<THTMLViewer*> all{viewer};
    for (THTMLViewer* child : viewer->findChildren<THTMLViewer*>()) all.push_back(child);
    for (THTMLViewer* one : all) {
        // A right click opens the window's own page menu, never the component's standard one.
        one->setContextMenuPolicy(Qt::PreventContextMenu);
        one->viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
        one->installEventFilter(m_events.get());
        one->viewport()->installEventFilter(m_events.get());
        // Without tracking, moves would arrive only while a button is held, and picture hints
        // could not start.
        one->viewport()->setMouseTracking(true);
    }
}

// Gives the viewer of the screen on view, or null when that screen has no HTML area. It asks the
// window each time, so the answer can change after any call that switches screens.
THTMLViewer* THtmlFrame::CurrentViewer() const
{
    const int slot = ScreenSlot(m_window.ScreenOnView());
    return slot < 0 ? nullptr : m_viewers[slot];
}

QWidget* THtmlFrame::ActiveViewer() { return CurrentViewer(); }

void THtmlFrame::Place(THTMLViewer* viewer, const RHTML& area)
{
    // vw and vh are the right and bottom edges, not a size. QRect's second point is inclusive,
    // hence the -1: vx 200 and vw 600 cover columns 200 to 599, a width of 400.
    const QRect rect(QPoint(area.vx, area.vy), QPoint(area.vw - 1, area.vh - 1));
    QWidget* panel = m_window.BackgroundPanel();
    QSplitter* splitter = m_window.PanelSplitter();
    if (area.Screen == kPanelScreen && panel && splitter) {
        // The page fills the panel's splitter, right of the content tree.
        if (viewer->parentWidget() != splitter) splitter->addWidget(viewer);
        splitter->setStretchFactor(splitter->indexOf(viewer), 1);
        // The area is given in window coordinates, so the panel's own position is taken off.
        viewer->setGeometry(rect.translated(-panel->x(), -panel->y()));
        panel->show();
    } else {
        // Qt hides a widget that gets a new parent, so Place comes before Show when a page is
        // brought up. With the parent unchanged the call does nothing, which is why FitArea can do
        // without Show.
        viewer->setParent(m_window.WindowWidget());
        viewer->setGeometry(rect);
    }
}

void THtmlFrame::Show(THTMLViewer* viewer)
{
    viewer->show();
    auto* splitter = qobject_cast<QSplitter*>(viewer->parentWidget());
    if (!splitter) return;
    // A viewer added hidden has no share of the splitter yet: it takes what the tree leaves.
    QList<int> sizes = splitter->sizes();
    const int index = splitter->indexOf(viewer);
    int others = 0;
    for (int i = 0; i < sizes.size(); ++i)
        if (i != index && splitter->widget(i)->isVisible()) others += sizes[i] + splitter->handleWidth();
    // In a splitter 800 wide, with a tree of 250 and a handle of 5, the viewer gets 545. The tree
    // keeps its width, and a negative rest is cut to 0.
    sizes[index] = std::max(0, splitter->width() - others);
    splitter->setSizes(sizes);
}

// Uses the history entry of a page that was shown before, and loads the page otherwise. An
// exception goes to the caller; ShowPage answers it by hiding the viewer.
void THtmlFrame::Load(THTMLViewer* viewer, const std::string& page)
{
    // The history knows documents, so a page with an anchor is loaded to land on it.
    const int position = viewer->HistoryPosition(page);
    if (position < 0) viewer->LoadFromFile(page);
    else viewer->GoToHistory(position);
}

// Brings up the viewer of the screen now on view, then hides that of the screen before. The first
// area listed for the screen supplies the place and the starting page. A screen without an area
// still runs the second half, so the old page does not stay over it.
void THtmlFrame::ScreenChanged()
{
    const int screen = m_window.ScreenOnView();
    const auto area = std::find_if(m_areas.begin(), m_areas.end(), [&](const RHTML& a) { return a.Screen == screen; });
    THTMLViewer* viewer = CurrentViewer();
    if (area != m_areas.end() && viewer) {
        m_currentArea = static_cast<int>(area - m_areas.begin());
        try {
            // A viewer with a history keeps its page and goes back to the top. This is how a page
            // that ShowPage loaded in advance comes into view.
            if (viewer->HistoryCount() > 0) viewer->SetVScrollPos(0);
            else viewer->LoadFromFile(FullPagePath(area->fn));
            Place(viewer, *area);
            Show(viewer);
        } catch (const std::exception&) {
            // The viewer is hidden when loading throws, and the switch goes on, so the previous
            // screen's viewer is still put away.
            viewer->hide();
        }
    }
    // A switch to the screen on view keeps its viewer shown.
    if (m_prevScreen != screen) {
        const int prev = ScreenSlot(m_prevScreen);
        // The old viewer is looked up by screen number, since ScreenOnView already gives the new
        // one.
        if (prev >= 0) m_viewers[prev]->hide();
        if (QWidget* panel = m_window.BackgroundPanel(); m_prevScreen == kPanelScreen && panel) panel->hide();
    }
    m_prevScreen = screen;
}

// Shows a page in the area with the given number, which is the area's own number and not its index
// in m_areas. An empty page means the area's starting page, and an unknown number does nothing.
// For a screen not on view the page is loaded into that screen's hidden viewer.
void THtmlFrame::ShowPage(int number, const std::string& page)
{
    const auto area = std::find_if(m_areas.begin(), m_areas.end(), [&](const RHTML& a) { return a.number == number; });
    if (area == m_areas.end()) return;
    const std::string shown = FullPagePath(page.empty() ? area->fn : page);
    if (area->Screen == m_window.ScreenOnView()) {
        THTMLViewer* viewer = CurrentViewer();
        if (!viewer) return;
        try {
            Load(viewer, shown);
            Place(viewer, *area);
            viewer->SetVScrollPos(0);
            Show(viewer);
        } catch (const std::exception&) {
            viewer->hide();
        }
        m_currentArea = static_cast<int>(area - m_areas.begin());
        return;
    }
    const int slot = ScreenSlot(area->Screen);
    if (slot < 0) return;
    // The page waits in that screen's viewer until the screen is shown.
    THTMLViewer* viewer = m_viewers[slot];
    // A failed load is dropped quietly, as nothing of that viewer is on view.
    try {
        viewer->setGeometry(0, 0, 0, 0);
        Load(viewer, shown);
    } catch (const std::exception&) {
    }
    viewer->hide();
}

// Opens a page in the viewer on view, and does nothing while that viewer is hidden. A page new to
// the history is marked as visited and loaded; a known one is taken from the history and shown
// from its top. Exceptions are not caught here, so callers have to be ready for them.
void THtmlFrame::OpenPage(const std::string& given)
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer || !viewer->isVisible()) return;
    const std::string page = FullPagePath(given);
    const int position = viewer->HistoryPosition(page);
    if (position < 0) {
        // Links are compared with the documents they lead to, anchors apart.
        viewer->AddVisitedLink(CutAtHash(page));
        viewer->CheckVisitedLinks();
        viewer->LoadFromFile(page);
    } else {
        viewer->GoToHistory(position);
        viewer->SetVScrollPos(0);
    }
}

// Makes the section that holds the page current on the screen on view, adding one if none does. An
// entry can name several pages parted by ";", so the page is looked for anywhere within the entry,
// with letter case counting.
void THtmlFrame::AddSection(const std::string& page)
{
    const int slot = ScreenSlot(m_window.ScreenOnView());
    if (slot < 0) return;
    auto& list = m_sections[slot];
    const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return e.find(page) != std::string::npos; });
    if (it != list.end()) {
        m_currentSection[slot] = static_cast<int>(it - list.begin());
        return;
    }
    list.push_back(page);
    m_currentSection[slot] = static_cast<int>(list.size()) - 1;
}

// Runs when a viewer reports a change in its history. It works on the screen on view, whichever
// viewer sent the report, and does nothing if that screen has no viewer. Archive, text elements,
// font installer and tree are optional, and each is tested before use.
void THtmlFrame::HistoryChanged()
{
    const int slot = ScreenSlot(m_window.ScreenOnView());
    THTMLViewer* viewer = CurrentViewer();
    if (slot < 0 || !viewer) return;
    WatchViewer(viewer);
    if (!m_sections[slot].empty()) {
        const std::string path = viewer->CurrentFile();
        auto& list = m_sections[slot];
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const std::string& e) { return e.find(path) != std::string::npos; });
        if (it != list.end()) m_currentSection[slot] = static_cast<int>(it - list.begin());
        else if (m_currentSection[slot] >= 0) list[m_currentSection[slot]] += "; " + LocaleLower(path);
    }
    if (IArchive* archive = m_window.WindowComponents().Archive.get()) archive->ArchivePageShown(viewer->CurrentFile());
    if (TTextMsg* texts = m_window.TextElements()) {
        // A failure to show the title must not stop the font, history and chapter updates that
        // follow.
        try {
            texts->SetTextMsg(viewer->DocumentTitle() + "  ", 1, true);
        } catch (const std::exception&) {
        }
    }
    if (IFontInstaller* fonts = m_window.WindowComponents().FontInstaller.get())
        fonts->SetFontFolder(viewer->CurrentFile());
    UpdateHistoryLists(m_window);
    if (ITreeView* tree = AnyTree()) tree->UpdateChapterHints();
}

// Goes one page back or forward and then presses the switches that belong to the section reached.
// With nothing to go to, it beeps and changes nothing.
void THtmlFrame::Step(bool back)
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer) return;
    if (back ? !viewer->CanGoBack() : !viewer->CanGoForward()) {
        QApplication::beep();
        return;
    }
    const std::string before = viewer->CurrentFile();
    if (back) viewer->GoBack();
    else viewer->GoForward();
    const int slot = ScreenSlot(m_window.ScreenOnView());
    // A step within the same document leaves the section as it was, so the switches need no
    // change.
    if (viewer->CurrentFile() == before || slot < 0) return;
    const int section = m_currentSection[slot];
    if (section < 0 || section >= static_cast<int>(m_sections[slot].size())) return;
    const std::string& entry = m_sections[slot][section];
    // An entry starts with the section's own page: "intro.htm; c:\man\notes.htm" gives
    // "intro.htm". The name is copied out, so it stays valid if a press below changes m_sections.
    const std::string page = TrimBlanks(entry.substr(0, entry.find(';')));
    // The switch pictures follow the section that the history went back to.
    const int screen = m_window.ScreenOnView();
    // The switches are held in a local array, so the tests below go by the states as they were
    // before the first press.
    const TDynamicSwthOneArray ones = m_window.Description().SwitchesOne(screen);
    for (std::size_t i = 0; i < ones.size(); ++i)
        if ((ones[i].state && ones[i].goup.find(page) != std::string::npos) ||
            (!ones[i].state && ones[i].godown.find(page) != std::string::npos))
            m_window.PressFromCode(kKindSwitchOne, static_cast<int>(i));
    const TDynamicSwthGrpArray groups = m_window.Description().SwitchesGrp(screen);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].go.find(page) != std::string::npos) m_window.PressFromCode(kKindSwitchGrp, static_cast<int>(i));
}

void THtmlFrame::GoBack() { Step(true); }
void THtmlFrame::GoForward() { Step(false); }

// The flag is kept for each screen, so a switch away and back finds it as it was. A screen without
// an HTML area gives false.
bool THtmlFrame::ArchiveShown() const
{
    const int slot = ScreenSlot(m_window.ScreenOnView());
    return slot >= 0 && m_archiveShown[slot];
}

void THtmlFrame::SetArchiveShown(bool shown)
{
    const int slot = ScreenSlot(m_window.ScreenOnView());
    if (slot >= 0) m_archiveShown[slot] = shown;
}

void THtmlFrame::GoTop()
{
    if (THTMLViewer* viewer = CurrentViewer()) viewer->SetVScrollPos(0);
}

std::string THtmlFrame::CurrentDocument() const
{
    const THTMLViewer* viewer = CurrentViewer();
    return viewer ? viewer->CurrentFile() : std::string();
}

std::string THtmlFrame::ExpandLink(const std::string& link) const
{
    const THTMLViewer* viewer = CurrentViewer();
    return viewer ? viewer->HTMLExpandFilename(link) : link;
}

void THtmlFrame::ReloadPage()
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer) return;
    try {
        viewer->Reload();
    } catch (const std::exception&) {
        // A page that went missing stays as it was drawn.
    }
}

void THtmlFrame::SelectAll()
{
    if (THTMLViewer* viewer = CurrentViewer(); viewer && viewer->isVisible()) viewer->SelectAll();
}

// Returns a reference, so a screen without a slot needs the static empty list, which outlives the
// call.
const std::vector<std::string>& THtmlFrame::Sections(int screen) const
{
    static const std::vector<std::string> none;
    const int slot = ScreenSlot(screen);
    return slot < 0 ? none : m_sections[slot];
}

int THtmlFrame::CurrentSection(int screen) const
{
    const int slot = ScreenSlot(screen);
    return slot < 0 ? -1 : m_currentSection[slot];
}

// Goes to a history index, such as one that UpdateHistoryLists put into a "history=" command. If
// the page cannot be shown, the viewer is hidden.
void THtmlFrame::GoToHistory(int index)
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer) return;
    try {
        viewer->GoToHistory(index);
    } catch (const std::exception&) {
        viewer->hide();
    }
}

// Stretches the page over its whole parent; FitArea puts it back into the area it was shown in.
void THtmlFrame::FillClient()
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer || !viewer->isVisible() || !viewer->parentWidget()) return;
    if (qobject_cast<QSplitter*>(viewer->parentWidget())) return; // the splitter keeps it filled
    viewer->setGeometry(viewer->parentWidget()->rect());
}

QSize THtmlFrame::LastPictureSize() const
{
    const THTMLViewer* viewer = CurrentViewer();
    return viewer ? viewer->LastPictureSize() : QSize();
}

// Lays the page out again in its current area. m_currentArea is negative until a first area has
// been shown, and indexing with it would then fail.
void THtmlFrame::FitArea()
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer || !viewer->isVisible() || m_currentArea < 0) return;
    // In the content panel the splitter lays the page out beside the tree.
    if (qobject_cast<QSplitter*>(viewer->parentWidget())) return;
    Place(viewer, m_areas[m_currentArea]);
}

// Decides for each viewer event whether it ends here (true) or goes on to the widget (false).
// Mouse events come first with the viewport as watched; those the page ignores come again with the
// viewer itself as watched, and are accepted there so that Qt does not pass them on to the window.
bool THtmlFrame::ViewerEvent(THTMLViewer* viewer, QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // What the page leaves of a click is not the window's: it would start dragging it.
        if (watched == viewer) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        if (watched != viewer) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Other flags are masked out, since Insert on the numeric keypad carries a keypad flag
        // that would make the comparison with Ctrl fail.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier && (key->key() == Qt::Key_Insert || key->key() == Qt::Key_C)) {
            viewer->CopyToClipboard();
            return true;
        }
        // Enter also goes to the text search as a carriage return; the viewer still gets the key,
        // because false is returned below.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_window.WindowComponents().TextSearch)
            m_window.WindowComponents().TextSearch->FindFieldKeyPress('\r');
        return false;
    }
    case QEvent::MouseMove:
        if (watched == viewer) {
            event->accept();
            return true;
        }
        if (watched == viewer->viewport())
            PointerMoved(viewer, static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::MouseButtonPress: {
        if (watched == viewer) {
            event->accept();
            return true;
        }
        if (watched != viewer->viewport()) return false;
        const auto* press = static_cast<QMouseEvent*>(event);
        auto& popups = m_window.WindowComponents().Popups;
        if (popups) {
            // Open popups are closed first; the other way round, the page menu would be closed as
            // soon as it was shown. The press still goes on to the viewer, so links keep working.
            popups->HidePopups();
            // The right button alone: no other button held, no modifier key.
            if (press->buttons() == Qt::RightButton && press->modifiers() == Qt::NoModifier)
                popups->ShowPopup(kPopupContextHtml, press->globalPosition().toPoint());
        }
        return false;
    }
    default:
        return false;
    }
}

// Starts the hint timer when the pointer comes to a picture that has a tool-tip and is not the one
// last hinted. HintTick does the rest. Leaving all objects forgets the remembered picture, so
// coming back to it gives its hint again.
void THtmlFrame::PointerMoved(THTMLViewer* viewer, QPoint viewportPoint)
{
    if (viewer->HasHtmlView()) {
        const auto object = viewer->ObjectAt(viewportPoint);
        if (!object) {
            m_hintPictureKnown = false;
        } else if (object->IsPicture && !(m_hintPictureKnown && object->Source == m_hintPicture) &&
                   !m_hintTimer->isActive() && !object->ToolTip.empty()) {
            m_hintTicks = 0;
            m_hintTimer->start();
        }
    }
    // Nothing of the skin stays highlighted while the pointer is over a page.
    m_window.PassPointerMove(QPoint(-1, -1));
}

// Runs at each tick and looks up anew what lies under the pointer, since the page can change or
// scroll without a mouse move. The hint is shown from tick 2, replaced when the pointer is on
// another picture, and removed at tick 21 or when nothing is under the pointer.
void THtmlFrame::HintTick()
{
    ++m_hintTicks;
    THTMLViewer* viewer = CurrentViewer();
    std::optional<RHtmlObject> object;
    const QPoint pointer = QCursor::pos();
    if (viewer) {
        // The deepest visible viewer under the pointer: a frame of a frame set has its own.
        THTMLViewer* under = viewer;
        for (THTMLViewer* frame : viewer->findChildren<THTMLViewer*>())
            if (frame->isVisible() && frame->viewport()->rect().contains(frame->viewport()->mapFromGlobal(pointer)))
                under = frame;
        object = under->ObjectAt(under->viewport()->mapFromGlobal(pointer));
    }
    if (!object) {
        m_hintPictureKnown = false;
        HideHint();
        return;
    }
    // The picture stays remembered, so a pointer resting on it does not start the same hint over
    // again.
    if (m_hintTicks >= kHintHideTick) {
        HideHint();
        return;
    }
    const bool samePicture = m_hintPictureKnown && object->Source == m_hintPicture;
    // Three cases leave things as they are: too early, this picture's hint already up, or an
    // object that is no picture.
    if (m_hintTicks < kHintShowTick || (m_hintShown && samePicture) || !object->IsPicture) return;
    if (object->ToolTip.empty()) {
        HideHint();
        return;
    }
    m_hintWindow = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_hintWindow->setStyleSheet(QStringLiteral("QLabel { background: rgb(225, 255, 255); color: black; "
                                               "border: 1px solid black; padding: 2px; }"));
    const QString text = ToQString(object->ToolTip);
    m_hintWindow->setText(text);
    m_hintWindow->setWordWrap(true);
    // One line when it fits, wrapped within the widest hint otherwise.
    m_hintWindow->ensurePolished();
    const int margins = m_hintWindow->contentsMargins().left() + m_hintWindow->contentsMargins().right() + 8;
    // With margins of 10, a text 120 wide gives a label of 130, while one of 500 is held to 300
    // and wraps; heightForWidth then gives the height for its lines.
    const int width = std::min(kHintWidth, m_hintWindow->fontMetrics().horizontalAdvance(text) + margins);
    m_hintWindow->resize(width, m_hintWindow->heightForWidth(width));
    // Placed 18 pixels below the pointer, so that the label does not cover the picture at that
    // point.
    m_hintWindow->move(pointer + QPoint(0, 18));
    m_hintWindow->show();
    m_hintShown = true;
    if (!samePicture) {
        m_hintPicture = object->Source;
        m_hintPictureKnown = true;
        // Counting restarts from the show tick, so a hint that replaces another gets its full
        // time.
        m_hintTicks = kHintShowTick;
    }
}

// Stops the timer and removes the label. The remembered picture is kept on purpose: PointerMoved
// needs it to tell whether the hint was already given. The timer is missing if setup was never
// run, hence the test in a method the destructor calls.
void THtmlFrame::HideHint()
{
    if (m_hintTimer) m_hintTimer->stop();
    m_hintWindow.reset();
    m_hintShown = false;
}

// Copies the page on view, and the ".files" folder saved beside it, into the folder from the path
// box. For "C:\Man\p.htm" the folder is "C:\Man\p.files\". Names are joined to the chosen folder
// as it stands, without adding a separator.
void THtmlFrame::CopyPage()
{
    THTMLViewer* viewer = CurrentViewer();
    TPathInputBox* pathInput = m_window.PathInputBox();
    if (!viewer || !viewer->isVisible() || !pathInput) return;
    const std::string document = viewer->CurrentFile();
    if (document.empty()) return;
    std::string folder;
    pathInput->GetInstallPath(folder);
    // An empty box names no folder: the page would land wherever the process happens to stand.
    if (folder.empty()) return;
    CopyWinFile(document, folder + FileNameOf(document));

    const std::size_t dot = document.find_last_of('.');
    const std::string base = dot == std::string::npos ? document : document.substr(0, dot);
    const std::string companion = base + ".files\\";
    if (WinDirectoryExists(base + ".files")) {
        TDynamicStringArray masks{"*.*"};
        TDynamicStringArray entries;
        FindFiles(companion, masks, true, entries, true);
        const std::string documentFolder = FolderOf(document);
        for (const std::string& entry : entries) {
            // The entry "C:\Man\p.files\img\a.gif" becomes "p.files\img\a.gif", which keeps the
            // folder layout under the target. Letter case is ignored because the listed path may
            // be written differently from the document's.
            const std::string relative = RemoveAllCaseBlind(entry, documentFolder);
            const std::string target = folder + relative;
            // The target's folder is made before the copy, as subfolders may not exist yet. A path
            // that cannot be turned into a native one skips this step.
            if (const auto native = WinToNative(FolderOf(target))) QDir().mkpath(QString::fromStdString(*native));
            CopyWinFile(entry, target); // a folder entry is not copied
        }
    }
    if (TStatusLine* status = m_window.StatusLineControl()) status->ShowStatus("Файл скопирован"_w);
}

// Remembers whether the next named page is a picture, and its size. PrintPage hands the values to
// the preview runner when it is given a page name.
void THtmlFrame::SetPrintRequest(bool picture, int width, int height)
{
    m_printPicture = picture;
    m_printWidth = width;
    m_printHeight = height;
}

// Installs the runner for all frames and returns the former one, so a caller can put it back
// later. An empty runner turns the preview off.
THtmlFrame::TPrintPreviewRunner THtmlFrame::SetPrintPreviewRunner(TPrintPreviewRunner runner)
{
    return std::exchange(PreviewRunner(), std::move(runner));
}

THtmlFrame::TFontChooser THtmlFrame::SetFontChooser(TFontChooser chooser)
{
    return std::exchange(FontChooser(), std::move(chooser));
}

// The empty name selects the page on view.
void THtmlFrame::PrintPage() { PrintPage({}); }

void THtmlFrame::PrintPage(const std::string& page)
{
    // Printing is a convenience: whatever goes wrong leaves the pages as they were.
    try {
        if (!page.empty()) {
            // The page is loaded into a hidden viewer that lives until the end of this block, so
            // the runner must be done with it when it returns.
            TPrintFrameViewer printer(m_window.WindowWidget());
            printer.hide();
            printer.setGeometry(0, 0, 0, 0);
            printer.SetNoLinkUnderline(true);
            printer.SetViewImages(true);
            printer.LoadFromFile(page);
            if (PreviewRunner()) PreviewRunner()(printer, m_printPicture, m_printWidth, m_printHeight);
            // The picture request holds for one print; the next named page counts as a document
            // unless SetPrintRequest is called again.
            m_printPicture = false;
            return;
        }
        THTMLViewer* viewer = CurrentViewer();
        // In a frame set the active frame is printed, not the whole set.
        THTMLViewer* view = viewer ? viewer->ActiveViewer() : nullptr;
        if (!view) return;
        const std::string ext = ExtensionOf(view->CurrentFile());
        const bool picture = ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg";
        const QSize size = view->LastPictureSize();
        SetPrintRequest(picture, size.width(), size.height());
        if (PreviewRunner()) PreviewRunner()(*view, picture, size.width(), size.height());
    } catch (...) {
    }
}

// Offers the font and colours of the viewer on view for change and gives the result to the viewers
// of all screens. A chooser that returns false changes nothing. The new values are not stored
// here; the destructor writes them.
void THtmlFrame::ChooseFont()
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer || !FontChooser()) return;
    RFontAttr font{viewer->DefFontName(), viewer->DefFontColor(), viewer->DefFontSize(), viewer->DefHotSpotColor(),
                   viewer->DefBackground()};
    if (!FontChooser()(font)) return;
    m_font = font;
    for (THTMLViewer* one : m_viewers) ApplyFont(one);
    try {
        // The page is loaded again to be drawn with the new defaults; if that throws, the viewer
        // is hidden.
        viewer->Reload();
    } catch (const std::exception&) {
        viewer->hide();
    }
}

// Prefers Tree1 and falls back to Tree2, which may be missing too, so callers must test the result
// for null.
ITreeView* THtmlFrame::AnyTree() const
{
    TComponents& components = m_window.WindowComponents();
    return components.Tree1 ? components.Tree1.get() : components.Tree2.get();
}

void THtmlFrame::NextChapter()
{
    if (ITreeView* tree = AnyTree()) tree->StepChapter(true);
}

void THtmlFrame::PrevChapter()
{
    if (ITreeView* tree = AnyTree()) tree->StepChapter(false);
}

// Refills the back and forward popups from the history of the viewer on view. Each menu has
// kHistoryItems fixed items; those not needed are hidden, not removed. The command "history="
// carries the viewer's index, so the lists must be rebuilt whenever the history changes.
void UpdateHistoryLists(IMainWindow& window)
{
    TComponents& components = window.WindowComponents();
    const auto* frame = dynamic_cast<THtmlFrame*>(components.HtmlFrame.get());
    const THTMLViewer* viewer = frame ? frame->CurrentViewer() : nullptr;
    IPopupController* popups = components.Popups.get();
    if (!viewer || !popups) return;
    // The viewer keeps its history oldest first: the pages behind have the lower indexes.
    const int current = viewer->HistoryIndex();
    const int count = viewer->HistoryCount();
    const auto caption = [&](int index) {
        std::string title = TrimBlanks(viewer->HistoryTitle(index));
        if (title.empty()) return "Без названия"_w;
        return title.substr(0, kHistoryCaptionLength);
    };
    int item = 0;
    // The nearest page comes first: with current 2, item 0 gets index 1 and item 1 gets index 0,
    // given room for both.
    for (int index = current - 1; index >= 0 && index >= current - kHistoryItems; --index, ++item) {
        popups->SetItem(kPopupHistoryBack, item, caption(index), "history=" + std::to_string(index));
        popups->SetItemShown(kPopupHistoryBack, item, true);
    }
    for (; item < kHistoryItems; ++item) popups->SetItemShown(kPopupHistoryBack, item, false);

    // The forward list is filled from its last item upwards, farthest page first. With 6 pages and
    // current 3, index 5 takes the last item and index 4 the one above it, so the nearest page is
    // the topmost shown.
    item = kHistoryItems - 1;
    const int farthest = std::min(count - 1, current + kHistoryItems);
    // The test of current keeps the list empty when the viewer has no current page and gives a
    // negative index.
    for (int index = farthest; index > current && current >= 0; --index, --item) {
        popups->SetItem(kPopupHistoryForward, item, caption(index), "history=" + std::to_string(index));
        popups->SetItemShown(kPopupHistoryForward, item, true);
    }
    for (; item >= 0; --item) popups->SetItemShown(kPopupHistoryForward, item, false);
}

// Creates the frame if the description lists any HTML areas; otherwise components.HtmlFrame is
// left as it was.
void BuildHtmlFrame(IMainWindow& window, TComponents& components)
{
    const TDynamicHtmlArray& areas = window.Description().HtmlList;
    if (areas.empty()) return;
    auto frame = std::make_unique<THtmlFrame>(window);
    // Setup already loads the first page, before the frame is handed to components. A call of
    // UpdateHistoryLists during that load does not find this frame there yet.
    frame->SetupHtmlAreas(areas);
    components.HtmlFrame = std::move(frame);
}
