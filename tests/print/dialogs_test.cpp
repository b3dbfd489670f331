/*
 * Drives the print status window, the go-to-page dialog and the preview's commands with synthetic
 * Qt input, then checks captions, page counts and control states. The fixtures extend PrintTest,
 * whose Load and PrintLayout supply the document a job lays out. A job reports its pages through
 * the recorder's OnPageEvent, which lets a test inspect or cancel the status window while the
 * layout is still on the stack. Modal dialogs block their caller, so their input is queued with a
 * zero timer before they open. Load has to come before Open, because the preview is built from
 * what the viewer holds at that moment.
 */
#include "print_fixture.h"

#include "common/test_env.h"

#include "data/qt_text.h"
#include "data/text.h"
#include "print/go_page_form.h"
#include "print/preview_form.h"
#include "print/print_status_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPrinter>
#include <QScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

// Gives its tests a five-section document and one recorder, which outlives the status windows made
// in the test bodies. A handler left on the recorder must therefore not capture something that
// dies earlier.
class StatusFormTest : public PrintTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before Load; a test that needs another document calls Load again
        // and replaces this one.
        PrintTest::SetUp();
        Load(SectionedHtml(5));
    }
    // Shared by the jobs of one test. A new job starts its count afresh: the cancel test below
    // runs four jobs on it and expects 2 pages after each, not 2, 4, 6 and 8.
    TMetaFilePrinter Recorder{TPrinterChoice::pcFallbackOnly};
};

TEST_F(StatusFormTest, AJobRunsInsideTheWindowAndShowsThePageInHand)
{
    TPrnStatusForm status;
    EXPECT_EQ(FromQString(status.windowTitle()), "Форматирование текста"_w);
    std::vector<std::string> labels;
    bool visible = true;
    RPrintSettings settings;
    // Runs inside FormatDocument as a page is reported, so it sees the window in the middle of the
    // job.
    Recorder.OnPageEvent = [&](TMetaFilePrinter&, int, bool&) {
        labels.push_back(FromQString(status.StatusLabel->text()));
        // Folded with &&, so a single page reported while the window is hidden or idle leaves the
        // flag false to the end.
        visible = visible && status.isVisible() && status.Running();
        // The picture is taken on the third page, and only when a folder for screenshots is set;
        // the test's outcome does not depend on it.
        if (const std::string shots = ShotsFolder(); !shots.empty() && labels.size() == 3)
            status.grab().save(QString::fromStdString(shots + "/status-window.png"));
    };
    // False means that the job ran to its end; a cancelled one returns true, as the next test
    // expects.
    EXPECT_FALSE(status.FormatDocument(PrintLayout(), Recorder, 1.0, settings));
    EXPECT_EQ(Recorder.PageCount(), 5);
    EXPECT_TRUE(visible);
    // The form hides itself when the job is over, without a call from the test.
    EXPECT_FALSE(status.isVisible());
    // Each new page starts after the one before it was reported.
    ASSERT_EQ(labels.size(), 5u);
    // The label lags one page behind the event: labels[1] was taken during page 2 and still names
    // page 1.
    EXPECT_EQ(labels[1], "Номер страницы 1"_w);
    EXPECT_EQ(labels[4], "Номер страницы 4"_w);
    // No event follows the last page, so its number can only be read from the form after the job.
    EXPECT_EQ(FromQString(status.StatusLabel->text()), "Номер страницы 5"_w);
}

