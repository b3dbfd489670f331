/*
 * Builds a frameless window from a decoded description, paints it and lets the pointer and the
 * keyboard work it. The constructor paints the buttons' normal pictures and then the texts into
 * one background picture, so that a repaint adds only the pictures of hovered buttons. Pointer
 * events of the box and of the controls over its buttons meet in PointerMoved and PointerPressed,
 * which do nothing while the fade or the reveal runs. ShowAbout waits in an event loop of its own;
 * closeEvent or the destructor ends it.
 */
#include "settings/about_box.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/file_routines.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/btn_fade.h"
#include "media/reveal.h"
#include "media/window_fade.h"
#include "platform/bundle_picture.h"
#include "platform/color_ref.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "settings/skin_parts.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QRegion>
#include <QScreen>

namespace {

constexpr int kButtonFadeSpeed = 4;
const std::string kLinkMarker = "url";

QImage ReadPicture(const std::string& name) { return ReadBin ? ReadSkinPicture(*ReadBin, name) : QImage(); }

} // namespace

RAboutButton::RAboutButton(RAboutBtn read) : RAboutBtn(std::move(read)) {}

// The edges themselves are outside: with Left 20 and Right 120, x counts from 21 to 119. A button
// whose Right equals its Left is therefore never hit.
bool RAboutButton::Contains(QPoint point) const
{
    return point.x() > Left && point.x() < Right && point.y() > Top && point.y() < Bottom;
}

// The part from "?" on stays in the target: "x@y?z" opens as "mailto:x@y?z", while AboutDrawnText
// shows "x@y".
std::string AboutLinkTarget(const std::string& text)
{
    return text.find('@') != std::string::npos ? "mailto:" + text : text;
}

std::string AboutDrawnText(const std::string& text) { return text.substr(0, text.find('?')); }

TAboutBox::TAboutBox(const TDynamicStringArray& lines, RAboutSettings settings, QWidget* parent)
    : TFaceWindow(parent, Qt::Window | Qt::FramelessWindowHint), m_settings(std::move(settings))
{
    setWindowTitle(QStringLiteral("О программе"));
    // Qt sends moves without a held button only to a widget that tracks the mouse; the hover
    // states depend on them.
    setMouseTracking(true);
    // Escape and Enter reach the box itself, which has no field to take them.
    setFocusPolicy(Qt::StrongFocus);
    m_reveal = std::make_unique<TEffect>(this);
    m_fade = std::make_unique<TEffCar>(this);
    // With the reveal, the fade only brings the screen behind into the box; the picture then
    // opens over it, so that the two never draw over each other.
    m_fade->SetHideFindFieldsHook([this](bool hide) {
        // Clearing the flag first makes the reveal start once per opening, and RenderFace then
        // draws the background instead of the screen behind.
        if (hide || !m_revealPending) return;
        m_revealPending = false;
        m_reveal->StartReveal(QRect(QPoint(0, 0), DrawnSize(m_background)), m_background);
    });

    RAboutDescription desc = ReadAboutDescription(lines);
    // On a scaled interface the box's picture gets the screen's pixels, so its texts are sharp.
    const qreal ratio = FaceRatio(this);
    m_background = AtFaceRatio(ReadPicture(desc.picture), ratio);
    if (desc.outline.size() >= 3) setMask(QRegion(QPolygon(QList<QPoint>(desc.outline.begin(), desc.outline.end()))));

    resize(DrawnSize(m_background).expandedTo(QSize(1, 1)));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.width() / 2 - width() / 2, area.height() / 2 - height() / 2);
    }
    const bool hints = !m_settings.Hint || m_settings.Hint();

    // The records all go in before the loop below takes references and indexes. DrawTexts later
    // appends links behind them, so each effect's index still fits its button.
    for (RAboutBtn& read : desc.buttons) m_buttons.emplace_back(std::move(read));
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        RAboutButton& button = m_buttons[i];
        button.Normal = AtFaceRatio(ReadPicture(button.fn1), ratio);
        button.HoverPicture = AtFaceRatio(ReadPicture(button.fn2), ratio);
        button.Right = button.Left + DrawnSize(button.Normal).width();
        button.Bottom = button.Top + DrawnSize(button.Normal).height();
        if (!button.Normal.isNull() && !m_background.isNull()) {
            QPainter painter(&m_background);
            PrepareFacePainter(painter);
            painter.drawImage(button.Left, button.Top, button.Normal);
        }
        const QRect bounds(button.Left, button.Top, button.Right - button.Left, button.Bottom - button.Top);
        TSkinControl::RHandlers handlers;
        // The control covers the box at this place, so it has to pass its moves on. The point must
        // be in the box's coordinates, as Contains compares it with them.
        handlers.moved = [this](QPoint point, QPoint, Qt::MouseButton) { PointerMoved(point); };
        handlers.pressed = [this](QPoint point, QPoint global, Qt::MouseButton pressed) {
            if (pressed == Qt::LeftButton) PointerPressed(point, global);
        };
        button.Control =
            std::make_unique<TSkinControl>(this, bounds, hints ? ToQString(button.hint) : QString(), std::move(handlers));
        button.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
        button.Effect->SetSpeed(kButtonFadeSpeed);
    }
    // Comes after the buttons, so that the texts lie over their pictures and the links stand last
    // in the list.
    DrawTexts(desc.texts);
    ComposeFace();
}

