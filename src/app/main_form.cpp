#include "app/main_form.h"

#include "app/caption.h"
#include "app/command_table.h"
#include "app/games.h"
#include "app/standard_window.h"
#include "app/window_effects.h"
#include "data/bundle_reader.h"
#include "data/busy.h"
#include "data/cfs.h"
#include "data/errors.h"
#include "data/file_routines.h"
#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "media/btn_fade.h"
#include "media/super_timer.h"
#include "media/window_fade.h"
#include "platform/bundle_picture.h"
#include "platform/fonts.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "platform/sound.h"
#include "settings/skin_parts.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPixmap>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <set>

namespace {

// The windows of the manual that the shutdown closes, and whether every one of that title goes.
struct RClosedTitle {
    std::string title;
    bool all;
};

std::vector<RClosedTitle> ClosedTitles()
{
    const std::string manual = "Руководство по ремонту и эксплуатации автомобиля"_w;
    return {
        {"Помощь"_w, false},
        {"Тезаурус"_w, false},
        {"Электросхема"_w, true},
        {"Help System: " + manual, true},
        {"Справка: "_w + manual, true},
        {"Help Topics: " + manual, true},
        {manual, true},
    };
}

bool Inside(QPoint p, int left, int top, int right, int bottom)
{
    return left < p.x() && p.x() < right && top < p.y() && p.y() < bottom;
}

template <typename R>
bool Holds(const R& r, QPoint p)
{
    return Inside(p, r.vx, r.vy, r.Right, r.Bottom);
}

RCaptionFont CaptionFont(const std::string& name, int size, const TFontStyles& style, int color)
{
    return {name, size, style.bold, style.italic, style.underline, style.strikeout, color};
}

bool HasSound(const std::string& wav) { return !wav.empty() && wav != "no"; }

// A file of the manual as a launcher's user knows it: the native path where there is one.
std::string Shown(const std::string& winPath) { return WinToNative(winPath).value_or(Cp1251ToUtf8(winPath)); }

// What the bundle reader found wrong, without the file name its errors begin with.
std::string BundleProblem(const std::exception& error)
{
    if (dynamic_cast<const EFOpenError*>(&error)) return "cannot be opened";
    const std::string what = error.what();
    const auto cut = what.rfind(": ");
    return cut == std::string::npos ? what : what.substr(cut + 2);
}

// The button's effect runs at speed 3 for a context menu and 4 otherwise.
int FadeSpeedOf(const std::string& command)
{
    return LocaleLower(command).find("contextmenu") != std::string::npos ? 3 : 4;
}

QRegion RegionOf(const RWindowOutline& outline)
{
    if (outline.rect.isEmpty()) return QRegion(outline.rect.center().x(), outline.rect.center().y(), 1, 1);
    if (outline.shape == RWindowOutline::TShape::Ellipse) return QRegion(outline.rect, QRegion::Ellipse);
    QPainterPath path;
    path.addRoundedRect(QRectF(outline.rect), kClosingCorner / 2.0, kClosingCorner / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TMyControl::TMyControl(TMainForm* form, const QRect& rect, const std::string& hint)
    : QWidget(form), m_form(form)
{
    setGeometry(rect);
    setToolTip(ToQString(hint));
    setMouseTracking(true);
    show();
}

void TMyControl::mouseMoveEvent(QMouseEvent* event)
{
    m_form->FormMouseMove(event->position().toPoint() + pos(), event->modifiers());
}

void TMyControl::mousePressEvent(QMouseEvent* event)
{
    m_form->FormMouseDown(event->position().toPoint() + pos(), event->button(), event->modifiers());
}

void TMyControl::mouseReleaseEvent(QMouseEvent* event)
{
    m_form->FormMouseUp(event->position().toPoint() + pos(), event->button());
}

// What the small controls need of the main window.
class TMainForm::TMainHost : public TControlHost {
public:
    explicit TMainHost(TMainForm& form) : m_form(form) {}
    int CurScreen() const override { return m_form.CurScreen; }
    TFaceWindow* MainWindow() override { return &m_form; }
    const QImage* MainBackground() const override { return &m_form.Background; }
    void PointerMoved(QPoint point) override { m_form.FormMouseMove(point, Qt::NoModifier); }
    TFaceWindow* DialogWindow() override
    {
        ISkinnedDialog* dialog = m_form.Components.Dialog.get();
        return dialog ? qobject_cast<TFaceWindow*>(dialog->DialogWidget()) : nullptr;
    }
    const QImage* DialogPicture() const override
    {
        ISkinnedDialog* dialog = m_form.Components.Dialog.get();
        return dialog ? dialog->ComposedPicture() : nullptr;
    }

private:
    TMainForm& m_form;
};

// The status line and the text elements of a window that builds them without the start-up.
void TMainForm::MakeSmallControls()
{
    m_controlHost = std::make_unique<TMainHost>(*this);
    StatusLine = std::make_unique<TStatusLine>([this] { return TextMsg.get(); });
    TextMsg = TTextMsg::SetupTextElements(Desc.TextList, *m_controlHost);
}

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

TMainForm::TMainForm(QWidget* parent) : TFaceWindow(parent, Qt::FramelessWindowHint)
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
    PathInput.reset();
    UnregisterWindow(this);
    for (const auto& font : m_fonts) RemoveFontFile(font);
}

int TMainForm::ScreenCount() const { return static_cast<int>(Desc.ScreenPics.size()); }

bool TMainForm::Closing() const { return m_closing; }

void TMainForm::ShowStatus(const std::string& message)
{
    if (StatusLine) StatusLine->ShowStatus(message);
}

QImage TMainForm::ReadPicture(const std::string& member) const
{
    return ReadBin ? ReadSkinPicture(*ReadBin, member) : QImage();
}

void TMainForm::ShowWarning(const std::string& text) { QMessageBox::warning(nullptr, QString(), ToQString(text)); }

void TMainForm::PlayExitSound(const std::string& path) { PlaySoundToEnd(path); }

bool TMainForm::TransitionRunning() const { return m_transition && m_transition->Running(); }

bool TMainForm::StopStart(int status, std::string message)
{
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
    for (const auto& b : Desc.Buttons(0)) cover(b.Right, b.Bottom);
    for (const auto& s : Desc.SwitchesOne(0)) cover(s.Right, s.Bottom);
    for (const auto& s : Desc.SwitchesGrp(0)) cover(s.Right, s.Bottom);
    auto coverAreas = [&](const auto& areas) {
        for (const auto& a : areas)
            if (a.Screen == 0) cover(a.vw, a.vh);
    };
    coverAreas(Desc.HtmlList);
    coverAreas(Desc.FindTxtList);
    coverAreas(Desc.PathInputList);
    coverAreas(Desc.ClipList);
    coverAreas(Desc.ImageList);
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

    ReadHeader(lines, Desc);
    if (Desc.VertexMain.size() > 1) setMask(QRegion(QPolygon(QList<QPoint>(Desc.VertexMain.begin(), Desc.VertexMain.end()))));
    AppTitle = ManualTitle(Desc);
    m_instance = std::make_unique<TSingleInstance>(AppTitle);
    if (m_instance->AlreadyExists()) {
        AuxMode = true;
        return false;
    }
    QApplication::setApplicationName(ToQString(AppTitle));
    setWindowTitle(ToQString(AppTitle));
    ReadElements(lines, Desc);
    // Without a screen there is nothing to show and no close button to end the program with.
    if (ScreenCount() == 0) return StopStart(1, Shown(bundle) + ": Struct.cfs describes no screen");
    // Open popups close whenever the program loses the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && Components.Popups) Components.Popups->HidePopups();
    });

