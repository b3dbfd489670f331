/*
 * Checks how the about box is read from its text layout, drawn, faded in and driven by pointer and
 * keys. The fixture packs plain one-colour pictures into a bundle and opens it as the shared
 * ReadBin; a box built afterwards takes its pictures from there, so the bundle has to be open
 * before the box is built. Most tests then open the box and run the event loop until Animating()
 * is false, because presses during the effects are ignored. Links end in a hook that records their
 * targets instead of starting a browser. The last test takes the same road with the demo manual
 * and the box that MakeAboutBox returns.
 */
#include "settings/about_box.h"

#include "components/main_window.h"
#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "media/btn_fade.h"
#include "media/reveal.h"
#include "media/window_fade.h"
#include "platform/shell.h"
#include "screen/screen_description.h"

#include "authoring/cfs_writer.h"
#include "authoring/bundle_writer.h"
#include "common/component_stubs.h"
#include "common/scoped_hook.h"
#include "common/pictures.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The size of the background picture, which the box takes over. The vertex line of the layout
// below repeats these numbers, so they change together.
constexpr int kWidth = 300;
constexpr int kHeight = 200;
// The three colours lie far more than the tolerance of Near apart, so one cannot pass for another.
const QRgb kBackdrop = qRgb(20, 40, 90);
const QRgb kUp = qRgb(120, 120, 120);
const QRgb kHover = qRgb(250, 220, 0);

