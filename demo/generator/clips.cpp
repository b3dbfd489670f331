// The clips of clips.h: the frames drawn here, the sound synthesised, both handed to ffmpeg.

#include "clips.h"

#include "car_renderer.h"
#include "media_tools.h"
#include "sound_synth.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace demo_media {
namespace {

// Takes frames one by one and hands them to ffmpeg; the sound, when given, is a WAV file.
class TVideoEncoder {
public:
    // The command line is put together once, in the initialiser list, so the frame size, the rate
    // and the sound file are fixed for the encoder's life. Arguments is static and can therefore
    // run before the object is complete. ffmpeg reads the sound file itself, so the clip makers
    // write their WAV before they build the encoder.
    TVideoEncoder(const QString& path, QSize size, int fps, const QString& soundWav = QString())
        : m_path(path), m_size(size), m_ffmpeg(U("ffmpeg"), Arguments(path, size, fps, soundWav)) {}

    // Frames must come in playing order: the raw stream has no time stamps, and a frame's moment
    // follows from its place alone, n / fps seconds for the n-th counted from zero.
    void Frame(const QImage& frame)
    {
        // Format_RGB32 keeps a pixel in 32 bits, which lie in memory as blue, green, red and a
        // filler byte on a little-endian machine. That is the bgr0 announced in Arguments, so the
        // two have to change together.
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
        // ffmpeg cuts the raw stream into frames by byte count alone, so one image of another size
        // would shift all the frames after it.
        if (rgb.size() != m_size) Throw(m_path, U("a frame of the wrong size"));
        // Rows of 32-bit pixels have no padding in a QImage, so the whole image goes out as one
        // block: 656 x 260 pixels make 682240 bytes.
        m_ffmpeg.Write(QByteArray(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes()));
    }
    // Each clip maker calls this once, after its last frame and with no painter left open.
    void Finish() { m_ffmpeg.Finish(m_path); }

private:
    // Besides the input rate, fps sets the longest distance between key frames, two seconds: 50
    // frames at 25 a second.
    static QStringList Arguments(const QString& path, QSize size, int fps, const QString& soundWav)
    {
        // ffmpeg applies options to the file named next, so the order matters. The raw format,
        // pixel layout, size and rate before "-i -" describe the frames arriving on standard
        // input; the second -pix_fmt further down belongs to the output.
        QStringList args = {U("-hide_banner"), U("-loglevel"), U("error"), U("-y"), U("-f"), U("rawvideo"),
                            U("-pix_fmt"), U("bgr0"), U("-s"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            U("-r"), QString::number(fps), U("-i"), U("-")};
        // The sound is a second input and has to be named before the first output option.
        if (!soundWav.isEmpty()) args << U("-i") << soundWav;
        // Plain MPEG-4 part 2 without B-frames: what every AVI player of the period decodes.
        args << U("-threads") << U("1") << U("-c:v") << U("mpeg4") << U("-vtag") << U("XVID") << U("-q:v") << U("3") << U("-g")
             << QString::number(fps * 2) << U("-bf") << U("0") << U("-pix_fmt") << U("yuv420p");
        // With -shortest the file ends with the shorter of the two streams, so sound that outlasts
        // the pictures does not lengthen the clip.
        if (!soundWav.isEmpty()) args << U("-c:a") << U("libmp3lame") << U("-b:a") << U("64k") << U("-shortest");
        // The output path closes the list, because the options before it are meant for that file.
        return args + BitExact() + QStringList{path};
    }

    QString m_path;
    QSize m_size;
    TPipedProgram m_ffmpeg;
};

// The title band across the top of the explanatory clips.
void TitleBand(QPainter& p, int w, const QString& title)
{
    // The band is 22 pixels high in the final frame. The explanatory drawings keep clear of it by
    // fixed numbers: the engine, for one, starts its own coordinates at y = 24.
    QLinearGradient band(0, 0, 0, 22);
    band.setColorAt(0, QColor(34, 52, 82));
    band.setColorAt(1, QColor(20, 32, 54));
    p.fillRect(0, 0, w, 22, band);
    p.setPen(QColor(240, 244, 250));
    p.setFont(Font(12, true));
    p.drawText(QRect(8, 0, w - 16, 22), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// Eases from 0 to 1 while t goes from a to b, with no jolt at either end because the slope is zero
// there. Outside that span the clamp holds the value at 0 or 1. For a = 0, b = 0.7 and t = 0.175,
// k is 0.25 and the result 0.0625 * 2.5 = 0.156. The two limits must differ, since their
// difference is the divisor.
double Smooth(double a, double b, double t)
{
    const double k = std::clamp((t - a) / (b - a), 0.0, 1.0);
    return k * k * (3 - 2 * k);
}

} // namespace

// The result holds only what stays still. The clip makers copy it for each frame and draw the
// moving parts on the copy, so the gradient and the title are painted a single time.
QImage ClipBackdrop(int w, int h, const QString& title)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, QColor(238, 240, 244));
    bg.setColorAt(1, QColor(206, 212, 222));
    p.fillRect(0, 0, w, h, bg);
    TitleBand(p, w, title);
    return image;
}

void MakeCarClip(const QString& path)
{
    // 100 frames at 25 a second make a clip of four seconds.
    constexpr int kW = 656, kH = 260, kFrames = 100;
    const TModel car = CarModel(QColor(176, 30, 38));
    RCamera camera;
    camera.target = {0, 0.5, 0};
    camera.distance = 10.5;
    camera.pitch = 0.21;
    // The picture is drawn kOversample times larger and shrunk at the end, so whatever is measured
    // in pixels, the focal length and the centre, is multiplied by it. Target and distance belong
    // to the scene and stay as they are.
    camera.focal = 860 * kOversample;
    camera.cx = kW * kOversample / 2.0;
    camera.cy = kH * kOversample * 0.45;
    // What does not move is drawn once: Qt spreads big fills over threads, which costs here.
    QImage studio(kW * kOversample, kH * kOversample, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the image is copied in the loop below.
        QPainter p(&studio);
        p.setRenderHint(QPainter::Antialiasing);
        DrawStudio(p, camera, studio.width(), studio.height());
    }
    TVideoEncoder video(path, {kW, kH}, 25);
    for (int i = 0; i < kFrames; ++i) {
        // The division is by kFrames and not by kFrames - 1: the last frame stands at 356.4
        // degrees, and the step to the first one on repeating is the same 3.6 degrees as between
        // the others.
        const double yaw = 2 * kPi * i / kFrames;
        // Each frame starts from a clean copy, else the marks, shadows and cars of earlier frames
        // would pile up. Marks, shadow and car follow from back to front, all with the same camera
        // and yaw so that they stay together.
        QImage big = studio.copy();
        DrawTurntableMarks(big, camera, yaw);
        DrawShadow(big, camera, yaw);
        RenderModel(big, car, camera, yaw, {-0.45, 0.85, 0.55});
        // Shrunk has to bring the picture back to exactly kW x kH, the size given to the encoder,
        // or Frame throws.
        video.Frame(Shrunk(big));
    }
    video.Finish();
}

void MakeStartClip(const QString& path, const QString& workDir)
{
    // The sound and the pictures are tied by these constants: 100 frames at 25 a second give the
    // mix its 4.0 seconds. The 25 is repeated in the call that builds the encoder.
    constexpr int kW = 512, kH = 288, kFrames = 100, kRate = 44100;
    constexpr double kSeconds = kFrames / 25.0;

    TMix sound(kRate, kSeconds);
    // A chord held under the whole clip: the tones are asked for 3.8 seconds and set in at 0.1.
    // The last argument spreads the notes evenly about 56, from -0.8 for note 48 to 0.8 for note
    // 64.
    for (const int note : {48, 55, 59, 62, 64})
        sound.Add(HeldTone(kRate, NoteFrequency(note), kSeconds - 0.2, {1.0, 0.35, 0.12}, 1.4, 1.2, 0.002), 0.1, 0.18,
                  (note - 56) / 10.0);
    sound.Add(NoiseBurst(kRate, 1.6, 2.2, 0.04, 7, false), 0.0, 1.6);
    // The three struck notes accompany the title. It fades in while t goes from 0.35 to 0.6, which
    // is from about 1.39 to 2.38 seconds, and the notes fall at 1.45, 1.75 and 2.05. Moving one
    // means moving the other.
    for (const auto& [at, note] : {std::pair{1.45, 76}, std::pair{1.75, 83}, std::pair{2.05, 88}})
        sound.Add(StruckTone(kRate, NoteFrequency(note), 2.0, {1.0, 0.2, 0.08}, 2.2), at, 0.32, 0.2);
    sound.Room(0.5);
    sound.FadeOut(0.5);
    // The WAV has to be complete before the encoder is built below, since its path goes straight
    // into the ffmpeg command.
    const QString wav = workDir + U("/start.wav");
    WriteWav(wav, sound, true);

    const TModel car = CarModel(QColor(176, 30, 38));
    QImage night(kW * kOversample, kH * kOversample, QImage::Format_RGB32);
    {
        QPainter p(&night);
        QLinearGradient sky(0, 0, 0, night.height());
        sky.setColorAt(0, QColor(4, 8, 18));
        sky.setColorAt(0.6, QColor(18, 30, 56));
        sky.setColorAt(1, QColor(6, 10, 20));
        p.fillRect(night.rect(), sky);
        // The glow is centred a little below the point where the camera puts its target, also 0.40
        // of the height, so it stands behind the car. Its alpha runs out to 0 at the radius, which
        // leaves no visible edge.
        QRadialGradient spot(night.width() / 2.0, night.height() * 0.40 + 40, night.width() * 0.35);
        spot.setColorAt(0, QColor(90, 120, 170, 110));
        spot.setColorAt(1, QColor(90, 120, 170, 0));
        p.fillRect(night.rect(), spot);
    }
    TVideoEncoder video(path, {kW, kH}, 25, wav);
    for (int i = 0; i < kFrames; ++i) {
        // Here the division is by kFrames - 1, so t reaches exactly 1 in the last frame and the
        // closing fade ends in full black. This clip is not a loop.
        const double t = i / (kFrames - 1.0);
        RCamera camera;
        camera.target = {0, 0.55, 0};
        // The camera comes in from 15.0 to 11.5 by t = 0.7, while the yaw below goes from 2.5 to
        // 0.55 radians by t = 0.75. Both then rest until the end, under the finished title.
        camera.distance = 15.0 - 3.5 * Smooth(0.0, 0.7, t);
        camera.pitch = 0.16;
        camera.focal = 780 * kOversample;
        camera.cx = kW * kOversample / 2.0;
        camera.cy = kH * kOversample * 0.40;
        const double yaw = 2.5 - 1.95 * Smooth(0.0, 0.75, t);
        QImage big = night.copy();
        DrawShadow(big, camera, yaw, 1.2);
        RenderModel(big, car, camera, yaw, {-0.5, 0.8, 0.6});
        // The text goes on after shrinking, so its coordinates are pixels of the final 512 x 288
        // frame and no kOversample appears in them.
        QImage frame = Shrunk(big);
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::TextAntialiasing);
            // Both values serve as opacity. The subtitle starts at t = 0.5, before the title is
            // complete at 0.6, so the two overlap.
            const double title = Smooth(0.35, 0.6, t), sub = Smooth(0.5, 0.75, t);
            p.setFont(Font(30, true));
            p.setPen(QColor(255, 255, 255, static_cast<int>(255 * title)));
            p.drawText(QRect(0, 196, kW, 40), Qt::AlignCenter, U(kTitle));
            p.setPen(QColor(190, 210, 240, static_cast<int>(255 * sub)));
            p.setFont(Font(15));
            p.drawText(QRect(0, 236, kW, 24), Qt::AlignCenter, U(kSubtitle));
            // The line grows from the middle outwards with the title: half way it runs from x =
            // 181 for 150 pixels, at the end from 106 for 300.
            p.fillRect(QRect(kW / 2 - static_cast<int>(150 * title), 238, static_cast<int>(300 * title), 1),
                       QColor(200, 60, 60, static_cast<int>(200 * title)));
            // From black at the start, and back to black at the very end.
            const double dark = std::max(1.0 - Smooth(0.0, 0.15, t), Smooth(0.9, 1.0, t));
            // Painted last, so it darkens the text as well as the car. The two ramps do not
            // overlap: from t = 0.15 to 0.9 the value is 0 and the fill is skipped.
            if (dark > 0) p.fillRect(frame.rect(), QColor(0, 0, 0, static_cast<int>(255 * dark)));
        }
        video.Frame(frame);
    }
    video.Finish();
}