    if (!Desc.IconName.empty()) {
        TMemoryStream icon;
        if (ReadBin->ReadToStream(Desc.IconName, icon)) {
            QPixmap pixmap;
            if (pixmap.loadFromData(reinterpret_cast<const uchar*>(icon.Memory()), static_cast<uint>(icon.Size())))
                setWindowIcon(QIcon(pixmap));
        }
    }
    setAcceptDrops(true);

    CurScreen = 0;
    Background = ReadPicture(Desc.ScreenPic(0));
    BuildScreen(0);
    if (Background.isNull()) {
        // Without its picture the first screen is the window's colour, just large enough for
        // its elements, the close button among them.
        const QSize extent = FirstScreenExtent();
        if (extent.isEmpty())
            return StopStart(1, Shown(bundle) + ": the first screen has neither a background picture nor elements to show");
        Background = QImage(extent, QImage::Format_RGB32);
        Background.fill(palette().color(QPalette::Window));
    }
    setFixedSize(Background.size());
    RestoreSwitchStates();
    DrawUpPicturesIntoBackground();

    m_controlHost = std::make_unique<TMainHost>(*this);
    StatusLine = std::make_unique<TStatusLine>([this] { return TextMsg.get(); });
    PanelBkgrd = new TPanelBkgrd(this);
    TextMsg = TTextMsg::SetupTextElements(Desc.TextList, *m_controlHost);
    if (!Desc.PathInputList.empty()) {
        PathInput = std::make_unique<TPathInputBox>(*m_controlHost, AppTitle);
        PathInput->SetupPathInputs(Desc.PathInputList);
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

    BuildComponents(*this, Components);
    // The clips and the music may need codecs the system lacks; the settings say whether the
    // start clip plays, so this follows the options.
    const bool clipOn = !Components.Options || Components.Options->Clip();
    if (Components.Codecs) Components.Codecs->InstallCodecs(Desc.CodecList, clipOn);
    RegisterWindow(this, this);
    IssueSwitchCommands(false);
    const bool startClip = !Desc.StartClipName.empty() && Desc.StartClipName != "no";
    if (auto* options = Components.Options.get()) {
        options->EnableStartClip(startClip);
        bool sounds = false;
        for (const auto& screen : Desc.BtnList)
            for (const auto& b : screen) sounds = sounds || HasSound(b.wav);
        options->EnableButtonSounds(sounds);
        if (Desc.DefPlayList.empty()) options->SwitchBGSoundOffForRun();
    }
    ComposeFace();
    if (startClip && clipOn && Components.MakeStartClip) {
        // The clip's window ends itself; it is freed once its last call has returned.
        Components.StartClip = Components.MakeStartClip(*this, [this] {
            StartMainWindow();
            QTimer::singleShot(0, this, [this] { Components.StartClip.reset(); });
        });
    }
    // No clip, or none could be made: the window opens now (once, however the clip ended).
    if (!Components.StartClip) StartMainWindow();
    return true;
}

void TMainForm::StartMainWindow()
{
    if (m_shown) return;
    m_shown = true;
    // The main window is the last to open animated: the setting is read once more and then
    // switched off for the rest of the run.
    const bool animated = !Components.Options || Components.Options->Animation();
    if (Components.Options) Components.Options->SwitchAnimationOffForRun();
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
    if (BGSoundOn() && Components.Media) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Components.Media->StartBGMusic();
        QApplication::restoreOverrideCursor();
    }
}

void TMainForm::SetOutline(const QRegion& region)
{
    m_outlineLog.push_back(region.boundingRect());
    setMask(region);
}

