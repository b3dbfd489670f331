#pragma once

// The main window's small controls: the text labels drawn onto the window, the blinking status
// line shown in the labels named "statusline", and the path input fields whose texts persist in
// the registry.

#include "screen/screen_description.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QLineEdit;
class TFaceWindow;

// What the small controls need of the window that owns them: the main viewer's window, or the
// thesaurus window for its labels.
class TControlHost {
public:
    virtual ~TControlHost() = default;

    // The index of the screen on view.
    virtual int CurScreen() const = 0;
    // The window the labels are drawn on and the parent of the path fields.
    virtual TFaceWindow* MainWindow() = 0;
    // The main window's background picture, copied over a label's old place and under each
    // label drawn; null when none.
    virtual const QImage* MainBackground() const = 0;
    // The skinned dialog (labels numbered 1000 go there) and its composed picture; null while
    // there is no dialog.
    virtual TFaceWindow* DialogWindow() { return nullptr; }
    virtual const QImage* DialogPicture() const { return nullptr; }
    // The main window's pointer-move handling; the path fields report (-1, -1).
    virtual void PointerMoved(QPoint) {}
};

// One text label as it is kept and drawn. The rectangle is in Windows form (right and bottom
// exclusive); it starts with bottom 0 and becomes the text's extent each time it is drawn.
struct TTextElement {
    QFont font;
    QColor color;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::string text; // on show, Windows-1251
    int screen = 0;
    int number = 0;
    std::string ident;

    // The rectangle as Qt has it; empty while it holds no pixel.
    QRect Rect() const;
};

// The text labels ("_text" elements): single-line texts drawn in their own font straight onto
// the main window's face (or the skinned dialog's, for number 1000), over its background.
class TTextMsg {
public:
    static constexpr int kDialogNumber = 1000;
    // SetTextMsg's number for every label whose ident is "statusline".
    static constexpr int kStatusLabels = -1;

    // The component for the records; null when there are none (callers test for it).
    static std::unique_ptr<TTextMsg> SetupTextElements(const TDynamicTextArray& records,
                                                       TControlHost& host);

    // Draws every label of the screen on view, smooth, over its window's background picture
    // restored under it, into the window's face and asks for the repaint of what it drew. The
    // owner calls it when it composes its face, never from a paint event.
    void PaintTexts();

    // Number 0 or more: the first label with that number; kStatusLabels: every "statusline"
    // label. A text already on show changes nothing; with redraw the old place is restored from
    // the background picture and the labels are drawn again.
    void SetTextMsg(const std::string& text, int number, bool redraw);

    const std::vector<TTextElement>& Elements() const { return m_elements; }

private:
    explicit TTextMsg(TControlHost& host) : m_host(host) {}

    TControlHost& m_host;
    std::vector<TTextElement> m_elements;
};

// The status line: a short message shown blinking in every "statusline" label. It shows for
// 200 ms, blinks in 200 ms steps and is gone 7.8 s after it was shown (40 ticks).
class TStatusLine : public QObject {
    Q_OBJECT
public:
    static constexpr int kBlinkInterval = 200; // ms
    static constexpr int kLastTick = 40;

    // texts gives the labels at the time of each call (they are created after the status line);
    // it may give null.
    explicit TStatusLine(std::function<TTextMsg*()> texts, QObject* owner = nullptr);

    // Shows the message and (re)starts its blinking; nothing without labels.
    void ShowStatus(const std::string& message);
    // Removes the message at once; nothing without labels.
    void ClearStatus();

    // One tick of the blink (the timer's handler).
    void BlinkTick();

    const std::string& Message() const { return m_message; }
    int Counter() const { return m_counter; }
    const QTimer& BlinkTimer() const { return m_timer; }

private:
    TTextMsg* Texts() const;

    std::function<TTextMsg*()> m_texts;
    std::string m_message;
    int m_counter = 1;
    QTimer m_timer;
};

// The path input fields ("_path" elements): borderless text fields on the main window in which
// the user types a destination folder. Field i keeps its text in the registry value
// "PathInstall" + i under SOFTWARE\Torvemsa\<title>: read at creation, written at destruction.
class TPathInputBox : public QObject {
    Q_OBJECT
public:
    TPathInputBox(TControlHost& host, std::string appTitle, QObject* owner = nullptr);
    // Writes every field's text to its registry value.
    ~TPathInputBox() override;

    // Creates one hidden field per record (none for none), then shows the current screen's.
    void SetupPathInputs(const TDynamicPathInputArray& records);
    // After a change of screen: shows the fields of the screen on view and hides those of the
    // screen shown before; a switch to the screen already on view keeps its fields shown.
    void ScreenChanged();
    // Hides (true) or shows (false) the fields of the screen on view.
    void HidePathInputs(bool hide);
    // The text of the current screen's first field with one trailing "\" (an empty text stays
    // empty); path is left alone when the screen has no field.
    void GetInstallPath(std::string& path) const;

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    // The field's widget; null when it is gone with its parent window.
    QLineEdit* Field(int index) const;
    int FieldScreen(int index) const;
    int PrevScreen() const { return m_prevScreen; }

    // The registry key of the texts.
    std::string RegistryKey() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TField {
        QPointer<QLineEdit> edit;
        int screen = 0;
        std::string text; // kept as typed, so the texts survive their widgets
    };

    TControlHost& m_host;
    std::string m_appTitle;
    std::vector<TField> m_fields;
    int m_prevScreen = -1;
};