namespace {

// One frame of the four-stroke cycle; phi is the angle of the cycle, 0..720 degrees.
void DrawEngineCycle(QPainter& p, double phi)
{

    // The engine in section, scaled to sit below the title band.
    p.save();
    // The section uses its own coordinates, roughly 200 units wide. With this shift and scale its
    // lowest point, y = 228, lands near 225 in the 240-pixel frame, and its right edge, x = 182,
    // near 170, left of the dial and the captions.
    p.translate(10, 24);
    p.scale(0.88, 0.88);
    const double cx = 100, crankY = 198, crank = 22, rod = 70, bore = 36;
    const double theta = phi * kPi / 180.0;
    // The pin's height follows from the crank angle and the fixed rod length. At 0 degrees it
    // stands 22 + 70 = 92 above the crankshaft, at 180 degrees 70 - 22 = 48, so the piston travels
    // 44, twice the crank. The root stays real only while the rod is longer than the crank.
    const double pinY = crankY - (crank * std::cos(theta) + std::sqrt(rod * rod - crank * crank * std::sin(theta) * std::sin(theta)));
    const double pistonTop = pinY - 18, roof = 56;
    // The remainder keeps the index within the four entries of the tables below even for phi =
    // 720, which would otherwise give 4.
    const int stroke = static_cast<int>(phi / 180.0) % 4;
    // A valve opens and closes along half a sine within one stroke, 7 units at the middle. Outside
    // its 180 degrees the lift is 0. The intake starts at 0, the exhaust at 540.
    auto lift = [&](double from) {
        const double k = (phi - from) / 180.0;
        return k >= 0 && k <= 1 ? 7.0 * std::sin(kPi * k) : 0.0;
    };
    const double intake = lift(0), exhaust = lift(540);

    // The gas in the chamber.
    QColor gas;
    // The share of the current stroke already done, from 0 to just under 1.
    const double k = std::fmod(phi, 180.0) / 180.0;
    switch (stroke) {
    // The opacities join from stroke to stroke: the intake ends at 170 where compression begins,
    // and the exhaust falls from 190 to 60, the value with which the next intake starts.
    case 0: gas = QColor(90, 160, 235, static_cast<int>(60 + 110 * k)); break;
    case 1: gas = QColor(70, 110, 220, static_cast<int>(170 + 60 * k)); break;
    case 2:
        // Burning goes from yellow to orange in the first 0.4 of the stroke, then to a dull brown.
        // Both halves meet in the same orange at k = 0.4, so there is no jump in colour.
        gas = k < 0.4 ? Mix(QColor(255, 236, 130), QColor(230, 90, 30), k / 0.4)
                      : Mix(QColor(230, 90, 30), QColor(140, 96, 84), (k - 0.4) / 0.6);
        break;
    default: gas = QColor(130, 128, 126, static_cast<int>(190 - 130 * k)); break;
    }
    p.setPen(Qt::NoPen);
    // The gas is painted first and reaches from the head down to the piston crown, 32 units high
    // at the top of the stroke and 76 at the bottom. Valves, plug and piston are then drawn over
    // it.
    p.fillRect(QRectF(cx - bore, roof, 2 * bore, pistonTop - roof), gas);

    // Ports and their flow.
    p.setBrush(intake > 0.5 ? QColor(90, 160, 235) : QColor(196, 202, 212));
    p.setPen(QPen(QColor(70, 74, 84), 1.5));
    p.drawPolygon(QPolygonF({QPointF(18, 32), QPointF(74, 32), QPointF(90, roof - 2), QPointF(70, roof - 2), QPointF(18, 46)}));
    p.setBrush(exhaust > 0.5 ? QColor(150, 130, 120) : QColor(196, 202, 212));
    p.drawPolygon(QPolygonF({QPointF(182, 32), QPointF(126, 32), QPointF(110, roof - 2), QPointF(130, roof - 2), QPointF(182, 46)}));

    // Cylinder walls and head, in section.
    const QColor metal(150, 156, 168), dark(70, 74, 84);
    p.setPen(QPen(dark, 1.5));
    p.setBrush(metal);
    p.drawRect(QRectF(cx - bore - 10, roof, 10, 112));
    p.drawRect(QRectF(cx + bore, roof, 10, 112));
    p.drawRect(QRectF(cx - bore - 10, 24, 2 * bore + 20, 8));
    p.setPen(QPen(QColor(110, 150, 200), 1));
    // Short slanting lines on both walls, 8 units apart. They stop inside the wall, whose lower
    // end is at roof + 112.
    for (int y = static_cast<int>(roof) + 6; y < roof + 108; y += 8) {
        p.drawLine(QPointF(cx - bore - 8, y), QPointF(cx - bore - 2, y + 5));
        p.drawLine(QPointF(cx + bore + 2, y), QPointF(cx + bore + 8, y + 5));
    }

    // Valves with their springs, and the plug.
    auto valve = [&](double x, double open, QColor head) {
        // The stem and the head move down by the whole lift, the spring lines only by 0.3 of it.
        // Even at the full 7 units the head stays well above the piston, which comes no higher
        // than y = 88.
        p.setPen(QPen(dark, 2));
        p.drawLine(QPointF(x, 8), QPointF(x, roof - 3 + open));
        p.setPen(QPen(QColor(90, 96, 110), 1.2));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(x - 5, 10 + i * 3.5 + open * 0.3), QPointF(x + 5, 12 + i * 3.5 + open * 0.3));
        p.setPen(QPen(dark, 1));
        p.setBrush(head);
        p.drawPolygon(QPolygonF({QPointF(x - 3, roof - 5 + open), QPointF(x + 3, roof - 5 + open), QPointF(x + 9, roof + open),
                                 QPointF(x - 9, roof + open)}));
    };
    valve(cx - 20, intake, QColor(70, 120, 200));
    valve(cx + 20, exhaust, QColor(190, 90, 60));
    p.setPen(QPen(dark, 1));
    p.setBrush(QColor(236, 236, 230));
    p.drawRect(QRectF(cx - 4, 6, 8, 16));
    p.setBrush(QColor(120, 124, 132));
    p.drawRect(QRectF(cx - 3, 22, 6, roof - 20));
    // The spark shows shortly before and after the top of the stroke at 360 degrees. The clip
    // advances 9 degrees a frame, so it is seen in three frames of a cycle: 351, 360 and 369. A
    // narrower window could fall between frames.
    if (phi >= 350 && phi <= 372) {
        p.setPen(QPen(QColor(255, 250, 170), 2));
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4;
            p.drawLine(QPointF(cx, roof + 4), QPointF(cx + 9 * std::cos(a), roof + 4 + 9 * std::sin(a)));
        }
    }

    // Crank, rod and piston.
    const QPointF crankPin(cx + crank * std::sin(theta), crankY - crank * std::cos(theta));
    p.setPen(QPen(dark, 1.5));
    p.setBrush(QColor(120, 126, 138));
    p.drawEllipse(QPointF(cx, crankY), 30, 30);
    QPainterPath web;
    web.moveTo(cx, crankY);
    // Qt counts these angles anticlockwise while the crank turns clockwise on the screen, hence
    // the minus sign. The 120-degree sector is centred on -theta - 90, opposite the crank pin:
    // straight down when the pin is at the top.
    web.arcTo(QRectF(cx - 28, crankY - 28, 56, 56), -theta * 180 / kPi - 90 - 60, 120);
    web.closeSubpath();
    p.setBrush(QColor(90, 94, 104));
    p.drawPath(web);
    p.setPen(QPen(QColor(60, 64, 74), 7, Qt::SolidLine, Qt::RoundCap));
    // The distance between these two points is 70 at any angle, because crankPin and pinY come
    // from the same theta. The rod is drawn before the piston, which hides its upper end; the pins
    // follow on top.
    p.drawLine(crankPin, QPointF(cx, pinY));
    p.setPen(QPen(dark, 1.5));
    p.setBrush(QColor(196, 200, 208));
    p.drawRect(QRectF(cx - bore + 1, pistonTop, 2 * bore - 2, 30));
    p.setPen(QPen(QColor(90, 94, 104), 1.5));
    for (const double ring : {4.0, 8.0, 12.0}) p.drawLine(QPointF(cx - bore + 1, pistonTop + ring), QPointF(cx + bore - 1, pistonTop + ring));
    p.setBrush(QColor(80, 84, 94));
    p.drawEllipse(QPointF(cx, pinY), 4, 4);
    p.drawEllipse(crankPin, 4, 4);
    p.drawEllipse(QPointF(cx, crankY), 5, 5);

    // From here on the coordinates are pixels of the frame again, without the shift and the scale
    // of the section.
    p.restore();

    // The dial of the strokes and the caption of the one under way.
    static const char* const kNames[] = {"1. Впуск", "2. Сжатие", "3. Рабочий ход", "4. Выпуск"};
    static const char* const kNotes[] = {"Поршень идёт вниз, через открытый впускной клапан входит горючая смесь.",
                                         "Оба клапана закрыты, поршень поднимается и сжимает смесь.",
                                         "Искра свечи поджигает смесь, газы толкают поршень вниз.",
                                         "Открыт выпускной клапан, поршень выталкивает отработавшие газы."};
    static const QColor kColors[] = {QColor(90, 160, 235), QColor(90, 90, 210), QColor(240, 130, 40), QColor(140, 140, 140)};
    const QPointF dial(254, 84);
    for (int s = 0; s < 4; ++s) {
        p.setPen(QPen(QColor(250, 250, 252), 2));
        p.setBrush(s == stroke ? kColors[s] : Mix(kColors[s], QColor(240, 242, 246), 0.6));
        // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock. Starting at
        // 90 - s * 90 with a negative span lays the four strokes clockwise from the top, the way
        // the hand moves.
        p.drawPie(QRectF(dial.x() - 44, dial.y() - 44, 88, 88), (90 - s * 90) * 16, -90 * 16);
        // Here the angle goes clockwise, since y grows downwards. It points to the middle of the
        // sector, -45 degrees or upper right for the first one.
        const double a = (s * 90 + 45 - 90) * kPi / 180;
        p.setPen(QColor(255, 255, 255));
        p.setFont(Font(13, true));
        p.drawText(QRectF(dial.x() + 28 * std::cos(a) - 10, dial.y() + 28 * std::sin(a) - 10, 20, 20), Qt::AlignCenter,
                   QString::number(s + 1));
    }
    // The hand makes one turn per cycle, so it moves at half the crank's speed. At phi = 360 it
    // points straight down, where the third sector begins.
    const double hand = (phi / 2 - 90) * kPi / 180;
    p.setPen(QPen(QColor(30, 34, 44), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(dial, dial + QPointF(40 * std::cos(hand), 40 * std::sin(hand)));
    p.setBrush(QColor(30, 34, 44));
    p.drawEllipse(dial, 4, 4);
    p.setPen(QColor(24, 30, 44));
    p.setFont(Font(13, true));
    p.drawText(QRectF(196, 134, 120, 18), Qt::AlignLeft | Qt::AlignVCenter, U(kNames[stroke]));
    p.setFont(Font(10));
    p.drawText(QRectF(196, 154, 120, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, U(kNotes[stroke]));
    p.setPen(QColor(80, 88, 104));
    p.setFont(Font(9));
    // The cycle covers two turns of the crank, so the shown angle starts again after 360: phi =
    // 450 reads as 90 degrees.
    p.drawText(QRectF(196, 218, 120, 14), Qt::AlignLeft | Qt::AlignVCenter,
               U("Коленчатый вал: %1°").arg(static_cast<int>(std::fmod(phi, 360.0))));
}

} // namespace

void MakeEngineClip(const QString& path, const QString& workDir)
{
    constexpr int kW = 320, kH = 240, kFrames = 160, kRate = 44100;
    // At 25 frames a second a cycle takes 80 frames and a stroke 0.8 seconds. The 160 frames hold
    // exactly two cycles; the 80 in the drawing loop is this same length and has to change along
    // with it.
    constexpr double kCycle = 3.2; // seconds per cycle of 720 degrees
    TMix sound(kRate, kFrames / 25.0);
    for (int cycle = 0; cycle < 2; ++cycle) {
        const double at = cycle * kCycle;
        // The sounds are placed by the stroke they belong to: the intake just after the start of
        // the cycle, ignition at its half, 1.6 seconds, the exhaust just after three quarters, at
        // 2.45. The short high tone comes 0.03 seconds before the ignition.
        sound.Add(NoiseBurst(kRate, 0.75, 4.0, 0.08, 11 + static_cast<std::uint32_t>(cycle), false), at + 0.05, 0.9, -0.4);
        sound.Add(Kick(kRate), at + kCycle / 2, 1.0);
        sound.Add(NoiseBurst(kRate, 0.6, 7.0, 0.05, 21 + static_cast<std::uint32_t>(cycle), false), at + kCycle / 2, 1.4);
        sound.Add(NoiseBurst(kRate, 0.7, 5.0, 0.2, 31 + static_cast<std::uint32_t>(cycle), false), at + kCycle * 0.75 + 0.05, 0.6, 0.4);
        sound.Add(StruckTone(kRate, 2600, 0.08, {1.0}, 40.0, 0.001), at + kCycle / 2 - 0.03, 0.12);
    }
    sound.Room(0.3);
    const QString wav = workDir + U("/engine_clip.wav");
    WriteWav(wav, sound, false);

    const QImage backdrop = ClipBackdrop(kW, kH, U("Четырёхтактный цикл двигателя"));
    TVideoEncoder video(path, {kW, kH}, 25, wav);
    for (int i = 0; i < kFrames; ++i) {
        QImage frame = backdrop.copy();
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            // Frame 79 stands at 711 degrees and frame 80 at 0 again, so the second cycle repeats
            // the first, and the clip also joins up with its own beginning.
            DrawEngineCycle(p, std::fmod(720.0 * i / 80.0, 720.0));
        }
        video.Frame(frame);
    }
    video.Finish();
}

