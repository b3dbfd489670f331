#pragma once

// The size the skinned windows are drawn at. The framework scales the whole interface, its
// pictures, text, hit areas, pop-ups and dialogs, by one factor that must be known before the
// application exists; it is chosen here from the manual's settings and, for the automatic choice,
// from the screen. A change in the options window takes effect at the next start.

#include <QSize>

#include <optional>
#include <string>

// "SizeInterface" as the options window writes it, and the custom factor in percent.
enum class TInterfaceSize { isAutomatic = 0, isDesign = 1, isLarger = 2, isCustom = 3 };

struct RInterfaceChoice {
    TInterfaceSize Size = TInterfaceSize::isAutomatic;
    int CustomPercent = 150;
};

inline constexpr int kDefaultInterfacePercent = 150;
inline constexpr int kMinInterfacePercent = 50;
inline constexpr int kMaxInterfacePercent = 400;

// The factor of a choice: automatic takes the largest multiple of 0.25 at which a window of the
// design height stays within two thirds of the available height, never below 1; the design size
// is 1; the larger size 1024/800; custom its percent, within the bounds above.
double InterfaceScaleFactor(const RInterfaceChoice& choice, int designHeight, int availableHeight);

// The manual's choice; "InterfaceScale" is written with its default when missing or unreadable,
// so the reader finds it to edit. An unknown "SizeInterface" is automatic.
RInterfaceChoice ReadInterfaceChoice(const std::string& appTitle);

// What the start needs to know of a manual before any window exists: its title (the settings'
// key) and the size of its first screen's picture (empty when it has none).
struct RManualFace {
    std::string Title;
    QSize DesignSize;
};
std::optional<RManualFace> ReadManualFace(const std::string& bundleWinPath);

// Called before the application is made, with the run folder's paths and the configuration
// reader set up: sets the framework's scale factor for this run and for the windows it starts,
// which inherit it. A factor the reader set in the environment is left as it is; the automatic
// choice asks the screen through a short-lived application of its own, given a copy of the
// arguments.
void ChooseInterfaceScale(int argc, char** argv);
