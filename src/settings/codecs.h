#pragma once

// The codecs the manual's clips and music were made for: the manual carries them in the folder
// "Resource" beside its run files, with the registration tool, and installs them itself: the
// video codec and the MP3 codec at start-up when the screen description asks for them, the MPEG
// media driver when a clip or a song cannot be opened. Each routine copies its files into the
// system folder and writes the entries by which the system finds them; nothing is reported and
// every failure is ignored.
//
// Here the system folder and the Windows folder are the mapped SysDir and WinDir and the registry
// is the stand-in registry, so nothing of the host's own system is touched. A codec copy cannot
// make a format playable on this system; the entries are kept because the manual's programs read
// them as on the disc.

#include "components/components.h"

#include <string>

class IMainWindow;

// The platform family the routines write for: the NT family keeps its drivers in the registry,
// the older family in "System.ini" and "Win.ini".
enum class TWinFamily { NT, Win95 };
// The family this system reports.
inline constexpr TWinFamily kHostFamily = TWinFamily::NT;

// The video codec: copied when the system folder lacks it, then registered by the manual's
// registration tool, started in the background without waiting.
void InstallIndeo();
// The MP3 audio codec: copied when the system folder lacks it, then entered as an audio
// compression driver.
void InstallMp3Codec(TWinFamily family = kHostFamily);
// The MPEG media driver: its files copied over what the system folder holds, then entered as the
// media driver of the MPEG file types.
void InstallXingMpeg(TWinFamily family = kHostFamily);

class TCodecInstaller : public ICodecInstaller {
public:
    void InstallCodecs(const std::string& codecList, bool clip) override;
    void InstallXingMpeg() override;
};

// The component factory of the start-up.
void BuildCodecInstaller(IMainWindow& window, TComponents& components);
