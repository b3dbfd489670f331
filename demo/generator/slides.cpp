// The pictures of slides.h; the slides of the car are drawn by the car's renderer.

#include "slides.h"

#include "car_renderer.h"
#include "media_tools.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace demo_media {
namespace {

// Draws one moment of a slider-crank for crank angle theta in radians, where 0 is the top of the
// stroke and a growing angle turns clockwise on screen. Only the plate follows w and h; the
// mechanism and dial use fixed coordinates that suit the 96 by 72 frame of MakePistonGif.
void DrawPiston(QPainter& p, int w, int h, double theta)
{
    QLinearGradient plate(0, 0, 0, h);
    plate.setColorAt(0, QColor(52, 64, 84));
    plate.setColorAt(1, QColor(26, 32, 44));
    p.setPen(QPen(QColor(120, 140, 170), 1));
    p.setBrush(plate);
    // The half-pixel inset centres the 1-pixel pen on pixel centres, which keeps the border sharp
    // and inside the frame.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);

    const double cx = 34, crankY = 54, crank = 7, rod = 20, bore = 12;
    // The piston pin sits above the crank centre by crank*cos(theta) plus the upright share of the
    // rod. At theta 0 that is 54 - (7 + 20) = 27, at half a turn 54 - (-7 + 20) = 41, a stroke of
    // 14. The rod must stay longer than the crank, or the square root could get a negative
    // argument.
    const double pinY = crankY - (crank * std::cos(theta) + std::sqrt(rod * rod - crank * crank * std::sin(theta) * std::sin(theta)));
    const double top = pinY - 7;
    // Nonzero only in the first quarter turn, while the piston starts down: cos(theta) fades it
    // out towards 90 degrees, and the test on sin(theta) shuts out the rising side. At theta 0 the
    // sine is 0, so the first frame is still unlit and the second has about 0.92.
    const double burn = std::max(0.0, std::cos(theta)) * (std::sin(theta) > 0 ? 1.0 : 0.0);
    p.setPen(Qt::NoPen);
    // The chamber reaches from the head at y 12 to the piston crown, so its height changes between
    // 8 and 22 as the piston moves.
    p.fillRect(QRectF(cx - bore, 12, 2 * bore, top - 12), Mix(QColor(60, 90, 150), QColor(255, 170, 60), burn));
    p.setBrush(QColor(150, 160, 176));
    p.drawRect(QRectF(cx - bore - 4, 12, 4, 36));
    p.drawRect(QRectF(cx + bore, 12, 4, 36));
    p.drawRect(QRectF(cx - bore - 4, 8, 2 * bore + 8, 4));
    p.setBrush(QColor(230, 230, 220));
    p.drawRect(QRectF(cx - 2, 3, 4, 6));
    const QPointF pin(cx + crank * std::sin(theta), crankY - crank * std::cos(theta));
    p.setPen(QPen(QColor(170, 176, 190), 3, Qt::SolidLine, Qt::RoundCap));
    // The rod goes in before the piston and the crank disc, which then cover its ends.
    p.drawLine(pin, QPointF(cx, pinY));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(208, 212, 222));
    p.drawRect(QRectF(cx - bore + 0.5, top, 2 * bore - 1, 11));
    p.setBrush(QColor(110, 116, 130));
    p.drawEllipse(QPointF(cx, crankY), 10, 10);
    p.setBrush(QColor(190, 196, 208));
    p.drawEllipse(pin, 2.5, 2.5);

    // A small rev counter beside the cylinder: its needle swings with the stroke.
    const QPointF dial(74, 34);
    p.setPen(QPen(QColor(120, 140, 170), 1.5));
    p.setBrush(QColor(16, 20, 28));
    p.drawEllipse(dial, 15, 15);
    p.setPen(QPen(QColor(220, 60, 50), 2));
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock: this
    // one starts at -40 degrees and spans 60, ending at 20.
    p.drawArc(QRectF(dial.x() - 12, dial.y() - 12, 24, 24), -40 * 16, 60 * 16);
    // The angle in degrees is 90 - 50*sin(theta): upright at both ends of the stroke, 40 at a
    // quarter turn and 140 at three quarters. The minus before the sine in the line below is there
    // because y grows downwards.
    const double needle = (210 - 120 - 50 * std::sin(theta)) * kPi / 180;
    p.setPen(QPen(QColor(255, 200, 80), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dial, dial + QPointF(11 * std::cos(needle), -11 * std::sin(needle)));
}

} // namespace

