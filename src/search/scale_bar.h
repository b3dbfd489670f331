#pragma once

// The progress bar of the search dialog: an empty and a filled picture of the interface bundle,
// drawn into the dialog's composed picture and onto its window, one pixel column per step, only
// while the main window shows the bar's screen.

#include "components/components.h"

#include <QImage>

#include <string>

class TFaceWindow;

class TScaleBar : public IScaleBar {
public:
    // emptyName and filledName are bundle members; left and top place the bar on the dialog.
    TScaleBar(IMainWindow& window, std::string emptyName, std::string filledName, int left, int top, int screen);

    // On the bar's screen: loads both pictures (a missing one stays empty), takes its size from
    // the empty one, draws the bar into the dialog's picture and empties it. Leaving the screen
    // frees the pictures.
    void ScaleBarScreen() override;
    void ResetScaleBar() override;
    // Copies the filled picture's column under the position; a position past the picture draws
    // nothing. The position moves on in any case.
    void StepScaleBar() override;

    int LeftX() const override { return m_left; }
    int RightX() const override { return m_right; }
    int Position() const override { return m_position; }
    int TopY() const { return m_top; }
    int BottomY() const { return m_bottom; }
    int PrevScreen() const { return m_prevScreen; }
    const QImage& EmptyPicture() const { return m_empty; }
    const QImage& FilledPicture() const { return m_filled; }

private:
    bool OnItsScreen() const;
    // Draws part of a picture at a point of the dialog, into its composed picture and onto its
    // window; nothing without a dialog or a picture.
    void DrawOnDialog(const QImage& picture, QPoint at, const QRect& source);

    IMainWindow& m_window;
    int m_prevScreen = -1;
    std::string m_emptyName;
    std::string m_filledName;
    QImage m_empty;
    QImage m_filled;
    int m_left;
    int m_top;
    int m_right;
    int m_bottom;
    int m_screen;
    int m_position;
};

// The component factory of the start-up: the bar "status_up.bmp" (empty) and "status_dn.bmp"
// (filled) at 33, 75 on the dialog, for screen 1.
void BuildScaleBar(IMainWindow& window, TComponents& components);
