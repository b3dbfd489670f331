// The font dialog of the pages, offscreen: its lists, the sample page, the colour grids, the size box,
// the reset and the modal run.

#include "settings/font_dialog.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives the font dialog through its setters and through simulated clicks and keys, then compares
// its lists, its stored choices and the sample viewer. The fixture opens a dialog with known
// starting values, and those are also what the reset test expects back. The helpers find a list
// row or a grid cell on screen and click its centre, so a choice takes the same route as a user's.
// The last test goes through RunFontForm, which blocks, and therefore works on the dialog from a
// timer. The font list below is unsorted and has "arial" in lower case, which the sorting and
// lookup checks rely on.
const std::vector<std::string> kFonts{"Times New Roman", "arial", "Courier New", "DejaVu Sans", "Bitstream"};

// Gives the texts in row order, so a comparison also checks the sorting.
std::vector<std::string> Items(const QListWidget& list)
{
    std::vector<std::string> out;
    for (int row = 0; row < list.count(); ++row) out.push_back(FromQString(list.item(row)->text()));
    return out;
}

std::string Selected(const QListWidget& list)
{
    const QList<QListWidgetItem*> items = list.selectedItems();
    // The marker keeps an empty selection apart from a selected row.
    return items.isEmpty() ? std::string("<none>") : FromQString(items.first()->text());
}

// An ASSERT leaves only this helper, so the calling test goes on after a failed lookup and its own
// checks fail next.
void ClickItem(QListWidget& list, const std::string& text)
{
    const QList<QListWidgetItem*> found = list.findItems(ToQString(text), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text;
    // A row that is scrolled out of view has a rectangle outside the viewport, and a click there
    // would miss it.
    list.scrollToItem(found.first());
    // The click goes to the viewport because that is the widget which receives an item view's
    // mouse events and whose coordinates visualItemRect uses.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(found.first()).center());
}

void ClickCell(TColorGrid& grid, int cell)
{
    // Cells are addressed by index; the tests use 4 for navy, 9 for red and 10 for lime.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(cell).center());
}

// The sample's colour at the viewer's bottom right, below the text and left of the scroll bar.
QColor SampleBackgroundPixel(THTMLViewer& viewer)
{
    // Renders the viewport into an image, so the check covers what is painted and not just a
    // stored property.
    const QImage shot = viewer.viewport()->grab().toImage();
    return shot.pixelColor(shot.width() - 6, shot.height() - 6);
}

class FontFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Passing the fonts in makes the list independent of what the machine has installed.
        form = std::make_unique<TFontForm>(nullptr, kFonts);
        form->SetFontName("Times New Roman");
        form->SetFontColor(Qt::black);
        form->SetFontSize(10);
        form->SetLinkColor(QColor(0x66, 0x33, 0x00));
        form->SetBackground(Qt::white);
        // The values have to be set before this call, since the reset goes back to what the window
        // had when it opened.
        form->show();
        // Clicks and focus need a window that is really up. A failed ASSERT in SetUp keeps the
        // test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    std::unique_ptr<TFontForm> form;
};

} // namespace

