/*
 * Blends a picture of the screen behind a window into the window's own face. StartFade takes both
 * pictures at one size, shows the first and starts the timer; each tick derives its blend level
 * from the tick count and draws the result, until the level passes 255 and the finished face is
 * drawn and the buffers are freed.
 */
#include "media/window_fade.h"

#include "media/blend.h"
#include "platform/face_window.h"

#include <QImage>
#include <QPainter>

namespace {
constexpr int kLevelStep = 5;
}

TEffCar::TEffCar(TFaceWindow* window) : QObject(window), m_window(window)
{
    m_timer.SetPriority(TThreadPriority::Highest);
    m_timer.SetInterval(1);
    m_timer.SetOnTimer([this](TSuperTimer*) { FadeStep(); });
}

TEffCar::~TEffCar() = default;

void TEffCar::StartFade()
{
    TFaceWindow* window = m_window.data();
    if (!window) return;
    const QSize size = window->size().expandedTo(QSize(1, 1));
    const bool restarted = m_running;
    // SetEnabled ignores an unchanged value, so a running timer must be disabled here for the
    // enabling below to restart TickCount at 0.
    m_timer.SetEnabled(false);

    const QRect onScreen(window->mapToGlobal(QPoint(0, 0)), size);
    m_screen = std::make_unique<TFastBMP>(TFastBMP::FromImage(GrabScreenUnder(onScreen)));
    if (m_screen->Size() != size) m_screen->SetSize(size.width(), size.height());
    m_output = std::make_unique<TFastBMP>(*m_screen);
    m_running = true;

    QImage rendered(size, QImage::Format_RGB32);
    rendered.fill(Qt::black);
    window->RenderFace(rendered);
    // A hook that rendered another size would leave the blend only partly covered.
    if (rendered.size() != size) {
        QImage fitted(size, QImage::Format_RGB32);
        fitted.fill(Qt::black);
        QPainter painter(&fitted);
        // TFaceWindow's own RenderFace returns the face at the screen's pixels. The image carries
        // its ratio, so a 150 by 150 face at 1.5 is drawn here as 100 by 100.
        painter.drawImage(0, 0, rendered);
        painter.end();
        rendered = std::move(fitted);
    }
    m_face = std::make_unique<TFastBMP>(TFastBMP::FromImage(rendered));
    m_sharpFace = QImage();
    if (const qreal ratio = window->Face().devicePixelRatio(); ratio > 1.0) {
        m_sharpFace = QImage(window->Face().size(), QImage::Format_RGB32);
        m_sharpFace.setDevicePixelRatio(ratio);
        m_sharpFace.fill(Qt::black);
        window->RenderFace(m_sharpFace);
    }

    if (m_hideFields && !restarted) m_hideFields(true);
    PaintFade();
    m_timer.SetEnabled(true);
}

void TEffCar::FadeStep()
{
    if (!m_running || !m_screen || !m_face || !m_output) return;
    // Tick 1 gives level 5 and tick 51 gives 255; tick 52 gives 260 and goes on to the end below.
    const int level = m_timer.TickCount() * kLevelStep;
    if (level <= 255) {
        Blend(*m_screen, *m_face, level, *m_output);
        PaintFade();
        return;
    }
    m_timer.SetEnabled(false);
    Blend(*m_screen, *m_face, 255, *m_output);
    if (TFaceWindow* window = m_window.data(); window && !m_sharpFace.isNull())
        window->DrawOnFace(m_sharpFace, QPoint(0, 0));
    else
        PaintFade();
    // The state is cleared before the hook runs, so a fade started from the hook would keep its
    // new buffers.
    m_running = false;
    FreeBuffers();
    if (m_hideFields) m_hideFields(false);
}

void TEffCar::PaintFade()
{
    TFaceWindow* window = m_window.data();
    if (!window || !m_output) return;
    window->DrawOnFace(*m_output, QPoint(0, 0));
}

void TEffCar::FreeBuffers()
{
    m_screen.reset();
    m_face.reset();
    m_output.reset();
    m_sharpFace = QImage();
}
