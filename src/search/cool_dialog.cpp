// The skinned dialog window: a layout built into its face, the command words of its buttons and
// switches, the list of pages found, and what its closing frees and stores.

#include "search/cool_dialog.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "data/busy.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/btn_fade.h"
#include "media/window_fade.h"
#include "platform/bundle_picture.h"
#include "platform/color_ref.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "screen/dialog_words.h"
#include "screen/key_scanner.h"
#include "search/make_find.h"
#include "settings/options.h"
#include "settings/small_controls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>

#include <string_view>

namespace {

QImage ReadPicture(const std::string& name) { return ReadBin ? ReadSkinPicture(*ReadBin, name) : QImage(); }

// Layout 0, switch 2 gives "SwGrpD02". The name is built from positions alone, so moving a switch
// in the layout file hands its stored state to whichever switch takes its place.
std::string SwitchValueName(std::size_t layout, std::size_t index)
{
    return "SwGrpD" + std::to_string(layout) + std::to_string(index);
}

// A backslash, slash or colon anywhere counts as a folder; a bare file name has none, and
// ResultClick puts ExeDir before it.
bool HasFolder(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

} // namespace

TCoolDialog::TCoolDialog(IMainWindow& window, const TDynamicStringArray& lines)
    : TFaceWindow(window.WindowWidget(), Qt::Dialog | Qt::FramelessWindowHint), m_window(window)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_fade = std::make_unique<TEffCar>(this);
    // The search fields would stand over the fade; they come back, and the labels drawn on the
    // dialog with them, once the face is complete.
    m_fade->SetHideFindFieldsHook([this](bool hide) {
        if (ITextSearch* search = m_window.WindowComponents().TextSearch.get()) search->HideFindFields(hide);
        if (!hide)
            if (TTextMsg* texts = m_window.TextElements()) texts->PaintTexts();
    });
    // Keys reach the dialog before its fields: Esc must stop a search even from a busy field.
    if (qApp) qApp->installEventFilter(this);

    m_layouts = ReadDialogLayouts(lines);
    m_hints = HintsOn();

    TRegistry reg;
    const bool open = reg.OpenKey(RegistryKey(), true);
    for (std::size_t l = 0; l < m_layouts.Switches.size(); ++l) {
        auto& switches = m_layouts.Switches[l];
        for (std::size_t i = 0; i < switches.size(); ++i) {
            switches[i].Hover = false;
            if (!open || !switches[i].store) continue;
            // A switch keeps the state its layout gave it unless it is marked to be stored, the
            // key opened and a value could be read.
            if (const auto stored = reg.ReadBool(SwitchValueName(l, i))) switches[i].state = *stored;
        }
    }
}

// A dialog closed through FormClose has stored and freed already and has m_open false, so that
// work is done here just for one destroyed while open.
TCoolDialog::~TCoolDialog()
{
    if (qApp) qApp->removeEventFilter(this);
    if (m_open) {
        StoreSwitches();
        FreeElements();
    }
    // The fields belong to the text search, which outlives the dialog.
    if (ITextSearch* search = m_window.WindowComponents().TextSearch.get())
        for (QWidget* field : search->FindFields())
            if (field && field->parentWidget() == this) {
                field->hide();
                // Qt deletes the children of a widget along with it, so a field left parented here
                // would be destroyed under the text search that still uses it.
                field->setParent(nullptr);
            }
    m_fade.reset();
}

std::string TCoolDialog::RegistryKey() const { return ManualSettingsKey(m_window.Title()); }

bool TCoolDialog::WavOn() const
{
    const auto& options = m_window.WindowComponents().Options;
    // Without an options component sounds count as on, and HintsOn treats hints the same way.
    return !options || options->Wav();
}

bool TCoolDialog::HintsOn() const
{
    const auto& options = m_window.WindowComponents().Options;
    return !options || options->Hint();
}

// Gives the switches of the layout on view, or null when m_layout names none. The pointer goes
// into m_layouts itself, so a change made through it is what RenderFace draws and StoreSwitches
// writes.
TDynamicSwthGrpArray* TCoolDialog::CurrentSwitches()
{
    if (m_layout < 0 || static_cast<std::size_t>(m_layout) >= m_layouts.Switches.size()) return nullptr;
    return &m_layouts.Switches[static_cast<std::size_t>(m_layout)];
}