void TMainForm::BuildScreen(int screen)
{
    BtnPics.clear();
    SwthOnePics.clear();
    SwthGrpPics.clear();
    // On a scaled interface the pictures of the elements get the screen's pixels, so their
    // captions are drawn at the scaled size.
    const qreal ratio = FaceRatio(this);
    if (Desc.BtnList.size() <= static_cast<std::size_t>(screen)) Desc.BtnList.resize(screen + 1);
    auto& buttons = Desc.BtnList[screen];
    BtnPics.resize(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        RBtn& b = buttons[i];
        RBtnPic& pic = BtnPics[i];
        const bool caption = !TrimBlanks(b.textcaption).empty();
        const QRect rect(QPoint(b.texttx, b.textty), QPoint(b.textbx - 1, b.textby - 1));
        pic.Up = AtFaceRatio(ReadPicture(b.fn1), ratio);
        b.Right = pic.Up.isNull() ? 0 : b.vx + DrawnSize(pic.Up).width();
        b.Bottom = pic.Up.isNull() ? 0 : b.vy + DrawnSize(pic.Up).height();
        pic.Mv = AtFaceRatio(ReadPicture(b.fn2), ratio);
        pic.Dn = AtFaceRatio(ReadPicture(b.fn3), ratio);
        if (caption) {
            DrawCaption(pic.Up, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstyleup, b.textfontcolorup));
            DrawCaption(pic.Mv, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstylemv, b.textfontcolormv));
            DrawCaption(pic.Dn, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstyledn, b.textfontcolordn));
        }
        pic.Control = std::make_unique<TMyControl>(this, QRect(QPoint(b.vx, b.vy), QPoint(b.Right - 1, b.Bottom - 1)), b.hint);
        pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
        pic.Effect->SetSpeed(FadeSpeedOf(b.go));
    }

    auto buildSwitches = [&](auto& list, std::vector<RSwthPic>& pics, auto captionOf) {
        pics.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto& s = list[i];
            RSwthPic& pic = pics[i];
            pic.Up = AtFaceRatio(ReadPicture(s.fn1), ratio);
            s.Right = pic.Up.isNull() ? 0 : s.vx + DrawnSize(pic.Up).width();
            s.Bottom = pic.Up.isNull() ? 0 : s.vy + DrawnSize(pic.Up).height();
            pic.MvUp = AtFaceRatio(ReadPicture(s.fn2), ratio);
            pic.MvDn = AtFaceRatio(ReadPicture(s.fn3), ratio);
            pic.Dn = AtFaceRatio(ReadPicture(s.fn4), ratio);
            captionOf(s, pic);
            pic.Control = std::make_unique<TMyControl>(this, QRect(QPoint(s.vx, s.vy), QPoint(s.Right - 1, s.Bottom - 1)), s.hint);
            pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
            pic.Effect->SetSpeed(4);
        }
    };
    if (Desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        buildSwitches(Desc.SwthOneList[screen], SwthOnePics, [](const RSwthOne& s, RSwthPic& pic) {
            const QRect up(QPoint(s.texttxup, s.texttyup), QPoint(s.textbxup - 1, s.textbyup - 1));
            const QRect dn(QPoint(s.texttxdn, s.texttydn), QPoint(s.textbxdn - 1, s.textbydn - 1));
            if (!TrimBlanks(s.textcaptionup).empty()) {
                DrawCaption(pic.Up, up, s.textcaptionup, CaptionFont(s.textfontname, s.textfontsize, s.textfontstyleup, s.textfontcolorup));
                DrawCaption(pic.MvUp, up, s.textcaptionup, CaptionFont(s.textfontname, s.textfontsize, s.textfontstylemvup, s.textfontcolormvup));
            }
            if (!TrimBlanks(s.textcaptiondn).empty()) {
                DrawCaption(pic.MvDn, dn, s.textcaptiondn, CaptionFont(s.textfontname, s.textfontsize, s.textfontstylemvdn, s.textfontcolormvdn));
                DrawCaption(pic.Dn, dn, s.textcaptiondn, CaptionFont(s.textfontname, s.textfontsize, s.textfontstyledn, s.textfontcolordn));
            }
        });
    }
    if (Desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        buildSwitches(Desc.SwthGrpList[screen], SwthGrpPics, [](const RSwthGrp& s, RSwthPic& pic) {
            const QRect rect(QPoint(s.texttx, s.textty), QPoint(s.textbx - 1, s.textby - 1));
            // "2d" and "3d" arrive lower-cased from the description.
            auto shown = [](std::string text) {
                if (AsciiSameText(text, "2d") || AsciiSameText(text, "3d")) text = AsciiUpper(text);
                return text;
            };
            if (!TrimBlanks(s.textcaptionup).empty()) {
                DrawCaption(pic.Up, rect, shown(s.textcaptionup), CaptionFont(s.textfontname, s.textfontsize, s.textfontstyleup, s.textfontcolorup));
                DrawCaption(pic.MvUp, rect, shown(s.textcaptionup), CaptionFont(s.textfontname, s.textfontsize, s.textfontstylemvup, s.textfontcolormvup));
            }
            if (!TrimBlanks(s.textcaptiondn).empty()) {
                DrawCaption(pic.MvDn, rect, shown(s.textcaptiondn), CaptionFont(s.textfontname, s.textfontsize, s.textfontstylemvdn, s.textfontcolormvdn));
                DrawCaption(pic.Dn, rect, shown(s.textcaptiondn), CaptionFont(s.textfontname, s.textfontsize, s.textfontstyledn, s.textfontcolordn));
            }
        });
    }
}

void TMainForm::DrawUpPicturesIntoBackground()
{
    QPainter painter(&Background);
    PrepareFacePainter(painter);
    const auto& buttons = Desc.Buttons(CurScreen);
    for (std::size_t i = 0; i < BtnPics.size() && i < buttons.size(); ++i)
        if (!BtnPics[i].Up.isNull()) painter.drawImage(buttons[i].vx, buttons[i].vy, BtnPics[i].Up);
    const auto& ones = Desc.SwitchesOne(CurScreen);
    for (std::size_t i = 0; i < SwthOnePics.size() && i < ones.size(); ++i)
        if (!SwthOnePics[i].Up.isNull()) painter.drawImage(ones[i].vx, ones[i].vy, SwthOnePics[i].Up);
    const auto& groups = Desc.SwitchesGrp(CurScreen);
    for (std::size_t i = 0; i < SwthGrpPics.size() && i < groups.size(); ++i)
        if (!SwthGrpPics[i].Up.isNull()) painter.drawImage(groups[i].vx, groups[i].vy, SwthGrpPics[i].Up);
}

void TMainForm::ComposeFace()
{
    QImage& face = Face();
    {
        QPainter painter(&face);
        PrepareFacePainter(painter);
        painter.drawImage(0, 0, Background);
        // The background holds the elements' pictures at its design size; on a scaled interface
        // they are drawn again from their own, sharper pictures.
        const bool sharper = face.devicePixelRatio() > 1.0;
        const auto& buttons = Desc.Buttons(CurScreen);
        for (std::size_t i = 0; i < BtnPics.size() && i < buttons.size(); ++i) {
            const QImage& picture = BtnPics[i].Hover ? BtnPics[i].Mv : BtnPics[i].Up;
            if ((BtnPics[i].Hover || sharper) && !picture.isNull()) painter.drawImage(buttons[i].vx, buttons[i].vy, picture);
        }
        auto drawSwitches = [&](const auto& list, const std::vector<RSwthPic>& pics) {
            for (std::size_t i = 0; i < pics.size() && i < list.size(); ++i) {
                const auto& s = list[i];
                const QImage* picture = s.Hover ? (s.state ? &pics[i].MvDn : &pics[i].MvUp) : (s.state ? &pics[i].Dn : nullptr);
                if (!picture && sharper) picture = &pics[i].Up;
                if (picture && !picture->isNull()) painter.drawImage(s.vx, s.vy, *picture);
            }
        };
        drawSwitches(Desc.SwitchesOne(CurScreen), SwthOnePics);
        drawSwitches(Desc.SwitchesGrp(CurScreen), SwthGrpPics);
    }
    RepaintFace(rect());
    if (TextMsg) TextMsg->PaintTexts();
}

