// The main window's face: the pictures of a screen's elements with their captions, the
// background they are drawn into, and the face composed from it with the elements' states.

#include "app/main_form.h"

#include "app/caption.h"
#include "media/btn_fade.h"
#include "settings/small_controls.h"

#include <QPainter>

namespace {

// The values fill RCaptionFont by position, so their order here has to match the order in which it
// takes them.
RCaptionFont CaptionFont(const std::string& name, int size, const TFontStyles& style, int color)
{
    return {name, size, style.bold, style.italic, style.underline, style.strikeout, color};
}

// The button's effect runs at speed 3 for a context menu and 4 otherwise.
int FadeSpeedOf(const std::string& command)
{
    // The command is lowered first, so the word is found in any letter case and anywhere in it:
    // "ShowContextMenu" gives 3, "exit" gives 4.
    return LocaleLower(command).find("contextmenu") != std::string::npos ? 3 : 4;
}

} // namespace

// Fills the picture lists index by index from the description's lists, so entry i of a list and of
// its pictures are the same element. It also writes Right and Bottom back into the description;
// the hit tests of the pointer code depend on them, so a screen has to be built before it can
// answer the pointer.
void TMainForm::BuildScreen(int screen)
{
    // Clearing drops the old screen's controls and effects before new ones are made, so no old
    // control stays over the new elements.
    m_btnPics.clear();
    m_swthOnePics.clear();
    m_swthGrpPics.clear();
    // On a scaled interface the pictures of the elements get the screen's pixels, so their
    // captions are drawn at the scaled size.
    const qreal ratio = FaceRatio(this);
    // The list grows to reach the screen: with one entry and screen 2 it becomes three long. The
    // reference below is taken after this, since resizing may move the entries.
    if (m_desc.BtnList.size() <= static_cast<std::size_t>(screen)) m_desc.BtnList.resize(screen + 1);
    auto& buttons = m_desc.BtnList[screen];
    m_btnPics.resize(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        RBtn& b = buttons[i];
        RBtnPic& pic = m_btnPics[i];
        const bool caption = !TrimBlanks(b.textcaption).empty();
        // A QRect made of two points includes both, hence the minus one: texttx 10 and textbx 110
        // give points 10 to 109, a width of 100.
        const QRect rect(QPoint(b.texttx, b.textty), QPoint(b.textbx - 1, b.textby - 1));
        pic.Up = AtFaceRatio(ReadPicture(b.fn1), ratio);
        // With vx 20 and a drawn width of 50, Right is 70. Without an up picture it is 0, and an
        // element at a vx of zero or more can then never be hit, as no x lies above vx and below
        // 0.
        b.Right = pic.Up.isNull() ? 0 : b.vx + DrawnSize(pic.Up).width();
        b.Bottom = pic.Up.isNull() ? 0 : b.vy + DrawnSize(pic.Up).height();
        pic.Mv = AtFaceRatio(ReadPicture(b.fn2), ratio);
        pic.Dn = AtFaceRatio(ReadPicture(b.fn3), ratio);
        if (caption) {
            DrawCaption(pic.Up, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstyleup, b.textfontcolorup));
            DrawCaption(pic.Mv, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstylemv, b.textfontcolormv));
            DrawCaption(pic.Dn, rect, b.textcaption, CaptionFont(b.textfontname, b.textfontsize, b.textfontstyledn, b.textfontcolordn));
        }
        // Made after Right and Bottom are known. The control covers the same rectangle as the
        // picture, the corner again being one less because QRect counts it in.
        pic.Control = std::make_unique<TMyControl>(this, QRect(QPoint(b.vx, b.vy), QPoint(b.Right - 1, b.Bottom - 1)), b.hint);
        pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
        pic.Effect->SetSpeed(FadeSpeedOf(b.go));
    }

    // Shared by both kinds of switches; what differs, the captions, comes in as captionOf. It runs
    // once the four pictures are loaded, as it draws into them.
    auto buildSwitches = [&](auto& list, std::vector<RSwthPic>& pics, auto captionOf) {
        pics.resize(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto& s = list[i];
            RSwthPic& pic = pics[i];
            pic.Up = AtFaceRatio(ReadPicture(s.fn1), ratio);
            s.Right = pic.Up.isNull() ? 0 : s.vx + DrawnSize(pic.Up).width();
            s.Bottom = pic.Up.isNull() ? 0 : s.vy + DrawnSize(pic.Up).height();
            pic.MvUp = AtFaceRatio(ReadPicture(s.fn2), ratio);
            // The file order differs from the buttons': here fn3 is the lit down picture and fn4
            // the plain down one, while a button's fn3 is its pressed picture.
            pic.MvDn = AtFaceRatio(ReadPicture(s.fn3), ratio);
            pic.Dn = AtFaceRatio(ReadPicture(s.fn4), ratio);
            captionOf(s, pic);
            pic.Control = std::make_unique<TMyControl>(this, QRect(QPoint(s.vx, s.vy), QPoint(s.Right - 1, s.Bottom - 1)), s.hint);
            pic.Effect = std::make_unique<TEffBtnCar>(this, static_cast<int>(i));
            pic.Effect->SetSpeed(4);
        }
    };
    // Unlike the button list, this one is not extended. A screen beyond its end has no such
    // switches, and their pictures stay empty from the clearing above.
    if (m_desc.SwthOneList.size() > static_cast<std::size_t>(screen)) {
        buildSwitches(m_desc.SwthOneList[screen], m_swthOnePics, [](const RSwthOne& s, RSwthPic& pic) {
            // This kind has a caption place of its own for each state; the lit picture of a state
            // shares the place of the plain one.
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
    if (m_desc.SwthGrpList.size() > static_cast<std::size_t>(screen)) {
        buildSwitches(m_desc.SwthGrpList[screen], m_swthGrpPics, [](const RSwthGrp& s, RSwthPic& pic) {
            const QRect rect(QPoint(s.texttx, s.textty), QPoint(s.textbx - 1, s.textby - 1));
            // "2d" and "3d" arrive lower-cased from the description.
            auto shown = [](std::string text) {
                // The text is a copy, so the description keeps its spelling. Only a caption that
                // is wholly "2d" or "3d" changes; "2d view" stays as it is.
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

// ComposeFace counts on this having been done: at ratio 1 it does not draw an unlit, released
// element again, but leaves it to the background.
void TMainForm::DrawUpPicturesIntoBackground()
{
    QPainter painter(&m_background);
    PrepareFacePainter(painter);
    const auto& buttons = m_desc.Buttons(m_curScreen);
    for (std::size_t i = 0; i < m_btnPics.size() && i < buttons.size(); ++i)
        if (!m_btnPics[i].Up.isNull()) painter.drawImage(buttons[i].vx, buttons[i].vy, m_btnPics[i].Up);
    const auto& ones = m_desc.SwitchesOne(m_curScreen);
    for (std::size_t i = 0; i < m_swthOnePics.size() && i < ones.size(); ++i)
        if (!m_swthOnePics[i].Up.isNull()) painter.drawImage(ones[i].vx, ones[i].vy, m_swthOnePics[i].Up);
    const auto& groups = m_desc.SwitchesGrp(m_curScreen);
    for (std::size_t i = 0; i < m_swthGrpPics.size() && i < groups.size(); ++i)
        if (!m_swthGrpPics[i].Up.isNull()) painter.drawImage(groups[i].vx, groups[i].vy, m_swthGrpPics[i].Up);
}

void TMainForm::ComposeFace()
{
    QImage& face = Face();
    {
        // The inner block ends the painter before the face is repainted below.
        QPainter painter(&face);
        PrepareFacePainter(painter);
        painter.drawImage(0, 0, m_background);
        // The background holds the elements' pictures at its design size; on a scaled interface
        // they are drawn again from their own, sharper pictures.
        const bool sharper = face.devicePixelRatio() > 1.0;
        const auto& buttons = m_desc.Buttons(m_curScreen);
        for (std::size_t i = 0; i < m_btnPics.size() && i < buttons.size(); ++i) {
            // A button's Hover is kept beside its pictures, a switch's in the description.
            const QImage& picture = m_btnPics[i].Hover ? m_btnPics[i].Mv : m_btnPics[i].Up;
            if ((m_btnPics[i].Hover || sharper) && !picture.isNull()) painter.drawImage(buttons[i].vx, buttons[i].vy, picture);
        }
        auto drawSwitches = [&](const auto& list, const std::vector<RSwthPic>& pics) {
            for (std::size_t i = 0; i < pics.size() && i < list.size(); ++i) {
                const auto& s = list[i];
                // Lit and down gives MvDn, lit and up MvUp, unlit and down Dn. Unlit and up gives
                // null, because the background already shows that picture.
                const QImage* picture = s.Hover ? (s.state ? &pics[i].MvDn : &pics[i].MvUp) : (s.state ? &pics[i].Dn : nullptr);
                if (!picture && sharper) picture = &pics[i].Up;
                if (picture && !picture->isNull()) painter.drawImage(s.vx, s.vy, *picture);
            }
        };
        drawSwitches(m_desc.SwitchesOne(m_curScreen), m_swthOnePics);
        drawSwitches(m_desc.SwitchesGrp(m_curScreen), m_swthGrpPics);
    }
    RepaintFace(rect());
    if (m_textMsg) m_textMsg->PaintTexts();
}

void TMainForm::CopyToFace(const QImage& picture, int x, int y)
{
    if (!picture.isNull()) DrawOnFace(picture, QPoint(x, y));
}

// Without an effect or one of the pictures there is nothing to blend, so the end picture is put on
// the face at once. If that is the missing one, the face stays as it was.
void TMainForm::Fade(TEffBtnCar* effect, const QImage& from, const QImage& to, int x, int y)
{
    if (!effect || from.isNull() || to.isNull()) {
        CopyToFace(to, x, y);
        return;
    }
    effect->StartFade(from, to, QPoint(x, y));
}
