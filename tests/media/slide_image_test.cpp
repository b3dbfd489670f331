// The slide show: the pictures of each area's folder in their order, the areas of the screen on
// view, the three orders of the timer, the timer and its time from the settings, stepping with
// wrap, centred pictures and, on the demo manual, a slide on its screen.

#include "media/slide_image.h"
#include "common/component_stubs.h"

#include "app/main_form.h"
#include "components/main_window.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "settings/options.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The window's own widget, counting the presses that reach it.
class TPressedWidget : public QWidget {
public:
    // A full click that gets through adds two here, one for the press and one for the release.
    int Presses = 0;

protected:
    // Qt hands a mouse event that a child ignores on to its parent, so clicking a picture area
    // raises this count if the area lets the event pass.
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++Presses; }
};

// A main window of this test: a plain green face, the screen on view set by the test, and a log
// of the pointer moves the picture areas pass on.
class TSlideWindow : public TWindowStub {
public:
    // The green is none of kColors, so one pixel tells the bare window from a picture. Filling the
    // background makes a grab show that green wherever no area paints.
    TSlideWindow()
    {
        m_widget.resize(400, 300);
        QPalette palette = m_widget.palette();
        palette.setColor(QPalette::Window, QColor(0, 128, 0));
        m_widget.setPalette(palette);
        m_widget.setAutoFillBackground(true);
    }
    QWidget* WindowWidget() override { return &m_widget; }
    int ScreenOnView() const override { return Screen; }
    const std::string& Title() const override { return m_title; }
    const TScreenDescription& Description() const override { return Desc; }
    TComponents& WindowComponents() override { return Components; }
    // Nothing is done with the point but to keep it, so a test can check afterwards exactly what
    // an area reported.
    void PassPointerMove(QPoint point) override { PointerMoves.push_back(point); }

    // Changing this number moves nothing by itself: the show takes it up when ShowForScreen is
    // called, so the tests set it first and then make that call.
    int Screen = 0;
    TScreenDescription Desc;
    TComponents Components;
    std::vector<QPoint> PointerMoves;
    int Presses() const { return m_widget.Presses; }

private:
    TPressedWidget m_widget;
    // Each window names settings of its own.
    std::string m_title = "Slides " + std::to_string(++s_windows);
    // Counts the windows made in this process. GoogleTest makes a new fixture, and with it a new
    // window, for each test, so the titles run "Slides 1", "Slides 2" and so on.
    static inline int s_windows = 0;
};

// Distinct colours, one per picture, so a grab tells which picture is shown.
const QColor kColors[] = {Qt::red, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::white};

// The ending after the last dot picks the format: "bmp" or "BMP" writes a bitmap, anything else a
// JPEG. A failed save ends this function but not the calling test, as ASSERT_TRUE just returns
// from the function it stands in.
void WritePicture(const std::string& path, QColor color, QSize size = {40, 20})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const std::string suffix = path.substr(path.rfind('.') + 1);
    const QByteArray format = suffix == "bmp" || suffix == "BMP" ? "BMP" : "JPG";
    // Makes the folders on the way, so a caller may name a file in a subfolder that does not exist
    // yet, such as "/small/a.bmp".
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The format is given outright instead of being left to the file name, and quality 100 keeps
    // the JPEG colours close enough for Near.
    ASSERT_TRUE(image.save(QString::fromStdString(path), format.constData(), 100));
}

// A folder of count BMP pictures p0.bmp ... in kColors; its Windows path, ending in "\".
std::string PictureFolder(const std::string& name, int count)
{
    const std::string native = MakeTestFolder(name);
    // The count may be at most 6, the length of kColors. One-digit names sort in the order of
    // their numbers, so the picture at index i of the show's list has colour kColors[i].
    for (int i = 0; i < count; ++i) WritePicture(native + "/p" + std::to_string(i) + ".bmp", kColors[i]);
    // The slash at the end matters: the show's entries are the folder text with the file name put
    // straight after it, as the listing test expects with dir + "Z.BMP".
    return NativeToWin(native + "/");
}

