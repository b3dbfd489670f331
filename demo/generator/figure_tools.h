#pragma once

// The drawing tools the page figures share, so that every figure looks like the others: one
// palette, text, the shading of round parts, outlines, callouts and leaders, arrows and sizes,
// the frame and the maker's stamp. They live in namespace figures, apart from the media's
// drawing helpers of the same short names.

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <initializer_list>

class QBrush;
class QPainter;

namespace figures {

QString U(const char* utf8);

inline constexpr double kPi = 3.14159265358979323846;

// One palette for every figure, in the colours of the pages' style sheet.
namespace ink {
inline constexpr QColor kPaper(251, 250, 246);
inline constexpr QColor kWhite(255, 255, 255);
inline constexpr QColor kLine(38, 42, 48);
inline constexpr QColor kThin(96, 104, 114);
inline constexpr QColor kFrame(184, 168, 138);
inline constexpr QColor kStamp(160, 148, 122);
inline constexpr QColor kSteel(168, 176, 186);
inline constexpr QColor kIron(132, 136, 142);
inline constexpr QColor kAlu(204, 208, 212);
inline constexpr QColor kCopper(196, 120, 60);
inline constexpr QColor kBrass(214, 178, 82);
inline constexpr QColor kRubber(52, 54, 58);
inline constexpr QColor kPlastic(70, 76, 84);
inline constexpr QColor kCeramic(238, 236, 228);
inline constexpr QColor kHot(204, 52, 36);
inline constexpr QColor kCold(40, 102, 190);
inline constexpr QColor kBypass(236, 140, 30);
inline constexpr QColor kOil(212, 160, 40);
inline constexpr QColor kWater(196, 222, 240);
inline constexpr QColor kRed(122, 31, 20);
inline constexpr QColor kBlue(36, 65, 94);
inline constexpr QColor kPaint(150, 30, 28);
inline constexpr QColor kGlass(58, 78, 98);
inline constexpr QColor kCallout(36, 65, 94);
} // namespace ink

QFont Font(int px, bool bold = false);

// Text whose vertical middle stands at `at`; the horizontal flag says which end `at` is.
void Text(QPainter& p, QPointF at, const QString& text, const QFont& font, QColor color,
          Qt::Alignment horizontal = Qt::AlignLeft);

// Shading across a round part lit from the upper left, from x0 to x1 or from y0 to y1.
QLinearGradient RoundX(double x0, double x1, QColor base);
QLinearGradient RoundY(double y0, double y1, QColor base);

void Outline(QPainter& p, double width = 1.2);

void Part(QPainter& p, const QPainterPath& path, const QBrush& brush, double outline = 1.2);

QPainterPath Rect(double x, double y, double w, double h, double radius = 0);

QPainterPath Polygon(std::initializer_list<QPointF> points);

QPainterPath Circle(QPointF c, double r);

// A numbered badge with its leader to the point it names.
void Callout(QPainter& p, QPointF target, QPointF badge, int number);

// A leader line ending in a text label.
void Leader(QPainter& p, QPointF target, QPointF end, const QString& text, int px = 12);

void ArrowHead(QPainter& p, QPointF tip, double angle, QColor color, double size);

// A dimension line between a and b with its value written beside the middle.
void Dimension(QPainter& p, QPointF a, QPointF b, const QString& value, QPointF textShift);

void Frame(QPainter& p, int w, int h);

// The small maker's mark in the corner that every figure of the manual carries.
void Stamp(QPainter& p, int w, int h);

void Paper(QPainter& p, int w, int h, QColor top = ink::kPaper);

QPointF Polar(QPointF c, double r, double degrees);

} // namespace figures
