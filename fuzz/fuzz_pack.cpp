// libFuzzer target of the packed container: any file given to OpenPackFile must either open or
// be refused, and everything reachable in an opened one must list, look up and load safely.

#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One container file per fuzzing process, rewritten for every input.
struct RFuzzFile {
    std::string native;
    std::string win;
    RFuzzFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-pack-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        native = pattern;
        win = NativeToWin(native);
        if (win.empty()) std::abort();
    }
    ~RFuzzFile() { ::unlink(native.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RFuzzFile file;
    std::FILE* out = std::fopen(file.native.c_str(), "wb");
    if (!out) std::abort();
    if (size > 0) std::fwrite(data, 1, size, out);
    std::fclose(out);

    try {
        OpenPackFile(file.win);
    } catch (const EPackError&) {
        return 0;
    } catch (const EFOpenError&) {
        return 0;
    }
    SetPackBasePath("d:\\manual\\");

    TDynamicStringArray listed;
    ListPackFiles(listed);
    for (const auto& path : listed) {
        TMemoryStream stream;
        FindPackFile(path);
        LoadFromPack("d:\\manual\\" + path, stream);
    }
    WalkPackFiles(true, [](const std::string& path, int entry) {
        TMemoryStream stream;
        if (LoadPackEntry(entry, stream) == 0 && stream.Position() != 0) std::abort();
        FindPackFile(path + "\\X");
    });
    for (int entry = 0; entry < PackEntryCount(); ++entry) {
        TMemoryStream stream;
        LoadPackEntry(entry, stream);
        const auto record = PackEntryAt(entry);
        if (record) FindPackFile(PackEntryName(*record));
    }
    for (const char* path : {"a", "A\\B", "\\", "", "..\\x", "d:\\manual\\html\\index.htm", "//", "a\\\\b"})
        FindPackFile(path);
    ClosePackFile();
    return 0;
}
