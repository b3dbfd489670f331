// A second process for the tests of the single-instance lock and the registry. Arguments are
// UTF-8; names and values go to the system as Windows-1251.
//
//   lock_peer hold NAME                      take the lock; print "held" and keep it until killed,
//                                            or print "exists" and end with 3
//   lock_peer write HIVE KEY NAME TYPE VALUE write one value (TYPE int, bool, string or binary in hex)
//   lock_peer read HIVE KEY NAME TYPE        print the value, or "missing" (TYPE as above, or
//                                            stringhex: a string's bytes in hex)
//   lock_peer writemany HIVE KEY PREFIX N    write the integers PREFIX0 = 0 ... PREFIX(N-1) = N - 1
//
// HIVE is user, machine or classes. With LOCK_PEER_GATE set, the writes wait until that file
// exists, so that two peers start writing together.

#include "data/text.h"
#include "platform/registry.h"
#include "platform/single_instance.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

std::string W(const char* utf8)
{
    const auto converted = Utf8ToCp1251(utf8);
    return converted ? *converted : std::string();
}

std::optional<THive> HiveOf(const std::string& word)
{
    if (word == "user") return THive::CurrentUser;
    if (word == "machine") return THive::LocalMachine;
    if (word == "classes") return THive::ClassesRoot;
    return std::nullopt;
}

void WaitForGate()
{
    const char* gate = std::getenv("LOCK_PEER_GATE");
    if (!gate) return;
    struct stat st {};
    while (::stat(gate, &st) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string BytesOfHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

int Hold(const char* name)
{
    TSingleInstance instance(W(name));
    std::puts(instance.Held() ? "held" : instance.AlreadyExists() ? "exists" : "failed");
    std::fflush(stdout);
    if (!instance.Held()) return instance.AlreadyExists() ? 3 : 4;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

int Write(THive hive, const char* key, const char* name, const std::string& type, const char* value)
{
    TRegistry reg(hive);
    if (!reg.OpenKey(W(key), true)) return 1;
    WaitForGate();
    bool ok = false;
    if (type == "int") ok = reg.WriteInteger(W(name), static_cast<std::int32_t>(std::stoll(value)));
    else if (type == "bool") ok = reg.WriteBool(W(name), std::string(value) == "1");
    else if (type == "string") ok = reg.WriteString(W(name), W(value));
    else if (type == "binary") ok = reg.WriteBinary(W(name), BytesOfHex(value));
    return ok ? 0 : 1;
}

int Read(THive hive, const char* key, const char* name, const std::string& type)
{
    TRegistry reg(hive);
    if (!reg.OpenKey(W(key), false)) {
        std::puts("no key");
        return 0;
    }
    std::optional<std::string> shown;
    if (type == "int") {
        if (const auto v = reg.ReadInteger(W(name))) shown = std::to_string(*v);
    } else if (type == "bool") {
        if (const auto v = reg.ReadBool(W(name))) shown = *v ? "1" : "0";
    } else if (type == "string") {
        if (const auto v = reg.ReadString(W(name))) shown = Cp1251ToUtf8(*v);
    } else if (type == "stringhex") {
        if (const auto v = reg.ReadString(W(name))) shown = HexOf(*v);
    } else if (type == "binary") {
        if (const auto v = reg.ReadBinary(W(name))) shown = HexOf(*v);
    }
    std::puts(shown ? shown->c_str() : "missing");
    return 0;
}

int WriteMany(THive hive, const char* key, const char* prefix, int count)
{
    TRegistry reg(hive);
    if (!reg.OpenKey(W(key), true)) return 1;
    WaitForGate();
    int failures = 0;
    for (int i = 0; i < count; ++i)
        if (!reg.WriteInteger(W(prefix) + std::to_string(i), i)) ++failures;
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "hold" && argc == 3) return Hold(argv[2]);
    const auto hive = argc > 2 ? HiveOf(argv[2]) : std::nullopt;
    if (!hive) return 2;
    if (mode == "write" && argc == 7) return Write(*hive, argv[3], argv[4], argv[5], argv[6]);
    if (mode == "read" && argc == 6) return Read(*hive, argv[3], argv[4], argv[5]);
    if (mode == "writemany" && argc == 6) return WriteMany(*hive, argv[3], argv[4], std::atoi(argv[5]));
    return 2;
}