// The blend of the effects ends within a step of the exact colour.
bool Near(QRgb a, QRgb b)
{
    // Each channel is compared on its own and alpha is ignored: a red of 248 passes for 250, while
    // 247 does not.
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

// In this format each pixel has full alpha, as qRgb values do, so the pixels can be compared with
// the constants directly.
QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Pictures for a person to look at. They are written only when a folder for them is set, and no
// test depends on them.
void SaveShot(QWidget& widget, const char* name)
{
    const std::string folder = ShotsFolder();
    if (!folder.empty()) Grab(widget).save(QString::fromStdString(folder + "/" + name));
}

// Takes the layout through the same encoding and decoding that a layout file goes through, with
// its line ends turned into CR LF first, so the tests feed the reader decoded lines and not plain
// text.
TDynamicStringArray Lines(const std::string& text)
{
    FillValueTerminators();
    TDynamicStringArray lines;
    QString plain = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    plain.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    DecodeCfs(EncodeCfs(FromQString(plain)), lines, true);
    return lines;
}

// The layout of the tests' own box: a close button, a plain line, a web link with a query and a
// mail link.
const std::string kAbout = "picture=Bg.bmp\n"
                           "vertex=[0,0; 300,0; 300,200; 0,200]\n"
                           "button vx=200 vy=150 fn1=Up.bmp; fn2=Mv.bmp; hint=Закрыть; wav=no;\n"
                           "text vx=10 vy=10 font=DejaVu Sans; size=12 style=bold; color=255,255,255 "
                           "value=Demo; idenf=name;\n"
                           "text vx=10 vy=60 font=DejaVu Sans; size=9 style=underline; color=255,200,110 "
                           "value=http://www.example.org/page?from=box; idenf=url;\n"
                           "text vx=10 vy=90 font=DejaVu Sans; size=9 style=; color=255,200,110 "
                           "value=help@example.org; idenf=url;\n";

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = MakeTestFolder("about");
        WriteBundle(folder, PictureBytes(QColor(kBackdrop), kWidth, kHeight, "BMP"));
        // The hook is held in an optional because it can be made only here, where it captures the
        // fixture. Returning true reports the address as opened.
        urlOpener.emplace(SetUrlOpener, [this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
    }
    // The box goes before the bundle its pictures come from. ReadBin is global, so it is emptied
    // for the next test.
    void TearDown() override
    {
        box.reset();
        ReadBin.reset();
    }
    // An empty background leaves Bg.bmp out of the bundle although the layout still names it.
    // Calling this again replaces the shared ReadBin, which counts only for boxes built
    // afterwards. The 60 by 24 pictures set the size of the close button.
    void WriteBundle(const std::string& folder, const std::string& background)
    {
        std::vector<RBundleMember> members = {{"Up.bmp", PictureBytes(QColor(kUp), 60, 24, "BMP")}, {"Mv.bmp", PictureBytes(QColor(kHover), 60, 24, "BMP")}};
        if (!background.empty()) members.push_back({"Bg.bmp", background});
        WriteNativeFile(folder + "/test.dhl", BuildBundle(members));
        ReadBin = std::make_unique<TReadBin>();
        ReadBin->Open(NativeToWin(folder + "/test.dhl"));
    }
    // The settings are functions, and the flags are captured by value because the box keeps asking
    // after this call has returned. Sound is off throughout.
    TAboutBox& Build(bool animation = false, bool hints = true)
    {
        RAboutSettings settings;
        settings.Wav = [] { return false; };
        settings.Animation = [animation] { return animation; };
        settings.Hint = [hints] { return hints; };
        box = std::make_unique<TAboutBox>(Lines(kAbout), settings);
        return *box;
    }
    // Opens the box and waits until its fade (and reveal) are over.
    void OpenAndSettle()
    {
        ASSERT_TRUE(box->OpenBox());
        // The wait runs the event loop, without which the timers of the effects would stand still.
        // The 20 seconds are an upper limit, and the wait ends as soon as the box is at rest.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Animating(); }, 20000));
    }
    // The close button comes first in the list and the links follow in layout order, so Link(0) is
    // entry 1. The plain text line has no entry.
    const RAboutButton& Link(int index) const { return box->Buttons()[1 + index]; }

    std::unique_ptr<TAboutBox> box;
    std::vector<std::string> opened;
    // Declared after the list it writes to, so it is destroyed first and the hook cannot reach a
    // list that is gone.
    std::optional<TScopedHook<TUrlOpener>> urlOpener;
};

TEST(AboutDescription, RecordsTakeTheirKeysInOrderAcrossLines)
{
    // The first text record is spread over three lines with a foreign line in between and must
    // still come out whole. The last one stops at its size and lacks the remaining keys.
    const RAboutDescription desc = ReadAboutDescription(Lines("picture=Back.bmp\n"
                                                              "text vx=5 vy=6\n"
                                                              "font=Arial; size=10 style=Bold Italic;\n"
                                                              "skipped line\n"
                                                              "color=1,2,3 value=Mail@Host.ru; idenf=URL;\n"
                                                              "button vx=7 vy=8 fn1=a.bmp; fn2=b.bmp;\n"
                                                              "hint=Подсказка; wav=Snd\\Click.wav;\n"
                                                              "text vx=1 vy=2 font=arial; size=3\n"));
    EXPECT_EQ(desc.picture, "back.bmp");
    ASSERT_EQ(desc.texts.size(), 1u) << "a record cut off by the end of the file is dropped";
    const RAboutText& text = desc.texts[0];
    EXPECT_EQ(text.vx, 5);
    EXPECT_EQ(text.vy, 6);
    EXPECT_EQ(text.font, "arial");
    EXPECT_EQ(text.size, 10);
    EXPECT_EQ(text.style, "bold italic");
    // Red sits in the lowest byte: 1,2,3 becomes 3 * 65536 + 2 * 256 + 1, which is 0x030201.
    EXPECT_EQ(text.color, 0x030201);
    EXPECT_EQ(text.value, "mail@host.ru");
    EXPECT_EQ(text.idenf, "url");
    ASSERT_EQ(desc.buttons.size(), 1u);
    EXPECT_EQ(desc.buttons[0].Left, 7);
    EXPECT_EQ(desc.buttons[0].Top, 8);
    EXPECT_EQ(desc.buttons[0].fn2, "b.bmp");
    EXPECT_EQ(ToQString(desc.buttons[0].hint), QStringLiteral("Подсказка"))
        << "only Latin letters are lowered";
    EXPECT_EQ(desc.buttons[0].wav, "snd\\click.wav");
}

TEST(AboutDescription, LinkTargetsAndDrawnTexts)
{
    struct Case {
        const char* text;
        const char* target;
        const char* drawn;
    };
    // An address with an at sign gets the mailto prefix, and other texts are passed on as they
    // are, even without a scheme. Only the drawn text is cut at the question mark; the target
    // keeps its query.
    for (const Case& c : {Case{"info@site.ru", "mailto:info@site.ru", "info@site.ru"},
                          Case{"http://site.ru/a?b=c", "http://site.ru/a?b=c", "http://site.ru/a"},
                          Case{"www.site.ru", "www.site.ru", "www.site.ru"}}) {
        EXPECT_EQ(AboutLinkTarget(c.text), c.target) << c.text;
        EXPECT_EQ(AboutDrawnText(c.text), c.drawn) << c.text;
    }
}

TEST_F(AboutBoxTest, TakesThePicturesSizeAndDrawsButtonsAndTexts)
{
    Build();
    EXPECT_EQ(box->size(), QSize(kWidth, kHeight));
    ASSERT_EQ(box->Buttons().size(), 3u);
    const RAboutButton& button = box->Buttons()[0];
    // Right and Bottom are exclusive: 200 + 60 gives 260 and 150 + 24 gives 174, so plain
    // differences are the picture's size.
    EXPECT_EQ(QRect(button.Left, button.Top, button.Right - button.Left, button.Bottom - button.Top),
              QRect(200, 150, 60, 24));
    EXPECT_EQ(box->Background().pixel(230, 160), kUp) << "the button's picture is part of the background";
    EXPECT_EQ(button.Control->toolTip(), QStringLiteral("Закрыть"));

    EXPECT_TRUE(Link(0).IsLink);
    EXPECT_EQ(Link(0).Target, "http://www.example.org/page?from=box");
    EXPECT_EQ(Link(1).Target, "mailto:help@example.org");
    // The whole text is the link's extent, but the query is not drawn.
    int lastInk = -1;
    // The columns are walked from left to right, so lastInk ends as the rightmost one with a pixel
    // that is not backdrop. If nothing was drawn it stays -1 and the first check below fails.
    for (int x = Link(0).Left; x < Link(0).Right; ++x)
        for (int y = Link(0).Top; y < Link(0).Bottom; ++y)
            if (box->Background().pixel(x, y) != kBackdrop) lastInk = x;
    EXPECT_GT(lastInk, Link(0).Left);
    // The nine undrawn characters of "?from=box" have to leave at least 20 pixels empty at the
    // right end of the link.
    EXPECT_LT(lastInk, Link(0).Right - 20) << "the part from the question mark on stays undrawn";
}

TEST_F(AboutBoxTest, HintsFollowTheirSetting)
{
    for (const bool hints : {true, false}) {
        Build(false, hints);
        EXPECT_EQ(box->Buttons()[0].Control->toolTip().isEmpty(), !hints) << hints;
    }
}

TEST_F(AboutBoxTest, ABoxWithoutItsPictureIsNeverShown)
{
    // Replaces the fixture's bundle before the box is built, so the named background cannot be
    // found.
    WriteBundle(MakeTestFolder("about-bare"), {});
    Build();
    ASSERT_FALSE(box->OpenBox());
    box->ShowAbout(); // would wait for ever behind an invisible modal window
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AboutBoxTest, ThePointerDoesNothingDuringTheFadeAndCrossFadesTheButtonAfterIt)
{
    Build();
    ASSERT_TRUE(box->OpenBox());
    // Makes sure that the pointer events below really fall into the fade. Their point, 220, 158,
    // lies inside the close button, which spans 200 to 260 and 150 to 174.
    ASSERT_TRUE(box->Fade().Running());
    QTest::mouseMove(box.get(), QPoint(220, 158));
    QTest::mouseClick(box.get(), Qt::LeftButton, {}, QPoint(220, 158));
    EXPECT_FALSE(box->Buttons()[0].Hover);
    EXPECT_TRUE(box->isVisible()) << "a press during the fade does not close the box";
    // Takes a picture about 20 ticks into the fade. If the fade is over sooner the picture is left
    // out, and the test goes on.
    if (QTest::qWaitFor([&] { return !box->Fade().Running() || box->Fade().Timer().TickCount() >= 20; }, 20000) &&
        box->Fade().Running())
        SaveShot(*box, "about_fading.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Animating(); }, 20000));
    EXPECT_TRUE(Near(Grab(*box).pixel(5, 190), kBackdrop));

    // The button is a widget of its own with its own coordinates: 30, 10 in it is 230, 160 in the
    // box, the pixel checked after the cross-fade.
    QTest::mouseMove(box->Buttons()[0].Control.get(), QPoint(30, 10));
    EXPECT_TRUE(box->Buttons()[0].Hover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Buttons()[0].Effect->Running(); }, 20000));
    EXPECT_TRUE(Near(Grab(*box).pixel(230, 160), kHover));
    SaveShot(*box, "about_button_hover.png");

    QTest::mouseMove(box.get(), QPoint(100, 190));
    EXPECT_FALSE(box->Buttons()[0].Hover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Buttons()[0].Effect->Running(); }, 20000));
    EXPECT_TRUE(Near(Grab(*box).pixel(230, 160), kUp));
}

