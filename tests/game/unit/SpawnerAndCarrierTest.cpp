// Grids, spawners, start resources, carriers and the player's pile.
#include "GameFixture.h"
#include "engine/store/StableIdentifier.h"
#include "game/core/LevelLoad.h"
#include "game/items/Carrier.h"
#include "game/items/ItemSpawner.h"
#include "game/items/StartResource.h"
#include "game/items/PlayerController.h"
#include "game/items/ItemTypeData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderAssets.h"

namespace {

// Checks the grid arithmetic alone, then runs shelves, start heaps, carriers and the player's pile
// in a simulated world. The fixtures build on one another: the shelf fixture supplies an item
// template, and the carrier, player and physics fixtures extend it. Changing the template's Type
// between Create calls yields items of different kinds. Picked items fly before they count as
// arrived, so tests step about 20 frames where they need them landed. Saves are triggered by
// LevelLoad::OnSaveData and read back from the store.
TEST(GridSpace, CellPositions) {
    const GridSpace g({0, 0, 0}, {3, 2, 2}, {1, 0.5f, 1});
    struct Case {
        int index;
        glm::vec3 pos;
    };
    // The index runs along x, then back along negative z, then up. With 3 by 2 cells in a layer,
    // index 3 starts the second row and 6 the second layer; 12 is one past the last cell and wraps
    // to the first. Positions are cell centres in x and z but the cell's bottom in y.
    const Case cases[] = {{0, {0.5f, 0, -0.5f}}, {2, {2.5f, 0, -0.5f}}, {3, {0.5f, 0, -1.5f}},
                          {6, {0.5f, 0.5f, -0.5f}}, {12, {0.5f, 0, -0.5f}}};
    for (const Case& c : cases) EXPECT_EQ(g.GetPos(c.index), c.pos) << c.index;
    // Rows and layers of different counts, from a corner off the origin: the axes cannot
    // stand in for each other, and the corner moves every cell.
    const GridSpace h({1, 2, 3}, {2, 3, 4}, {1, 1, 1});
    // Index 7 with 2 cells along x: 7 % 2 = 1 gives x = 1 + 1.5, and 7 / 2 = 3 gives z = 3 - 3.5.
    // A layer holds 2 * 4 = 8 cells, so 8 is the first index one layer up and 24 wraps.
    const Case other[] = {{2, {1.5f, 2, 1.5f}}, {7, {2.5f, 2, -0.5f}}, {8, {1.5f, 3, 2.5f}}, {24, {1.5f, 2, 2.5f}}};
    for (const Case& c : other) EXPECT_EQ(h.GetPos(c.index), c.pos) << c.index;
    // Half of a cell 2 deep is 1, so the centre offset follows the cell size and is not a fixed
    // 0.5.
    EXPECT_EQ(GridSpace({0, 0, 0}, {1, 1, 2}, {1, 1, 2}).GetPos(0), glm::vec3(0.5f, 0, -1.0f));
    // A zero count would mean dividing by zero in the index arithmetic; it is reported as a
    // GameError instead.
    EXPECT_THROW(GridSpace({0, 0, 0}, {0, 1, 1}, {1, 1, 1}).GetPos(0), sw::GameError);
}

class Shelves : public GameFixture {
protected:
    Item* gift = nullptr;
    void SetUp() override {
        GameFixture::SetUp();
        gift = MakeItemTemplate("Gift", ItemType::Gift1, 0.1f);
    }
    // The identifier, template and grid are set before FinishBuild because creation already
    // restores a saved count or lays out a start heap. The count matters only for StartResource;
    // other spawners ignore it.
    template <class S>
    S* MakeSpawner(const char* id, int count = 0) {
        sw::GameObject* go = world->BeginBuildObject("Shelf", nullptr, false);
        go->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(id);
        S* s = go->AddComponent<S>();
        s->TargetItem = gift;
        s->Cells = {5, 1, 1};
        if constexpr (std::is_same_v<S, StartResource>) s->SpawnCount = count;
        world->FinishBuild(*go);
        return s;
    }
};

// Serves both as the shelf's identifier and as the store key of its item count, so the text must
// match the form the shelf uses for its key.
constexpr const char* kShelfId = "0a1b2c3d-0000-4000-8000-00000000abcd";

TEST_F(Shelves, PickedCellIsTheNextToFillAndAFullShelfSignalsOnce) {
    ItemSpawner* s = MakeSpawner<ItemSpawner>(kShelfId);
    s->SetMaxIndex(3);
    std::vector<Item*> items;
    for (int i = 0; i < 3; ++i) items.push_back(s->Spawn());
    int freeing = 0;
    s->OnFreeingUp += sw::Delegate<>::Lambda([&] {
        ++freeing;
        EXPECT_FALSE(s->HasSpace());  // told before the cell is freed
    });
    // Only this pick finds the shelf full. The next one finds a cell already free, so the signal
    // count stays at 1.
    items[1]->Picked();
    items[2]->Picked();
    EXPECT_EQ(freeing, 1);
    EXPECT_EQ(s->Spawn()->OrderIndex, 1);
    // This item's old cell now belongs to the newly spawned one. If its pick still counted, that
    // cell would be freed under the new item and SpaceCount would read 2.
    items[1]->Picked();  // no longer subscribed: nothing changes
    EXPECT_EQ(s->SpaceCount(), 1);
    // One cell is left, so the first Spawn fills it and the second one throws.
    EXPECT_THROW((s->Spawn(), s->Spawn()), sw::GameError);
}

TEST_F(Shelves, RaisingMaxIndexAfterSpawningAddsOnlyTheNewCells) {
    ItemSpawner* s = MakeSpawner<ItemSpawner>(kShelfId);
    s->SetMaxIndex(2);
    EXPECT_EQ(s->Spawn()->OrderIndex, 0);
    EXPECT_EQ(s->Spawn()->OrderIndex, 1);
    // Cells 0 and 1 are still occupied, so the space must read 2; rebuilding the free list from
    // zero would give 4 and hand out taken cells.
    s->SetMaxIndex(4);  // a factory upgrade opens two more cells
    EXPECT_EQ(s->SpaceCount(), 2);
    EXPECT_EQ(s->Spawn()->OrderIndex, 2);
    EXPECT_EQ(s->Spawn()->OrderIndex, 3);
    EXPECT_FALSE(s->HasSpace());
}

TEST_F(Shelves, SavedCountRestoresIntoTheLowestCells) {
    store().SetInt(kShelfId, 3);
    // Built by hand because MakeSpawner finishes the object before it returns, too late for
    // SetMaxIndex to affect the restore.
    sw::GameObject* go = world->BeginBuildObject("Shelf", nullptr, false);
    go->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(kShelfId);
    auto* s = go->AddComponent<ItemSpawner>();
    s->TargetItem = gift;
    s->Cells = {5, 1, 1};
    s->SetMaxIndex(5);  // the owner sets the usable cells before creation restores
    world->FinishBuild(*go);
    std::vector<int> cells;
    for (sw::Transform* c : go->transform().children()) cells.push_back(c->gameObject().GetComponent<Item>()->OrderIndex);
    EXPECT_EQ(cells, (std::vector<int>{0, 1, 2}));
    // Saving straight after the restore must write 3 again, which shows that restored items count
    // like spawned ones.
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt(kShelfId), 3);
}

