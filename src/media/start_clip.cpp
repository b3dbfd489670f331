/*
 * Plays a clip in a window of its own and then calls back, driven by three timers that hand over
 * to one another. The first opens the clip, the second repeats the play command until the player
 * reports playing and the picture's size is known, then shows the window, and the third polls
 * until playing stops. A failure, Escape, a click and the end of the clip all lead to
 * FinishStartClip, where m_done lets the callback run once.
 */
#include "media/start_clip.h"

#include "components/main_window.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "screen/screen_description.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>

#include <iostream>

namespace {

const QColor kNavy(0, 0, 128);
const QColor kBevelLight(88, 88, 184);
const QColor kBevelShadow(0, 0, 56);

QSize ScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(800, 600);
}

} // namespace

TStartClip::TStartClip(std::string fileName, std::string background, std::function<void()> finished,
                       ICodecInstaller* codecs)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_fileName(std::move(fileName)),
      m_background(std::move(background)),
      m_finished(std::move(finished)),
      m_codecs(codecs)
{
    setWindowTitle(QStringLiteral("StartClip"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kNavy);
    setPalette(colours);
    setAutoFillBackground(true);
    // The window has no size while the clip opens; it is shown once the clip plays.
    m_client = new QWidget(this);
    // The client takes no focus, so the keys stay with the window and Escape reaches
    // keyPressEvent.
    m_client->setFocusPolicy(Qt::NoFocus);
    m_client->setAutoFillBackground(true);
    m_client->setGeometry(0, 0, 0, 0);

    FStartTimer.setInterval(10);
    FWaitTimer.setInterval(500);
    FEndTimer.setInterval(100);
    connect(&FStartTimer, &QTimer::timeout, this, &TStartClip::StartPlaying);
    connect(&FWaitTimer, &QTimer::timeout, this, &TStartClip::WaitForPlaying);
    connect(&FEndTimer, &QTimer::timeout, this, &TStartClip::WatchEnd);
    // The first tick comes from the event loop, after the constructor has returned, so
    // MakeStartClip can still set OnMissingDecoder before the clip is opened.
    FStartTimer.start();
}

TStartClip::~TStartClip()
{
    FStartTimer.stop();
    FWaitTimer.stop();
    FEndTimer.stop();
    // The player draws into m_client, so it goes first, while the child widgets still exist. The
    // pointer is null when StartPlaying never ran, and deleting null does nothing.
    delete StartClipPlayer;
}

// Tries twice. Errors of the file itself end it after the first try; another error asks for the
// codec installation, if an installer was given, and opens again. A missing decoder is reported
// only when the second try fails too.
bool TStartClip::OpenClip()
{
    try {
        StartClipPlayer->Open();
        return true;
    } catch (const EMCIDeviceError&) {
    }
    const int error = StartClipPlayer->Error();
    if (error == kMciErrFileNotFound || error == kMciErrInvalidFile || error == kMciErrFileRead) return false;
    if (m_codecs) m_codecs->InstallXingMpeg();
    try {
        StartClipPlayer->Open();
        return true;
    } catch (const EMCIDeviceError&) {
    }
    if (StartClipPlayer->MissingDecoder() && OnMissingDecoder) OnMissingDecoder(*StartClipPlayer->MissingDecoder());
    return false;
}

void TStartClip::StartPlaying()
{
    FStartTimer.stop();
    if (m_done) return;
    StartClipPlayer = new TMPlayer(this);
    StartClipPlayer->FileName = m_fileName;
    StartClipPlayer->SetDisplay(m_client);
    if (!OpenClip()) {
        FinishStartClip();
        return;
    }
    m_fullScreen = !m_background.empty() && m_background != "no";
    if (m_fullScreen) {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::black);
        setPalette(colours);
        m_client->setPalette(colours);
    }
    const QRect shown = StartClipPlayer->GetDisplayRect();
    PlaceVideo(shown.width(), shown.height());
    // A header that gives no size leaves it to the first picture; the window waits for it.
    m_awaitingSize = StartClipPlayer->HasVideo() && shown.isEmpty();
    // Set before Play, so the first picture finds it in place. The flag is cleared before placing,
    // so later calls return at once.
    StartClipPlayer->OnPictureSize = [this](TMPlayer* player) {
        if (!m_awaitingSize) return;
        m_awaitingSize = false;
        PlaceVideo(player->DefaultWidth(), player->DefaultHeight());
    };
    try {
        StartClipPlayer->Play();
    } catch (const EMCIDeviceError&) {
        FinishStartClip();
        return;
    }
    FWaitTimer.start();
}

