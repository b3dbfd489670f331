#pragma once

// What the viewer tests share: a manual on the disc drive (data root d:\manual, its run folder
// below it) whose pages are packed into its container from a folder of their own or written on
// disk only, the small pages and pictures they are made of, and the probes that read a drawn page
// back.

#include "authoring/pack_writer.h"
#include "common/page_probes.h"
#include "common/pictures.h"
#include "common/test_env.h"
#include "data/pack_container.h"
#include "data/paths.h"

#include <QColor>
#include <QImage>
#include <QRect>

#include <filesystem>
#include <string>
#include <utility>

inline std::string Page(const std::string& title, const std::string& body, const std::string& head = {})
{
    return "<html><head><title>" + title + "</title>" + head + "</head><body>" + body + "</body></html>";
}

class TPackedManual {
public:
    explicit TPackedManual(std::string folderName) : m_folderName(std::move(folderName)) { ResetManual(); }
    ~TPackedManual() { ClosePackFile(); }

    // An empty manual again, its container closed.
    void ResetManual()
    {
        ClosePackFile();
        m_root = MakeTestFolder(m_folderName);
        m_dataDir = m_root + "/manual";
        m_packSource = m_root + "/packsrc";
        std::filesystem::create_directories(m_dataDir + "/run");
        std::filesystem::create_directories(m_packSource);
        InitSharedPathsFrom(m_dataDir + "/run");
    }

    // name is the path below the data root, with "/"; bytes as stored.
    void AddPacked(const std::string& name, const std::string& bytes) { WriteNativeFile(m_packSource + "/" + name, bytes); }
    void AddOnDisk(const std::string& name, const std::string& bytes) { WriteNativeFile(m_dataDir + "/" + name, bytes); }
    // Packs what was added into the run folder's container and opens it.
    void OpenPack()
    {
        WriteNativeFile(m_dataDir + "/run/interface.dat", BuildPackFromFolder(m_packSource));
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
    }

protected:
    std::string m_folderName;
    std::string m_root;
    std::string m_dataDir;
    std::string m_packSource;
};
