/*
 * Opens the print preview on real documents and follows it from the first layout through paging,
 * zooming and fitting to the finished PDF, which is read back page by page. The fixture's Open
 * builds the form, which lays the document out and reports through Failed whether it can be shown.
 * PrintTest stands in for the surroundings: Installed and Unreachable describe the printer,
 * ChoosePdf answers the print dialog, OnNextStatusWindow acts on the next job and Warnings
 * collects messages. These have to be set before the click or constructor that starts the job,
 * since that call returns only when the job is over. Tests that watch modal windows poll for them
 * with a timer instead.
 */
#include "print_fixture.h"
#include "common/component_stubs.h"
#include "common/scoped_hook.h"

#include "common/test_env.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "print/preview_form.h"
#include "platform/instance_bus.h"
#include "print/print_status_form.h"
#include "viewer/test_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <filesystem>
#include <memory>
#include <regex>

namespace {

// Adds to PrintTest a way to open previews and keeps the outcome of the latest opening in Failed.
class PreviewTest : public PrintTest {
protected:
    // A preview of the viewer's document, shown (not modally) when it did not fail.
    std::unique_ptr<TPreviewForm> Open(bool fit = false, int width = 0, int height = 0, IMainWindow* window = nullptr)
    {
        // Set to true before each opening, so an earlier success cannot hide a constructor that
        // never clears it.
        Failed = true;
        // The constructor takes the height before the width, the reverse of this helper's own
        // parameters. Swapping them would turn a wide picture into a tall one for the fit.
        auto preview = std::make_unique<TPreviewForm>(nullptr, height, width, fit, Failed, Viewer, window);
        if (!Failed) {
            preview->show();
            QApplication::processEvents();
        }
        // Returned even after a failure, hidden, so that callers can check that it was not shown.
        return preview;
    }

    static std::string Panel(const TPreviewForm& preview, int panel) { return FromQString(preview.PanelText(panel)); }

    void Shot(TPreviewForm& preview, const char* name)
    {
        QApplication::processEvents();
        // The window is painted into an image even when no folder is set, so the drawing code runs
        // in each call.
        const QImage image = preview.grab().toImage();
        if (const std::string shots = ShotsFolder(); !shots.empty())
            image.save(QString::fromStdString(shots + "/" + name));
    }

