#pragma once

// The text search: a search field per search area and the four ways of looking for its text: the
// page on view step by step (on into the other pages of the manual with the whole-collection
// switch), all pages at once with a result list (the word index first, the pages themselves after),
// the content tree, and in the thesaurus window the headword first. The page loops run in the main
// thread and let events through between pages, so that a stop request ends them.

#include "components/components.h"
#include "screen/screen_description.h"
#include "search/make_find.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

class IMainWindow;
class QEvent;
class THTMLViewer;

class TFindTxtHtml : public QObject, public ITextSearch {
    Q_OBJECT
public:
    explicit TFindTxtHtml(IMainWindow& window);
    ~TFindTxtHtml() override;

    // One field per record, in record order; then the fields of the screen on view are shown.
    void SetupFindAreas(const TDynamicFindTxtArray& records);

    void ScreenChanged() override;
    void HideFindFields(bool hide) override;
    void SearchText(int area) override;
    void SetWholeCollection(bool whole) override;
    void SetIdle(bool idle) override;
    bool IsIdle() const override { return m_idle; }
    void FindFieldKeyPress(char key) override;
    void SetListMode(bool on) override { m_listMode = on; }
    void SetContentsMode(bool on) override { m_contentsMode = on; }
    bool ListMode() const override { return m_listMode; }
    bool ContentsMode() const override { return m_contentsMode; }
    const RFindResult* Results() const override { return &m_results; }
    std::vector<QWidget*> FindFields() override;

    // The change of a field's text.
    void QueryChanged();
    // A key typed in a field; true when the field does not get it.
    bool FindFieldKeyPress(QLineEdit* field, int key);

    // The page the search through pages began on; empty when none runs.
    const std::string& StartPage() const { return m_startPage; }
    int CurrentPage() const { return m_currentPage; }
    bool WholeCollection() const { return m_whole; }
    // The page list of an area by its index in record order.
    const TDynamicStringArray& PageList(int index) const { return m_areas[index].pages; }
    QLineEdit* Field(int index) const { return m_areas[index].field; }

    // Every "*.htm*" file under the folder, breadth first as FindFiles lists them; linked folders
    // are not entered.
    static TDynamicStringArray DiskPageList(const std::string& folder);
    // The pages of the container, without the "man\" and "man_\" folders, lower-cased, with DataDir
    // in front; the paths that hold an excluded name are left out unless excluded is empty.
    static TDynamicStringArray ContainerPageList(const TDynamicStringArray& excluded);
    // Whether a files.idx path names the page.
    static bool IndexPathNames(const std::string& page, const std::string& indexPath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A search area: its field and what its record says of the search it starts.
    struct RSearchArea {
        QPointer<QLineEdit> field;
        std::string frame;            // the frame whose page is searched step by step
        TDynamicStringArray excluded; // a page whose path holds one of these is not scanned in the search of all pages
        int number = 0;               // the number a search command gives
        int screen = 0;               // the screen the field stands on
        TDynamicStringArray pages;    // the pages the search goes through, listed when it first needs them
    };

    THTMLViewer* FrameViewerOnView() const;
    // The dialog's window when there is one, the main window in the thesaurus window, else none.
    QWidget* FieldParent() const;
    void AdoptFields();
    std::string NormalisedQuery(int index);
    void SearchInPages(int index, const std::string& query);
    void SearchContents(int index);
    void SearchAllPages(int index);
    // The scan of the search of all pages; it ends early when files.idx cannot be read.
    void ScanPages(int index, const std::string& query);
    void PaceBar(int page, int count);
    void ShowStatus(const std::string& message);
    void ClearStatus();

    IMainWindow& m_window;
    int m_currentPage = -1;
    bool m_whole = false;
    std::vector<RSearchArea> m_areas; // in record order
    int m_prevScreen = -1;
    bool m_headwordTried = false;
    bool m_idle = true;
    bool m_listMode = false;
    bool m_contentsMode = false;
    RFindResult m_results;
    std::string m_startPage;
};

// The component factory: the text search, when the screen description has search areas.
void BuildTextSearch(IMainWindow& window, TComponents& components);
