// The skinned dialog built from a layout file and a bundle written in the test: its layouts,
// the widening of a message, the switches and their stored states, the result list, the pointer
// and the keys, and the faults it must not make.

#include "search/cool_dialog.h"
#include "search/scale_bar.h"

#include "data/bundle_reader.h"
#include "data/busy.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/btn_fade.h"
#include "media/window_fade.h"
#include "platform/registry.h"
#include "settings/skin_parts.h"

#include "authoring/bundle_writer.h"
#include "common/pictures.h"
#include "common/test_env.h"
#include "search/dialog_fixture.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The parts have colours far enough apart that one sampled pixel tells which part, or which state
// of it, was drawn there.
const QRgb kLeftHalf = qRgb(40, 60, 120);
const QRgb kMiddle = qRgb(250, 0, 250);
const QRgb kRightHalf = qRgb(20, 120, 60);
const QRgb kLeftButton = qRgb(200, 30, 30);
const QRgb kMiddleButton = qRgb(30, 200, 30);
const QRgb kRightButton = qRgb(230, 230, 30);
const QRgb kSearchBack = qRgb(60, 60, 70);
const QRgb kFindUp = qRgb(0, 0, 200);
const QRgb kFindHover = qRgb(0, 200, 255);
// In the order of fn1 to fn4 in the layouts: off, off under the pointer, on under the pointer, on.
const QRgb kStateColours[4] = {qRgb(90, 90, 90), qRgb(120, 120, 60), qRgb(200, 160, 40), qRgb(10, 10, 10)};
const QRgb kBarEmpty = qRgb(30, 30, 30);
const QRgb kBarFilled = qRgb(255, 140, 0);
constexpr int kMessageWidth = 300;
constexpr int kSearchWidth = 400;
constexpr int kSearchHeight = 250;

// Layout 1 a message (text area 60 to 240), 2 the search with three switches of one group, 3 a
// message without a text area, 4 a switch with captions, 5 a button but no picture.
const std::string kLayouts =
    "; the tests' own dialog\n"
    "1 _picture=msg.bmp\n"
    "1 _text vx=60 vy=40 vw=240 font=DejaVu Sans; size=10 style=bold; color=255,255,255\n"
    "    value=;\n"
    "1 _button vx=20 vy=90 align=left;\n"
    "    fn1=left.bmp; fn2=left.bmp; fn3=left.bmp; go=yes; hint=Слева; wav=no\n"
    "1 _button vx=130 vy=90 align=middle; fn1=middle.bmp; fn2=middle.bmp; fn3=middle.bmp;\n"
    "    go=yes; hint=Посередине; wav=no\n"
    "1 _button vx=270 vy=4 align=; fn1=right.bmp; fn2=right.bmp; fn3=right.bmp; go=no; hint=Закрыть; wav=no\n"
    "2 _picture=find.bmp\n"
    "2 _text vx=14 vy=40 vw=66 font=DejaVu Sans; size=9 style=; color=228,231,235 value=;\n"
    "2 _button vx=300 vy=31 align=left; fn1=find_up.bmp; fn2=find_mv.bmp; fn3=find_dn.bmp;\n"
    "    go=findnext1\n"
    "    hint=Найти; wav=no\n"
    "2 _button vx=374 vy=4 align=right; fn1=right.bmp; fn2=right.bmp; fn3=right.bmp; go=no; hint=Закрыть; wav=no\n"
    "2 switchgrp vx=12 vy=88 fn1=sw_up.bmp; fn2=sw_mu.bmp; fn3=sw_md.bmp; fn4=sw_dn.bmp;\n"
    "    state=off; store=on; group=1 go=findtxtlimit; hint=В странице; wav=no\n"
    "2 switchgrp vx=124 vy=88 fn1=sw_up.bmp; fn2=sw_mu.bmp; fn3=sw_md.bmp; fn4=sw_dn.bmp;\n"
    "    state=on; store=on; group=1 go=findtxtall; hint=Во всех; wav=no\n"
    "2 switchgrp vx=268 vy=88 fn1=sw_up.bmp; fn2=sw_mu.bmp; fn3=sw_md.bmp; fn4=sw_dn.bmp;\n"
    "    state=off; store=off; group=1 go=findtxtcontents; hint=В оглавлении; wav=no\n"
    "3 _picture=msg.bmp\n"
    "3 _button vx=130 vy=90 align=middle; fn1=middle.bmp; fn2=middle.bmp; fn3=middle.bmp; go=yes; hint=; wav=no\n"
    "4 _picture=find.bmp\n"
    "4 switchgrp vx=10 vy=10 fn1=cap.bmp; fn2=cap.bmp; fn3=cap.bmp; fn4=cap.bmp;\n"
    "    textcaptionup=Н Н Н Н Н Н; textcaptiondn=Н Н Н Н Н Н;\n"
    "    texttx=4 textty=2 textbx=196 textby=22 textfontname=dejavu sans; textfontsize=9\n"
    "    textfontstyleup=; textfontstylemvup=italic; textfontstylemvdn=bold; textfontstyledn=bold,italic;\n"
    "    textfontcolorup=255,255,255 textfontcolormvup=255,255,255 textfontcolormvdn=255,255,255\n"
    "    textfontcolordn=255,255,255\n"
    "    state=off; store=off; group=1 go=caption; hint=; wav=no\n"
    "5 _button vx=10 vy=10 align=left; fn1=left.bmp; fn2=left.bmp; fn3=left.bmp; go=yes; hint=; wav=no\n";

