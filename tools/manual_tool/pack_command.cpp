/*
 * Builds, lists and reads packed containers from the command line. Creating one reads a folder
 * into a tree and writes that tree out; the other commands first open a container for the whole
 * process, after which the lookup, walk and load calls take no handle and work on that one. Names
 * inside the container are Windows-1251 with backslashes between the pieces, so they are converted
 * where they meet the command line, the terminal or the disk. Failures of these steps are turned
 * into a message and an exit code.
 */
#include "cli.h"

#include "authoring/pack_writer.h"
#include "data/errors.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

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
    "usage: manual-tool pack create [--store-directory] [--store-files] OUT.dat DIR\n"
    "\n"
    "Packs every file under DIR into the container OUT.dat. Names are stored in capitals and in\n"
    "Windows-1251; each must fit in 63 bytes there, and no two names of one folder may become\n"
    "equal in capitals. The same folder always gives the same bytes.\n"
    "\n"
    "options:\n"
    "  --store-directory  store the directory as it is instead of compressed\n"
    "  --store-files      store every file as it is instead of compressed\n";

const char* const kListHelp =
    "usage: manual-tool pack list FILE\n"
    "\n"
    "Prints the path of every file in the container FILE, one a line, as stored (capitals,\n"
    "pieces joined by \"\\\"), control characters shown as \\xHH. Names beginning with \".\" and\n"
    "everything under them are passed over.\n";

const char* const kCatHelp =
    "usage: manual-tool pack cat FILE PATH\n"
    "\n"
    "Writes the bytes of the file PATH of the container FILE to standard output. PATH is\n"
    "matched in any letter case, with \"\\\" or \"/\" between its pieces.\n";

const char* const kExtractHelp =
    "usage: manual-tool pack extract FILE DIR\n"
    "\n"
    "Unpacks every file of the container FILE, dot-named ones too, into the folder DIR (made\n"
    "when missing). A name that is not a plain name, or would climb out of DIR, is refused. Every\n"
    "file is checked before anything is written, so a damaged container extracts nothing. Of two\n"
    "entries of one name in a folder, the first is extracted, as a lookup finds it, and the other\n"
    "is passed over with a warning.\n";

int Help(const char* text)
{
    std::fputs(text, stdout);
    return 0;
}

// The Windows form of a native path given on the command line, as the container layer takes it.
std::string WinPathOf(const std::string& nativePath)
{
    std::error_code ec;
    // Resolved against the current folder; the file need not exist for this, so existence is
    // tested separately by the caller.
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
    // A folder gets its own message; the next test then catches devices, pipes and sockets. Both
    // follow symbolic links, so a link to a regular file is accepted.
    if (fs::is_directory(file, ec)) return Fail(file, "is a folder, not a file");
    if (!fs::is_regular_file(file, ec)) return Fail(file, "is not a regular file");
    try {
        OpenPackFile(winPath);
    } catch (const EFOpenError&) {
        return Fail(file, "cannot be read");
    } catch (const EPackError& e) {
        return Fail(file, e.what());
    }
    return 0;
}

// Options may stand before, between or after the two paths. An argument with a single dash counts
// as a path, since only a leading "--" marks an option.
int Create(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kCreateHelp);
    TPackCompression directory = TPackCompression::Auto;
    TPackCompression files = TPackCompression::Auto;
    TArgs positional;
    for (const auto& a : args) {
        if (a == "--store-directory") directory = TPackCompression::Never;
        else if (a == "--store-files") files = TPackCompression::Never;
        else if (a.starts_with("--")) return UsageError("pack create: unknown option: " + a, kCreateHelp);
        else positional.push_back(a);
    }
    if (positional.size() != 2) return UsageError("pack create takes OUT.dat and DIR", kCreateHelp);
    const std::string& out = positional[0];
    const std::string& dir = positional[1];
    RPackWriteOptions options;
    options.directoryCompression = directory;
    options.fileCompression = files;
    std::string error;
    try {
        // The folder is read completely before the output is begun, so an exception while reading
        // it leaves OUT.dat untouched.
        const RPackNode tree = ReadPackFolder(dir);
        if (!WriteFileAtomicBy(
                out,
                [&](int fd, std::string&) {
                    // Trouble in writing the container arrives as an exception, handled by the
                    // catches below, so the callback has no failure of its own to return and
                    // leaves the error string alone.
                    WritePackFile(tree, fd, out, options);
                    return true;
                },
                error))
            return Fail(out, error);
    } catch (const EPackWriteError& e) {
        // The exception brings its own file name, which may be a file under DIR rather than
        // OUT.dat.
        return Fail(e.File(), e.Problem());
    } catch (const std::length_error& e) {
        return Fail(out, e.what());
    }
    return 0;
}

