#pragma once

// The documents a viewer has shown, the oldest first, each with its title and the place the
// reader left it at; a new document cuts off the entries ahead of the one on view.

#include <string>
#include <vector>

class TPageHistory {
public:
    explicit TPageHistory(int maxCount) : m_maxCount(maxCount) {}

    int Count() const { return static_cast<int>(m_entries.size()); }
    // The entry on view, -1 when there is none.
    int Index() const { return m_index; }
    std::string Path(int index) const;
    std::string Title(int index) const;
    int ScrollPos(int index) const;
    // The entry of a full path (letter case ignored), or -1.
    int Position(const std::string& fullPath) const;
    // A document shown: the entry on view again when it is the same path (its place back at the
    // top), else a new entry after it, the oldest going past the most kept.
    void Add(const std::string& winPath, const std::string& title);
    // Makes an entry the one on view; nothing out of range.
    void MoveTo(int index);
    void SetTitle(const std::string& title);
    void SetScrollPos(int pos);

private:
    struct REntry {
        std::string Path;
        std::string Title;
        int ScrollPos = 0;
    };
    bool OnView() const { return m_index >= 0 && m_index < Count(); }

    int m_maxCount;
    std::vector<REntry> m_entries;
    int m_index = -1;
};