void TMainForm::CopyToFace(const QImage& picture, int x, int y)
{
    if (!picture.isNull()) DrawOnFace(picture, QPoint(x, y));
}

void TMainForm::Fade(TEffBtnCar* effect, const QImage& from, const QImage& to, int x, int y)
{
    if (!effect || from.isNull() || to.isNull()) {
        CopyToFace(to, x, y);
        return;
    }
    effect->StartFade(from, to, QPoint(x, y));
}

bool TMainForm::IsTree2Blocked(const RSwthOne& s) const
{
    // With the second tree present and both trees hidden, the switch of "tree2" would show nothing.
    const auto& k = Components;
    if (!k.Tree2 || (k.Tree1 && k.Tree1->Shown()) || k.Tree2->Shown()) return false;
    return AsciiSameText(s.goup, "tree2") || AsciiSameText(s.godown, "tree2");
}

bool TMainForm::OverShownClip(QPoint point) const
{
    // Off the first screen the clip is hidden: its rectangle holds that screen's own elements.
    const ICarClip* clip = Components.CarClip.get();
    return CurScreen == 0 && clip && clip->Shown() && clip->Contains(point);
}

void TMainForm::DragWindow()
{
    // Without a window manager to move it, the window follows the pointer itself.
    if (!windowHandle() || !windowHandle()->startSystemMove()) m_dragOffset = QCursor::pos() - pos();
}

void TMainForm::FormMouseMove(QPoint point, Qt::KeyboardModifiers)
{
    if (TransitionRunning() || OverShownClip(point)) return;
    const int screen = CurScreen;
    if (Desc.BtnList.size() <= static_cast<std::size_t>(screen)) Desc.BtnList.resize(screen + 1);
    auto& buttons = Desc.BtnList[screen];
    for (std::size_t i = 0; i < BtnPics.size() && i < buttons.size(); ++i) {
        RBtnPic& pic = BtnPics[i];
        const RBtn& b = buttons[i];
        if (Holds(b, point) && !pic.Hover) {
            Fade(pic.Effect.get(), pic.Up, pic.Mv, b.vx, b.vy);
            pic.Hover = true;
        } else if (!Holds(b, point) && pic.Hover) {
            Fade(pic.Effect.get(), pic.Mv, pic.Up, b.vx, b.vy);
            pic.Hover = false;
            pic.Pressed = false;
        }
    }
    if (Desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        auto& ones = Desc.SwthOneList[screen];
        for (std::size_t i = 0; i < SwthOnePics.size() && i < ones.size(); ++i) {
            RSwthOne& s = ones[i];
            RSwthPic& pic = SwthOnePics[i];
            if (Holds(s, point) && !s.Hover) {
                if (IsTree2Blocked(s)) return;
                if (s.state) Fade(pic.Effect.get(), pic.Dn, pic.MvDn, s.vx, s.vy);
                else Fade(pic.Effect.get(), pic.Up, pic.MvUp, s.vx, s.vy);
                s.Hover = true;
            } else if (!Holds(s, point) && s.Hover) {
                if (s.state) Fade(pic.Effect.get(), pic.MvDn, pic.Dn, s.vx, s.vy);
                else Fade(pic.Effect.get(), pic.MvUp, pic.Up, s.vx, s.vy);
                s.Hover = false;
            }
        }
    }
    if (Desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = Desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < SwthGrpPics.size() && i < groups.size(); ++i) {
            RSwthGrp& s = groups[i];
            const RSwthPic& pic = SwthGrpPics[i];
            if (Holds(s, point) && !s.Hover) {
                CopyToFace(s.state ? pic.MvDn : pic.MvUp, s.vx, s.vy);
                s.Hover = true;
            } else if (!Holds(s, point) && s.Hover) {
                CopyToFace(s.state ? pic.Dn : pic.Up, s.vx, s.vy);
                s.Hover = false;
            }
        }
    }
}

void TMainForm::FormMouseDown(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (Components.Popups) Components.Popups->HidePopups();
    if (TransitionRunning()) return;
    if (OverShownClip(point)) {
        ICarClip* clip = Components.CarClip.get();
        clip->HandleClick(point);
        // The player needs a moment to report the state the click left it in.
        QThread::msleep(100);
        if (button == Qt::LeftButton && clip->PausedOrStopped()) DragWindow();
        return;
    }
    const int screen = CurScreen;
    const bool shift = modifiers == Qt::ShiftModifier;
    const auto& buttons = Desc.Buttons(screen);
    for (std::size_t i = 0; i < BtnPics.size() && i < buttons.size(); ++i) {
        if (!Holds(buttons[i], point) || BtnPics[i].Pressed) continue;
        Fade(BtnPics[i].Effect.get(), BtnPics[i].Mv, BtnPics[i].Dn, buttons[i].vx, buttons[i].vy);
        BtnPics[i].Pressed = true;
        return;
    }
    if (Desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        auto& ones = Desc.SwthOneList[screen];
        for (std::size_t i = 0; i < SwthOnePics.size() && i < ones.size(); ++i) {
            RSwthOne& s = ones[i];
            if (!Holds(s, point)) continue;
            if (IsTree2Blocked(s)) return;
            RSwthPic& pic = SwthOnePics[i];
            std::string command;
            if (s.state) {
                Fade(pic.Effect.get(), pic.MvDn, pic.MvUp, s.vx, s.vy);
                command = s.goup;
            } else {
                Fade(pic.Effect.get(), pic.MvUp, pic.MvDn, s.vx, s.vy);
                command = s.godown;
            }
            s.state = !s.state;
            const std::string wav = s.wav;
            if (!shift) ExecCommand(command, wav, false, kKindSwitchOne, static_cast<int>(i));
            return;
        }
    }
    if (Desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = Desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < SwthGrpPics.size() && i < groups.size(); ++i) {
            RSwthGrp& s = groups[i];
            if (!Holds(s, point)) continue;
            if (s.state) return;
            CopyToFace(shift ? SwthGrpPics[i].Dn : SwthGrpPics[i].MvDn, s.vx, s.vy);
            for (std::size_t j = 0; j < groups.size() && j < SwthGrpPics.size(); ++j) {
                if (j == i || groups[j].group != s.group || !groups[j].state) continue;
                CopyToFace(SwthGrpPics[j].Up, groups[j].vx, groups[j].vy);
                groups[j].state = false;
            }
            s.state = true;
            const std::string go = s.go;
            const std::string wav = s.wav;
            if (!shift) ExecCommand(go, wav, false, kKindSwitchGrp, static_cast<int>(i));
            return;
        }
    }
    DragWindow();
}

