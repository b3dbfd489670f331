/*
 * Owns the search fields and turns a search command into a tree search, a search of all pages or a
 * page by page search. SetupFindAreas makes the fields, ScreenChanged shows those of the current
 * screen, and SearchText picks the way from m_contentsMode and m_listMode. Both page loops share
 * m_currentPage, the area's page list and m_idle; they call processEvents between pages and end
 * once an event has led to SetIdle(true). While Busy is on, the fields' keys and text changes are
 * ignored, so that the query and the position hold still under a loop.
 */
#include "search/text_search.h"

#include "components/main_window.h"
#include "data/busy.h"
#include "data/file_routines.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "search/page_text.h"
#include "settings/small_controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstArea = 0;

// The folder part of a container path, with its last "\".
std::string FolderPart(const std::string& path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The extension of the file name part, with its dot; empty when the name has none.
std::string PageExtension(const std::string& path)
{
    const auto slash = path.rfind('\\');
    const auto dot = path.rfind('.');
    // A dot in a folder name is no extension: "v1.2\index" gives an empty string.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

// Ignores case by lowering both sides. An empty part is found in any text, so callers have to rule
// it out first.
bool ContainsText(const std::string& text, const std::string& part)
{
    return LocaleLower(text).find(LocaleLower(part)) != std::string::npos;
}

// The sub-folders of a folder that are folders of their own (a link to a folder is not entered:
// a loop of links would never end, and a link may lead anywhere), in byte order of their names.
std::vector<std::string> OwnSubFolders(const std::string& winFolder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const auto native = WinToNative(winFolder);
    if (!native) return names;
    std::error_code ec;
    fs::directory_iterator it(*native, ec);
    if (ec) return names;
    for (const auto& entry : it) {
        std::error_code statError;
        // symlink_status does not follow links, so a link to a folder reports itself as a link and
        // fails the folder test.
        const auto status = entry.symlink_status(statError);
        if (statError || !fs::is_directory(status)) continue;
        // A name that has no Windows-1251 form cannot be part of a page path here and is passed
        // over, as are names that begin with a dot.
        const auto name = Utf8ToCp1251(entry.path().filename().string());
        if (!name || name->empty() || name->front() == '.') continue;
        names.push_back(*name);
    }
    // The directory iterator promises no order; sorting keeps the page order, and with it the
    // meaning of m_currentPage, the same from one listing to the next.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TFindTxtHtml::TFindTxtHtml(IMainWindow& window) : m_window(window) {}

TFindTxtHtml::~TFindTxtHtml()
{
    // A field that stood on a window may have been deleted with it. Its QPointer is null then, and
    // deleting null does nothing.
    for (const RSearchArea& area : m_areas) delete area.field.data();
}

// The thesaurus test comes first, so in that window the main window is the parent even if a dialog
// exists.
QWidget* TFindTxtHtml::FieldParent() const
{
    if (m_window.IsThesaurusWindow()) return m_window.WindowWidget();
    if (ISkinnedDialog* dialog = m_window.WindowComponents().Dialog.get()) return dialog->DialogWidget();
    return nullptr;
}

// Gives a parent to fields made before there was a window to stand on. setParent leaves a widget
// hidden, so ScreenChanged calls this before it shows any field.
void TFindTxtHtml::AdoptFields()
{
    QWidget* parent = FieldParent();
    if (!parent) return;
    for (const RSearchArea& area : m_areas)
        if (area.field && !area.field->parentWidget()) area.field->setParent(parent);
}

void TFindTxtHtml::SetupFindAreas(const TDynamicFindTxtArray& records)
{
    QWidget* parent = FieldParent();
    for (const RFindTxt& record : records) {
        auto* field = new QLineEdit(parent);
        field->setFrame(false);
        field->hide();
        field->setToolTip(ToQString(record.hint));
        QFont font = field->font();
        // vw and vh are the right and bottom edges, not sizes: vy 20 and vh 38 make a field 18
        // high with a 17 pixel font. The lower bound of 1 is there because Qt takes only pixel
        // sizes above zero.
        font.setPixelSize(std::max(1, (record.vh - record.vy) - 1));
        field->setFont(font);
        field->setGeometry(record.vx, record.vy, record.vw - record.vx, record.vh - record.vy);
        // Without tracking, move events come only while a button is held, and eventFilter could
        // not report a plain hover.
        field->setMouseTracking(true);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { QueryChanged(); });
        RSearchArea area;
        area.field = field;
        area.frame = record.frame;
        area.excluded = record.nofiles;
        area.number = record.number;
        area.screen = record.Screen;
        m_areas.push_back(std::move(area));
    }
    m_whole = false;
    m_listMode = false;
    m_contentsMode = false;
    m_headwordTried = false;
    m_results.Clear();
    m_currentPage = -1;
    m_prevScreen = -1;
    // Runs last because it goes through m_areas and needs m_prevScreen reset.
    ScreenChanged();
}

std::vector<QWidget*> TFindTxtHtml::FindFields()
{
    std::vector<QWidget*> fields;
    for (const RSearchArea& area : m_areas) fields.push_back(area.field.data());
    return fields;
}

void TFindTxtHtml::ScreenChanged()
{
    AdoptFields();
    const int screen = m_window.ScreenOnView();
    for (const RSearchArea& area : m_areas) {
        QLineEdit* field = area.field;
        // Without a window to stand on, a field shown would become a window of its own.
        if (!field || !field->parentWidget()) continue;
        if (area.screen == screen) field->show();
        if (area.screen == m_prevScreen) field->hide();
    }
    m_prevScreen = screen;
}

// Switches only the fields of the screen on view, then gives the focus to each field that is not
// hidden in turn, so the last one in record order ends up with it. isHidden asks for the field's
// own state, so a field counts even while its parent window is not yet visible.
void TFindTxtHtml::HideFindFields(bool hide)
{
    const int screen = m_window.ScreenOnView();
    for (const RSearchArea& area : m_areas)
        if (area.field && area.field->parentWidget() && area.screen == screen) area.field->setVisible(!hide);
    for (const RSearchArea& area : m_areas)
        if (area.field && area.field->parentWidget() && !area.field->isHidden()) area.field->setFocus();
}

void TFindTxtHtml::ShowStatus(const std::string& message)
{
    if (TStatusLine* status = m_window.StatusLineControl()) status->ShowStatus(message);
}

void TFindTxtHtml::ClearStatus()
{
    if (TStatusLine* status = m_window.StatusLineControl()) status->ClearStatus();
}

THTMLViewer* TFindTxtHtml::FrameViewerOnView() const
{
    IHtmlFrame* frame = m_window.WindowComponents().HtmlFrame.get();
    // The cast gives null when the active viewer is of another type, so callers have one test for
    // no frame, no viewer and a wrong viewer.
    return frame ? qobject_cast<THTMLViewer*>(frame->ActiveViewer()) : nullptr;
}

// Trims the query, shrinks runs of blanks to one and writes the outcome back to the field. Changed
// text fires textChanged and so QueryChanged, which resets the search position; this has to happen
// before a search starts, not within it.
std::string TFindTxtHtml::NormalisedQuery(int index)
{
    QLineEdit* field = m_areas[index].field;
    if (!field) return {};
    std::string text = TrimBlanks(FromQString(field->text()));
    field->setText(ToQString(text));
    // Each pass turns a pair of blanks into one, so longer runs need several: four blanks become
    // two, then one. Every pass shortens the text, which ends the loop.
    while (text.find("  ") != std::string::npos) {
        std::string single;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') {
                single.push_back(' ');
                ++i;
                continue;
            }
            single.push_back(text[i]);
        }
        text = std::move(single);
        field->setText(ToQString(text));
    }
    return text;
}