int List(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kListHelp);
    if (args.size() != 1) return UsageError("pack list takes FILE", kListHelp);
    // OpenContainer gives 0 on success, so a nonzero value both enters the branch and serves as
    // the exit code. Cat and Extract use the same form.
    if (const int rc = OpenContainer(args[0])) return rc;
    TDynamicStringArray paths;
    ListPackFiles(paths);
    std::string text;
    for (const auto& p : paths) text += ListedName(p, false) + "\n";
    WriteStdout(text);
    return 0;
}

int Cat(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kCatHelp);
    if (args.size() != 2) return UsageError("pack cat takes FILE and PATH", kCatHelp);
    const std::string& file = args[0];
    // Converted before the container is opened, so a path that has no Windows-1251 form is
    // reported as the argument's fault, whatever the state of the container.
    const auto path = Utf8ToCp1251(args[1]);
    if (!path) return Fail(args[1], "path cannot be written in Windows-1251");
    if (const int rc = OpenContainer(file)) return rc;
    // Entries are numbered from zero, so only a negative result means that nothing was found.
    const int entry = FindPackFile(*path);
    if (entry < 0) return Fail(file, "holds no file " + args[1]);
    TMemoryStream stream;
    // The whole file is unpacked into memory before the first byte is written, so a damaged one
    // puts nothing on standard output.
    if (LoadPackEntry(entry, stream) != 0) return Fail(file, "the file " + args[1] + " is damaged");
    WriteStdout(std::string(stream.View()));
    return 0;
}

// A piece that names exactly one entry inside the folder it stands in.
bool IsPlainName(const std::string& piece)
{
    // An empty piece comes from a doubled or trailing backslash. A "/" would add further folders,
    // or at the front replace the path built so far; a zero byte would end the name early in a
    // system call.
    return !piece.empty() && piece != "." && piece != ".." && piece.find('/') == std::string::npos &&
           piece.find('\0') == std::string::npos;
}

// The entry that a lookup of these stored pieces reaches, walked from the root as the viewer walks
// it: the first entry of each name in a folder decides, whatever its kind.
int LookUpPieces(const std::vector<std::string>& pieces)
{
    // Needs at least one piece, which SplitStoredPath always gives. For A\B\C it finds folder A in
    // the root, folder B in A, and then C as a file in B.
    int dir = PackRootDir();
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const int entry = FindPackEntry(pieces[i], dir, kPackKindDir);
        if (entry < 0) return -1;
        // For a folder entry, Offset is the value by which the next FindPackEntry call knows the
        // folder to search.
        dir = PackEntryAt(entry)->Offset;
    }
    return FindPackEntry(pieces.back(), dir, kPackKindFile);
}

std::vector<std::string> SplitStoredPath(const std::string& path)
{
    // "A\B" gives A and B, "A\" gives A and an empty piece, and an empty path gives one empty
    // piece; IsPlainName later refuses the empty ones.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const auto cut = path.find('\\', start);
        // For the last piece cut is npos, and npos - start is still longer than what remains, so
        // substr takes the rest of the path.
        pieces.push_back(path.substr(start, cut - start));
        if (cut == std::string::npos) return pieces;
        start = cut + 1;
    }
}