// Renders one crank turn as numbered PNG frames in workDir, then has ImageMagick's convert join
// them into an animation at path. workDir must exist already, since saving an image creates no
// folders, and the frames are left there afterwards.
void MakePistonGif(const QString& path, const QString& workDir)
{
    constexpr int kW = 96, kH = 72, kFrames = 16;
    // The delay is in hundredths of a second, so 16 frames take 0.96 s a turn; loop 0 repeats
    // without end. These settings must come before the frame names to apply to them.
    QStringList args = {U("-delay"), U("6"), U("-loop"), U("0")};
    for (int i = 0; i < kFrames; ++i) {
        QImage frame(kW, kH, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and the plate's rounded corners leave some
        // uncovered; they get the colour of the plate's lower edge.
        frame.fill(QColor(26, 32, 44));
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            // Dividing by kFrames stops the last frame at 337.5 degrees, one step short of the
            // first, so the loop closes without showing the same position twice.
            DrawPiston(p, kW, kH, 2 * kPi * i / kFrames);
        }
        const QString name = workDir + QStringLiteral("/piston%1.png").arg(i, 2, 10, QLatin1Char('0'));
        if (!frame.save(name, "PNG")) Throw(name, U("cannot be written"));
        args << name;
    }
    // The optimisation works on the images already read, so it follows the frame names, and the
    // output path has to be the last argument.
    args << U("-layers") << U("Optimize") << path;
    TPipedProgram convert(U("convert"), args);
    convert.Finish(path);
}