// The third and fourth numbers are the right and bottom edges, not a size, although they go into
// vw and vh. Area(10, 20, 110, 100, ...) gives a widget at (10, 20) that is 110 - 10 = 100 wide
// and 100 - 20 = 80 high.
RImage Area(int left, int top, int right, int bottom, const std::string& dir, int screen)
{
    RImage r;
    r.vx = left;
    r.vy = top;
    r.vw = right;
    r.vh = bottom;
    r.dir = dir;
    r.Screen = screen;
    return r;
}

// Compares channel by channel, because a JPEG does not give back its colours exactly. With a
// tolerance of 8, a red of 247 still passes for 255 and 246 does not. Alpha is left out.
bool Near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Holds the window and the settings that a show works with. A test fills window.Desc.ImageList,
// and the timer settings if it needs them, before Create, and keeps the show in a local variable
// so that it is gone before the fixture is.
class SlideImageTest : public ::testing::Test {
protected:
    // Gives null when the image list is empty, so tests check the result before they use it.
    std::unique_ptr<TSlideImage> Create()
    {
        // The callback reads the fixture's settings each time it is called, so a sequence changed
        // after the show was made counts from the next Tick.
        return CreateSlideShow(window, window.Desc.ImageList, [this] { return settings; });
    }
    // The colour in the middle of an area, as the window shows it.
    QColor ShownAt(const TSlideImage& slides, int area)
    {
        // The area is a direct child of the window widget, so its geometry is already in the
        // coordinates of the grab. For Area(10, 10, 110, 90, ...) the centre is (59, 49), well
        // inside a centred 40 by 20 picture, which covers x 40 to 79 and y 40 to 59.
        const QRect r = slides.Image(area)->geometry();
        return window.WindowWidget()->grab().toImage().pixelColor(r.center());
    }

    TSlideWindow window;
    // A test may change the sequence while a show exists; the run switch and the time in seconds
    // are set before Create, which starts the timer from them.
    RSlideSettings settings;
};

} // namespace

// The list is grouped by kind, .bmp before .jpg before .jpeg, and sorted by name within a kind.
// "Z.BMP" before "c.bmp" shows that the ending matches in either case while capitals sort ahead of
// small letters.
TEST_F(SlideImageTest, ListsBitmapsThenThreeAndFourLetterJpegs)
{
    const std::string native = MakeTestFolder("kinds");
    WritePicture(native + "/a.jpeg", Qt::red);
    WritePicture(native + "/b.jpg", Qt::red);
    WritePicture(native + "/c.bmp", Qt::red);
    WritePicture(native + "/Z.BMP", Qt::red);
    WriteNativeFile(native + "/d.txt", "text");
    WriteNativeFile(native + "/e.png", "not listed");
    // A folder whose name ends like a picture must not be listed, nor the picture inside it.
    std::filesystem::create_directories(native + "/f.bmp");
    WritePicture(native + "/f.bmp/inner.bmp", Qt::red);
    const std::string dir = NativeToWin(native + "/");
    window.Desc.ImageList = {Area(0, 0, 100, 80, dir, 0)};

    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    EXPECT_EQ(slides->Pictures(0), (TDynamicStringArray{dir + "Z.BMP", dir + "c.bmp", dir + "b.jpg", dir + "a.jpeg"}));
    // The bitmap comes first, whatever its name.
    EXPECT_EQ(slides->Image(0)->PictureFile(), dir + "Z.BMP");
}

TEST_F(SlideImageTest, NoRecordsMakeNoShow)
{
    EXPECT_EQ(Create(), nullptr);
    // No settings source is given here: without image records the builder must leave Slides null
    // and has nothing to ask for.
    BuildSlideShow(window, window.Components, {});
    EXPECT_EQ(window.Components.Slides, nullptr);
}

