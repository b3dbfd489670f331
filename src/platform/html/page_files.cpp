/*
 * Reads whole files through TComprStream and counts them in one process-wide counter, with a
 * second form that turns failure into an empty result.
 */
#include "platform/html/page_files.h"

#include "data/pack_container.h"

namespace {
std::uint64_t g_filesRead = 0;
}

std::string ReadPageFile(const std::string& winPath)
{
    const TComprStream stream(winPath, kFmOpenReadDenyWrite);
    // Counted after the stream is open, so a constructor that throws adds nothing.
    ++g_filesRead;
    return std::string(stream.View());
}

std::optional<std::string> ReadPageFileIfThere(const std::string& winPath)
{
    try {
        if (winPath.empty() || !PackFileExists(winPath)) return std::nullopt;
        return ReadPageFile(winPath);
    } catch (const std::exception&) {
        return std::nullopt; // a file that cannot be read is left out of the page
    }
}

std::uint64_t HtmlFilesRead() { return g_filesRead; }