TEST_F(Shelves, OnlyTheFirstStartResourceOfALevelFillsItself) {
    // The first heap lays out its four items and sets the flag shared by the level; the second has
    // its own identifier but finds the flag set and stays empty.
    StartResource* a = MakeSpawner<StartResource>(kShelfId, 4);
    StartResource* b = MakeSpawner<StartResource>("0a1b2c3d-0000-4000-8000-00000000beef", 4);
    EXPECT_EQ(a->transform().childCount(), 4u);
    EXPECT_EQ(b->transform().childCount(), 0u);
    EXPECT_EQ(store().GetInt("StartResource"), 1);
    // The heap's count is written with the flag, not at the next save: a game killed
    // before that save must not find the flag without its heap.
    EXPECT_EQ(store().GetInt(kShelfId, -1), 4);
}

TEST_F(Shelves, AnUnreadableStartFlagNeverLaysTheHeapOutAgain) {
    // What an earlier run saved: two items left on the heap, the flag damaged.
    store().SetInt(kShelfId, 2);
    // Text under a key that is read as a number makes the read fail while the key still exists.
    store().SetString("StartResource", "garbled");
    sw::ScopedLogCapture log;
    StartResource* heap = MakeSpawner<StartResource>(kShelfId, 4);
    // Two items, not four: the unreadable flag is taken as set, so the saved count is restored and
    // SpawnCount is ignored.
    EXPECT_EQ(heap->transform().childCount(), 2u);
    EXPECT_TRUE(log.Contains("StartResource cannot be read"));
}