// The area is the number from its record, not its index; an unknown number searches nothing. Each
// path ends with SetIdle(true), which also puts the dialog's hint back.
void TFindTxtHtml::SearchText(int area)
{
    ClearStatus();
    const auto found =
        std::find_if(m_areas.begin(), m_areas.end(), [area](const RSearchArea& a) { return a.number == area; });
    const bool known = found != m_areas.end();
    const int index = known ? static_cast<int>(found - m_areas.begin()) : -1;
    const std::string query = known ? NormalisedQuery(index) : std::string();
    // Contents mode is tested first and wins if both modes are on. Both modes test for an empty
    // query themselves.
    if (m_contentsMode) {
        if (known) SearchContents(index);
        SetIdle(true);
        return;
    }
    if (m_listMode) {
        if (known) SearchAllPages(index);
        SetIdle(true);
        return;
    }
    // The page loop stops as soon as it sees m_idle set, so the flag has to be cleared before
    // SearchInPages.
    SetIdle(false);
    if (!known) {
        SetIdle(true);
        return;
    }
    if (query.empty()) {
        ShowStatus("Введите слово для поиска"_w);
        SetIdle(true);
        return;
    }
    SearchInPages(index, query);
    SetIdle(true);
}

// Looks on in the open page first and turns to other pages only when nothing more is found there.
// m_currentPage and m_startPage outlive the call, so the next command resumes after the last hit.
// For pages a, b, c begun on b with hits in a and c, one call opens a, a later one passes over b
// and opens c, and the next runs past the end and clears both.
void TFindTxtHtml::SearchInPages(int index, const std::string& query)
{
    // The loop below lets events through: a viewer may go (a frame set replaced) while it runs.
    QPointer<THTMLViewer> frameViewer = FrameViewerOnView();
    if (!frameViewer) return;
    // An area may name a frame of a frame set; if there is no such frame, the active viewer is
    // searched.
    QPointer<THTMLViewer> target = frameViewer->FrameViewer(m_areas[index].frame);
    if (!target) target = frameViewer->ActiveViewer();
    if (!target) return;
    if (m_startPage.empty()) m_startPage = frameViewer->CurrentFile();
    // The first search for a query tries it behind "~ ", and a hit ends the call. The flag stays
    // set until the query changes, so repeated searches go on through the plain text.
    if (m_window.IsThesaurusWindow() && !m_headwordTried) {
        m_headwordTried = true;
        if (target->FindText("~ " + query, m_window.MatchCase())) return;
    }
    if (target->FindText(query, m_window.MatchCase())) return;

    SetBusy(true);
    m_areas[index].pages.clear();
    // Without the whole collection the list stays empty, so the loop below passes the end at once
    // and the search wraps round within the open page.
    if (m_whole) {
        m_areas[index].pages = DiskPageList(ExeDir);
        if (m_areas[index].pages.empty()) m_areas[index].pages.emplace_back();
    }
    bool passedEnd = false;
    for (;;) {
        ++m_currentPage;
        if (m_currentPage >= static_cast<int>(m_areas[index].pages.size())) {
            passedEnd = true;
            break;
        }
        QCoreApplication::processEvents();
        // The stop request arrives during processEvents, so the flag is read right after it.
        if (m_idle) break;
        // A switch of the whole collection while events went through empties the lists.
        if (m_currentPage < 0 || m_currentPage >= static_cast<int>(m_areas[index].pages.size())) {
            passedEnd = true;
            break;
        }
        const std::string candidate = m_areas[index].pages[m_currentPage];
        if (LocaleSameText(candidate, m_startPage)) continue;
        if (!PageHoldsText(candidate, query, m_window.MatchCase())) continue;
        if (!frameViewer) break;
        frameViewer->show();
        // A failed load must not leave this function, or SetBusy(false) below would be skipped and
        // the fields would stay deaf to keys.
        try {
            const int position = frameViewer->HistoryPosition(candidate);
            if (position >= 0) frameViewer->GoToHistory(position);
            else frameViewer->LoadFromFile(candidate);
        } catch (const std::exception&) {
        }
        if (THTMLViewer* active = frameViewer->ActiveViewer()) active->FindText(query, m_window.MatchCase());
        break;
    }
    SetBusy(false);
    if (!passedEnd) return;
    m_currentPage = -1;
    m_startPage.clear();
    // The wrap to the start of the page is for the single page search only; with the whole
    // collection, the next command begins a new round from the page then open.
    if (m_whole || !target) return;
    target->MoveCaretToStart();
    if (!target->FindText(query, m_window.MatchCase())) ShowStatus("Текст не найден"_w);
}