void TMainForm::FormMouseUp(QPoint point, Qt::MouseButton)
{
    if (TransitionRunning() || OverShownClip(point)) return;
    const int screen = CurScreen;
    // Walk by index over what the screen had: a command may switch the screen under the loop.
    const TDynamicBtnArray buttons = Desc.Buttons(screen);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (CurScreen != screen || i >= BtnPics.size()) return;
        const RBtn& b = buttons[i];
        if (!Holds(b, point)) continue;
        RBtnPic& pic = BtnPics[i];
        if (!pic.Pressed) {
            Fade(pic.Effect.get(), pic.Dn, pic.Up, b.vx, b.vy);
            continue;
        }
        pic.Pressed = false;
        // The clip stays frozen on its frame while the reading screen is on view.
        if (ICarClip* clip = Components.CarClip.get(); b.go.starts_with("screen2") && clip && clip->Shown() && clip->Playing())
            clip->PauseWithSnapshot();
        if (!b.go.starts_with("screen2") && b.go != "1" && !b.go.starts_with("exit"))
            Fade(pic.Effect.get(), pic.Dn, pic.Mv, b.vx, b.vy);
        ExecCommand(b.go, b.wav, false, kKindButton, static_cast<int>(i));
        if (CurScreen != screen) return;
    }
    if (Desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        auto& groups = Desc.SwthGrpList[screen];
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (!Holds(groups[i], point)) continue;
            groups[i].Hover = false;
            FormMouseMove(point, Qt::NoModifier);
        }
    }
}

void TMainForm::SimulatePress(int kind, int index)
{
    if (kind == kKindSwitchOne && index >= 0 && static_cast<std::size_t>(index) < Desc.SwitchesOne(CurScreen).size()) {
        const RSwthOne& s = Desc.SwitchesOne(CurScreen)[index];
        FormMouseDown(QPoint(s.vx + 1, s.vy + 1), Qt::LeftButton, Qt::ShiftModifier);
    } else if (kind == kKindSwitchGrp && index >= 0 && static_cast<std::size_t>(index) < Desc.SwitchesGrp(CurScreen).size()) {
        const RSwthGrp& s = Desc.SwitchesGrp(CurScreen)[index];
        FormMouseDown(QPoint(s.vx + 1, s.vy + 1), Qt::LeftButton, Qt::ShiftModifier);
    }
}

void TMainForm::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
        return;
    }
    m_dragOffset.reset();
    FormMouseMove(event->position().toPoint(), event->modifiers());
}

// The pointer that leaves the window leaves no element lit behind it; entering a control over an
// element is no leave, Qt sends it only when the pointer is out of the window altogether.
void TMainForm::leaveEvent(QEvent*)
{
    if (!m_dragOffset) FormMouseMove(QPoint(-1, -1), Qt::NoModifier);
}

void TMainForm::mousePressEvent(QMouseEvent* event)
{
    FormMouseDown(event->position().toPoint(), event->button(), event->modifiers());
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragOffset) {
        m_dragOffset.reset();
        return;
    }
    FormMouseUp(event->position().toPoint(), event->button());
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // A key a child control passed on was seen already on its way down.
    if (event == m_previewedKey) return;
    FormKeyDown(event->key(), event->modifiers());
}

bool TMainForm::FieldKeepsKey(QObject* watched, const QKeyEvent& key) const
{
    if (!qobject_cast<QLineEdit*>(watched)) return false;
    // A letter typed into a text field is the field's: Shift+T in a folder name must not open the
    // thesaurus.
    if (!key.text().isEmpty() && key.text().at(0).isPrint() && !(key.modifiers() & Qt::ControlModifier)) return true;
    // So is Shift with a caret key, which selects text there rather than switching screens or
    // chapters.
    if ((key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ShiftModifier) return false;
    switch (key.key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !m_previewedKey && watched != this && watched->isWidgetType() &&
        watched == QApplication::focusWidget() && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool fieldKeeps = FieldKeepsKey(watched, *key);
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (fieldKeeps && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // A one-line field takes Up and Down as Left and Right, as the system's edit fields do.
            if (key->key() == Qt::Key_Up) field->cursorBackward(true);
            else field->cursorForward(true);
            return true;
        }
        if (!fieldKeeps && FormKeyDown(key->key(), key->modifiers())) return true;
        // The control and its parents get the key now, so that the window knows when the
        // delivery is over; should the key come back up to the window, it has seen it already.
        m_previewedKey = key;
        QCoreApplication::sendEvent(watched, event);
        m_previewedKey = nullptr;
        event->accept();
        return true;
    }
    return TFaceWindow::eventFilter(watched, event);
}

bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_closing || TransitionRunning()) return false;
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto& c = Components;
    if (AuxMode) {
        if (key == Qt::Key_Escape) close();
        return false;
    }
    if (key == Qt::Key_Escape) {
        if (c.TextSearch && c.Dialog && c.Dialog->Visible()) {
            if (c.TextSearch->IsIdle()) c.Dialog->CloseDialog();
            else c.TextSearch->SetIdle(true);
        } else if (c.Dialog && c.Dialog->Visible()) {
            c.Dialog->CloseDialog();
        } else if (c.Popups) {
            c.Popups->HidePopups();
        }
        return false;
    }
    if (key == Qt::Key_F1) {
        if (c.Standard && CurScreen == 0) c.Standard->ShowHelpTopic("Topic12");
        if (c.Standard && CurScreen == 1) c.Standard->ShowHelpTopic("Topic13");
        return false;
    }
    if (!c.HtmlFrame || CurScreen != 1) return false;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if (shift && key == Qt::Key_T && c.Thesaurus) c.Thesaurus->OpenThesaurus({});
    else if ((shift || mods == (Qt::ShiftModifier | Qt::ControlModifier)) && key == Qt::Key_Z) {
        const char* word = shift ? "tree1" : "offtree";
        const TDynamicSwthOneArray ones = Desc.SwitchesOne(CurScreen);
        for (std::size_t i = 0; i < ones.size(); ++i)
            if (AsciiSameText(ones[i].goup, word) || AsciiSameText(ones[i].godown, word))
                FormMouseDown(QPoint(ones[i].vx + 1, ones[i].vy + 1), Qt::LeftButton, Qt::NoModifier);
    } else if (shift && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        ExecCommand(key == Qt::Key_Up ? "prevchapter" : "nextchapter", {}, true, kKindButton, 0);
        return true;
    } else if (shift && key == Qt::Key_Home) ExecCommand("1", {}, true, kKindButton, 0);
    else if (ctrl && key == Qt::Key_I && c.Favorites) c.Favorites->AddFavorite();
    else if (ctrl && key == Qt::Key_P) c.HtmlFrame->PrintPage();
    else if (ctrl && key == Qt::Key_F && c.Dialog) c.Dialog->ShowDialog(1, {});
    else if (ctrl && key == Qt::Key_A) c.HtmlFrame->SelectAll();
    return false;
}

