#pragma once

// What the dialog tests share: a main window of their own with its small controls, stand-ins for
// the text search, the page viewers and the tree that record what the dialog asks of them, and
// the pictures of a bundle written in the test.

#include "components/components.h"
#include "components/main_window.h"
#include "data/text.h"
#include "platform/face_window.h"
#include "screen/screen_description.h"
#include "search/make_find.h"
#include "settings/small_controls.h"

#include "common/component_stubs.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCoolDialog;

// A picture of the bundle in one colour, as BMP bytes.
std::string Bmp(int width, int height, QRgb colour);
// The decoded, lower-cased lines of a layout file written in UTF-8 with "\n" line ends.
TDynamicStringArray CfsLines(const std::string& utf8);
// The window's pixels as they would reach the screen.
QImage Grab(QWidget& widget);
// Saves the window's picture for a person to look at when MANUAL_SHOTS_DIR names a folder.
void SaveShot(QWidget& widget, const char* name);
// Runs the event loop until the condition holds (false after a long guard time: a hang).
bool WaitFor(const std::function<bool()>& condition);
bool Near(QRgb a, QRgb b, int tolerance = 2);
// A manual title of the running test's own, so that no other test (nor a repeat of this one)
// finds the switches it stored.
std::string UniqueTitle();

class TSearchDouble : public TSearchStub {
public:
    TSearchDouble();
    ~TSearchDouble() override;

    void SearchText(int area) override;
    void SetWholeCollection(bool whole) override;
    void SetIdle(bool idle) override;
    bool IsIdle() const override { return Idle; }
    void SetListMode(bool on) override;
    void SetContentsMode(bool on) override;
    bool ListMode() const override { return List; }
    bool ContentsMode() const override { return Contents; }
    const RFindResult* Results() const override { return &Found; }
    std::vector<QWidget*> FindFields() override;
    void HideFindFields(bool hide) override;

    // The first field stands where the demo's description puts it on the dialog.
    QPointer<QLineEdit> Field;
    bool Idle = true;
    bool List = false;
    bool Contents = false;
    RFindResult Found;
    ISkinnedDialog* Dialog = nullptr; // gets the hint of its search button, as SetIdle gives it
    std::function<void(int area)> OnSearch;
    std::function<void(bool on)> OnListMode;
    // "search n", "whole 0|1", "idle 0|1", "list 0|1", "contents 0|1", in the order asked.
    std::vector<std::string> Calls;
};

class TFrameDouble : public TFrameStub {
public:
    void OpenPage(const std::string& page) override;
    std::string CurrentDocument() const override { return Document; }

    std::string Document;
    std::vector<std::string>* Calls = nullptr; // "open page"
};

class TTreeDouble : public TTreeStub {
public:
    void SyncToPage(const std::string& page) override;
    bool Shown() const override { return true; }

    std::vector<std::string>* Calls = nullptr; // "sync page"
};

// Options whose hints a test turns off.
class TOptionsDouble : public TOptionsStub {
public:
    bool Hint() const override { return Hints; }
    bool Hints = true;
};

// The main window's face, whose Esc is the main window's key handling: it stops a running search
// or closes the dialog.
class TMainFace : public TFaceWindow {
public:
    std::function<void()> OnEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TDialogWindow : public TWindowStub, public TControlHost {
public:
    TDialogWindow();
    ~TDialogWindow() override;

    QWidget* WindowWidget() override { return &Main; }
    int ScreenOnView() const override { return Screen; }
    const std::string& Title() const override { return AppTitle; }
    const TScreenDescription& Description() const override { return Desc; }
    bool IsAuxMode() const override { return Aux; }
    TComponents& WindowComponents() override { return Components; }
    TTextMsg* TextElements() override { return Texts.get(); }
    TStatusLine* StatusLineControl() override { return Status.get(); }

    int CurScreen() const override { return Screen; }
    TFaceWindow* MainWindow() override { return &Main; }
    const QImage* MainBackground() const override { return nullptr; }
    TFaceWindow* DialogWindow() override;
    const QImage* DialogPicture() const override;

    // The labels of the window, given as "_text" records.
    void SetLabels(const TDynamicTextArray& records);
    // The dialog made as the start-up makes it, with the stand-ins above among the components.
    TCoolDialog& MakeDialog(const TDynamicStringArray& lines);
    TCoolDialog& Dialog();

    TMainFace Main;
    int Screen = 1;
    bool Aux = false;
    std::string AppTitle = "Dialog test";
    TScreenDescription Desc;
    TComponents Components;
    TSearchDouble* Search = nullptr; // owned by the components
    TFrameDouble* Frame = nullptr;
    TOptionsDouble* Options = nullptr;
    std::unique_ptr<TTextMsg> Texts;
    std::unique_ptr<TStatusLine> Status;
    // What the stand-ins and the main window were asked, in order.
    std::vector<std::string> Calls;
};