TEST_F(SlideImageTest, OnlyTheAreasOfTheScreenOnViewShow)
{
    const std::string first = PictureFolder("first", 2);
    const std::string second = PictureFolder("second", 3);
    window.Desc.ImageList = {Area(10, 20, 110, 100, first, 0), Area(200, 30, 300, 130, second, 1),
                             Area(20, 150, 120, 250, second, 0)};
    // A child widget counts as visible only when its parent is shown too, so without this the
    // isVisible checks below would fail even for the right areas.
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);

    EXPECT_EQ(slides->Image(0)->geometry(), QRect(10, 20, 100, 80));
    EXPECT_EQ(slides->Image(1)->geometry(), QRect(200, 30, 100, 100));
    EXPECT_EQ(slides->Image(0)->parentWidget(), window.WindowWidget());
    EXPECT_TRUE(slides->Image(0)->isVisible());
    EXPECT_FALSE(slides->Image(1)->isVisible());
    EXPECT_TRUE(slides->Image(2)->isVisible());
    // The last area of the screen is the current one; areas of other screens load nothing yet.
    EXPECT_EQ(slides->CurrentArea(), 2);
    // Creating the show already puts the areas of the current screen on view, with no call of
    // ShowForScreen; the index and the previous screen are set by then.
    EXPECT_EQ(slides->PictureIndex(), 0);
    EXPECT_EQ(slides->PrevScreen(), 0);
    EXPECT_FALSE(slides->Image(1)->HasPicture());
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[0]));

    // Screen 1 has just the middle area. Both areas of screen 0 have to go, and area 1, which had
    // no picture until now, loads its first one.
    window.Screen = 1;
    slides->ShowForScreen();
    EXPECT_FALSE(slides->Image(0)->isVisible());
    EXPECT_FALSE(slides->Image(2)->isVisible());
    EXPECT_TRUE(slides->Image(1)->isVisible());
    EXPECT_EQ(slides->CurrentArea(), 1);
    EXPECT_EQ(slides->PrevScreen(), 1);
    EXPECT_TRUE(Near(ShownAt(*slides, 1), kColors[0]));

    // The same screen told again keeps its area.
    slides->ShowForScreen();
    EXPECT_TRUE(slides->Image(1)->isVisible());

    // No area belongs to screen 5, so nothing may stay visible from the screen before.
    window.Screen = 5;
    slides->ShowForScreen();
    for (int area = 0; area < slides->AreaCount(); ++area) EXPECT_FALSE(slides->Image(area)->isVisible()) << area;
}

TEST_F(SlideImageTest, StepsWrapAtBothEnds)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("wrap", 3), 0)};
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);

    // One step and the index expected after it, not before it.
    struct RStep {
        const char* step;
        int index;
    };
    // With three pictures the third "next" goes from 2 to 0 and the first "prev" from 0 back to 2.
    // The last "prev" crosses the lower end once more.
    const RStep steps[] = {{"next", 1}, {"next", 2}, {"next", 0}, {"prev", 2}, {"prev", 1}, {"prev", 0}, {"prev", 2}};
    for (const auto& [step, index] : steps) {
        if (std::string(step) == "next") slides->NextPicture();
        else slides->PrevPicture();
        EXPECT_EQ(slides->PictureIndex(), index) << step;
        // The index alone could move without the picture, so the colour in the window is checked
        // after each step too.
        EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[index])) << step << " to " << index;
    }
}

TEST_F(SlideImageTest, TheTimerStepsInTheOrderOfTheSettings)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("orders", 4), 0)};
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);

    struct ROrder {
        int sequence;
        std::vector<int> indices;
    };
    // Sequence 0 goes forward and 1 backward. With four pictures, five ticks from index 0 give 1,
    // 2, 3, 0, 1 or 3, 2, 1, 0, 3, so each run crosses its end once.
    const ROrder orders[] = {{0, {1, 2, 3, 0, 1}}, {1, {3, 2, 1, 0, 3}}};
    for (const auto& [sequence, indices] : orders) {
        settings.ImageSequence = sequence;
        // Brings the show back to index 0 whatever the last order left. After the forward run it
        // stands at 1: this step takes it to 2 and the loop goes on through 3 to 0.
        slides->NextPicture();
        while (slides->PictureIndex() != 0) slides->NextPicture();
        std::vector<int> seen;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // Ticks are called directly, so the order is tested without waiting for the timer.
            slides->Tick();
            seen.push_back(slides->PictureIndex());
        }
        EXPECT_EQ(seen, indices) << "sequence " << sequence;
    }
}

