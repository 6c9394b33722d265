// The store in the world's frame: what a focus loss leaves on disk, seen by a second
// connection before any further frame runs.
#include "engine/store/StoreSystem.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"

namespace fs = std::filesystem;

namespace sw {
namespace {

// Saves a counter when the app loses focus, as the game's save signals do.
struct FocusSaver : Behaviour {
    SW_TYPE(FocusSaver)
public:
    int saves = 0;
    void OnApplicationFocus(bool hasFocus) override {
        if (!hasFocus) StoreOf(world()).SetInt("saved", ++saves);
    }
    static void Describe(Schema<FocusSaver>&) {}
};
SW_DEFINE_TYPE(FocusSaver)

// The committed int under `key` as another program sees it, or -1.
int CommittedInt(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    int out = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

TEST(StoreSystem, FocusLossCommitsWhatBehavioursSavedAndFocusGainCommitsNothing) {
    const fs::path dir = fs::temp_directory_path() / ("sw_store_focus_" + std::to_string(getpid()));
    fs::remove_all(dir);
    {
        World w;
        auto* system = w.AddService(std::make_unique<StoreSystem>(SettingsStore::Open(dir)));
        w.CreateObject("Saver")->AddComponent<FocusSaver>();
        w.Step(1 / 60.f);
        const fs::path file = dir / "save.db";

        system->store().SetInt("between", 7);  // written outside a frame
        w.NotifyFocus(true);
        EXPECT_EQ(CommittedInt(file, "between"), -1);
        EXPECT_TRUE(system->store().HasPendingChanges());

        w.NotifyFocus(false);
        EXPECT_EQ(CommittedInt(file, "saved"), 1);  // the behaviour's save is in, not only what came before
        EXPECT_EQ(CommittedInt(file, "between"), 7);
        EXPECT_FALSE(system->store().HasPendingChanges());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