TEST(FontFormColors, BackgroundNamesAndTheirColors)
{
    EXPECT_EQ(BackgroundNames().size(), 22u);
    EXPECT_EQ(BackgroundNames().front(), "clBlack");
    // Fixes the order of the list as well: black at 0, white at 15 and clNone at 21.
    EXPECT_EQ(BackgroundNames()[15], "clWhite");
    EXPECT_EQ(BackgroundNames().back(), "clNone");
    struct RCase {
        QColor color;
        std::string name;
    };
    // A colour without a name is written as "$00" and then blue, green and red in hexadecimal. So
    // 0x12, 0x34, 0x56 becomes "$00563412", and 0xFF, 0xFF, 0xE0 becomes "$00E0FFFF".
    const std::vector<RCase> cases{
        {QColor(0x80, 0x00, 0x00), "clMaroon"},     {QColor(0x00, 0x00, 0x80), "clNavy"},
        {QColor(0xFF, 0xFF, 0x00), "clYellow"},     {QColor(0xA6, 0xCA, 0xF0), "clSkyBlue"},
        {QColor(0xFF, 0xFB, 0xF0), "clCream"},      {QColor(0x12, 0x34, 0x56), "$00563412"},
        {QColor(0xFF, 0xFF, 0xE0), "$00E0FFFF"},
    };
    // Checks both directions, so a name written by one function can be read back by the other.
    for (const RCase& c : cases) {
        EXPECT_EQ(BackgroundName(c.color), c.name);
        EXPECT_EQ(BackgroundOfName(c.name), c.color) << c.name;
    }
    // Names without a value of their own stand for the page's default; other words for nothing.
    EXPECT_EQ(BackgroundOfName("clDefault"), PageDefaultBackground());
    EXPECT_EQ(BackgroundOfName("clNone"), PageDefaultBackground());
    // A well-formed number of eight digits, yet it gives the page's default because its top byte
    // is set, not black.
    EXPECT_EQ(BackgroundOfName("$FF000000"), PageDefaultBackground());
    // Refused are the empty text, a "$" without digits, a digit that is not hexadecimal, a number
    // of nine digits and words that are not known names.
    for (const char* word : {"", "$", "clBtnFace", "$12G4", "$123456789", "red"})
        EXPECT_FALSE(BackgroundOfName(word).has_value()) << word;
}

TEST_F(FontFormTest, TheWindowItsListsAndTheSample)
{
    EXPECT_EQ(FromQString(form->windowTitle()), "Шрифт"_w);
    EXPECT_EQ(form->size(), QSize(315, 339));
    // The order ignores case: "arial" comes first, where a comparison by character code would put
    // it last.
    EXPECT_EQ(Items(*form->FontListBox),
              (std::vector<std::string>{"arial", "Bitstream", "Courier New", "DejaVu Sans", "Times New Roman"}));
    EXPECT_EQ(Items(*form->BackListBox), BackgroundNames());
    EXPECT_EQ(FromQString(form->OKButton->text()), "O&K");
    EXPECT_TRUE(form->OKButton->isDefault());
    EXPECT_EQ(FromQString(form->ResetButton->text()), "&Сброс"_w);
    EXPECT_EQ(form->FontViewer->size(), QSize(193, 177));
    EXPECT_FALSE(form->FontViewer->ViewImages());
    EXPECT_TRUE(form->FontViewer->NoSelect());
    EXPECT_EQ(form->FontViewer->DefPreFontName(), "Courier New");
    // Loading the sample must not leave an entry in the viewer's history.
    EXPECT_EQ(form->FontViewer->HistoryCount(), 0);
    const std::string text = FromQString(form->FontViewer->PlainText());
    for (const std::string& part : {"Заголовок"_w, "Ссылка"_w, "Текст кода"_w})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // The sample's link leads nowhere: a click on it keeps the sample.
    form->FontViewer->HotSpotClick("NoWhere", {});
    EXPECT_NE(FromQString(form->FontViewer->PlainText()).find("Заголовок"_w), std::string::npos);
    // Pictures are saved only when a folder for them is set. This stands at the end because it
    // changes the dialog's values.
    if (const std::string shots = ShotsFolder(); !shots.empty()) {
        form->SetBackground(QColor(0xFF, 0xFB, 0xF0));
        form->SetLinkColor(Qt::blue);
        form->SetFontSize(12);
        form->grab().save(QString::fromStdString(shots + "/font-dialog.png"));
    }
}

