/*
 * Exercises label drawing, the blinking status line and the path input fields by comparing grabbed
 * window pixels, element rectangles, texts and stored registry values. TTestHost stands in for the
 * program around the controls: it owns the windows, their background pictures and the screen
 * number that tests change directly. A typical label test paints, grabs the window and compares
 * the grab with the background, so whatever differs was drawn by the control. The path tests also
 * depend on lifetime, since a TPathInputBox writes its texts when destroyed and the next one reads
 * them back.
 */
#include "settings/small_controls.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "platform/registry.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 200;
constexpr int kYellow = 0x0000FFFF; // 0x00BBGGRR
constexpr QRgb kYellowRgb = qRgb(255, 255, 0);
// Backdrop keeps red and green below 200 and labels are drawn in yellow, so this colour turns up
// on a face just where a test has put it.
constexpr QRgb kMarker = qRgb(255, 0, 255);

// A striped picture, so that a restored rectangle can be told from a filled one.
QImage Backdrop(int width, int height, int blue)
{
    // Red repeats every 200 columns and green every 40 rows, so neighbouring pixels differ. The
    // blue value is constant over the picture and tells one backdrop from another: 90 for the main
    // window, 160 for the dialog.
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x * 3) % 200, (y * 5) % 200, blue));
    return picture;
}

// Renders the widget with its child widgets, then converts to the format Backdrop uses, so that
// pixels of a grab and of a background compare equal as plain QRgb values.
QImage Grab(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounds of the pixels where two pictures of one size differ.
QRect DiffBounds(const QImage& a, const QImage& b)
{
    // Starts as a null rectangle, which a union ignores, so the first differing pixel sets the
    // bounds by itself. Equal pictures leave it empty, and the tests read that as "nothing was
    // drawn". The loops follow the size of a, so b must be at least as large.
    QRect bounds;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int CountColour(const QImage& picture, const QRect& rect, QRgb colour)
{
    int count = 0;
    // Clipping keeps pixel() within the picture when the rectangle reaches over an edge. QRect's
    // bottom() and right() are the last row and column inside it, hence the inclusive loops, which
    // do not run at all for an empty rectangle.
    const QRect part = rect.intersected(picture.rect());
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (picture.pixel(x, y) == colour) ++count;
    return count;
}

// The first and last rows that hold dark ink; -1, -1 for none.
std::pair<int, int> InkRows(const QImage& picture)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 100) {
                if (first < 0) first = y;
                last = y;
                // One dark pixel settles the row. This leaves the inner loop only, so the scan
                // goes on with the next row and last ends at the lowest row with ink.
                break;
            }
    return {first, last};
}

// Writes a look at a control when a folder for the shots is named.
void SaveShot(const char* name, const QImage& picture)
{
    const std::string folder = ShotsFolder();
    // Without a folder the shots are skipped. The result of save() is not checked either, so a
    // failed write does not fail a test.
    if (folder.empty()) return;
    picture.save(QString::fromStdString(folder + "/" + name + ".png"));
}

// The main window with its background, and a skinned dialog once one is added.
class TTestHost : public TControlHost {
public:
    TTestHost() : mainBackground(Backdrop(kWidth, kHeight, 90))
    {
        main.resize(kWidth, kHeight);
        // Called in the body, when main and mainBackground both exist, so the face starts out
        // equal to the background that later grabs are compared with.
        ComposeMain();
    }

    int CurScreen() const override { return screen; }
    TFaceWindow* MainWindow() override { return &main; }
    const QImage* MainBackground() const override { return &mainBackground; }
    TFaceWindow* DialogWindow() override { return dialog.get(); }
    const QImage* DialogPicture() const override { return dialog ? &dialogPicture : nullptr; }
    // Keeps the positions in order of arrival, for the test that checks what a field reports for
    // the pointer.
    void PointerMoved(QPoint at) override { moves.push_back(at); }

    void AddDialog()
    {
        dialog = std::make_unique<TFaceWindow>();
        dialog->resize(240, 120);
        dialogPicture = Backdrop(240, 120, 160);
        dialog->DrawOnFace(dialogPicture, QPoint(0, 0));
    }
    // What the window's own painting does before the labels.
    void ComposeMain() { main.DrawOnFace(mainBackground, QPoint(0, 0)); }

    int screen = 0;
    TFaceWindow main;
    QImage mainBackground;
    std::unique_ptr<TFaceWindow> dialog;
    QImage dialogPicture;
    std::vector<QPoint> moves;
};

// Builds a record with usual values, so a test spells out just what it is about. The label is bold
// unless a style is given, and an empty ident makes it an ordinary label, not a status one.
RText Label(int vx, int vy, std::string value, int number, int screen = 0, std::string ident = {},
            std::string style = "bold")
{
    RText record;
    record.vx = vx;
    record.vy = vy;
    record.vw = vx + 100;
    record.font = "dejavu sans";
    record.size = 12;
    record.style = std::move(style);
    record.color = kYellow;
    record.value = std::move(value);
    record.number = number;
    record.Screen = screen;
    record.ident = std::move(ident);
    return record;
}

