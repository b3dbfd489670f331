// The car's model, the camera, the rasteriser of car_renderer.h and the studio the car turns in.

#include "car_renderer.h"

#include "media_tools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace demo_media {
namespace {

RVec operator+(RVec a, RVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RVec operator-(RVec a, RVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
RVec operator*(RVec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(RVec a, RVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
RVec Cross(RVec a, RVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector of almost no length gives straight up instead of a division by zero, so callers get a
// unit vector for degenerate input too.
RVec Normalised(RVec a)
{
    const double n = std::sqrt(Dot(a, a));
    return n > 1e-12 ? a * (1.0 / n) : RVec{0, 1, 0};
}

// An extruded part's outlines, kept so that patches (lamps, windows) can be laid on its faces.
struct RExtrusion {
    // The three lists run in parallel: inset[i] belongs to profile[i], and edgeNormal[i] to the
    // edge from point i to i + 1, the last edge closing the outline.
    std::vector<QPointF> profile;
    std::vector<QPointF> inset; // the side faces' outline
    std::vector<QPointF> edgeNormal;
    double halfWidth = 0, bevel = 0;
};

// A convex side profile (x forward, y up) extruded across the width, with chamfered edges.
// capColor gives the colour of the band over each profile edge (edge i runs from point i to i+1).
RExtrusion Extrude(TModel& model, const std::vector<QPointF>& profile, double halfWidth, double bevel,
                   const std::function<QColor(int)>& capColor, QColor sideColor, double gloss,
                   const std::function<double(int)>& capGloss)
{
    RExtrusion ex{profile, {}, {}, halfWidth, bevel};
    const std::size_t n = profile.size();
    // The mean of the corners lies inside a convex profile. It serves to tell outside from inside,
    // both for the edge normals and for the polygons added below.
    QPointF centre(0, 0);
    for (const QPointF& p : profile) centre += p;
    centre /= static_cast<double>(n);
    auto outward = [&](QPointF a, QPointF b) {
        QPointF d = b - a;
        // One of the two perpendiculars of the edge; the test below flips it if it points towards
        // the centre, so the profile may run either way round. Neighbouring points must differ,
        // because the edge's length is a divisor.
        QPointF nrm(d.y(), -d.x());
        const double len = std::hypot(nrm.x(), nrm.y());
        nrm /= len;
        if (QPointF::dotProduct(nrm, (a + b) / 2 - centre) < 0) nrm = -nrm;
        return nrm;
    };
    for (std::size_t i = 0; i < n; ++i) ex.edgeNormal.push_back(outward(profile[i], profile[(i + 1) % n]));
    for (std::size_t i = 0; i < n; ++i) {
        // The corner moves inwards along the bisector of its two edge normals; adding n before the
        // modulo keeps the unsigned index from wrapping at i = 0. The distance is measured along
        // the bisector, so at a right angle a bevel of 0.07 pulls the outline in from each edge by
        // only about 0.05.
        QPointF vn = ex.edgeNormal[(i + n - 1) % n] + ex.edgeNormal[i];
        vn /= std::hypot(vn.x(), vn.y());
        ex.inset.push_back(profile[i] - vn * bevel);
    }
    const RVec inside{centre.x(), centre.y(), 0};
    // The bands stop short of the side faces by the bevel, and the sloping strips bridge the rest.
    // The car's body, with 0.88 and 0.07, has bands from -0.81 to 0.81 and side faces at 0.88
    // either way.
    const double capZ = halfWidth - bevel;
    for (const double side : {1.0, -1.0}) {
        std::vector<RVec> face;
        for (const QPointF& q : ex.inset) face.push_back({q.x(), q.y(), side * halfWidth});
        model.Polygon(face, inside, sideColor, gloss);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = profile[i], p2 = profile[(i + 1) % n];
        const QPointF q = ex.inset[i], q2 = ex.inset[(i + 1) % n];
        const QColor cap = capColor(static_cast<int>(i));
        const double g = capGloss(static_cast<int>(i));
        model.Polygon({{p.x(), p.y(), capZ}, {p2.x(), p2.y(), capZ}, {p2.x(), p2.y(), -capZ}, {p.x(), p.y(), -capZ}},
                      inside, cap, g);
        // The chamfer on each side joins the inset outline on the side face to the full profile at
        // the band's end. It takes the colour and gloss of its band.
        for (const double side : {1.0, -1.0})
            model.Polygon({{q.x(), q.y(), side * halfWidth}, {q2.x(), q2.y(), side * halfWidth},
                           {p2.x(), p2.y(), side * capZ}, {p.x(), p.y(), side * capZ}},
                          inside, cap, g);
    }
    return ex;
}

// A patch on the band over edge `edge`: t0..t1 along the edge, z0..z1 across the car.
void CapDecal(TModel& model, const RExtrusion& ex, int edge, double t0, double t1, double z0, double z1, QColor color,
              double gloss = 0.3, bool glowing = false)
{
    // `edge` must be a valid index into the profile, and t counts from that edge's first point, so
    // its direction depends on the order of the points. To stay on the flat band, z must keep
    // within halfWidth - bevel of the middle.
    const QPointF p = ex.profile[static_cast<std::size_t>(edge)];
    const QPointF p2 = ex.profile[(static_cast<std::size_t>(edge) + 1) % ex.profile.size()];
    const QPointF a = p + (p2 - p) * t0, b = p + (p2 - p) * t1;
    const QPointF nrm = ex.edgeNormal[static_cast<std::size_t>(edge)];
    model.Decal({{a.x(), a.y(), z0}, {b.x(), b.y(), z0}, {b.x(), b.y(), z1}, {a.x(), a.y(), z1}}, {nrm.x(), nrm.y(), 0},
                color, gloss, glowing);
}

// A patch on both side faces of an extrusion (mirrored), given by its outline in x and y.
void SideDecal(TModel& model, const RExtrusion& ex, const std::vector<QPointF>& outline, QColor color, double gloss = 0.2)
{
    // Both sides use the same x and y, so one copy is wound the other way; Polygon sorts out the
    // normals. The outline has to be convex and is not clipped to the side face.
    for (const double side : {1.0, -1.0}) {
        std::vector<RVec> pts;
        for (const QPointF& q : outline) pts.push_back({q.x(), q.y(), side * ex.halfWidth});
        model.Decal(pts, {0, 0, side}, color, gloss);
    }
}

void Wheel(TModel& model, double x, double radius, double zInner, double zOuter)
{
    constexpr int kSegments = 22;
    const QColor tyre(26, 26, 28), wall(44, 44, 48), rim(192, 196, 204), hub(120, 124, 132);
    // The axle is one radius above y = 0, so the tyre touches the ground. The midpoint of the
    // wheel serves as the inside point for the polygons below.
    const RVec centre{x, radius, (zInner + zOuter) / 2};
    auto at = [&](double r, int k, double z) {
        const double a = 2 * kPi * k / kSegments;
        return RVec{x + r * std::cos(a), radius + r * std::sin(a), z};
    };
    const double face = zOuter > 0 ? 1.0 : -1.0;
    for (int k = 0; k < kSegments; ++k) {
        // Each segment adds a piece of tread, a piece of side wall from the full radius to 0.66 of
        // it, and a triangle to the axle that closes the inner side. At the last segment k + 1
        // comes round to the first corner again.
        model.Polygon({at(radius, k, zInner), at(radius, k + 1, zInner), at(radius, k + 1, zOuter), at(radius, k, zOuter)},
                      centre, tyre, 0.05);
        model.Polygon({at(radius, k, zOuter), at(radius, k + 1, zOuter), at(radius * 0.66, k + 1, zOuter),
                       at(radius * 0.66, k, zOuter)},
                      centre, wall, 0.1);
        model.Polygon({at(radius, k, zInner), at(radius, k + 1, zInner), at(0, k, zInner)}, centre, tyre, 0.0);
    }
    std::vector<RVec> disc;
    for (int k = 0; k < kSegments; ++k) disc.push_back(at(radius * 0.66, k, zOuter));
    model.Polygon(disc, centre, rim, 0.8);
    for (int k = 0; k < 5; ++k) {
        const double a = 2 * kPi * k / 5 + 0.3;
        auto p = [&](double r, double da) {
            return RVec{x + r * std::cos(a + da), radius + r * std::sin(a + da), zOuter};
        };
        model.Decal({p(0.16 * radius, -0.28), p(0.58 * radius, -0.14), p(0.58 * radius, 0.14), p(0.16 * radius, 0.28)},
                    {0, 0, face}, QColor(58, 60, 66), 0.2);
    }
    std::vector<RVec> cap;
    for (int k = 0; k < 10; ++k) {
        const double a = 2 * kPi * k / 10;
        // The cap stands 0.012 out from the wheel's face; lying level with the rim disc, it would
        // compete with it in the depth test.
        cap.push_back({x + 0.12 * radius * std::cos(a), radius + 0.12 * radius * std::sin(a), zOuter + face * 0.012});
    }
    model.Polygon(cap, centre, hub, 0.6);
}

} // namespace

// A flat polygon (convex, corners in order), its normal turned away from inside.
void TModel::Polygon(const std::vector<RVec>& pts, RVec inside, QColor color, double gloss, bool glowing)
{
    if (pts.size() < 3) return;
    RVec centre;
    for (const RVec& p : pts) centre = centre + p;
    centre = centre * (1.0 / static_cast<double>(pts.size()));
    // The normal comes from the first corner and its two neighbours, so these three must not lie
    // on one line. The order of the corners does not matter, as the test against `inside` fixes
    // the sign; RenderModel relies on that sign to drop faces turned away.
    RVec n = Normalised(Cross(pts[1] - pts[0], pts.back() - pts[0]));
    if (Dot(n, centre - inside) < 0) n = n * -1.0;
    // A fan from the first corner, which is why the outline must be convex. It gives two triangles
    // fewer than corners: the 12-sided flank of the body becomes 10.
    for (std::size_t i = 1; i + 1 < pts.size(); ++i)
        triangles.push_back({pts[0], pts[i], pts[i + 1], n, color, gloss, glowing});
}

// A patch lying on a face: lifted a little along the face's normal so it is drawn over it.
void TModel::Decal(const std::vector<RVec>& pts, RVec normal, QColor color, double gloss, bool glowing)
{
    std::vector<RVec> lifted;
    // `normal` has to be of unit length for the lift to be 0.01. It is the same for each patch, so
    // it puts patches over faces but does not order patches among themselves.
    for (const RVec& p : pts) lifted.push_back(p + normal * 0.01);
    // The inside point lies one normal behind the patch, so Polygon turns the result to the side
    // `normal` points to. At least one point is needed, since lifted[0] is read before Polygon
    // checks the count.
    Polygon(lifted, lifted[0] - normal, color, gloss, glowing);
}

void TModel::Box(RVec lo, RVec hi, QColor color, double gloss)
{
    const RVec c = (lo + hi) * 0.5;
    // Picks a corner: 1 takes the high end of an axis and 0 the low end. The five faces below
    // leave out the underside, so a box seen from below has no bottom.
    auto v = [&](int i, int j, int k) { return RVec{i ? hi.x : lo.x, j ? hi.y : lo.y, k ? hi.z : lo.z}; };
    Polygon({v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)}, c, color, gloss);
    Polygon({v(0, 0, 1), v(1, 0, 1), v(1, 1, 1), v(0, 1, 1)}, c, color, gloss);
    Polygon({v(0, 0, 0), v(0, 1, 0), v(0, 1, 1), v(0, 0, 1)}, c, color, gloss);
    Polygon({v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)}, c, color, gloss);
    Polygon({v(0, 1, 0), v(1, 1, 0), v(1, 1, 1), v(0, 1, 1)}, c, color, gloss);
}

TModel CarModel(QColor paint)
{
    TModel model;
    const QColor glass(30, 42, 58), plastic(42, 44, 48), chrome(200, 204, 210);
    // The profile runs from the lower rear corner over the top to the lower front one. The edge
    // numbers used for colours and patches follow this order: 0 and 1 are the rear, 9 and 10 the
    // front, 11 the underside. Adding or removing a point means renumbering them.
    const std::vector<QPointF> lower = {{-2.20, 0.30}, {-2.25, 0.52}, {-2.23, 0.76}, {-2.12, 0.92},
                                        {-1.70, 0.97}, {-1.25, 0.99}, {1.05, 0.99},  {1.55, 0.94},
                                        {2.05, 0.84},  {2.20, 0.72},  {2.27, 0.52},  {2.24, 0.32}};
    const double width = 0.88;
    const RExtrusion body = Extrude(
        model, lower, width, 0.07,
        [&](int edge) { return edge == 0 || edge == 10 ? plastic : edge == 11 ? QColor(20, 20, 22) : paint; },
        paint, 0.55, [](int edge) { return edge == 0 || edge == 10 ? 0.15 : 0.7; });

    // Edge 0 is the rear window, 1 the roof and 2 the windscreen. Edge 3 closes the cabin at y
    // 0.99, on top of the body.
    const std::vector<QPointF> cabin = {{-1.25, 0.99}, {-0.70, 1.40}, {0.40, 1.42}, {1.05, 0.99}};
    const RExtrusion roof = Extrude(
        model, cabin, 0.76, 0.05, [&](int edge) { return edge == 0 || edge == 2 ? glass : paint; }, paint, 0.55,
        [](int edge) { return edge == 0 || edge == 2 ? 1.0 : 0.7; });
    SideDecal(model, roof, {{-1.10, 1.04}, {-0.69, 1.35}, {-0.22, 1.36}, {-0.22, 1.04}}, glass, 0.9);
    SideDecal(model, roof, {{-0.12, 1.04}, {-0.12, 1.36}, {0.37, 1.37}, {0.85, 1.04}}, glass, 0.9);

    // Wheel arches, door gaps, handles and the side moulding.
    for (const double wx : {-1.36, 1.36}) {
        // A half disc of 13 points, radius 0.43, painted on the flank as a dark patch; no hole is
        // cut in the body.
        std::vector<QPointF> arch;
        for (int k = 0; k <= 12; ++k) {
            const double a = kPi * k / 12;
            arch.push_back({wx + 0.43 * std::cos(a), 0.34 + 0.43 * std::sin(a)});
        }
        SideDecal(model, body, arch, QColor(16, 16, 18), 0.0);
    }
    for (const double gx : {-1.27, -0.20, 1.00})
        SideDecal(model, body, {{gx, 0.40}, {gx + 0.016, 0.40}, {gx + 0.016, 0.96}, {gx, 0.96}}, QColor(40, 12, 14), 0.0);
    for (const double hx : {-0.46, 0.70})
        SideDecal(model, body, {{hx, 0.80}, {hx + 0.13, 0.80}, {hx + 0.13, 0.835}, {hx, 0.835}}, chrome, 0.9);
    for (const auto& [x0, x1] : {std::pair{-2.10, -1.80}, std::pair{-0.92, 0.92}, std::pair{1.80, 2.12}})
        SideDecal(model, body, {{x0, 0.57}, {x1, 0.57}, {x1, 0.60}, {x0, 0.60}}, plastic, 0.2);

    // Lamps, grille and number plate on the bands of the front and the back.
    for (const double s : {1.0, -1.0}) {
        // The lamps are glowing, so RenderModel keeps their colour without shading. With s = -1
        // the two z values come in falling order, which Polygon tolerates.
        CapDecal(model, body, 9, 0.12, 0.88, s * 0.46, s * 0.78, QColor(250, 244, 214), 0.0, true);
        CapDecal(model, body, 1, 0.30, 0.88, s * 0.52, s * 0.80, QColor(214, 34, 30), 0.6, true);
        CapDecal(model, body, 10, 0.18, 0.40, s * 0.52, s * 0.74, QColor(250, 180, 60), 0.0, true);
    }
    CapDecal(model, body, 10, 0.08, 0.55, -0.38, 0.38, QColor(18, 18, 20), 0.3);
    CapDecal(model, body, 9, 0.15, 0.85, -0.34, 0.34, QColor(24, 24, 26), 0.3);
    CapDecal(model, body, 0, 0.30, 0.85, -0.26, 0.26, QColor(236, 236, 230), 0.2);

    // The mirrors reach 0.02 into the body so that no gap shows. The ends are chosen by side to
    // keep lo below hi: z runs from 0.86 to 1.01 on one side and from -1.01 to -0.86 on the other.
    for (const double s : {1.0, -1.0})
        model.Box({0.86, 0.98, s > 0 ? width - 0.02 : -width - 0.13}, {1.02, 1.12, s > 0 ? width + 0.13 : -width + 0.02},
                  paint, 0.6);
    // The wheel's outer face at 0.88 + 0.015 = 0.895 must stay in front of the arch patch, which
    // lies at 0.88 + 0.01 = 0.89. A smaller offset here or a larger lift in Decal would let the
    // arch cover the wheel.
    for (const double wx : {-1.36, 1.36})
        for (const double s : {1.0, -1.0}) Wheel(model, wx, 0.33, s * (width - 0.24), s * (width + 0.015));
    return model;
}

// The eye stays in the plane x = target.x, on the positive z side, and pitch lifts it. The camera
// never circles the car; the yaw passed to the drawing functions turns the scene instead.
RVec RCamera::Eye() const { return target + RVec{0, std::sin(pitch) * distance, std::cos(pitch) * distance}; }

RVec RCamera::Project(RVec p) const
{
    const RVec eye = Eye();
    // Builds the view axes: f forward, r to the right, u up. Looking straight down, the cross
    // product with the vertical vanishes and r is no longer a usable direction, so pitch must stay
    // clear of a right angle.
    const RVec f = Normalised(target - eye);
    const RVec r = Normalised(Cross(f, {0, 1, 0}));
    const RVec u = Cross(r, f);
    const RVec d = p - eye;
    const double z = Dot(d, f);
    // Returns pixel x and y, and in z the distance along the view axis. The minus is there because
    // image rows count downwards. The point must be in front of the eye, as z is the divisor.
    return {cx + focal * Dot(d, r) / z, cy - focal * Dot(d, u) / z, z};
}

namespace {

RVec TurnAboutY(RVec p, double yaw)
{
    const double c = std::cos(yaw), s = std::sin(yaw);
    // At yaw 0 the car's front points to the right of the picture; a quarter turn takes (1, 0, 0)
    // to (0, 0, -1), away from the camera. Heights are unchanged, so the car stays on the ground.
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

QPolygonF ProjectedGround(const RCamera& camera, const std::vector<RVec>& pts)
{
    QPolygonF poly;
    for (const RVec& p : pts) {
        const RVec s = camera.Project(p);
        poly << QPointF(s.x, s.y);
    }
    return poly;
}

// Blends a convex polygon over the image, row by row (QPainter would hand the rows of each fill
// to a thread pool, which costs more than the fill at this size).
void BlendPolygon(QImage& image, const QPolygonF& poly, QColor color, double opacity)
{
    if (poly.size() < 3) return;
    const QRectF box = poly.boundingRect();
    const int y0 = std::max(0, static_cast<int>(std::floor(box.top())));
    const int y1 = std::min(image.height() - 1, static_cast<int>(std::ceil(box.bottom())));
    // Opacity as a fixed-point number out of 256: 0.35 becomes 89, and 256 replaces the pixel
    // completely.
    const int a = std::clamp(static_cast<int>(opacity * 256), 0, 256);
    for (int y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        // A row that no edge crosses keeps these values, which makes the pixel loop empty. They
        // are large enough for that and still fit an int after rounding.
        double left = 1e9, right = -1e9;
        for (qsizetype i = 0; i < poly.size(); ++i) {
            const QPointF p = poly[i], q = poly[(i + 1) % poly.size()];
            // Each edge includes its upper end and leaves out its lower one, so a corner exactly
            // on the row is not missed or counted wrongly. Level edges fail both tests, which also
            // keeps the division below from being by zero.
            if ((p.y() <= py && q.y() > py) || (q.y() <= py && p.y() > py)) {
                const double x = p.x() + (py - p.y()) * (q.x() - p.x()) / (q.y() - p.y());
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        // Rounding picks the pixels whose centres lie within the span: a left end of 10.3 starts
        // at pixel 10, with its centre at 10.5, while 10.6 starts at 11.
        const int x0 = std::max(0, static_cast<int>(std::lround(left)));
        const int x1 = std::min(image.width(), static_cast<int>(std::lround(right)));
        // Pixels are read and written as QRgb, so the image must have a 32-bit format.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const QRgb d = line[x];
            line[x] = qRgb(qRed(d) + ((color.red() - qRed(d)) * a >> 8), qGreen(d) + ((color.green() - qGreen(d)) * a >> 8),
                           qBlue(d) + ((color.blue() - qBlue(d)) * a >> 8));
        }
    }
}

} // namespace

void RenderModel(QImage& image, const TModel& model, const RCamera& camera, double yaw, RVec light)
{
    const int w = image.width(), h = image.height();
    // The depths are made afresh for each call, so a second model rendered into the same image
    // would simply be drawn over the first. Pixels that no triangle covers keep their background.
    std::vector<float> depth(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f); // 1/z, 0 = far
    const RVec eye = camera.Eye();
    light = Normalised(light);
    for (const RTriangle& t : model.triangles) {
        const RVec a = TurnAboutY(t.a, yaw), b = TurnAboutY(t.b, yaw), c = TurnAboutY(t.c, yaw);
        // A rotation keeps lengths, so the normal needs no rescaling. The light is not turned
        // along, so the highlights wander over the paint as the car rotates.
        const RVec n = TurnAboutY(t.normal, yaw);
        const RVec centre = (a + b + c) * (1.0 / 3.0);
        const RVec view = Normalised(eye - centre);
        // Drops triangles that face away from the eye. This goes by the stored normal and not by
        // the winding, so a normal pointing inwards would make a face vanish.
        if (Dot(n, view) <= 0) continue;
        double r = t.color.redF(), g = t.color.greenF(), bl = t.color.blueF();
        if (!t.glowing) {
            const double diffuse = std::max(0.0, Dot(n, light));
            // Flat shading, one colour for the whole triangle. `sky` goes from 0 for a face
            // looking down to 1 for one looking up, so without direct light the shade is between
            // 0.22 and 0.40.
            const double sky = 0.5 + 0.5 * n.y;
            const double shade = 0.22 + 0.18 * sky + 0.72 * diffuse;
            const RVec half = Normalised(light + view);
            // The highlight peaks where the normal lies halfway between light and eye, and the
            // high power keeps it small. `rim` brightens faces seen at a grazing angle. Both scale
            // with gloss and can push a channel past 1, hence the clamps below.
            const double shine = t.gloss * std::pow(std::max(0.0, Dot(n, half)), 40.0);
            const double rim = t.gloss * 0.25 * std::pow(1.0 - std::max(0.0, Dot(n, view)), 3.0);
            r = r * shade + shine + rim;
            g = g * shade + shine + rim;
            bl = bl * shade + shine + rim * 1.1;
        }
        const QRgb rgb = qRgb(std::clamp(static_cast<int>(r * 255), 0, 255), std::clamp(static_cast<int>(g * 255), 0, 255),
                              std::clamp(static_cast<int>(bl * 255), 0, 255));
        const RVec pa = camera.Project(a), pb = camera.Project(b), pc = camera.Project(c);
        // Twice the signed area on the screen. The sign depends on the winding, but the weights
        // below are divided by the same value, so they are positive inside either way. Triangles
        // seen edge-on are skipped before that division.
        const double area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
        if (std::fabs(area) < 1e-9) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({pa.x, pb.x, pc.x}))));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({pa.x, pb.x, pc.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({pa.y, pb.y, pc.y}))));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({pa.y, pb.y, pc.y}))));
        // Across the screen 1/z varies linearly while z does not, so it can be blended with the
        // pixel weights and still give the true depth.
        const double iza = 1.0 / pa.z, izb = 1.0 / pb.z, izc = 1.0 / pc.z;
        for (int y = y0; y <= y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            const double py = y + 0.5;
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5;
                // The weights of the corners a, b and c at the pixel's centre: each is 1 at its
                // own corner and 0 on the opposite edge, and a negative one means the centre is
                // outside the triangle.
                const double w0 = ((pc.x - pb.x) * (py - pb.y) - (pc.y - pb.y) * (px - pb.x)) / area;
                const double w1 = ((pa.x - pc.x) * (py - pc.y) - (pa.y - pc.y) * (px - pc.x)) / area;
                const double w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const float iz = static_cast<float>(w0 * iza + w1 * izb + w2 * izc);
                float& d = depth[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
                // A larger 1/z is nearer. At equal depth the triangle that comes first in the
                // model keeps the pixel.
                if (iz > d) {
                    d = iz;
                    line[x] = rgb;
                }
            }
        }
    }
}