bool TMainForm::WavOn() const { return !Components.Options || Components.Options->Wav(); }

bool TMainForm::BGSoundOn() const { return Components.Options && Components.Options->BGSound(); }

QPoint TMainForm::ButtonCorner(int index, bool right) const
{
    const auto& buttons = Desc.Buttons(CurScreen);
    if (index < 0 || static_cast<std::size_t>(index) >= buttons.size()) return mapToGlobal(QPoint());
    const RBtn& b = buttons[index];
    return mapToGlobal(QPoint(right ? b.Right : b.vx, b.Bottom));
}

void TMainForm::ChooseTree(ITreeView* chosen, ITreeView* other)
{
    if (chosen) {
        if (!chosen->TreeOff()) {
            chosen->SetShown(true);
            if (other) other->SetShown(false);
        }
        chosen->SetUnchosen(false);
    }
    if (other) {
        if (!other->TreeOff()) other->SetShown(false);
        other->SetUnchosen(true);
    }
}

void TMainForm::SetTreesOff(bool off)
{
    QWidget* viewer = Components.HtmlFrame ? Components.HtmlFrame->ActiveViewer() : nullptr;
    if (viewer) viewer->hide();
    for (ITreeView* tree : {Components.Tree2.get(), Components.Tree1.get()})
        if (tree && tree->TreeOff() != off) tree->SetTreeOff(off);
    if (viewer) viewer->show();
}

void TMainForm::RestoreSwitchStates()
{
    TRegistry registry;
    const bool open = registry.OpenKey(ManualSettingsKey(AppTitle), true);
    auto restore = [&](auto& lists, const char* prefix) {
        for (std::size_t screen = 0; screen < lists.size(); ++screen)
            for (std::size_t i = 0; i < lists[screen].size(); ++i) {
                auto& s = lists[screen][i];
                s.Hover = false;
                if (!open || !s.store) continue;
                const auto value = registry.ReadBool(prefix + std::to_string(screen) + std::to_string(i));
                if (value) s.state = *value;
            }
    };
    restore(Desc.SwthOneList, "SwOne");
    restore(Desc.SwthGrpList, "SwGrp");
}

void TMainForm::StoreSwitchStates()
{
    TRegistry registry;
    if (!registry.OpenKey(ManualSettingsKey(AppTitle), true)) return;
    auto store = [&](const auto& lists, const char* prefix) {
        for (std::size_t screen = 0; screen < lists.size(); ++screen)
            for (std::size_t i = 0; i < lists[screen].size(); ++i)
                if (lists[screen][i].store)
                    registry.WriteBool(prefix + std::to_string(screen) + std::to_string(i), lists[screen][i].state);
    };
    store(Desc.SwthOneList, "SwOne");
    store(Desc.SwthGrpList, "SwGrp");
}

void TMainForm::IssueSwitchCommands(bool skip3d)
{
    const int screen = CurScreen;
    const TDynamicSwthOneArray ones = Desc.SwitchesOne(screen);
    for (std::size_t i = 0; i < ones.size(); ++i) {
        if (CurScreen != screen) return;
        if (skip3d && ones[i].godown == "3d") continue;
        ExecCommand(ones[i].state ? ones[i].godown : ones[i].goup, {}, true, kKindSwitchOne, static_cast<int>(i));
    }
    const TDynamicSwthGrpArray groups = Desc.SwitchesGrp(screen);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (CurScreen != screen) return;
        if (!groups[i].state || (skip3d && groups[i].go == "3d")) continue;
        ExecCommand(groups[i].go, {}, true, kKindSwitchGrp, static_cast<int>(i));
    }
}