TSkinControl* TCoolDialog::MakeControl(const QRect& rect, const std::string& hint)
{
    TSkinControl::RHandlers handlers;
    // Moves are passed on whatever the button, presses and releases for the left button alone.
    handlers.moved = [this](QPoint point, QPoint, Qt::MouseButton) { FormMouseMove(point); };
    handlers.pressed = [this](QPoint point, QPoint global, Qt::MouseButton button) {
        if (button == Qt::LeftButton) FormMouseDown(point, global);
    };
    handlers.released = [this](QPoint point, QPoint, Qt::MouseButton button) {
        if (button == Qt::LeftButton) FormMouseUp(point);
    };
    auto* control = new TSkinControl(this, rect, m_hints ? ToQString(hint) : QString(), std::move(handlers));
    control->show();
    return control;
}

void TCoolDialog::StartFade(TEffBtnCar& effect, const QImage& from, const QImage& to, QPoint at)
{
    if (from.isNull() || to.isNull()) return;
    effect.StartFade(from, to, at);
}

// Draws the caption straight into the switch's picture for one state, so later painting needs no
// text of its own. It must run once per loaded picture: a second run would draw over the first
// letters.
void TCoolDialog::DrawSwitchCaption(int index, const std::string& state)
{
    TDynamicSwthGrpArray* switches = CurrentSwitches();
    const int s = SwitchStateOf(state);
    if (!switches || s < 0 || index < 0 || static_cast<std::size_t>(index) >= switches->size() ||
        static_cast<std::size_t>(index) >= m_switches.size())
        return;
    const RSwthGrp& sw = (*switches)[static_cast<std::size_t>(index)];
    QImage& picture = m_switches[static_cast<std::size_t>(index)].Pictures[s];
    if (picture.isNull()) return;

    // The order up, hover while up, hover while down, down is that of the pictures fn1 to fn4, so
    // one index s picks picture, style and colour together.
    const TFontStyles styles[4] = {sw.textfontstyleup, sw.textfontstylemvup, sw.textfontstylemvdn,
                                   sw.textfontstyledn};
    const int colors[4] = {sw.textfontcolorup, sw.textfontcolormvup, sw.textfontcolormvdn, sw.textfontcolordn};
    // "up" and "mvup" both hold "up" and take the up caption; "mvdn" and "dn" do not and take the
    // other.
    const std::string& caption = Has(state, "up") ? sw.textcaptionup : sw.textcaptiondn;
    const QFont font = SkinFont(sw.textfontname, sw.textfontsize, styles[s]);
    TFontStyles bold;
    bold.bold = true;
    // Every state steps by the bold letters, so no letter moves when the style changes.
    const QFontMetrics boldMetrics(SkinFont(sw.textfontname, sw.textfontsize, bold), &picture);

    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(FromColorRef(colors[s]));
    int left = sw.texttx;
    // The caption is taken byte by byte, each byte converted to a letter on its own.
    for (const char c : caption) {
        const QString letter = ToQString(std::string_view(&c, 1));
        // A QRect made from two points includes both corners, hence the - 1: with textbx 60 the
        // last column drawn is 59. Once left passes it the rectangle is empty and the remaining
        // letters are dropped.
        const QRect rest(QPoint(left, sw.textty), QPoint(sw.textbx - 1, sw.textby - 1));
        if (rest.isEmpty()) break;
        painter.setClipRect(rest);
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, letter);
        // A letter 8 wide in bold moves the next one on by 7.
        left += boldMetrics.horizontalAdvance(letter) - 1;
    }
}

void TCoolDialog::AttachFindFields(bool shown)
{
    ITextSearch* search = m_window.WindowComponents().TextSearch.get();
    if (!search) return;
    for (QWidget* field : search->FindFields()) {
        if (!field) continue;
        if (field->parentWidget() != this) {
            // setParent hides a widget and moves it to the corner of its new parent, so the place
            // is saved first and put back, and setVisible below decides whether the field shows.
            const QRect place = field->geometry();
            field->setParent(this);
            field->setGeometry(place);
        }
        // Undoes the mark ShowDialog puts on the first field when another layout is shown.
        field->setAttribute(Qt::WA_DontShowOnScreen, false);
        field->setVisible(shown);
    }
}