// The positions are fixed for a 320 x 240 picture with the title band on top. The angle is in
// radians, and spin sets nothing but the length of the smear; the caller has to advance the angle.
void DrawBrake(QPainter& p, double angle, double spin, double squeeze, double heat, int speed)
{

    const QPointF c(112, 132);
    QRadialGradient metal(c, 86);
    metal.setColorAt(0.4, QColor(150, 154, 162));
    metal.setColorAt(0.8, QColor(196, 200, 208));
    metal.setColorAt(1.0, QColor(140, 144, 152));
    p.setPen(QPen(QColor(80, 84, 94), 1.5));
    p.setBrush(metal);
    p.drawEllipse(c, 86, 86);
    if (heat > 0) {
        // The glow lies over the metal as a ring: clear up to 0.45 of the radius, strongest at
        // 0.8, where the pads rub, and weaker towards the rim.
        QRadialGradient glow(c, 86);
        glow.setColorAt(0.45, QColor(255, 60, 20, 0));
        glow.setColorAt(0.8, QColor(255, 80, 20, static_cast<int>(170 * heat)));
        glow.setColorAt(1.0, QColor(255, 60, 20, static_cast<int>(60 * heat)));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 86, 86);
    }
    p.setPen(QPen(QColor(120, 124, 134, 120), 1));
    p.setBrush(Qt::NoBrush);
    for (const double r : {48.0, 60.0, 74.0}) p.drawEllipse(c, r, r);
    // Drilled holes, smeared along the turn when the disc spins fast.
    p.setPen(Qt::NoPen);
    for (int ring = 0; ring < 3; ++ring) {
        for (int k = 0; k < 12; ++k) {
            for (int smear = 0; smear < 4; ++smear) {
                // Twelve holes stand 30 degrees apart, each ring a third of that further on. The
                // three fainter copies trail behind by 0.05 * spin radians each, 0.25 at a spin of
                // 5; at rest they fall onto the hole itself.
                const double a = angle + (k + ring / 3.0) * 2 * kPi / 12 - smear * spin * 0.05;
                const double r = 54 + ring * 10;
                p.setBrush(QColor(40, 42, 48, smear == 0 ? 230 : static_cast<int>(90 / (smear + 1.0))));
                p.drawEllipse(c + QPointF(r * std::cos(a), r * std::sin(a)), 2.8, 2.8);
            }
        }
    }
    p.setPen(QPen(QColor(60, 64, 72), 1.5));
    p.setBrush(QColor(96, 100, 110));
    p.drawEllipse(c, 36, 36);
    p.setBrush(QColor(170, 174, 182));
    for (int k = 0; k < 5; ++k) {
        const double a = angle + k * 2 * kPi / 5;
        p.drawEllipse(c + QPointF(22 * std::cos(a), 22 * std::sin(a)), 4.5, 4.5);
    }
    p.setBrush(QColor(60, 64, 72));
    p.drawEllipse(c, 10, 10);

    // The caliper over the rim, upper right.
    p.save();
    // The caliper is drawn along the x axis from the disc's centre and turned by 40 degrees
    // anticlockwise. The disc's angle plays no part here: the caliper stands still.
    p.translate(c);
    p.rotate(-40);
    p.setPen(QPen(QColor(90, 20, 20), 1.5));
    QLinearGradient red(60, 0, 104, 0);
    red.setColorAt(0, QColor(200, 40, 40));
    red.setColorAt(1, QColor(140, 20, 24));
    p.setBrush(red);
    p.drawRoundedRect(QRectF(58, -36, 44, 72), 10, 10);
    p.setPen(QColor(255, 230, 230));
    p.setFont(Font(9, true));
    p.drawText(QRectF(58, -8, 44, 16), Qt::AlignCenter, U("ДЕМО"));
    p.restore();

    // Section through the caliper: the pads close on the disc.
    const double gap = 6 * (1 - squeeze);
    const QRectF frame(214, 60, 100, 98);
    p.setPen(QPen(QColor(90, 20, 20), 1.5));
    p.setBrush(QColor(210, 70, 70, 60));
    p.drawRoundedRect(frame, 8, 8);
    p.setPen(QPen(QColor(70, 74, 84), 1));
    p.setBrush(QColor(168, 172, 180));
    p.drawRect(QRectF(260, 48, 10, 114));
    if (heat > 0) p.fillRect(QRectF(260, 70, 10, 80), QColor(255, 80, 20, static_cast<int>(160 * heat)));
    p.setBrush(QColor(120, 80, 50));
    // The gap falls from 6 to 0 as squeeze goes to 1. The disc spans x = 260 to 270 and the pads
    // then stop one pixel short of it on either side. The backing plates move by the same gap.
    p.drawRect(QRectF(250 - gap, 76, 9, 68));
    p.drawRect(QRectF(271 + gap, 76, 9, 68));
    p.setBrush(QColor(60, 64, 74));
    p.drawRect(QRectF(246 - gap, 74, 4, 72));
    p.drawRect(QRectF(280 + gap, 74, 4, 72));
    p.setBrush(QColor(190, 194, 202));
    // The piston stretches from a fixed left end to 246 - gap, the edge of the left backing plate,
    // so it stays in touch with it throughout.
    p.drawRect(QRectF(222, 88, 24 - gap, 44));
    if (squeeze > 0.05) {
        p.setPen(QPen(QColor(200, 40, 40), 2));
        p.drawLine(QPointF(224, 110), QPointF(240 - gap, 110));
        p.drawLine(QPointF(236 - gap, 106), QPointF(240 - gap, 110));
        p.drawLine(QPointF(236 - gap, 114), QPointF(240 - gap, 110));
    }
    p.setPen(QColor(24, 30, 44));
    p.setFont(Font(9));
    p.drawText(QRectF(206, 164, 112, 14), Qt::AlignCenter, U("колодки и поршень"));

    p.setFont(Font(12, true));
    p.drawText(QRectF(206, 182, 112, 18), Qt::AlignLeft, U("%1 км/ч").arg(speed));
    p.setFont(Font(10));
    // The speed is asked first: at 0 the text speaks of a cooling disc even while the pads are
    // still closed, as they are in the clip from about 4.5 to 5.2 seconds.
    const char* note = speed == 0       ? "Колёса остановлены, диск остывает."
                       : squeeze < 0.05 ? "Колодки отведены, диск вращается свободно."
                                        : "Поршень прижимает колодки к диску.";
    p.drawText(QRectF(206, 200, 112, 36), Qt::AlignLeft | Qt::TextWordWrap, U(note));
}