// Columns 0 to 149 are the left colour, column 150 alone is the middle one and 151 to 299 are the
// right. With a single middle column, every copy that widening makes of it can be counted.
QImage MessageBackground()
{
    QImage image(kMessageWidth, 130, QImage::Format_RGB32);
    image.fill(kRightHalf);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < kMessageWidth / 2; ++x) image.setPixel(x, y, kLeftHalf);
        image.setPixel(kMessageWidth / 2, y, kMiddle);
    }
    return image;
}

// Each test gets its own folder, a bundle with the pictures the layouts name, and a main window.
// The dialog is made only on demand, so a test can set up the doubles, the registry or the options
// before it exists.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = MakeTestFolder("dialog");
        InitSharedPathsFrom(folder);
        std::vector<RBundleMember> members = {
            {"msg.bmp", ImageBytes(MessageBackground(), "BMP")},
            {"find.bmp", Bmp(kSearchWidth, kSearchHeight, kSearchBack)},
            {"left.bmp", Bmp(40, 20, kLeftButton)},
            {"middle.bmp", Bmp(40, 20, kMiddleButton)},
            {"right.bmp", Bmp(20, 18, kRightButton)},
            {"find_up.bmp", Bmp(60, 24, kFindUp)},
            {"find_mv.bmp", Bmp(60, 24, kFindHover)},
            {"find_dn.bmp", Bmp(60, 24, qRgb(0, 0, 90))},
            {"sw_up.bmp", Bmp(100, 20, kStateColours[0])},
            {"sw_mu.bmp", Bmp(100, 20, kStateColours[1])},
            {"sw_md.bmp", Bmp(100, 20, kStateColours[2])},
            {"sw_dn.bmp", Bmp(100, 20, kStateColours[3])},
            {"cap.bmp", Bmp(200, 24, qRgb(0, 0, 0))},
            {"status_up.bmp", Bmp(100, 6, kBarEmpty)},
            {"status_dn.bmp", Bmp(60, 6, kBarFilled)},
        };
        WriteNativeFile(folder + "/test.dhl", BuildBundle(members));
        // The reader is a global that has to be open before a dialog loads its pictures, so it is
        // set up here and not in Make().
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(NativeToWin(folder + "/test.dhl"));
        // Switch states are stored under a key that depends on the title; a fresh title makes each
        // test start from the states in the layout file.
        window.AppTitle = UniqueTitle();
    }
    void TearDown() override
    {
        // Busy is a global too: left on by a search test, it would change what the search button
        // does in the next one.
        Busy = false;
        // The window is a member and outlives TearDown, so the dialog is ended by hand while the
        // bundle reader still exists.
        window.Components.Dialog.reset();
        ReadBin.reset();
    }
    TCoolDialog& Make() { return window.MakeDialog(CfsLines(kLayouts)); }
    // Shows the layout and waits until it has faded in.
    TCoolDialog& ShowSettled(int layout, const std::string& text = {})
    {
        // An existing dialog is reused, so switches keep the states that earlier steps of the test
        // gave them. Calling Make() instead would build a new dialog from the file and the
        // registry.
        TCoolDialog& dialog = window.Components.Dialog ? window.Dialog() : Make();
        dialog.ShowDialog(layout, text);
        EXPECT_TRUE(dialog.Visible());
        EXPECT_TRUE(WaitFor([&] { return !dialog.Fade().Running(); }));
        return dialog;
    }
    // The pointer as the user moves it: to the child control under the point, if any.
    static QWidget* Under(TCoolDialog& dialog, QPoint& point)
    {
        // The point is both input and output: when a child is hit, it is rewritten into the
        // child's own coordinates, which is what the QTest mouse calls expect. With no child there
        // it stays as it was and the dialog is the target.
        QWidget* target = dialog.childAt(point);
        if (!target) return &dialog;
        point = target->mapFrom(&dialog, point);
        return target;
    }
    static void MoveTo(TCoolDialog& dialog, QPoint point)
    {
        // A move to where the pointer already is would not reach the window at all.
        QTest::mouseMove(&dialog, point + QPoint(1, 1));
        QWidget* target = Under(dialog, point);
        QTest::mouseMove(target, point);
    }
    static void Click(TCoolDialog& dialog, QPoint point)
    {
        // MoveTo takes the point by value, so it is still in dialog coordinates for the lookup
        // below. Moving first also puts the element into its hover state, as a real click would.
        MoveTo(dialog, point);
        QWidget* target = Under(dialog, point);
        QTest::mousePress(target, Qt::LeftButton, {}, point);
        QTest::mouseRelease(target, Qt::LeftButton, {}, point);
    }
    static void Settle(TCoolDialog& dialog)
    {
        // A picture without an effect counts as settled. The assertion leaves only this helper
        // when the wait fails, so the calling test carries on after recording the failure.
        ASSERT_TRUE(WaitFor([&] {
            for (const auto& pic : dialog.ButtonPics())
                if (pic.Effect && pic.Effect->Running()) return false;
            for (const auto& pic : dialog.SwitchPics())
                if (pic.Effect && pic.Effect->Running()) return false;
            return true;
        }));
    }
    // Index 1 is the layout numbered 2 in the file, the search with its three switches; layouts
    // are counted from 0 in code and from 1 in the file.
    std::vector<bool> States()
    {
        std::vector<bool> states;
        for (const RSwthGrp& s : window.Dialog().Layouts().Switches[1]) states.push_back(s.state);
        return states;
    }
    std::vector<std::string> TakeCalls()
    {
        // The search's calls come first and the window's after them, whatever the real order was.
        // Expected lists have to be written that way round. Both logs are emptied, so the next
        // call reports only what happened since.
        std::vector<std::string> calls = window.Search->Calls;
        calls.insert(calls.end(), window.Calls.begin(), window.Calls.end());
        window.Search->Calls.clear();
        window.Calls.clear();
        return calls;
    }

    TDialogWindow window;
};