TEST_F(FontFormTest, FontNamesListedOrNot)
{
    struct RCase {
        std::vector<std::string> fonts;
        std::string name;
        std::string selected; // in the list
        std::string got;      // GetFontName
    };
    const std::vector<RCase> cases{
        {kFonts, "Courier New", "Courier New", "Courier New"},
        {kFonts, "courier new", "Courier New", "Courier New"},
        {kFonts, "Tahoma", "arial", "arial"},
        // Neither the name nor Arial on the machine: no selection, and Arial is what the form answers.
        {{"DejaVu Sans", "Times New Roman"}, "Tahoma", "<none>", "Arial"},
        {{"DejaVu Sans", "Times New Roman"}, "Arial", "<none>", "Arial"},
    };
    for (const RCase& c : cases) {
        TFontForm one(nullptr, c.fonts);
        one.SetFontName("DejaVu Sans");
        one.SetFontName(c.name);
        // An unlisted name falls back to the list's Arial in the list's own spelling, "arial" with
        // kFonts. The lookup ignores case, so "courier new" selects "Courier New".
        EXPECT_EQ(Selected(*one.FontListBox), c.selected) << c.name;
        EXPECT_EQ(one.GetFontName(), c.got) << c.name;
        // The sample shows the name asked for, whether the list has it or not.
        EXPECT_EQ(one.FontViewer->DefFontName(), c.name);
    }

    ClickItem(*form->FontListBox, "DejaVu Sans");
    EXPECT_EQ(form->GetFontName(), "DejaVu Sans");
    EXPECT_EQ(form->FontViewer->DefFontName(), "DejaVu Sans");
    // The keys move the choice as a click does.
    form->FontListBox->setFocus();
    // In the sorted list "Times New Roman" comes right after "DejaVu Sans" and is the last row.
    QTest::keyClick(form->FontListBox, Qt::Key_Down);
    EXPECT_EQ(form->GetFontName(), "Times New Roman");
}

