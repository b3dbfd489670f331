/*
 * Carries out one registry subcommand per call: it picks the operation from the first argument,
 * checks and converts the rest, then reads, writes or removes a single value in the chosen hive.
 * The argument list keeps the subcommand at index 0 throughout, so hive, key and name sit at 1 to
 * 3 and a value to write at 4. Each operation checks the argument count before the shared parsing
 * step indexes into the list, and opens its key before touching a value. Keys, names and string
 * values are converted from UTF-8 to Windows-1251 on the way in, and strings are converted back
 * for printing, while messages keep the text as the user typed it. Results travel as exit codes,
 * with 0 for success.
 */
#include "cli.h"

#include "data/text.h"
#include "platform/registry.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

const char* const kRegistryHelp =
    "usage: manual-tool registry <command> [arguments]\n"
    "\n"
    "Reads and writes the registry in which the viewer keeps its settings and the games that\n"
    "come with a manual are recorded (the machine's hive, SOFTWARE\\Kelmora\\<game>, values\n"
    "\"instdir\" and \"exename\").\n"
    "\n"
    "commands:\n"
    "  set-string HIVE KEY NAME VALUE   write a string value, creating the key\n"
    "  set-int HIVE KEY NAME NUMBER     write a 32-bit integer value, creating the key\n"
    "  get HIVE KEY NAME                print a value\n"
    "  delete-value HIVE KEY NAME       remove a value\n"
    "\n"
    "HIVE is HKCU (the current user's), HKLM (the local machine's) or HKCR (the classes root).\n"
    "KEY is a path such as SOFTWARE\\Kelmora\\Game; NAME \"\" is the key's default value. Keys and\n"
    "names match in any letter case. Arguments are UTF-8; the registry holds Windows-1251. The\n"
    "machine's hives lie in the folder named by MANUAL_MACHINE_REGISTRY_DIR when it is set.\n";

const char* const kSetStringHelp =
    "usage: manual-tool registry set-string HIVE KEY NAME VALUE\n"
    "\n"
    "Writes VALUE as the string value NAME of KEY in HIVE (HKCU, HKLM or HKCR), creating the key\n"
    "and its parents when missing and replacing a value of any type.\n";

const char* const kSetIntHelp =
    "usage: manual-tool registry set-int HIVE KEY NAME NUMBER\n"
    "\n"
    "Writes NUMBER, a decimal 32-bit signed integer, as the integer value NAME of KEY in HIVE\n"
    "(HKCU, HKLM or HKCR), creating the key and its parents when missing.\n";

const char* const kGetHelp =
    "usage: manual-tool registry get HIVE KEY NAME\n"
    "\n"
    "Prints the value NAME of KEY in HIVE (HKCU, HKLM or HKCR) and a line end: a string as it is\n"
    "(in UTF-8), an integer in decimal, binary data in hexadecimal. A missing key or value is an\n"
    "error.\n";

const char* const kDeleteValueHelp =
    "usage: manual-tool registry delete-value HIVE KEY NAME\n"
    "\n"
    "Removes the value NAME of KEY in HIVE (HKCU, HKLM or HKCR). A missing key or value is an\n"
    "error.\n";

// Requested help goes to stdout and counts as success; the same texts are also handed to
// UsageError when the arguments are wrong.
int Help(const char* text)
{
    std::fputs(text, stdout);
    return 0;
}

// Accepts the short and the long name of a hive in any ASCII letter case, so "hklm" and
// "HKEY_LOCAL_MACHINE" give the same result. Any other text, including an empty one, gives
// nullopt.
std::optional<THive> HiveOf(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    if (upper == "HKCU" || upper == "HKEY_CURRENT_USER") return THive::CurrentUser;
    if (upper == "HKLM" || upper == "HKEY_LOCAL_MACHINE") return THive::LocalMachine;
    if (upper == "HKCR" || upper == "HKEY_CLASSES_ROOT") return THive::ClassesRoot;
    return std::nullopt;
}