TEST(DialogLayouts, ElementsGoToTheLayoutOfTheirNumber)
{
    const RDialogLayouts layouts = ReadDialogLayouts(CfsLines(kLayouts));
    // Layout 5 has no picture, so this list stops at four entries while the buttons reach five.
    ASSERT_EQ(layouts.Pictures, (TDynamicStringArray{"msg.bmp", "find.bmp", "msg.bmp", "find.bmp"}));
    ASSERT_EQ(layouts.Buttons.size(), 5u);
    EXPECT_EQ(layouts.Buttons[0].size(), 3u);
    EXPECT_EQ(layouts.Buttons[0][1].align, "middle");
    EXPECT_EQ(layouts.Buttons[0][1].hint, "Посередине"_w);
    EXPECT_EQ(layouts.Buttons[1][0].go, "findnext1");
    EXPECT_EQ(layouts.Buttons[4].size(), 1u);
    ASSERT_EQ(layouts.Switches[1].size(), 3u);
    const RSwthGrp& all = layouts.Switches[1][1];
    EXPECT_TRUE(all.state);
    EXPECT_TRUE(all.store);
    EXPECT_EQ(all.group, 1);
    EXPECT_EQ(all.go, "findtxtall");
    EXPECT_FALSE(layouts.Switches[1][2].store);
    ASSERT_NE(layouts.TextArea(0), nullptr);
    EXPECT_EQ(layouts.TextArea(0)->vw, 240);
    // The file says "DejaVu Sans"; decoding has lower-cased it, and fonts are looked up by that
    // spelling in the tests below.
    EXPECT_EQ(layouts.TextArea(0)->font, "dejavu sans");
    EXPECT_EQ(layouts.TextArea(1)->vx, 14);
    // Layout 3 has no _text record, and an index below the range gives the same null as a missing
    // area, so callers need one check for both.
    EXPECT_EQ(layouts.TextArea(2), nullptr);
    EXPECT_EQ(layouts.TextArea(-1), nullptr);
}

// The order of the records matters here: the one for layout 3 comes first with vx=1, and the later
// one for layout 2 overwrites it with vx=7 instead of going to an entry of its own. Layout files
// therefore need their text areas in rising order.
TEST(DialogLayouts, TextAreasFillTheLastEntryAsTheFileIsWritten)
{
    const RDialogLayouts layouts = ReadDialogLayouts(CfsLines("1 _picture=a.bmp\n"
                                                              "3 _text vx=1 vy=2 vw=3 font=a; size=1 style=; color=0,0,0 value=;\n"
                                                              "2 _text vx=7 vy=2 vw=9 font=b; size=1 style=; color=0,0,0 value=;\n"));
    // Layout 2's area lands on layout 3's entry; layouts 1 and 2 have none.
    EXPECT_EQ(layouts.TextArea(0), nullptr);
    EXPECT_EQ(layouts.TextArea(1), nullptr);
    ASSERT_NE(layouts.TextArea(2), nullptr);
    EXPECT_EQ(layouts.TextArea(2)->vx, 7);
}

TEST(DialogWidening, PictureKeepsItsHalvesAndRepeatsTheMiddleColumn)
{
    const QImage wide = WidenPicture(MessageBackground(), 25);
    ASSERT_EQ(wide.size(), QSize(kMessageWidth + 25, 130));
    for (int x = 0; x < wide.width(); ++x) {
        // Widened by 25, the middle colour fills columns 150 to 175, the original and 25 copies,
        // and the right half starts at 176 and ends at 324. The ASSERT below stops at the first
        // wrong column, so a shifted picture gives one message and not hundreds.
        const QRgb expected = x < 150 ? kLeftHalf : x <= 150 + 25 ? kMiddle : kRightHalf;
        ASSERT_EQ(wide.pixel(x, 64), expected) << "column " << x;
    }
    // No widening has to give back the same picture, since messages that fit take this path too.
    EXPECT_EQ(WidenPicture(MessageBackground(), 0), MessageBackground());
}

TEST(DialogWidening, ButtonsMoveByTheirAlignment)
{
    struct Case {
        const char* align;
        int extra;
        int shift;
    };
    // The middle shift is a whole-number half: 31 gives 15, so an odd pixel stays to the right of
    // the button. An empty alignment moves like "right", which the message's close button relies
    // on.
    for (const Case& c : {Case{"left", 31, 0}, Case{"middle", 31, 15}, Case{"right", 31, 31}, Case{"", 31, 31},
                          Case{"middle", 0, 0}})
        EXPECT_EQ(AlignShift(c.align, c.extra), c.shift) << c.align << " " << c.extra;
    // The arguments are the text's width and the room for it. Text that fits, even exactly, gives
    // 0 and not a negative number; 205 in a room of 180 gives 25.
    EXPECT_EQ(MessageWidening(150, 180), 0);
    EXPECT_EQ(MessageWidening(180, 180), 0);
    EXPECT_EQ(MessageWidening(205, 180), 25);
}