TEST_F(SlideImageTest, ARandomOrderReachesEveryPictureAndShowsTheOneItChose)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("random", 5), 0)};
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    // Besides 2, a negative and a large number are tried: a sequence other than 0 and 1 must give
    // the random order, not a failure or a standstill.
    for (int sequence : {2, -1, 17}) {
        settings.ImageSequence = sequence;
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) {
            slides->Tick();
            const int index = slides->PictureIndex();
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 5);
            // Index and file have to agree after each draw, since a random step could set one
            // without the other.
            ASSERT_EQ(slides->Image(0)->PictureFile(), slides->Pictures(0)[static_cast<std::size_t>(index)]);
            seen.insert(index);
        }
        // With 400 draws from 5 the chance of missing one is below 1e-37.
        EXPECT_EQ(seen.size(), 5u) << "sequence " << sequence;
    }
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[slides->PictureIndex()]));
}

TEST_F(SlideImageTest, TheTimerRunsOnlyOnAScreenWithAreasAndWithTheShowOn)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("timer-a", 2), 0),
                             Area(10, 10, 110, 90, PictureFolder("timer-b", 2), 1)};
    settings.RunSlideShow = true;
    settings.SlideShowTime = 7;
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    EXPECT_TRUE(slides->SlideTimer().isActive());
    // The setting counts seconds and the timer milliseconds: 7 becomes 7000.
    EXPECT_EQ(slides->SlideTimer().interval(), 7000);

    // From one screen with an area to another: the timer stays on, whatever the order of the areas.
    window.Screen = 1;
    slides->ShowForScreen();
    EXPECT_TRUE(slides->SlideTimer().isActive());
    window.Screen = 0;
    slides->ShowForScreen();
    EXPECT_TRUE(slides->SlideTimer().isActive());

    window.Screen = 2;
    slides->ShowForScreen();
    EXPECT_FALSE(slides->SlideTimer().isActive());
    // Switched on in the options while the screen has no area: it waits for one.
    slides->EnableSlideTimer(false);
    // The wish to run is remembered apart from the timer itself. It stays stopped on screen 2,
    // which has no area, and starts when screen 1 comes on view below.
    slides->EnableSlideTimer(true);
    EXPECT_FALSE(slides->SlideTimer().isActive());
    window.Screen = 1;
    slides->ShowForScreen();
    EXPECT_TRUE(slides->SlideTimer().isActive());

    // A new time takes effect at once; switching off stops it.
    slides->SetSlideInterval(3001);
    EXPECT_TRUE(slides->SlideTimer().isActive());
    // SetSlideInterval takes milliseconds, unlike SlideShowTime, so 3001 arrives unchanged.
    EXPECT_EQ(slides->SlideTimer().interval(), 3001);
    slides->EnableSlideTimer(false);
    EXPECT_FALSE(slides->SlideTimer().isActive());
    window.Screen = 0;
    slides->ShowForScreen();
    // Coming to a screen with an area must not restart a show that was switched off.
    EXPECT_FALSE(slides->SlideTimer().isActive());
    slides->EnableSlideTimer(true);
    EXPECT_TRUE(slides->SlideTimer().isActive());
    // The interval set earlier outlives switching off and on; it does not go back to the 7 seconds
    // of the settings.
    EXPECT_EQ(slides->SlideTimer().interval(), 3001);
}

