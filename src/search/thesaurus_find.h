#pragma once

// The reader of the thesaurus index "tezaurus.idx": its first line names the page at which the
// thesaurus window opens. No widgets: an index that cannot be read is told through a hook.

#include <functional>
#include <string>

class TMakeTesaurusFind {
public:
    // The folder of the index; one trailing "\" is dropped.
    void SetIndexPath(const std::string& folder);
    const std::string& IndexPath() const { return m_indexPath; }
    // The target of the index's first line (the page, perhaps with "#" and an anchor), stripped
    // of blanks. False when the index is missing or unreadable, and when its first line has no
    // "~" or nothing after it.
    bool FindTarget(std::string& target) const;
    // Shows the warning (Windows-1251) about an index that exists and cannot be read; without
    // one the warning is dropped.
    void SetWarning(std::function<void(const std::string& text)> warning) { m_warning = std::move(warning); }

private:
    std::string m_indexPath;
    std::function<void(const std::string& text)> m_warning;
};