void MakeBrakeClip(const QString& path)
{
    constexpr int kW = 320, kH = 240, kFrames = 150;
    constexpr double kSpin = 5.0; // radians per second before braking
    const QImage backdrop = ClipBackdrop(kW, kH, U("Дисковый тормоз"));
    TVideoEncoder video(path, {kW, kH}, 25);
    double angle = 0;
    // The pads, the speed and the heat each follow their own times in seconds. Slowing down starts
    // at 2.0 and ends at 4.5.
    for (int i = 0; i < kFrames; ++i) {
        const double t = i / 25.0;
        const double left = t < 2.0 ? 1.0 : std::max(0.0, 1.0 - (t - 2.0) / 2.5);
        const double spin = kSpin * left;
        // The spin changes during braking, so the angle is summed up frame by frame and not taken
        // as spin * t. At full speed a frame adds 0.2 radians, about 11.5 degrees.
        angle += spin / 25.0;
        // The pads start closing at 1.8, shortly before the speed drops, press fully from 2.1 to
        // 5.2 and are open again at 5.6.
        const double squeeze = t < 1.8 ? 0.0 : t < 2.1 ? (t - 1.8) / 0.3 : t < 5.2 ? 1.0 : std::max(0.0, 1.0 - (t - 5.2) / 0.4);
        // The heat grows as long as the disc is braked and would be gone only at 6.5 seconds,
        // after the end, so the last frame still has about 0.27 of it.
        const double heat = t < 2.0 ? 0.0 : t < 4.5 ? (t - 2.0) / 2.5 : std::max(0.0, 1.0 - (t - 4.5) / 2.0);
        QImage frame = backdrop.copy();
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing);
            DrawBrake(p, angle, spin, squeeze, heat, static_cast<int>(std::lround(60 * left)));
        }
        video.Frame(frame);
    }
    video.Finish();
}

} // namespace demo_media
