/*
 * Keeps the list of favourite pages in step with the favourites popup. The constructor reads the
 * numbered registry values into m_entries and adds a popup item for each. AddFavorite changes list
 * and popup together, so that a new item has the same index as its entry. The entries are written
 * back in the destructor, not at each change.
 */
#include "viewer/favorites.h"

#include "components/main_window.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"
#include "platform/registry.h"
#include "screen/screen_description.h"
#include "viewer/html_frame.h"

#include <algorithm>

namespace {

std::string ValueName(int index) { return "Favorite" + std::to_string(index); }

} // namespace

RFavoriteCaption ParseFavorite(const std::string& value)
{
    // Positions counted from 1, 0 for a brace that is missing, as the stored form was written.
    const std::size_t open = value.find('{') == std::string::npos ? 0 : value.find('{') + 1;
    const std::size_t close = value.find('}') == std::string::npos ? 0 : value.find('}') + 1;
    RFavoriteCaption entry;
    // For "{Intro}htmlpos=a.htm=40" open is 1 and close is 7: the caption is the 5 characters from
    // 1, and the command starts at 7. Without braces both are 0 and the whole value becomes the
    // command. The test keeps the unsigned length from wrapping when "}" comes before "{".
    if (close > open + 1) entry.caption = value.substr(open, close - open - 1);
    entry.command = close < value.size() ? value.substr(close) : std::string();
    return entry;
}

THtmlFavorite::THtmlFavorite(IMainWindow& window, IPopupController& popups)
    : m_window(window), m_title(window.Title())
{
    TRegistry registry(THive::CurrentUser);
    if (registry.OpenKey(ManualSettingsKey(m_title), true)) {
        for (int n = 0; n < kMaxFavorites; ++n) {
            const std::string value = registry.ReadString(ValueName(n)).value_or(std::string());
            // Gaps in the stored numbering are closed here, as an empty or missing value adds no
            // entry.
            if (!value.empty()) m_entries.push_back(ParseFavorite(value));
        }
    }
    for (const RFavoriteCaption& entry : m_entries) popups.AddItem(kPopupFavorite, entry.caption, entry.command);
}

THtmlFavorite::~THtmlFavorite()
{
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(m_title), true)) return;
    const int count = static_cast<int>(m_entries.size());
    for (int i = 0; i < count; ++i)
        registry.WriteString(ValueName(i), "{" + m_entries[i].caption + "}" + m_entries[i].command);
    // The numbers past the end of the list are deleted, or entries removed during this run would
    // come back at the next start.
    for (int i = count; i < kMaxFavorites; ++i) registry.DeleteValue(ValueName(i));
}

void THtmlFavorite::AddFavorite()
{
    TComponents& components = m_window.WindowComponents();
    const auto* frame = dynamic_cast<THtmlFrame*>(components.HtmlFrame.get());
    const THTMLViewer* viewer = frame ? frame->CurrentViewer() : nullptr;
    IPopupController* popups = components.Popups.get();
    if (!viewer || !popups || viewer->CurrentFile().empty()) return;
    // The stored form ends the caption at its first "}": one of the title's would cut the caption
    // short and lose the command.
    std::string title = viewer->HistoryTitle(viewer->HistoryIndex());
    std::erase(title, '}');
    const std::string command = "htmlpos=" + viewer->CurrentFile() + "=" + std::to_string(viewer->VScrollPos());
    // The caption alone decides what is a duplicate: a second place in a page with the same title
    // is not added.
    if (std::any_of(m_entries.begin(), m_entries.end(),
                    [&](const RFavoriteCaption& e) { return LocaleSameText(e.caption, title); }))
        return;
    if (static_cast<int>(m_entries.size()) >= kMaxFavorites) {
        // A full list drops its oldest entry. The rest move down one, so popup items 0 to 8 are
        // rewritten and the new page takes item 9.
        m_entries.erase(m_entries.begin());
        m_entries.resize(kMaxFavorites - 1);
        for (int i = 0; i < kMaxFavorites - 1; ++i)
            popups->SetItem(kPopupFavorite, i, m_entries[i].caption, m_entries[i].command);
        popups->SetItem(kPopupFavorite, kMaxFavorites - 1, title, command);
    } else {
        popups->AddItem(kPopupFavorite, title, command);
    }
    m_entries.push_back({title, command});
}

void THtmlFavorite::DeleteFavorite(int index)
{
    // An index outside the list is ignored.
    if (index >= 0 && index < static_cast<int>(m_entries.size())) m_entries.erase(m_entries.begin() + index);
}