void DrawShadow(QImage& image, const RCamera& camera, double yaw, double strength)
{
    // Seven rectangles, from 1.3 times the size down to the actual one, lie over each other, so
    // the edge fades softly. With strength 1 the middle keeps about 0.91^6 * 0.65 = 0.37 of its
    // brightness. The blending goes over whatever is in the image, so it belongs before the car is
    // rendered.
    for (int k = 6; k >= 0; --k) {
        const double grow = 1.0 + 0.05 * k;
        std::vector<RVec> corners;
        for (const auto& [x, z] : {std::pair{-2.35, -1.0}, std::pair{2.35, -1.0}, std::pair{2.35, 1.0}, std::pair{-2.35, 1.0}})
            corners.push_back(TurnAboutY({x * grow, 0.0, z * grow}, yaw));
        BlendPolygon(image, ProjectedGround(camera, corners), Qt::black, strength * (k == 0 ? 0.35 : 0.09));
    }
}

void DrawStudio(QPainter& p, const RCamera& camera, int w, int h)
{
    QLinearGradient wall(0, 0, 0, h);
    wall.setColorAt(0.0, QColor(16, 22, 34));
    // Two stops only 0.01 apart make the sharp step where the wall meets the floor. The fill
    // covers the whole picture, so the studio has to be drawn first.
    wall.setColorAt(0.55, QColor(46, 58, 78));
    wall.setColorAt(0.56, QColor(34, 40, 52));
    wall.setColorAt(1.0, QColor(22, 26, 34));
    p.fillRect(0, 0, w, h, wall);
    QRadialGradient glow(w / 2.0, h * 0.45, w * 0.45);
    glow.setColorAt(0.0, QColor(120, 150, 190, 70));
    glow.setColorAt(1.0, QColor(120, 150, 190, 0));
    p.fillRect(0, 0, w, h, glow);

    // The table is a circle of 96 corners on the ground. It takes no yaw, since a turned circle
    // looks the same; the marks show the movement.
    std::vector<RVec> rim;
    for (int k = 0; k < 96; ++k) {
        const double a = 2 * kPi * k / 96;
        rim.push_back({2.95 * std::cos(a), 0.0, 2.95 * std::sin(a)});
    }
    const QPolygonF table = ProjectedGround(camera, rim);
    const QRectF box = table.boundingRect();
    QRadialGradient disc(box.center(), box.width() / 2);
    disc.setColorAt(0.0, QColor(92, 100, 114));
    disc.setColorAt(0.8, QColor(60, 66, 78));
    disc.setColorAt(1.0, QColor(40, 44, 54));
    p.setPen(QPen(QColor(150, 170, 200), h / 180.0));
    p.setBrush(disc);
    p.drawPolygon(table);
}

