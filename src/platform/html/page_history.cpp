/*
 * Keeps the list of shown documents and the index of the one on view. Add moves that index to the
 * newest entry and MoveTo to an older one, while the setters write to whichever entry it marks and
 * do nothing when there is none.
 */
#include "platform/html/page_history.h"

#include "data/text.h"

std::string TPageHistory::Path(int index) const
{
    return index >= 0 && index < Count() ? m_entries[index].Path : std::string();
}

std::string TPageHistory::Title(int index) const
{
    return index >= 0 && index < Count() ? m_entries[index].Title : std::string();
}

int TPageHistory::ScrollPos(int index) const { return index >= 0 && index < Count() ? m_entries[index].ScrollPos : 0; }

int TPageHistory::Position(const std::string& fullPath) const
{
    for (int i = 0; i < Count(); ++i)
        if (LocaleSameText(m_entries[i].Path, fullPath)) return i;
    return -1;
}

void TPageHistory::Add(const std::string& winPath, const std::string& title)
{
    if (OnView() && LocaleSameText(m_entries[m_index].Path, winPath)) {
        m_entries[m_index].Title = title;
        m_entries[m_index].ScrollPos = 0;
        return;
    }
    // With five entries and index 2 three stay; with index -1 the list is emptied.
    m_entries.resize(static_cast<std::size_t>(m_index + 1));
    m_entries.push_back({winPath, title, 0});
    while (Count() > m_maxCount) m_entries.erase(m_entries.begin());
    // Taken after the trimming, since erasing at the front shifts every index down.
    m_index = Count() - 1;
}

void TPageHistory::MoveTo(int index)
{
    if (index >= 0 && index < Count()) m_index = index;
}

void TPageHistory::SetTitle(const std::string& title)
{
    if (OnView()) m_entries[m_index].Title = title;
}

void TPageHistory::SetScrollPos(int pos)
{
    if (OnView()) m_entries[m_index].ScrollPos = pos;
}
