// The main window: its construction and the start-up that reads the manual's bundle, builds the
// first screen and brings the window up. Its drawing, its pointer and keys, its commands and its
// closing are in the main_form_*.cpp files beside this one.

#include "app/main_form.h"

#include "app/main_form_shared.h"
#include "app/standard_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/errors.h"
#include "data/file_routines.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/btn_fade.h"
#include "media/window_fade.h"
#include "platform/bundle_picture.h"
#include "platform/fonts.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPainterPath>
#include <QSplitter>

namespace {

// A file of the manual as a launcher's user knows it: the native path where there is one.
std::string Shown(const std::string& winPath) { return WinToNative(winPath).value_or(Cp1251ToUtf8(winPath)); }

// What the bundle reader found wrong, without the file name its errors begin with.
std::string BundleProblem(const std::exception& error)
{
    // This test must come before the text is cut: an open error gets fixed words whatever its own
    // message says.
    if (dynamic_cast<const EFOpenError*>(&error)) return "cannot be opened";
    const std::string what = error.what();
    // The search runs from the end, so "Mev.dhl: bad header" gives "bad header", and of a message
    // with several separators just the part after the last one remains. A message without the
    // separator is returned whole.
    const auto cut = what.rfind(": ");
    return cut == std::string::npos ? what : what.substr(cut + 2);
}

} // namespace

QRegion RegionOf(const RWindowOutline& outline)
{
    // Setting an empty region as the mask would remove the mask and show the whole window again.
    // An outline that has shrunk to nothing therefore becomes one pixel at its centre.
    if (outline.rect.isEmpty()) return QRegion(outline.rect.center().x(), outline.rect.center().y(), 1, 1);
    if (outline.shape == RWindowOutline::TShape::Ellipse) return QRegion(outline.rect, QRegion::Ellipse);
    QPainterPath path;
    // addRoundedRect takes radii, so the constant is the full width of the corner's arc and is
    // halved here; dividing by 2.0 keeps the half of an odd value.
    path.addRoundedRect(QRectF(outline.rect), kClosingCorner / 2.0, kClosingCorner / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

// What the small controls need of the main window.
class TMainForm::TMainHost : public TControlHost {
public:
    explicit TMainHost(TMainForm& form) : m_form(form) {}
    int CurScreen() const override { return m_form.m_curScreen; }
    TFaceWindow* MainWindow() override { return &m_form; }
    const QImage* MainBackground() const override { return &m_form.m_background; }
    void PointerMoved(QPoint point) override { m_form.FormMouseMove(point, Qt::NoModifier); }
    TFaceWindow* DialogWindow() override
    {
        ISkinnedDialog* dialog = m_form.m_components.Dialog.get();
        return dialog ? qobject_cast<TFaceWindow*>(dialog->DialogWidget()) : nullptr;
    }
    const QImage* DialogPicture() const override
    {
        ISkinnedDialog* dialog = m_form.m_components.Dialog.get();
        return dialog ? dialog->ComposedPicture() : nullptr;
    }

private:
    TMainForm& m_form;
};

// The status line and the text elements of a window that builds them without the start-up.
void TMainForm::MakeSmallControls()
{
    m_controlHost = std::make_unique<TMainHost>(*this);
    m_statusLine = std::make_unique<TStatusLine>([this] { return m_textMsg.get(); });
    m_textMsg = TTextMsg::SetupTextElements(m_desc.TextList, *m_controlHost);
}

// White panel with a splitter that fills it, hidden until something shows it. A child widget does
// not paint its palette's window colour unless auto fill is on. The splitter is made in the
// initialiser list, so it exists before any resize event can reach resizeEvent.
TPanelBkgrd::TPanelBkgrd(QWidget* parent) : QWidget(parent), m_splitter(new QSplitter(Qt::Horizontal, this))
{
    setGeometry(33, 90, 673, 421);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_splitter->setGeometry(rect());
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgb(136, 132, 125); }"));
    hide();
}

void TPanelBkgrd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_splitter->setGeometry(rect());
}