TEST_F(StatusFormTest, AnyKeyOrTheButtonStopsAfterThePageInHand)
{
    struct RCase {
        const char* what;
        std::function<void(TPrnStatusForm&)> cancel;
    };
    // Keys go to the form itself and the click to its button; the four ways must end alike.
    const std::vector<RCase> cases = {
        {"Escape", [](TPrnStatusForm& s) { QTest::keyClick(&s, Qt::Key_Escape); }},
        {"a letter", [](TPrnStatusForm& s) { QTest::keyClick(&s, Qt::Key_Q); }},
        {"Enter", [](TPrnStatusForm& s) { QTest::keyClick(&s, Qt::Key_Return); }},
        {"the button", [](TPrnStatusForm& s) { QTest::mouseClick(s.SpeedButton1, Qt::LeftButton); }},
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each case, so the cancelled state of one cannot make the next pass.
        TPrnStatusForm status;
        // The reader acts while the second page is laid out.
        Recorder.OnPageEvent = [&](TMetaFilePrinter&, int page, bool&) {
            // The request arrives during page 2 of 5. That page is still finished, which gives the
            // count of 2 below instead of 1 or 5.
            if (page == 2) c.cancel(status);
        };
        EXPECT_TRUE(status.FormatDocument(PrintLayout(), Recorder, 1.0, {}));
        EXPECT_EQ(Recorder.PageCount(), 2);
        EXPECT_TRUE(status.Cancelled());
    }
    // The handler holds references to the loop's status and c, which no longer exist here.
    // Clearing it keeps the recorder from calling into them.
    Recorder.OnPageEvent = nullptr;
}

TEST_F(StatusFormTest, AJobWithoutPagesEndsAtOnceAsDone)
{
    // Replaces the five sections from SetUp with an empty document.
    Load("");
    TPrnStatusForm status;
    // Nothing to lay out counts as done, not as cancelled, hence false.
    EXPECT_FALSE(status.FormatDocument(PrintLayout(), Recorder, 1.0, {}));
    TPrnStatusForm printing;
    QPrinter* printer = nullptr;
    TMetaFilePrinter none(TPrinterChoice::pcPdfFile);
    // PrintDocument needs a QPrinter to draw on, and RefreshMetrics hands out the one that belongs
    // to this recorder.
    printer = none.RefreshMetrics();
    ASSERT_NE(printer, nullptr);
    // Pages 1 to 3 are asked of a recorder that has laid out none, so the job fails. Cancelled
    // stays false, which lets a caller tell failure from a reader's stop.
    EXPECT_EQ(printing.PrintDocument(none, *printer, 1, 3), TPrintResult::prFailed);
    EXPECT_FALSE(printing.Cancelled());
}