// Loads the pictures of a layout, draws message, buttons and switches into m_composed, sizes and
// centres the window, then runs the commands of the switches that are on. The face is put up by a
// fade, or at once when the dialog is already visible and no fade runs.
void TCoolDialog::ShowDialog(int layout, const std::string& text)
{
    if (layout < 0 || static_cast<std::size_t>(layout) >= m_layouts.Pictures.size()) return;
    const QImage background = ReadPicture(m_layouts.Pictures[static_cast<std::size_t>(layout)]);
    // Both early returns come before anything is freed, so a bad layout number or a missing
    // background leaves the dialog as it was.
    if (background.isNull()) return;
    const bool wasVisible = isVisible();
    if (m_open) FreeElements();
    // A list left from the search layout (or handed in while the dialog was closed) has no
    // place on another; the search layout lists its results again itself.
    FreeResultList();
    m_open = true;
    // Marks this showing. FormClose raises the number too, so the switch loop below can tell that
    // a command closed the dialog or showed it anew.
    ++m_generation;
    m_layout = layout;
    m_drag.Stop();
    const qreal ratio = FaceRatio(this);

    TDynamicDialogBtnArray& buttons = m_layouts.Buttons[static_cast<std::size_t>(layout)];
    m_buttons.resize(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        RDialogBtn& b = buttons[i];
        RDialogButtonPic& pic = m_buttons[i];
        pic.Pictures[0] = AtFaceRatio(ReadPicture(b.fn1), ratio);
        pic.Pictures[1] = AtFaceRatio(ReadPicture(b.fn2), ratio);
        pic.Pictures[2] = AtFaceRatio(ReadPicture(b.fn3), ratio);
        // With vx 20 and a drawn width of 80, Right becomes 100. A missing up picture leaves the
        // button without an area.
        b.Right = b.vx + DrawnSize(pic.Pictures[0]).width();
        b.Bottom = b.vy + DrawnSize(pic.Pictures[0]).height();
        pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
        pic.Effect->SetSpeed(kFadeSpeed);
    }

    TDynamicSwthGrpArray& switches = m_layouts.Switches[static_cast<std::size_t>(layout)];
    m_switches.resize(switches.size());
    for (std::size_t i = 0; i < switches.size(); ++i) {
        RSwthGrp& s = switches[i];
        RDialogSwitchPic& pic = m_switches[i];
        const std::string* names[4] = {&s.fn1, &s.fn2, &s.fn3, &s.fn4};
        for (int p = 0; p < 4; ++p) pic.Pictures[p] = AtFaceRatio(ReadPicture(*names[p]), ratio);
        s.Right = s.vx + DrawnSize(pic.Pictures[0]).width();
        s.Bottom = s.vy + DrawnSize(pic.Pictures[0]).height();
        // Captions go into the pictures here, before the up pictures are copied into m_composed
        // further down. A caption of blanks alone is skipped.
        if (!TrimBlanks(s.textcaptionup).empty())
            for (const char* state : {"up", "mvup"}) DrawSwitchCaption(static_cast<int>(i), state);
        if (!TrimBlanks(s.textcaptiondn).empty())
            for (const char* state : {"mvdn", "dn"}) DrawSwitchCaption(static_cast<int>(i), state);
        // Switches stay at their layout position when the dialog is widened; the buttons are
        // shifted by AlignShift below.
        pic.Control = MakeControl(QRect(s.vx, s.vy, s.Right - s.vx, s.Bottom - s.vy), s.hint);
        pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
        pic.Effect->SetSpeed(kFadeSpeed);
    }

    AttachFindFields(layout == kSearchLayout);

    // The message: centred in its area, or the layout widened to take it whole.
    m_widening = 0;
    const RText* area = m_layouts.TextArea(layout);
    QFont font;
    int textWidth = 0;
    if (area && !text.empty()) {
        font = SkinFont(area->font, area->size, area->style);
        textWidth = QFontMetrics(font, &background).horizontalAdvance(ToQString(text));
        // vw is the right edge, not a width: vx 20 and vw 220 make an area of 200.
        m_widening = MessageWidening(textWidth, area->vw - area->vx);
    }
    // On a scaled interface the dialog's picture gets the screen's pixels, so that its message
    // and captions are drawn at the scaled size.
    m_composed = AtFaceRatio(WidenPicture(background, m_widening), ratio);
    if (area && !text.empty()) {
        QPainter painter(&m_composed);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(FromColorRef(area->color));
        const QFontMetrics metrics(font, &m_composed);
        // In an area from 20 to 220 a message 100 wide starts at 20 + (200 - 100) / 2 = 70; in a
        // widened dialog it starts at the left edge of the area.
        const int x = m_widening > 0 ? area->vx : area->vx + (area->vw - area->vx - textWidth) / 2;
        // drawText takes the baseline, so the ascent is added to make vy the top of the text.
        painter.drawText(QPoint(x, area->vy + metrics.ascent()), ToQString(text));
    }

    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const RDialogBtn& b = buttons[i];
        RDialogButtonPic& pic = m_buttons[i];
        const int shift = AlignShift(b.align, m_widening);
        // The shifted place is kept in pic and b stays as read, so showing the layout again with
        // another message does not add one shift to another.
        pic.Left = b.vx + shift;
        pic.Top = b.vy;
        pic.Right = b.Right + shift;
        pic.Bottom = b.Bottom;
        pic.go = b.go;
        pic.wav = b.wav;
        // The control goes with its button, so that its hint stands over it.
        pic.Control = MakeControl(QRect(pic.Left, pic.Top, pic.Right - pic.Left, pic.Bottom - pic.Top), b.hint);
    }
    {
        // The up pictures become part of m_composed, which is why RenderFace has to lay just the
        // hover and down pictures over it.
        QPainter painter(&m_composed);
        PrepareFacePainter(painter);
        for (const RDialogButtonPic& pic : m_buttons)
            if (!pic.Pictures[0].isNull()) painter.drawImage(pic.Left, pic.Top, pic.Pictures[0]);
        for (std::size_t i = 0; i < switches.size(); ++i)
            painter.drawImage(switches[i].vx, switches[i].vy, m_switches[i].Pictures[0]);
    }

    ITextSearch* search = m_window.WindowComponents().TextSearch.get();
    const std::vector<QWidget*> fields = search ? search->FindFields() : std::vector<QWidget*>();
    if (layout == kSearchLayout) {
        if (IScaleBar* bar = m_window.WindowComponents().ScaleBar.get()) bar->ScaleBarScreen();
    } else if (!fields.empty() && fields.front()) {
        // Off the search layout the first field belongs to no window, so nothing shows it here.
        QWidget* first = fields.front();
        first->hide();
        // This must follow AttachFindFields, which has just made every field a child of the
        // dialog.
        first->setParent(nullptr);
        first->setAttribute(Qt::WA_DontShowOnScreen, true);
    }

    for (RDialogButtonPic& pic : m_buttons) pic.Hover = false;
    // A switch left under the pointer when the dialog last closed is not under it now.
    for (RSwthGrp& s : switches) s.Hover = false;
    resize(DrawnSize(m_composed));
    if (QWidget* main = m_window.WindowWidget()) {
        const QRect frame = main->geometry();
        // Centred over the main window: a frame at left 100, 800 wide, puts a dialog 400 wide at
        // 100 + 400 - 200 = 300.
        move(frame.left() + frame.width() / 2 - width() / 2, frame.top() + frame.height() / 2 - height() / 2);
    }
    // Taken before the switch commands run, since they may shrink the dialog to kShortHeight;
    // ShowResults returns to this height when it opens the list.
    m_fullHeight = height();

    // The switches that are on put their options in force, as the user chose them last time.
    const unsigned generation = m_generation;
    for (std::size_t i = 0; i < switches.size(); ++i) {
        if (!switches[i].state) continue;
        const std::string go = switches[i].go;
        const std::string wav = switches[i].wav;
        DialogCommand(go, wav);
        // A command DialogCommand does not know closes the dialog and frees its elements. Going on
        // would run further commands for a dialog that is gone, and would then show it again.
        if (generation != m_generation) return;
    }

    if (wasVisible && !m_fade->Running()) {
        ComposeFace();
        return;
    }
    // A fade under way started from the layout shown before: it goes on to this one.
    m_fade->StartFade();
    if (wasVisible) return;
    show();
    raise();
    activateWindow();
}