void TMainForm::ExecCommand(const std::string& command, const std::string& sound, bool silent, int kind, int index)
{
    if (Busy) return;
    auto& k = Components;
    if (IsExitCommand(command)) {
        if (k.CarClip && k.CarClip->Shown() && k.CarClip->Playing()) k.CarClip->PauseWithSnapshot();
        TWindowHandle handle = 0;
        // A manual without a title names no window: the program's own window closes then.
        if (FindWindowByTitle(AppTitle, handle)) CloseWindow(handle);
        else close();
        if (kind == kKindButton) ExitButton = index;
        return;
    }
    if (PlaysClickSound(sound, silent, WavOn())) PlaySoundAsync(ExeDir + sound);

    const RCommand c = RecogniseCommand(command);
    const bool fromButton = kind == kKindButton;
    switch (c.row) {
    case TCommandRow::Screen:
        if (c.number < 1 || c.number > ScreenCount()) break;
        if (k.Tree1) k.Tree1->SetPendingPage(c.first);
        SwitchScreen(c.number - 1, kind, index);
        break;
    case TCommandRow::TwoD:
        if (k.CarClip) k.CarClip->SetShown(false);
        break;
    case TCommandRow::ThreeD:
        if (!k.CarClip && k.MakeCarClip) {
            // "car.avi" lies beside the run files; the process's own folder is left to the
            // programs the manual starts.
            k.CarClip = k.MakeCarClip(*this);
            if (k.CarClip) k.CarClip->Setup(QRect(31, 135, 687 - 31, 394 - 135), ExeDir + "car.avi");
        }
        if (k.CarClip) k.CarClip->SetShown(true);
        break;
    case TCommandRow::Run: {
        const auto slash = c.first.find_last_of('\\');
        ShellOpen(c.first, c.last, slash == std::string::npos ? std::string() : c.first.substr(0, slash));
        break;
    }
    case TCommandRow::About:
        if (!k.About && k.MakeAboutBox && ReadBin && ReadBin->Exists("About.cfs")) k.About = k.MakeAboutBox(*this);
        if (k.About) k.About->ShowAbout();
        break;
    case TCommandRow::Minimize:
        showMinimized();
        if (fromButton && index >= 0 && static_cast<std::size_t>(index) < BtnPics.size()) {
            BtnPics[index].Hover = false;
            BtnPics[index].Pressed = false;
        }
        break;
    // The crossing is the data's: "tree1" chooses the tree built from "tree2.cfs".
    case TCommandRow::Tree1:
        ChooseTree(k.Tree2.get(), k.Tree1.get());
        break;
    case TCommandRow::Tree2:
        ChooseTree(k.Tree1.get(), k.Tree2.get());
        break;
    case TCommandRow::OnTree:
        SetTreesOff(false);
        break;
    case TCommandRow::OffTree:
        SetTreesOff(true);
        break;
    case TCommandRow::HistoryBack:
        if (k.Popups && fromButton) k.Popups->ShowPopup(-1, ButtonCorner(index, true));
        break;
    case TCommandRow::HistoryForward:
        if (k.Popups && fromButton) k.Popups->ShowPopup(-2, ButtonCorner(index, false));
        break;
    case TCommandRow::ShowFavorite:
        if (k.Popups && fromButton) k.Popups->ShowPopup(-3, ButtonCorner(index, false));
        break;
    case TCommandRow::AddToFavorite:
        if (k.Favorites) k.Favorites->AddFavorite();
        break;
    case TCommandRow::DeleteFromFavorite:
        if (k.Popups && fromButton) k.Popups->ShowPopup(-4, ButtonCorner(index, false));
        break;
    case TCommandRow::Tesaurus:
        if (k.Thesaurus) k.Thesaurus->OpenThesaurus({});
        break;
    case TCommandRow::ContextMenu:
        if (k.Popups && fromButton) k.Popups->ShowPopup(c.number, QCursor::pos());
        break;
    case TCommandRow::Back:
    case TCommandRow::Forward:
        if (!k.HtmlFrame) break;
        if (c.row == TCommandRow::Back) k.HtmlFrame->GoBack();
        else k.HtmlFrame->GoForward();
        for (ITreeView* tree : {k.Tree1.get(), k.Tree2.get()})
            if (tree) tree->SyncToPage("fromhistory");
        break;
    case TCommandRow::Html:
        if (!k.HtmlFrame) break;
        k.HtmlFrame->AddSection(c.first);
        k.HtmlFrame->ShowPage(c.number, c.first);
        break;
    case TCommandRow::CopyHtml:
        if (k.HtmlFrame) k.HtmlFrame->CopyPage();
        break;
    case TCommandRow::PrintHtml:
        if (k.HtmlFrame) k.HtmlFrame->PrintPage();
        break;
    case TCommandRow::TopHtml:
        if (k.HtmlFrame) k.HtmlFrame->GoTop();
        break;
    case TCommandRow::NextChapter:
        if (k.HtmlFrame) k.HtmlFrame->NextChapter();
        break;
    case TCommandRow::PrevChapter:
        if (k.HtmlFrame) k.HtmlFrame->PrevChapter();
        break;
    case TCommandRow::FindNext:
        if (ThesaurusMode) {
            if (k.TextSearch) k.TextSearch->SearchText(c.number);
        } else if (k.Dialog) {
            k.Dialog->ShowDialog(1, {});
        }
        break;
    case TCommandRow::FindTxtAll:
    case TCommandRow::FindTxtLimit:
        if (k.TextSearch) k.TextSearch->SetWholeCollection(c.row == TCommandRow::FindTxtAll);
        break;
    case TCommandRow::CaseOn:
    case TCommandRow::CaseOff:
        MatchCase = c.row == TCommandRow::CaseOn;
        break;
    case TCommandRow::BgSound:
        if (fromButton && k.Media) k.Media->ToggleBGMusic();
        break;
    case TCommandRow::StandartWin:
        if (k.Standard) k.Standard->StandardWindow();
        break;
    case TCommandRow::Options:
        if (k.Options) k.Options->ShowOptions();
        break;
    case TCommandRow::Help:
        if (k.Standard && CurScreen == 0) k.Standard->ShowHelpTopic("Topic12");
        if (k.Standard && CurScreen == 1) k.Standard->ShowHelpTopic("Topic13");
        break;
    case TCommandRow::Unarc:
        if (k.HtmlFrame && k.HtmlFrame->ArchiveShown()) {
            if (k.Archive) k.Archive->ExtractArchive(true, false);
        } else if (k.Dialog) {
            k.Dialog->ShowDialog(0, "Выберите файл для распаковки."_w);
        }
        break;
    case TCommandRow::Play:
        if (k.Media) k.Media->PlayClip({}, {}, 0);
        break;
    case TCommandRow::Stop:
        if (k.Media) k.Media->Stop();
        break;
    case TCommandRow::Pause:
        if (!k.Media) break;
        k.Media->SetNotify(false);
        k.Media->TogglePause();
        break;
    case TCommandRow::StepForward:
        if (k.Media) k.Media->StepForward();
        break;
    case TCommandRow::StepBack:
        if (k.Media) k.Media->StepBack();
        break;
    case TCommandRow::Clip:
        if (k.Media) k.Media->PlayClip(c.first, c.last, 4);
        break;
    case TCommandRow::NextPic:
        if (k.Slides) k.Slides->NextPicture();
        break;
    case TCommandRow::PrevPic:
        if (k.Slides) k.Slides->PrevPicture();
        break;
    case TCommandRow::InstallFonts:
        if (k.FontInstaller) k.FontInstaller->InstallFonts();
        break;
    case TCommandRow::RunGame:
        RunGame(command);
        break;
    case TCommandRow::DelGame:
        DelGame(command, [this](const std::string& message) {
            if (Components.Dialog) Components.Dialog->ShowDialog(0, message);
        });
        break;
    case TCommandRow::ScreenNumber:
        if (c.number < 1 || c.number > ScreenCount()) break;
        if (k.TextSearch && k.Dialog && k.Dialog->Visible()) {
            k.TextSearch->SetIdle(true);
            k.Dialog->CloseDialog();
        }
        SwitchScreen(c.number - 1, kind, index);
        break;
    case TCommandRow::Ignored:
        break;
    }
}

