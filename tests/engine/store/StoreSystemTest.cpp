// The store in the world's frame: what a focus loss leaves on disk, seen by a second
// connection before any further frame runs.
#include "engine/store/StoreSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "tests/support/CommittedValue.h"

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

TEST(StoreSystem, FocusLossCommitsWhatBehavioursSavedAndFocusGainCommitsNothing) {
    const fs::path dir = fs::temp_directory_path() / ("sw_store_focus_" + std::to_string(getpid()));
    fs::remove_all(dir);
    {
        World w;
        auto* system = w.AddService(std::make_unique<StoreSystem>(SettingsStore::Open(dir)));
        w.CreateObject("Saver")->AddComponent<FocusSaver>();
        w.Step(1 / 60.f);

        system->store().SetInt("between", 7);  // written outside a frame
        w.NotifyFocus(true);
        EXPECT_EQ(test::CommittedInt(dir, "between"), -1);
        EXPECT_TRUE(system->store().HasPendingChanges());

        w.NotifyFocus(false);
        EXPECT_EQ(test::CommittedInt(dir, "saved"), 1);  // the behaviour's save is in, not only what came before
        EXPECT_EQ(test::CommittedInt(dir, "between"), 7);
        EXPECT_FALSE(system->store().HasPendingChanges());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sw