TEST_F(SlideImageTest, ATimeOfZeroOrLessGivesNoTicks)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("zero", 2), 0)};
    settings.RunSlideShow = true;
    for (int seconds : {0, -3}) {
        settings.SlideShowTime = seconds;
        const auto slides = Create();
        ASSERT_NE(slides, nullptr);
        EXPECT_FALSE(slides->SlideTimer().isActive()) << seconds;
        // Runs the event loop for a moment. A Qt timer with interval 0 fires on each pass of the
        // loop, so one started by mistake would have moved the index by now.
        QTest::qWait(30);
        EXPECT_EQ(slides->PictureIndex(), 0) << seconds;
        // The show is still switched on, so a usable time is enough to start the timer, and a time
        // of 0 stops it again.
        slides->SetSlideInterval(5001);
        EXPECT_TRUE(slides->SlideTimer().isActive());
        slides->SetSlideInterval(0);
        EXPECT_FALSE(slides->SlideTimer().isActive());
    }
    // A time too long for the timer is held at its longest.
    settings.SlideShowTime = 5'000'000;
    // 5,000,000 seconds are 5,000,000,000 milliseconds, more than the 2,147,483,647 an int can
    // hold. The interval must still come out above zero.
    const auto slides = Create();
    EXPECT_GT(slides->SlideTimer().interval(), 0);
}

TEST_F(SlideImageTest, TheRunningTimerChangesThePicture)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("running", 3), 0)};
    window.WindowWidget()->show();
    settings.RunSlideShow = true;
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    // Set in milliseconds after creation, because the settings count whole seconds and would make
    // the test slow.
    slides->SetSlideInterval(20);
    // The wait runs the event loop, which lets the timer fire, and ends once index 2 is seen. The
    // grab below does not run the loop, so the picture cannot move on in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slides->PictureIndex() == 2; }, 5000));
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[2]));
}

TEST_F(SlideImageTest, AnEmptyOrMissingFolderShowsNothingAndStepsNowhere)
{
    // Two different cases: a folder that exists with nothing in it, and a path that was never
    // made.
    const std::string empty = NativeToWin(MakeTestFolder("empty") + "/");
    const std::string missing = NativeToWin(MakeTestFolder("gone") + "/none/");
    window.Desc.ImageList = {Area(10, 10, 110, 90, empty, 0), Area(150, 10, 250, 90, missing, 1)};
    window.WindowWidget()->show();
    settings.RunSlideShow = true;
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    // Area 0 is on screen 0 and area 1 on screen 1, so the one number serves below as screen and
    // as area index.
    for (int screen : {0, 1}) {
        window.Screen = screen;
        slides->ShowForScreen();
        // Each order has to cope with a list of no pictures, where there is no index to wrap to or
        // to draw.
        for (int sequence : {0, 1, 2}) {
            settings.ImageSequence = sequence;
            slides->Tick();
        }
        slides->NextPicture();
        slides->PrevPicture();
        EXPECT_EQ(slides->PictureIndex(), 0);
        EXPECT_TRUE(slides->Pictures(screen).empty());
        EXPECT_FALSE(slides->Image(screen)->HasPicture());
        // The window shows through.
        EXPECT_TRUE(Near(ShownAt(*slides, screen), QColor(0, 128, 0)));
    }
}

TEST_F(SlideImageTest, AShorterListStartsAtItsFirstPicture)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("long", 4), 0),
                             Area(10, 10, 110, 90, PictureFolder("short", 2), 1)};
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    slides->NextPicture();
    slides->NextPicture();
    slides->NextPicture();
    // Index 3 has no place in the two-picture list of the other screen, which is what makes the
    // change below worth testing.
    ASSERT_EQ(slides->PictureIndex(), 3);
    window.Screen = 1;
    slides->ShowForScreen();
    EXPECT_EQ(slides->PictureIndex(), 0);
    EXPECT_TRUE(Near(ShownAt(*slides, 1), kColors[0]));
    slides->NextPicture();
    EXPECT_EQ(slides->PictureIndex(), 1);
    // The first area keeps the picture it had.
    window.Screen = 0;
    slides->ShowForScreen();
    // The index was 1 when the screen changed back, which would be blue in this folder. Cyan shows
    // that the other screen's index is not carried over to this area.
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[3]));
}

