/*
 * Packs files into an interface bundle and lists, prints or unpacks one. RunBundleCommand checks
 * the argument count and hands over to one function per subcommand, whose return value becomes the
 * exit status. The reading commands open the bundle through OpenBundle, which reports its own
 * error and passes the status back for the caller to return. Member names stay in Windows-1251
 * inside the code and become UTF-8 only for output and native paths. Extract finishes its checks
 * and a trial read of the members before it changes the disk.
 */
#include "cli.h"

#include "authoring/bundle_writer.h"
#include "data/bundle_reader.h"
#include "data/errors.h"
#include "data/paths.h"
#include "data/text.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const char* const kHelp =
    "usage: manual-tool bundle create OUT.dhl FILE...\n"
    "       manual-tool bundle list FILE\n"
    "       manual-tool bundle cat FILE NAME\n"
    "       manual-tool bundle extract FILE DIR\n"
    "\n"
    "Builds and reads the interface bundle (Mev.dhl).\n"
    "\n"
    "create   writes a bundle of the given files, each a member named by its file name\n"
    "list     prints each member's name and size, separated by a tab; control characters in a\n"
    "         name are shown as \\xHH and a \"\\\" as \"\\\\\"\n"
    "cat      prints the bytes of the member NAME (letter case does not matter)\n"
    "extract  writes every member as a file into DIR (made when missing); every member is read\n"
    "         first, so a damaged bundle extracts nothing\n";

// Measured after conversion to Windows-1251, where a character takes one byte: a Cyrillic name of
// 200 letters passes, although it fills 400 bytes in UTF-8.
constexpr std::size_t kMaxNameLength = 256;
constexpr std::size_t kMaxMembers = 65535;

// Opens a bundle named by a native path through the reader the viewer uses; false after the
// error has been reported. A damaged index keeps the members read before the damage.
bool OpenBundle(const std::string& file, TReadBin& reader, int& failure)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    // An empty string stands for no usable path, whether fs::absolute or the conversion gave none,
    // so one test below covers both.
    const std::string win = ec ? std::string() : NativeToWin(absolute.string());
    if (win.empty()) {
        failure = Fail(file, "the path cannot be written in Windows-1251");
        return false;
    }
    // Asked before the reader opens the file, so that a folder and a missing file get messages of
    // their own.
    if (!fs::is_regular_file(absolute, ec)) {
        failure = Fail(file, fs::exists(absolute, ec) ? "not a file" : "no such file");
        return false;
    }
    try {
        reader.Open(win);
    } catch (const EFOpenError&) {
        failure = Fail(file, "cannot be opened");
        return false;
    } catch (const EInOutError& e) {
        // The reader names the file in its Windows form; the user gave the native one.
        std::string what = e.what();
        // Cut only when the message starts with it; any other wording is passed on whole.
        const std::string prefix = Cp1251ToUtf8(win) + ": ";
        if (what.starts_with(prefix)) what.erase(0, prefix.size());
        failure = Fail(file, "damaged index: " + what);
        return false;
    }
    return true;
}

// A member name that may become a file inside the extraction folder.
bool IsPlainFileName(const std::string& name)
{
    // The name is joined to the target folder, so a separator or ".." could lead elsewhere. The
    // backslash is refused as well, though it is an ordinary character in a POSIX file name.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// args[0] is the subcommand, args[1] the output and the members follow in the order given. The
// caller has made sure of at least three arguments, so the subtraction below cannot wrap.
int Create(const TArgs& args)
{
    const std::string& out = args[1];
    if (args.size() - 2 > kMaxMembers) return Fail(out, "a bundle holds at most 65535 members");
    std::vector<RBundleMember> members;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& file = args[i];
        // Only the last path component is kept: pics/a.bmp is stored as a.bmp. Files from
        // different folders can therefore clash, which the loop below catches.
        const auto name = Utf8ToCp1251(fs::path(file).filename().string());
        if (!name || name->empty()) return Fail(file, "the file name cannot be written in Windows-1251");
        if (name->size() > kMaxNameLength) return Fail(file, "the file name is longer than 256 bytes");
        // A second member with an equal name could not be reached by name in the finished bundle,
        // so it is refused here.
        for (const auto& m : members)
            if (LocaleSameText(m.name, *name)) return Fail(file, "a member of the same name is already in the bundle");
        RBundleMember member{*name, {}};
        std::string error;
        if (!ReadWholeFile(file, member.bytes, error)) return Fail(file, error);
        members.push_back(std::move(member));
    }
    std::string bytes;
    try {
        // What the writer cannot store arrives as invalid_argument and is reported against the
        // output file, since no single input is known to be at fault.
        bytes = BuildBundle(members);
    } catch (const std::invalid_argument& e) {
        return Fail(out, e.what());
    }
    std::string error;
    // Reached only with the whole bundle in memory, so an unreadable input leaves an existing
    // output file as it was.
    if (!WriteFileAtomic(out, bytes, error)) return Fail(out, error);
    return 0;
}

