#pragma once
// Puts a SettingsStore into the world's frame: changes are committed at the end of every
// frame that made some, when the app loses focus and when it quits.
#include <memory>

#include "engine/core/World.h"
#include "engine/store/SettingsStore.h"

namespace sw {

class StoreSystem : public WorldSystem {
public:
    explicit StoreSystem(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {}
    SettingsStore& store() { return *store_; }
    // Saved values are game state: the store stands with the game's own update.
    Phase phase() const override { return Phase::GameUpdate; }
    void EndFrame(World&) override { CommitIfChanged(); }
    // Losing focus or quitting may be the last chance to save: a store waiting to retry
    // its file tries again at once.
    void AppFocus(World&, bool hasFocus) override {
        if (hasFocus) return;
        store_->RetrySoon();
        CommitIfChanged();
    }
    void AppQuit(World&) override {
        store_->RetrySoon();
        CommitIfChanged();
    }
    void CommitIfChanged() {
        if (store_->HasPendingChanges()) store_->Commit();
    }

private:
    std::unique_ptr<SettingsStore> store_;
};

// The world's store; throws when the world was set up without one.
SettingsStore& StoreOf(const World& world);

}  // namespace sw
