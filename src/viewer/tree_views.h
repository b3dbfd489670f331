#pragma once

// The manual's tables of contents: the trees left of the page on the reading screen, built from
// the bundle's tree files. Choosing an entry opens its page; the page on view selects its entry;
// chapter stepping walks the tree.

#include "components/components.h"
#include "data/text.h"
#include "viewer/tree_control.h"

#include <string>
#include <vector>

class IMainWindow;

// One content tree, built from one tree file of the interface bundle.
class TTreeViews : public TElTree, public ITreeView {
    Q_OBJECT
public:
    // Reads the member (decoded with its letter case kept); a missing member gives an empty tree.
    TTreeViews(IMainWindow& window, const std::string& member);
    ~TTreeViews() override;

    void ScreenChanged() override;
    void SetTreeOff(bool off) override;
    // These act on the tree to use, whichever tree they are called on.
    void SyncToPage(const std::string& page) override;
    void UpdateChapterHints() override;
    void StepChapter(bool forward) override;
    void SetPendingPage(const std::string& page) override { PendingPage = page; }
    bool TreeOff() const override { return m_treeOff; }
    void SetUnchosen(bool unchosen) override { m_unchosen = unchosen; }
    void SetShown(bool shown) override;
    bool Shown() const override { return !isHidden(); }
    int Width() const override { return m_width; }

    // Selects and opens the next entry, after the focused one and wrapping around, whose caption
    // contains the text (letter case ignored); false when none does.
    bool FindText(const std::string& text) override;
    // Opens the page of the selected entry unless it is the document on view; fromTree when the
    // tree's own selection event asks.
    void OpenSelected(bool fromTree = false);
    // Selects an entry without opening its page: a selection made from code opens, when it
    // opens at all, once and by itself.
    void SelectQuietly(TElTreeItem* item);

    bool Unchosen() const { return m_unchosen; }
    const std::string& SelectedPage() const { return m_selectedPage; }
    // The entries and their pages, in file order; each entry's data is its page.
    const std::vector<TElTreeItem*>& Entries() const { return m_entries; }
    const TDynamicStringArray& Pages() const { return m_pages; }

    // A page to open whenever the tree's screen is entered; kept until the next "screen" command.
    std::string PendingPage;

private:
    void Fill(const TDynamicStringArray& lines);
    void PlaceSplitter();

    IMainWindow& m_window;
    std::string m_selectedPage;
    bool m_treeOff = false;
    bool m_unchosen = false;
    bool m_quiet = false;
    int m_width;
    std::vector<TElTreeItem*> m_entries;
    TDynamicStringArray m_pages;
};

// The tree operations act on: the first tree that is shown, else the first that exists.
TTreeViews* TreeToUse(IMainWindow& window);

// Selects the entry of a page ("fromhistory" or nothing: the page on view) without opening it;
// nothing opens it too.
void SyncToPage(IMainWindow& window, const std::string& page);
// Puts the neighbouring entries into the hints of the chapter buttons of the screen on view.
void UpdateChapterHints(IMainWindow& window);
// Steps to the next (or previous) entry with a page other than the selected entry's and opens it.
void StepChapter(IMainWindow& window, bool forward);

// The component factory: the tree of "tree1.cfs" always, that of "tree2.cfs" when the bundle has it.
void BuildTreeViews(IMainWindow& window, TComponents& components);
