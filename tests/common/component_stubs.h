#pragma once

// Do-nothing stand-ins for the interfaces between the main window and its components. A test
// derives from one and overrides only what it looks at.

#include "components/components.h"
#include "components/main_window.h"

#include <string>

// A page viewer component that shows nothing.
class TFrameStub : public IHtmlFrame {
public:
    void ScreenChanged() override {}
    void ShowPage(int, const std::string&) override {}
    void AddSection(const std::string&) override {}
    void GoBack() override {}
    void GoForward() override {}
    QWidget* ActiveViewer() override { return nullptr; }
    bool ArchiveShown() const override { return false; }
    void CopyPage() override {}
    void PrintPage() override {}
    void GoTop() override {}
    void NextChapter() override {}
    void PrevChapter() override {}
    void SelectAll() override {}
};

// A media window that plays nothing.
class TMediaStub : public IMediaWindow {
public:
    void ShowForScreen() override {}
    void PlayClip(const std::string&, const std::string&, int) override {}
    void Stop() override {}
    void SetNotify(bool) override {}
    void TogglePause() override {}
    void StepForward() override {}
    void StepBack() override {}
    void ToggleBGMusic() override {}
    void StartBGMusic() override {}
    void StopBGMusic() override {}
};

// A main window without panel, controls or pointer handling; the test gives it its widget, title,
// description and components.
class TWindowStub : public IMainWindow {
public:
    int ScreenOnView() const override { return 0; }
    QWidget* BackgroundPanel() override { return nullptr; }
    QSplitter* PanelSplitter() override { return nullptr; }
    void PassPointerMove(QPoint) override {}
    void PressFromCode(int, int) override {}
    void ExecCommand(const std::string&, const std::string&, bool, int, int) override {}
    void SetButtonHint(int, const std::string&) override {}
    TTextMsg* TextElements() override { return nullptr; }
    TStatusLine* StatusLineControl() override { return nullptr; }
    TPathInputBox* PathInputBox() override { return nullptr; }
};