// The extent a label's text must take, measured independently of the component.
QRect Extent(const TTextElement& element)
{
    // Uses the element's own font but the text's real advance width and line height, so a wrong
    // rectangle in the component is not simply compared with itself.
    const QFontMetrics metrics(element.font);
    return QRect(element.left, element.top, metrics.horizontalAdvance(ToQString(element.text)),
                 metrics.height());
}

// ---- text labels ----

TEST(TextMsg, NoRecordsMeansNoComponent)
{
    TTestHost host;
    EXPECT_EQ(TTextMsg::SetupTextElements({}, host), nullptr);
}

TEST(TextMsg, ElementsTakeFontColourAndPlaceFromTheirRecords)
{
    struct TCase {
        const char* style;
        int size;
        bool bold, italic, underline, strikeout;
        int pixelSize; // -1: the default size
    };
    // Sizes turn into pixels by 4/3, as points do at 96 dots per inch: 12 gives 16 and 9 gives 12.
    // Size 0 leaves the default font size. Style words are found whatever their case, separated by
    // commas or spaces, and also behind a prefix, as in "fsunderline".
    const std::vector<TCase> cases = {
        {"", 12, false, false, false, false, 16},
        {"bold", 9, true, false, false, false, 12},
        {"italic,bold", 12, true, true, false, false, 16},
        {"fsunderline", 12, false, false, true, false, 16},
        {"strikeout", 12, false, false, false, true, 16},
        {"Bold Italic Underline StrikeOut", 12, true, true, true, true, 16},
        {"normal", 0, false, false, false, false, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.style);
        TTestHost host;
        RText record = Label(15, 25, "Текст"_w, 3, 2, "StatusLine", c.style);
        record.vw = 140;
        record.size = c.size;
        // The bytes are blue, green, red from the top: 0x33, 0x66, 0x99. The expected QColor
        // therefore lists them the other way round, with red 0x99 first.
        record.color = 0x00336699;
        const auto texts = TTextMsg::SetupTextElements({record}, host);
        ASSERT_NE(texts, nullptr);
        ASSERT_EQ(texts->Elements().size(), 1u);
        const TTextElement& e = texts->Elements()[0];
        EXPECT_EQ(e.font.bold(), c.bold);
        EXPECT_EQ(e.font.italic(), c.italic);
        EXPECT_EQ(e.font.underline(), c.underline);
        EXPECT_EQ(e.font.strikeOut(), c.strikeout);
        if (c.pixelSize > 0) EXPECT_EQ(e.font.pixelSize(), c.pixelSize);
        else EXPECT_EQ(e.font.pixelSize(), QFont().pixelSize());
        EXPECT_EQ(e.color, QColor(0x99, 0x66, 0x33));
        EXPECT_EQ(e.left, 15);
        EXPECT_EQ(e.top, 25);
        EXPECT_EQ(e.right, 140);
        EXPECT_EQ(e.bottom, 0);
        // Before the first painting bottom is 0 while top is 25, so the rectangle is empty. The
        // real extent is known once the text has been measured for drawing.
        EXPECT_TRUE(e.Rect().isEmpty());
        EXPECT_EQ(e.text, "Текст"_w);
        EXPECT_EQ(e.screen, 2);
        EXPECT_EQ(e.number, 3);
        EXPECT_EQ(e.ident, "StatusLine");
    }
}

TEST(TextMsg, PaintDrawsTheScreenOnViewAtEachTextsExtent)
{
    TTestHost host;
    const auto texts = TTextMsg::SetupTextElements(
        {Label(10, 10, "Кузов и рама"_w, 1, 0), Label(10, 80, "Двигатель"_w, 2, 1),
         Label(10, 140, "Диалог"_w, TTextMsg::kDialogNumber, 0)},
        host);
    // Three labels, of which one may appear: the second belongs to screen 1 and the third needs a
    // dialog, which this host does not have.
    ASSERT_NE(texts, nullptr);
    texts->PaintTexts();

    const QImage shown = Grab(host.main);
    SaveShot("labels-screen0", shown);
    const TTextElement& first = texts->Elements()[0];
    EXPECT_EQ(first.Rect(), Extent(first));
    const QRect changed = DiffBounds(shown, host.mainBackground);
    ASSERT_FALSE(changed.isEmpty());
    // Containment is checked, not equality, because letters seldom fill the whole line height and
    // advance width. The count of yellow pixels below then shows that the difference is text in
    // the label's colour.
    EXPECT_TRUE(first.Rect().contains(changed)) << "drawn outside the text's extent";
    EXPECT_GT(CountColour(shown, first.Rect(), kYellowRgb), 10);
    // The other screen's label and the dialog's label (no dialog) keep their first rectangles.
    EXPECT_EQ(texts->Elements()[1].bottom, 0);
    EXPECT_EQ(texts->Elements()[2].bottom, 0);

    host.screen = 1;
    // The face still holds the label of screen 0. Without composing again its pixels would count
    // as changes and fall outside the second label's rectangle.
    host.ComposeMain();
    texts->PaintTexts();
    const QImage second = Grab(host.main);
    SaveShot("labels-screen1", second);
    const QRect secondChanged = DiffBounds(second, host.mainBackground);
    ASSERT_FALSE(secondChanged.isEmpty());
    EXPECT_TRUE(texts->Elements()[1].Rect().contains(secondChanged));
}