TEST_F(FontFormTest, BackgroundsNamedMixedAndWithoutValue)
{
    EXPECT_EQ(SampleBackgroundPixel(*form->FontViewer), QColor(Qt::white));

    form->SetBackground(QColor(0x80, 0x80, 0x00));
    // A colour that has a name selects that row instead of adding a number to the list.
    EXPECT_EQ(Selected(*form->BackListBox), "clOlive");
    EXPECT_EQ(SampleBackgroundPixel(*form->FontViewer), QColor(0x80, 0x80, 0x00));

    // A mixed colour joins the list once, at its end, and stays chosen.
    const QColor mixed(0x12, 0x34, 0x56);
    form->SetBackground(mixed);
    form->SetBackground(mixed);
    // 22 named rows and one mixed colour make 23, although it was set twice; the new row therefore
    // has index 22.
    EXPECT_EQ(form->BackListBox->count(), 23);
    EXPECT_EQ(FromQString(form->BackListBox->item(22)->text()), "$00563412");
    EXPECT_EQ(Selected(*form->BackListBox), "$00563412");
    EXPECT_EQ(form->GetBackground(), mixed);
    EXPECT_EQ(SampleBackgroundPixel(*form->FontViewer), mixed);

    ClickItem(*form->BackListBox, "clNavy");
    EXPECT_EQ(form->GetBackground(), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(SampleBackgroundPixel(*form->FontViewer), QColor(0x00, 0x00, 0x80));

    // The names without a colour of their own stay chosen and show the page's default.
    for (const char* name : {"clDefault", "clNone"}) {
        // Going back to navy first means that the default colour seen afterwards must come from
        // the second click.
        ClickItem(*form->BackListBox, "clNavy");
        ClickItem(*form->BackListBox, name);
        // GetBackground gives the same colour for both names, so only the selected row tells them
        // apart.
        EXPECT_EQ(Selected(*form->BackListBox), name);
        EXPECT_EQ(form->GetBackground(), PageDefaultBackground()) << name;
        EXPECT_EQ(SampleBackgroundPixel(*form->FontViewer), PageDefaultBackground()) << name;
    }

    // Nothing chosen yet: the button face.
    TFontForm fresh(nullptr, kFonts);
    // No setter has been called on this form, unlike the one from the fixture.
    EXPECT_EQ(fresh.GetBackground(), QApplication::palette().color(QPalette::Button));
}

TEST_F(FontFormTest, ColorGridsChooseTextAndLinkColors)
{
    ClickCell(*form->FontColorGrid, 9); // red
    EXPECT_EQ(form->FontColor, QColor(Qt::red));
    EXPECT_EQ(form->FontViewer->DefFontColor(), QColor(Qt::red));
    // The two grids are independent: a choice in one leaves the other's colour as it was.
    EXPECT_EQ(form->LinkColor, QColor(0x66, 0x33, 0x00));

    ClickCell(*form->HotSpotColorGrid, 10); // lime
    // Qt::green is the full green 0x00, 0xFF, 0x00, the same colour that the list calls lime.
    EXPECT_EQ(form->LinkColor, QColor(Qt::green));
    EXPECT_EQ(form->FontViewer->DefHotSpotColor(), QColor(Qt::green));
    EXPECT_EQ(form->FontColor, QColor(Qt::red));

    // From the keyboard: a step right and Space choose the next cell.
    form->FontColorGrid->setFocus();
    // The arrow only moves the current cell from 9 to 10. The colour stays red until Space chooses
    // it.
    QTest::keyClick(form->FontColorGrid, Qt::Key_Right);
    EXPECT_EQ(form->FontColor, QColor(Qt::red));
    QTest::keyClick(form->FontColorGrid, Qt::Key_Space);
    EXPECT_EQ(form->FontColor, QColor(0x00, 0xFF, 0x00));
    // The grid draws no marker: a chosen cell looks as it did.
    TColorGrid grid;
    grid.resize(96, 64);
    const QImage plain = grid.grab().toImage();
    ClickCell(grid, 5);
    // The focus is taken away before the second picture, so a focus frame cannot account for a
    // difference.
    grid.clearFocus();
    EXPECT_EQ(grid.grab().toImage(), plain);
}

TEST_F(FontFormTest, SizesStayWithinSixToTwentyFour)
{
    EXPECT_EQ(form->FontSizeEdit->minimum(), 6);
    EXPECT_EQ(form->FontSizeEdit->maximum(), 24);
    form->SetFontSize(23);
    form->FontSizeEdit->setFocus();
    QTest::keyClick(form->FontSizeEdit, Qt::Key_Up);
    // The first step goes from 23 to 24 and this second one has to stop at the limit.
    QTest::keyClick(form->FontSizeEdit, Qt::Key_Up);
    EXPECT_EQ(form->FontSize, 24);
    EXPECT_EQ(form->FontViewer->DefFontSize(), 24);
    // The sample's text stands at that size: a line of 24 points is about 32 pixels high.
    const QString sample = form->FontViewer->PlainText();
    const int at = static_cast<int>(sample.indexOf(ToQString("Ссылка"_w)));
    // indexOf gives -1 when the text is absent, which is no position to ask a rectangle for.
    ASSERT_GE(at, 0);
    // 24 points at 96 dots per inch are 32 pixels; the limit of 30 leaves a little room for the
    // font's own metrics.
    EXPECT_GE(form->FontViewer->TextRect(at).height(), 30);

    struct RCase {
        const char* typed;
        int size;
    };
    // The digits arrive one at a time, so the box must accept 30 while it is being typed and
    // correct it later. Were the second digit refused, "3" would remain and end as 6 instead of
    // 24.
    for (const RCase& c : {RCase{"30", 24}, RCase{"3", 6}, RCase{"100", 24}, RCase{"0", 6}, RCase{"15", 15}}) {
        // Gives each row the same start, so a result cannot be left over from the row before.
        form->SetFontSize(12);
        // The spin box keeps its text in a child line edit, which is where the typing has to go.
        QLineEdit* edit = form->FontSizeEdit->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        form->FontSizeEdit->setFocus();
        // With the old text selected, the typed digits replace "12" instead of joining it.
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        // Tab ends the editing, and after that both the box and the form must hold the corrected
        // value.
        QTest::keyClick(form->FontSizeEdit, Qt::Key_Tab);
        EXPECT_EQ(form->FontSizeEdit->value(), c.size) << c.typed;
        EXPECT_EQ(form->FontSize, c.size) << c.typed;
    }
    // A size from the settings that the box cannot show is brought into range as well.
    form->SetFontSize(40);
    EXPECT_EQ(form->FontSize, 24);
    form->SetFontSize(1);
    EXPECT_EQ(form->FontSize, 6);
}

TEST_F(FontFormTest, ResetRestoresWhatTheWindowShowedWhenItOpened)
{
    ClickItem(*form->FontListBox, "Courier New");
    form->SetFontSize(20);
    ClickCell(*form->FontColorGrid, 12);
    ClickCell(*form->HotSpotColorGrid, 13);
    ClickItem(*form->BackListBox, "clTeal");
    // Leaves a mixed colour as the last choice, so the reset also has to move the selection from
    // an added row back to a named one.
    form->SetBackground(QColor(1, 2, 3));

    QTest::mouseClick(form->ResetButton, Qt::LeftButton);
    EXPECT_EQ(form->GetFontName(), "Times New Roman");
    EXPECT_EQ(form->FontViewer->DefFontName(), "Times New Roman");
    EXPECT_EQ(form->FontSize, 10);
    // The number in the box and the form's stored size are checked separately, since both have to
    // go back.
    EXPECT_EQ(form->FontSizeEdit->value(), 10);
    EXPECT_EQ(form->FontColor, QColor(Qt::black));
    EXPECT_EQ(form->LinkColor, QColor(0x66, 0x33, 0x00));
    EXPECT_EQ(Selected(*form->BackListBox), "clWhite");
    EXPECT_EQ(form->FontViewer->DefBackground(), QColor(Qt::white));
}

TEST(FontFormRun, OkHandsTheChoiceBackEnterTooEscapeKeepsTheValues)
{
    struct RCase {
        Qt::Key key; // Qt::Key_unknown: a click on OK
        bool accepted;
    };
    for (const RCase& c : {RCase{Qt::Key_unknown, true}, RCase{Qt::Key_Return, true}, RCase{Qt::Key_Escape, false}}) {
        std::string name = "Times New Roman";
        QColor color = Qt::black;
        int size = 8;
        QColor link = QColor(0x66, 0x33, 0x00);
        QColor background = Qt::white;
        bool seen = false;
        // RunFontForm does not return until the dialog closes, so the work on it is queued first
        // and runs inside the dialog's event loop. The locals captured by reference outlive it,
        // because the call blocks in the same scope.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TFontForm*>(QApplication::activeModalWidget());
            if (!form) return;
            // If no dialog came up, none of the checks in here would run; the ASSERT after the
            // call turns that into a failure.
            seen = true;
            EXPECT_EQ(form->FontSize, 8);
            // The changes are made before the dialog is closed in all three cases, so Escape has
            // something to discard.
            form->SetFontSize(16);
            ClickCell(*form->FontColorGrid, 4); // navy
            form->SetBackground(QColor(0xFF, 0xFF, 0xE0));
            if (c.key == Qt::Key_unknown) QTest::mouseClick(form->OKButton, Qt::LeftButton);
            else QTest::keyClick(form->FontSizeEdit, c.key);
            // Closes a dialog that ignored the click or key. Otherwise the modal loop would go on
            // and the test would hang.
            if (form->isVisible()) form->reject();
        });
        // The five values go in as the starting choice and are also where an accepted choice is
        // written back.
        const bool accepted = RunFontForm(nullptr, name, color, size, link, background);
        ASSERT_TRUE(seen);
        EXPECT_EQ(accepted, c.accepted);
        if (!c.accepted) {
            // After Escape the caller's variables still hold what was passed in, despite the
            // changes made in the dialog.
            EXPECT_EQ(size, 8);
            EXPECT_EQ(color, QColor(Qt::black));
            EXPECT_EQ(background, QColor(Qt::white));
            continue;
        }
        EXPECT_EQ(size, 16);
        EXPECT_EQ(color, QColor(0x00, 0x00, 0x80));
        // The link colour was not touched in the dialog and comes back as it went in.
        EXPECT_EQ(link, QColor(0x66, 0x33, 0x00));
        EXPECT_EQ(background, QColor(0xFF, 0xFF, 0xE0));
        // A name the machine lacks comes back as the one the form falls back to.
        const std::vector<std::string> fonts = TFontForm::ScreenFonts();
        // The form uses the machine's own fonts here, so the expected name depends on what is
        // installed.
        const bool listed = std::find(fonts.begin(), fonts.end(), "Times New Roman") != fonts.end();
        if (listed) EXPECT_EQ(name, "Times New Roman");
        else EXPECT_TRUE(name == "Arial" || name == "arial") << name;
    }
}
