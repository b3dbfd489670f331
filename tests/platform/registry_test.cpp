/*
 * Checks the registry kept in files: where each hive's file lies, how value types and names
 * survive storage, and what happens with several writers or damaged content. The fixture points
 * two environment variables at fresh folders before a test touches a hive, so runs neither share
 * values nor reach the real settings. Tests write through TRegistry and read back through the same
 * object, a new one, or the lock_peer program, which sees nothing but the files. Keys and names in
 * this process are Windows-1251 strings, while lock_peer takes and prints UTF-8, so text crosses
 * that border through U or as hex digits.
 */
#include "platform/registry.h"

#include "data/text.h"

#include "common/scoped_hook.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct RPeerRun {
    // Stays -1 when the peer did not start, ran out of time or crashed, so a test that expects 0
    // fails in each of these cases.
    int exitCode = -1;
    std::string out;
};

// Runs lock_peer with UTF-8 arguments; it shares this process's environment, and so its hives.
RPeerRun RunPeer(const std::vector<std::string>& args)
{
    QStringList arguments;
    for (const auto& a : args) arguments << QString::fromStdString(a);
    QProcess peer;
    peer.start(QStringLiteral(LOCK_PEER_PATH), arguments);
    RPeerRun run;
    // A peer that cannot start or runs longer than 60 seconds gives the default result, -1 with
    // empty output. A QProcess destroyed while its program still runs kills it, so none is left
    // behind.
    if (!peer.waitForStarted() || !peer.waitForFinished(60000)) return run;
    // QProcess documents the exit code as meaningful only after a normal exit, so a crash is
    // turned into -1 here.
    run.exitCode = peer.exitStatus() == QProcess::NormalExit ? peer.exitCode() : -1;
    // Trailing line feeds are cut off below, so a value that itself ends in one cannot be compared
    // as plain text.
    run.out = peer.readAllStandardOutput().toStdString();
    while (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    return run;
}

// Turns this process's Windows-1251 text into the UTF-8 that lock_peer and the failure messages
// use.
std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// Opens with creation off, so asking about a key does not add it.
bool KeyExists(THive hive, const std::string& key) { return TRegistry(hive).OpenKey(key, false); }

// Gives two lowercase digits for each byte, the high half first: a tab becomes "09" and the byte
// 0xE0 becomes "e0". Empty input gives an empty string.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The loop variable has to be unsigned: where char is signed, a byte from 0x80 up would be
    // negative and index before the start of the digits.
    for (unsigned char b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// Every hive of a test lives in folders of its own: the user's through XDG_CONFIG_HOME, the
// machine's through the environment setting, both inherited by the peers.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
        // The text is copied at once, because the setenv below may invalidate the pointer that
        // getenv returned. An unset variable is remembered as empty, which the XDG base directory
        // rules treat the same way.
        m_oldConfig = oldConfig ? oldConfig : "";
        config = MakeTestFolder("config");
        machine = MakeTestFolder("machine");
        // Both variables are set before the test body makes its first TRegistry or asks for a
        // RegistryFile path, and a peer started later inherits them.
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv(kMachineRegistryVariable, machine.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        unsetenv(kMachineRegistryVariable);
    }

    // Windows-1251 with a Cyrillic last part, so tests that use it also exercise key names outside
    // ASCII. It has to go through U before it is given to a peer.
    const std::string settingsKey = "SOFTWARE\\Torvemsa\\"_w + "Руководство по ремонту"_w;
    std::string config;
    std::string machine;

private:
    std::string m_oldConfig;
};

} // namespace

