/*
 * Gives the dialog tests a main window whose small doubles log what they are asked. A layout text
 * is decoded into lines, MakeDialog builds the real dialog from them, and the dialog reaches the
 * doubles through the window's components. The search double keeps its own log, while the page
 * frame, the tree and Esc write to the window's, so the order between the two logs is not
 * recorded. The components own the doubles; the window keeps plain pointers to those that tests
 * adjust.
 */
#include "search/dialog_fixture.h"

#include "authoring/cfs_writer.h"
#include "common/pictures.h"
#include "common/test_env.h"
#include "data/cfs.h"
#include "data/qt_text.h"
#include "search/cool_dialog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>

#include <cstdlib>

std::string Bmp(int width, int height, QRgb colour)
{
    return PictureBytes(QColor(colour), width, height, "BMP");
}

// The text is encoded and then read by the real decoder, so the lines have passed the decoding
// that a file's lines pass.
TDynamicStringArray CfsLines(const std::string& utf8)
{
    FillValueTerminators();
    QString plain = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    plain.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    TDynamicStringArray lines;
    DecodeCfs(EncodeCfs(FromQString(plain)), lines, true);
    return lines;
}

// RGB32 carries an opaque alpha, as qRgb does, so grabbed pixels can be compared with colour
// constants directly.
QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void SaveShot(QWidget& widget, const char* name)
{
    const std::string folder = ShotsFolder();
    if (!folder.empty()) Grab(widget).save(QString::fromStdString(folder + "/" + name));
}

bool WaitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Must run inside a test, since current_test_info() is null outside one. The counter runs on
// across the tests of a process, so a repeat gets another number.
std::string UniqueTitle()
{
    static int run = 0;
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + " " + std::to_string(++run);
}

// ---- the text search ----

TSearchDouble::TSearchDouble() : Field(new QLineEdit)
{
    Field->setFrame(false);
    Field->setGeometry(70, 34, 220, 20);
    Field->hide();
}

// While the field sits on a dialog, Qt deletes it with that parent; the QPointer is then null and
// this delete does nothing.
TSearchDouble::~TSearchDouble() { delete Field.data(); }

void TSearchDouble::SearchText(int area)
{
    Calls.push_back("search " + std::to_string(area));
    if (OnSearch) OnSearch(area);
}

void TSearchDouble::SetWholeCollection(bool whole) { Calls.push_back(std::string("whole ") + (whole ? "1" : "0")); }

void TSearchDouble::SetIdle(bool idle)
{
    Idle = idle;
    Calls.push_back(std::string("idle ") + (idle ? "1" : "0"));
    if (Dialog) Dialog->SetFindHint(idle ? "Искать"_w : "Остановить поиск"_w);
}

void TSearchDouble::SetListMode(bool on)
{
    List = on;
    Calls.push_back(std::string("list ") + (on ? "1" : "0"));
    if (OnListMode) OnListMode(on);
}

void TSearchDouble::SetContentsMode(bool on)
{
    Contents = on;
    Calls.push_back(std::string("contents ") + (on ? "1" : "0"));
}

std::vector<QWidget*> TSearchDouble::FindFields() { return {Field.data()}; }

void TSearchDouble::HideFindFields(bool hide)
{
    // Only a field that stands on a window is shown or takes the keyboard.
    if (Field && Field->parentWidget()) {
        Field->setVisible(!hide);
        if (!hide) Field->setFocus();
    }
}

// ---- the page viewers and the tree ----

void TFrameDouble::OpenPage(const std::string& page)
{
    Document = page;
    if (Calls) Calls->push_back("open " + page);
}

void TTreeDouble::SyncToPage(const std::string& page)
{
    if (Calls) Calls->push_back("sync " + page);
}

void TMainFace::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && OnEscape) OnEscape();
}

// ---- the window ----

TDialogWindow::TDialogWindow()
{
    Main.setGeometry(100, 80, 800, 600);
    auto search = std::make_unique<TSearchDouble>();
    Search = search.get();
    Components.TextSearch = std::move(search);
    auto frame = std::make_unique<TFrameDouble>();
    frame->Calls = &Calls;
    Frame = frame.get();
    Components.HtmlFrame = std::move(frame);
    auto tree = std::make_unique<TTreeDouble>();
    tree->Calls = &Calls;
    Components.Tree1 = std::move(tree);
    auto options = std::make_unique<TOptionsDouble>();
    Options = options.get();
    Components.Options = std::move(options);
    // Esc is logged even when no dialog is on view. With a search running it only stops the
    // search, so closing takes a second Esc.
    Main.OnEscape = [this] {
        Calls.push_back("escape");
        ISkinnedDialog* dialog = Components.Dialog.get();
        if (!dialog || !dialog->Visible()) return;
        if (Search->IsIdle()) dialog->CloseDialog();
        else Search->SetIdle(true);
    };
}

// Members are destroyed in reverse order, so Calls, Status and Texts would go before Components.
// Ending the bar and the dialog here lets them finish while those still exist.
TDialogWindow::~TDialogWindow()
{
    Components.ScaleBar.reset();
    Components.Dialog.reset();
}

TFaceWindow* TDialogWindow::DialogWindow()
{
    return Components.Dialog ? qobject_cast<TFaceWindow*>(Components.Dialog->DialogWidget()) : nullptr;
}

const QImage* TDialogWindow::DialogPicture() const
{
    return Components.Dialog ? Components.Dialog->ComposedPicture() : nullptr;
}

void TDialogWindow::SetLabels(const TDynamicTextArray& records)
{
    Texts = TTextMsg::SetupTextElements(records, *this);
    Status = std::make_unique<TStatusLine>([this] { return Texts.get(); });
}

TCoolDialog& TDialogWindow::MakeDialog(const TDynamicStringArray& lines)
{
    // The old dialog is destroyed before the new one is constructed, so references to the old one
    // are dead from here on.
    Components.Dialog.reset();
    Components.Dialog = std::make_unique<TCoolDialog>(*this, lines);
    Search->Dialog = Components.Dialog.get();
    return Dialog();
}

TCoolDialog& TDialogWindow::Dialog() { return static_cast<TCoolDialog&>(*Components.Dialog); }