// The leftmost column in the text band whose pixel is light (the text is white).
int FirstTextColumn(const QImage& face, int top, int bottom)
{
    // Columns form the outer loop, so the first hit is the leftmost one; bottom is exclusive and
    // -1 means no light pixel. All three channels must pass 200, which keeps the bright yellow
    // button (blue 30) and the magenta column (green 0) from counting as text.
    for (int x = 0; x < face.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (qRed(face.pixel(x, y)) > 200 && qGreen(face.pixel(x, y)) > 200 && qBlue(face.pixel(x, y)) > 200)
                return x;
    return -1;
}

TEST_F(DialogTest, MessageIsCentredOrWidensTheLayout)
{
    // The same font as in layout 1 of the file, needed to work out the expected width
    // independently of the dialog.
    const QFont font = SkinFont("dejavu sans", 10, "bold");
    for (const char* text : {"ОК", "Игра не установлена.",
                             "Архив повреждён или записан не полностью: распаковка невозможна"}) {
        SCOPED_TRACE(text);
        const std::string message = Utf8ToCp1251(text).value();
        TCoolDialog& dialog = ShowSettled(0, message);
        // Measured against the dialog's own face, so that the metrics are those of the device the
        // text is drawn for.
        const int w = QFontMetrics(font, &dialog.Face()).horizontalAdvance(ToQString(message));
        // The room is 180 because vw=240 is the right edge of the area and vx=60 the left. A text
        // 205 wide would give 25 extra: the dialog becomes 325 wide, stands at x = 500 - 162 =
        // 338, and the middle button moves by 12.
        const int extra = std::max(0, w - 180);
        EXPECT_EQ(dialog.Widening(), extra);
        EXPECT_EQ(dialog.size(), QSize(kMessageWidth + extra, 130));
        // Centred on the main window (100, 80, 800 x 600).
        EXPECT_EQ(dialog.x(), 100 + 400 - dialog.width() / 2);
        EXPECT_EQ(dialog.y(), 80 + 300 - 130 / 2);

        const QImage face = Grab(dialog);
        // A text that fits is centred in the 180 columns; one that widens the layout fills the
        // area and starts at its left edge. The tolerance of 2 below allows for the blank columns
        // a letter has at its side.
        const int expectedLeft = extra > 0 ? 60 : 60 + (180 - w) / 2;
        EXPECT_NEAR(FirstTextColumn(face, 40, 60), expectedLeft, 2);
        // The background's middle column stretched over the gap, the right half moved on.
        for (int x : {150, 150 + extra / 2, 150 + extra}) EXPECT_TRUE(Near(face.pixel(x, 10), kMiddle)) << x;
        EXPECT_TRUE(Near(face.pixel(149, 10), kLeftHalf));
        EXPECT_TRUE(Near(face.pixel(151 + extra, 10), kRightHalf));
        EXPECT_TRUE(Near(face.pixel(kMessageWidth - 1 + extra, 128), kRightHalf));
        // Left stays, middle moves by half, the others by the whole widening.
        EXPECT_TRUE(Near(face.pixel(25, 95), kLeftButton));
        EXPECT_TRUE(Near(face.pixel(135 + extra / 2, 95), kMiddleButton));
        EXPECT_TRUE(Near(face.pixel(275 + extra, 8), kRightButton));
        if (extra > 0) SaveShot(dialog, "dialog_message_wide.png");
        dialog.CloseDialog();
    }
}

TEST_F(DialogTest, LayoutsThatCannotBeShownShowNothing)
{
    TCoolDialog& dialog = Make();
    // Not read at all, negative, and one with a button but no picture.
    for (int layout : {-1, 4, 5, 99}) {
        dialog.ShowDialog(layout, "Текст"_w);
        EXPECT_FALSE(dialog.Visible()) << layout;
        // A refused layout must not leave its buttons behind either, although layout 5 does have
        // one to load.
        EXPECT_TRUE(dialog.ButtonPics().empty()) << layout;
    }
}

TEST_F(DialogTest, AnotherLayoutShownDuringTheFadeIsTheOneThatEndsOnView)
{
    TCoolDialog& dialog = Make();
    dialog.ShowDialog(0, "Сообщение"_w);
    // Without a fade still under way the second ShowDialog would be an ordinary change of layout
    // and the test would prove nothing.
    ASSERT_TRUE(dialog.Fade().Running());
    dialog.ShowDialog(1, {});
    ASSERT_TRUE(WaitFor([&] { return !dialog.Fade().Running(); }));
    // The first message must leave no trace: neither its size of 300 by 130 nor its picture may
    // come back when the fade ends.
    EXPECT_EQ(dialog.size(), QSize(kSearchWidth, TCoolDialog::kShortHeight));
    const QImage face = Grab(dialog);
    EXPECT_TRUE(Near(face.pixel(kSearchWidth - 10, 70), kSearchBack));
    // The centre of the search button, which is 60 by 24 and stands at 300, 31. The same point is
    // used to click it and to read its hint in the tests below.
    EXPECT_TRUE(Near(face.pixel(330, 43), kFindUp));
}

TEST_F(DialogTest, LayoutWithoutTextAreaGetsNoText)
{
    TCoolDialog& dialog = ShowSettled(2, "Текст, которому негде стоять"_w);
    EXPECT_EQ(dialog.Widening(), 0);
    const QImage face = Grab(dialog);
    // The whole face is searched, not just a text band. None of the colours in this layout is
    // light in all three channels, so any hit would be a letter.
    EXPECT_EQ(FirstTextColumn(face, 0, face.height()), -1);
    EXPECT_EQ(dialog.width(), kMessageWidth);
}

TEST_F(DialogTest, ShowingTheSearchRunsTheCommandOfEverySwitchThatIsOn)
{
    // No switch has been pressed: the calls come from showing the layout alone, which brings the
    // search in line with the switch states. The two switches that are off run nothing, so neither
    // "whole 0" nor "contents 1" appears.
    ShowSettled(1);
    // "Во всех" is on: list mode on, contents off, the current (empty) results listed.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list 1", "contents 0"}));
    EXPECT_EQ(window.Dialog().height(), TCoolDialog::kShortHeight);
}

TEST_F(DialogTest, PressingAnOffSwitchTurnsItsGroupOverAndRunsItsCommand)
{
    TCoolDialog& dialog = ShowSettled(1);
    TakeCalls();
    // The first switch covers 12 to 111 across and 88 to 107 down. The second, at 124, was on by
    // the file and must go off, as both are in group 1.
    Click(dialog, QPoint(60, 98));
    Settle(dialog);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"whole 0", "list 0", "contents 0"}));
    const QImage face = Grab(dialog);
    // Two pixels in from the switch's corner. The pointer still rests on the switch after the
    // click, so the picture is the third and not the fourth.
    EXPECT_TRUE(Near(face.pixel(14, 90), kStateColours[2])) << "pressed: on, under the pointer";
    EXPECT_TRUE(Near(face.pixel(126, 90), kStateColours[0])) << "the group's other: off";

    // Pressing a switch that is on does nothing.
    Click(dialog, QPoint(60, 98));
    Settle(dialog);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(TakeCalls().empty());

    // This point lies on no button or switch, so the switch under the pointer before loses its
    // hover picture.
    MoveTo(dialog, QPoint(200, 60));
    Settle(dialog);
    EXPECT_TRUE(Near(Grab(dialog).pixel(14, 90), kStateColours[3])) << "on, the pointer gone";
}