void DrawTurntableMarks(QImage& image, const RCamera& camera, double yaw)
{
    // Half the width of a mark in pixels. It depends on the image height alone, so near and far
    // marks are equally thick: 4 pixels in an image 560 high.
    const double half = image.height() / 280.0;
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * kPi * k / 24;
        // The marks, one every 15 degrees, lie between radius 2.68 and 2.86, inside the table's
        // edge at 2.95. They get the car's yaw so that both turn as one.
        const RVec s1 = camera.Project(TurnAboutY({2.68 * std::cos(a), 0.0, 2.68 * std::sin(a)}, yaw));
        const RVec s2 = camera.Project(TurnAboutY({2.86 * std::cos(a), 0.0, 2.86 * std::sin(a)}, yaw));
        QPointF d(s2.x - s1.x, s2.y - s1.y);
        const double len = std::hypot(d.x(), d.y());
        if (len < 1e-6) continue;
        const QPointF n(-d.y() / len * half, d.x() / len * half);
        const QPointF p1(s1.x, s1.y), p2(s2.x, s2.y);
        BlendPolygon(image, QPolygonF({p1 + n, p2 + n, p2 - n, p1 - n}), QColor(170, 190, 220), 0.65);
    }
}

QImage Shrunk(const QImage& big)
{
    // The loops below are written for blocks of two by two pixels, so another oversampling factor
    // must stop the build.
    static_assert(kOversample == 2);
    // The halves are rounded down: with an odd width or height, the last column or row of the big
    // image is left out.
    QImage small(big.width() / 2, big.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < small.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(big.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const QRgb*>(big.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<QRgb*>(small.scanLine(y));
        for (int x = 0; x < small.width(); ++x) {
            const QRgb p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            int r = 0, g = 0, bl = 0;
            for (const QRgb q : p) {
                r += qRed(q);
                g += qGreen(q);
                bl += qBlue(q);
            }
            // Adding 2 before dividing by 4 rounds to the nearest value. Four full channels give
            // (1020 + 2) / 4 = 255, so the result cannot overflow.
            out[x] = qRgb((r + 2) / 4, (g + 2) / 4, (bl + 2) / 4);
        }
    }
    return small;
}

} // namespace demo_media
