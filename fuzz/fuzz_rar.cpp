// libFuzzer target of the RAR layer: any file given as an archive must open or be refused, and
// listing and extracting it must end, writing nothing outside the extraction folder.

#include "archive/rar_library.h"
#include "data/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One folder per fuzzing process: the archive, and below it the folder extraction writes into.
struct RFuzzFolder {
    std::string native;
    std::string archive;
    std::string dest;
    RFuzzFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "fuzz-rar-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        native = pattern;
        archive = NativeToWin(native + "/in.rar");
        dest = NativeToWin(native + "/out");
        if (archive.empty() || dest.empty()) std::abort();
    }
    ~RFuzzFolder()
    {
        std::error_code error;
        fs::remove_all(native, error);
    }
};

void Walk(const RFuzzFolder& folder, int mode)
{
    RRarOpenArchiveData data;
    data.ArcName = folder.archive;
    data.OpenMode = mode;
    TRarHandle handle = RAROpenArchive(data);
    if (!handle) return;
    RARSetChangeVolProc(handle, [](const std::string&, int) { return 0; });
    RRarHeaderData header;
    // A broken archive must end: never more headers than it has bytes.
    for (int n = 0; n < 100000 && RARReadHeader(handle, header) == kRarSuccess; ++n)
        RARProcessFile(handle, mode == kRarOmExtract ? kRarExtract : kRarSkip, folder.dest.c_str(), nullptr);
    RARCloseArchive(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RFuzzFolder folder;
    std::error_code error;
    fs::remove_all(folder.native + "/out", error);
    fs::create_directory(folder.native + "/out");
    std::FILE* out = std::fopen((folder.native + "/in.rar").c_str(), "wb");
    if (!out) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    Walk(folder, kRarOmList);
    Walk(folder, kRarOmExtract);
    // Everything extracted stays in its folder: the archive and "out" are all the folder holds.
    for (const auto& entry : fs::directory_iterator(folder.native)) {
        const std::string name = entry.path().filename().string();
        if (name != "in.rar" && name != "out") std::abort();
    }
    return 0;
}