TEST_F(DialogTest, StoredSwitchesKeepTheirStateAcrossDialogs)
{
    TCoolDialog& first = ShowSettled(1);
    Click(first, QPoint(300, 98)); // "В оглавлении", not stored
    Settle(first);
    // Turning the third switch on turned off the second one, which the file has on. That is a
    // stored change even though the pressed switch itself is not stored.
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    first.CloseDialog();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(first.RegistryKey(), false));
    // The value names end in the layout's index and the switch's index, so "SwGrpD10" is the first
    // switch of the search layout. The third has store=off and must have no value at all.
    EXPECT_EQ(reg.ReadBool("SwGrpD10"), false);
    EXPECT_EQ(reg.ReadBool("SwGrpD11"), false);
    EXPECT_FALSE(reg.ReadBool("SwGrpD12").has_value());

    // The next run: the stored switches as they were left, the other as the file has it.
    Make();
    // The second switch is off from the registry although the file says on, and the third is back
    // to the file's off, so here no switch of the group is on. The reference `first` is dead after
    // this Make().
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    // Written directly to show that a new dialog reads the store as it is constructed, before any
    // layout is shown.
    reg.WriteBool("SwGrpD10", true);
    TCoolDialog& third = Make();
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    TakeCalls();
    third.ShowDialog(1, {});
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"whole 0", "list 0", "contents 0"}));
}

TEST_F(DialogTest, TheResultListRestoresTheFullHeight)
{
    // The first list holds the pages and the second the titles shown in the list, entry for entry.
    window.Search->Found = {{"html\\a.htm", "b.htm"}, {"Первая"_w, "Вторая"_w}};
    TCoolDialog& dialog = ShowSettled(1);
    EXPECT_EQ(dialog.height(), kSearchHeight);
    ASSERT_NE(dialog.ResultList(), nullptr);
    EXPECT_EQ(dialog.ResultList()->geometry(), TCoolDialog::kResultListRect);
    ASSERT_EQ(dialog.ResultList()->count(), 2);
    EXPECT_EQ(dialog.ResultList()->item(1)->text(), QStringLiteral("Вторая"));

    // An empty result removes the list widget and shrinks the dialog to the short height at once,
    // so a pointer to the old list must not be kept across ShowResults.
    dialog.ShowResults(RFindResult{});
    EXPECT_EQ(dialog.height(), TCoolDialog::kShortHeight);
    EXPECT_EQ(dialog.ResultList(), nullptr);
    dialog.ShowResults(window.Search->Found);
    EXPECT_EQ(dialog.height(), kSearchHeight);

    // Another layout has no place for the list, nor does a closed dialog.
    dialog.ShowDialog(0, "Сообщение"_w);
    EXPECT_EQ(dialog.ResultList(), nullptr);
    EXPECT_EQ(dialog.height(), 130);
    dialog.CloseDialog();
    dialog.ShowResults(window.Search->Found);
    EXPECT_EQ(dialog.ResultList(), nullptr);
    ShowSettled(0, "Сообщение"_w);
    EXPECT_EQ(dialog.ResultList(), nullptr);
    // The results given while the dialog was closed were ignored; the two rows come from the
    // search's own results, which are read again when its layout is shown.
    ShowSettled(1);
    ASSERT_NE(dialog.ResultList(), nullptr);
    EXPECT_EQ(dialog.ResultList()->count(), 2);
}