namespace {

// Lays a 30-pixel strip over the bottom edge, partly transparent so that the picture shows
// through. It belongs after the rest of the drawing, and it leaves the painter's pen and font
// changed.
void Caption(QPainter& p, int w, int h, const QString& text)
{
    p.fillRect(QRect(0, h - 30, w, 30), QColor(10, 16, 28, 190));
    p.setPen(QColor(244, 246, 250));
    p.setFont(Font(14, true));
    p.drawText(QRect(10, h - 30, w - 20, 30), Qt::AlignVCenter | Qt::AlignLeft, text);
}

// Builds the scene at kOversample times the asked size and returns what Shrunk makes of it. The
// layers go from back to front: backdrop, turntable marks (studio only), shadow, car.
QImage CarPicture(int w, int h, QColor paint, double yaw, bool road)
{
    const TModel car = CarModel(paint);
    RCamera camera;
    camera.target = {0, 0.6, 0};
    camera.distance = 11;
    camera.pitch = road ? 0.08 : 0.2;
    // Focal length and centre grow with kOversample, so the framing of the car stays the same for
    // any factor.
    camera.focal = 440 * kOversample;
    camera.cx = w * kOversample / 2.0;
    camera.cy = h * kOversample * (road ? 0.50 : 0.40);
    QImage big(w * kOversample, h * kOversample, QImage::Format_RGB32);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        if (road) {
            const int horizon = static_cast<int>(big.height() * 0.48);
            QLinearGradient sky(0, 0, 0, horizon);
            sky.setColorAt(0, QColor(40, 60, 120));
            sky.setColorAt(0.7, QColor(240, 140, 90));
            sky.setColorAt(1, QColor(255, 200, 120));
            p.fillRect(0, 0, big.width(), horizon, sky);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 236, 170));
            // The sun's radius and the hills' inner points are pixels of the enlarged picture,
            // while the other measures follow its size.
            p.drawEllipse(QPointF(big.width() * 0.78, horizon - 30), 34, 34);
            p.setBrush(QColor(60, 50, 70));
            p.drawPolygon(QPolygonF({QPointF(0, horizon), QPointF(120, horizon - 50), QPointF(260, horizon - 20),
                                     QPointF(420, horizon - 70), QPointF(640, horizon), QPointF(big.width(), horizon - 40),
                                     QPointF(big.width(), horizon)}));
            p.fillRect(0, horizon, big.width(), big.height() - horizon, QColor(70, 74, 70));
            p.setBrush(QColor(52, 52, 56));
            p.drawPolygon(QPolygonF({QPointF(big.width() * 0.47, horizon), QPointF(big.width() * 0.53, horizon),
                                     QPointF(big.width() * 1.3, big.height()), QPointF(-big.width() * 0.3, big.height())}));
            p.setBrush(QColor(230, 220, 170));
            for (int k = 0; k < 6; ++k) {
                // Squaring k/6 crowds the dashes at the horizon and stretches them towards the
                // viewer. For k = 3 a dash runs from 0.25 to about 0.34 of the ground's depth, for
                // k = 5 from about 0.69 to 0.84.
                const double y0 = horizon + std::pow(k / 6.0, 2.0) * (big.height() - horizon);
                const double y1 = horizon + std::pow((k + 0.5) / 6.0, 2.0) * (big.height() - horizon);
                auto xAt = [&](double y) { return big.width() / 2.0 + (y - horizon) * 0.02; };
                const double wd0 = 1 + (y0 - horizon) * 0.02, wd1 = 1 + (y1 - horizon) * 0.02;
                // The corners go round the dash, upper pair left to right and lower pair right to
                // left; another order would cross the sides.
                p.drawPolygon(QPolygonF({QPointF(xAt(y0) - wd0, y0), QPointF(xAt(y0) + wd0, y0), QPointF(xAt(y1) + wd1, y1),
                                         QPointF(xAt(y1) - wd1, y1)}));
            }
        } else {
            DrawStudio(p, camera, big.width(), big.height());
        }
    }
    // The painter above has ended by now, because these calls take the image itself and an image
    // can have only one active painter.
    if (!road) DrawTurntableMarks(big, camera, yaw);
    DrawShadow(big, camera, yaw);
    RenderModel(big, car, camera, yaw, road ? RVec{0.6, 0.5, 0.4} : RVec{-0.45, 0.85, 0.55});
    return Shrunk(big);
}

// Draws a pointer from the part at "at" to a numbered disc centred on "text". The line goes first
// so that the disc hides its end.
void Label(QPainter& p, QPointF at, QPointF text, int number)
{
    p.setPen(QPen(QColor(30, 36, 50), 1));
    p.drawLine(at, text);
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(text, 8, 8);
    p.setFont(Font(10, true));
    p.drawText(QRectF(text.x() - 8, text.y() - 8, 16, 16), Qt::AlignCenter, QString::number(number));
}