TMainForm::TMainForm(QWidget* parent)
    : TFaceWindow(parent, Qt::FramelessWindowHint), m_messages(std::make_unique<TWindowMessages>(*this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Key preview: the window's keys work while a page or a tree has the focus.
    if (qApp) qApp->installEventFilter(this);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

TMainForm::~TMainForm()
{
    m_pathInput.reset();
    UnregisterWindow(this);
    for (const auto& font : m_fonts) RemoveFontFile(font);
}

int TMainForm::ScreenCount() const { return static_cast<int>(m_desc.ScreenPics.size()); }

bool TMainForm::Closing() const { return m_closing; }

void TMainForm::ShowStatus(const std::string& message)
{
    if (m_statusLine) m_statusLine->ShowStatus(message);
}

QImage TMainForm::ReadPicture(const std::string& member) const
{
    return ReadBin ? ReadSkinPicture(*ReadBin, member) : QImage();
}

void TMainForm::ShowWarning(const std::string& text) { QMessageBox::warning(nullptr, QString(), ToQString(text)); }

void TMainForm::PlayExitSound(const std::string& path) { PlaySoundToEnd(path); }

// False as well before StartUp has made the transition, so the input handlers can ask at any time.
bool TMainForm::TransitionRunning() const { return m_transition && m_transition->Running(); }

bool TMainForm::StopStart(int status, std::string message)
{
    // The false result lets StartUp record the reason and leave in one statement. The
    // second-instance exit does not come through here, so m_startFailure stays untouched in that
    // case.
    m_startFailure = {status, std::move(message)};
    return false;
}

QSize TMainForm::FirstScreenExtent() const
{
    int right = 0;
    int bottom = 0;
    auto cover = [&](int r, int b) {
        right = std::max(right, r);
        bottom = std::max(bottom, b);
    };
    // Elements without a picture have no extent (Right and Bottom stay 0).
    for (const auto& b : m_desc.Buttons(0)) cover(b.Right, b.Bottom);
    for (const auto& s : m_desc.SwitchesOne(0)) cover(s.Right, s.Bottom);
    for (const auto& s : m_desc.SwitchesGrp(0)) cover(s.Right, s.Bottom);
    auto coverAreas = [&](const auto& areas) {
        for (const auto& a : areas)
            if (a.Screen == 0) cover(a.vw, a.vh);
    };
    coverAreas(m_desc.HtmlList);
    coverAreas(m_desc.FindTxtList);
    coverAreas(m_desc.PathInputList);
    coverAreas(m_desc.ClipList);
    coverAreas(m_desc.ImageList);
    return QSize(right, bottom);
}

bool TMainForm::StartUp()
{
    // Authoring files beside the run files mean the disc was made carelessly: say so and stop.
    const std::pair<const char*, std::string> developerFiles[] = {
        {"Struct.txt", "Файл Struct.txt не удален"_w},
        {"About.txt", "Файл About.txt не удален"_w},
        {"Dialog.txt", "Файл Dialog.txt не удален"_w},
        {"Coder.exe", "А зачем тут кодер лежит?"_w},
    };
    bool developer = false;
    for (const auto& [file, message] : developerFiles) {
        if (!WinFileExists(ExeDir + file)) continue;
        developer = true;
        ShowWarning(message);
    }
    if (developer) return StopStart(1, {});
    m_transition = std::make_unique<TEffCar>(this);

    // A manual that cannot be read ends without a word to the reader; the status and one line on
    // standard error tell a launcher why.
    const std::string bundle = ExeDir + "Mev.dhl";
    if (!WinFileExists(bundle)) return StopStart(1, Shown(bundle) + ": no such file");
    // The one bundle reader of the process: the trees and dialogs read their members through it.
    ReadBin = std::make_unique<TReadBin>();
    try {
        ReadBin->Open(bundle);
    } catch (const std::exception& error) {
        return StopStart(1, Shown(bundle) + ": damaged interface bundle: " + BundleProblem(error));
    }
    BinSize = ReadBin->ReadToBuffer("Struct.cfs", BinBuffer);
    if (BinSize < 0) return StopStart(1, Shown(bundle) + ": no readable member Struct.cfs");
    TDynamicStringArray lines;
    DecodeCfs(BinBuffer, BinSize, lines, true);

    ReadHeader(lines, m_desc);
    if (m_desc.VertexMain.size() > 1) setMask(QRegion(QPolygon(QList<QPoint>(m_desc.VertexMain.begin(), m_desc.VertexMain.end()))));
    m_appTitle = ManualTitle(m_desc);
    m_instance = std::make_unique<TSingleInstance>(m_appTitle);
    if (m_instance->AlreadyExists()) {
        m_auxMode = true;
        return false;
    }
    QApplication::setApplicationName(ToQString(m_appTitle));
    setWindowTitle(ToQString(m_appTitle));
    ReadElements(lines, m_desc);
    // Without a screen there is nothing to show and no close button to end the program with.
    if (ScreenCount() == 0) return StopStart(1, Shown(bundle) + ": Struct.cfs describes no screen");
    // Open popups close whenever the program loses the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && m_components.Popups) m_components.Popups->HidePopups();
    });

    if (const QIcon icon = ReadBundleIcon(*ReadBin, m_desc.IconName); !icon.isNull()) setWindowIcon(icon);
    setAcceptDrops(true);

    m_curScreen = 0;
    m_background = ReadPicture(m_desc.ScreenPic(0));
    BuildScreen(0);
    if (m_background.isNull()) {
        // Without its picture the first screen is the window's colour, just large enough for
        // its elements, the close button among them.
        const QSize extent = FirstScreenExtent();
        if (extent.isEmpty())
            return StopStart(1, Shown(bundle) + ": the first screen has neither a background picture nor elements to show");
        m_background = QImage(extent, QImage::Format_RGB32);
        m_background.fill(palette().color(QPalette::Window));
    }
    setFixedSize(m_background.size());
    RestoreSwitchStates();
    DrawUpPicturesIntoBackground();

    m_controlHost = std::make_unique<TMainHost>(*this);
    m_statusLine = std::make_unique<TStatusLine>([this] { return m_textMsg.get(); });
    m_panelBkgrd = new TPanelBkgrd(this);
    m_textMsg = TTextMsg::SetupTextElements(m_desc.TextList, *m_controlHost);
    if (!m_desc.PathInputList.empty()) {
        m_pathInput = std::make_unique<TPathInputBox>(*m_controlHost, m_appTitle);
        m_pathInput->SetupPathInputs(m_desc.PathInputList);
    }

    // The animated picture beside the buttons; a missing one is simply not shown.
    try {
        TComprStream gif(ExeDir + "piston.gif", kFmOpenRead);
        m_pistonBytes = QByteArray(gif.Memory(), static_cast<qsizetype>(gif.Size()));
        m_pistonBuffer = new QBuffer(&m_pistonBytes, this);
        m_pistonMovie = new QMovie(m_pistonBuffer, QByteArray(), this);
        m_piston = new QLabel(this);
        m_piston->setMovie(m_pistonMovie);
        m_piston->move(583, 470);
        m_piston->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pistonMovie->start();
        m_piston->adjustSize();
    } catch (const std::exception&) {
    }

    TDynamicStringArray masks = {"*.ttf"};
    TDynamicStringArray fonts;
    FindFiles(ExeDir, masks, false, fonts, false);
    for (const auto& font : fonts)
        if (AddFontFile(font)) m_fonts.push_back(font);

    BuildComponents(*this, m_components);
    // The clips and the music may need codecs the system lacks; the settings say whether the
    // start clip plays, so this follows the options.
    const bool clipOn = !m_components.Options || m_components.Options->Clip();
    if (m_components.Codecs) m_components.Codecs->InstallCodecs(m_desc.CodecList, clipOn);
    RegisterWindow(this, m_messages.get());
    IssueSwitchCommands(false);
    const bool startClip = !m_desc.StartClipName.empty() && m_desc.StartClipName != "no";
    if (auto* options = m_components.Options.get()) {
        options->EnableStartClip(startClip);
        bool sounds = false;
        for (const auto& screen : m_desc.BtnList)
            for (const auto& b : screen) sounds = sounds || HasSound(b.wav);
        options->EnableButtonSounds(sounds);
        if (m_desc.DefPlayList.empty()) options->SwitchBGSoundOffForRun();
    }
    ComposeFace();
    if (startClip && clipOn && m_components.MakeStartClip) {
        // The clip's window ends itself; it is freed once its last call has returned.
        m_components.StartClip = m_components.MakeStartClip(*this, [this] {
            StartMainWindow();
            QTimer::singleShot(0, this, [this] { m_components.StartClip.reset(); });
        });
    }
    // No clip, or none could be made: the window opens now (once, however the clip ended).
    if (!m_components.StartClip) StartMainWindow();
    return true;
}

