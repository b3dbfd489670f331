#pragma once

// A main window of the tests' own: a plain widget with the reading screen's panel and its
// splitter, the screen on view and the description set by the test, and a record of what the
// components asked of the window.

#include "components/components.h"
#include "components/main_window.h"
#include "screen/screen_description.h"
#include "common/component_stubs.h"

#include <QSplitter>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class TTestWindow : public TWindowStub {
public:
    TTestWindow();
    ~TTestWindow() override;

    QWidget* WindowWidget() override { return &Window; }
    int ScreenOnView() const override { return Screen; }
    const std::string& Title() const override { return AppTitle; }
    const TScreenDescription& Description() const override { return Desc; }
    TComponents& WindowComponents() override { return Components; }
    QWidget* BackgroundPanel() override { return Panel; }
    QSplitter* PanelSplitter() override { return Splitter; }
    void PassPointerMove(QPoint point) override;
    void PressFromCode(TElementKind kind, int index) override;
    void ExecCommand(const std::string& command, const std::string& sound, bool silent, TElementKind kind, int index) override;
    void SetButtonHint(int index, const std::string& hint) override;
    TStatusLine* StatusLineControl() override { return StatusLine; }
    TPathInputBox* PathInputBox() override { return PathInput; }
    bool IsThesaurusWindow() const override { return ThesaurusWindow; }

    QWidget Window;
    QWidget* Panel;
    QSplitter* Splitter;
    int Screen = 1;
    std::string AppTitle = "Test manual";
    TScreenDescription Desc;
    TComponents Components;
    // The small controls a test gives the window; none by default.
    TStatusLine* StatusLine = nullptr;
    TPathInputBox* PathInput = nullptr;
    // Whether the window stands for the thesaurus's.
    bool ThesaurusWindow = false;
    // "move x y", "press kind index", "hint index text", "exec command silent kind index", in the
    // order asked.
    std::vector<std::string> Calls;
};