// Draws the engine bay from above with a numbered legend on the right. The coordinates are fixed
// for a 320 by 240 picture; w and h only size the canvas and place the caption.
QImage EngineBayPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(226, 230, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 66, 80), 2));
    p.setBrush(QColor(206, 210, 218));
    p.drawRoundedRect(QRectF(12, 10, 196, 192), 26, 26);
    p.setPen(QPen(QColor(60, 66, 80), 1.2));
    p.setBrush(QColor(150, 160, 176));
    p.drawRect(QRectF(28, 20, 164, 18)); // radiator
    for (int x = 32; x < 190; x += 6) p.drawLine(QPointF(x, 22), QPointF(x, 36));
    p.setBrush(QColor(120, 128, 142));
    p.drawRoundedRect(QRectF(56, 62, 108, 70), 8, 8); // engine
    p.setBrush(QColor(90, 96, 110));
    // Four cylinders at x 73, 97.5, 122 and 146.5, all within the block's 56 to 164.
    for (int k = 0; k < 4; ++k) p.drawEllipse(QPointF(73 + k * 24.5, 97), 9, 9);
    p.setBrush(QColor(40, 44, 52));
    p.drawRect(QRectF(164, 74, 16, 46)); // gearbox
    p.setBrush(QColor(60, 60, 64));
    p.drawRect(QRectF(24, 140, 32, 42)); // battery
    p.setBrush(QColor(200, 50, 40));
    p.drawEllipse(QPointF(32, 146), 4, 4);
    p.setBrush(QColor(40, 40, 44));
    p.drawEllipse(QPointF(48, 146), 4, 4);
    p.setBrush(QColor(70, 74, 84));
    p.drawRoundedRect(QRectF(150, 146, 42, 34), 6, 6); // air filter
    p.setBrush(QColor(236, 236, 220));
    p.drawEllipse(QPointF(36, 72), 11, 11); // coolant tank
    p.setBrush(QColor(240, 220, 120));
    p.drawEllipse(QPointF(108, 170), 9, 9); // brake fluid
    Label(p, {110, 30}, {110, 50}, 1);
    Label(p, {128, 97}, {140, 52}, 2);
    Label(p, {40, 160}, {74, 160}, 3);
    Label(p, {171, 163}, {171, 134}, 4);
    Label(p, {36, 72}, {36, 100}, 5);
    Label(p, {108, 170}, {130, 188}, 6);
    // The order is tied to the numbers given to Label above: the name at index k explains number k
    // + 1.
    static const char* const kParts[] = {"радиатор", "двигатель", "аккумулятор", "воздушный фильтр",
                                         "расширительный бачок", "тормозной бачок"};
    // Label leaves its bold font set, so the legend needs its own.
    p.setFont(Font(10));
    for (int k = 0; k < 6; ++k) {
        // The rows are 30 apart, as high as their text boxes, so a wrapped name does not run into
        // the next. The last box ends at 198, above the caption that starts at 210.
        const double y = 20 + k * 30;
        p.setPen(QPen(QColor(30, 36, 50), 1));
        p.setBrush(QColor(250, 250, 240));
        p.drawEllipse(QPointF(224, y + 6), 7, 7);
        p.drawText(QRectF(217, y - 1, 14, 14), Qt::AlignCenter, QString::number(k + 1));
        p.drawText(QRectF(234, y - 2, 84, 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, U(kParts[k]));
    }
    Caption(p, w, h, U("Моторный отсек: вид сверху"));
    return img;
}

// Front view of a strut suspension, again in fixed coordinates for 320 by 240. The legend is a
// single text whose numbers must match the Label calls.
QImage SuspensionPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(232, 236, 242));
    bg.setColorAt(1, QColor(200, 208, 220));
    QPainter p(&img);
    p.fillRect(img.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 44, 52), 2));
    p.setBrush(QColor(36, 36, 40));
    p.drawRoundedRect(QRectF(40, 70, 54, 140), 14, 14); // tyre, front view
    p.setBrush(QColor(180, 186, 196));
    p.drawRect(QRectF(54, 110, 26, 60));
    p.setBrush(QColor(110, 116, 128));
    p.drawRect(QRectF(94, 118, 26, 44)); // knuckle
    p.setPen(QPen(QColor(50, 54, 64), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(116, 160), QPointF(230, 172)); // lower arm
    p.setPen(QPen(QColor(70, 74, 84), 2));
    p.setBrush(QColor(150, 156, 168));
    p.drawRect(QRectF(104, 44, 16, 76)); // strut body
    p.drawRect(QRectF(108, 24, 8, 24)); // rod
    p.setPen(QPen(QColor(40, 110, 190), 3));
    QPainterPath coil;
    coil.moveTo(100, 96);
    // Zigzags upwards between x 124 and 100 in steps of 7, from y 92 to 36, over the strut body.
    for (int k = 0; k < 9; ++k) coil.lineTo(k % 2 ? 100 : 124, 92 - k * 7);
    // Without this, drawPath would fill the open zigzag with the strut's brush.
    p.setBrush(Qt::NoBrush);
    p.drawPath(coil);
    p.setPen(QPen(QColor(60, 66, 80), 2));
    p.setBrush(QColor(120, 126, 138));
    p.drawRect(QRectF(96, 18, 32, 8)); // top mount
    p.fillRect(QRectF(200, 14, 110, 12), QColor(150, 156, 168)); // body
    p.drawLine(QPointF(128, 22), QPointF(200, 20));
    p.setBrush(QColor(90, 96, 110));
    p.drawRect(QRectF(222, 160, 70, 26)); // subframe
    p.setPen(QPen(QColor(200, 60, 40), 3));
    p.drawLine(QPointF(170, 166), QPointF(184, 118));
    p.drawLine(QPointF(184, 118), QPointF(300, 118)); // anti-roll bar
    Label(p, {112, 60}, {150, 50}, 1);
    Label(p, {108, 140}, {150, 100}, 2);
    Label(p, {190, 168}, {190, 200}, 3);
    Label(p, {250, 118}, {250, 96}, 4);
    p.setPen(QColor(30, 36, 50));
    p.setFont(Font(9));
    p.drawText(QRectF(200, 34, 116, 56), Qt::AlignLeft | Qt::TextWordWrap,
               U("1 стойка с пружиной\n2 поворотный кулак\n3 нижний рычаг\n4 стабилизатор"));
    Caption(p, w, h, U("Передняя подвеска «Макферсон»"));
    return img;
}