void TFindTxtHtml::SearchContents(int index)
{
    QLineEdit* field = m_areas[index].field;
    const std::string query = field ? FromQString(field->text()) : std::string();
    if (query.empty()) {
        ShowStatus("Введите слово для поиска"_w);
        return;
    }
    TComponents& components = m_window.WindowComponents();
    // The second tree is searched only while it is shown; otherwise the first one is.
    ITreeView* tree = components.Tree2 && components.Tree2->Shown() ? components.Tree2.get() : components.Tree1.get();
    if (!tree || !tree->FindText(query)) ShowStatus("Текст не найден"_w);
}

void TFindTxtHtml::SearchAllPages(int index)
{
    QLineEdit* field = m_areas[index].field;
    const std::string query = field ? FromQString(field->text()) : std::string();
    if (query.empty()) {
        ShowStatus("Введите слово для поиска"_w);
        return;
    }
    TMakeFind makeFind;
    makeFind.SetIndexPath(ExeDir);
    m_results.Clear();
    TComponents& components = m_window.WindowComponents();
    if (components.Dialog) components.Dialog->ClearResults();
    // The word index answers without opening pages. Its file names lack the folder, so ExeDir goes
    // in front; the slow scan runs only when the index finds nothing.
    if (makeFind.Find(query, m_results, false)) {
        for (std::string& file : m_results.Files) file = ExeDir + file;
    } else {
        // Only the scan can be stopped, so the search counts as running from here on. SearchText
        // sets the idle state again afterwards.
        SetIdle(false);
        m_currentPage = -1;
        SetBusy(true);
        // The container is listed once per area, and the list is kept until something empties it.
        // An empty listing is stored as one empty name, so that it counts as filled and is not
        // made again.
        if (m_areas[index].pages.empty()) {
            m_areas[index].pages = ContainerPageList(m_whole ? TDynamicStringArray() : m_areas[index].excluded);
            if (m_areas[index].pages.empty()) m_areas[index].pages.emplace_back();
        }
        m_currentPage = 0;
        ScanPages(index, query);
        SetBusy(false);
    }
    if (components.ScaleBar) components.ScaleBar->ResetScaleBar();
    if (components.Dialog) components.Dialog->ShowResults(m_results);
    if (m_results.Files.empty()) ShowStatus("Текст не найден"_w);
}