TEST(TextMsg, LabelsAreSmoothAndDrawnAgainOverTheirBackground)
{
    TTestHost host;
    const auto texts = TTextMsg::SetupTextElements(
        {Label(10, 10, "Кузов и рама"_w, 1, 0, {}, ""), Label(10, 60, "Глава"_w, 2, 0)}, host);
    texts->PaintTexts();
    const QImage once = Grab(host.main);
    SaveShot("labels-over-background", once);

    const QRect rect = texts->Elements()[0].Rect();
    // Counts pixels that are neither pure text colour nor untouched background. These are the
    // mixed edge pixels of smooth letters; hard-edged drawing would give none.
    int blended = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = once.pixel(x, y);
            if (c != kYellowRgb && c != host.mainBackground.pixel(x, y)) ++blended;
        }
    EXPECT_GT(blended, 10) << "edges of the letters are not blended into the background";

    // Another label's change draws every label again; the first must not thicken.
    texts->SetTextMsg("Двигатель"_w, 2, true);
    texts->PaintTexts();
    const QImage again = Grab(host.main);
    SaveShot("labels-drawn-again", again);
    // Just the first label's rectangle is compared, as the second label has changed on purpose.
    EXPECT_TRUE(DiffBounds(once.copy(rect), again.copy(rect)).isEmpty());
}

TEST(TextMsg, LabelNumbered1000IsDrawnOnTheDialogOnly)
{
    TTestHost host;
    host.AddDialog();
    const auto texts =
        TTextMsg::SetupTextElements({Label(20, 30, "Поиск"_w, TTextMsg::kDialogNumber, 0)}, host);
    texts->PaintTexts();

    // The record says screen 0, which is on view, yet the main window must stay untouched: the
    // number decides where this label goes, not the screen.
    EXPECT_TRUE(DiffBounds(Grab(host.main), host.mainBackground).isEmpty());
    const QImage dialog = Grab(*host.dialog);
    SaveShot("label-dialog", dialog);
    const QRect changed = DiffBounds(dialog, host.dialogPicture);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(texts->Elements()[0].Rect().contains(changed));

    // Changing it restores the dialog's composed picture, not the main window's background.
    texts->SetTextMsg("", TTextMsg::kDialogNumber, true);
    EXPECT_TRUE(DiffBounds(Grab(*host.dialog), host.dialogPicture).isEmpty());
}