TEST_F(RegistryTest, HivesLiveInTheirOwnPrivateFolders)
{
    EXPECT_EQ(RegistryFile(THive::CurrentUser), config + "/manual-viewer/registry/current-user.ini");
    EXPECT_EQ(fs::path(RegistryFile(THive::LocalMachine)).parent_path(), fs::path(machine));
    EXPECT_EQ(fs::path(RegistryFile(THive::ClassesRoot)).parent_path(), fs::path(machine));
    // The two machine-wide hives share a folder but not a file.
    EXPECT_NE(RegistryFile(THive::LocalMachine), RegistryFile(THive::ClassesRoot));

    const std::string other = MakeTestFolder("other-machine");
    // The environment variable still names the first folder here, so the next check shows that a
    // folder set by this call wins over it.
    const TScopedHook otherMachine(SetMachineRegistryFolder, other);
    EXPECT_EQ(fs::path(RegistryFile(THive::LocalMachine)).parent_path(), fs::path(other));

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    // The config folder starts empty, so something must be written before the file's permissions
    // can be looked at.
    ASSERT_TRUE(reg.WriteBool("Clip", true));
    struct stat st {};
    ASSERT_EQ(::stat(RegistryFile(THive::CurrentUser).c_str(), &st), 0);
    // The mask 0077 keeps the bits for group and others: mode 0600 leaves 0 and passes, while 0640
    // leaves 0040 and fails.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the settings file is the user's alone";
    ASSERT_EQ(::stat(fs::path(RegistryFile(THive::CurrentUser)).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, EachHiveIsSeparate)
{
    const std::string key = "SOFTWARE\\Kelmora\\Game";
    const THive hives[] = {THive::CurrentUser, THive::LocalMachine, THive::ClassesRoot};
    // The same key and name get a different number in each hive, and reading starts only after the
    // last write. If two hives shared storage, the later number would show in both: with the last
    // two merged, LocalMachine would give 2 instead of 1.
    for (int i = 0; i < 3; ++i) {
        TRegistry reg(hives[i]);
        ASSERT_TRUE(reg.OpenKey(key, true));
        ASSERT_TRUE(reg.WriteInteger("n", i));
    }
    for (int i = 0; i < 3; ++i) {
        TRegistry reg(hives[i]);
        ASSERT_TRUE(reg.OpenKey(key, false));
        EXPECT_EQ(reg.ReadInteger("n"), i);
    }
}

// Each value type, with names and payloads that an INI file could easily spoil, read back by
// a second process from the file alone.
TEST_F(RegistryTest, ValuesKeepTheirTypeAndContentInTheFile)
{
    // Strings are tried with the bytes 1 to 255 and leave out NUL; the binary value below carries
    // all 256.
    std::string everyByteButNul;
    for (int b = 1; b < 256; ++b) everyByteButNul += static_cast<char>(b);
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);

    // The type picks both the Write method and the form in which the peer is asked to print.
    // Numbers and booleans fill only written, strings and binary values only value.
    struct RCase {
        std::string name; // Windows-1251
        std::string type;
        std::string written; // a number as lock_peer prints it
        std::string value;   // the bytes of a string or a binary value
    };
    // Many entries imitate syntax that could be mistaken for structure: separators, quotes, line
    // breaks, a section header, a comment sign, and "@ByteArray(x)", the notation QSettings uses
    // for its own byte arrays. Names get the same treatment, including an empty one and ones with
    // slashes, brackets and an equals sign.
    const std::vector<RCase> cases = {
        {"Clip", "bool", "1", ""},
        {"Wav", "bool", "0", ""},
        {"FontSize", "int", "8", ""},
        {"HotSpotColor", "int", "13158", ""},
        {"Negative", "int", "-1", ""},
        {"Lowest", "int", std::to_string(INT_MIN), ""},
        {"Highest", "int", std::to_string(INT_MAX), ""},
        {"FontName", "string", "", "Arial"},
        {"Empty", "string", "", ""},
        {"Шрифт"_w, "string", "", "Полужирный Курсив"_w},
        {"Favorite0", "string", "", "{Тормоза}html2=pages\\brakes.htm"_w},
        {"Commas", "string", "", "a, b;c=d"},
        {"Blanks", "string", "", "  lead and trail  "},
        {"Quotes", "string", "", "\"quoted\" and 'single'"},
        {"Variant", "string", "", "@ByteArray(x)"},
        {"Lines", "string", "", "line\nbreak\r\ttab"},
        {"Section", "string", "", "[General]\n#comment"},
        {"Bytes", "string", "", everyByteButNul},
        {"CheckExtensions", "binary", "", std::string(4, '\0')},
        {"AllBytes", "binary", "", everyByte},
        {"NoBytes", "binary", "", ""},
        {"", "string", "", "the key's default value"},
        {"c:\\windows\\system\\xmdriver.dll", "string", "", "(MCI) XingMPEG Driver"},
        {"a/b", "string", "", "slash"},
        {"[x]=y;#", "string", "", "odd name"},
    };

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    for (const auto& c : cases) {
        if (c.type == "bool") ASSERT_TRUE(reg.WriteBool(c.name, c.written == "1")) << c.name;
        else if (c.type == "int") ASSERT_TRUE(reg.WriteInteger(c.name, std::stoi(c.written))) << c.name;
        else if (c.type == "string") ASSERT_TRUE(reg.WriteString(c.name, c.value)) << c.name;
        else ASSERT_TRUE(reg.WriteBinary(c.name, c.value)) << c.name;
    }
    // Reading back starts after the last write, so a value spoiled by a later neighbour is noticed
    // too.
    for (const auto& c : cases) {
        const bool bytes = c.type == "string" || c.type == "binary";
        // Strings are requested as hex digits so that line breaks, control bytes and text that is
        // not valid UTF-8 come through the peer's output unchanged. Plain text would also lose
        // trailing line feeds in RunPeer.
        const auto run = RunPeer({"read", "user", U(settingsKey), U(c.name), c.type == "string" ? "stringhex" : c.type});
        // Checked before the output, because an empty string or binary value expects empty output,
        // which is also what a failed run leaves.
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, bytes ? Hex(c.value) : c.written) << U(c.name);
    }
}