TEST_F(SlideImageTest, AnUnreadablePictureKeepsTheOneShown)
{
    const std::string native = MakeTestFolder("damaged");
    WritePicture(native + "/a.bmp", kColors[0]);
    // The ending puts this text file into the list, between the bitmap and the .jpeg; that it is
    // no picture comes out when it is loaded.
    WriteNativeFile(native + "/b.jpg", "not a picture at all");
    WritePicture(native + "/c.jpeg", kColors[2]);
    window.Desc.ImageList = {Area(10, 10, 110, 90, NativeToWin(native + "/"), 0)};
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    ASSERT_EQ(slides->Pictures(0).size(), 3u);
    slides->NextPicture();
    // The index moves on to the damaged file while the area goes on showing the first picture, so
    // the two can differ. Were the index held back instead, the show would never get past this
    // file.
    EXPECT_EQ(slides->PictureIndex(), 1);
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[0]));
    slides->NextPicture();
    EXPECT_TRUE(Near(ShownAt(*slides, 0), kColors[2]));
}

TEST_F(SlideImageTest, PicturesAreCentredAndClippedToTheirArea)
{
    const std::string native = MakeTestFolder("centre");
    // A small picture: red in the middle of the area, the window around it.
    WritePicture(native + "/small/a.bmp", Qt::red, {40, 20});
    // A large one in four quarters: the area shows the middle of it.
    QImage large(300, 200, QImage::Format_RGB32);
    large.fill(Qt::black);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            large.setPixelColor(x, y, x < 150 ? (y < 100 ? Qt::red : Qt::blue) : (y < 100 ? Qt::yellow : Qt::white));
    std::filesystem::create_directories(native + "/large");
    // A bitmap keeps its colours exactly, so the checks below can compare for equality and need no
    // tolerance.
    ASSERT_TRUE(large.save(QString::fromStdString(native + "/large/b.bmp"), "BMP"));
    window.Desc.ImageList = {Area(20, 20, 120, 100, NativeToWin(native + "/small/"), 0),
                             Area(200, 20, 300, 100, NativeToWin(native + "/large/"), 0)};
    window.WindowWidget()->show();
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);

    // One grab holds both areas, which lie apart at x 20 to 119 and 200 to 299 with green between
    // them.
    const QImage face = window.WindowWidget()->grab().toImage();
    if (const std::string shots = ShotsFolder(); !shots.empty())
        face.save(QString::fromStdString(shots + "/slides-centred.png"));
    // The small picture: (100 - 40) / 2 = 30 and (80 - 20) / 2 = 30 from the area's corner.
    EXPECT_EQ(face.pixelColor(20 + 30, 20 + 30), QColor(Qt::red));
    // The last pixel of the small picture: it is 40 by 20 and starts at 30, so it ends at 30 + 39
    // = 69 across and 30 + 19 = 49 down. The three checks after it lie one pixel outside, to the
    // left, to the right and below.
    EXPECT_EQ(face.pixelColor(20 + 69, 20 + 49), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(20 + 29, 20 + 30), QColor(0, 128, 0));
    EXPECT_EQ(face.pixelColor(20 + 70, 20 + 49), QColor(0, 128, 0));
    EXPECT_EQ(face.pixelColor(20 + 30, 20 + 50), QColor(0, 128, 0));
    // The large one: 100 pixels from its left and 60 from its top lie at the area's corner.
    EXPECT_EQ(face.pixelColor(200, 20), QColor(Qt::red));
    // The opposite corner on top: 99 pixels into the area is 100 + 99 = 199 in the picture, right
    // of the split at 150, and 60 is above the split at 100, hence yellow.
    EXPECT_EQ(face.pixelColor(299, 20), QColor(Qt::yellow));
    EXPECT_EQ(face.pixelColor(200, 99), QColor(Qt::blue));
    EXPECT_EQ(face.pixelColor(299, 99), QColor(Qt::white));
    // The two middle pixels pin the centring to one pixel. (249, 59) is (49, 39) in the area and
    // (149, 99) in the picture, the last red one; (250, 60) is (150, 100), the first white one.
    EXPECT_EQ(face.pixelColor(249, 59), QColor(Qt::red));
    EXPECT_EQ(face.pixelColor(250, 60), QColor(Qt::white));
    // Nothing beyond the area.
    EXPECT_EQ(face.pixelColor(199, 50), QColor(0, 128, 0));
    EXPECT_EQ(face.pixelColor(300, 50), QColor(0, 128, 0));
}

