#pragma once

// The slide show: picture areas of the main window, each on one screen, that step through the
// pictures of their folders on a timer (forward, backward or at random) and on the commands
// "nextpic" and "prevpic".

#include "components/components.h"
#include "data/text.h"
#include "screen/screen_description.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IMainWindow;

// The slide settings the show consults; the options window keeps them.
struct RSlideSettings {
    bool RunSlideShow = false;
    int SlideShowTime = 5; // seconds per picture
    int ImageSequence = 0; // 0 forward, 1 backward, anything else at random
};
using TSlideSettingsReader = std::function<RSlideSettings()>;

// One picture area: its picture drawn centred at its own size and clipped to the area; where
// there is no picture the window beneath shows through. The pointer over it leaves no element of
// the main window lit.
class TSlidePicture : public QWidget {
    Q_OBJECT
public:
    TSlidePicture(IMainWindow& window, QWidget* parent);

    // Loads a picture file (Windows path); false, with the picture shown before kept, when the
    // file cannot be read as a picture.
    bool LoadPicture(const std::string& winPath);
    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    // The file of the picture shown; empty while none is.
    const std::string& PictureFile() const { return m_file; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A press on a picture stays with it: nothing of the window beneath is pressed.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    IMainWindow& m_window;
    QImage m_picture;
    std::string m_file;
};

class TSlideImage : public QObject, public ISlideShow {
    Q_OBJECT
public:
    // One hidden picture area on the main window per record, in order; the timer is made
    // disabled with the configured time per picture. The pictures are listed and the areas of
    // the screen on view shown.
    TSlideImage(IMainWindow& window, const TDynamicImageArray& slides, TSlideSettingsReader settings);
    ~TSlideImage() override;

    // Shows the areas of the screen on view (each loads its picture when it has none yet) and
    // hides the others; the timer runs exactly while the screen on view has an area and the show
    // is on.
    void ShowForScreen() override;
    void NextPicture() override;
    void PrevPicture() override;
    void EnableSlideTimer(bool enabled) override;
    void SetSlideInterval(int milliseconds) override;

    // One step of the timer, in the order the settings name.
    void Tick();
    // For each area, the bitmaps, then the ".jpg" and then the ".jpeg" pictures of its folder.
    void ListPictures();

    int AreaCount() const { return static_cast<int>(m_images.size()); }
    TSlidePicture* Image(int area) const;
    int ImageScreen(int area) const { return m_imageScreens[static_cast<std::size_t>(area)]; }
    const TDynamicStringArray& Pictures(int area) const { return m_pictures[static_cast<std::size_t>(area)]; }
    int CurrentArea() const { return m_currentArea; }
    int PictureIndex() const { return m_pictureIndex; }
    int PrevScreen() const { return m_prevScreen; }
    const QTimer& SlideTimer() const { return m_slideTimer; }
    // The time per picture the timer keeps, also while it is stopped.
    int SlideInterval() const { return m_interval; }

private:
    // Loads picture PictureIndex of the current area; a failure is ignored.
    void LoadCurrent();
    bool ScreenHasArea(int screen) const;
    void UpdateTimer();
    RSlideSettings Settings() const;

    IMainWindow& m_window;
    TSlideSettingsReader m_settings;
    std::vector<QPointer<TSlidePicture>> m_images;
    std::vector<int> m_imageScreens;
    std::vector<std::string> m_folders;
    std::vector<TDynamicStringArray> m_pictures;
    int m_currentArea = 0;
    int m_pictureIndex = 0;
    int m_prevScreen = -1;
    bool m_run = false;
    int m_interval = 0;
    QTimer m_slideTimer;
};

// The slide show of the picture records; nullptr for an empty list.
std::unique_ptr<TSlideImage> CreateSlideShow(IMainWindow& window, const TDynamicImageArray& slides,
                                             TSlideSettingsReader settings);

// The component factory of the start-up: the slide show of the screen description's picture
// areas, when it has any.
void BuildSlideShow(IMainWindow& window, TComponents& components, TSlideSettingsReader settings);