void TCoolDialog::RenderFace(QImage& into) const
{
    QPainter painter(&into);
    PrepareFacePainter(painter);
    // Source mode replaces the pixels of the face, transparency included, instead of blending with
    // what was drawn there before.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_composed.isNull()) return;
    painter.drawImage(0, 0, m_composed);
    for (const RDialogButtonPic& pic : m_buttons)
        if (pic.Hover && !pic.Pictures[1].isNull()) painter.drawImage(pic.Left, pic.Top, pic.Pictures[1]);
    if (m_layout < 0 || static_cast<std::size_t>(m_layout) >= m_layouts.Switches.size()) return;
    const TDynamicSwthGrpArray& switches = m_layouts.Switches[static_cast<std::size_t>(m_layout)];
    for (std::size_t i = 0; i < switches.size() && i < m_switches.size(); ++i) {
        const RSwthGrp& s = switches[i];
        // A switch that is on and under the pointer takes the hover-down picture, one that is off
        // and under it the hover-up one. Off and not under it gives -1, as its up picture is
        // already in m_composed.
        const int state = s.Hover ? (s.state ? kStateMvDn : kStateMvUp) : (s.state ? kStateDn : -1);
        if (state >= 0) painter.drawImage(s.vx, s.vy, m_switches[i].Pictures[state]);
    }
}