TEST_F(RegistryTest, MissingValuesAndValuesOfAnotherTypeTakeTheDefault)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    ASSERT_TRUE(reg.WriteInteger("FontColor", 255));
    ASSERT_TRUE(reg.WriteString("FontName", "1"));
    // The length is needed because the literal contains NULs; without it the string would end
    // after the first byte. Read as a little-endian number the four bytes would be 1, yet
    // ReadInteger below must not convert them.
    ASSERT_TRUE(reg.WriteBinary("Blob", std::string("\x01\x00\x00\x00", 4)));

    EXPECT_EQ(reg.ReadInteger("FontSize").value_or(8), 8);
    EXPECT_EQ(reg.ReadBool("Clip").value_or(true), true);
    EXPECT_EQ(reg.ReadString("Favorite7"), std::nullopt);
    EXPECT_EQ(reg.ReadBinary("Nothing"), std::nullopt);

    // A type mismatch gives nullopt just like an absent value, so callers can use value_or for
    // both. Even the text "1" counts as neither a number nor a boolean.
    EXPECT_EQ(reg.ReadString("FontColor"), std::nullopt);
    EXPECT_EQ(reg.ReadBinary("FontColor"), std::nullopt);
    EXPECT_EQ(reg.ReadInteger("FontName"), std::nullopt);
    EXPECT_EQ(reg.ReadBool("FontName"), std::nullopt);
    EXPECT_EQ(reg.ReadInteger("Blob"), std::nullopt);
    EXPECT_EQ(reg.ReadString("Blob"), std::nullopt);

    EXPECT_EQ(reg.ReadBool("FontColor"), true) << "a boolean is an integer that is not 0";
}