void TFindTxtHtml::ScanPages(int index, const std::string& query)
{
    // The titles of files.idx, read at the first hit and kept for the rest of the scan.
    std::optional<std::vector<std::pair<std::string, std::string>>> titles;
    while (m_currentPage >= 0 && m_currentPage < static_cast<int>(m_areas[index].pages.size())) {
        QCoreApplication::processEvents();
        if (m_idle) break;
        const int count = static_cast<int>(m_areas[index].pages.size());
        if (m_currentPage >= count) break;
        PaceBar(m_currentPage, count);
        const std::string page = m_areas[index].pages[m_currentPage];
        if (PageHoldsText(page, query, m_window.MatchCase())) {
            if (!titles) {
                try {
                    TComprStream files(ExeDir + "files.idx", kFmOpenRead);
                    titles.emplace();
                    std::string line;
                    // The line is taken apart before the result of the read is tested, so a last
                    // line is not lost. "a\b.htm #:# Title" gives the pair "a\b.htm" and "Title".
                    for (bool more = true; more;) {
                        more = ReadTextLine(files, line);
                        const auto mark = line.find("#:#");
                        if (mark != std::string::npos)
                            titles->emplace_back(TrimBlanks(line.substr(0, mark)), TrimBlanks(line.substr(mark + 3)));
                    }
                } catch (const std::exception&) {
                    // No page can be listed without its title: the page is passed over and the scan ends.
                    return;
                }
            }
            // The first matching path gives the title, and the break keeps a page from being
            // listed twice. A page without an entry is left out, and files and titles grow
            // together so that equal indexes belong together.
            for (const auto& [indexPath, title] : *titles) {
                if (!IndexPathNames(page, indexPath)) continue;
                m_results.Files.push_back(page);
                m_results.Titles.push_back(title);
                break;
            }
        }
        ++m_currentPage;
    }
}

// Brings the bar up to the share of pages reached. With 200 columns and 50 pages a page is worth
// 4: page 0 steps until the offset is 5, page 1 until it is 9, and the last page stops at 200 by
// the edge test.
void TFindTxtHtml::PaceBar(int page, int count)
{
    IScaleBar* bar = m_window.WindowComponents().ScaleBar.get();
    if (!bar || count <= 0) return;
    const double share = static_cast<double>(bar->RightX() - bar->LeftX()) / count;
    const double wanted = (page + 1) * share;
    // The last page's share ends exactly at the right edge, which the filled width never passes.
    while (bar->Position() < bar->RightX() && bar->Position() - bar->LeftX() <= wanted) {
        const int before = bar->Position();
        bar->StepScaleBar();
        // A bar that does not move on would keep this loop running for ever.
        if (bar->Position() <= before) break;
    }
}

bool TFindTxtHtml::IndexPathNames(const std::string& page, const std::string& indexPath)
{
    // The size test keeps the subtraction below from wrapping round, as sizes are unsigned. It
    // asks for one character more than the path, for the "\" in front.
    if (indexPath.empty() || page.size() < indexPath.size() + 1) return false;
    const std::string tail = page.substr(page.size() - indexPath.size() - 1);
    // The "\" makes the match begin at a whole name: "a.htm" names "x\a.htm" but not "x\ba.htm".
    // Case does not matter.
    return tail.front() == '\\' && LocaleSameText(tail.substr(1), indexPath);
}

TDynamicStringArray TFindTxtHtml::DiskPageList(const std::string& folder)
{
    TDynamicStringArray pages;
    std::deque<std::string> queue{folder.empty() || folder.back() == '\\' ? folder : folder + "\\"};
    // Folders leave at the front and their sub-folders join at the back, so one level is finished
    // before the next: root, a, b, then a\c. An empty folder argument ends the loop at once with
    // no pages.
    while (!queue.empty() && !queue.front().empty()) {
        const std::string current = std::move(queue.front());
        queue.pop_front();
        TDynamicStringArray masks{"*.htm*"};
        TDynamicStringArray files;
        FindFiles(current, masks, false, files, false);
        pages.insert(pages.end(), files.begin(), files.end());
        for (const std::string& name : OwnSubFolders(current)) queue.push_back(current + name + "\\");
    }
    return pages;
}