// A heap that fails as it is laid out leaves the level's flag unset, so fixed content
// lays it out at the next start; a count beyond its grid lays out the grid, said once.
TEST_F(Shelves, AFailingHeapNeverSetsItsFlagAndAHeapIsAtMostItsGrid) {
    sw::ScopedLogCapture log;
    sw::GameObject* go = world->BeginBuildObject("Heap", nullptr, false);
    go->AddComponent<sw::StableIdentifier>()->Value = *sw::StableId::Parse(kShelfId);
    go->AddComponent<StartResource>()->SpawnCount = 3;  // no TargetItem
    world->FinishBuild(*go);
    EXPECT_TRUE(log.Contains("has no item template"));
    // Neither key may exist after the failure. A stored flag or count would make the next start
    // treat the heap as already laid out.
    EXPECT_FALSE(store().HasKey("StartResource"));
    EXPECT_FALSE(store().HasKey(kShelfId));

    // The failed heap left the flag unset, so this one may fill itself. Its grid of 5 * 1 * 1
    // cells cuts the count to 5, and MaxIndex follows the bounded number.
    StartResource* big = MakeSpawner<StartResource>("0a1b2c3d-0000-4000-8000-00000000beef", 2000000000);
    EXPECT_EQ(big->transform().childCount(), 5u);
    EXPECT_EQ(big->MaxIndex, 5);
    EXPECT_TRUE(log.Contains("SpawnCount 2000000000 does not fit its grid"));
    EXPECT_EQ(store().GetInt("StartResource"), 1);
}

class Carrying : public Shelves {
protected:
    // StorePoint is assigned before the first frame runs, so the carrier starts with a place to
    // put its items.
    Carrier* MakeCarrier() {
        sw::GameObject* go = world->CreateObject("Bot");
        sw::GameObject* point = world->CreateObject("Store", &go->transform());
        auto* c = go->AddComponent<Carrier>();
        c->StorePoint = &point->transform();
        Frames(1);  // first frame: stacks
        return c;
    }
};

TEST_F(Carrying, StacksHandOutNewestFirstAndCountOnlyArrivedItems) {
    Carrier* c = MakeCarrier();
    // HasItemType is true for a carrier holding nothing, while HasItem asks whether an item of
    // that kind is actually there.
    EXPECT_TRUE(c->HasItemType(ItemType::Gift2));
    EXPECT_FALSE(c->HasItem(ItemType::Gift2));
    gift->Type = ItemType::Food;
    std::vector<Item*> food;
    for (int i = 0; i < 3; ++i) {
        food.push_back(gift->Create(nullptr, {}));
        c->GetItem(food.back());
    }
    EXPECT_EQ(c->ItemCount(ItemType::Food), 0);  // still flying
    Frames(20);
    ASSERT_EQ(c->ItemCount(ItemType::Food), 3);
    // The last item taken comes out first, and handing out three at once empties the stack, so one
    // more request throws.
    EXPECT_EQ(c->GiveItem(ItemType::Food, 3), (std::vector<Item*>{food[2], food[1], food[0]}));
    EXPECT_EQ(c->ItemCount(ItemType::Food), 0);
    EXPECT_THROW(c->GiveItem(ItemType::Food), sw::GameError);
}

class Player : public Shelves {
protected:
    PlayerController* p = nullptr;
    void SetUp() override {
        Shelves::SetUp();
        sw::GameObject* go = world->BeginBuildObject("Player", nullptr, false);
        sw::GameObject* point = world->BeginBuildObject("Pile", &go->transform(), false);
        p = go->AddComponent<PlayerController>();
        p->StorePoint = &point->transform();
        p->MaxRow = 4;
        // One entry per research level: level 0 carries 6 items at speed 5, level 1 carries 10 at
        // speed 6. MaxRow above is the height of a column in items.
        p->MaxSizes = {6, 10};
        p->PlayerSpeeds = {5, 6};
        world->FinishBuild(*go);
        Frames(1);
    }
};