void TCoolDialog::ComposeFace()
{
    // A running fade has the face to itself; ShowDialog restarts that fade for a new layout
    // instead of composing here.
    if (m_fade->Running()) return;
    QImage& face = Face();
    RenderFace(face);
    RepaintFace(face.rect());
    if (TTextMsg* texts = m_window.TextElements()) texts->PaintTexts();
}

void TCoolDialog::SetHeight(int height)
{
    if (this->height() == height) return;
    resize(width(), height);
    ComposeFace();
}

// Returns true when the command closed the dialog, false when it stays open. "findtxtall" must
// match in full, while the other words may stand anywhere in the command.
bool TCoolDialog::DialogCommand(const std::string& command, const std::string& sound)
{
    ITextSearch* search = m_window.WindowComponents().TextSearch.get();
    if (Busy && Has(command, "findnext")) {
        // During a busy spell the find button asks the search to stop instead of starting a second
        // one inside it, and no click sound is played.
        if (search) search->SetIdle(true);
        return false;
    }
    if (!sound.empty() && sound != "no" && WavOn()) PlaySoundAsync(ExeDir + sound);

    const RFindResult none;
    if (command == "findtxtall") {
        if (search) {
            search->SetListMode(true);
            search->SetContentsMode(false);
        }
        const RFindResult* results = search ? search->Results() : nullptr;
        ShowResults(results ? *results : none);
    } else if (Has(command, "findtxtlimit")) {
        if (search) {
            search->SetWholeCollection(false);
            // The page on view is searched step by step: neither a list nor the tree.
            search->SetListMode(false);
            search->SetContentsMode(false);
        }
        ShowResults(none);
    } else if (Has(command, "findtxtcontents")) {
        if (search) {
            search->SetContentsMode(true);
            search->SetListMode(false);
        }
        ShowResults(none);
    } else if (Has(command, "findnext")) {
        // "findnext" has 8 letters, so the number is read from the 1-based position 9: "findnext1"
        // gives 1.
        if (search) search->SearchText(GetIntValue(command, 9));
    } else {
        CloseDialog();
        return true;
    }
    return false;
}

void TCoolDialog::ShowResults(const RFindResult& results)
{
    // No results, or a closed dialog, means no list. The height is touched only while the dialog
    // is open.
    if (results.Files.empty() || !m_open) {
        FreeResultList();
        if (m_open) SetHeight(kShortHeight);
        return;
    }
    if (!m_list) {
        m_list = new QListWidget(this);
        m_list->setGeometry(kResultListRect);
        m_list->setFrameShape(QFrame::NoFrame);
        connect(m_list, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { ResultClick(m_list ? m_list->row(item) : -1); });
        connect(m_list, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { ResultClick(m_list ? m_list->row(item) : -1); });
        m_list->show();
        // The height changes when the list is made; results that arrive while it stands just
        // refill it.
        SetHeight(m_fullHeight);
    }
    m_list->clear();
    // Rows follow Titles, and ResultClick uses the row as an index into Files, so the two must run
    // in the same order.
    for (const std::string& title : results.Titles) m_list->addItem(ToQString(title));
}

void TCoolDialog::ClearResults()
{
    if (m_list) m_list->clear();
}

