/*
 * Shows pictures from folders in areas laid over the main window, each area tied to one screen.
 * The constructor makes one hidden widget per record, lists the folders' files and then shows the
 * areas of the screen on view. Widgets, screens, folders and file lists are parallel vectors, so
 * one area number indexes them all. Timer ticks and the next and previous commands move a single
 * picture index, shared by the areas, and load that file into the current area. Changes of screen,
 * of the on/off state and of the interval all end in UpdateTimer, which alone starts the timer.
 */
#include "media/slide_image.h"

#include "components/main_window.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "platform/face_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Seconds to milliseconds, kept within what the timer can hold.
int SecondsToInterval(int seconds)
{
    // The product is made in 64 bits because an int overflows above 2,147,483 seconds; 3,000,000
    // seconds is clamped to INT_MAX.
    const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
    return static_cast<int>(std::clamp<std::int64_t>(ms, INT_MIN, INT_MAX));
}

} // namespace

TSlidePicture::TSlidePicture(IMainWindow& window, QWidget* parent) : QWidget(parent), m_window(window)
{
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // never reach mouseMoveEvent.
    setMouseTracking(true);
}

bool TSlidePicture::LoadPicture(const std::string& winPath)
{
    const auto native = WinToNative(winPath);
    if (!native) return false;
    // Loaded into a local first, so a failed load leaves both the picture and its file name as
    // they were.
    QImage picture;
    if (!picture.load(QString::fromStdString(*native)) || picture.isNull()) return false;
    m_picture = std::move(picture);
    m_file = winPath;
    update();
    return true;
}

void TSlidePicture::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull()) return;
    QPainter painter(this);
    PrepareFacePainter(painter);
    // Integer halves that truncate, so a picture larger than the area loses as much on each side.
    const int x = (width() - m_picture.width()) / 2;
    // With an area 100 high and a picture 131 high, -31 / 2 gives -15: 15 rows are cut above and
    // 16 below.
    const int y = (height() - m_picture.height()) / 2;
    painter.drawImage(x, y, m_picture);
}

void TSlidePicture::mouseMoveEvent(QMouseEvent* event)
{
    // The point lies outside the window's own coordinates and stands in for the pointer's real
    // place over the picture.
    m_window.PassPointerMove(QPoint(-1, -1));
    event->accept();
}

void TSlidePicture::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TSlidePicture::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void TSlidePicture::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

TSlideImage::TSlideImage(IMainWindow& window, const TDynamicImageArray& slides, TSlideSettingsReader settings)
    : m_window(window), m_settings(std::move(settings))
{
    for (const RImage& slide : slides) {
        auto* image = new TSlidePicture(window, window.WindowWidget());
        image->hide();
        // vw and vh are used as the right and bottom edges, not as sizes: vx 100 and vw 400 make
        // an area 300 wide.
        image->setGeometry(slide.vx, slide.vy, slide.vw - slide.vx, slide.vh - slide.vy);
        m_images.emplace_back(image);
        m_imageScreens.push_back(slide.Screen);
        m_folders.push_back(slide.dir);
    }
    // The on/off state and the time are read once here and later change through EnableSlideTimer
    // and SetSlideInterval; the sequence is read anew at each tick.
    const RSlideSettings initial = Settings();
    m_run = initial.RunSlideShow;
    m_interval = SecondsToInterval(initial.SlideShowTime);
    m_slideTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_slideTimer, &QTimer::timeout, this, &TSlideImage::Tick);
    // Must come before ShowForScreen, which indexes the file lists by area.
    ListPictures();
    m_currentArea = 0;
    m_pictureIndex = 0;
    m_prevScreen = -1;
    ShowForScreen();
}

TSlideImage::~TSlideImage()
{
    m_slideTimer.stop();
    // The main window is the widgets' parent and may have deleted them already; the QPointer is
    // then null and the delete does nothing.
    for (auto& image : m_images) delete image.data();
}

TSlidePicture* TSlideImage::Image(int area) const
{
    if (area < 0 || area >= AreaCount()) return nullptr;
    return m_images[static_cast<std::size_t>(area)].data();
}

RSlideSettings TSlideImage::Settings() const { return m_settings ? m_settings() : RSlideSettings{}; }

void TSlideImage::ListPictures()
{
    m_pictures.assign(m_folders.size(), {});
    for (std::size_t area = 0; area < m_folders.size(); ++area) {
        if (m_folders[area].empty()) continue;
        // One search per mask keeps the three groups in this order, whatever order a search
        // returns within a group.
        for (const char* mask : {"*.bmp", "*.jpg", "*.jpeg"}) {
            TDynamicStringArray masks{mask};
            TDynamicStringArray found;
            FindFiles(m_folders[area], masks, false, found, false);
            m_pictures[area].insert(m_pictures[area].end(), found.begin(), found.end());
        }
    }
}