TEST_F(SlideImageTest, APointerOverAnAreaLightsAndPressesNothingOnTheWindow)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("pointer", 1), 0)};
    window.WindowWidget()->show();
    // Simulated mouse input needs a window that is really on screen, so the test waits for that
    // before it moves the pointer.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.WindowWidget()));
    const auto slides = Create();
    ASSERT_NE(slides, nullptr);
    // Two points, so that a move arrives whatever the pointer's last place was.
    QTest::mouseMove(slides->Image(0), QPoint(50, 40));
    QTest::mouseMove(slides->Image(0), QPoint(60, 30));
    // Without this the loop below would pass on an empty log. An area reports (-1, -1), a point
    // outside the window, instead of the pointer's real place, so nothing on the window can lie
    // under it.
    ASSERT_FALSE(window.PointerMoves.empty());
    for (const QPoint& p : window.PointerMoves) EXPECT_EQ(p, QPoint(-1, -1));
    // Nor does a click on it press what lies beneath.
    QTest::mouseClick(slides->Image(0), Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseClick(slides->Image(0), Qt::RightButton, {}, QPoint(50, 40));
    EXPECT_EQ(window.Presses(), 0);
    QTest::mouseClick(window.WindowWidget(), Qt::LeftButton, {}, QPoint(300, 200));
    // The counter-check: a click on the bare window at (300, 200), outside the area, does arrive
    // as a press and a release. So the zero above is due to the area and not to clicks that get
    // lost.
    EXPECT_EQ(window.Presses(), 2);
}

TEST_F(SlideImageTest, FreeingTheShowFreesItsAreas)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("free", 1), 0)};
    auto slides = Create();
    ASSERT_NE(slides, nullptr);
    // A QPointer turns null when its object is deleted, so it can be asked after the show is gone,
    // when a plain pointer would dangle.
    QPointer<TSlidePicture> image = slides->Image(0);
    slides.reset();
    EXPECT_TRUE(image.isNull());
    // The areas are children of the window widget, which would delete them at its own end. The
    // show has to remove them earlier, while the window lives on.
    EXPECT_TRUE(window.WindowWidget()->findChildren<TSlidePicture*>().isEmpty());
}

// The options window hands its slide settings to the show: on, the time (one millisecond more)
// and the order.
TEST_F(SlideImageTest, TheOptionsWindowStartsStopsAndTimesTheShow)
{
    window.Desc.ImageList = {Area(10, 10, 110, 90, PictureFolder("options", 3), 0)};
    window.Components.Options = CreateOptions(window, true);
    auto* options = dynamic_cast<TFormOptions*>(window.Components.Options.get());
    ASSERT_NE(options, nullptr);
    // The callback keeps a plain pointer to the options and reads their present settings at each
    // call, so the options must outlive the show.
    window.Components.Slides = CreateSlideShow(window, window.Desc.ImageList, [options] {
        const RSettings& s = options->Settings();
        return RSlideSettings{s.RunSlideShow, s.SlideShowTime, s.ImageSequence};
    });
    auto* slides = dynamic_cast<TSlideImage*>(window.Components.Slides.get());
    ASSERT_NE(slides, nullptr);
    EXPECT_FALSE(slides->SlideTimer().isActive());
    // The options start with the show off and a time of 5 seconds.
    EXPECT_EQ(slides->SlideInterval(), 5000);

    options->ShowOptions();
    options->CheckBoxRunSlideShow->setChecked(true);
    options->TrackBarSlideShow->setValue(3);
    options->RBSequence[1]->setChecked(true);
    // The controls are set first and OK is clicked last; the checks after it see the new switch,
    // time and order already in the show.
    options->ButtonOK->click();
    EXPECT_TRUE(slides->SlideTimer().isActive());
    EXPECT_EQ(slides->SlideTimer().interval(), 3001);
    slides->Tick();
    // The second radio button stands for sequence 1, backward: from index 0 of three pictures one
    // tick goes to 2.
    EXPECT_EQ(slides->PictureIndex(), 2);

    options->ShowOptions();
    options->CheckBoxRunSlideShow->setChecked(false);
    options->ButtonOK->click();
    EXPECT_FALSE(slides->SlideTimer().isActive());
    // The show goes first, because its callback points into the options.
    window.Components.Slides.reset();
    window.Components.Options.reset();
}

