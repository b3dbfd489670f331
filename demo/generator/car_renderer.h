#pragma once

// A small renderer of flat-shaded triangles with a depth buffer, and the one model it draws: the
// demo's car, turning in the title clips and standing in the slides.

#include <QColor>
#include <QImage>

#include <vector>

class QPainter;

namespace demo_media {

struct RVec {
    double x = 0, y = 0, z = 0;
};

// One triangle of a model: its corners, its outward normal and how it takes the light.
struct RTriangle {
    RVec a, b, c;
    RVec normal;
    QColor color;
    double gloss = 0.0; // strength of the highlight
    bool glowing = false; // lamps: not shaded
};

class TModel {
public:
    std::vector<RTriangle> triangles;

    // A flat polygon (convex, corners in order), its normal turned away from inside.
    void Polygon(const std::vector<RVec>& pts, RVec inside, QColor color, double gloss = 0.0, bool glowing = false);

    // A patch lying on a face: lifted a little along the face's normal so it is drawn over it.
    void Decal(const std::vector<RVec>& pts, RVec normal, QColor color, double gloss = 0.0, bool glowing = false);

    void Box(RVec lo, RVec hi, QColor color, double gloss);
};

// The demo's car: a four-door saloon about 4.5 m long, front towards +x, standing on y = 0.
TModel CarModel(QColor paint);

// Where the camera stands and how it projects: it looks at `target` from `distance`, raised by
// `pitch` radians; `focal` is in pixels.
struct RCamera {
    RVec target{0, 0.6, 0};
    double distance = 10, pitch = 0.22, focal = 800;
    double cx = 0, cy = 0;

    RVec Eye() const;
    // Screen x, y and the depth (distance along the view).
    RVec Project(RVec p) const;
};

// Draws the model, turned by yaw about the vertical axis, into the image (RGB32) over what is
// there, with a depth buffer of its own.
void RenderModel(QImage& image, const TModel& model, const RCamera& camera, double yaw, RVec light);

// The car's soft shadow on the floor: its footprint drawn several times, growing and fading.
void DrawShadow(QImage& image, const RCamera& camera, double yaw, double strength = 1.0);

// The studio of the turning car: a dark backdrop, a floor and a turntable.
void DrawStudio(QPainter& p, const RCamera& camera, int w, int h);

// The marks on the turntable's rim, which turn with the car.
void DrawTurntableMarks(QImage& image, const RCamera& camera, double yaw);

// Rendered twice as large and scaled down: edges come out smooth.
inline constexpr int kOversample = 2;

// Each pixel the mean of a 2 x 2 block (Qt's smooth scaling hands small pieces to a thread pool,
// which costs more than it saves at this size).
QImage Shrunk(const QImage& big);

} // namespace demo_media
