#pragma once

// The system keeps its settings, the games' installation records and the codec entries in the
// Windows registry. This unit stands in for it with QSettings INI files, one per hive: the current
// user's hive below the XDG config folder, the machine's hives (local machine, classes root) in a
// folder of their own. Key and value names compare without regard to letter case (Latin and
// Cyrillic, as Windows does); each value keeps its type, so a value of another type reads as
// missing. Names and strings are Windows-1251.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class THive { CurrentUser, LocalMachine, ClassesRoot };

// The key of the current user's hive under which a manual of that title keeps its settings.
std::string ManualSettingsKey(const std::string& title);

// Overrides the machine hives' folder (tests); an empty folder returns to the environment
// setting kMachineRegistryVariable, then to the default below the XDG config folder.
inline constexpr const char* kMachineRegistryVariable = "MANUAL_MACHINE_REGISTRY_DIR";
std::string SetMachineRegistryFolder(std::string nativeFolder);

// The INI file that holds a hive (native, UTF-8).
std::string RegistryFile(THive hive);

// One open key of one hive, in the manner of the VCL's registry object: open a key, read and
// write its values, close it. Every write reaches the file at once, merged with what other
// processes wrote meanwhile; a failure is reported, never thrown.
class TRegistry {
public:
    explicit TRegistry(THive hive = THive::CurrentUser);

    // Opens a key given as a path such as SOFTWARE\Torvemsa\Title ("\" separates pieces; empty
    // pieces are skipped, the empty path is the hive's root). Without canCreate a missing key
    // is not opened; with it the key and its parents are created.
    bool OpenKey(std::string_view keyPath, bool canCreate);
    void CloseKey();
    bool IsOpen() const { return m_open; }

    // nullopt when the value is missing or of another type. A boolean is an integer value,
    // true when not 0. The empty name is the key's default value.
    std::optional<bool> ReadBool(std::string_view name) const;
    std::optional<std::int32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadString(std::string_view name) const;
    std::optional<std::string> ReadBinary(std::string_view name) const;

    // False when no key is open or the file cannot be written. A boolean is stored as the
    // integer 0 or 1.
    bool WriteBool(std::string_view name, bool value);
    bool WriteInteger(std::string_view name, std::int32_t value);
    bool WriteString(std::string_view name, std::string_view value);
    bool WriteBinary(std::string_view name, std::string_view bytes);

    // True when the value existed and is gone.
    bool DeleteValue(std::string_view name);

private:
    std::optional<std::string> ReadTagged(std::string_view name, std::string_view tag) const;
    bool WriteTagged(std::string_view name, std::string_view tag, std::string_view payload);

    THive m_hive;
    bool m_open = false;
    std::string m_group; // the open key as a settings group, "" for the root
};
