// The engine learns the program's name and folders from the application: the saved-data
// folder, the content folder (an environment variable first, then the candidates).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/platform/Engine.h"

namespace sw::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope, putting the old value back after.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope. Only the name's pointer is kept, so the name
    // must outlive this object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the change, because setenv or unsetenv may invalidate
        // what getenv returned.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one set to empty, so the destructor removes the first
    // and restores the second.
    bool had_ = false;
};

TEST(AppIdentity, DataAndContentFoldersComeFromTheApplication) {
    AppIdentity app;
    app.dataDirName = "toyshop";
    app.contentVariable = "SW_TEST_TOYSHOP_CONTENT";
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg");
        EXPECT_EQ(Engine::DefaultDataDir(app), "/tmp/xdg/toyshop");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", "/home/elf");
        EXPECT_EQ(Engine::DefaultDataDir(app), "/home/elf/.local/share/toyshop");
    }

    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path base = fs::temp_directory_path() / ("sw_identity_" + std::to_string(::getpid()));
    fs::create_directories(base / "empty");
    fs::create_directories(base / "real");
    std::ofstream(base / "real" / "build.json") << R"({"scenes": []})";
    // The folder without a build.json comes first, so merely existing is not enough to be chosen.
    app.contentDirs = {(base / "empty").string(), (base / "real").string()};
    {
        ScopedEnv var("SW_TEST_TOYSHOP_CONTENT", nullptr);
        EXPECT_EQ(Engine::FindContentDir(app), (base / "real").string()) << "the first candidate with a build.json";
    }
    {
        // A valid candidate is still listed, and the test never creates this path.
        ScopedEnv var("SW_TEST_TOYSHOP_CONTENT", "/srv/toys");
        EXPECT_EQ(Engine::FindContentDir(app), "/srv/toys") << "the variable wins";
    }
    app.contentDirs = {(base / "empty").string()};
    // With no candidate holding a build.json, the answer falls back to a relative path.
    EXPECT_EQ(Engine::FindContentDir(app), "content");
    fs::remove_all(base);
}

}  // namespace
}  // namespace sw::test