TEST_F(Player, PileGrowsInColumnsAndClosesGapsAtOnce) {
    // Slot i sits at height (i % 4) * 1.8 and depth -(i / 4) * 2.6. Slot 5 is the second item of
    // the second column: 1.8 up and 2.6 back.
    const float heights[] = {0, 1.8f, 3.6f, 5.4f, 0, 1.8f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(p->GetIndexPos(i).y, heights[i]) << i;
        EXPECT_FLOAT_EQ(p->GetIndexPos(i).z, i < 4 ? 0.0f : -2.6f) << i;
    }
    std::vector<Item*> items;
    for (int i = 0; i < 3; ++i) {
        gift->Type = i == 1 ? ItemType::Food : ItemType::Gift1;
        items.push_back(gift->Create(nullptr, {}));
        p->GetItem(items.back());
    }
    Frames(20);
    std::vector<std::pair<ItemType, int>> updates;
    // Subscribed after the pile has filled, so the list holds only what the hand-out reports: the
    // kind and the count left of it.
    PlayerController::OnInventoryItemUpdate += sw::Delegate<ItemType, int32_t>::Lambda(
        [&](ItemType t, int32_t n) { updates.emplace_back(t, n); });
    EXPECT_EQ(p->GiveItem(ItemType::Food), items[1]);  // from the middle
    // The item moves from slot 2 at 3.6 to slot 1 at 1.8, and no frame runs in between, so the gap
    // closes inside GiveItem itself.
    EXPECT_FLOAT_EQ(items[2]->transform().localPosition().y, 1.8f);  // dropped one slot
    EXPECT_EQ(updates, (std::vector<std::pair<ItemType, int>>{{ItemType::Food, 0}}));
}

TEST_F(Player, FullPileStopsPickingAndSavesItsCounts) {
    for (int i = 0; i < 6; ++i) p->GetItem(gift->Create(nullptr, {}));
    // Counting on arrival would let a player standing among items take more than fit while the
    // earlier ones are in the air.
    EXPECT_FALSE(p->HasStoreSpace());  // counted from the pick, before arrival
    Frames(20);
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt("Player_Storage_Gift1"), 6);
    // The default of -1 tells a missing key from a stored zero: kinds that are not carried are
    // written too, which clears an older count.
    EXPECT_EQ(store().GetInt("Player_Storage_GoldBar", -1), 0);
}

TEST_F(Player, ResearchLevelsSetCapacityAndSpeedButNotTheCurrentSpeed) {
    sw::ModelAsset small, big;
    p->CharMeshes = {&small, &big};
    p->CharacterRenderer = p->gameObject().AddComponent<sw::MeshRenderer>();
    // A value found in neither speed entry, so any overwrite by SetPlayerLevel would show.
    p->Speed = 2.5f;
    p->SetPlayerLevel(1);
    EXPECT_EQ(p->MaxStoreNum, 10);
    EXPECT_FLOAT_EQ(p->MoveSpeed, 6.0f);
    EXPECT_FLOAT_EQ(p->Speed, 2.5f);  // the new speed applies from the next drag
    EXPECT_EQ(p->CharacterRenderer->Model.Get(), &big);
    // A third capacity and speed without a third mesh: the level is valid because the tables cover
    // it, and only the look is held at the last mesh.
    p->MaxSizes.push_back(14);
    p->PlayerSpeeds.push_back(7);
    p->SetPlayerLevel(2);  // beyond the looks: the last one stays
    EXPECT_EQ(p->MaxStoreNum, 14);
    EXPECT_EQ(p->CharacterRenderer->Model.Get(), &big);
    // Three entries cover levels 0 to 2, so level 3 has no capacity or speed and throws.
    EXPECT_THROW(p->SetPlayerLevel(3), sw::GameError);
}

TEST_F(Player, WalksInPhysicsStepsOnlyWhilePluggedIn) {
    p->Move({0, 0, 1}, 1.0f);
    Frames(6);  // 0.1 s at speed 5
    const glm::vec3 moved = p->transform().position();
    EXPECT_NEAR(moved.z, 0.5f, 0.05f);
    // Unplugging keeps the stored direction and speed but stops the movement, so the position must
    // stay exactly equal.
    p->Plug(false);
    Frames(6);
    EXPECT_EQ(p->transform().position(), moved);
    p->Plug(true);  // walks on with the last speed and direction
    Frames(6);
    EXPECT_GT(p->transform().position().z, moved.z + 0.4f);
}