TEST_F(DialogTest, ChoosingAResultOpensItsPageAndSelectsTheWord)
{
    window.Search->Found = {{"d:\\run\\html\\a.htm", "b.htm"}, {"a", "b"}};
    // The same page as the first result but in capitals, as a frame might report it.
    window.Frame->Document = "D:\\RUN\\HTML\\A.HTM";
    TCoolDialog& dialog = ShowSettled(1);
    TakeCalls();
    // The page on view (in any letter case) is not opened again: the next hit is selected.
    dialog.ResultClick(0);
    // List mode is switched off around the search and on again afterwards, so the search selects a
    // word in the page instead of building a new list.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list 0", "search 1", "list 1"}));

    QListWidget* list = dialog.ResultList();
    ASSERT_NE(list, nullptr);
    // An item view takes its mouse events on the viewport, so the click goes there and uses the
    // row's rectangle in viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // The relative page name is opened with ExeDir in front. "open" and "sync" stand last because
    // TakeCalls appends the window's log, which says nothing about when they ran relative to the
    // search.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list 0", "search 1", "list 1", "open " + ExeDir + "b.htm",
                                                     "sync fromhistory"}));
    // The frame double took over the page it was told to open, so the second result is now the
    // page on view and is not opened again.
    dialog.ResultClick(1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"list 0", "search 1", "list 1"}));

    // The list still shows what a cleared search no longer has.
    window.Search->Found.Clear();
    // Row 1 is still in the widget but no longer in the results; the index has to be checked
    // against the results before it is used.
    dialog.ResultClick(1);
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(DialogTest, SearchButtonSearchesOrStopsARunningSearch)
{
    TCoolDialog& dialog = ShowSettled(1);
    TakeCalls();
    Click(dialog, QPoint(330, 43));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"search 1"}));
    // The button decides by the global Busy flag, not by the double's Idle, which has been true
    // all along.
    Busy = true;
    Click(dialog, QPoint(330, 43));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"idle 1"}));
    // The hint comes back by way of the double: its SetIdle(true) calls SetFindHint on the dialog.
    EXPECT_EQ(dialog.childAt(QPoint(330, 43))->toolTip(), QStringLiteral("Искать"));
}

TEST_F(DialogTest, ButtonsFadeToTheirHoverPictureAndBack)
{
    TCoolDialog& dialog = ShowSettled(1);
    // A hover starts a fade between two pictures, so each colour check has to wait for Settle; a
    // grab taken too early would show a mixture.
    MoveTo(dialog, QPoint(330, 43));
    Settle(dialog);
    EXPECT_TRUE(Near(Grab(dialog).pixel(330, 43), kFindHover));
    MoveTo(dialog, QPoint(200, 60));
    Settle(dialog);
    EXPECT_TRUE(Near(Grab(dialog).pixel(330, 43), kFindUp));

    // Leaving the dialog from over the button leaves it unlit as well.
    MoveTo(dialog, QPoint(330, 43));
    Settle(dialog);
    // The event is sent by hand to the dialog, not to the button, because the test pointer does
    // not leave the window. sendEvent delivers it before returning, so an event on the stack is
    // enough.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&dialog, &leave);
    Settle(dialog);
    EXPECT_TRUE(Near(Grab(dialog).pixel(330, 43), kFindUp));
}

TEST_F(DialogTest, AClickOutsideTheElementsDragsTheDialog)
{
    TCoolDialog& dialog = ShowSettled(1);
    const QPoint before = dialog.pos();
    // Bare picture: above the field and the search button, which begin at 34 and 31, and well left
    // of the close button at 374.
    QTest::mousePress(&dialog, Qt::LeftButton, {}, QPoint(200, 20));
    QTest::mouseMove(&dialog, QPoint(240, 26));
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, QPoint(240, 26));
    // The dialog moves by the pointer's distance from the press, 240 - 200 across and 26 - 20
    // down.
    EXPECT_EQ(dialog.pos(), before + QPoint(40, 6));
    EXPECT_TRUE(dialog.Visible());
}

TEST_F(DialogTest, TheSearchFieldStandsOnTheSearchLayoutOnly)
{
    QLineEdit* field = window.Search->Field;
    TCoolDialog& dialog = ShowSettled(1);
    EXPECT_EQ(field->parentWidget(), &dialog);
    EXPECT_TRUE(field->isVisible());
    // Moving the field to a dialog keeps the geometry it was given in the double's constructor.
    EXPECT_EQ(field->geometry(), QRect(70, 34, 220, 20));

    ShowSettled(0, "Сообщение"_w);
    // With no parent the field is no longer the dialog's to delete; the double that made it still
    // owns it and it can be put back later.
    EXPECT_EQ(field->parentWidget(), nullptr);
    // The end of the fade shows the fields that stand on a window; this one stands on none.
    window.Search->HideFindFields(false);
    EXPECT_FALSE(field->isVisible());

    ShowSettled(1);
    EXPECT_EQ(field->parentWidget(), &dialog);
    EXPECT_TRUE(field->isVisible());
}

// What a field does while a search runs: it swallows every key.
class TSwallowKeys : public QObject {
protected:
    // Returning true ends the event before the field sees it. Only presses are held back; releases
    // and other events pass.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::KeyPress; }
};

TEST_F(DialogTest, EscapeInTheFieldGoesToTheMainWindow)
{
    TCoolDialog& dialog = ShowSettled(1);
    TakeCalls();
    // Set directly and not through SetIdle, so that no "idle 0" gets into the log.
    window.Search->Idle = false;
    TSwallowKeys swallow;
    window.Search->Field->installEventFilter(&swallow);
    QTest::keyClick(window.Search->Field, Qt::Key_Escape);
    // The press reaches the main window although the field's filter swallows it. In real order
    // "escape" comes first, as the handler logs it before it stops the search; TakeCalls lists the
    // search's entry ahead of it.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"idle 1", "escape"}));
    EXPECT_TRUE(dialog.Visible());
    // The first Esc left the search idle, so this one closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.Visible());
}