// Accepts a number only if it takes up the whole text. "-12" gives -12; "12x" stops at the x,
// short of the end, and is refused; "2147483648" is one above the maximum and sets the error. A
// leading plus sign or space is refused too, since from_chars skips neither.
std::optional<std::int32_t> ParseInt32(const std::string& text)
{
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    if (text.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

std::string Hex(std::string_view bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned here: where char is signed, a byte from 0x80 up would shift to a
    // negative index. The byte 0xAF gives 10 and 15, printed as "af".
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// One registry command's arguments, taken apart and converted.
struct RRegistryArgs {
    THive hive = THive::CurrentUser;
    std::string hiveName; // as given, for messages
    std::string key;      // Windows-1251
    std::string name;     // Windows-1251
    std::string subject;  // HIVE\KEY as given (UTF-8), for messages
};

// Checks and converts HIVE KEY NAME at args[1..3]; an exit code on failure, 0 otherwise.
int TakeArgs(const TArgs& args, const std::string& command, const char* help, RRegistryArgs& out)
{
    const auto hive = HiveOf(args[1]);
    if (!hive) return UsageError("registry " + command + ": unknown hive: " + args[1], help);
    out.hive = *hive;
    out.hiveName = args[1];
    // Set before the conversions because their failure messages use it. HKCU with key
    // SOFTWARE\Game gives HKCU\SOFTWARE\Game; an empty key gives HKCU alone, without a trailing
    // backslash.
    out.subject = args[1] + (args[2].empty() ? "" : "\\" + args[2]);
    std::string problem;
    if (!Utf8ToCp1251WithReason(args[2], out.key, problem)) return Fail(out.subject, "key " + problem);
    if (!Utf8ToCp1251WithReason(args[3], out.name, problem)) return Fail(out.subject, "value name " + problem);
    return 0;
}

// Takes the name as typed rather than a.name, which is already Windows-1251 and would mix
// encodings with the UTF-8 subject.
std::string ValueSubject(const RRegistryArgs& a, const std::string& nameUtf8)
{
    return a.subject + "\\" + (nameUtf8.empty() ? std::string("(default)") : nameUtf8);
}

int SetValue(const TArgs& args, bool integer)
{
    const std::string command = integer ? "set-int" : "set-string";
    const char* help = integer ? kSetIntHelp : kSetStringHelp;
    // Five counts the subcommand itself plus its four operands.
    if (args.size() != 5) return UsageError("registry " + command + ": needs HIVE KEY NAME " + (integer ? "NUMBER" : "VALUE"), help);
    RRegistryArgs a;
    if (const int code = TakeArgs(args, command, help, a)) return code;

    // Only one of these two is filled, depending on integer. Both conversions finish before the
    // registry is opened, so a malformed value cannot leave a newly created key behind.
    std::optional<std::int32_t> number;
    std::string text;
    if (integer) {
        number = ParseInt32(args[4]);
        if (!number) return UsageError("registry set-int: not a decimal 32-bit integer: " + args[4], help);
    } else {
        std::string problem;
        if (!Utf8ToCp1251WithReason(args[4], text, problem)) return Fail(ValueSubject(a, args[3]), "value " + problem);
    }

    TRegistry registry(a.hive);
    // The && keeps a write from being tried when the key could not be opened or created.
    // Dereferencing number is valid because the integer branch above has returned if parsing
    // failed.
    const bool written = registry.OpenKey(a.key, true)
                         && (integer ? registry.WriteInteger(a.name, *number) : registry.WriteString(a.name, text));
    if (!written) return Fail(RegistryFile(a.hive), "cannot be written");
    return 0;
}

int GetValue(const TArgs& args)
{
    if (args.size() != 4) return UsageError("registry get: needs HIVE KEY NAME", kGetHelp);
    RRegistryArgs a;
    if (const int code = TakeArgs(args, "get", kGetHelp, a)) return code;
    TRegistry registry(a.hive);
    // Opened without the create flag, so that looking up a missing key reports an error instead of
    // adding the key.
    if (!registry.OpenKey(a.key, false)) return Fail(a.subject, "no such key");
    // The value's type is not known in advance, so the readers are tried in turn and the first to
    // return something decides the output format. The tests ask whether a result is present, not
    // what it holds, so a stored 0 is still printed.
    if (const auto text = registry.ReadString(a.name)) {
        WriteStdout(Cp1251ToUtf8(*text) + "\n");
    } else if (const auto number = registry.ReadInteger(a.name)) {
        WriteStdout(std::to_string(*number) + "\n");
    } else if (const auto bytes = registry.ReadBinary(a.name)) {
        WriteStdout(Hex(*bytes) + "\n");
    } else {
        return Fail(ValueSubject(a, args[3]), "no such value");
    }
    return 0;
}

int DeleteValue(const TArgs& args)
{
    if (args.size() != 4) return UsageError("registry delete-value: needs HIVE KEY NAME", kDeleteValueHelp);
    RRegistryArgs a;
    if (const int code = TakeArgs(args, "delete-value", kDeleteValueHelp, a)) return code;
    TRegistry registry(a.hive);
    // Removal must not create the key either, hence false; a missing key and a missing value are
    // reported separately.
    if (!registry.OpenKey(a.key, false)) return Fail(a.subject, "no such key");
    if (!registry.DeleteValue(a.name)) return Fail(ValueSubject(a, args[3]), "no such value");
    return 0;
}

} // namespace

int RunRegistryCommand(const TArgs& args)
{
    if (args.empty()) return UsageError("registry: no command given", kRegistryHelp);
    const std::string& command = args[0];
    if (command == "-h" || command == "--help") return Help(kRegistryHelp);
    // Help is looked for before the operation runs, so asking for it with operands left out prints
    // the subcommand's help instead of an argument count error.
    if (command == "set-string") return WantsHelp(args) ? Help(kSetStringHelp) : SetValue(args, false);
    if (command == "set-int") return WantsHelp(args) ? Help(kSetIntHelp) : SetValue(args, true);
    if (command == "get") return WantsHelp(args) ? Help(kGetHelp) : GetValue(args);
    if (command == "delete-value") return WantsHelp(args) ? Help(kDeleteValueHelp) : DeleteValue(args);
    // Reached only for an unrecognised subcommand: with a help request it gets the general text
    // and exit code 0, otherwise the usage error below.
    if (WantsHelp(args)) return Help(kRegistryHelp);
    return UsageError("registry: unknown command: " + command, kRegistryHelp);
}