TDynamicStringArray TFindTxtHtml::ContainerPageList(const TDynamicStringArray& excluded)
{
    TDynamicStringArray all;
    ListPackFiles(all);
    TDynamicStringArray pages;
    for (const std::string& path : all) {
        // Looking for ".htm" within the lowered extension takes in ".HTM" and ".html" as well.
        if (LocaleLower(PageExtension(path)).find(".htm") == std::string::npos) continue;
        const std::string folder = FolderPart(path);
        // The whole folder part is compared, so only files directly in these folders are left out;
        // "man\sub\x.htm" stays.
        if (LocaleSameText(folder, "man\\") || LocaleSameText(folder, "man_\\")) continue;
        const std::string page = DataDir + LocaleLower(path);
        // The excluded name is sought in the full path, DataDir included, so a name that occurs in
        // DataDir drops every page. Empty names are skipped because they would match all paths.
        const bool dropped = std::any_of(excluded.begin(), excluded.end(), [&](const std::string& name) {
            return !name.empty() && ContainsText(page, name);
        });
        if (!dropped) pages.push_back(page);
    }
    return pages;
}

// A new query starts afresh: from the first page, with the headword tried again and the old
// results gone. During a search the change is ignored, so the loop's position is not pulled from
// under it.
void TFindTxtHtml::QueryChanged()
{
    if (Busy) return;
    m_currentPage = -1;
    m_headwordTried = false;
    m_results.Clear();
    ClearStatus();
}

bool TFindTxtHtml::FindFieldKeyPress(QLineEdit* field, int key)
{
    if (Busy) return true;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter starts a search only in the first area's field; in the others it is swallowed
        // without effect.
        if (!m_areas.empty() && field == m_areas[kFirstArea].field) {
            // Without a dialog (the thesaurus window) the search runs all the same; a running one
            // cannot be met here, its busy state swallows the key.
            if (ISkinnedDialog* dialog = m_window.WindowComponents().Dialog.get())
                dialog->DialogCommand("findnext1", "no");
            else
                SearchText(1);
        }
        return true;
    }
    return key == Qt::Key_Escape;
}

// Treats a carriage return as Enter pressed in each visible field, of which only the first area's
// acts on it.
void TFindTxtHtml::FindFieldKeyPress(char key)
{
    if (key != '\r') return;
    // The list is copied: a search may hide fields or make them visible.
    std::vector<QPointer<QLineEdit>> fields;
    for (const RSearchArea& area : m_areas) fields.push_back(area.field);
    for (const auto& field : fields)
        if (field && field->isVisible()) FindFieldKeyPress(field, Qt::Key_Return);
}

void TFindTxtHtml::SetWholeCollection(bool whole)
{
    // The lists depend on the switch, so a change empties them and sets the position back. Setting
    // the same value again keeps both, yet still turns the list and contents modes off.
    if (whole != m_whole) {
        for (RSearchArea& area : m_areas) area.pages.clear();
        m_currentPage = -1;
        m_whole = whole;
    }
    m_listMode = false;
    m_contentsMode = false;
}

// The flag and the dialog's hint change together. SetIdle(true) is also how a running page loop is
// stopped: it does not break off at once, but at the loop's next look at m_idle.
void TFindTxtHtml::SetIdle(bool idle)
{
    m_idle = idle;
    if (ISkinnedDialog* dialog = m_window.WindowComponents().Dialog.get())
        dialog->SetFindHint(idle ? "Искать"_w : "Остановить поиск"_w);
}

bool TFindTxtHtml::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return FindFieldKeyPress(field, static_cast<QKeyEvent*>(event)->key());
    case QEvent::MouseMove:
        // The pointer is over the field, so the window is told of a point outside itself.
        // Returning false lets the field have the event too.
        m_window.PassPointerMove(QPoint(-1, -1));
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void BuildTextSearch(IMainWindow& window, TComponents& components)
{
    const TDynamicFindTxtArray& records = window.Description().FindTxtList;
    // Without records TextSearch is left as it was, so users of the component must allow for its
    // absence.
    if (records.empty()) return;
    auto search = std::make_unique<TFindTxtHtml>(window);
    search->SetupFindAreas(records);
    components.TextSearch = std::move(search);
}