TEST_F(DialogTest, ClosingStopsTheSearchClearsTheStatusAndFreesTheLayout)
{
    // A status label on the window's current screen, with its place inside the search layout, at
    // 33, 58.
    RText label;
    label.vx = 33;
    label.vy = 58;
    label.vw = 330;
    label.font = "dejavu sans";
    label.size = 8;
    label.color = 0x0000FF;
    label.number = 1000;
    label.Screen = 1;
    label.ident = "statusline";
    window.SetLabels({label});
    TCoolDialog& dialog = ShowSettled(1);
    window.Status->ShowStatus("Текст не найден"_w);
    // The message is drawn on the window but not into the composed picture, so the same strip of
    // the two must differ while it is shown.
    EXPECT_NE(Grab(dialog).copy(33, 58, 120, 12), dialog.ComposedPicture()->copy(33, 58, 120, 12));
    TakeCalls();
    Click(dialog, QPoint(384, 12)); // the close button
    EXPECT_FALSE(dialog.Visible());
    // Closing asks the search to go idle even though none is running, so SetIdle(true) has to be
    // harmless when repeated.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"idle 1"}));
    EXPECT_TRUE(window.Status->Message().empty());
    EXPECT_TRUE(dialog.ButtonPics().empty());
    // The pictures go with the layout: a pointer obtained from ComposedPicture() must not be kept
    // beyond a close.
    EXPECT_EQ(dialog.ComposedPicture(), nullptr);
}

TEST_F(DialogTest, ACommandThatClosedTheDialogEndsItsShowing)
{
    TCoolDialog& dialog = Make();
    // The search lets messages through; one of them closes the dialog.
    window.Search->OnListMode = [&](bool on) {
        if (on) dialog.CloseDialog();
    };
    dialog.ShowDialog(1, {});
    EXPECT_FALSE(dialog.Visible());
    EXPECT_FALSE(dialog.Fade().Running());
    EXPECT_TRUE(dialog.ButtonPics().empty());

    // Left in place, the callback would close the dialog again in the showing below.
    window.Search->OnListMode = {};
    ShowSettled(1);
    // Here the layout is replaced, not closed, from inside the handler of one of its own buttons;
    // the click must not go on to use the button list it started with.
    window.Search->OnSearch = [&](int) { dialog.ShowDialog(0, "Другое"_w); };
    Click(dialog, QPoint(330, 43));
    EXPECT_EQ(dialog.CurrentLayout(), 0);
    // The three buttons of the message, with none left over from the two of the search.
    EXPECT_EQ(dialog.ButtonPics().size(), 3u);
}

TEST_F(DialogTest, HintsFollowTheSetting)
{
    window.Options->Hints = false;
    TCoolDialog& dialog = ShowSettled(1);
    EXPECT_TRUE(dialog.childAt(QPoint(330, 43))->toolTip().isEmpty());
    // A hint set later has to respect the option as well, not only those from the layout file.
    dialog.SetFindHint("Остановить поиск"_w);
    EXPECT_TRUE(dialog.childAt(QPoint(330, 43))->toolTip().isEmpty());
    dialog.CloseDialog();

    window.Options->Hints = true;
    // A new dialog is made after the option changes, so the test does not depend on an open one
    // noticing it. `dialog` is dead from here.
    TCoolDialog& hinted = Make();
    hinted.ShowDialog(1, {});
    EXPECT_EQ(hinted.childAt(QPoint(330, 43))->toolTip(), QStringLiteral("Найти"));
    hinted.SetFindHint("Остановить поиск"_w);
    EXPECT_EQ(hinted.childAt(QPoint(330, 43))->toolTip(), QStringLiteral("Остановить поиск"));
}

// The first column of each run of light columns in the picture: where each letter begins.
std::vector<int> LetterStarts(const QImage& picture)
{
    std::vector<int> starts;
    bool inLetter = false;
    for (int x = 0; x < picture.width(); ++x) {
        bool lit = false;
        // The red channel alone decides, which works for white letters on the black caption
        // picture. Letters must have a dark column between them: light columns 4 to 9 and 15 to 20
        // give 4 and 15, but touching letters would count as one.
        for (int y = 0; y < picture.height() && !lit; ++y) lit = qRed(picture.pixel(x, y)) > 100;
        if (lit && !inLetter) starts.push_back(x);
        inLetter = lit;
    }
    return starts;
}

TEST_F(DialogTest, SwitchCaptionLettersStandAtTheSamePlacesInEveryState)
{
    TCoolDialog& dialog = ShowSettled(3);
    ASSERT_EQ(dialog.SwitchPics().size(), 1u);
    const auto& pictures = dialog.SwitchPics()[0].Pictures;
    // By the layout file this state is bold, the up state plain, the hovered up state italic and
    // the down state bold italic.
    const std::vector<int> bold = LetterStarts(pictures[kStateMvDn]);
    ASSERT_EQ(bold.size(), 6u);
    // The letters step by their bold width less one, from the caption's left edge.
    const QFontMetrics boldMetrics(SkinFont("dejavu sans", 9, "bold"), &pictures[0]);
    // The caption puts a space after each letter, so one step covers two characters, each with its
    // bold width less one; hence the 2.
    const int step = boldMetrics.horizontalAdvance(QStringLiteral("Н")) + boldMetrics.horizontalAdvance(QStringLiteral(" ")) - 2;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(bold[i], 4 + i * step, 2) << "letter " << i;
    // Plain letters would drift off by the sixth; stepped the same way they stay.
    const QFontMetrics plainMetrics(SkinFont("dejavu sans", 9, ""), &pictures[0]);
    const int plainStep = plainMetrics.horizontalAdvance(QStringLiteral("Н")) + plainMetrics.horizontalAdvance(QStringLiteral(" "));
    // Guards the test itself: between the first and the sixth letter are five steps, and plain
    // spacing must end more than 3 pixels off. Otherwise the tolerance of 2 below could not tell
    // the two spacings apart.
    ASSERT_GT(std::abs(5 * (step - plainStep)), 3);
    for (int state : {kStateUp, kStateMvUp, kStateDn}) {
        const std::vector<int> starts = LetterStarts(pictures[state]);
        ASSERT_EQ(starts.size(), 6u) << "state " << state;
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(starts[i], bold[i], 2) << "state " << state << " letter " << i;
    }
}

