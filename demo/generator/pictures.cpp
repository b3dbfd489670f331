// The illustrations of the demo manual's pages, drawn as the technical figures of a printed repair
// manual: cream paper, dark outlines, shaded metal, numbered callouts. The figures are drawn in a
// file for each subject (the car, the engine, the chassis, the electrics, maintenance); this one
// writes them under the names and sizes of the table below, which are the ones the pages' <img>
// and <a> tags use.

#include "generator.h"

#include "figure_tools.h"
#include "figures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace figures;

namespace {

struct RPicture {
    const char* path;  // below the run folder, as the pages name it
    int width;
    int height;
    // Called with the width and height of the same entry. Many of the functions place parts at
    // fixed coordinates meant for exactly this size, so changing only the numbers in the table
    // crops the figure or leaves it with empty margins.
    void (*draw)(QPainter&, int, int);
};

// The suffix of the path decides the file format, so renaming an entry from .png to .gif is enough
// to change it. A new figure needs only a draw function and an entry here.
const RPicture kPictures[] = {
    {"html/images/logo.gif", 260, 64, DrawLogo},
    {"html/images/car.jpg", 480, 224, DrawCarPicture},
    {"html/Engine/engine.png", 520, 360, DrawEngine},
    {"html/Engine/piston.jpg", 480, 380, DrawPiston},
    {"html/Engine/timing.gif", 460, 340, DrawTiming},
    {"html/cooling/cooling.png", 540, 340, DrawCooling},
    {"html/Fuel/injector.png", 300, 400, DrawInjector},
    {"html/ignition/plug.gif", 260, 400, DrawPlug},
    {"html/Transmission/gearbox.bmp", 520, 340, DrawGearbox},
    {"html/brakes/brakes.png", 480, 360, DrawBrakeCircuits},
    {"html/brakes/caliper.jpg", 480, 370, DrawCaliper},
    {"html/Suspension/strut.jpg", 300, 460, DrawStrut},
    {"html/Suspension/alignment.gif", 480, 240, DrawAlignment},
    {"html/steering/rack.png", 520, 240, DrawRack},
    {"html/Electrics/battery.jpeg", 360, 260, DrawBattery},
    {"html/Electrics/scheme.bmp", 840, 580, DrawScheme},
    {"html/Electrics/starter.png", 480, 300, DrawStarterCircuit},
    {"html/Electrics/fusebox.png", 400, 300, DrawFuseBox},
    {"html/Electrics/wiring.files/legend.png", 420, 150, DrawLegend},
    {"html/body/body.jpg", 560, 280, DrawBody},
    {"html/Maintenance/torques.png", 520, 360, DrawTorques},
    {"html/Maintenance/oil.files/dipstick.png", 200, 360, DrawDipstick},
    {"help/reading.png", 440, 330, DrawReadingScreen},
};

// Prints the problem with the file it concerns and returns 1, so that callers can report and leave
// in one statement. Unlike the function of the same name for the pages, it takes a QString, as
// some messages are put together at run time.
int Fail(const QString& file, const QString& problem)
{
    std::fprintf(stderr, "demo-generator: %s: %s\n", qPrintable(file), qPrintable(problem));
    return 1;
}

// Qt writes no GIF: the picture goes through a PNG and ImageMagick.
int SaveGif(const QImage& image, const QString& target, const QString& workDir)
{
    // The intermediate file has only the base name, without the folders of the target. It is
    // written and used within this one call, so a later picture with the same base name may
    // overwrite it.
    const QString png = workDir + QLatin1Char('/') + QFileInfo(target).completeBaseName() + U(".png");
    if (!image.save(png, "PNG")) return Fail(png, U("cannot be written"));
    QProcess convert;
    // The arguments go to the program as a list, without a shell, so paths with spaces need no
    // quotes. Dithering is switched off to keep flat areas even, and 128 colours stay within the
    // 256 a GIF can hold.
    convert.start(U("convert"), {png, U("+dither"), U("-colors"), U("128"), target});
    if (!convert.waitForStarted(30000)) return Fail(target, U("ImageMagick's convert cannot be started (is it installed?)"));
    // Start and finish have separate limits, 30 and 60 seconds, so a hanging program cannot block
    // the run. The order of the tests counts: the exit code means something only after a normal
    // exit. The program's own error text is added to the message.
    if (!convert.waitForFinished(60000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
        return Fail(target, U("convert failed: ") + QString::fromLocal8Bit(convert.readAllStandardError()).trimmed());
    // A zero exit code is not taken as proof. size() is 0 both for an empty file and for a missing
    // one, so this test covers either case.
    if (QFileInfo(target).size() <= 0) return Fail(target, U("convert wrote nothing"));
    return 0;
}

int SavePicture(const QImage& image, const QString& target, const QString& workDir)
{
    const QString suffix = QFileInfo(target).suffix().toLower();
    if (suffix == U("gif")) return SaveGif(image, target, workDir);
    bool saved = false;
    // The 32-bit image is reduced to 24 bits per pixel for BMP. JPEG is saved at quality 90 of
    // 100. Any suffix not named here is written as PNG, whatever the file is called.
    if (suffix == U("bmp")) saved = image.convertToFormat(QImage::Format_RGB888).save(target, "BMP");
    else if (suffix == U("jpg") || suffix == U("jpeg")) saved = image.save(target, "JPG", 90);
    else saved = image.save(target, "PNG");
    return saved ? 0 : Fail(target, U("cannot be written"));
}

} // namespace

// Returns 0 when the whole table has been written and 1 at the first failure; pictures saved
// before it stay on disk. Fonts are used for nearly all figures, so a QGuiApplication must exist
// before the call.
int GeneratePagePictures(const QString& runDir)
{
    // Holds the intermediate PNGs of the GIFs. The folder and its contents are removed when the
    // function returns, also on the early returns after an error.
    QTemporaryDir work;
    if (!work.isValid()) return Fail(runDir, U("no temporary folder for the GIF conversions"));
    for (const RPicture& picture : kPictures) {
        const QString target = runDir + QLatin1Char('/') + U(picture.path);
        if (!QDir().mkpath(QFileInfo(target).path())) return Fail(target, U("its folder cannot be made"));
        // The format has no transparency, so the same image suits JPEG and BMP as well as PNG. A
        // new QImage holds undefined pixels, which is why it is filled before drawing starts.
        QImage image(picture.width, picture.height, QImage::Format_RGB32);
        image.fill(ink::kPaper);
        {
            // The inner block ends the painter before the image is saved, so that nothing is still
            // being drawn into it. A new painter for each picture also means that no pen, brush or
            // transformation carries over from the figure before.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            picture.draw(painter, picture.width, picture.height);
        }
        if (const int failed = SavePicture(image, target, work.path())) return failed;
    }
    return 0;
}