// Works in three passes: the walk collects targets and checks names, the next loop unpacks each
// file once and looks at what already stands on disk, and only the last loop writes. Any new check
// belongs before the create_directories call on DIR, or a refusal could come after something has
// been written.
int Extract(const TArgs& args)
{
    if (WantsHelp(args)) return Help(kExtractHelp);
    if (args.size() != 2) return UsageError("pack extract takes FILE and DIR", kExtractHelp);
    const std::string& file = args[0];
    const fs::path dir(args[1]);
    if (const int rc = OpenContainer(file)) return rc;

    // Every file is checked before anything is written (its name, that a lookup reaches it, that
    // it unpacks, that the folder has room for it), so a damaged container leaves nothing behind.
    struct RTarget {
        fs::path path; // below DIR
        std::string shown; // the stored path as the listing shows it
        int entry;
    };
    std::vector<RTarget> targets;
    std::vector<std::string> passedOver; // as the listing shows them
    std::optional<std::string> refused;
    // The callback cannot stop the walk, so once a name is refused it returns at once for the
    // remaining entries, and the first refused name is the one reported.
    WalkPackFiles(true, [&](const std::string& path, int entry) {
        if (refused) return;
        const std::vector<std::string> pieces = SplitStoredPath(path);
        fs::path relative;
        for (const auto& piece : pieces) {
            // The UTF-8 form is what becomes the name on disk, so that is the form tested; the
            // lookup further down needs the stored bytes instead.
            const std::string shown = Cp1251ToUtf8(piece);
            if (!IsPlainName(shown)) {
                refused = ListedName(path, false);
                return;
            }
            relative /= shown;
        }
        // If entries 5 and 9 of one folder are both A.HTM, the lookup of either path gives 5, so 9
        // is passed over. The same comparison catches files under a second folder of a repeated
        // name, because the lookup goes into the first folder and gives another entry or -1.
        if (LookUpPieces(pieces) != entry) passedOver.push_back(ListedName(path, false));
        else targets.push_back({relative, ListedName(path, false), entry});
    });
    if (refused)
        return Fail(file, "refuses the name \"" + *refused + "\", which is not a plain name inside the folder");

    std::error_code ec;
    for (const RTarget& t : targets) {
        TMemoryStream stream;
        // The unpacked bytes are dropped again after this test, so no more than one file is held
        // in memory at a time.
        if (LoadPackEntry(t.entry, stream) != 0)
            return Fail(file, "the file " + t.shown + " is damaged; nothing was extracted");
        fs::path at = dir;
        // Follows the target down from DIR one piece at a time. For PIC/A.BMP it looks at DIR/PIC,
        // which must be a real folder if it exists, and then at DIR/PIC/A.BMP, which must not be a
        // folder. DIR itself is not tested here, so it may be a link.
        for (auto piece = t.path.begin(); piece != t.path.end(); ++piece) {
            at /= *piece;
            const bool last = std::next(piece) == t.path.end();
            // symlink_status describes the link itself, where fs::status would describe its target
            // and hide the link from the test below.
            const fs::file_status status = fs::symlink_status(at, ec);
            // Where one piece is missing nothing can stand below it, so the rest of the path needs
            // no test.
            if (!fs::exists(status)) break;
            // Tested before the folder check, because a link seen this way is not a directory
            // either and would get the less exact message.
            if (!last && fs::is_symlink(status)) return Fail(at.string(), "is a link; nothing is written through it");
            if (!last && !fs::is_directory(status)) return Fail(at.string(), "is in the way of a folder");
            if (last && fs::is_directory(status)) return Fail(at.string(), "is a folder in the way of a file");
        }
    }
    // Reached only when all checks have passed. These are warnings: they do not change the exit
    // status.
    for (const auto& path : passedOver)
        std::fprintf(stderr,
                     "manual-tool: %s: passes over %s: an entry of the same name before it is the one a lookup "
                     "finds\n",
                     file.c_str(), path.c_str());

    // The error code is not looked at, and the return value would not help, being false for a
    // folder that already exists too. The test on the next line decides.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return Fail(dir.string(), "cannot be made a folder");
    for (const RTarget& t : targets) {
        const fs::path target = dir / t.path;
        fs::create_directories(target.parent_path(), ec);
        if (!fs::is_directory(target.parent_path(), ec)) return Fail(target.parent_path().string(), "cannot be made a folder");
        TMemoryStream stream;
        // Each file is unpacked a second time instead of being kept from the checking pass, which
        // would need room for the whole container's contents at once. The result is tested again
        // because the stream is filled anew.
        if (LoadPackEntry(t.entry, stream) != 0) return Fail(file, "the file " + t.shown + " is damaged");
        std::string error;
        // A failure here, such as a full disk, ends the command at once; the files already
        // extracted stay where they are.
        if (!WriteFileAtomic(target.string(), std::string(stream.View()), error)) return Fail(target.string(), error);
    }
    return 0;
}

} // namespace

int RunPackCommand(const TArgs& args)
{
    // Must come first: front() and begin() + 1 below both need at least one argument.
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
