#pragma once

// Stand-ins for the skinned dialog and the progress bar the text search drives: each records what
// it was asked, and the dialog handles its search commands as the real one does.

#include "components/components.h"
#include "components/main_window.h"
#include "data/busy.h"
#include "search/make_find.h"
#include "common/component_stubs.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

class TDialogDouble : public TDialogStub {
public:
    explicit TDialogDouble(IMainWindow& window) : m_window(window) { Widget.resize(400, 250); }

    void ShowDialog(int layout, const std::string& text) override
    {
        Shown.push_back(std::to_string(layout) + " " + text);
        Widget.show();
    }
    void CloseDialog() override { Widget.hide(); }
    bool Visible() const override { return Widget.isVisible(); }
    bool DialogCommand(const std::string& command, const std::string& sound) override
    {
        Commands.push_back(command + " " + sound);
        ITextSearch* search = m_window.WindowComponents().TextSearch.get();
        if (!search || command.find("findnext") == std::string::npos) return false;
        if (Busy) search->SetIdle(true);
        else search->SearchText(std::atoi(command.c_str() + 8));
        return false;
    }
    void ShowResults(const RFindResult& results) override { ResultsShown.push_back(results.Files); }
    void SetFindHint(const std::string& hint) override { Hints.push_back(hint); }
    QWidget* DialogWidget() override { return &Widget; }

    QWidget Widget;
    std::vector<std::string> Shown;
    std::vector<std::string> Commands;
    std::vector<std::vector<std::string>> ResultsShown;
    std::vector<std::string> Hints;

private:
    IMainWindow& m_window;
};

// A bar of a given width whose every step moves the position one column, as the real one does
// whether it draws or not.
class TScaleBarDouble : public TScaleBarStub {
public:
    explicit TScaleBarDouble(int width, int left = 33) : Left(left), Right(left + width), Pos(left) {}

    void ResetScaleBar() override
    {
        Pos = Left;
        ++Resets;
    }
    void StepScaleBar() override
    {
        ++Pos;
        ++Steps;
        Highest = std::max(Highest, Pos);
    }
    int LeftX() const override { return Left; }
    int RightX() const override { return Right; }
    int Position() const override { return Pos; }

    int Left;
    int Right;
    int Pos;
    int Steps = 0;
    int Resets = 0;
    int Highest = 0;
};
