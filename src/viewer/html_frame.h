#pragma once

// The owner of every page viewer of the main window: one viewer per screen that has HTML areas,
// placed in the area a command names, with the sections of the manual and the history.

#include "app/components.h"
#include "app/screen_description.h"

#include <string>
#include <vector>

class THTMLViewer;
class TMainForm;

class THtmlFrame : public IHtmlFrame {
public:
    explicit THtmlFrame(TMainForm& form);
    ~THtmlFrame() override;

    // Creates the viewers of the screens the areas name and shows the current screen's.
    void SetupHtmlAreas(const TDynamicHtmlArray& areas);

    void ScreenChanged() override;
    void ShowPage(int area, const std::string& page) override;
    void OpenPage(const std::string& page);
    void AddSection(const std::string& page) override;
    void GoBack() override;
    void GoForward() override;
    QWidget* ActiveViewer() override;
    bool ArchiveShown() const override;
    void SetArchiveShown(bool shown);
    void CopyPage() override;
    void PrintPage() override;
    void GoTop() override;
    void NextChapter() override;
    void PrevChapter() override;
    void SelectAll() override;

    THTMLViewer* CurrentViewer() const;
    const std::vector<std::string>& Sections(int screen) const;
    int CurrentSection(int screen) const;

private:
    int ScreenSlot(int screen) const;
    void Place(THTMLViewer* viewer, const RHTML& area);
    void Load(THTMLViewer* viewer, const std::string& page);
    void HistoryChanged();
    void Step(bool back);

    TMainForm& m_form;
    std::vector<int> m_screens; // the screens that have areas, in the order the areas name them
    std::vector<THTMLViewer*> m_viewers;
    std::vector<std::vector<std::string>> m_sections;
    std::vector<int> m_currentSection;
    std::vector<bool> m_archiveShown;
    TDynamicHtmlArray m_areas;
    int m_currentArea = -1;
    int m_prevScreen = -1;
};