TEST(TextMsg, SetTextMsgReachesTheLabelsItNames)
{
    struct TCase {
        int number;
        std::vector<bool> changed;
    };
    // Two labels numbered 1, status labels on two screens, and one whose ident only begins so.
    const std::vector<TCase> cases = {
        {1, {true, false, false, false, false}},
        {2, {false, false, true, false, false}},
        {TTextMsg::kStatusLabels, {false, false, true, true, false}},
        {-2, {false, false, false, false, false}},
        {7, {false, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.number);
        TTestHost host;
        const auto texts = TTextMsg::SetupTextElements(
            {Label(5, 5, "a", 1), Label(5, 40, "b", 1), Label(5, 80, "c", 2, 0, "StatusLine"),
             Label(5, 120, "d", 3, 1, "statusline"), Label(5, 160, "e", 4, 0, "status")},
            host);
        texts->SetTextMsg("Новый"_w, c.number, true);
        for (std::size_t i = 0; i < c.changed.size(); ++i)
            EXPECT_EQ(texts->Elements()[i].text == "Новый"_w, c.changed[i]) << "label " << i;
    }
}

TEST(TextMsg, TheSameTextIsNotRedrawnAnotherOneReplacesTheOld)
{
    TTestHost host;
    const auto texts =
        TTextMsg::SetupTextElements({Label(10, 10, "Длинный заголовок страницы"_w, 1)}, host);
    texts->PaintTexts();
    const QRect longRect = texts->Elements()[0].Rect();
    // One pixel inside the label's corner, where a redraw would first restore the background and
    // so wipe the marker. The marker's survival is the proof that no drawing took place.
    const QPoint mark = longRect.topLeft() + QPoint(1, 1);
    host.main.Face().setPixel(mark, kMarker);

    texts->SetTextMsg("Длинный заголовок страницы"_w, 1, true);
    EXPECT_EQ(Grab(host.main).pixel(mark), kMarker) << "the same text was drawn again";

    texts->SetTextMsg("Ок"_w, 1, true);
    const QImage shown = Grab(host.main);
    const QRect shortRect = texts->Elements()[0].Rect();
    EXPECT_EQ(shortRect, Extent(texts->Elements()[0]));
    EXPECT_LT(shortRect.width(), longRect.width());
    const QRect changed = DiffBounds(shown, host.mainBackground);
    // The new text is narrower, so the area to restore is the old rectangle, not the new one.
    // Restoring by the new extent would leave the end of the long title standing to its right.
    EXPECT_TRUE(shortRect.contains(changed)) << "the old text's tail is still there";
    EXPECT_FALSE(changed.isEmpty());
}

TEST(TextMsg, WithoutRedrawTheTextWaitsForThePainting)
{
    TTestHost host;
    const auto texts = TTextMsg::SetupTextElements({Label(10, 10, "", 1)}, host);
    texts->PaintTexts();
    EXPECT_TRUE(DiffBounds(Grab(host.main), host.mainBackground).isEmpty());
    // The rectangle counts as empty because its width is 0, although the empty text has been
    // painted.
    EXPECT_TRUE(texts->Elements()[0].Rect().isEmpty()) << "an empty text has no width";

    // With false the text is stored at once but the face stays as it was. The two checks that
    // follow separate these effects, and the later PaintTexts brings the text into view.
    texts->SetTextMsg("Глава 3"_w, 1, false);
    EXPECT_EQ(texts->Elements()[0].text, "Глава 3"_w);
    EXPECT_TRUE(DiffBounds(Grab(host.main), host.mainBackground).isEmpty());
    texts->PaintTexts();
    EXPECT_FALSE(DiffBounds(Grab(host.main), host.mainBackground).isEmpty());
}

TEST(TextMsg, ALabelOfAnotherScreenLeavesTheFaceAlone)
{
    TTestHost host;
    const auto texts = TTextMsg::SetupTextElements({Label(10, 10, "Экран 2"_w, 1, 1)}, host);
    // Painting once on the label's own screen gives it a real rectangle. Without that there would
    // be no place to put the marker where a wrong redraw would hit it.
    host.screen = 1;
    texts->PaintTexts();
    const QRect old = texts->Elements()[0].Rect();
    host.screen = 0;
    host.ComposeMain();
    const QPoint mark = old.center();
    host.main.Face().setPixel(mark, kMarker);

    // Redraw is requested, but the label's screen is not on view. The text must change while the
    // marker in the old rectangle stays.
    texts->SetTextMsg("Другой"_w, 1, true);
    EXPECT_EQ(Grab(host.main).pixel(mark), kMarker);
    EXPECT_EQ(texts->Elements()[0].text, "Другой"_w);
}

TEST(TextMsg, HostileRecordsNeitherCrashNorDrawOffTheWindow)
{
    TTestHost host;
    RText far = Label(INT_MAX, INT_MIN, "Далеко"_w, 1);
    far.vw = INT_MIN;
    far.size = INT_MAX;
    // A negative origin, a negative size and a text far wider than the window: most of it lies
    // outside the face, so drawing has to be clipped.
    RText huge = Label(-50, -50, std::string(20000, 'W'), 2);
    huge.size = -5;
    const auto texts = TTextMsg::SetupTextElements({far, huge}, host);
    texts->PaintTexts();
    texts->SetTextMsg("x", 1, true);
    texts->SetTextMsg("y", 2, true);
    // Adding a text width to a position near INT_MAX would wrap round to a negative edge. Edges
    // that are still in order after painting and after both text changes show that this did not
    // happen.
    for (const TTextElement& e : texts->Elements()) {
        EXPECT_LE(e.left, e.right);
        EXPECT_LE(e.top, e.bottom);
    }
    EXPECT_EQ(Grab(host.main).size(), QSize(kWidth, kHeight));
}

// ---- status line ----

class StatusLineTest : public ::testing::Test {
protected:
    StatusLineTest()
        : texts(TTextMsg::SetupTextElements(
              {Label(10, 10, "", 7, 0, "statusline"), Label(10, 150, "", 8, 0, "StatusLine"),
               Label(10, 80, "Раздел"_w, 1, 0)},
              host)),
          line([this] { return texts.get(); })
    {
        texts->PaintTexts();
    }

    // True only if both status labels hold the text, so a message that reaches just one of them
    // fails.
    bool Shown(const std::string& message) const
    {
        return texts->Elements()[0].text == message && texts->Elements()[1].text == message;
    }

    // The order of these members matters: the labels are set up with host, and line reaches texts
    // through its function. They are destroyed in reverse, so the status line goes before the
    // labels and the host last.
    TTestHost host;
    std::unique_ptr<TTextMsg> texts;
    TStatusLine line;
};

TEST(StatusLine, WithoutLabelsNothingHappens)
{
    // Both ways of having no labels are tried: an empty std::function, which would throw if
    // called, and a function that returns null. In both cases the message is not kept and the
    // timer does not start.
    for (const bool emptyFunction : {false, true}) {
        TStatusLine line(emptyFunction ? std::function<TTextMsg*()>()
                                       : std::function<TTextMsg*()>([] { return nullptr; }));
        line.ShowStatus("Не найдено"_w);
        EXPECT_TRUE(line.Message().empty());
        EXPECT_FALSE(line.BlinkTimer().isActive());
        line.ClearStatus();
        line.BlinkTick();
        EXPECT_FALSE(line.BlinkTimer().isActive());
    }
}

TEST_F(StatusLineTest, MessageBlinksFortyTicksAndIsGoneAfter7800Ms)
{
    const std::string message = "Найдено страниц: 3"_w;
    line.ShowStatus(message);
    EXPECT_TRUE(Shown(message));
    EXPECT_EQ(line.BlinkTimer().interval(), 200);
    EXPECT_TRUE(line.BlinkTimer().isActive());
    EXPECT_EQ(texts->Elements()[2].text, "Раздел"_w);

    const QImage on = Grab(host.main);
    SaveShot("status-on", on);
    const QRect statusChanged = DiffBounds(on, host.mainBackground);
    EXPECT_TRUE(texts->Elements()[0].Rect().intersects(statusChanged));
    EXPECT_TRUE(texts->Elements()[1].Rect().intersects(statusChanged));

    int lastChange = 0;
    bool visible = true;
    for (int tick = 1; tick <= TStatusLine::kLastTick; ++tick) {
        SCOPED_TRACE(tick);
        ASSERT_TRUE(line.BlinkTimer().isActive());
        // Ticks are called directly, so the whole course is checked without waiting for the real
        // timer.
        line.BlinkTick();
        // The message is hidden on odd ticks and shown on even ones, except the last, which ends
        // the blinking with the text removed although its number is even.
        const bool expectVisible = tick < TStatusLine::kLastTick && tick % 2 == 0;
        EXPECT_TRUE(Shown(expectVisible ? message : std::string()));
        // Tick 38 shows the message, 39 hides it and 40 leaves it hidden, so the last visible
        // change is at 39. With 200 ms a tick that gives 39 * 200 = 7800 ms, not the 8000 ms of
        // all forty ticks.
        if (expectVisible != visible) lastChange = tick;
        visible = expectVisible;
        if (tick == 1) {
            const QImage off = Grab(host.main);
            SaveShot("status-off", off);
            const QRect status = texts->Elements()[0].Rect();
            const QRect other = texts->Elements()[2].Rect();
            EXPECT_FALSE(off.copy(status) == on.copy(status));
            EXPECT_EQ(off.copy(other), on.copy(other)) << "a label drawn again changed";
        }
    }
    EXPECT_FALSE(line.BlinkTimer().isActive());
    EXPECT_EQ(lastChange * TStatusLine::kBlinkInterval, 7800);
    EXPECT_EQ(texts->Elements()[2].text, "Раздел"_w);
}

TEST_F(StatusLineTest, ShowingAgainRestartsTheBlinking)
{
    line.ShowStatus("Первый"_w);
    // Eleven is odd, so the message is in its hidden phase when it is shown again. This proves
    // that showing it makes it visible at once.
    for (int i = 0; i < 11; ++i) line.BlinkTick();
    EXPECT_TRUE(Shown(std::string()));

    line.ShowStatus("Первый"_w);
    EXPECT_EQ(line.Counter(), 1);
    EXPECT_TRUE(Shown("Первый"_w));
    int ticks = 0;
    // The bound of 100 turns a timer that never stops into a failed comparison instead of an
    // endless loop. The full number of ticks shows that the eleven earlier ones were not carried
    // over.
    while (line.BlinkTimer().isActive() && ticks < 100) {
        line.BlinkTick();
        ++ticks;
    }
    EXPECT_EQ(ticks, TStatusLine::kLastTick);
}

TEST_F(StatusLineTest, ClearStatusRemovesTheMessageAtOnce)
{
    line.ShowStatus("Ошибка"_w);
    line.BlinkTick();
    // The second tick makes the message visible again, so ClearStatus has something to take off
    // the face.
    line.BlinkTick();
    line.ClearStatus();
    EXPECT_FALSE(line.BlinkTimer().isActive());
    EXPECT_TRUE(line.Message().empty());
    EXPECT_EQ(line.Counter(), 1);
    EXPECT_TRUE(Shown(std::string()));
    // A cleared label can have a rectangle of no width. Joining one pixel at its corner (10, 10)
    // keeps the compared area from being empty, so that the check looks at real pixels.
    EXPECT_EQ(Grab(host.main).copy(texts->Elements()[0].Rect().united(QRect(10, 10, 1, 1))),
              host.mainBackground.copy(texts->Elements()[0].Rect().united(QRect(10, 10, 1, 1))));
}

TEST_F(StatusLineTest, TheWindowTimerDrivesTheBlink)
{
    line.ShowStatus("Тик"_w);
    // The counter starts at 1 and reaches 2 on the first timeout, about 200 ms on. The limit of 20
    // s only gives slow machines room. One tick has then passed, so the message is in its hidden
    // phase.
    EXPECT_TRUE(QTest::qWaitFor([this] { return line.Counter() >= 2; }, 20000));
    EXPECT_TRUE(Shown(std::string()));
}

// ---- path input fields ----

class PathInputTest : public ::testing::Test {
protected:
    PathInputTest()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the title and the title is part of the key, so tests do not
        // read each other's stored texts. The title must be set before ForgetStoredTexts, which
        // builds the key from it.
        title = "Руководство "_w + info->name();
        ForgetStoredTexts();
    }

    // Each test starts as on a first run, also when tests are repeated in one process.
    void ForgetStoredTexts() const
    {
        TRegistry registry;
        // False opens the key without creating it. On a first run there is nothing to forget, and
        // a key made here would break the test that expects none.
        if (!registry.OpenKey(Key(), false)) return;
        // Ten values cover more fields than any test here sets up. The key itself stays; only the
        // values go.
        for (int i = 0; i < 10; ++i) registry.DeleteValue("PathInstall" + std::to_string(i));
    }

    static RPathInput Path(int vx, int vy, int vw, int vh, std::string pathdef, int screen,
                           std::string hint = {})
    {
        RPathInput record;
        record.vx = vx;
        record.vy = vy;
        record.vw = vw;
        record.vh = vh;
        record.pathdef = std::move(pathdef);
        record.Screen = screen;
        record.hint = std::move(hint);
        return record;
    }

    std::string Key() const { return "SOFTWARE\\Torvemsa\\"_w + title; }

    // Gives no value if the key does not exist, which keeps "nothing was stored" apart from a
    // stored empty text.
    std::optional<std::string> StoredText(int index) const
    {
        TRegistry registry;
        if (!registry.OpenKey(Key(), false)) return std::nullopt;
        return registry.ReadString("PathInstall" + std::to_string(index));
    }

    static void TypeInto(QLineEdit* edit, const QString& text)
    {
        // Each character is sent as the text of a key event without a known key code, because
        // QTest::keyClicks works from ASCII keys and cannot type Cyrillic.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    static void ClearField(QLineEdit* edit)
    {
        // Backspace removes what stands before the cursor. From any place but the end some text
        // would remain and the loop would not finish.
        QTest::keyClick(edit, Qt::Key_End);
        while (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    }

    TTestHost host;
    std::string title;
};

TEST_F(PathInputTest, NoRecordsNoFieldsAndNothingStored)
{
    {
        // The inner block ends the box's life before the registry is looked at, since that is when
        // texts are written. Without fields not even the key may be created.
        TPathInputBox box(host, title);
        box.SetupPathInputs({});
        EXPECT_EQ(box.FieldCount(), 0);
        std::string path = "c:\\keep\\";
        box.GetInstallPath(path);
        EXPECT_EQ(path, "c:\\keep\\");
    }
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(Key(), false));
}

TEST_F(PathInputTest, FieldsAreLaidOutAsTheirRecordsSay)
{
    TPathInputBox box(host, title);
    box.SetupPathInputs({Path(10, 20, 210, 38, "c:\\out\\", 0, "Папка для файлов"_w),
                         Path(5, 5, 100, 25, "c:\\b\\", 1)});
    ASSERT_EQ(box.FieldCount(), 2);
    QLineEdit* field = box.Field(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parentWidget(), &host.main);
    // vw and vh hold the right and bottom edges, not a size: 210 - 10 = 200 wide and 38 - 20 = 18
    // high.
    EXPECT_EQ(field->geometry(), QRect(10, 20, 200, 18));
    EXPECT_FALSE(field->hasFrame());
    EXPECT_LE(QFontMetrics(field->font()).height(), 17) << "the line fits the field";
    EXPECT_EQ(FromQString(field->toolTip()), "Папка для файлов"_w);
    EXPECT_EQ(FromQString(field->text()), "c:\\out\\");
    EXPECT_FALSE(field->isHidden()) << "the field of the screen on view is shown";
    EXPECT_TRUE(box.Field(1)->isHidden());
    EXPECT_EQ(box.PrevScreen(), 0);
    EXPECT_EQ(box.FieldScreen(1), 1);
    // An index outside the fields is answered with null for the field and -1 for its screen.
    EXPECT_EQ(box.Field(2), nullptr);
    EXPECT_EQ(box.FieldScreen(-1), -1);

    host.main.show();
    QTest::keyClick(field, Qt::Key_End);
    TypeInto(field, QStringLiteral("Ремонт"));
    const QImage shown = Grab(host.main);
    SaveShot("path-field", shown);
    const QColor base = field->palette().color(QPalette::Base);
    EXPECT_GT(CountColour(shown, field->geometry(), base.rgb()), 100);
    const int fieldPixels = field->width() * field->height();
    // Pixels of the field that are not in its base colour are taken as text, after the check above
    // has shown that the base colour itself is there.
    EXPECT_GT(fieldPixels - CountColour(shown, field->geometry(), base.rgb()), 20)
        << "no text in the field";
    host.main.hide();
}

TEST_F(PathInputTest, TheFontsLineFitsTheFieldDescendersIncluded)
{
    const QString text = QStringLiteral("gjpqy");
    for (const int height : {12, 18, 25, 40}) {
        SCOPED_TRACE(height);
        TPathInputBox box(host, title);
        // Top is 20 and bottom 20 + height, so the field is exactly height pixels high. Each box
        // stores its text when it goes, and as the text is the same in each pass, the next one
        // reads the expected letters.
        box.SetupPathInputs({Path(10, 20, 250, 20 + height, FromQString(text), 0)});
        QLineEdit* field = box.Field(0);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->textMargins(), QMargins());
        const QFont font = field->font();
        EXPECT_LE(QFontMetrics(font).height(), height - 1);
        // One pixel more must already be too high. Together with the check before, this pins the
        // font to the largest fitting size: for a field 18 high, the largest whose line takes at
        // most 17.
        QFont larger = font;
        larger.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).height(), height - 1) << "not the largest size that fits";

        // The same text drawn with room to spare shows all the ink the field must show.
        QImage free(field->width(), 3 * height, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            QPainter painter(&free);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(2, height), text);
        }
        const auto [freeTop, freeBottom] = InkRows(free);
        const QImage shown = Grab(*field);
        SaveShot(("path-descenders-" + std::to_string(height)).c_str(), shown);
        const auto [top, bottom] = InkRows(shown);
        ASSERT_GE(top, 0) << "no text in the field";
        // The baselines of the two pictures differ, so the distance from first to last ink row is
        // compared, not the rows themselves. A clipped descender would make it smaller in the
        // field.
        EXPECT_EQ(bottom - top, freeBottom - freeTop) << "the text is clipped";
    }
}

