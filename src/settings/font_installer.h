#pragma once

// The font installer behind the command "installfonts": it copies the true-type fonts that lie
// beside the page on view into the user's font folder and registers each from its new place, so
// the pages and the desktop can use them.

#include "components/components.h"

#include <set>
#include <string>

// How a copy of a font file ended: a full disk stops the installation, other failures do not.
enum class TFontCopy { Copied, DiskFull, Failed };

// Copies a file over one of the same name (both Windows-form paths). A target that is the source
// itself, under any name, is left alone and counts as copied.
TFontCopy CopyFontFile(const std::string& from, const std::string& to);

class TNavFont : public IFontInstaller {
public:
    // Keeps the folder of the page opened (with its trailing "\").
    void SetFontFolder(const std::string& page) override;
    // Busy meanwhile; every "*.ttf" of the folder, in listing order, into WinDir + "Fonts\", each
    // registered from there once in the installer's life, however often it is installed.
    void InstallFonts() override;

    const std::string& FontFolder() const { return m_folder; }

private:
    std::string m_folder;
    std::set<std::string> m_registered; // native paths of the fonts registered
};

// The component factory of the start-up: the font installer of the main viewer.
void BuildFontInstaller(IMainWindow& window, TComponents& components);
