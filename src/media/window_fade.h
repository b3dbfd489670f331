#pragma once

// The fade-in of a skinned window from the screen behind it to its own face, in 52 ticks of a
// 1 ms timer: 51 blends of rising level, then a last one at the full level.

#include "media/super_timer.h"
#include "platform/face_window.h"
#include "platform/pixel_buffer.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// One per faded window (its owner). The window's paint shows the face buffer, which the fade
// fills with its output at every step.
class TEffCar : public QObject {
    Q_OBJECT
public:
    explicit TEffCar(TFaceWindow* window);
    ~TEffCar() override;

    // Takes the screen under the window and the window's rendered face, shows the screen in the
    // face buffer and starts the timer. Call it before the window is shown, so the grab does
    // not see the window itself.
    void StartFade();
    // One tick (the timer's handler): the blend at TickCount * 5, or past 255 the last frame
    // and the end.
    void FadeStep();
    // Draws the output into the window's face (for a window that redrew its face mid-fade).
    void PaintFade();

    bool Running() const { return m_running; }
    TSuperTimer& Timer() { return m_timer; }

    // Called with true when the fade starts and false when it ends: a window whose child
    // controls must not show over the fade hides them here.
    void SetHideFindFieldsHook(std::function<void(bool hide)> hook) { m_hideFields = std::move(hook); }

    // The buffers of the fade; null while none runs.
    const TFastBMP* ScreenPicture() const { return m_screen.get(); }
    const TFastBMP* FacePicture() const { return m_face.get(); }
    const TFastBMP* Output() const { return m_output.get(); }

private:
    void FreeBuffers();

    QPointer<TFaceWindow> m_window;
    TSuperTimer m_timer;
    bool m_running = false;
    std::function<void(bool)> m_hideFields;
    std::unique_ptr<TFastBMP> m_screen;
    std::unique_ptr<TFastBMP> m_face;
    std::unique_ptr<TFastBMP> m_output;
    // On a scaled interface the blend runs at the design size; the last frame is the face at the
    // screen's pixels, so its text ends sharp.
    QImage m_sharpFace;
};
