#pragma once

// The cross-fade of a skinned button from one of its pictures to another, drawn onto its window
// one level step per tick of its own 1 ms timer.

#include "media/super_timer.h"
#include "platform/face_window.h"
#include "platform/pixel_buffer.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <memory>

class QImage;

// One per skinned button, owned by the button's window. Starting a fade while one runs reverses
// it from the level the picture has reached.
class TEffBtnCar : public QObject {
    Q_OBJECT
public:
    TEffBtnCar(TFaceWindow* targetWindow, int buttonIndex);
    ~TEffBtnCar() override;

    // Begins the fade from one picture to the other, drawn with its top-left at position.
    void StartFade(const QImage& from, const QImage& to, QPoint position);
    // One tick of the fade (the timer's handler): the next level, or the last frame and the end.
    void FadeStep();
    // Copies the output onto the target window's face at DrawPos; nothing while the window is
    // hidden or gone.
    void DrawFade();
    // Ends the fade where it is and frees its buffers.
    void StopFade();

    bool Running() const { return m_running; }
    int Offset() const { return m_offset; }
    int Speed() const { return m_speed; }
    // Level steps per tick, at least 1.
    void SetSpeed(int speed);
    QPoint DrawPos() const { return m_drawPos; }
    int ButtonIndex() const { return m_buttonIndex; }
    TFaceWindow* TargetWindow() const { return m_targetWindow; }
    TSuperTimer& FadeTimer() { return m_fadeTimer; }

    // The buffers of the fade; null while none runs.
    const TFastBMP* FromPicture() const { return m_fromPicture.get(); }
    const TFastBMP* ToPicture() const { return m_toPicture.get(); }
    const TFastBMP* Output() const { return m_output.get(); }

private:
    void FreeBuffers();

    QPointer<TFaceWindow> m_targetWindow;
    int m_buttonIndex = 0;
    TSuperTimer m_fadeTimer;
    bool m_running = false;
    int m_offset = 0;
    int m_speed = 1;
    QPoint m_drawPos;
    qreal m_ratio = 1.0; // of the pictures: screen pixels per window pixel
    std::unique_ptr<TFastBMP> m_fromPicture;
    std::unique_ptr<TFastBMP> m_toPicture;
    std::unique_ptr<TFastBMP> m_output;
};