TAboutBox::~TAboutBox()
{
    // The loop lives on the stack of ShowAbout; ending it lets that call return, where the
    // QPointer shows that the box is gone.
    if (m_loop) m_loop->quit();
    // The controls and effects are children of the box: they go before it.
    m_buttons.clear();
}

void TAboutBox::DrawTexts(const std::vector<RAboutText>& texts)
{
    for (const RAboutText& text : texts) {
        const QFont font = SkinFont(text.font, text.size, text.style);
        const QFontMetrics metrics(font);
        const QString whole = ToQString(text.value);
        if (text.idenf == kLinkMarker) {
            // A link gets no pictures, control or effect, so code that walks m_buttons must test
            // those pointers or turn to IsLink first.
            RAboutButton link;
            link.Left = text.vx;
            link.Top = text.vy;
            link.Right = text.vx + metrics.horizontalAdvance(whole);
            link.Bottom = text.vy + metrics.height();
            link.fn1 = kLinkMarker;
            link.IsLink = true;
            link.Target = AboutLinkTarget(text.value);
            m_buttons.push_back(std::move(link));
        }
        if (m_background.isNull()) continue;
        QPainter painter(&m_background);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(FromColorRef(text.color));
        // drawText wants the baseline, while vy is the top of the line: vy 40 and an ascent of 12
        // put the baseline at 52.
        painter.drawText(QPoint(text.vx, text.vy + metrics.ascent()), ToQString(AboutDrawnText(text.value)));
    }
}

void TAboutBox::RenderFace(QImage& into) const
{
    QPainter painter(&into);
    PrepareFacePainter(painter);
    // Until the reveal starts, the box shows the screen taken by the fade; with no such picture it
    // falls through to the finished background.
    if (m_revealPending && m_fade->ScreenPicture()) {
        m_fade->ScreenPicture()->Draw(painter, QPoint(0, 0));
        return;
    }
    painter.drawImage(0, 0, m_background);
    for (const RAboutButton& button : m_buttons)
        if (button.Hover && !button.HoverPicture.isNull())
            painter.drawImage(button.Left, button.Top, button.HoverPicture);
}

void TAboutBox::ComposeFace()
{
    QImage& face = Face();
    RenderFace(face);
    RepaintFace(face.rect());
}

bool TAboutBox::Animating() const { return m_fade->Running() || m_reveal->Running() || m_revealPending; }

void TAboutBox::SetBoxCursor(Qt::CursorShape shape)
{
    setCursor(shape);
    for (RAboutButton& button : m_buttons)
        if (button.Control) button.Control->setCursor(shape);
}

bool TAboutBox::OpenBox()
{
    if (m_background.isNull()) return false;
    for (RAboutButton& button : m_buttons) {
        button.Hover = false;
        button.LinkHover = false;
    }
    SetBoxCursor(Qt::ArrowCursor);
    m_drag.Stop();
    // Set before the fade starts, as the fade's hook and RenderFace read the flag. Here an unset
    // function counts as no, unlike with sounds and hints, and a reveal already running leaves
    // this box only the fade.
    m_revealPending = m_settings.Animation && m_settings.Animation() && !TEffect::RevealRunning();
    // The fade takes the screen behind the box, so it starts before the box is on view.
    m_fade->StartFade();
    show();
    raise();
    activateWindow();
    setFocus();
    return true;
}

