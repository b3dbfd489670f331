// The bundle reader on arbitrary files: opening never reads past the index, and every member it
// lists reads whole or fails.

#include "data/bundle_reader.h"
#include "data/errors.h"
#include "data/memory_stream.h"
#include "data/paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// The path is built once per process and holds the process id, so fuzzing processes running side
// by side don't overwrite each other's input. TMPDIR counts only as an absolute path.
const std::string& FuzzFile()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/fuzz_bundle_" + std::to_string(::getpid()) + ".dhl";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& native = FuzzFile();
    std::FILE* f = std::fopen(native.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static const std::string win = NativeToWin(native);
    if (win.empty()) return 0;
    TReadBin reader;
    try {
        reader.Open(win);
    } catch (const EFOpenError&) {
        std::abort(); // the file was just written
    } catch (const EInOutError&) {
    }
    std::string block;
    // One stream serves all members, so each successful read has to leave it at position 0,
    // whatever the member before it left there.
    TMemoryStream stream;
    for (const auto& item : reader.Items()) {
        if (!reader.Exists(item.Name)) std::abort();
        const int got = reader.ReadToBuffer(item.Name, block);
        // A negative count is a failed read and passes; a count of 5 with a block of 4 bytes
        // aborts.
        if (got >= 0 && static_cast<std::size_t>(got) != block.size()) std::abort();
        if (reader.ReadToStream(item.Name, stream) && stream.Position() != 0) std::abort();
    }
    // Looked up even after an EInOutError from Open; the answer doesn't matter.
    reader.Exists("Struct.cfs");
    ::unlink(native.c_str());
    return 0;
}