TEST_F(AboutBoxTest, LinksOpenTheirTargetsUnderAHandCursor)
{
    Build();
    OpenAndSettle();
    const QPoint mail((Link(1).Left + Link(1).Right) / 2, (Link(1).Top + Link(1).Bottom) / 2);
    QTest::mouseMove(box.get(), mail);
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(box.get(), Qt::LeftButton, {}, mail);
    // Near the start of the link, where its text is drawn. The address reaches the hook with the
    // query that the box does not show.
    QTest::mouseClick(box.get(), Qt::LeftButton, {}, QPoint(Link(0).Left + 3, Link(0).Top + 5));
    EXPECT_EQ(opened, (std::vector<std::string>{"mailto:help@example.org", "http://www.example.org/page?from=box"}));
    EXPECT_TRUE(box->isVisible()) << "a link leaves the box open";
    QTest::mouseMove(box.get(), QPoint(150, 190));
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AboutBoxTest, ClosesByItsButtonAndByEscapeOrEnter)
{
    Build();
    OpenAndSettle();
    QTest::mouseClick(box->Buttons()[0].Control.get(), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_FALSE(box->isVisible());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        // The same box is opened again after each close, so closing must leave it fit for another
        // showing.
        OpenAndSettle();
        QTest::keyClick(box.get(), key);
        EXPECT_FALSE(box->isVisible()) << key;
    }
}