// The demo manual: its media screen's picture area shows the first slide, and "nextpic" steps.
TEST(SlideImageDemo, TheMediaScreenShowsItsSlides)
{
    // Static, so that the factory's callback can use it without a capture and it is still there
    // after this test: the factory stays registered.
    static RSlideSettings demoSettings;
    static bool registered = false;
    // Keeps the factory from being added twice when the test runs again in the same process.
    if (!registered) {
        AddComponentFactory([](IMainWindow& window, TComponents& components) {
            BuildSlideShow(window, components, [] { return demoSettings; });
        });
        registered = true;
    }
    OpenDemoManual(DEMO_RUN_DIR);
    {
        // The form lives in a block of its own, so it is destroyed before the pack file is closed.
        TMainForm form;
        ASSERT_TRUE(form.StartUp());
        auto* slides = dynamic_cast<TSlideImage*>(form.WindowComponents().Slides.get());
        ASSERT_NE(slides, nullptr);
        // Finds the last area that has pictures, so the test does not depend on where the demo
        // manual keeps its slides. -1 means there was none.
        int area = -1;
        for (int i = 0; i < slides->AreaCount(); ++i)
            if (!slides->Pictures(i).empty()) area = i;
        ASSERT_GE(area, 0);
        const int screen = slides->ImageScreen(area);
        EXPECT_FALSE(slides->Image(area)->isVisible());

        // Commands count screens from 1 and the areas from 0, hence the + 1; "1" at the end of the
        // test leads back to screen 0.
        form.ExecCommand(std::to_string(screen + 1), {}, true, kKindButton, 0);
        ASSERT_EQ(form.ScreenOnView(), screen);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(slides->Image(area)->isVisible());
        const auto& pictures = slides->Pictures(area);
        EXPECT_EQ(pictures.size(), 5u);
        const QRect rect = slides->Image(area)->geometry();

        // What the window shows in the area is the picture, centred.
        const auto expectShown = [&](int index) -> QImage {
            // The grab and the file are brought to the same pixel format, so their raw pixel
            // values can be compared directly.
            const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QImage picture(QString::fromStdString(WinToNative(pictures[static_cast<std::size_t>(index)]).value_or("")));
            picture = picture.convertToFormat(QImage::Format_RGB32);
            EXPECT_FALSE(picture.isNull());
            const QPoint at = rect.topLeft()
                              + QPoint((rect.width() - picture.width()) / 2, (rect.height() - picture.height()) / 2);
            // Looks at each seventh pixel in both directions and counts the differences, which
            // keeps the check quick and gives one message instead of one for each wrong pixel.
            int differing = 0;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    if (shown.pixel(at + QPoint(x, y)) != picture.pixel(x, y)) ++differing;
            EXPECT_EQ(differing, 0) << "picture " << index;
            return shown;
        };
        const QImage first = expectShown(0);
        if (const std::string shots = ShotsFolder(); !shots.empty())
            first.save(QString::fromStdString(shots + "/slides-demo-screen.png"));
        form.ExecCommand("nextpic", {}, true, kKindButton, 0);
        EXPECT_EQ(slides->PictureIndex(), 1);
        const QImage second = expectShown(1);
        if (const std::string shots = ShotsFolder(); !shots.empty())
            second.save(QString::fromStdString(shots + "/slides-demo-next.png"));
        form.ExecCommand("prevpic", {}, true, kKindButton, 0);
        form.ExecCommand("prevpic", {}, true, kKindButton, 0);
        // Two steps back from index 1 go to 0 and then round to 4, the last of the five pictures.
        EXPECT_EQ(slides->PictureIndex(), 4);
        expectShown(4);

        form.ExecCommand("1", {}, true, kKindButton, 0);
        EXPECT_FALSE(slides->Image(area)->isVisible());
    }
    ClosePackFile();
}