void TMainForm::SwitchScreen(int screen, int kind, int index)
{
    if (ClipTimer) ClipTimer->stop();
    if (kind == kKindButton && index >= 0 && static_cast<std::size_t>(index) < BtnPics.size()) {
        BtnPics[index].Hover = false;
        BtnPics[index].Pressed = false;
        if (BtnPics[index].Effect) BtnPics[index].Effect->StopFade();
    } else if (kind == kKindSwitchOne && index >= 0 && static_cast<std::size_t>(index) < Desc.SwitchesOne(CurScreen).size()) {
        Desc.SwthOneList[CurScreen][index].Hover = false;
    } else if (kind == kKindSwitchGrp && index >= 0 && static_cast<std::size_t>(index) < Desc.SwitchesGrp(CurScreen).size()) {
        Desc.SwthGrpList[CurScreen][index].Hover = false;
    }
    CurScreen = screen;
    // The car clip belongs to the first screen: whatever screen follows, it must not stand over it.
    if (screen != 0 && Components.CarClip) Components.CarClip->PauseWithSnapshot();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage background = ReadPicture(Desc.ScreenPic(screen));
    if (!background.isNull()) Background = background;
    BuildScreen(screen);
    DrawUpPicturesIntoBackground();
    auto& k = Components;
    if (k.TextSearch) k.TextSearch->ScreenChanged();
    if (PathInput) PathInput->ScreenChanged();
    if (k.Media) k.Media->ShowForScreen();
    if (k.Slides) k.Slides->ShowForScreen();
    if (k.Popups) k.Popups->ScreenChanged();
    if (m_piston) {
        // Hidden, it would still wake the window for every frame; shown again, it goes on from
        // where it rested.
        m_piston->setVisible(screen != 1);
        if (screen == 1) m_pistonMovie->setPaused(true);
        else m_pistonMovie->start();
    }
    if (k.HtmlFrame) k.HtmlFrame->ScreenChanged();
    if (k.Tree2) k.Tree2->ScreenChanged();
    if (k.Tree1) k.Tree1->ScreenChanged();
    IssueSwitchCommands(true);
    if (k.CarClip && screen == 0) k.CarClip->PaintSnapshot(Background);
    StartClipTimerIfNeeded(screen);
    ComposeFace();
    QApplication::restoreOverrideCursor();
}

void TMainForm::StartClipTimerIfNeeded(int screen)
{
    ICarClip* clip = Components.CarClip.get();
    bool start = false;
    if (screen == 0 && clip && clip->Shown() && clip->PausedOrStopped())
        for (const auto& s : Desc.SwitchesOne(0)) start = start || (s.state && s.godown == "3d");
    bool groupOn3d = false;
    for (const auto& s : Desc.SwitchesGrp(screen)) groupOn3d = groupOn3d || (s.state && s.go == "3d");
    if (groupOn3d && (screen != 0 || (clip && clip->Shown()))) start = true;
    if (!start) return;
    if (!ClipTimer) {
        ClipTimer = new QTimer(this);
        ClipTimer->setInterval(100);
        connect(ClipTimer, &QTimer::timeout, this, [this] {
            // The window's own fade keeps the clip waiting one more period.
            if (TransitionRunning()) return;
            ClipTimer->stop();
            if (CurScreen == 0 && Components.CarClip) Components.CarClip->ResumeUnlessUserPaused();
        });
    }
    ClipTimer->start();
}

namespace {
constexpr int kCloseRetryMs = 20;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (AuxMode) {
        event->accept();
        return;
    }
    event->ignore();
    if (Busy && !m_closing) {
        // A page scan lets events through while it runs: it is stopped first, and the window closes
        // once the loop has left and the busy state is over.
        if (Components.TextSearch) Components.TextSearch->SetIdle(true);
        QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
        return;
    }
    if (!m_closing) StartClosing();
    if (ClipTimer) ClipTimer->stop();
    if (Components.CarClip) Components.CarClip->ReleasePlayer();
}

void TMainForm::StartClosing()
{
    m_closing = true;
    const TWindowHandle own = WindowHandleOf(this);
    for (const auto& [title, all] : ClosedTitles()) {
        // A window that does not close when asked is asked once; the walk always ends.
        std::set<TWindowHandle> asked;
        TWindowHandle handle = 0;
        while (FindWindowByTitle(title, handle) && handle != own && asked.insert(handle).second) {
            CloseWindow(handle);
            if (!all) break;
        }
    }
    if (Components.About) Components.About->CloseAbout();
    if (Components.Dialog && Components.Dialog->Visible()) Components.Dialog->CloseDialog();
    if (!AuxMode) {
        std::set<TWindowHandle> asked;
        TWindowHandle handle = 0;
        while (FindWindowByTitle("Увеличенная картинка"_w, handle) && handle != own && asked.insert(handle).second)
            CloseWindow(handle);
    }
    m_closeA = 0;
    m_closeB = 0;
    m_effectTimer = std::make_unique<TSuperTimer>(this);
    m_effectTimer->SetInterval(2);
    m_effectTimer->SetOnTimer([this](TSuperTimer*) { ClosingTick(); });
    m_effectTimer->SetEnabled(true);
}

void TMainForm::ClosingTick()
{
    TClosingOutline closing{m_closeA, m_closeB};
    RWindowOutline outline;
    const bool more = closing.Step(width(), height(), outline);
    m_closeA = closing.a;
    m_closeB = closing.b;
    if (more) {
        SetOutline(RegionOf(outline));
        return;
    }
    m_effectTimer->SetEnabled(false);
    Components.CarClip.reset();
    EndProgram();
}

void TMainForm::EndProgram()
{
    if (m_ended) return;
    m_ended = true;
    hide();
    const auto& buttons = Desc.Buttons(CurScreen);
    if (ExitButton >= 0 && static_cast<std::size_t>(ExitButton) < buttons.size() && HasSound(buttons[ExitButton].wav) && WavOn())
        PlayExitSound(ExeDir + buttons[ExitButton].wav);
    if (BGSoundOn() && Components.Media) Components.Media->StopBGMusic();
    for (const auto& font : m_fonts) RemoveFontFile(font);
    m_fonts.clear();
    PathInput.reset(); // keeps the folders typed into it
    if (!AuxMode) StoreSwitchStates();
    QApplication::quit();
}