class ScaleBarTest : public DialogTest {
protected:
    TScaleBar& MakeBar(const std::string& empty = "status_up.bmp", const std::string& filled = "status_dn.bmp")
    {
        // The bar stands at 33, 75 on screen 1, the screen the test window starts on. It belongs
        // to the components, where the dialog can find it.
        window.Components.ScaleBar = std::make_unique<TScaleBar>(window, empty, filled, 33, 75, 1);
        return static_cast<TScaleBar&>(*window.Components.ScaleBar);
    }
    // The bar's row in the composed picture and on the window.
    std::vector<QRgb> Row(int from, int to)
    {
        std::vector<QRgb> row;
        const QImage face = Grab(window.Dialog());
        // Row 77 is inside the bar, which covers rows 75 to 80. Comparing both pictures shows that
        // a step reaches the window and also stays in the composed picture for later repaints.
        for (int x = from; x < to; ++x) {
            EXPECT_EQ(window.Dialog().ComposedPicture()->pixel(x, 77), face.pixel(x, 77)) << "column " << x;
            row.push_back(face.pixel(x, 77));
        }
        return row;
    }
};

TEST_F(ScaleBarTest, FillsOneColumnPerStepOnItsScreenOnly)
{
    TScaleBar& bar = MakeBar();
    ShowSettled(1);
    EXPECT_EQ(bar.LeftX(), 33);
    // Right and bottom are one past the last pixel: 33 + 100 and 75 + 6, from the size of the
    // empty picture.
    EXPECT_EQ(bar.RightX(), 133);
    EXPECT_EQ(bar.BottomY(), 81);
    EXPECT_EQ(Row(33, 133), std::vector<QRgb>(100, kBarEmpty));
    for (int i = 0; i < 20; ++i) bar.StepScaleBar();
    // The position is a column of the dialog, not a count of steps: 33 + 20. Columns 33 to 52 are
    // filled.
    EXPECT_EQ(bar.Position(), 53);
    std::vector<QRgb> expected(100, kBarEmpty);
    std::fill(expected.begin(), expected.begin() + 20, kBarFilled);
    EXPECT_EQ(Row(33, 133), expected);

    // Off its screen the bar keeps count and draws nothing.
    window.Screen = 0;
    for (int i = 0; i < 5; ++i) bar.StepScaleBar();
    EXPECT_EQ(bar.Position(), 58);
    EXPECT_EQ(Row(33, 133), expected);
    window.Screen = 1;
    // Resetting goes back to the left edge and repaints the empty bar, including the columns
    // filled before.
    bar.ResetScaleBar();
    EXPECT_EQ(bar.Position(), 33);
    EXPECT_EQ(Row(33, 133), std::vector<QRgb>(100, kBarEmpty));
}

TEST_F(ScaleBarTest, NeverReadsPastTheFilledPicture)
{
    TScaleBar& bar = MakeBar();
    ShowSettled(1);
    // The filled picture is 60 wide, the bar 100: the steps beyond it leave the empty bar.
    for (int i = 0; i < 130; ++i) bar.StepScaleBar();
    std::vector<QRgb> expected(100, kBarEmpty);
    // Columns 33 to 92 come from the filled picture and 93 to 132 stay empty, though 130 steps go
    // past the ends of both.
    std::fill(expected.begin(), expected.begin() + 60, kBarFilled);
    EXPECT_EQ(Row(33, 133), expected);
    // Just right of the bar, where steps beyond its width would show if they were drawn.
    EXPECT_EQ(Grab(window.Dialog()).pixel(140, 77), kSearchBack);
}

TEST_F(ScaleBarTest, ABarWithoutPicturesDrawsNothing)
{
    TScaleBar& bar = MakeBar("missing_up.bmp", "missing_dn.bmp");
    TCoolDialog& dialog = ShowSettled(1);
    // Missing pictures give a bar of width 0 and not an error, so its other calls must cope with
    // having nothing to copy.
    EXPECT_EQ(bar.RightX(), bar.LeftX());
    // A copy of the image, not the pointer: painting into the composed picture later leaves this
    // one unchanged.
    const QImage before = *dialog.ComposedPicture();
    for (int i = 0; i < 10; ++i) bar.StepScaleBar();
    bar.ResetScaleBar();
    bar.ScaleBarScreen();
    EXPECT_EQ(*dialog.ComposedPicture(), before);
    EXPECT_EQ(Grab(dialog).pixel(40, 77), kSearchBack);
}

TEST_F(ScaleBarTest, LeavingItsScreenFreesThePictures)
{
    TScaleBar& bar = MakeBar();
    // No dialog has been made here, so the bar has to load its pictures without one to draw on.
    bar.ScaleBarScreen();
    EXPECT_FALSE(bar.EmptyPicture().isNull());
    window.Screen = 2;
    // The bar is not told of a change of screen; it compares the window's screen with its own on
    // this call, and only then lets the pictures go.
    bar.ScaleBarScreen();
    EXPECT_TRUE(bar.EmptyPicture().isNull());
    EXPECT_TRUE(bar.FilledPicture().isNull());
    EXPECT_EQ(bar.PrevScreen(), 2);
}

} // namespace
