/*
 * Turns text into a coded .cfs file and back. RunCfsCommand sorts the arguments into an RCfsArgs,
 * checks the number of files for the chosen direction and calls Encode or Decode. Text normally
 * passes line by line between UTF-8 and Windows-1251; with --raw no character set conversion takes
 * place. Encode writes a file and Decode prints, both after reading the whole input.
 */
#include "cli.h"

#include "authoring/cfs_writer.h"
#include "data/cfs.h"
#include "data/text.h"

#include <cstdio>

namespace {

const char* const kHelp =
    "usage: manual-tool cfs encode [--raw] IN.txt OUT.cfs\n"
    "       manual-tool cfs decode [--lower] [--raw] IN.cfs\n"
    "\n"
    "Codes and decodes the manual's configuration files (.cfs).\n"
    "\n"
    "encode  reads a UTF-8 text, one line per LF (a CR before the LF is dropped, a final LF ends\n"
    "        the last line), converts it to Windows-1251 and writes it coded, lines joined with\n"
    "        CR LF. An empty file gives an empty .cfs.\n"
    "decode  prints the lines of a .cfs in UTF-8, each ending in LF.\n"
    "\n"
    "options:\n"
    "  --lower  lower the letters A-Z as the viewer does for its screen files\n"
    "  --raw    take and give the decoded 8-bit text byte for byte, CR LF and all\n";

// The file names keep their order on the command line, so for encode files[0] is the input and
// files[1] the output.
struct RCfsArgs {
    std::vector<std::string> files;
    bool raw = false;
    bool lower = false;
};

// Splits options from file names; false with the offending option when one is not known.
bool ParseArgs(const TArgs& args, bool lowerAllowed, RCfsArgs& out, std::string& bad)
{
    // Starts after the subcommand. A lone "-" counts as a file name, and a name that begins with a
    // dash has to be given as ./-name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--raw") out.raw = true;
        else if (a == "--lower" && lowerAllowed) out.lower = true;
        else if (a.size() > 1 && a[0] == '-') {
            bad = a;
            return false;
        } else out.files.push_back(a);
    }
    return true;
}

int Encode(const RCfsArgs& a)
{
    const std::string& in = a.files[0];
    const std::string& outPath = a.files[1];
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(in, bytes, error)) return Fail(in, error);

    std::string coded;
    if (a.raw) {
        coded = EncodeCfs(bytes);
    } else {
        TDynamicStringArray lines;
        std::size_t from = 0;
        // A final LF leaves from at the end and adds no empty line: "a\r\nb\n" gives a and b,
        // while "a\n\nb" gives three lines with an empty one between.
        while (from < bytes.size()) {
            const auto lf = bytes.find('\n', from);
            std::string_view line = std::string_view(bytes).substr(from, lf == std::string::npos ? std::string::npos : lf - from);
            // A CR goes only together with its LF; one at the very end of the file, with no LF
            // after it, is kept as text.
            if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
            std::string converted;
            std::string problem;
            // The lines stored so far plus one is the number of the current line, counted from 1.
            if (!Utf8ToCp1251WithReason(line, converted, problem))
                return Fail(in, "line " + std::to_string(lines.size() + 1) + ": " + problem);
            lines.push_back(std::move(converted));
            // Needed for a last line without LF: npos + 1 wraps to 0 and would start the text
            // over.
            if (lf == std::string::npos) break;
            from = lf + 1;
        }
        coded = EncodeCfsLines(lines);
    }
    if (!WriteFileAtomic(outPath, coded, error)) return Fail(outPath, error);
    return 0;
}

int Decode(const RCfsArgs& a)
{
    const std::string& in = a.files[0];
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(in, bytes, error)) return Fail(in, error);
    TDynamicStringArray lines;
    DecodeCfs(bytes, lines, a.lower);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (a.raw) {
            // CR LF goes between lines and not after the last, so a and b give "a\r\nb" here but
            // "a\nb\n" in the UTF-8 form.
            if (i > 0) out += "\r\n";
            out += lines[i];
        } else {
            out += Cp1251ToUtf8(lines[i]);
            out += '\n';
        }
    }
    WriteStdout(out);
    return 0;
}

} // namespace

int RunCfsCommand(const TArgs& args)
{
    if (WantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.empty()) return UsageError("cfs: no command given", kHelp);
    const std::string& command = args[0];
    if (command != "encode" && command != "decode") return UsageError("cfs: unknown command: " + command, kHelp);

    const bool encode = command == "encode";
    RCfsArgs a;
    std::string bad;
    // Passing !encode makes --lower an unknown option for encode, where it would have no effect.
    if (!ParseArgs(args, !encode, a, bad)) return UsageError("cfs " + command + ": unknown option: " + bad, kHelp);
    if (encode && a.files.size() != 2) return UsageError("cfs encode: needs IN.txt and OUT.cfs", kHelp);
    if (!encode && a.files.size() != 1) return UsageError("cfs decode: needs IN.cfs", kHelp);
    return encode ? Encode(a) : Decode(a);
}