TEST_F(RegistryTest, NamesMeetInAnyLetterCase)
{
    {
        // Both objects are gone at the end of this block, so the lookups below go through newly
        // opened ones.
        TRegistry reg(THive::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Kelmora\\Game", true));
        ASSERT_TRUE(reg.WriteString("InstDir", "C:\\G\\"));
        TRegistry user;
        ASSERT_TRUE(user.OpenKey("SOFTWARE\\Torvemsa\\"_w + "Ёлка и Руководство"_w, true));
        ASSERT_TRUE(user.WriteBool("SwOne01", true));
        ASSERT_TRUE(user.WriteString("Шрифт"_w, "Ёж"_w));
    }
    struct RCase {
        THive hive;
        std::string key;
        std::string name;
    };
    // The second key also ends in a backslash, which must not matter. The letter Ё matters because
    // in Windows-1251 both its forms lie outside the two runs of the other Russian letters, so
    // shifting those runs by 32 would not fold it.
    const std::vector<RCase> cases = {
        {THive::LocalMachine, "software\\kelmora\\game", "instdir"},
        {THive::LocalMachine, "SOFTWARE\\KELMORA\\GAME\\", "INSTDIR"},
        {THive::CurrentUser, "software\\torvemsa\\"_w + "ёлка И руководство"_w, "swone01"},
        {THive::CurrentUser, "SOFTWARE\\TORVEMSA\\"_w + "ЁЛКА И РУКОВОДСТВО"_w, "SWONE01"},
        {THive::CurrentUser, "Software\\Torvemsa\\"_w + "ЁлКа и руКОВОДСТВО"_w, "шРИФТ"_w},
    };
    for (const auto& c : cases) {
        TRegistry reg(c.hive);
        ASSERT_TRUE(reg.OpenKey(c.key, false)) << U(c.key);
        // The table mixes booleans and strings. ReadBool gives nullopt for a string, so the second
        // read then decides, and one success is enough.
        EXPECT_TRUE(reg.ReadBool(c.name).has_value() || reg.ReadString(c.name).has_value()) << U(c.name);
    }
    // The other process sees the same key and value under another spelling.
    const auto run = RunPeer({"read", "user", "SOFTWARE\\TORVEMSA\\ёлка и руководство", "шрифт", "string"});
    EXPECT_EQ(run.out, "Ёж");
    // A write under another spelling replaces the value rather than adding one.
    TRegistry reg(THive::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("software\\KELMORA\\gAmE", false));
    ASSERT_TRUE(reg.WriteString("INSTDIR", "C:\\Other\\"));
    // An object that is already open can be pointed at a key again without closing it first.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Kelmora\\Game", false));
    // Read under the first spelling: had the write added a second value, this could still give
    // "C:\G\".
    EXPECT_EQ(reg.ReadString("InstDir"), "C:\\Other\\");
}

TEST_F(RegistryTest, NamesThatFoldAlikeOnlyInCaseMeetButOthersStayApart)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    // All five values are written before the first is read. If two names were stored as one, the
    // earlier would show the later text: "a/b" would read as "backslash".
    ASSERT_TRUE(reg.WriteString("a/b", "slash"));
    ASSERT_TRUE(reg.WriteString("a\\b", "backslash"));
    ASSERT_TRUE(reg.WriteString("", "default"));
    ASSERT_TRUE(reg.WriteString("@", "at"));
    ASSERT_TRUE(reg.WriteString("%UE000", "escape-like"));
    EXPECT_EQ(reg.ReadString("a/b"), "slash");
    EXPECT_EQ(reg.ReadString("a\\b"), "backslash");
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("@"), "at");
    EXPECT_EQ(reg.ReadString("%UE000"), "escape-like");

    // A key named with a slash is one key, not two.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Torvemsa\\VAZ 2110/2111", true));
    ASSERT_TRUE(reg.WriteInteger("n", 1));
    // If the slash split the name, "VAZ 2110" would have been created as a parent and this would
    // find it.
    EXPECT_FALSE(KeyExists(THive::CurrentUser, "SOFTWARE\\Torvemsa\\VAZ 2110"));
    EXPECT_TRUE(KeyExists(THive::CurrentUser, "software\\torvemsa\\vaz 2110/2111"));
}

TEST_F(RegistryTest, OpeningWithoutCreatingNeedsTheKey)
{
    TRegistry reg(THive::LocalMachine);
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\Kelmora\\Missing", false));
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.ReadString("instdir"), std::nullopt);
    // A failed open leaves the object closed, and a closed object refuses writes and reads as
    // having no values. The two checks below confirm that neither attempt created the key or its
    // parent SOFTWARE.
    EXPECT_FALSE(reg.WriteString("instdir", "x"));
    EXPECT_FALSE(KeyExists(THive::LocalMachine, "SOFTWARE\\Kelmora\\Missing"));
    EXPECT_FALSE(KeyExists(THive::LocalMachine, "SOFTWARE"));

    // A created key exists with its parents, also empty and also for the next process.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Kelmora\\Empty", true));
    EXPECT_TRUE(reg.IsOpen());
    EXPECT_TRUE(KeyExists(THive::LocalMachine, "SOFTWARE\\Kelmora\\Empty"));
    EXPECT_TRUE(KeyExists(THive::LocalMachine, "SOFTWARE\\Kelmora"));
    // The empty name stands for the root of the hive, which can be opened once a key exists in it.
    EXPECT_TRUE(KeyExists(THive::LocalMachine, ""));
    // The peer tells a key without the value ("missing") from a key that does not exist ("no
    // key"), so the first answer proves that the empty key itself was stored.
    EXPECT_EQ(RunPeer({"read", "machine", "software\\kelmora\\empty", "instdir", "string"}).out, "missing");
    EXPECT_EQ(RunPeer({"read", "machine", "software\\kelmora\\other", "instdir", "string"}).out, "no key");

    reg.CloseKey();
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(reg.WriteInteger("n", 1));
}

