/*
 * Runs the tests in an environment of their own. The variables are set before the Qt application
 * object exists, since Qt reads them from then on, and the home is deleted only after the last
 * test.
 */
#include "test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#ifdef MANUAL_TEST_GUI
#include "audio_daemon.h"

#include <QApplication>
#endif
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>

namespace {

void IsolateHome()
{
    namespace fs = std::filesystem;
    // This first call of TestHome must precede the loop, which changes TMPDIR.
    const fs::path home(TestHome());
    const char* const folders[][2] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"TMPDIR", "tmp"},
    };
    for (const auto& [variable, sub] : folders) {
        const fs::path dir = home / sub;
        fs::create_directories(dir);
        setenv(variable, dir.c_str(), 1);
    }
    // A runtime folder has to be open to its owner alone; replace drops the bits the umask left to
    // others.
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace

int main(int argc, char** argv)
{
    IsolateHome();
    QStandardPaths::setTestModeEnabled(true);
#ifdef MANUAL_TEST_GUI
    // Widget tests draw offscreen unless a display is asked for.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef MANUAL_TEST_GUI
    // Comes before the home is removed, because the daemon's runtime folder lies in it.
    StopAudioDaemon();
#endif
    std::error_code ignored;
    std::filesystem::remove_all(TestHome(), ignored);
    return result;
}
