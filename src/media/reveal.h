#pragma once

// The reveal of a picture in a box of a window: the picture opens from its vertical middle line
// outward, one column a tick on each side, in bands of 20 pixels that start one after another
// from the top.

#include "media/super_timer.h"
#include "platform/face_window.h"
#include "platform/pixel_buffer.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <vector>

class QImage;

// One reveal runs at a time in the process; the about box owns one.
class TEffect : public QObject {
    Q_OBJECT
public:
    // One horizontal band and its two column cursors, in box coordinates.
    struct RBand {
        int Top = 0;
        int Height = 0;
        int Left = 0;
        int Right = 0;
    };

    // The window whose face the reveal draws into (also the owner).
    explicit TEffect(TFaceWindow* window);
    ~TEffect() override;

    // Begins revealing the picture in the box (window coordinates; the picture's top-left lies
    // at the box's). Nothing while a reveal runs, or for a box lower than one band.
    void StartReveal(const QRect& box, const QImage& picture);
    // One tick (the timer's handler): the next column on each side of every active band.
    void RevealStep();

    bool Running() const { return m_running; }
    // A reveal runs somewhere in the process.
    static bool RevealRunning();

    const std::vector<RBand>& Bands() const { return m_bands; }
    int LastActive() const { return m_lastActive; }
    int Threshold() const { return m_threshold; }
    TSuperTimer& Timer() { return m_timer; }

private:
    void Finish();
    void CopyColumn(int x, const RBand& band);

    QPointer<TFaceWindow> m_window;
    TSuperTimer m_timer;
    bool m_running = false;
    QRect m_box;
    TFastBMP m_picture;
    std::vector<RBand> m_bands;
    int m_lastActive = 0;
    int m_threshold = 0;
};
