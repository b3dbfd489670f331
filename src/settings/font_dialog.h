#pragma once

// The font dialog of the pages: the base font, its size, the colours of text, links and the
// background, with a small sample page that follows every change at once.

#include <QColor>
#include <QDialog>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class THTMLViewer;

// A grid of the sixteen basic colours; a click (or Space on the focused cell) chooses a colour.
// It draws no marker of the chosen one.
class TColorGrid : public QWidget {
    Q_OBJECT
public:
    explicit TColorGrid(QWidget* parent = nullptr);

    static QColor CellColor(int cell);
    // The cell under a point of the grid, -1 outside.
    int CellAt(QPoint point) const;
    QRect CellRect(int cell) const;
    QColor ForegroundColor() const { return m_color; }

signals:
    void Change();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(int cell);

    QColor m_color = Qt::black;
    int m_focusCell = 0;
};

// Colours as the background list names them: a colour of the table by its name, any other in the
// hexadecimal form "$" and eight digits of its stored value.
std::string BackgroundName(const QColor& color);
// The colour a name stands for; nothing when the name is no colour. "clDefault" and "clNone" have
// no colour of their own and stand for the page's default background.
std::optional<QColor> BackgroundOfName(const std::string& name);
// The names of the background list, in its order.
const std::vector<std::string>& BackgroundNames();
// The page's default background, what a colour without a value of its own shows.
QColor PageDefaultBackground();

class TFontForm : public QDialog {
    Q_OBJECT
public:
    // fonts: the names the font list offers (Windows-1251); by default every font of the screen.
    explicit TFontForm(QWidget* parent = nullptr, const std::vector<std::string>& fonts = ScreenFonts());
    ~TFontForm() override;

    static std::vector<std::string> ScreenFonts();

    void SetFontName(const std::string& name);
    std::string GetFontName() const;
    void SetFontColor(const QColor& color);
    void SetLinkColor(const QColor& color);
    // Brought into the range the size box allows.
    void SetFontSize(int size);
    void SetBackground(const QColor& color);
    QColor GetBackground() const;

    QColor FontColor;
    QColor LinkColor;
    int FontSize = 12;

    static constexpr int kMinSize = 6;
    static constexpr int kMaxSize = 24;

    THTMLViewer* FontViewer = nullptr;
    QListWidget* FontListBox = nullptr;
    QListWidget* BackListBox = nullptr;
    TColorGrid* FontColorGrid = nullptr;
    TColorGrid* HotSpotColorGrid = nullptr;
    QSpinBox* FontSizeEdit = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* ResetButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Redraw();
    void ResetButtonClick();
    // A background name chosen in the list, kept selected even when it has no colour of its own.
    void SelectBackgroundName(const std::string& name);

    std::string StartFontName;
    int StartFontSize = 12;
    QColor StartFontColor;
    QColor StartLinkColor;
    QColor StartBackground;
};

// Shows the font dialog modally, filled with the values given; after OK they hold the choice.
bool RunFontForm(QWidget* parent, std::string& name, QColor& color, int& size, QColor& link, QColor& background);