TEST(GoPageForm, EnterConfirmsTheTypedNumberAndLeavingTheFieldClampsIt)
{
    struct RCase {
        const char* typed;
        int value;
    };
    // Enter takes the number as typed, even outside the limits: 99 stays 99 with a maximum of 7.
    // Text that is no number gives 1, and spaces around the digits are ignored.
    const std::vector<RCase> cases = {{"3", 3}, {"0", 0}, {"99", 99}, {"-4", -4}, {"abc", 1}, {" 5 ", 5}};
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.typed);
        TGoPageForm form;
        form.PageNum->SetMaxValue(7);
        // The preset 2 is not the expected value of any case, so a field that ignored the typing
        // would be noticed.
        form.PageNum->SetValue(2);
        // Queued before exec, which does not return until the dialog closes; the timer fires in
        // the dialog's own event loop.
        QTimer::singleShot(0, &form, [&] {
            // With the preset selected, typing replaces it; otherwise the digits would be added to
            // the 2.
            form.PageNum->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(form.PageNum, QString::fromUtf8(c.typed));
            QTest::keyClick(form.PageNum, Qt::Key_Return);
        });
        EXPECT_EQ(form.exec(), QDialog::Accepted);
        EXPECT_EQ(form.PageNum->Value(), c.value);
    }
    TGoPageForm form;
    EXPECT_EQ(FromQString(form.windowTitle()), "Переход на страницу"_w);
    form.PageNum->SetMaxValue(7);
    form.show();
    if (const std::string shots = ShotsFolder(); !shots.empty())
        form.grab().save(QString::fromStdString(shots + "/go-page-window.png"));
    // 12 lies above the maximum of 7, so the focus event below has something to clamp.
    form.PageNum->SetValue(12);
    // Leaving the field clamps; the arrows stay within the limits.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Sent straight to the control, so the check does not depend on the desktop giving this window
    // the focus.
    QApplication::sendEvent(form.PageNum, &out);
    EXPECT_EQ(form.PageNum->Value(), 7);
    // One step up from 7 would be 8; the arrow stops at the maximum.
    form.PageNum->stepBy(1);
    EXPECT_EQ(form.PageNum->Value(), 7);
    form.PageNum->SetValue(1);
    // The lower limit is 1 although the test sets no minimum.
    form.PageNum->stepBy(-1);
    EXPECT_EQ(form.PageNum->Value(), 1);
    // Escape closes with Rejected, which tells the caller to leave the page as it is.
    QTimer::singleShot(0, &form, [&] { QTest::keyClick(form.PageNum, Qt::Key_Escape); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
}

class PreviewCommandsTest : public PrintTest {
protected:
    // Opens a preview of the document loaded last and hands it to the caller, who owns it. The
    // flag starts as true, so the check passes only if the constructor clears it.
    std::unique_ptr<TPreviewForm> Open()
    {
        bool failed = true;
        auto preview = std::make_unique<TPreviewForm>(nullptr, 0, 0, false, failed, Viewer);
        EXPECT_FALSE(failed);
        preview->show();
        // A fixed size gives the fit and wrapping checks a known width; the pending events then
        // bring the controls to it.
        preview->resize(800, 600);
        QApplication::processEvents();
        return preview;
    }
};

TEST_F(PreviewCommandsTest, GoToPageTakesTheNumberClampedToThePages)
{
    Load(SectionedHtml(5));
    auto preview = Open();
    struct RCase {
        const char* typed;
        int page;
    };
    // The reader counts from 1 and CurPage from 0: "3" leads to index 2. "12" is clamped to the
    // fifth page, index 4, while "0" and the unreadable "x" end on the first.
    for (const RCase& c : std::vector<RCase>{{"3", 2}, {"0", 0}, {"12", 4}, {"x", 0}}) {
        SCOPED_TRACE(c.typed);
        // The click below does not return while the dialog is open, so its input has to be queued
        // first.
        QTimer::singleShot(0, preview.get(), [&] {
            auto* form = qobject_cast<TGoPageForm*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves just this lambda, not the test.
            ASSERT_NE(form, nullptr);
            form->PageNum->findChild<QLineEdit*>()->selectAll();
            QTest::keyClicks(form->PageNum, QString::fromUtf8(c.typed));
            QTest::keyClick(form->PageNum, Qt::Key_Return);
        });
        QTest::mouseClick(preview->GoToPageBut, Qt::LeftButton);
        EXPECT_EQ(preview->CurPage(), c.page);
        EXPECT_EQ(FromQString(preview->PanelText(0)),
                  "Страница "_w + std::to_string(c.page + 1) + " из "_w + "5");
    }
}

TEST_F(PreviewCommandsTest, ThePrintZoomToolStepsWithinItsLimitsAndLaysTheDocumentOutAgain)
{
    Load(SectionedHtml(3) + SectionedHtml(0));
    auto preview = Open();
    QTest::mouseClick(preview->ZoomCursorPrintBut, Qt::LeftButton);
    // Enlarging stops at the first step past 3.
    int clicks = 0;
    // Twelve steps of 1.1 lead from 1 to about 3.14. The cap of 40 ends the loop if the clicks
    // have no effect.
    while (preview->PrintZoom() < 3.0f && clicks < 40) {
        QTest::mouseClick(preview->PB1, Qt::LeftButton, {}, QPoint(5, 5));
        ++clicks;
    }
    const float top = preview->PrintZoom();
    EXPECT_GE(top, 3.0f);
    // The last step began below 3, so it cannot land at 3.3 or beyond.
    EXPECT_LT(top, 3.0f * 1.1f);
    QTest::mouseClick(preview->PB1, Qt::LeftButton, {}, QPoint(5, 5));
    // A further click past the limit must change nothing.
    EXPECT_FLOAT_EQ(preview->PrintZoom(), top);
    EXPECT_EQ(FromQString(preview->PanelText(2)), " Масштаб печати: "_w + std::to_string(qRound(top * 100)) + "%");
    // Reducing stops at the first step below 0.05.
    clicks = 0;
    // The cap is higher here because the way from above 3 down to 0.05 takes more steps than the
    // way up from 1.
    while (preview->PrintZoom() > 0.05f && clicks < 80) {
        QTest::mouseClick(preview->PB1, Qt::RightButton, {}, QPoint(5, 5));
        ++clicks;
    }
    const float bottom = preview->PrintZoom();
    EXPECT_LE(bottom, 0.05f);
    QTest::mouseClick(preview->PB1, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FLOAT_EQ(preview->PrintZoom(), bottom);
    // The view zoom tool likewise between 0.1 and 20, grouping the thousands of its percentage.
    QTest::mouseClick(preview->ZoomCursorBut, Qt::LeftButton);
    clicks = 0;
    while (preview->ViewZoom() < 20 && clicks < 40) {
        QTest::mouseClick(preview->PB1, Qt::LeftButton, {}, QPoint(5, 5));
        ++clicks;
    }
    const double most = preview->ViewZoom();
    // A step enlarges by a quarter, so one begun below 20 stays under 25.
    EXPECT_LT(most, 20 * 1.25);
    QTest::mouseClick(preview->PB1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(preview->ViewZoom(), most);
    // At a zoom of 20 or more the percentage has at least four digits, which the split needs. For
    // example 2118 is shown as 2, a no-break space and 118.
    const std::string percent = std::to_string(qRound(most * 100));
    EXPECT_EQ(FromQString(preview->PanelText(1)), " Масштаб просмотра: "_w + percent.substr(0, percent.size() - 3) +
                                                      "\xA0" + percent.substr(percent.size() - 3) + "%");
    clicks = 0;
    while (preview->ViewZoom() > 0.1 && clicks < 80) {
        QTest::mouseClick(preview->PB1, Qt::RightButton, {}, QPoint(5, 5));
        ++clicks;
    }
    const double least = preview->ViewZoom();
    // The last step began above 0.1 and divides by 1.25, so it ends above 0.08.
    EXPECT_GT(least, 0.1 / 1.25);
    QTest::mouseClick(preview->PB1, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_DOUBLE_EQ(preview->ViewZoom(), least);

    // The start zoom comes back with its sheets.
    QTest::mouseClick(preview->RestoreStartPrintZoomBut, Qt::LeftButton);
    EXPECT_FLOAT_EQ(preview->PrintZoom(), 1.0f);
    // Laid out again at zoom 1, the document has its three pages back, whatever count the tiny
    // zoom had left.
    EXPECT_EQ(preview->PageCount(), 3);
}

TEST_F(PreviewCommandsTest, HintsCaptionsAndTheFitButtons)
{
    Load(SectionedHtml(2));
    auto preview = Open();
    EXPECT_EQ(FromQString(preview->windowTitle()), "Предварительный просмотр"_w);
    struct RHint {
        QWidget* control;
        std::string hint;
    };
    const std::vector<RHint> hints = {
        {preview->PrintBut, "Печать"_w},
        {preview->NextPageBut, "На следующую страницу"_w},
        {preview->ZoomBox, "Выбор масштаба отображения документа"_w},
        {preview->CloseBut, "Завершить просмотр"_w},
        {preview->PB1, "Просмотр страницы. Используйте правую/левую кнопку мыши для уменьшения/увеличения."_w},
    };
    // The Enter event is sent by hand, so no real pointer is needed. The panel shows the hint
    // after one space, the tooltip shows it bare.
    for (const RHint& h : hints) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(h.control, &enter);
        EXPECT_EQ(FromQString(preview->PanelText(3)), " " + h.hint);
        EXPECT_EQ(FromQString(h.control->toolTip()), h.hint);
    }

    // Fit width fills the scroll box's width less 20 pixels.
    QTest::mouseClick(preview->FitWidthBut, Qt::LeftButton);
    EXPECT_TRUE(preview->FitWidthBut->isChecked());
    EXPECT_FALSE(preview->FitPageBut->isChecked());
    EXPECT_EQ(preview->ZoomBox->currentIndex(), 1);
    // The tolerance of one pixel allows for rounding of the scaled sheet.
    EXPECT_NEAR(preview->PagePanel->width(), preview->ScrollBox->viewport()->width() - 20, 1);
    QTest::mouseClick(preview->FitPageBut, Qt::LeftButton);
    EXPECT_EQ(preview->ZoomBox->currentIndex(), 0);
    // Both dimensions are checked, since fitting a page makes one of them tight and leaves slack
    // in the other.
    EXPECT_LE(preview->PagePanel->height(), preview->ScrollBox->viewport()->height() - 20);
    EXPECT_LE(preview->PagePanel->width(), preview->ScrollBox->viewport()->width() - 20);

    // Captions under the buttons, and a window that keeps its larger minimum.
    preview->CapionsShow->trigger();
    // The toolbar is arranged again in the event loop, so positions read before this call could be
    // the old ones.
    QApplication::processEvents();
    EXPECT_EQ(preview->FirstPageBut->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // The buttons wrap into rows within the window's width.
    EXPECT_GT(preview->CloseBut->y(), preview->PrintBut->y());
    EXPECT_LE(preview->CloseBut->geometry().right(), preview->MainToolbar->width());
    EXPECT_EQ(FromQString(preview->PageOrientationBut->text()), "Ориентация листа"_w);
    EXPECT_EQ(preview->PageOrientationBut->width(), 125);
    EXPECT_EQ(FromQString(preview->FirstPageBut->text()), "Первая станица"_w);
    EXPECT_EQ(preview->minimumSize(), QSize(300, 600));
    // The bar takes the height of its rows.
    QApplication::processEvents();
    EXPECT_GE(preview->MainToolbar->height(), preview->CloseBut->geometry().bottom());
    if (const std::string shots = ShotsFolder(); !shots.empty())
        preview->grab().save(QString::fromStdString(shots + "/preview-captions.png"));
    preview->CapionsShow->trigger();
    QApplication::processEvents();
    EXPECT_EQ(preview->FirstPageBut->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // Without captions the first and last of these buttons share one row again at this window
    // width.
    EXPECT_EQ(preview->CloseBut->y(), preview->PrintBut->y());
    EXPECT_EQ(preview->FirstPageBut->size(), QSize(23, 22));
    EXPECT_EQ(preview->minimumSize(), QSize(250, 300));
}

TEST_F(PreviewCommandsTest, OrientationAndBackgroundsLayThePagesOutAgain)
{
    // The padding makes the coloured cell large enough to be counted in pixels on a scaled sheet.
    Load("<table bgcolor='#ff0000' cellpadding='30'><tr><td>"_w + SectionMark(1) + "</td></tr></table>");
    auto preview = Open();
    // Counts the strongly red pixels of the sheet as it is painted now, so it has to be called
    // again after each change.
    auto redInk = [&] {
        const QImage sheet = preview->PB1->grab().toImage();
        int red = 0;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x) {
                const QColor c(sheet.pixel(x, y));
                // The comparison adds 1 or 0. The bounds are loose enough to take in reds blended
                // by scaling.
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    EXPECT_GT(redInk(), 50);
    // The action is a toggle: the first trigger removes the backgrounds and the second brings them
    // back.
    preview->PrintBackground->trigger();
    EXPECT_EQ(redInk(), 0);
    preview->PrintBackground->trigger();
    EXPECT_GT(redInk(), 50);

    const QSize portrait = preview->PagePanel->size();
    EXPECT_GT(portrait.height(), portrait.width());
    // The same button turns the sheet and turns it back, and its checked state follows the
    // landscape orientation.
    QTest::mouseClick(preview->PageOrientationBut, Qt::LeftButton);
    EXPECT_EQ(preview->Printer()->PageOrientation(), TPageOrientation::poLandscape);
    EXPECT_TRUE(preview->PageOrientationBut->isChecked());
    EXPECT_GT(preview->PagePanel->width(), preview->PagePanel->height());
    QTest::mouseClick(preview->PageOrientationBut, Qt::LeftButton);
    EXPECT_EQ(preview->Printer()->PageOrientation(), TPageOrientation::poPortrait);
}

} // namespace