TEST_F(RegistryTest, DeletingAValueLeavesTheRest)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(reg.WriteString("Favorite" + std::to_string(i), "{t}c"));
    // A subkey named like a value belongs to the key, not to the value.
    TRegistry sub;
    // The parent key now holds both a value and a subkey called Favorite3, and deleting the first
    // must not touch the second.
    ASSERT_TRUE(sub.OpenKey(settingsKey + "\\Favorite3", true));
    ASSERT_TRUE(sub.WriteInteger("kept", 7));

    EXPECT_TRUE(reg.DeleteValue("favorite3"));
    EXPECT_TRUE(reg.DeleteValue("FAVORITE4"));
    EXPECT_FALSE(reg.DeleteValue("Favorite4")) << "gone already";
    EXPECT_FALSE(reg.DeleteValue("Favorite9"));
    // Favorite0 to Favorite2 remain; 3 and 4 were deleted above under other spellings, hence i <
    // 3.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(reg.ReadString("Favorite" + std::to_string(i)).has_value(), i < 3) << i;
    EXPECT_EQ(sub.ReadInteger("kept"), 7);
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey) + "\\favorite3", "kept", "int"}).out, "7");
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "Favorite3", "string"}).out, "missing");
}

TEST_F(RegistryTest, ValuesWrittenByOneProcessAreReadByTheNext)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(settingsKey, true));
        ASSERT_TRUE(reg.WriteBool("SwOne12", true));
        ASSERT_TRUE(reg.WriteInteger("BGSoundPos", 123456));
        ASSERT_TRUE(reg.WriteString("PathInstall0", "c:\\Игры\\"_w));
    }
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "swone12", "bool"}).out, "1");
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "BGSoundPos", "int"}).out, "123456");
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "PathInstall0", "string"}).out, "c:\\Игры\\");

    // Here the direction is reversed: the peer is given UTF-8, and this process must find the key
    // and the text as Windows-1251.
    ASSERT_EQ(RunPeer({"write", "machine", "SOFTWARE\\Kelmora\\Гонки", "instdir", "string", "C:\\Гонки\\"}).exitCode, 0);
    ASSERT_EQ(RunPeer({"write", "machine", "SOFTWARE\\Kelmora\\Гонки", "exename", "string", "race.exe -w"}).exitCode, 0);
    ASSERT_EQ(RunPeer({"write", "classes", "CLSID\\{7D8EA000}\\InProcServer32", "", "string", "l3codecp.acm"}).exitCode, 0);
    // A binary value is passed as hex digits, so these eight zeros are the four zero bytes
    // compared at the end of the test.
    ASSERT_EQ(RunPeer({"write", "machine", "SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie", "CheckExtensions", "binary",
                       "00000000"})
                  .exitCode,
              0);
    TRegistry games(THive::LocalMachine);
    ASSERT_TRUE(games.OpenKey("software\\kelmora\\"_w + "гонки"_w, false));
    EXPECT_EQ(games.ReadString("InstDir"), "C:\\Гонки\\"_w);
    EXPECT_EQ(games.ReadString("ExeName"), "race.exe -w");
    TRegistry classes(THive::ClassesRoot);
    ASSERT_TRUE(classes.OpenKey("CLSID\\{7d8ea000}\\inprocserver32", false));
    EXPECT_EQ(classes.ReadString(""), "l3codecp.acm");
    ASSERT_TRUE(games.OpenKey("SOFTWARE\\Microsoft\\Multimedia\\ActiveMovie", false));
    EXPECT_EQ(games.ReadBinary("CheckExtensions"), std::string(4, '\0'));
}

// Two other processes and this one write different values of one key at the same time; the
// file keeps every one of them.
TEST_F(RegistryTest, WritersInSeveralProcessesLoseNothing)
{
    constexpr int kCount = 150;
    const std::string gate = MakeTestFolder("gate") + "/open";
    // The peers' environment starts as a copy of this process's, because setProcessEnvironment
    // replaces the inherited one. Without the copy they would lose the two variables that lead to
    // the test's hives.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCK_PEER_GATE"), QString::fromStdString(gate));
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> peers;
    for (const char* prefix : {"a", "b"}) {
        auto peer = std::make_unique<QProcess>();
        peer->setProcessEnvironment(env);
        peer->start(QStringLiteral(LOCK_PEER_PATH),
                    {QStringLiteral("writemany"), QStringLiteral("user"), QString::fromStdString(U(settingsKey)),
                     QString::fromLatin1(prefix), QString::number(kCount)});
        ASSERT_TRUE(peer->waitForStarted());
        peers.push_back(std::move(peer));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    // The gate file appears only now, when both peers have started and the key is open here, so
    // that the three series of writes can overlap.
    WriteNativeFile(gate, "");
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(reg.WriteInteger("c" + std::to_string(i), i));
    for (auto& peer : peers) {
        ASSERT_TRUE(peer->waitForFinished(120000));
        EXPECT_EQ(peer->exitCode(), 0);
    }
    // The object was opened before the peers wrote, so it must notice their changes to the file.
    // All 450 values are checked, 150 for each prefix; one writer saving an outdated copy would
    // lose some of the others'.
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < kCount; ++i) EXPECT_EQ(reg.ReadInteger(prefix + std::to_string(i)), i) << prefix << i;
    // And a process that starts now reads them from the file.
    for (const char* name : {"a0", "b149", "c75"})
        EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), name, "int"}).out, std::string(name).substr(1));
}