// Draws a round dial whose scale sweeps 270 degrees clockwise, from 225 (lower left) to -45 (lower
// right). maxValue must not be 0 and step must be positive, or the loop over the marks would not
// end; the end of the scale gets a mark only if step divides maxValue. The value is not clamped.
void Gauge(QPainter& p, QPointF c, double r, int maxValue, int step, double value, double redFrom, const QString& unit)
{
    p.setPen(QPen(QColor(120, 130, 150), 2));
    QRadialGradient face(c, r);
    face.setColorAt(0, QColor(30, 36, 48));
    face.setColorAt(1, QColor(10, 12, 18));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    // For example, 100 on a scale to 200 gives 225 - 135 = 90 degrees, straight up.
    auto angleOf = [&](double v) { return (225 - 270 * v / maxValue) * kPi / 180; };
    // A redFrom at or beyond maxValue means no red zone.
    if (redFrom < maxValue) {
        p.setPen(QPen(QColor(220, 40, 30), 4));
        const double a0 = 225 - 270 * redFrom / maxValue;
        // The negative span runs clockwise to the scale's end at -45. With red from 6 of 8 the arc
        // starts at 22.5 degrees and spans -67.5.
        p.drawArc(QRectF(c.x() - r + 8, c.y() - r + 8, 2 * r - 16, 2 * r - 16), static_cast<int>(a0 * 16),
                  static_cast<int>(-(a0 + 45) * 16));
    }
    p.setFont(Font(9));
    for (int v = 0; v <= maxValue; v += step) {
        const double a = angleOf(v);
        const QPointF dir(std::cos(a), -std::sin(a));
        p.setPen(QPen(QColor(230, 236, 244), 1.5));
        p.drawLine(c + dir * (r - 4), c + dir * (r - 11));
        p.drawText(QRectF(c.x() + dir.x() * (r - 22) - 14, c.y() + dir.y() * (r - 22) - 7, 28, 14), Qt::AlignCenter,
                   QString::number(v));
    }
    p.setPen(QColor(160, 180, 210));
    p.setFont(Font(8));
    p.drawText(QRectF(c.x() - 36, c.y() + r * 0.2, 72, 12), Qt::AlignCenter, unit);
    const double a = angleOf(value);
    p.setPen(QPen(QColor(255, 120, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(std::cos(a), -std::sin(a)) * (r - 12));
    p.setBrush(QColor(60, 66, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 5, 5);
}

QImage DashboardPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(30, 32, 38));
    bg.setColorAt(1, QColor(12, 12, 16));
    p.fillRect(img.rect(), bg);
    p.setRenderHint(QPainter::Antialiasing);
    // 201 lies just past the scale's 200, which leaves the speedometer without a red zone.
    Gauge(p, {88, 100}, 70, 200, 20, 90, 201, U("км/ч"));
    Gauge(p, {232, 100}, 70, 8, 1, 3.2, 6, U("×1000 об/мин"));
    static const QColor kLamps[] = {QColor(220, 40, 30), QColor(250, 180, 30), QColor(60, 200, 80), QColor(60, 140, 240),
                                    QColor(250, 180, 30)};
    for (int k = 0; k < 5; ++k) {
        // A factor of 100 keeps the colour as it is, and 260 divides its brightness by 2.6, so
        // only the green lamp looks lit.
        p.setBrush(kLamps[k].darker(k == 2 ? 100 : 260));
        p.setPen(QPen(QColor(80, 86, 100), 1));
        p.drawRoundedRect(QRectF(100 + k * 26, 180, 18, 12), 3, 3);
    }
    Caption(p, w, h, U("Комбинация приборов"));
    return img;
}

} // namespace