// The display rectangle is relative to m_client, which fills the screen in one case and fits the
// clip in the other. On an 800 by 600 screen a 320 by 240 clip gets its video at 240, 180 in full
// screen; framed, the window is 340 by 260 with the client 10 in from its edges.
void TStartClip::PlaceVideo(int w, int h)
{
    const QSize screen = ScreenSize();
    if (m_fullScreen) {
        setGeometry(0, 0, screen.width(), screen.height());
        m_client->setGeometry(rect());
        StartClipPlayer->SetDisplayRect(QRect(screen.width() / 2 - w / 2, screen.height() / 2 - h / 2, w, h));
    } else {
        setGeometry(screen.width() / 2 - w / 2 - 20, screen.height() / 2 - h / 2 - 20, w + 20, h + 20);
        m_client->setGeometry(kBevel, kBevel, w, h);
        StartClipPlayer->SetDisplayRect(QRect(0, 0, w, h));
    }
}

void TStartClip::WaitForPlaying()
{
    const bool playing = StartClipPlayer->Mode() == mpPlaying;
    if (playing && !m_awaitingSize) {
        FWaitTimer.stop();
        FEndTimer.start();
        show();
        raise();
        activateWindow();
        setFocus();
        return;
    }
    // A player that does not play and one still without a picture size both use up tries. Ten
    // ticks raise FTries to 10, so the eleventh, about 5.5 seconds in, gives up with the window
    // still hidden and leaves the ending to WatchEnd.
    if (FTries == kMaxTries) {
        FWaitTimer.stop();
        FEndTimer.start();
        return;
    }
    if (!playing) {
        try {
            StartClipPlayer->SetNotify(false);
            StartClipPlayer->Play();
        } catch (const EMCIDeviceError&) {
        }
    }
    ++FTries;
}

void TStartClip::WatchEnd()
{
    // Any other mode counts as the end, so a clip that never began to play is finished on the
    // first tick here.
    if (StartClipPlayer->Mode() == mpPlaying) return;
    FEndTimer.stop();
    StartClipPlayer->Close();
    FinishStartClip();
}

void TStartClip::Interrupt()
{
    FStartTimer.stop();
    FWaitTimer.stop();
    FEndTimer.stop();
    if (StartClipPlayer) StartClipPlayer->Close();
    FinishStartClip();
}

void TStartClip::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) Interrupt();
}

void TStartClip::mousePressEvent(QMouseEvent*) { Interrupt(); }

void TStartClip::FinishStartClip()
{
    // Escape, a click, the end of the clip and a failure may follow each other closely: the
    // start-up goes on once.
    if (m_done) return;
    m_done = true;
    FStartTimer.stop();
    FWaitTimer.stop();
    FEndTimer.stop();
    // Hidden rather than closed: before the main window shows, closing the only window would end
    // the program.
    hide();
    // The window may be freed by what follows; nothing of it is touched afterwards.
    const std::function<void()> finished = m_finished;
    // The local copy keeps the callable alive even if the call deletes this window and m_finished
    // with it.
    if (finished) finished();
}

void TStartClip::paintEvent(QPaintEvent*)
{
    if (m_fullScreen) return;
    // A raised tile of the window's colour around the clip: light above and left, dark below
    // and right, mitred at the corners.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Half the size is the limit, so the polygons cannot cross in a tiny window: a width of 12
    // gives at most 6.
    const int b = std::min({kBevel, w / 2, h / 2});
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBevelLight);
    painter.drawPolygon(QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w - b, b), QPoint(b, b), QPoint(b, h - b), QPoint(0, h)}));
    painter.setBrush(kBevelShadow);
    painter.drawPolygon(QPolygon({QPoint(w, h), QPoint(0, h), QPoint(b, h - b), QPoint(w - b, h - b), QPoint(w - b, b), QPoint(w, 0)}));
}

// The clip keeps a raw pointer to the window's codec installer and the lambda a reference to the
// window, so both must outlive the clip's use of them.
std::unique_ptr<IStartClip> MakeStartClip(IMainWindow& window, std::function<void()> finished)
{
    const TScreenDescription& desc = window.Description();
    auto clip = std::make_unique<TStartClip>(ExeDir + desc.StartClipName, desc.StartClipBack, std::move(finished),
                                             window.WindowComponents().Codecs.get());
    clip->OnMissingDecoder = [&window](const RMissingDecoder& missing) {
        std::cerr << "manual-viewer: the start clip needs a decoder for " << ToQString(missing.Format).toStdString()
                  << ": install the package " << missing.Package << '\n';
        window.ShowStatus("Нет декодера для формата "_w + missing.Format + ": установите пакет "_w + missing.Package);
    };
    return clip;
}