    bool Failed = true;
};

TEST_F(PreviewTest, ADocumentCutShortBeforeItsFirstPageShowsPageOneOfNone)
{
    Load(SectionedHtml(3));
    auto preview = Open();
    ASSERT_FALSE(Failed);
    ASSERT_EQ(preview->PageCount(), 3);
    // A key in the status window before the layout begins leaves no page at all.
    OnNextStatusWindow([](QWidget& status) { QTest::keyClick(&status, Qt::Key_Space); });
    // The click returns after the new layout has ended, here cut short by the key from the hook.
    QTest::mouseClick(preview->PageOrientationBut, Qt::LeftButton);
    EXPECT_EQ(preview->PageCount(), 0);
    // The panel shows CurPage plus one, and CurPage stays 0 without pages, hence page 1 of 0.
    EXPECT_EQ(Panel(*preview, 0), "Страница 1 из 0"_w);
    EXPECT_EQ(preview->CurPage(), 0);
    // With no page to go to, the five navigation buttons must be off.
    for (QToolButton* button : {preview->FirstPageBut, preview->PrevPageBut, preview->NextPageBut,
                                preview->LastPageBut, preview->GoToPageBut})
        EXPECT_FALSE(button->isEnabled());
    // The page keys and a relayout keep to existing pages.
    for (int key : {Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home})
        QTest::keyClick(preview->ScrollBox, Qt::Key(key));
    // A layout that is not interrupted brings the three pages back, so the cancelled one left the
    // form usable.
    QTest::mouseClick(preview->RestoreStartPrintZoomBut, Qt::LeftButton);
    EXPECT_EQ(preview->PageCount(), 3);
    EXPECT_EQ(preview->CurPage(), 0);
    OnNextStatusWindow([](QWidget& status) { QTest::keyClick(&status, Qt::Key_A); });
    QTest::mouseClick(preview->PageOrientationBut, Qt::LeftButton);
    EXPECT_EQ(Panel(*preview, 0), "Страница 1 из 0"_w);
    // Painting a sheet that has no page behind it must pass without reading one.
    preview->PB1->repaint();
}

TEST_F(PreviewTest, PagesAreSteppedByButtonsAndKeysAndOnePageAllowsOneSheet)
{
    Load(SectionedHtml(5));
    auto preview = Open();
    ASSERT_EQ(preview->PageCount(), 5);
    EXPECT_EQ(Panel(*preview, 0), "Страница 1 из 5"_w);
    // One action and the index of the page it should leave in view.
    struct RStep {
        std::function<void()> act;
        int page;
    };
    // The steps build on each other, so their order matters: 0, 1, 2, then End to 4, where another
    // PageDown stays. Some keys go to the zoom box, which must pass them on instead of changing
    // its own row.
    const std::vector<RStep> steps = {
        {[&] { QTest::keyClick(preview->ScrollBox, Qt::Key_PageUp); }, 0},
        {[&] { QTest::keyClick(preview->ScrollBox, Qt::Key_PageDown); }, 1},
        {[&] { QTest::mouseClick(preview->NextPageBut, Qt::LeftButton); }, 2},
        {[&] { QTest::keyClick(preview->ZoomBox, Qt::Key_End); }, 4},
        {[&] { QTest::keyClick(preview->ScrollBox, Qt::Key_PageDown); }, 4},
        {[&] { QTest::mouseClick(preview->PrevPageBut, Qt::LeftButton); }, 3},
        {[&] { QTest::mouseClick(preview->FirstPageBut, Qt::LeftButton); }, 0},
        {[&] { QTest::mouseClick(preview->LastPageBut, Qt::LeftButton); }, 4},
        {[&] { QTest::keyClick(preview->ScrollBox, Qt::Key_Home); }, 0},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(preview->CurPage(), steps[i].page) << "step " << i;
        // Next is on up to index 3 and Previous from index 1, so at either end the button that
        // leads outwards is off.
        EXPECT_EQ(preview->NextPageBut->isEnabled(), steps[i].page < 4) << "step " << i;
        EXPECT_EQ(preview->PrevPageBut->isEnabled(), steps[i].page > 0) << "step " << i;
    }
    EXPECT_TRUE(preview->TwoPageBut->isEnabled());

    Load(SectionedHtml(1));
    auto single = Open();
    ASSERT_EQ(single->PageCount(), 1);
    // A second sheet would have nothing to show, so the choice of two sheets is off and one sheet
    // stays selected.
    EXPECT_FALSE(single->TwoPageBut->isEnabled());
    EXPECT_FALSE(single->TwoPageBut->isChecked());
    EXPECT_TRUE(single->OnePageBut->isChecked());
    EXPECT_FALSE(single->GoToPageBut->isEnabled());
    EXPECT_FALSE(single->PagePanel2->isVisible());
}

TEST_F(PreviewTest, AWidePictureTurnsTheSheetAndATallOneIsShrunkToOneSheet)
{
    // The picture stands in the page at its own size, as the viewer shows one.
    const std::string folder = MakeTestFolder("picture-page");
    // Writes the picture beside an imagined page.htm and loads the markup under that path, so the
    // relative name shot.png resolves. A later call overwrites the picture.
    auto picturePage = [&](int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(QString::fromStdString(folder + "/shot.png")));
        Viewer.LoadFromString("<p>Picture</p><img src=\"shot.png\">", NativeToWin(folder + "/page.htm"));
    };
    // Measures the printable area at zoom 1 before the sheet is turned; the pictures are sized
    // from it so that they suit whatever sheet is in use.
    TMetaFilePrinter probe(TPrinterChoice::pcPdfFile);
    const RPrintableSize portrait = GetPrintableSize(probe, 1.0);

    // 300 wider than the upright sheet allows but only half as high as that sheet is wide, so
    // turning the sheet is the better fit.
    picturePage(portrait.Width + 300, portrait.Width / 2);
    auto wide = Open(true, portrait.Width + 300, portrait.Width / 2);
    ASSERT_FALSE(Failed);
    EXPECT_EQ(wide->Printer()->PageOrientation(), TPageOrientation::poLandscape);
    EXPECT_TRUE(wide->PageOrientationBut->isChecked());
    EXPECT_LE(wide->StartPrintZoom(), 1.0); // it fits the turned sheet as it stands
    EXPECT_EQ(wide->PageCount(), 1);
    Shot(*wide, "preview-wide-picture.png");