TEST_F(PathInputTest, TextComesFromTheRegistryUnlessMissingOrEmpty)
{
    struct TCase {
        const char* what;
        std::optional<std::string> stringValue;
        bool integerValue;
        std::string expected;
    };
    const std::vector<TCase> cases = {
        {"missing", std::nullopt, false, "c:\\default\\"},
        {"empty", std::string(), false, "c:\\default\\"},
        {"stored", "d:\\сохранено"_w, false, "d:\\сохранено"_w},
        {"of another type", std::nullopt, true, "c:\\default\\"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TRegistry registry;
            ASSERT_TRUE(registry.OpenKey(Key(), true));
            // The box of the previous pass wrote its text on destruction. Left in place, it would
            // turn the "missing" and "of another type" cases into stored ones.
            registry.DeleteValue("PathInstall0");
            if (c.stringValue) registry.WriteString("PathInstall0", *c.stringValue);
            if (c.integerValue) registry.WriteInteger("PathInstall0", 5);
        }
        TPathInputBox box(host, title);
        box.SetupPathInputs({Path(0, 0, 100, 20, "c:\\default\\", 0)});
        EXPECT_EQ(FromQString(box.Field(0)->text()), c.expected);
    }
}

TEST_F(PathInputTest, TheTypedTextIsThereAgainAtTheNextStart)
{
    const TDynamicPathInputArray records = {Path(0, 0, 200, 20, "c:\\a\\", 0),
                                            Path(0, 30, 200, 50, "c:\\b\\", 0)};
    {
        TPathInputBox box(host, title);
        box.SetupPathInputs(records);
        ClearField(box.Field(1));
        QTest::keyClicks(box.Field(1), QStringLiteral("c:\\Work\\"));
        TypeInto(box.Field(1), QStringLiteral("Ремонт"));
        // Both ways of typing are used: keyClicks for the ASCII part and TypeInto for the Cyrillic
        // one.
        EXPECT_EQ(box.Field(1)->text(), QStringLiteral("c:\\Work\\Ремонт"));
    }
    // A field nobody typed in is stored too, with its default text.
    EXPECT_EQ(StoredText(0), "c:\\a\\");
    EXPECT_EQ(StoredText(1), "c:\\Work\\Ремонт"_w);

    TPathInputBox again(host, title);
    again.SetupPathInputs(records);
    EXPECT_EQ(FromQString(again.Field(1)->text()), "c:\\Work\\Ремонт"_w);
}

