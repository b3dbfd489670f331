#pragma once

// The base of every skinned window: the window keeps its face in a buffer. Drawing "onto the
// window" draws into that buffer and asks for a repaint of the rectangle; a paint event only
// copies the buffer, so the effects never paint outside one.

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;
class TFastBMP;

class TFaceWindow : public QWidget {
    Q_OBJECT
public:
    explicit TFaceWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The buffer as large as the window, in the screen's pixels (its device pixel ratio is the
    // interface's scale, so painters on it draw in the window's coordinates); growing keeps what was drawn at the top-left and fills
    // the new part black.
    QImage& Face();
    const QImage& Face() const;

    // Draws the part source of the picture (all of it when source is empty; in the picture's
    // drawn coordinates, so a picture made for the screen's pixels is drawn at its design size)
    // with its top-left at "at", and asks for the repaint of what changed.
    void DrawOnFace(const QImage& picture, QPoint at, const QRect& source = QRect());
    void DrawOnFace(const TFastBMP& picture, QPoint at, const QRect& source = QRect());
    // Asks for the repaint of a rectangle of the buffer after drawing straight into Face().
    void RepaintFace(const QRect& rect);

    // Renders the window's own face, as its paint handler would show it, into an image of the
    // window's size. The default copies the buffer; a window that composes its face overrides it.
    virtual void RenderFace(QImage& into) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FitFace() const;

    mutable QImage m_face;
};

// Sets a painter of a face up for a scaled interface: the design-size pictures drawn into a
// buffer of more pixels are scaled smoothly.
void PrepareFacePainter(QPainter& painter);

// The number of screen pixels per window pixel of a scaled interface; 1 at the design size.
// Without a window, the application's.
qreal FaceRatio(const QWidget* window = nullptr);
// A design-size picture made for a face of that ratio: scaled smoothly to the screen's pixels
// and drawn at its design size, so that text drawn into it afterwards is drawn at the scaled
// size. At a ratio of 1 the picture itself.
QImage AtFaceRatio(const QImage& picture, qreal ratio);
// The size a picture covers in the window's coordinates.
QSize DrawnSize(const QImage& picture);
// The picture's own pixels under a rectangle of the window's coordinates.
QRectF PixelsOf(const QImage& picture, const QRectF& drawn);

// What a screen grab gives where the platform has no screen to grab.
inline const QColor kNeutralScreenFill(128, 128, 128);

// The picture of what lies on the screen under a rectangle in global coordinates, of the
// rectangle's size: a grab of the screen where the platform allows one (X11), the neutral fill
// elsewhere and for every part of the rectangle that lies off the screens.
QImage GrabScreenUnder(const QRect& globalRect);