void TCoolDialog::ResultClick(int row)
{
    ITextSearch* search = m_window.WindowComponents().TextSearch.get();
    const RFindResult* results = search ? search->Results() : nullptr;
    // results is null whenever search is, so this check also covers the calls on search below.
    if (!results || row < 0 || static_cast<std::size_t>(row) >= results->Files.size()) return;
    std::string page = results->Files[static_cast<std::size_t>(row)];
    TComponents& components = m_window.WindowComponents();
    if (!HasFolder(page)) page = ExeDir + page;
    // A page already on view is not opened again; the comparison needs the folder added above.
    if (IHtmlFrame* frame = components.HtmlFrame.get(); frame && !LocaleSameText(page, frame->CurrentDocument())) {
        frame->OpenPage(page);
        if (ITreeView* tree = components.Tree1 ? components.Tree1.get() : components.Tree2.get())
            tree->SyncToPage("fromhistory");
    }
    // List mode is off for this one search, so that it steps into the page instead of building the
    // list again, and is put back on because the list still stands.
    search->SetListMode(false);
    search->SearchText(1);
    search->SetListMode(true);
}

void TCoolDialog::SetFindHint(const std::string& hint)
{
    for (RDialogButtonPic& pic : m_buttons) {
        if (pic.go != "findnext1") continue;
        if (pic.Control) pic.Control->setToolTip(m_hints ? ToQString(hint) : QString());
        // The hint goes to the first button whose command is exactly "findnext1"; the rest keep
        // theirs.
        return;
    }
}

void TCoolDialog::CloseDialog()
{
    if (m_open) FormClose();
    hide();
}

void TCoolDialog::FormClose()
{
    // Cleared first, so that a ShowResults reached from the calls below does not build a list or
    // resize the dialog.
    m_open = false;
    ++m_generation;
    m_drag.Stop();
    if (ITextSearch* search = m_window.WindowComponents().TextSearch.get()) search->SetIdle(true);
    if (TStatusLine* status = m_window.StatusLineControl()) status->ClearStatus();
    FreeResultList();
    // With no composed picture RenderFace draws nothing, so a late repaint cannot use the elements
    // freed below.
    m_composed = QImage();
    StoreSwitches();
    FreeElements();
}

void TCoolDialog::FreeResultList()
{
    if (!m_list) return;
    // The list may be telling of its own click right now.
    m_list->hide();
    m_list->deleteLater();
    // Null at once, so that the next results get a new list while the old one waits to be deleted.
    m_list = nullptr;
}

void TCoolDialog::StoreSwitches()
{
    TRegistry reg;
    if (!reg.OpenKey(RegistryKey(), true)) return;
    // Goes through every layout, not just the one on view, since a switch changed on an earlier
    // layout is kept in m_layouts until now.
    for (std::size_t l = 0; l < m_layouts.Switches.size(); ++l) {
        const auto& switches = m_layouts.Switches[l];
        for (std::size_t i = 0; i < switches.size(); ++i)
            if (switches[i].store) reg.WriteBool(SwitchValueName(l, i), switches[i].state);
    }
}

void TCoolDialog::FreeElements()
{
    // A control may be handing on the very press that closes the dialog.
    for (RDialogButtonPic& pic : m_buttons) {
        // Stopped before the clear below destroys the effect.
        if (pic.Effect) pic.Effect->StopFade();
        if (pic.Control) pic.Control->deleteLater();
    }
    for (RDialogSwitchPic& pic : m_switches) {
        if (pic.Effect) pic.Effect->StopFade();
        if (pic.Control) pic.Control->deleteLater();
    }
    // The controls are children of the dialog and outlive these entries until the event loop
    // deletes them.
    m_buttons.clear();
    m_switches.clear();
}

void BuildCoolDialog(IMainWindow& window, TComponents& components)
{
    // Components.Dialog is left untouched in auxiliary mode or when the bundle has no Dialog.cfs,
    // so callers must allow for there being no dialog.
    if (window.IsAuxMode() || !ReadBin || !ReadBin->Exists("Dialog.cfs")) return;
    // BinBuffer and BinSize are shared, so the text is decoded into lines right after the read,
    // before another read can replace it.
    BinSize = ReadBin->ReadToBuffer("Dialog.cfs", BinBuffer);
    TDynamicStringArray lines;
    DecodeCfs(BinBuffer, BinSize, lines, true);
    components.Dialog = std::make_unique<TCoolDialog>(window, lines);
}