bool TSlideImage::ScreenHasArea(int screen) const
{
    return std::find(m_imageScreens.begin(), m_imageScreens.end(), screen) != m_imageScreens.end();
}

void TSlideImage::UpdateTimer()
{
    // A time of zero or less would make the timer fire without pause; it then gives no ticks.
    const bool on = m_run && m_interval > 0 && ScreenHasArea(m_window.ScreenOnView());
    if (on) {
        // Starting a running timer begins its wait again, so an unchanged interval leaves the
        // current picture its remaining time.
        if (m_slideTimer.interval() != m_interval || !m_slideTimer.isActive()) m_slideTimer.start(m_interval);
    } else {
        m_slideTimer.stop();
    }
}

void TSlideImage::ShowForScreen()
{
    const int screen = m_window.ScreenOnView();
    // The areas of the other screens go first, so that an area of the screen on view is never
    // hidden after it was shown when the screen did not change.
    for (int area = 0; area < AreaCount(); ++area)
        if (ImageScreen(area) != screen && Image(area)) Image(area)->hide();
    for (int area = 0; area < AreaCount(); ++area) {
        if (ImageScreen(area) != screen) continue;
        TSlidePicture* image = Image(area);
        if (!image) continue;
        image->show();
        // Set before LoadCurrent, which loads into this area. With several areas on the screen the
        // last one stays current, and later steps change only that one.
        m_currentArea = area;
        if (!image->HasPicture()) {
            const auto& pictures = Pictures(area);
            // One index serves every area; a shorter list starts again at its first picture.
            if (m_pictureIndex >= static_cast<int>(pictures.size()) || m_pictureIndex < 0) m_pictureIndex = 0;
            if (!pictures.empty()) LoadCurrent();
        }
    }
    UpdateTimer();
    m_prevScreen = screen;
}

void TSlideImage::LoadCurrent()
{
    TSlidePicture* image = Image(m_currentArea);
    if (!image) return;
    const auto& pictures = Pictures(m_currentArea);
    if (m_pictureIndex < 0 || m_pictureIndex >= static_cast<int>(pictures.size())) return;
    // The index stays where it is when the load fails, so the next step moves past an unreadable
    // file.
    image->LoadPicture(pictures[static_cast<std::size_t>(m_pictureIndex)]);
}

void TSlideImage::NextPicture()
{
    if (m_currentArea < 0 || m_currentArea >= AreaCount()) return;
    const int count = static_cast<int>(Pictures(m_currentArea).size());
    if (count == 0) return;
    // With 3 pictures the index runs 0, 1, 2, 0; a 7 left by an area with a longer list also goes
    // to 0.
    m_pictureIndex = m_pictureIndex + 1 >= count || m_pictureIndex < 0 ? 0 : m_pictureIndex + 1;
    LoadCurrent();
}

void TSlideImage::PrevPicture()
{
    if (m_currentArea < 0 || m_currentArea >= AreaCount()) return;
    const int count = static_cast<int>(Pictures(m_currentArea).size());
    if (count == 0) return;
    // With 3 pictures, 0 wraps to 2, and a 7 left by a longer list becomes 2 as well.
    m_pictureIndex = m_pictureIndex - 1 < 0 || m_pictureIndex - 1 >= count ? count - 1 : m_pictureIndex - 1;
    LoadCurrent();
}

void TSlideImage::Tick()
{
    switch (Settings().ImageSequence) {
    case 0:
        NextPicture();
        break;
    case 1:
        PrevPicture();
        break;
    default: {
        if (m_currentArea < 0 || m_currentArea >= AreaCount()) return;
        const int count = static_cast<int>(Pictures(m_currentArea).size());
        if (count == 0) return;
        // bounded gives 0 to count - 1, so the same picture can come up twice in a row.
        m_pictureIndex = static_cast<int>(QRandomGenerator::global()->bounded(count));
        LoadCurrent();
        break;
    }
    }
}

void TSlideImage::EnableSlideTimer(bool enabled)
{
    m_run = enabled;
    UpdateTimer();
}

void TSlideImage::SetSlideInterval(int milliseconds)
{
    m_interval = milliseconds;
    UpdateTimer();
}

std::unique_ptr<TSlideImage> CreateSlideShow(IMainWindow& window, const TDynamicImageArray& slides,
                                             TSlideSettingsReader settings)
{
    if (slides.empty()) return nullptr;
    return std::make_unique<TSlideImage>(window, slides, std::move(settings));
}

void BuildSlideShow(IMainWindow& window, TComponents& components, TSlideSettingsReader settings)
{
    if (auto slides = CreateSlideShow(window, window.Description().ImageList, std::move(settings)))
        components.Slides = std::move(slides);
}
