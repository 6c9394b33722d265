#pragma once
// A headless world with what game code expects of the engine: an in-memory store, input,
// a recording mixer, physics and the game's types; statics reset before every test.
#include <gtest/gtest.h>

#include "engine/audio/RecordingMixer.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/store/StoreSystem.h"
#include "game/GameSetup.h"
#include "game/items/Item.h"

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        ResetGameStatics();
        world = std::make_unique<sw::World>();
        storeSystem = world->AddService(std::make_unique<sw::StoreSystem>(MakeStore()));
        input = world->AddService(std::make_unique<sw::InputState>());
        input->SetScreenSize(1080, 1920);
        mixer = static_cast<sw::RecordingMixer*>(world->AddService<sw::Mixer>(std::make_unique<sw::RecordingMixer>()));
        world->BeginScene(1, "test");
    }
    void TearDown() override {
        world.reset();
        ResetGameStatics();
    }
    // The store the world saves into (a fixture may put it in a file).
    virtual std::unique_ptr<sw::SettingsStore> MakeStore() { return sw::SettingsStore::OpenInMemory(); }
    sw::SettingsStore& store() { return storeSystem->store(); }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world->Step(dt);
    }

    // An item template of `type`, tagged "Item" as carriers expect, that flies for `moveDuration` s.
    Item* MakeItemTemplate(const char* name, ItemType type, float moveDuration) {
        sw::GameObject* t = world->CreateTemplateObject(name);
        t->SetTag("Item");
        Item* item = t->AddComponent<Item>();
        item->Type = type;
        item->MoveDuration = moveDuration;
        return item;
    }

    std::unique_ptr<sw::World> world;
    sw::StoreSystem* storeSystem = nullptr;
    sw::InputState* input = nullptr;
    sw::RecordingMixer* mixer = nullptr;
};