TEST_F(AboutBoxTest, ShowingWaitsUntilTheBoxCloses)
{
    Build();
    bool shownWhileWaiting = false;
    // Has to be armed before ShowAbout, which does not return while the box is open. The timer
    // fires inside its event loop, waits for the effects there, and the Escape then lets ShowAbout
    // return.
    QTimer::singleShot(0, [&] {
        shownWhileWaiting = QTest::qWaitFor([&] { return !box->Animating(); }, 20000) && box->isVisible();
        QTest::keyClick(box.get(), Qt::Key_Escape);
    });
    box->ShowAbout();
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_FALSE(box->isVisible());
}

TEST_F(AboutBoxTest, APressOnAFreeSpotMovesTheBox)
{
    Build();
    OpenAndSettle();
    const QPoint start = box->pos();
    QTest::mousePress(box.get(), Qt::LeftButton, {}, QPoint(150, 190));
    // The move is built by hand so that only its global position differs from the press. It maps
    // to 190, 215 in the box, 40 right of and 25 below the pressed point, and the box must follow
    // by just that much. A move event names no button of its own; the held one goes in the next
    // argument.
    QMouseEvent drag(QEvent::MouseMove, QPointF(150, 190), box->mapToGlobal(QPointF(190, 215)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.get(), &drag);
    QTest::mouseRelease(box.get(), Qt::LeftButton, {}, QPoint(190, 215));
    if (box->pos() == start) GTEST_SKIP() << "the platform moved the window itself";
    EXPECT_EQ(box->pos(), start + QPoint(40, 25));
    EXPECT_TRUE(box->isVisible());
}

TEST_F(AboutBoxTest, WithAnimationThePictureOpensFromTheMiddleAndEscapeWaitsForIt)
{
    Build(true);
    ASSERT_TRUE(box->OpenBox());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Reveal().Running(); }, 20000));
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible()) << "the reveal is not cut short";
    // The top band opens from the middle, 150, outwards. The wait ends once its left edge is below
    // 120, so the middle is clearly open while the band's ends are still covered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->Reveal().Bands()[0].Left < kWidth / 2 - 30; }, 20000));
    // One grab serves the three checks below, so they see the same moment of the reveal.
    const QImage during = Grab(*box);
    SaveShot(*box, "about_revealing.png");
    EXPECT_EQ(during.pixel(kWidth / 2, 2), kBackdrop) << "the middle of the top band is open";
    EXPECT_NE(during.pixel(1, 2), kBackdrop) << "its edges are not yet";
    EXPECT_NE(during.pixel(kWidth / 2, kHeight - 2), kBackdrop) << "nor is the last band";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Animating(); }, 20000));
    const QImage after = Grab(*box);
    SaveShot(*box, "about_revealed.png");
    EXPECT_EQ(after.pixel(1, 2), kBackdrop);
    EXPECT_EQ(after.pixel(kWidth - 2, kHeight - 2), kBackdrop);
    // The close button appears with the reveal, since its picture is part of the background being
    // opened.
    EXPECT_EQ(after.pixel(230, 160), kUp);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
}

