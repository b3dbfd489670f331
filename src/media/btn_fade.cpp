/*
 * Blends one button picture into another over timer ticks: StartFade loads both pictures into
 * buffers and starts the timer, whose handler FadeStep works out a level, blends and draws. The
 * three buffers exist from StartFade until the last frame or StopFade, and their presence together
 * with the running flag decides whether a new start reverses the fade or begins afresh.
 */
#include "media/btn_fade.h"

#include "media/blend.h"
#include "platform/face_window.h"

#include <QImage>

TEffBtnCar::TEffBtnCar(TFaceWindow* targetWindow, int buttonIndex)
    : QObject(targetWindow), m_targetWindow(targetWindow), m_buttonIndex(buttonIndex)
{
    m_fadeTimer.SetPriority(TThreadPriority::Highest);
    m_fadeTimer.SetInterval(1);
    m_fadeTimer.SetOnTimer([this](TSuperTimer*) { FadeStep(); });
}

TEffBtnCar::~TEffBtnCar() = default;

void TEffBtnCar::SetSpeed(int speed) { m_speed = speed < 1 ? 1 : speed; }

void TEffBtnCar::StartFade(const QImage& from, const QImage& to, QPoint position)
{
    if (m_running && m_fromPicture && m_toPicture && m_output) {
        // The new offset is 255 minus the level reached, because the pictures now swap roles. At
        // speed 5 after 20 ticks from offset 0 the level is 100, so the reverse fade begins at
        // 155.
        m_offset = 255 - m_fadeTimer.TickCount() * m_speed - m_offset;
        m_fadeTimer.SetEnabled(false);
    } else {
        m_offset = 0;
        m_fromPicture = std::make_unique<TFastBMP>();
        m_toPicture = std::make_unique<TFastBMP>();
        m_output = std::make_unique<TFastBMP>();
    }
    m_ratio = from.devicePixelRatio();
    m_fromPicture->LoadFrom(from);
    m_toPicture->LoadFrom(to);
    m_output->SetSize(m_fromPicture->Width(), m_fromPicture->Height());
    m_drawPos = position;
    m_running = true;
    m_fadeTimer.SetEnabled(true);
}

void TEffBtnCar::FadeStep()
{
    if (!m_fadeTimer.Enabled() || !m_fromPicture || !m_toPicture || !m_output) return;
    const int level = m_fadeTimer.TickCount() * m_speed + m_offset;
    if (level < 256) {
        Blend(*m_fromPicture, *m_toPicture, level, *m_output);
        DrawFade();
        return;
    }
    // Level 256 or more ends the fade. At speed 100 the levels run 100, 200, then 300, which is
    // drawn as 255.
    m_fadeTimer.SetEnabled(false);
    Blend(*m_fromPicture, *m_toPicture, 255, *m_output);
    DrawFade();
    m_offset = 0;
    m_running = false;
    FreeBuffers();
}

void TEffBtnCar::DrawFade()
{
    TFaceWindow* window = m_targetWindow.data();
    if (!window || !window->isVisible() || !m_fromPicture || !m_output) return;
    // The blend runs on the pictures' own pixels, which a scaled interface has more of.
    QImage frame = m_output->Image().copy(0, 0, m_fromPicture->Width(), m_output->Height());
    frame.setDevicePixelRatio(m_ratio);
    window->DrawOnFace(frame, m_drawPos);
}

void TEffBtnCar::StopFade()
{
    m_fadeTimer.SetEnabled(false);
    m_offset = 0;
    m_running = false;
    FreeBuffers();
}

void TEffBtnCar::FreeBuffers()
{
    m_fromPicture.reset();
    m_toPicture.reset();
    m_output.reset();
}