// Another process replaced the file within the same millisecond and with the same size: this
// process must read the new file, and its next write must not put the old values back.
TEST_F(RegistryTest, AReplacedFileOfTheSameSizeAndTimeIsReadAgain)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(settingsKey, true));
    ASSERT_TRUE(reg.WriteInteger("v", 1));
    // Makes sure this process has already seen the value 1, so that the later read can be answered
    // wrongly from memory.
    ASSERT_EQ(reg.ReadInteger("v"), 1);

    const std::string file = RegistryFile(THive::CurrentUser);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::string text = ReadNativeFile(file);
    // The number is stored as "dword:" and eight hex digits, 14 characters in all. The replacement
    // is just as long, so the file keeps its size.
    const auto at = text.find("dword:00000001");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 14, "dword:00000002");
    WriteNativeFile(file + ".new", text);
    // The new file is complete before it takes the old one's name. Both exist until then, so the
    // new one has a different inode number.
    ASSERT_EQ(std::rename((file + ".new").c_str(), file.c_str()), 0);
    // The old access and modification times are put back to the nanosecond. Size and modification
    // time now match the old file; the inode number and the change time still differ.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    EXPECT_EQ(reg.ReadInteger("v"), 2);
    // A write that saved this process's earlier picture of the file would bring v back to 1, so
    // the peer checks v as well as w.
    ASSERT_TRUE(reg.WriteInteger("w", 5));
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "v", "int"}).out, "2");
    EXPECT_EQ(RunPeer({"read", "user", U(settingsKey), "w", "int"}).out, "5");
}

// A damaged settings file is outside input: values that cannot be read count as missing, and
// the registry goes on working.
TEST_F(RegistryTest, DamagedFilesReadAsMissingValues)
{
    std::string garbage;
    // 7919 is odd, so the products modulo 256 run through all 256 byte values before repeating: 0,
    // 239, 222 and so on. The 4096 bytes hold each value 16 times and are the same in every run.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
    // The section is the key opened below, in lower case and with slashes. The broken values have
    // no type tag, bad hex digits, or three digits where eight belong; the others are cut off, a
    // line of over a megabyte, or nothing at all.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"binary garbage", garbage},
        {"untagged and broken values",
         "[software/torvemsa/x]\nswone00=true\nfontsize=dword:zz\nfontcolor=dword:123\nlist=a, b\nfontname=\"unclosed\n"},
        {"truncated", "[software/torvemsa/x]\nfontsize=dwo"},
        {"a huge line", "[software/torvemsa/x]\nfontname=sz:" + std::string(1 << 20, 'x')},
        {"an empty file", ""},
    };
    for (const auto& [what, content] : files) {
        const std::string file = RegistryFile(THive::CurrentUser);
        WriteNativeFile(file, content);
        TRegistry reg;
        // The result is ignored on purpose: whether the key is found depends on the damage, as an
        // empty file has none. Only if it opens are the values checked.
        reg.OpenKey("SOFTWARE\\Torvemsa\\X", false);
        if (reg.IsOpen()) {
            EXPECT_EQ(reg.ReadBool("SwOne00"), std::nullopt) << what;
            EXPECT_EQ(reg.ReadInteger("FontSize"), std::nullopt) << what;
            EXPECT_EQ(reg.ReadInteger("FontColor"), std::nullopt) << what;
            EXPECT_EQ(reg.ReadString("List"), std::nullopt) << what;
        }
        // Whatever the file held, creating the key and writing to it must succeed, and the peer
        // must be able to read the result.
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Torvemsa\\X", true)) << what;
        ASSERT_TRUE(reg.WriteInteger("FontSize", 10)) << what;
        EXPECT_EQ(reg.ReadInteger("FontSize"), 10) << what;
        EXPECT_EQ(RunPeer({"read", "user", "SOFTWARE\\Torvemsa\\X", "FontSize", "int"}).out, "10") << what;
    }
}