void TAboutBox::ShowAbout()
{
    if (isVisible() || m_loop) return;
    // Qt applies a change of modality only when a window is shown, so it comes before OpenBox.
    setWindowModality(Qt::ApplicationModal);
    if (!OpenBox()) return;
    QPointer<TAboutBox> self(this);
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The box may have been destroyed inside the loop; its members can be touched only if the
    // QPointer still holds it.
    if (self) m_loop = nullptr;
}

void TAboutBox::CloseAbout() { close(); }

void TAboutBox::closeEvent(QCloseEvent* event)
{
    for (RAboutButton& button : m_buttons)
        if (button.Effect) button.Effect->StopFade();
    m_drag.Stop();
    // Should the fade's hook still be called, it finds nothing left to reveal.
    m_revealPending = false;
    event->accept();
    if (m_loop) m_loop->quit();
}

void TAboutBox::PointerMoved(QPoint point)
{
    if (Animating()) return;
    for (RAboutButton& button : m_buttons) {
        const bool inside = button.Contains(point);
        if (button.IsLink) {
            if (inside && !button.LinkHover) {
                SetBoxCursor(Qt::PointingHandCursor);
                button.LinkHover = true;
            } else if (!inside && button.LinkHover) {
                SetBoxCursor(Qt::ArrowCursor);
                button.LinkHover = false;
            }
            continue;
        }
        if (inside && !button.Hover) {
            if (!button.HoverPicture.isNull())
                button.Effect->StartFade(button.Normal, button.HoverPicture, QPoint(button.Left, button.Top));
            // The state changes even without a picture, so that one entry is handled once and not
            // at every move.
            button.Hover = true;
        } else if (!inside && button.Hover) {
            if (!button.Normal.isNull())
                button.Effect->StartFade(button.HoverPicture, button.Normal, QPoint(button.Left, button.Top));
            button.Hover = false;
        }
    }
}

// The first button in list order that holds the point takes the press, so a picture button wins
// over a link on the same spot. A link leaves the box open, another button closes it, and a press
// beside them all begins a drag.
void TAboutBox::PointerPressed(QPoint point, QPoint globalPoint)
{
    if (Animating()) return;
    for (RAboutButton& button : m_buttons) {
        if (!button.Contains(point)) continue;
        // An empty name or "no" means silence; an unset Wav function lets the sound play.
        if (!button.wav.empty() && button.wav != "no" && (!m_settings.Wav || m_settings.Wav()))
            PlaySoundAsync(ExeDir + button.wav);
        if (button.IsLink) {
            ShellOpen(button.Target);
            return;
        }
        for (RAboutButton& each : m_buttons) {
            each.Hover = false;
            each.LinkHover = false;
        }
        SetBoxCursor(Qt::ArrowCursor);
        close();
        return;
    }
    m_drag.Start(*this, globalPoint);
}

void TAboutBox::mouseMoveEvent(QMouseEvent* event)
{
    m_drag.Follow(*this, event->globalPosition().toPoint(), event->buttons());
    PointerMoved(event->position().toPoint());
}

void TAboutBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    PointerPressed(event->position().toPoint(), event->globalPosition().toPoint());
}

void TAboutBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_drag.Stop();
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Escape && key != Qt::Key_Return && key != Qt::Key_Enter) {
        TFaceWindow::keyPressEvent(event);
        return;
    }
    // Only the reveal holds these keys back; during the fade alone they still close the box.
    if (!m_reveal->Running()) close();
}

std::unique_ptr<IAboutBox> MakeAboutBox(IMainWindow& window)
{
    if (!ReadBin || !ReadBin->Exists("About.cfs")) return nullptr;
    BinSize = ReadBin->ReadToBuffer("About.cfs", BinBuffer);
    TDynamicStringArray lines;
    DecodeCfs(BinBuffer, BinSize, lines, true);
    // Looks the options up at each call, so a window created later is followed too. The lambdas
    // hold the main window by reference, so it must outlive the box.
    auto options = [&window]() { return window.WindowComponents().Options.get(); };
    RAboutSettings settings;
    settings.Wav = [options]() { return !options() || options()->Wav(); };
    settings.Animation = [options]() { return !options() || options()->Animation(); };
    settings.Hint = [options]() { return !options() || options()->Hint(); };
    return std::make_unique<TAboutBox>(lines, std::move(settings), window.WindowWidget());
}
