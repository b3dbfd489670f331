/*
 * Works out one scale factor for the whole interface and hands it to Qt through an environment
 * variable, which Qt reads when the application object is made. The manual's bundle gives the
 * title, the title finds the settings in the registry, and only the automatic choice goes on to
 * measure the screen. Whenever a step yields nothing usable, the variable stays unset and the
 * windows keep their design size.
 */
#include "app/interface_scale.h"

#include "data/bundle_reader.h"
#include "data/cfs.h"
#include "data/paths.h"
#include "platform/registry.h"
#include "screen/screen_description.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kScaleVariable = "QT_SCALE_FACTOR";

int AvailableScreenHeight(int argc, char** argv)
{
    // The application takes the framework's own options out of what it is given; the real one
    // must still see them.
    std::vector<char*> copy(argv, argv + argc);
    // Keeps the convention that argv[argc] is null.
    copy.push_back(nullptr);
    // Qt holds this count by reference and lowers it as it takes options out, so it is declared
    // before the probe and outlives it.
    int copyCount = argc;
    QGuiApplication probe(copyCount, copy.data());
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 0;
}

} // namespace

double InterfaceScaleFactor(const RInterfaceChoice& choice, int designHeight, int availableHeight)
{
    switch (choice.Size) {
    case TInterfaceSize::isDesign: return 1.0;
    case TInterfaceSize::isLarger: return 1024.0 / 800.0;
    case TInterfaceSize::isCustom:
        return std::clamp(choice.CustomPercent, kMinInterfacePercent, kMaxInterfacePercent) / 100.0;
    case TInterfaceSize::isAutomatic: break;
    }
    // An unknown height gives no ratio to work with, so the design size stands.
    if (designHeight <= 0 || availableHeight <= 0) return 1.0;
    // Whole quarters, compared in integers: 4 * height * quarters <= 4 * (2/3) * available.
    int quarters = 4;
    // For a design height of 600 and 2120 available, 600 * 9 * 3 = 16200 fits within 16960 but
    // 18000 does not, giving 9 quarters, or 2.25. The widening to long long keeps the products
    // from overflowing.
    while (static_cast<long long>(designHeight) * (quarters + 1) * 3 <= static_cast<long long>(availableHeight) * 8 &&
           quarters < 4 * kMaxInterfacePercent / 100)
        ++quarters;
    return quarters / 4.0;
}

RInterfaceChoice ReadInterfaceChoice(const std::string& appTitle)
{
    RInterfaceChoice choice;
    TRegistry registry(THive::CurrentUser);
    if (!registry.OpenKey(ManualSettingsKey(appTitle), true)) return choice;
    // The range is checked before the cast, so the enum never holds a value without a name.
    if (const auto size = registry.ReadInteger("SizeInterface"); size && *size >= 0 && *size <= 3)
        choice.Size = static_cast<TInterfaceSize>(*size);
    if (const auto percent = registry.ReadInteger("InterfaceScale"))
        choice.CustomPercent = *percent;
    else
        registry.WriteInteger("InterfaceScale", kDefaultInterfacePercent);
    return choice;
}

std::optional<RManualFace> ReadManualFace(const std::string& bundleWinPath)
{
    try {
        TReadBin bundle;
        bundle.Open(bundleWinPath);
        std::string structure;
        if (bundle.ReadToBuffer("Struct.cfs", structure) < 0) return std::nullopt;
        TDynamicStringArray lines;
        DecodeCfs(structure, lines, true);
        TScreenDescription desc;
        ReadHeader(lines, desc);
        ReadElements(lines, desc);
        RManualFace face;
        face.Title = ManualTitle(desc);
        std::string picture;
        if (const std::string member = desc.ScreenPic(0); !member.empty() && bundle.ReadToBuffer(member, picture) >= 0) {
            QByteArray bytes(picture.data(), static_cast<qsizetype>(picture.size()));
            QBuffer buffer(&bytes);
            // Asks for the picture's dimensions only; the reader opens the buffer itself. Without
            // a picture DesignSize stays invalid, which the automatic choice tests for.
            face.DesignSize = QImageReader(&buffer).size();
        }
        return face;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ChooseInterfaceScale(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kScaleVariable)) return;
    const std::optional<RManualFace> face = ReadManualFace(ExeDir + "Mev.dhl");
    // A manual that cannot be read is reported by the start-up, at the design size.
    if (!face || face->Title.empty()) return;
    const RInterfaceChoice choice = ReadInterfaceChoice(face->Title);
    int available = 0;
    if (choice.Size == TInterfaceSize::isAutomatic) {
        if (!face->DesignSize.isValid()) return;
        available = AvailableScreenHeight(argc, argv);
    }
    // The other choices return before they look at either height, so 0 does no harm there.
    const double factor = InterfaceScaleFactor(choice, face->DesignSize.height(), available);
    if (std::abs(factor - 1.0) < 1e-6) return;
    qputenv(kScaleVariable, QByteArray::number(factor, 'g', 6));
}