    // Fitted to the printable height exactly, the caption above it pushes it onto a second sheet.
    const int height = 2 * portrait.Height;
    picturePage(portrait.Width / 2, height);
    auto tall = Open(true, portrait.Width / 2, height);
    ASSERT_FALSE(Failed);
    EXPECT_EQ(tall->Printer()->PageOrientation(), TPageOrientation::poPortrait);
    // The height is twice the printable one, so a fit of the picture alone would be 0.5.
    const double fitted = double(portrait.Height) / height;
    // The bound of 0.004 asks for at least one whole step of 0.005 and leaves room for float
    // rounding.
    EXPECT_LT(tall->StartPrintZoom(), fitted - 0.004);
    // The distance from the plain fit must be a whole number of steps: 0.47 against 0.5, for
    // example, would be 6.
    const double steps = (fitted - tall->StartPrintZoom()) / 0.005;
    EXPECT_NEAR(steps, std::round(steps), 0.01) << "not shrunk in steps of 0.005";
    EXPECT_EQ(tall->PageCount(), 1);
    // A layout just one step larger must spill onto a second sheet, which shows that the shrinking
    // stopped at the first zoom that fits.
    TMetaFilePrinter check(TPrinterChoice::pcPdfFile);
    EXPECT_EQ(PrintPreview(PrintLayout(), check, tall->StartPrintZoom() + 0.005), 2)
        << "shrunk further than one sheet needs";

    // A fit of a size of nothing keeps zoom 1 and the page as it is.
    Load(SectionedHtml(3));
    // A negative or zero value in either dimension is enough to skip the fit, even when the other
    // one is usable.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{-400, 300}, {300, -2}, {0, 500}}) {
        auto none = Open(true, w, h);
        ASSERT_FALSE(Failed);
        EXPECT_FLOAT_EQ(none->StartPrintZoom(), 1.0f);
        EXPECT_EQ(none->PageCount(), 3);
        EXPECT_EQ(none->Printer()->PageOrientation(), TPageOrientation::poPortrait);
    }
}

TEST_F(PreviewTest, PagesTwoToThreeOfFivePrintToAPdfOfTwoPages)
{
    Load(SectionedHtml(5));
    auto preview = Open();
    ASSERT_EQ(preview->PageCount(), 5);
    const std::string folder = MakeTestFolder("print-range");
    const std::string file = folder + "/range.pdf";
    // Answers the coming print dialog with this file and the pages 2 to 3.
    ChoosePdf(file, 2, 3);
    // Ctrl+P takes the same path as the print button; the count of dialogs shows that it asked
    // exactly once.
    QTest::keyClick(preview->ScrollBox, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Dialogs, 1);
    EXPECT_TRUE(Warnings.empty());
    ASSERT_EQ(PdfPageCount(file), 2);
    // Page 1 of the file holds section 2 and bears the number 2: a range keeps the numbers of the
    // whole document instead of starting again at 1.
    for (int page : {1, 2}) {
        const std::string text = PdfPageText(file, page);
        // The mark is converted because the text taken from the PDF is compared as UTF-8.
        EXPECT_NE(text.find(Cp1251ToUtf8(SectionMark(page + 1))), std::string::npos) << text;
        EXPECT_NE(text.find("Страница " + std::to_string(page + 1)), std::string::npos) << text;
    }
    EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{"range.pdf"}));
    EXPECT_EQ(preview->PageCount(), 5) << "printing changed the preview's pages";

    // Cancelled after the page in hand: the earlier file stays as it was and nothing else is left.
    WriteNativeFile(file, "earlier");
    ChoosePdf(file);
    // The key is posted, not sent, so it waits in the queue until the running job handles events.
    // The job has then begun and is stopped from within.
    OnNextStatusWindow([](QWidget& status) {
        QCoreApplication::postEvent(&status, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_EQ(ReadNativeFile(file), "earlier");
    // The folder holds the one file, so a cancelled job leaves no partial output beside it.
    EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{"range.pdf"}));
    EXPECT_TRUE(Warnings.empty());

    // Closing the status window by its frame stops the job after the page in hand, and the
    // window stays until the job has stopped.
    bool hiddenWhileRunning = false;
    // The hook replaces the one above. The file chosen earlier still applies, so a job that ran to
    // its end would overwrite it.
    OnNextStatusWindow([&](QWidget& status) {
        QCoreApplication::postEvent(&status, new QCloseEvent);
        // The hook passes a plain QWidget; the cast relies on the print job's status window being
        // this form.
        auto* form = static_cast<TPrnStatusForm*>(&status);
        // Running is asked at the moment the dialog finishes. The flag keeps a true once seen, so
        // a window that closed before its job is caught.
        QObject::connect(form, &QDialog::finished, form, [&, form] { hiddenWhileRunning = hiddenWhileRunning || form->Running(); });
    });
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_FALSE(hiddenWhileRunning);
    EXPECT_EQ(ReadNativeFile(file), "earlier");
    EXPECT_EQ(FolderFiles(folder), (std::vector<std::string>{"range.pdf"}));
    EXPECT_TRUE(preview->isVisible());

    // A file that cannot be written is a printer that is not there.
    ChoosePdf(folder + "/missing/range.pdf");
    // The folder in this path was not created, so the file cannot be opened for writing. The
    // preview must warn once and stay open with its pages.
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_EQ(Warnings, (std::vector<std::string>{"Принтер не доступен!"_w}));
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->PageCount(), 5);
}