int List(const std::string& file)
{
    TReadBin reader;
    int failure = 0;
    if (!OpenBundle(file, reader, failure)) return failure;
    std::string out;
    // A tab inside a name is shown as \x09, so the tab before the size is the only real one on the
    // line and scripts can split there.
    for (const auto& item : reader.Items()) out += ListedName(item.Name, true) + "\t" + std::to_string(item.Size) + "\n";
    WriteStdout(out);
    return 0;
}

int Cat(const std::string& file, const std::string& utf8Name)
{
    const auto name = Utf8ToCp1251(utf8Name);
    if (!name) return Fail(utf8Name, "the member name cannot be written in Windows-1251");
    TReadBin reader;
    int failure = 0;
    if (!OpenBundle(file, reader, failure)) return failure;
    if (!reader.Exists(*name)) return Fail(file, "no member named " + utf8Name);
    std::string bytes;
    // A negative result means the index has the member but its bytes could not be read, which is
    // why it is told apart from a missing name.
    if (reader.ReadToBuffer(*name, bytes) < 0) return Fail(file, "member " + utf8Name + " lies past the end of the file");
    WriteStdout(bytes);
    return 0;
}

int Extract(const std::string& file, const std::string& dir)
{
    TReadBin reader;
    int failure = 0;
    if (!OpenBundle(file, reader, failure)) return failure;
    // Every name is checked before anything is written, so a hostile bundle leaves nothing behind.
    for (const auto& item : reader.Items())
        if (!IsPlainFileName(item.Name))
            return Fail(file, "member name \"" + ListedName(item.Name, true) + "\" is not a plain file name");
    // Only the first of equal names is reachable by name, so only it is written. Every member is
    // read before anything is written, so a bundle damaged in any member extracts nothing.
    std::set<std::string> seen;
    // These point into the reader's own list, so Items() has to return a reference, and the reader
    // must outlive them with its list unchanged.
    std::vector<const RBin*> members;
    // insert gives true only for a new lower-case name: of Main.bmp and MAIN.BMP the first is
    // kept. Reading is by name, so the second would only yield the first one's bytes again.
    for (const auto& item : reader.Items())
        if (seen.insert(LocaleLower(item.Name)).second) members.push_back(&item);
    std::error_code ec;
    for (const RBin* item : members) {
        // The bytes are dropped after each trial read. This costs a second read later but keeps
        // just one member in memory at a time.
        std::string bytes;
        if (reader.ReadToBuffer(item->Name, bytes) < 0)
            return Fail(file, "member " + ListedName(item->Name, true) + " lies past the end of the file; nothing was extracted");
        const fs::path target = fs::path(dir) / Cp1251ToUtf8(item->Name);
        // symlink_status does not follow links, so a link to a folder is not counted as a folder;
        // the rename in WriteFileAtomic replaces the link itself.
        if (fs::is_directory(fs::symlink_status(target, ec))) return Fail(target.string(), "is a folder in the way of a member");
    }
    fs::create_directories(dir, ec);
    // The folder's existence decides, not the result of create_directories, so a folder that was
    // already there is accepted.
    if (!fs::is_directory(dir, ec)) return Fail(dir, "cannot make the folder");
    for (const RBin* item : members) {
        std::string bytes;
        // The file may have changed since the trial read. Members written before a failure here
        // stay, so this message does not say that nothing was extracted.
        if (reader.ReadToBuffer(item->Name, bytes) < 0)
            return Fail(file, "member " + ListedName(item->Name, true) + " lies past the end of the file");
        std::string error;
        const std::string target = (fs::path(dir) / Cp1251ToUtf8(item->Name)).string();
        if (!WriteFileAtomic(target, bytes, error)) return Fail(target, error);
    }
    return 0;
}

} // namespace

int RunBundleCommand(const TArgs& args)
{
    // Help wins wherever it stands among the arguments and exits with 0, before any count is
    // checked.
    if (WantsHelp(args)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (args.empty()) return UsageError("bundle: no command given", kHelp);
    const std::string& command = args[0];
    if (command == "create") {
        if (args.size() < 3) return UsageError("bundle create: needs OUT.dhl and at least one FILE", kHelp);
        return Create(args);
    }
    if (command == "list") {
        if (args.size() != 2) return UsageError("bundle list: needs FILE", kHelp);
        return List(args[1]);
    }
    if (command == "cat") {
        if (args.size() != 3) return UsageError("bundle cat: needs FILE and NAME", kHelp);
        return Cat(args[1], args[2]);
    }
    if (command == "extract") {
        if (args.size() != 3) return UsageError("bundle extract: needs FILE and DIR", kHelp);
        return Extract(args[1], args[2]);
    }
    return UsageError("bundle: unknown command: " + command, kHelp);
}
