/*
 * Paints a progress bar in the search dialog from two pictures, with m_position, an x coordinate
 * on the dialog, as its only record of progress. ScaleBarScreen has to run on the bar's screen
 * before steps show, since it loads the pictures and sets the right edge. ResetScaleBar and
 * StepScaleBar then move the position and paint through DrawOnDialog, into the composed picture
 * and onto the window alike.
 */
#include "search/scale_bar.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "platform/bundle_picture.h"
#include "platform/face_window.h"

#include <QPainter>

#include <algorithm>

TScaleBar::TScaleBar(IMainWindow& window, std::string emptyName, std::string filledName, int left, int top,
                     int screen)
    : m_window(window), m_emptyName(std::move(emptyName)), m_filledName(std::move(filledName)), m_left(left),
      m_top(top), m_right(left), m_bottom(top), m_screen(screen), m_position(left)
{
}

bool TScaleBar::OnItsScreen() const { return m_window.ScreenOnView() == m_screen; }

void TScaleBar::DrawOnDialog(const QImage& picture, QPoint at, const QRect& source)
{
    // Columns outside the picture are cut off: 10 columns from 30 on a picture 35 wide leave 5,
    // and a part of no width draws nothing.
    const QRect part = source.intersected(picture.rect());
    if (picture.isNull() || part.isEmpty()) return;
    ISkinnedDialog* dialog = m_window.WindowComponents().Dialog.get();
    if (!dialog) return;
    if (QImage* composed = dialog->ComposedPicture(); composed && !composed->isNull()) {
        QPainter painter(composed);
        PrepareFacePainter(painter);
        // Source mode replaces pixels with their alpha, so the empty picture wipes filled columns
        // instead of blending with them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, picture, part);
    }
    if (auto* face = qobject_cast<TFaceWindow*>(dialog->DialogWidget())) face->DrawOnFace(picture, at, part);
}

void TScaleBar::ScaleBarScreen()
{
    const int screen = m_window.ScreenOnView();
    if (screen == m_screen) {
        m_empty = ReadBin ? ReadSkinPicture(*ReadBin, m_emptyName) : QImage();
        m_filled = ReadBin ? ReadSkinPicture(*ReadBin, m_filledName) : QImage();
        m_right = m_left + m_empty.width();
        m_bottom = m_top + m_empty.height();
        if (m_window.WindowComponents().Dialog) {
            // The position may have run past the right edge, hence the clamp. With left 33, width
            // 200 and position 83, columns 0 to 49 come from the filled picture and 50 to 199 from
            // the empty one.
            const int filled = std::clamp(m_position - m_left, 0, m_right - m_left);
            DrawOnDialog(m_filled, QPoint(m_left, m_top), QRect(0, 0, filled, m_filled.height()));
            DrawOnDialog(m_empty, QPoint(m_left + filled, m_top),
                         QRect(filled, 0, m_right - m_left - filled, m_empty.height()));
            ResetScaleBar();
        }
    } else if (m_prevScreen == m_screen) {
        m_empty = QImage();
        m_filled = QImage();
    }
    m_prevScreen = screen;
}

void TScaleBar::ResetScaleBar()
{
    m_position = m_left;
    if (OnItsScreen()) DrawOnDialog(m_empty, QPoint(m_left, m_top), m_empty.rect());
}

void TScaleBar::StepScaleBar()
{
    const int column = m_position - m_left;
    if (OnItsScreen() && column >= 0 && column < m_right - m_left)
        DrawOnDialog(m_filled, QPoint(m_position, m_top), QRect(column, 0, 1, m_filled.height()));
    // The position grows off screen too; PaceBar gives up on a bar whose position stands still.
    ++m_position;
}

void BuildScaleBar(IMainWindow& window, TComponents& components)
{
    auto bar = std::make_unique<TScaleBar>(window, "status_up.bmp", "status_dn.bmp", 33, 75, 1);
    bar->ScaleBarScreen();
    components.ScaleBar = std::move(bar);
}