TEST_F(PreviewTest, APageListTypedInTheDialogPrintsEachOfItsPagesOnce)
{
    Load(SectionedHtml(5));
    auto preview = Open();
    ASSERT_EQ(preview->PageCount(), 5);
    const std::string folder = MakeTestFolder("print-list");
    struct RCase {
        const char* list;
        // The sections expected in the file, in its page order; their number is also the expected
        // page count.
        std::vector<int> sections;
    };
    const std::vector<RCase> cases = {{"2,5", {2, 5}}, {"1-2,4", {1, 2, 4}}, {"3", {3}}};
    // The cases write to the same file one after another, so the page count also shows that a
    // later job replaces the earlier output.
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string file = folder + "/list.pdf";
        ChoosePdfPages(file, c.list);
        QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
        ASSERT_EQ(PdfPageCount(file), int(c.sections.size()));
        for (std::size_t page = 0; page < c.sections.size(); ++page) {
            // The file's pages follow one another without gaps: for the list 2,5 its page 2 holds
            // section 5.
            const std::string text = PdfPageText(file, int(page) + 1);
            EXPECT_NE(text.find(Cp1251ToUtf8(SectionMark(c.sections[page]))), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(Warnings.empty());
}

TEST_F(PreviewTest, NoPrinterOrAnUnreachableOneFailsWithItsMessage)
{
    Load(SectionedHtml(2));
    // Notes the layout number of each dialog asked for. The list belongs to the test, and the
    // dialog merely points at it.
    struct RShownDialog : TDialogStub {
        std::vector<int>* shown;
        void ShowDialog(int layout, const std::string&) override { shown->push_back(layout); }
    };
    struct RCase {
        bool installed, unreachable, dialog;
        std::string warning;
        int layout;
    };
    // Without a dialog component the failure comes as a warning text; with one, it goes there as
    // layout 2 for no printer or 3 for an unreachable one.
    const std::vector<RCase> cases = {
        {false, false, false, "Не найдено установленных принтеров!"_w, 0},
        {true, true, false, "Принтер, установленный по умолчанию, сейчас не доступен!"_w, 0},
        {false, false, true, {}, 2},
        {true, true, true, {}, 3},
    };
    for (const RCase& c : cases) {
        Installed = c.installed;
        Unreachable = c.unreachable;
        Warnings.clear();
        TTestWindow window;
        std::vector<int> shown;
        if (c.dialog) {
            // The pointer is set before the dialog moves into the window, which owns it from then
            // on.
            auto dialog = std::make_unique<RShownDialog>();
            dialog->shown = &shown;
            window.Components.Dialog = std::move(dialog);
        }
        auto preview = Open(false, 0, 0, &window);
        EXPECT_TRUE(Failed);
        EXPECT_FALSE(preview->isVisible());
        // Exactly one of the two channels is used, so the reader is not told twice.
        EXPECT_EQ(Warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
        EXPECT_EQ(shown, c.layout ? std::vector<int>{c.layout} : std::vector<int>{});
        // The failing constructor must not leave its override cursor on the application.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    // Cancelling the first layout fails too.
    Installed = true;
    Unreachable = false;
    OnNextStatusWindow([](QWidget& status) { QTest::keyClick(&status, Qt::Key_Escape); });
    // The returned form is dropped at once; only Failed matters here.
    Open();
    EXPECT_TRUE(Failed);
}

TEST_F(PreviewTest, WithoutASystemPrinterThePreviewOpensAndPrintsToAPdfFile)
{
    // The machine's own printers; where there are none, a PDF file is the printer.
    const TScopedHook systemPrinters(SetPrinterSource, RPrinterSource{});
    // Asked after the machine's real printers were put back, since the fixture's own answer would
    // say nothing about them.
    const bool none = !TMetaFilePrinter::SystemPrinterAvailable();
    Load(SectionedHtml(3));
    auto preview = Open();
    ASSERT_FALSE(Failed);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->PageCount(), 3);
    const std::string folder = MakeTestFolder("no-printer");
    ChoosePdf(folder + "/chosen.pdf");
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(PdfPageCount(folder + "/chosen.pdf"), 3);
    // The part above holds on any machine; the part below needs one without printers, where the
    // system dialog falls back to the file.
    if (!none) GTEST_SKIP() << "a printer is installed: the system's dialog would print on it";

    // The system's print dialog offers the PDF file, and its print button writes it.
    const TScopedHook systemDialog(SetPrintDialogRunner, TPrintDialogRunner{});
    const std::string file = folder + "/dialog.pdf";
    bool offered = false;
    QTimer poll;
    poll.setInterval(10);
    // The dialog opens inside the click below, so it is caught from a timer that keeps asking for
    // the active modal window.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // Another modal window or none may be up at this tick; the timer then tries again.
        if (!dialog) return;
        poll.stop();
        // The field is found by its object name inside Qt's own print dialog, so this lookup
        // depends on how Qt builds that dialog.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        // Read before the name is changed, so it tells what the dialog offered by itself.
        offered = name && name->isEnabled() && dialog->printer()->outputFormat() == QPrinter::PdfFormat;
        if (name) name->setText(QString::fromStdString(file));
        dialog->accept();
    });
    poll.start();
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(Warnings.empty());
    EXPECT_EQ(PdfPageCount(file), 3);
}

TEST_F(PreviewTest, TheToolsSetTheirCursorsAndClosingGivesTheCursorBack)
{
    Load(SectionedHtml(4));
    auto preview = Open();
    ASSERT_FALSE(Failed);
    preview->resize(800, 600);
    QApplication::processEvents();
    Shot(*preview, "preview-fit-page.png");
    if (const std::string shots = ShotsFolder(); !shots.empty()) {
        QImage cursors(3 * 40, 40, QImage::Format_ARGB32);
        cursors.fill(Qt::lightGray);
        QPainter painter(&cursors);
        // The difference from crZoom places each cursor in its own cell of 40 pixels, which needs
        // the three numbers to follow one another.
        for (int number : {crZoom, crZoomIn, crZoomOut})
            painter.drawPixmap((number - crZoom) * 40 + 4, 4, PreviewCursor(number).pixmap());
        painter.end();
        cursors.save(QString::fromStdString(shots + "/preview-zoom-cursors.png"));
    }
    EXPECT_TRUE(preview->FitPageBut->isChecked());
    EXPECT_EQ(preview->ScreenCursor(), crPreviewDefault);

    // The view zoom tool: a left click enlarges by a quarter and takes the manual row.
    const double before = preview->ViewZoom();
    QTest::mouseClick(preview->ZoomCursorBut, Qt::LeftButton);
    EXPECT_EQ(preview->ScreenCursor(), crZoom);
    // Press and release are sent apart because the enlarging cursor shows only while the button is
    // down.
    QTest::mousePress(preview->PB1, Qt::LeftButton, {}, preview->PB1->rect().center());
    EXPECT_EQ(preview->ScreenCursor(), crZoomIn);
    QTest::mouseRelease(preview->PB1, Qt::LeftButton, {}, preview->PB1->rect().center());
    EXPECT_NEAR(preview->ViewZoom(), before * 1.25, 1e-9);
    EXPECT_EQ(preview->ZoomBox->currentIndex(), 2);
    EXPECT_FALSE(preview->FitPageBut->isChecked());

    // 200 % and the hand tool: a drag moves the sheet under the pointer.
    preview->ZoomBox->setCurrentIndex(9);
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the test emits it.
    emit preview->ZoomBox->activated(9);
    QApplication::processEvents();
    EXPECT_NEAR(preview->ViewZoom(), 2.0, 1e-9);
    EXPECT_EQ(Panel(*preview, 1), " Масштаб просмотра: 200%"_w);
    QTest::mouseClick(preview->HandCursorBut, Qt::LeftButton);
    EXPECT_EQ(preview->ScreenCursor(), crHandOpened);
    QScrollBar* vertical = preview->ScrollBox->verticalScrollBar();
    QScrollBar* horizontal = preview->ScrollBox->horizontalScrollBar();
    ASSERT_TRUE(vertical->isVisible());
    // Both bars start at 0, so the values after the drag equal the distance moved.
    vertical->setValue(0);
    horizontal->setValue(0);
    QTest::mousePress(preview->PB1, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(preview->ScreenCursor(), crHandClosed);
    // Built by hand to carry the left button as held, which makes the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(260, 180), preview->PB1->mapToGlobal(QPointF(260, 180)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(preview->PB1, &move);
    // From (300, 300) to (260, 180) the pointer goes 40 left and 120 up, and the bars advance by
    // the same amounts.
    EXPECT_EQ(vertical->value(), 120);
    EXPECT_EQ(horizontal->value(), 40);
    Shot(*preview, "preview-200-hand.png");
    // The arrow keys move the scroll bars by 10 pixels.
    QTest::keyClick(preview->ZoomBox, Qt::Key_Down);
    QTest::keyClick(preview->ZoomBox, Qt::Key_Right);
    EXPECT_EQ(vertical->value(), 130);
    EXPECT_EQ(horizontal->value(), 50);
    // The arrows went to the scroll bars although the zoom box received them; its row must not
    // change.
    EXPECT_EQ(preview->ZoomBox->currentIndex(), 9);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // The button is still down after the arrow keys, so the closed hand stays until the release
    // below.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(preview->PB1, Qt::LeftButton, {}, QPoint(260, 180));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
    // Over the frame of the sheets the pointer is the ordinary one; back on a sheet, the tool's.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(preview->StatusBar, &enter);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QTest::mouseMove(preview->PB1, QPoint(200, 200));
    // A move without buttons, to bring back the tool's cursor after the status bar had dropped it.
    QMouseEvent hover(QEvent::MouseMove, QPointF(200, 200), preview->PB1->mapToGlobal(QPointF(200, 200)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(preview->PB1, &hover);
    EXPECT_EQ(preview->ScreenCursor(), crHandOpened);

    // Two sheets side by side, at the zoom last applied.
    preview->ZoomBox->setCurrentIndex(3);
    emit preview->ZoomBox->activated(3);
    QTest::mouseClick(preview->TwoPageBut, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(preview->PagePanel2->isVisible());
    EXPECT_FALSE(preview->OnePageBut->isChecked());
    // The second sheet stands 20 pixels to the right of the first.
    EXPECT_EQ(preview->PagePanel2->x(), preview->PagePanel->x() + preview->PagePanel->width() + 20);
    Shot(*preview, "preview-two-sheets.png");
    // The second sheet shows the page after the first: its section mark inks the sheet.
    const QImage sheet = preview->PB2->grab().toImage();
    // Counts pixels darker than near-white; a blank sheet would stay below the bound.
    int ink = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) ink += qGray(sheet.pixel(x, y)) < 230;
    EXPECT_GT(ink, 20);

    // Escape closes the window while a tool is active, so the override cursor has to be removed on
    // the way out.
    QTest::keyClick(preview->ScrollBox, Qt::Key_Escape);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PreviewTest, TheRunnerShowsThePreviewMaximisedAndModalOverItsWindow)
{
    TTestWindow window;
    window.Window.show();
    Load(SectionedHtml(2));
    bool seen = false;
    // The first layout runs in a modal window of its own; the preview comes after it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null for the status window of the first layout, so the poll goes on until
        // the preview itself is modal.
        auto* preview = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
        if (!preview) return;
        // Stopped before the checks, so they run once even if the key below handles events.
        poll.stop();
        seen = true;
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(preview->parentWidget(), &window.Window);
        EXPECT_EQ(Panel(*preview, 0), "Страница 1 из 2"_w);
        EXPECT_NE(Panel(*preview, 3), "Подсказки"_w);
        // Closes the preview, without which RunPrintPreview would not return.
        QTest::keyClick(preview->ScrollBox, Qt::Key_Escape);
    });
    poll.start();
    // Blocks until the preview is closed and returns true because it was shown; seen proves that
    // the checks in the timer ran.
    EXPECT_TRUE(RunPrintPreview(&window, Viewer, false, 0, 0));
    EXPECT_TRUE(seen);
    // Without a printer nothing is shown.
    Installed = false;
    EXPECT_FALSE(RunPrintPreview(&window, Viewer, false, 0, 0));
    EXPECT_EQ(Warnings, (std::vector<std::string>{"Не найдено установленных принтеров!"_w}));
}

TEST_F(PreviewTest, TheDemosWiringDiagramPrintsOnOneLandscapeSheet)
{
    OpenDemoManual(DEMO_RUN_DIR);
    Viewer.LoadFromFile(ExeDir + "html\\Electrics\\scheme.bmp");
    const QSize size = Viewer.LastPictureSize();
    // The turn to landscape proves something only for a picture wider than it is high, so the test
    // stops if that does not hold.
    ASSERT_GT(size.width(), size.height());
    // The fit works from the picture's own size, as the viewer reports it after loading.
    auto preview = Open(true, size.width(), size.height());
    ASSERT_FALSE(Failed);
    EXPECT_EQ(preview->Printer()->PageOrientation(), TPageOrientation::poLandscape);
    EXPECT_EQ(preview->PageCount(), 1);
    Shot(*preview, "preview-wiring-diagram.png");
    const std::string file = MakeTestFolder("diagram") + "/scheme.pdf";
    ChoosePdf(file);
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    EXPECT_EQ(PdfPageCount(file), 1);
}

TEST_F(PreviewTest, TheWiringDiagramViewerHearsOfThePreview)
{
    // Keeps the message number and both parameters in the order they arrive.
    struct RReceiver : TBusReceiver {
        std::vector<std::array<std::uint64_t, 3>> messages;
        void OnUserMessage(unsigned msg, std::uint64_t wParam, std::uint64_t lParam) override
        {
            messages.push_back({msg, wParam, lParam});
        }
    } receiver;
    QWidget diagram;
    diagram.setWindowTitle(ToQString("Электросхема"_w));
    diagram.show();
    // Registered before the preview opens, so that the message finds its receiver.
    RegisterWindow(&diagram, &receiver);
    Load(SectionedHtml(1));
    auto preview = Open();
    QApplication::processEvents();
    // Taken off the bus before the assertions, since a failed ASSERT would leave the test while
    // the bus still pointed at these locals.
    UnregisterWindow(&diagram);
    ASSERT_EQ(receiver.messages.size(), 1u);
    EXPECT_EQ(receiver.messages[0][0], kWmUser + 666);
    EXPECT_EQ(receiver.messages[0][1], WindowHandleOf(preview.get()));
    // Checked on its own, as the comparison above would also hold if both handles were 0.
    EXPECT_NE(receiver.messages[0][1], 0u);
    EXPECT_EQ(receiver.messages[0][2], 0u);
}

TEST_F(PreviewTest, HelpAsksForItsTopic)
{
    // Records the topics asked for in a list that belongs to the test.
    struct RStandard : TStandardStub {
        std::vector<std::string>* topics;
        void ShowHelpTopic(const std::string& topic) override { topics->push_back(topic); }
    };
    TTestWindow window;
    std::vector<std::string> topics;
    auto standard = std::make_unique<RStandard>();
    standard->topics = &topics;
    window.Components.Standard = std::move(standard);
    Load(SectionedHtml(2));
    auto preview = Open(false, 0, 0, &window);
    // F1 is pressed in the zoom box and the button is clicked; both must ask for the same topic,
    // hence two equal entries.
    QTest::keyClick(preview->ZoomBox, Qt::Key_F1);
    QTest::mouseClick(preview->HelpBut, Qt::LeftButton);
    EXPECT_EQ(topics, (std::vector<std::string>{"Topic18", "Topic18"}));
}

TEST_F(PreviewTest, TheDemosLongestPagePrintsEveryPageWithItsNumber)
{
    OpenDemoManual(DEMO_RUN_DIR);
    // The longest page is the one that takes the most sheets.
    std::string longest;
    int most = 0;
    const QString html = QStringLiteral(DEMO_RUN_DIR) + QStringLiteral("/html");
    for (QDirIterator it(html, {QStringLiteral("*.htm")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        std::string page = QDir(html).relativeFilePath(it.next()).toStdString();
        // The page is loaded by a path with backslashes, like the rest of the string it is joined
        // to, while Qt returns forward slashes.
        std::replace(page.begin(), page.end(), '/', '\\');
        Viewer.LoadFromFile(ExeDir + "html\\" + page);
        TMetaFilePrinter recorder(TPrinterChoice::pcFallbackOnly);
        // A fresh recorder counts the sheets at zoom 1. The strict comparison keeps the first of
        // several equally long pages.
        if (const int pages = PrintPreview(PrintLayout(), recorder, 1.0); pages > most) {
            most = pages;
            longest = page;
        }
    }
    ASSERT_FALSE(longest.empty());
    // The search left its last page in the viewer, so the longest one is loaded again.
    Viewer.LoadFromFile(ExeDir + "html\\" + longest);
    auto preview = Open();
    ASSERT_FALSE(Failed);
    // The print zoom tool enlarges the print until it takes a few sheets.
    QTest::mouseClick(preview->ZoomCursorPrintBut, Qt::LeftButton);
    // Ends at four sheets or at the zoom limit of 3, whichever comes first.
    while (preview->PageCount() < 4 && preview->PrintZoom() < 3.0) {
        const float before = preview->PrintZoom();
        QTest::mouseClick(preview->PB1, Qt::LeftButton, {}, QPoint(10, 10));
        // Also ends the loop when a click has no effect, which would otherwise repeat for ever.
        ASSERT_NEAR(preview->PrintZoom(), before * 1.1, 1e-5);
    }
    const int pages = preview->PageCount();
    ASSERT_GE(pages, 3) << longest;
    EXPECT_EQ(FromQString(preview->PanelText(2)),
              " Масштаб печати: "_w + std::to_string(qRound(preview->PrintZoom() * 100)) + "%");
    const std::string file = MakeTestFolder("demo-print") + "/longest.pdf";
    ChoosePdf(file);
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    ASSERT_EQ(PdfPageCount(file), pages) << longest;
    for (int page = 1; page <= pages; ++page) {
        // Each page bears its own number and no other.
        const std::string text = PdfPageText(file, page);
        // Collecting the numbers found catches a page with two headers as well as one with a wrong
        // number or none.
        std::vector<int> numbers;
        const std::regex header("Страница ([0-9]+)");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
            numbers.push_back(std::stoi((*it)[1]));
        EXPECT_EQ(numbers, std::vector<int>{page}) << longest;
    }

    // Without page numbers the pages print bare.
    preview->PageNumberFormat_none->trigger();
    ASSERT_EQ(preview->PageCount(), pages);
    // The file chosen above still applies, so this job writes over the numbered version.
    QTest::mouseClick(preview->PrintBut, Qt::LeftButton);
    ASSERT_EQ(PdfPageCount(file), pages);
    for (int page = 1; page <= pages; ++page) EXPECT_EQ(PdfPageText(file, page).find("Страница "), std::string::npos);
}

} // namespace