TEST_F(Player, DragDirectionTurnsWithTheCameraAndStaysOnTheGround) {
    sw::GameObject* cam = world->CreateObject("Camera");
    p->camTransfrom = &cam->transform();
    struct Case {
        glm::vec3 euler;  // camera rotation, degrees
        glm::vec3 drag;
        glm::vec3 walk;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yawed camera: "up" on screen is its forward
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        {{40, 180, 0}, {0, 0, 1}, {0, 0, -1}},  // pitched down: still flat and of unit length
    };
    for (const Case& c : cases) {
        // The cases are written in degrees, while glm's quaternion constructor takes radians. In
        // the pitched case the forward vector shrinks to cos 40 = 0.77 once its height is dropped,
        // so it needs normalising to reach length 1.
        cam->transform().SetRotation(glm::quat(glm::radians(c.euler)));
        p->Move(c.drag, 1.0f);
        EXPECT_NEAR(glm::distance(p->MoveDirection, c.walk), 0.0f, 1e-5f)
            << c.euler.y << " " << p->MoveDirection.x << "," << p->MoveDirection.y << "," << p->MoveDirection.z;
    }
}

TEST_F(Player, LevelChangeEmptiesTheInventorySignal) {
    int calls = 0;
    PlayerController::OnInventoryItemUpdate += sw::Delegate<ItemType, int32_t>::Lambda([&](ItemType, int32_t) { ++calls; });
    // The signal is static and outlives the level, so subscribers from the old level must be
    // dropped before their objects are gone.
    LevelLoad::OnSceneChange.Invoke();
    PlayerController::OnInventoryItemUpdate.Invoke(ItemType::Gift1, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(Player, GetInWalksToTheSeatOnTheGroundAndSitsDown) {
    sw::GameObject* graphics = world->CreateObject("Graphics", &p->transform());
    p->Graphics = &graphics->transform();
    sw::GameObject* seat = world->CreateObject("Seat");
    seat->transform().SetPosition({3, 2, 4});  // 5 units away on the ground: 1 s at speed 5
    Item* carried = gift->Create(nullptr, {});
    p->GetItem(carried);
    int called = 0;
    // Both a missing callback and a missing seat are refused before anything changes, which is why
    // the carried item is still active afterwards.
    EXPECT_THROW(p->GetIn(&seat->transform(), nullptr), sw::GameError);
    EXPECT_THROW(p->GetIn(nullptr, [&] { ++called; }), sw::GameError);  // no seat: nothing changes
    EXPECT_TRUE(carried->gameObject().activeSelf());
    p->GetIn(&seat->transform(), [&] { ++called; });
    EXPECT_FALSE(carried->gameObject().activeSelf());  // the pile goes back to its pool
    Frames(30);
    // Half of the 1 s walk: halfway to (3, 4) is (1.5, 2), and the seat's height of 2 is left out
    // of the path.
    EXPECT_NEAR(p->transform().position().x, 1.5f, 0.06f);
    EXPECT_NEAR(p->transform().position().z, 2.0f, 0.08f);
    EXPECT_FLOAT_EQ(p->transform().position().y, 0.0f);
    // The walk direction is (3, 4) / 5 = (0.6, 0.8); a dot product near 1 means the graphics face
    // that way.
    EXPECT_NEAR(glm::dot(graphics->transform().forward(), glm::vec3(0.6f, 0, 0.8f)), 1.0f, 1e-4f);
    EXPECT_EQ(called, 0);
    Frames(31);
    EXPECT_EQ(called, 1);
    EXPECT_NEAR(glm::distance(p->transform().position(), glm::vec3(3, 0, 4)), 0.0f, 1e-4f);
    // Only the graphics move onto the seat. The player object itself stays on the ground at (3, 0,
    // 4).
    EXPECT_EQ(graphics->transform().parent(), &seat->transform());
    EXPECT_EQ(graphics->transform().localPosition(), glm::vec3(0));
    // Further frames show that arrival is reported once and not on each frame spent at the seat.
    Frames(10);
    EXPECT_EQ(called, 1);
}

TEST_F(Player, ItemsStillFlyingInAreSaved) {
    for (int i = 0; i < 3; ++i) p->GetItem(gift->Create(nullptr, {}));
    Frames(20);
    // Three gifts have landed and one leaves, so the save must hold 2 and not the number ever
    // picked.
    p->GiveItem(ItemType::Gift1);  // one handed out again
    gift->Type = ItemType::Food;
    for (int i = 0; i < 2; ++i) p->GetItem(gift->Create(nullptr, {}));
    Frames(1);  // the food is in the air: off its shelf, not yet on the pile
    ASSERT_EQ(p->ItemCount(ItemType::Food), 0);
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt("Player_Storage_Gift1"), 2);
    EXPECT_EQ(store().GetInt("Player_Storage_Food"), 2);
    Frames(20);
    LevelLoad::OnSaveData.Invoke();
    EXPECT_EQ(store().GetInt("Player_Storage_Food"), 2) << "counted once when it lands";
}

TEST(PlayerRestore, SavedPileRebuildsByKindAndADamagedCountIsBounded) {
    RegisterGameTypes();
    // This test builds its own world without the fixture, so it clears static state itself before
    // starting and again at the end.
    ResetGameStatics();
    sw::World world;
    auto* ss = world.AddService(std::make_unique<sw::StoreSystem>(sw::SettingsStore::OpenInMemory()));
    ss->store().SetInt("Player_Storage_Gift1", 2);
    ss->store().SetInt("Player_Storage_Food", 1);
    ss->store().SetInt("Player_Storage_GoldBar", 2000000000);
    world.BeginScene(1, "s");
    auto makeTemplate = [&](const char* name, ItemType type) {
        auto* it = world.CreateTemplateObject(name)->AddComponent<Item>();
        it->Type = type;
        return it;
    };
    ItemTypeData catalogue;
    catalogue.RawData = {{ItemType::Gift1, makeTemplate("Gift1", ItemType::Gift1), {}},
                         {ItemType::Gift2, makeTemplate("Gift2", ItemType::Gift2), {}},
                         {ItemType::Food, makeTemplate("Food", ItemType::Food), {}},
                         {ItemType::GoldBar, makeTemplate("GoldBar", ItemType::GoldBar), {}}};
    sw::GameObject* go = world.BeginBuildObject("Player", nullptr, false);
    sw::GameObject* point = world.BeginBuildObject("Pile", &go->transform(), false);
    auto* p = go->AddComponent<PlayerController>();
    p->StorePoint = &point->transform();
    p->TypeData = &catalogue;
    // The largest capacity, 4, is in the middle, so a bound taken from the first or last entry
    // would give 3 or 2 instead.
    p->MaxSizes = {3, 4, 2};
    p->PlayerSpeeds = {5};
    world.FinishBuild(*go);
    int updates = 0;
    // Subscribed before the first step because the pile is restored during that step; a later
    // subscriber would miss the updates.
    PlayerController::OnInventoryItemUpdate += sw::Delegate<ItemType, int32_t>::Lambda([&](ItemType, int32_t) { ++updates; });
    sw::ScopedLogCapture cap;
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(p->ItemCount(ItemType::Gift1), 2);  // beyond the capacity of 4, still in full
    EXPECT_EQ(p->ItemCount(ItemType::Food), 1);
    // A damaged count is bounded by the largest capacity the player can ever have.
    EXPECT_EQ(p->ItemCount(ItemType::GoldBar), 4);
    EXPECT_TRUE(cap.Contains("Player_Storage_GoldBar holds 2000000000 items; restoring 4"));
    // Grouped by kind in enumeration order: the gifts at the bottom, the food above them.
    EXPECT_EQ(p->ItemsOrder[0]->Type, ItemType::Gift1);
    EXPECT_EQ(p->ItemsOrder[1]->Type, ItemType::Gift1);
    EXPECT_EQ(p->ItemsOrder[2]->Type, ItemType::Food);
    // The food lies in slot 2, above two gifts of 1.8 each.
    EXPECT_FLOAT_EQ(p->ItemsOrder[2]->transform().localPosition().y, 2 * 1.8f);
    EXPECT_EQ(updates, 3 + 4);  // the display is told of every item
    // The static signal still holds a lambda that refers to the local counter, so it has to be
    // emptied before this function returns.
    ResetGameStatics();
}

TEST_F(Player, TouchStartAndEndReachThePlacesAsStopAndStart) {
    std::vector<bool> heard;
    p->TouchCallback = sw::Delegate<bool>::Lambda([&](bool m) { heard.push_back(m); });
    p->OnTouch(true);
    p->OnTouch(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // While the input is unplugged a touch is swallowed, so the places hear nothing and the list
    // stays at two entries.
    p->Plug(false);
    p->OnTouch(true);
    EXPECT_EQ(heard.size(), 2u);
}

}  // namespace

#include "engine/nav/NavSystem.h"
#include "engine/physics/Body.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"

namespace {

// Picking happens on entering the carrier's trigger, through the physics world.
class Picking : public Shelves {
protected:
    PlayerController* p = nullptr;
    void SetUp() override {
        Shelves::SetUp();
        sw::InstallNav(*world);
        // Set on the template so that items created from it can be touched as triggers.
        gift->gameObject().AddComponent<sw::BoxCollider>()->isTrigger = true;
        sw::GameObject* go = world->BeginBuildObject("Player", nullptr, false);
        go->SetTag("Carrier");
        go->AddComponent<sw::Body>();
        auto* trigger = go->AddComponent<sw::SphereCollider>();
        trigger->isTrigger = true;
        trigger->radius = 1.0f;
        sw::GameObject* point = world->BeginBuildObject("Pile", &go->transform(), false);
        p = go->AddComponent<PlayerController>();
        p->StorePoint = &point->transform();
        // Room for a single item, so one pick fills the pile.
        p->MaxSizes = {1};
        p->PlayerSpeeds = {5};
        world->FinishBuild(*go);
        // Parked well outside the trigger radius of 1 from the items placed at 0 and 6, so nothing
        // is touched before a test moves the player.
        go->transform().SetPosition({-10, 0, 0});
        Frames(2);
    }
    // Places the player at x directly instead of walking there; the three frames give the physics
    // steps time to report what the trigger now touches.
    void WalkTo(float x) {
        p->transform().SetPosition({x, 0, 0});
        Frames(3);
    }
};

TEST_F(Picking, AFullPileIgnoresAnItemUntilItEntersAgain) {
    Item* first = gift->Create(nullptr, {0, 0, 0});
    Item* second = gift->Create(nullptr, {6, 0, 0});
    WalkTo(0);
    EXPECT_EQ(p->ItemsOrder.size(), 1u);
    EXPECT_EQ(p->ItemsOrder[0].Get(), first);
    Frames(30);
    WalkTo(6);  // full: the second item is touched and left
    EXPECT_EQ(p->ItemsOrder.size(), 1u);
    // The item handed out is switched off so that it cannot be picked again, leaving the second
    // item as the only candidate.
    p->GiveItem(ItemType::Gift1)->gameObject().SetActive(false);  // room again, still standing on it
    // The trigger already overlaps the second item, so no new entry is reported and the free slot
    // stays empty.
    Frames(3);
    EXPECT_TRUE(p->ItemsOrder.empty());
    // Moving away ends the overlap, and only then can the return count as a fresh entry.
    WalkTo(-10);
    WalkTo(6);  // entering again picks it
    ASSERT_EQ(p->ItemsOrder.size(), 1u);
    EXPECT_EQ(p->ItemsOrder[0].Get(), second);
    EXPECT_EQ(mixer->Plays().size(), 0u);  // no pick sound authored here
}

TEST_F(Picking, TwoCarriersTouchingOneItemInOneStepLeaveItOneHolder) {
    sw::GameObject* go = world->CreateObject("Bot");
    go->SetTag("Carrier");
    go->AddComponent<sw::Body>();
    auto* trigger = go->AddComponent<sw::SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 1.0f;
    auto* bot = go->AddComponent<Carrier>();
    bot->StorePoint = &world->CreateObject("Store", &go->transform())->transform();
    go->transform().SetPosition({10, 0, 0});
    Frames(2);
    Item* item = gift->Create(nullptr, {0, 0, 0});
    // No frame runs between this move and the player's, so neither carrier gets to the item a step
    // earlier. At 0.5 the bot's radius of 1 still covers the item at 0.
    go->transform().SetPosition({0.5f, 0, 0});
    WalkTo(0);  // both reach the item in the same physics step
    Frames(30);
    const int player = p->ItemCount(ItemType::Gift1), other = bot->ItemCount(ItemType::Gift1);
    EXPECT_EQ(player + other, 1);
    // Either carrier may win. The loser must not keep a slot reserved, so the player's order list
    // has one entry or none, matching its count.
    EXPECT_EQ(p->ItemsOrder.size(), static_cast<size_t>(player));  // no slot held for an item elsewhere
    EXPECT_EQ(item->transform().parent(), player ? p->StorePoint.Get() : bot->StorePoint.Get());
}

}  // namespace
