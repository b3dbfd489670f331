/*
 * Draws a picture column by column onto a window's face, driven by a 1 ms timer. StartReveal lays
 * out the bands and starts the timer, RevealStep moves the cursors of the active bands, and Finish
 * stops the timer and drops the picture. All effects share g_runningReveal, so a start is ignored
 * until the running one finishes or is destroyed.
 */
#include "media/reveal.h"

#include "platform/face_window.h"

#include <QImage>

#include <algorithm>

namespace {
constexpr int kBandHeight = 20;
// The process-wide mark of a running reveal.
const TEffect* g_runningReveal = nullptr;

// The step between band tops: the mean band height, rounded half to even.
int RoundHalfEven(int numerator, int denominator)
{
    // A height of 45 in 2 bands is 22.5 and gives the even 22; 47 is 23.5 and gives 24. The
    // denominator must be above zero, which StartReveal checks first.
    const int quotient = numerator / denominator;
    const int twiceRest = 2 * (numerator % denominator);
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}
} // namespace

TEffect::TEffect(TFaceWindow* window) : QObject(window), m_window(window)
{
    m_timer.SetPriority(TThreadPriority::Highest);
    m_timer.SetInterval(1);
    m_timer.SetOnTimer([this](TSuperTimer*) { RevealStep(); });
}

TEffect::~TEffect()
{
    // Without this, an effect destroyed in mid-reveal would block every later one.
    if (g_runningReveal == this) g_runningReveal = nullptr;
}

bool TEffect::RevealRunning() { return g_runningReveal != nullptr; }

void TEffect::StartReveal(const QRect& box, const QImage& picture)
{
    if (g_runningReveal) return;
    const int height = box.height();
    const int count = height / kBandHeight;
    if (count < 1) return;

    const int step = RoundHalfEven(height, count);

    const int middle = box.width() / 2;
    m_bands.assign(static_cast<std::size_t>(count), RBand{});
    for (int i = 0; i < count; ++i) m_bands[i].Top = std::min(i * step, height);
    for (int i = 0; i < count; ++i) {
        // The last band takes what rounding left over: a height of 70 makes 3 bands with step 23,
        // tops 0, 23 and 46, and heights 23, 23 and 24.
        const int next = i + 1 < count ? m_bands[i + 1].Top : height;
        m_bands[i].Height = std::max(next - m_bands[i].Top, 0);
        m_bands[i].Left = middle;
        m_bands[i].Right = middle;
    }
    // For a width of 200 the cursors start at 100 and the threshold is 120, so each next band
    // joins after the one above has made 21 steps.
    m_threshold = middle + middle * 20 / 100;
    m_lastActive = 0;
    m_box = box;
    m_picture.LoadFrom(picture);
    m_running = true;
    g_runningReveal = this;
    m_timer.SetEnabled(true);
}

void TEffect::RevealStep()
{
    if (!m_running || m_bands.empty()) return;
    const int width = m_box.width();
    // The lowest band started last, and its right cursor has at least as far to go as its left, so
    // once it is past the width the whole picture is drawn.
    if (m_bands[m_lastActive].Right > width) {
        Finish();
        return;
    }
    for (int i = 0; i <= m_lastActive; ++i) {
        RBand& band = m_bands[i];
        if (band.Left >= 0) {
            CopyColumn(band.Left, band);
            --band.Left;
        }
        if (band.Right <= width) {
            CopyColumn(band.Right, band);
            ++band.Right;
        }
    }
    if (m_bands[m_lastActive].Right > m_threshold && m_lastActive + 1 < static_cast<int>(m_bands.size()))
        ++m_lastActive;
}

void TEffect::CopyColumn(int x, const RBand& band)
{
    TFaceWindow* window = m_window.data();
    // The cursor reaches one past the box's last column; the picture may be smaller than the box.
    if (!window || x >= m_box.width() || x >= m_picture.Width() || band.Top >= m_picture.Height())
        return;
    window->DrawOnFace(m_picture, m_box.topLeft() + QPoint(x, band.Top), QRect(x, band.Top, 1, band.Height));
}

void TEffect::Finish()
{
    m_timer.SetEnabled(false);
    m_running = false;
    if (g_runningReveal == this) g_runningReveal = nullptr;
    m_picture.Clear();
}