TEST_F(PathInputTest, TextsAreWrittenEvenWhenTheWindowTookItsFieldsFirst)
{
    {
        TPathInputBox box(host, title);
        box.SetupPathInputs({Path(0, 0, 200, 20, "c:\\a\\", 0)});
        ClearField(box.Field(0));
        QTest::keyClicks(box.Field(0), QStringLiteral("e:\\last"));
        // Imitates a parent window that deletes its child widgets before the box is gone. The box
        // has to notice this, answer null for the field and still know its last text.
        delete box.Field(0);
        EXPECT_EQ(box.Field(0), nullptr);
        // Both calls walk over a field that no longer exists and must leave it out.
        box.ScreenChanged();
        box.HidePathInputs(true);
        std::string path;
        box.GetInstallPath(path);
        EXPECT_EQ(path, "e:\\last\\");
    }
    // The stored text is what was typed. The closing backslash belongs to the answer of
    // GetInstallPath and is not written back.
    EXPECT_EQ(StoredText(0), "e:\\last");
}

TEST_F(PathInputTest, GetInstallPathEndsTheFirstFieldOfTheScreenWithOneBackslash)
{
    struct TCase {
        QString typed;
        std::string expected;
    };
    // One backslash is added if the text does not end in one. Two at the end stay two, and an
    // empty text stays empty instead of becoming a lone backslash, though it does replace the
    // caller's string.
    const std::vector<TCase> cases = {
        {QStringLiteral("c:\\dest"), "c:\\dest\\"},
        {QStringLiteral("c:\\dest\\"), "c:\\dest\\"},
        {QStringLiteral("c:\\dest\\\\"), "c:\\dest\\\\"},
        {QStringLiteral("c:\\папка"), "c:\\папка\\"_w},
        {QString(), ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TPathInputBox box(host, title);
        // The first record is on screen 1 and has to be passed over. Of the two on screen 0 the
        // earlier one counts, so "c:\second" may not appear in the answer.
        box.SetupPathInputs({Path(0, 0, 200, 20, "x", 1), Path(0, 0, 200, 20, "c:\\first", 0),
                             Path(0, 30, 200, 50, "c:\\second", 0)});
        // From the second pass on, the field opens with the text stored by the pass before, not
        // with its default.
        ClearField(box.Field(1));
        TypeInto(box.Field(1), c.typed);
        std::string path = "unchanged";
        box.GetInstallPath(path);
        EXPECT_EQ(path, c.expected);
    }

    // The loop's boxes left "x" stored for field 0. It would be read in place of the default
    // "c:\one" that the end of this test expects.
    ForgetStoredTexts();
    TPathInputBox box(host, title);
    box.SetupPathInputs({Path(0, 0, 200, 20, "c:\\one", 1)});
    std::string path = "unchanged";
    host.screen = 2;
    box.GetInstallPath(path);
    EXPECT_EQ(path, "unchanged") << "a screen without fields leaves the string";
    host.screen = 1;
    box.GetInstallPath(path);
    EXPECT_EQ(path, "c:\\one\\");
}

TEST_F(PathInputTest, ScreenChangedShowsTheNewScreensFieldsAndKeepsThemOnTheSameScreen)
{
    struct TStep {
        int screen;
        std::vector<bool> shown;
    };
    // Each row gives the screen to switch to and which fields are then visible. Screen 2 has no
    // fields, so it hides all of them, and coming back to screen 0 shows its field again.
    const std::vector<TStep> steps = {
        {1, {false, true, true}},
        {1, {false, true, true}}, // a switch to the screen on view keeps its fields
        {2, {false, false, false}},
        {0, {true, false, false}},
        {0, {true, false, false}},
        {1, {false, true, true}},
    };
    TPathInputBox box(host, title);
    box.SetupPathInputs({Path(0, 0, 100, 20, "a", 0), Path(0, 30, 100, 50, "b", 1),
                         Path(0, 60, 100, 80, "c", 1)});
    for (std::size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        host.screen = steps[s].screen;
        box.ScreenChanged();
        EXPECT_EQ(box.PrevScreen(), steps[s].screen);
        for (int i = 0; i < box.FieldCount(); ++i)
            EXPECT_EQ(!box.Field(i)->isHidden(), steps[s].shown[static_cast<std::size_t>(i)])
                << "field " << i;
    }
}

TEST_F(PathInputTest, HidePathInputsActsOnTheScreenOnView)
{
    TPathInputBox box(host, title);
    // Set before the fields are created, so that they come up for screen 1 and field 0 is hidden
    // from the start.
    host.screen = 1;
    box.SetupPathInputs({Path(0, 0, 100, 20, "a", 0), Path(0, 30, 100, 50, "b", 1)});
    EXPECT_FALSE(box.Field(1)->isHidden());
    box.HidePathInputs(true);
    EXPECT_TRUE(box.Field(1)->isHidden());
    EXPECT_TRUE(box.Field(0)->isHidden());
    box.HidePathInputs(false);
    EXPECT_FALSE(box.Field(1)->isHidden());
    EXPECT_TRUE(box.Field(0)->isHidden()) << "another screen's field stays hidden";
}

TEST_F(PathInputTest, PointerMovesOverAFieldReachTheWindowAsMinusOne)
{
    TPathInputBox box(host, title);
    box.SetupPathInputs({Path(40, 40, 240, 60, "c:\\", 0)});
    host.main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.main));
    QTest::mouseMove(box.Field(0), QPoint(5, 5));
    QTest::mouseMove(box.Field(0), QPoint(9, 7));
    // A hand-made event reaches the field even if the simulated moves do not. It lies at (12, 8)
    // in the field, which starts at (40, 40), hence (52, 48) as the second position.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 8), QPointF(52, 48), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box.Field(0), &move);
    // Without this check the loop below would pass with no moves reported at all.
    ASSERT_FALSE(host.moves.empty());
    for (const QPoint& at : host.moves) EXPECT_EQ(at, QPoint(-1, -1));
    host.main.hide();
}

TEST_F(PathInputTest, HostileRecordsGiveEmptyFieldsWithoutOverflow)
{
    TPathInputBox box(host, title);
    // The right edge lies left of the left one. A plain INT_MIN - INT_MAX would overflow, so the
    // width has to be worked out with care for the range and may not come out negative.
    box.SetupPathInputs({Path(INT_MAX, INT_MIN, INT_MIN, INT_MAX, std::string(5000, 'x'), 0),
                         Path(50, 50, 10, 10, "", 0)});
    ASSERT_EQ(box.FieldCount(), 2);
    EXPECT_GE(box.Field(0)->width(), 0);
    // From 50 to 10 would be -40 in both directions, which is cut to 0. The font search still ends
    // at a size of one pixel, though no line fits such a field.
    EXPECT_EQ(box.Field(1)->size(), QSize(0, 0));
    EXPECT_EQ(box.Field(1)->font().pixelSize(), 1);
    std::string path;
    box.GetInstallPath(path);
    // The 5000 characters typed as default plus the added backslash.
    EXPECT_EQ(path.size(), 5001u);
}

} // namespace