void TMainForm::StartMainWindow()
{
    if (m_shown) return;
    m_shown = true;
    // The main window is the last to open animated: the setting is read once more and then
    // switched off for the rest of the run.
    const bool animated = !m_components.Options || m_components.Options->Animation();
    if (m_components.Options) m_components.Options->SwitchAnimationOffForRun();
    if (!animated) {
        show();
    } else {
        const std::vector<RWindowOutline> outlines = OpeningOutlines(width(), height());
        SetOutline(RegionOf(outlines.front()));
        show();
        m_effectTimer = std::make_unique<TSuperTimer>(this);
        m_effectTimer->SetInterval(1);
        m_effectTimer->SetOnTimer([this, outlines](TSuperTimer* timer) {
            const auto tick = static_cast<std::size_t>(timer->TickCount());
            if (tick >= outlines.size()) {
                timer->SetEnabled(false);
                return;
            }
            SetOutline(RegionOf(outlines[tick]));
        });
        m_effectTimer->SetEnabled(true);
    }
    if (BGSoundOn() && m_components.Media) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_components.Media->StartBGMusic();
        QApplication::restoreOverrideCursor();
    }
}

void TMainForm::SetOutline(const QRegion& region)
{
    // The outlines of the opening and closing animations all pass through here and leave their
    // bounds in the log. The mask StartUp makes from the description's vertices is set directly
    // and is not logged.
    m_outlineLog.push_back(region.boundingRect());
    setMask(region);
}