// Renders the five slides first and then saves them as JPEGs in dir, creating the folder if
// needed. The car pictures get their captions here, since CarPicture adds none; the other three
// draw their own.
void MakeSlides(const QString& dir)
{
    constexpr int kW = 320, kH = 240;
    std::vector<std::pair<QString, QImage>> slides;
    QImage overview = CarPicture(kW, kH, QColor(176, 30, 38), 0.62, false);
    {
        QPainter p(&overview);
        Caption(p, kW, kH, U("Общий вид автомобиля"));
    }
    QImage road = CarPicture(kW, kH, QColor(28, 62, 120), -0.45, true);
    {
        QPainter p(&road);
        Caption(p, kW, kH, U("Автомобиль Демо в дороге"));
    }
    slides.emplace_back(U("slide1.jpg"), overview);
    slides.emplace_back(U("slide2.jpg"), EngineBayPicture(kW, kH));
    slides.emplace_back(U("slide3.jpg"), SuspensionPicture(kW, kH));
    slides.emplace_back(U("slide4.jpg"), DashboardPicture(kW, kH));
    slides.emplace_back(U("slide5.jpg"), road);
    for (const auto& [name, image] : slides) {
        const QString path = dir + U("/") + name;
        QDir().mkpath(dir);
        if (!image.save(path, "JPG", 88)) Throw(path, U("cannot be written"));
    }
}

// Paints a night-blue backdrop with title and subtitle and saves it as a BMP, creating the parent
// folder first.
void MakeStartBackground(const QString& path)
{
    constexpr int kW = 400, kH = 300;
    QImage img(kW, kH, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, kH);
    bg.setColorAt(0, QColor(4, 8, 18));
    bg.setColorAt(0.62, QColor(20, 34, 62));
    bg.setColorAt(1, QColor(4, 6, 12));
    p.fillRect(img.rect(), bg);
    p.setPen(QPen(QColor(90, 120, 170, 90), 1.5));
    // Seventeen lines fan out from y 186, where the gradient is brightest, to the bottom edge.
    // They start 4 pixels apart and end 75 apart, so the outer ones leave the picture and are
    // clipped.
    for (int k = -8; k <= 8; ++k) p.drawLine(QPointF(kW / 2.0 + k * 4, kH * 0.62), QPointF(kW / 2.0 + k * 75, kH));
    p.setPen(QColor(240, 244, 250));
    p.setFont(Font(28, true));
    p.drawText(QRect(0, 70, kW, 44), Qt::AlignCenter, U(kTitle));
    p.setPen(QColor(170, 190, 225));
    p.setFont(Font(13));
    p.drawText(QRect(0, 114, kW, 22), Qt::AlignCenter, U(kSubtitle));
    p.fillRect(QRect(kW / 2 - 130, 140, 260, 2), QColor(200, 60, 60));
    // The painter shares the image's scope here, so it is ended by hand before the save.
    p.end();
    QDir().mkpath(QFileInfo(path).path());
    if (!img.save(path, "BMP")) Throw(path, U("cannot be written"));
}

} // namespace demo_media