// Just enough of a main window for the maker.
class TBareWindow : public TWindowStub {
public:
    QWidget* WindowWidget() override { return &widget; }
    const std::string& Title() const override { return title; }
    const TScreenDescription& Description() const override { return description; }
    TComponents& WindowComponents() override { return components; }

    QWidget widget;
    std::string title = "Demo";
    TScreenDescription description;
    TComponents components;
};

TEST(AboutBoxDemo, TheDemosBoxShowsItsPictureLinksAndButton)
{
    OpenDemoManual(DEMO_RUN_DIR);
    ReadBin = std::make_unique<TReadBin>();
    // ExeDir is read here, so the demo manual has to be opened first, and the box made below needs
    // this bundle for its pictures.
    ReadBin->Open(ExeDir + "Mev.dhl");
    std::vector<std::string> opened;
    const TScopedHook urlOpener(SetUrlOpener, [&](const QUrl& url) {
        opened.push_back(url.toString().toStdString());
        return true;
    });
    TBareWindow window;
    std::unique_ptr<IAboutBox> made = MakeAboutBox(window);
    ASSERT_TRUE(made);
    // A cast to a reference throws if the maker returned another class, so the test fails here
    // instead of going on with a null pointer.
    auto& box = dynamic_cast<TAboutBox&>(*made);
    EXPECT_FALSE(box.Background().isNull());
    EXPECT_EQ(box.size(), box.Background().size());
    std::vector<std::string> targets;
    int pictureButtons = 0;
    for (const RAboutButton& button : box.Buttons()) {
        // Links are told apart by their flag. An entry that is no link counts only if it has both
        // its normal and its hover picture.
        if (button.IsLink) targets.push_back(button.Target);
        else if (!button.Normal.isNull() && !button.HoverPicture.isNull()) ++pictureButtons;
    }
    EXPECT_EQ(pictureButtons, 1);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1].rfind("mailto:", 0), 0u);

    ASSERT_TRUE(box.OpenBox());
    // Waits until the reveal has got to several bands, so the picture shows the box partly open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.Reveal().Running() && box.Reveal().LastActive() >= 6; }, 20000));
    SaveShot(box, "about_demo_revealing.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box.Animating(); }, 20000));
    SaveShot(box, "about_demo.png");
    // Clicks only the mail link, a little inside its left end and at half its height. The check
    // after it then also shows that the web link was not opened.
    for (const RAboutButton& button : box.Buttons())
        if (button.IsLink && button.Target.rfind("mailto:", 0) == 0)
            QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(button.Left + 4, (button.Top + button.Bottom) / 2));
    EXPECT_EQ(opened, std::vector<std::string>{targets[1]});
    box.CloseAbout();
    // The box is let go by hand, because at the end of the scope it would go only after ReadBin
    // had been emptied.
    made.reset();
    ReadBin.reset();
}

} // namespace
