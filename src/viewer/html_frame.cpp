#include "viewer/html_frame.h"

#include "app/main_form.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace {

// The screen whose viewer lives in the background panel, beside the content tree.
constexpr int kPanelScreen = 1;

} // namespace

THtmlFrame::THtmlFrame(TMainForm& form) : m_form(form) {}

THtmlFrame::~THtmlFrame() = default;

int THtmlFrame::ScreenSlot(int screen) const
{
    const auto it = std::find(m_screens.begin(), m_screens.end(), screen);
    return it == m_screens.end() ? -1 : static_cast<int>(it - m_screens.begin());
}

void THtmlFrame::SetupHtmlAreas(const TDynamicHtmlArray& areas)
{
    m_areas = areas;
    for (const auto& area : areas)
        if (ScreenSlot(area.Screen) < 0) m_screens.push_back(area.Screen);
    m_sections.resize(m_screens.size());
    m_currentSection.assign(m_screens.size(), -1);
    m_archiveShown.assign(m_screens.size(), false);
    for (std::size_t i = 0; i < m_screens.size(); ++i) {
        auto* viewer = new THTMLViewer(&m_form);
        viewer->hide();
        viewer->setGeometry(0, 0, 0, 0);
        viewer->SetNoLinkUnderline(true);
        viewer->SetOnHistoryChange([this] { HistoryChanged(); });
        m_viewers.push_back(viewer);
    }
    m_prevScreen = -1;
    ScreenChanged();
}

THTMLViewer* THtmlFrame::CurrentViewer() const
{
    const int slot = ScreenSlot(m_form.CurScreen);
    return slot < 0 ? nullptr : m_viewers[slot];
}

QWidget* THtmlFrame::ActiveViewer() { return CurrentViewer(); }

void THtmlFrame::Place(THTMLViewer* viewer, const RHTML& area)
{
    const QRect rect(QPoint(area.vx, area.vy), QPoint(area.vw - 1, area.vh - 1));
    if (area.Screen == kPanelScreen && m_form.PanelBkgrd) {
        viewer->setParent(m_form.PanelBkgrd);
        viewer->setGeometry(rect.translated(-m_form.PanelBkgrd->x(), -m_form.PanelBkgrd->y()));
        m_form.PanelBkgrd->show();
    } else {
        viewer->setParent(&m_form);
        viewer->setGeometry(rect);
    }
}

void THtmlFrame::Load(THTMLViewer* viewer, const std::string& page)
{
    const int position = viewer->HistoryPosition(page);
    if (position < 0) viewer->LoadFromFile(page);
    else viewer->GoToHistory(position);
}

void THtmlFrame::ScreenChanged()
{
    const int screen = m_form.CurScreen;
    const auto area = std::find_if(m_areas.begin(), m_areas.end(), [&](const RHTML& a) { return a.Screen == screen; });
    THTMLViewer* viewer = CurrentViewer();
    if (area != m_areas.end() && viewer) {
        m_currentArea = static_cast<int>(area - m_areas.begin());
        try {
            if (viewer->HistoryCount() > 0) viewer->SetVScrollPos(0);
            else viewer->LoadFromFile(area->fn);
            Place(viewer, *area);
            viewer->show();
        } catch (const std::exception&) {
            viewer->hide();
        }
    }
    // A switch to the screen on view keeps its viewer shown.
    if (m_prevScreen != screen) {
        const int prev = ScreenSlot(m_prevScreen);
        if (prev >= 0) m_viewers[prev]->hide();
        if (m_prevScreen == kPanelScreen && m_form.PanelBkgrd) m_form.PanelBkgrd->hide();
    }
    m_prevScreen = screen;
}

void THtmlFrame::ShowPage(int number, const std::string& page)
{
    const auto area = std::find_if(m_areas.begin(), m_areas.end(), [&](const RHTML& a) { return a.number == number; });
    if (area == m_areas.end()) return;
    const std::string shown = page.empty() ? area->fn : page;
    if (area->Screen == m_form.CurScreen) {
        THTMLViewer* viewer = CurrentViewer();
        if (!viewer) return;
        try {
            Load(viewer, shown);
            Place(viewer, *area);
            viewer->SetVScrollPos(0);
            viewer->show();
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
    try {
        viewer->setGeometry(0, 0, 0, 0);
        Load(viewer, shown);
    } catch (const std::exception&) {
    }
    viewer->hide();
}

void THtmlFrame::OpenPage(const std::string& page)
{
    THTMLViewer* viewer = CurrentViewer();
    if (!viewer || !viewer->isVisible()) return;
    const int position = viewer->HistoryPosition(page);
    if (position < 0) {
        viewer->AddVisitedLink(page);
        viewer->CheckVisitedLinks();
        viewer->LoadFromFile(page);
    } else {
        viewer->GoToHistory(position);
        viewer->SetVScrollPos(0);
    }
}

void THtmlFrame::AddSection(const std::string& page)
{
    const int slot = ScreenSlot(m_form.CurScreen);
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

void THtmlFrame::HistoryChanged()
{
    const int slot = ScreenSlot(m_form.CurScreen);
    THTMLViewer* viewer = CurrentViewer();
    if (slot < 0 || !viewer || m_sections[slot].empty()) return;
    const std::string path = viewer->CurrentFile();
    auto& list = m_sections[slot];
    const auto it = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return e.find(path) != std::string::npos; });
    if (it != list.end()) {
        m_currentSection[slot] = static_cast<int>(it - list.begin());
    } else if (m_currentSection[slot] >= 0) {
        list[m_currentSection[slot]] += "; " + LocaleLower(path);
    }
}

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
    const int slot = ScreenSlot(m_form.CurScreen);
    if (viewer->CurrentFile() == before || slot < 0) return;
    const int section = m_currentSection[slot];
    if (section < 0 || section >= static_cast<int>(m_sections[slot].size())) return;
    const std::string& entry = m_sections[slot][section];
    const std::string page = TrimBlanks(entry.substr(0, entry.find(';')));
    // The switch pictures follow the section that the history went back to.
    const TDynamicSwthOneArray ones = m_form.Desc.SwitchesOne(m_form.CurScreen);
    for (std::size_t i = 0; i < ones.size(); ++i)
        if ((ones[i].state && ones[i].goup.find(page) != std::string::npos) ||
            (!ones[i].state && ones[i].godown.find(page) != std::string::npos))
            m_form.SimulatePress(kKindSwitchOne, static_cast<int>(i));
    const TDynamicSwthGrpArray groups = m_form.Desc.SwitchesGrp(m_form.CurScreen);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].go.find(page) != std::string::npos) m_form.SimulatePress(kKindSwitchGrp, static_cast<int>(i));
}

void THtmlFrame::GoBack() { Step(true); }
void THtmlFrame::GoForward() { Step(false); }

bool THtmlFrame::ArchiveShown() const
{
    const int slot = ScreenSlot(m_form.CurScreen);
    return slot >= 0 && m_archiveShown[slot];
}

void THtmlFrame::SetArchiveShown(bool shown)
{
    const int slot = ScreenSlot(m_form.CurScreen);
    if (slot >= 0) m_archiveShown[slot] = shown;
}

void THtmlFrame::CopyPage() {}
void THtmlFrame::PrintPage() {}

void THtmlFrame::GoTop()
{
    if (THTMLViewer* viewer = CurrentViewer()) viewer->SetVScrollPos(0);
}

void THtmlFrame::NextChapter() {}
void THtmlFrame::PrevChapter() {}

void THtmlFrame::SelectAll()
{
    if (THTMLViewer* viewer = CurrentViewer()) viewer->selectAll();
}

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
