#include "cli.h"

#include "authoring/pack_writer.h"
#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const char* const kPackHelp =
    "usage: manual-tool pack <command> [arguments]\n"
    "\n"
    "Builds, lists and reads the packed container (interface.dat).\n"
    "\n"
    "commands:\n"
    "  create OUT.dat DIR   pack every file under DIR into a new container\n"
    "  list FILE            print the path of every file (names beginning with \".\" passed over)\n"
    "  cat FILE PATH        write the bytes of one file to standard output\n"
    "  extract FILE DIR     unpack every file, dot-named ones too, into DIR\n";

const char* const kCreateHelp =
    "usage: manual-tool pack create OUT.dat DIR\n"
    "\n"
    "Packs every file under DIR into the container OUT.dat. Names are stored in capitals and in\n"
    "Windows-1251; each must fit in 63 bytes there, and no two names of one folder may become\n"
    "equal in capitals. The same folder always gives the same bytes.\n";

const char* const kListHelp =
    "usage: manual-tool pack list FILE\n"
    "\n"
    "Prints the path of every file in the container FILE, one a line, as stored (capitals,\n"
    "pieces joined by \"\\\"). Names beginning with \".\" and everything under them are passed over.\n";

const char* const kCatHelp =
    "usage: manual-tool pack cat FILE PATH\n"
    "\n"
    "Writes the bytes of the file PATH of the container FILE to standard output. PATH is\n"
    "matched in any letter case, with \"\\\" or \"/\" between its pieces.\n";

const char* const kExtractHelp =
    "usage: manual-tool pack extract FILE DIR\n"
    "\n"
    "Unpacks every file of the container FILE, dot-named ones too, into the folder DIR (made\n"
    "when missing). A name that is not a plain name, or would climb out of DIR, is refused.\n";

int Help(const char* text)
{
    std::fputs(text, stdout);
    return 0;
}

// The Windows form of a native path given on the command line, as the container layer takes it.
std::string WinPathOf(const std::string& nativePath)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(nativePath, ec);
    return ec ? std::string() : NativeToWin(absolute.string());
}

// Opens FILE as the process's container; an exit code on failure, 0 otherwise.
int OpenContainer(const std::string& file)
{
    const std::string winPath = WinPathOf(file);
    if (winPath.empty()) return Fail(file, "path cannot be written in Windows-1251");
    std::error_code ec;
    // The path layer would also take another spelling of the name; the tool wants this one.
    if (!fs::exists(file, ec)) return Fail(file, "no such file");
    if (fs::is_directory(file, ec)) return Fail(file, "is a folder, not a file");
    try {
        OpenPackFile(winPath);
    } catch (const EFOpenError&) {
        return Fail(file, "cannot be read");
    } catch (const EPackError& e) {
        return Fail(file, e.what());
    }
    return 0;
}

int Create(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kCreateHelp);
    if (args.size() != 2) return UsageError("pack create takes OUT.dat and DIR", kCreateHelp);
    const std::string& out = args[0];
    const std::string& dir = args[1];
    std::string bytes;
    try {
        bytes = BuildPackFromFolder(dir);
    } catch (const EPackWriteError& e) {
        return Fail(e.File(), e.Problem());
    }
    std::string error;
    if (!WriteFileAtomic(out, bytes, error)) return Fail(out, error);
    return 0;
}

int List(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kListHelp);
    if (args.size() != 1) return UsageError("pack list takes FILE", kListHelp);
    if (const int rc = OpenContainer(args[0])) return rc;
    TDynamicStringArray paths;
    ListPackFiles(paths);
    std::string text;
    for (const auto& p : paths) text += Cp1251ToUtf8(p) + "\n";
    WriteStdout(text);
    return 0;
}

int Cat(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kCatHelp);
    if (args.size() != 2) return UsageError("pack cat takes FILE and PATH", kCatHelp);
    const std::string& file = args[0];
    const auto path = Utf8ToCp1251(args[1]);
    if (!path) return Fail(args[1], "path cannot be written in Windows-1251");
    if (const int rc = OpenContainer(file)) return rc;
    const int entry = FindPackFile(*path);
    if (entry < 0) return Fail(file, "holds no file " + args[1]);
    TMemoryStream stream;
    if (LoadPackEntry(entry, stream) != 0) return Fail(file, "the file " + args[1] + " is damaged");
    WriteStdout(std::string(stream.View()));
    return 0;
}

// A piece that names exactly one entry inside the folder it stands in.
bool IsPlainName(const std::string& piece)
{
    return !piece.empty() && piece != "." && piece != ".." && piece.find('/') == std::string::npos &&
           piece.find('\0') == std::string::npos;
}

bool IsLink(const fs::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int Extract(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kExtractHelp);
    if (args.size() != 2) return UsageError("pack extract takes FILE and DIR", kExtractHelp);
    const std::string& file = args[0];
    const fs::path dir(args[1]);
    if (const int rc = OpenContainer(file)) return rc;

    struct RTarget {
        std::vector<std::string> pieces; // UTF-8
        int entry;
    };
    std::vector<RTarget> targets;
    std::string refused;
    WalkPackFiles(true, [&](const std::string& path, int entry) {
        RTarget t{{}, entry};
        std::size_t start = 0;
        while (refused.empty()) {
            const auto cut = path.find('\\', start);
            const std::string piece = Cp1251ToUtf8(path.substr(start, cut - start));
            if (!IsPlainName(piece)) refused = Cp1251ToUtf8(path);
            t.pieces.push_back(piece);
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        targets.push_back(std::move(t));
    });
    if (!refused.empty())
        return Fail(file, "refuses the name " + refused + ", which is not a plain name inside the folder");

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return Fail(dir.string(), "cannot be made a folder");
    // The first of two entries of one path is the one a lookup finds; the later is passed over.
    std::set<fs::path> written;
    for (const RTarget& t : targets) {
        fs::path target = dir;
        for (std::size_t i = 0; i + 1 < t.pieces.size(); ++i) {
            target /= t.pieces[i];
            if (IsLink(target)) return Fail(target.string(), "is a link; nothing is written through it");
            fs::create_directory(target, ec);
            if (!fs::is_directory(target, ec)) return Fail(target.string(), "cannot be made a folder");
        }
        target /= t.pieces.back();
        if (!written.insert(target).second) continue;
        TMemoryStream stream;
        if (LoadPackEntry(t.entry, stream) != 0) return Fail(file, "the file " + target.string() + " is damaged");
        std::string error;
        if (!WriteFileAtomic(target.string(), std::string(stream.View()), error)) return Fail(target.string(), error);
    }
    return 0;
}

} // namespace

int RunPackCommand(const TArgs& args)
{
    if (args.empty()) return UsageError("pack needs a command", kPackHelp);
    const std::string& command = args.front();
    const TArgs rest(args.begin() + 1, args.end());
    if (command == "-h" || command == "--help") return Help(kPackHelp);
    if (command == "create") return Create(rest);
    if (command == "list") return List(rest);
    if (command == "cat") return Cat(rest);
    if (command == "extract") return Extract(rest);
    return UsageError("unknown pack command: " + command, kPackHelp);
}
