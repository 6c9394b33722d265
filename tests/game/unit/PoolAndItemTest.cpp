// Pools, the item catalogue and item flights.
#include "GameFixture.h"
#include "game/items/ItemTypeData.h"
#include "game/core/Pool.h"
#include "game/items/Carrier.h"
#include "game/items/Item.h"

namespace {

// Exercises pooling from item templates, item flights and the item catalogue. Each test makes a
// template, asks it for instances with Get or Create, and looks at the pool through the scene name
// "Pool-" plus the template's name, through its queue, or through the registry size. Switching an
// instance off is what hands it back. The move under the pool object comes a frame later, so tests
// step a frame before checking the parent. Flights also advance by frames, except those of zero
// duration. The catalogue tests use templates as distinct pointers and take no instances from
// them.
class PoolTest : public GameFixture {
protected:
    // The size is how many clones each fill makes. The default of 1 leaves the queue empty after
    // one Get, so the next Get has to grow the pool unless the first instance was returned. A size
    // of 0 gives a pool that cannot fill.
    Item* MakeTemplate(const char* name, int size = 1, float duration = 0.5f) {
        Item* item = MakeItemTemplate(name, ItemType::Gift1, duration);
        item->initialPoolSize = size;
        return item;
    }
};

TEST_F(PoolTest, FirstGetMakesANamedPoolAndGrowsByTheTemplateSize) {
    Item* t = MakeTemplate("Gift");
    Item* a = t->Get<Item>(true);
    sw::GameObject* poolObject = world->Find("Pool-Gift");
    ASSERT_NE(poolObject, nullptr);
    EXPECT_EQ(a->name(), "Gift 0");
    EXPECT_TRUE(a->gameObject().activeSelf());
    Item* b = t->Get<Item>(true);  // the queue was empty: one more clone, again numbered 0
    EXPECT_NE(a, b);
    EXPECT_EQ(b->name(), "Gift 0");
    // Growing happens inside the same pool, so a second clone adds no registry entry.
    EXPECT_EQ(Pool::RegistrySize(), 1u);
}

TEST_F(PoolTest, PoolFillsAndRefillsByTheTemplateSize) {
    Item* t = MakeTemplate("Gift", 3);
    Item* first = t->Get<Item>(true);
    Pool* pool = world->Find("Pool-Gift")->GetComponent<Pool>();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(first->name(), "Gift 0");
    EXPECT_EQ(pool->objects.size(), 2u);  // three made, one handed out
    // The queue is served from the front, so names come out in the order the clones were made.
    EXPECT_EQ(t->Get<Item>(true)->name(), "Gift 1");
    EXPECT_EQ(t->Get<Item>(true)->name(), "Gift 2");
    EXPECT_EQ(pool->objects.size(), 0u);
    Item* fourth = t->Get<Item>(true);  // dry: three more, numbered from 0 again
    EXPECT_EQ(fourth->name(), "Gift 0");
    // Numbering restarts with each fill, so the name alone cannot tell these two apart. The
    // pointers have to differ.
    EXPECT_NE(fourth, first);
    EXPECT_EQ(pool->objects.size(), 2u);
}

// The instance of the one-time pool is returned but not yet a child of the pool object. Cleaning
// has to destroy it as well, which destroying the pool object's children alone would miss.
TEST_F(PoolTest, CleanPoolRemovesOnlyOneTimeUsePools) {
    Item* once = MakeTemplate("Splash");
    once->OneTimeUse = true;
    Item* kept = MakeTemplate("Gift");
    Item* taken = once->Get<Item>(true);
    taken->gameObject().SetActive(false);  // returned, still waiting to move under its pool
    kept->Get<Item>(true);
    ASSERT_EQ(Pool::RegistrySize(), 2u);
    sw::ScopedLogCapture cap;
    Pool::CleanPool();
    EXPECT_TRUE(cap.Contains("Cleaning : Splash"));
    EXPECT_FALSE(cap.Contains("Cleaning : Gift"));
    // The registry entry goes at once, while the objects live until the frame ends.
    EXPECT_EQ(Pool::RegistrySize(), 1u);
    // The Ref is taken while the item still exists, because after the frame the raw pointer could
    // not be asked whether it was destroyed.
    sw::Ref<Item> gone(taken);
    Frames(1);  // destroys take effect at the end of the frame
    EXPECT_EQ(world->Find("Pool-Splash"), nullptr);
    EXPECT_FALSE(gone);
    EXPECT_NE(world->Find("Pool-Gift"), nullptr);
    EXPECT_NE(once->Get<Item>(true), nullptr);  // asked again: a fresh pool
    EXPECT_EQ(Pool::RegistrySize(), 2u);
}

// A return is triggered by becoming inactive in any way, here through the parent. The item's own
// active flag is cleared at once, and the reparenting waits for the next frame.
TEST_F(PoolTest, InstanceDisabledThroughItsParentReturnsAndMovesUnderThePool) {
    Item* t = MakeTemplate("Gift");
    sw::GameObject* shelf = world->CreateObject("Shelf");
    Item* a = t->Create(&shelf->transform(), {1, 0, 0});
    ASSERT_EQ(a->transform().parent(), &shelf->transform());
    shelf->SetActive(false);
    EXPECT_FALSE(a->gameObject().activeSelf());  // stays off when the parent comes back
    Frames(1);
    EXPECT_EQ(a->transform().parent(), &world->Find("Pool-Gift")->transform());
    EXPECT_FLOAT_EQ(a->transform().localPosition().x, 1.0f);  // local values kept
    shelf->SetActive(true);
    // With a size of 1 the returned item is the only one queued, so getting the same pointer
    // proves it came back. A refill would give a different one.
    EXPECT_EQ(t->Get<Item>(true), a);
}

// Taking an instance again has to cancel its pending move under the pool. Otherwise the next frame
// would pull an item in use away from its new parent.
TEST_F(PoolTest, InstanceReturnedAndTakenInOneFrameStaysWithItsNewParent) {
    Item* t = MakeTemplate("Gift");
    sw::GameObject* shelf = world->CreateObject("Shelf");
    Item* a = t->Create(&shelf->transform(), {});
    a->gameObject().SetActive(false);
    Item* again = t->Create(&shelf->transform(), {0, 2, 0});
    ASSERT_EQ(again, a);
    Frames(1);
    EXPECT_EQ(a->transform().parent(), &shelf->transform());
}

TEST_F(PoolTest, AfterASceneLoadAFreshPoolIsMade) {
    // The loader builds an empty scene and activates it, so nothing of the old scene, its pool
    // object included, is made again.
    world->SetSceneLoader([](sw::World& w, int i, const std::string&) {
        w.ActivateScene(w.BeginScene(i, "again"));
        return true;
    });
    Item* t = MakeTemplate("Gift");
    t->Get<Item>(true);
    world->LoadScene(1);
    Frames(1);
    EXPECT_EQ(world->Find("Pool-Gift"), nullptr);
    // The template outlives the scene that held its pool. Get has to notice that the old pool is
    // gone and make another instead of using the stale one.
    Item* b = t->Get<Item>(true);
    EXPECT_NE(world->Find("Pool-Gift"), nullptr);
    EXPECT_TRUE(b->gameObject().activeInHierarchy());
}

TEST_F(PoolTest, EmptyPoolThatCannotGrowIsAnError) {
    Item* t = MakeTemplate("Gift", 0);
    // The fill makes nothing and the queue is still empty after it, so Get throws instead of
    // returning null.
    EXPECT_THROW(t->Get<Item>(true), sw::GameError);
}

// The type check has to come before the instance leaves the queue, is switched on or is given a
// parent. A failure after any of those steps would lose an instance. All three forms of Get are
// held to this.
TEST_F(PoolTest, AskingForTheWrongTypeTakesNothingFromThePool) {
    Item* t = MakeTemplate("Gift");
    sw::GameObject* shelf = world->CreateObject("Shelf");
    EXPECT_THROW(t->Get<Carrier>(true), sw::GameError);
    EXPECT_THROW(t->Get<Carrier>(&shelf->transform(), true), sw::GameError);
    EXPECT_THROW(t->Get<Carrier>(&shelf->transform(), {}, Quat(1, 0, 0, 0), true), sw::GameError);
    EXPECT_EQ(shelf->transform().childCount(), 0u);
    sw::GameObject* poolObject = world->Find("Pool-Gift");
    ASSERT_NE(poolObject, nullptr);
    Pool* pool = poolObject->GetComponent<Pool>();
    ASSERT_NE(pool, nullptr);
    // The first failing call fills the pool with one clone and the next two find it still there.
    // Had each call taken one, the pool would have grown.
    ASSERT_EQ(pool->objects.size(), 1u);  // still queued, still off
    Item* queued = static_cast<Item*>(pool->objects.front().Get());
    EXPECT_FALSE(queued->gameObject().activeSelf());
    EXPECT_EQ(t->Get<Item>(true), queued);
}

// The target is local to the holder: with the holder at x = 10, the offset (0, 1.8, 0) is the
// world point (10, 1.8, 0).
TEST_F(PoolTest, FlightLandsExactlyAndReportsOneFrameLater) {
    Item* t = MakeTemplate("Gift", 1, 0.5f);
    sw::GameObject* holder = world->CreateObject("Holder");
    holder->transform().SetPosition({10, 0, 0});
    Item* item = t->Create(nullptr, {0, 0, 0});
    // A tilted start makes the rotation check below meaningful, since the flight has to turn the
    // item to the holder's own rotation by landing.
    item->transform().SetRotation(glm::quat(glm::radians(glm::vec3(0, 90, 30))));
    int arrivals = 0;
    uint64_t landedFrame = 0, arrivedFrame = 0;
    item->GoTo(&holder->transform(), {0, 1.8f, 0}, Item::Arrival::Lambda([&](Item*) {
                   ++arrivals;
                   arrivedFrame = world->clock().frameCount;
               }));
    // Sixty frames are one second, twice the flight time, so a callback that never comes ends the
    // loop and fails the count.
    for (int i = 0; i < 60 && !arrivals; ++i) {
        Frames(1);
        // Zero means not landed yet, so just the first frame at the target is recorded.
        if (!landedFrame && glm::distance(item->transform().localPosition(), glm::vec3(0, 1.8f, 0)) < 1e-6f)
            landedFrame = world->clock().frameCount;
    }
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(arrivedFrame, landedFrame + 1);
    // The dot product of two unit quaternions is 1 when they are equal, so this asks for no local
    // rotation.
    EXPECT_NEAR(glm::dot(item->transform().localRotation(), glm::quat(1, 0, 0, 0)), 1.0f, 1e-5f);
    EXPECT_EQ(item->transform().parent(), &holder->transform());
}

TEST_F(PoolTest, SecondGoToReplacesTheFirstAndZeroDurationArrivesAtOnce) {
    Item* t = MakeTemplate("Gift", 1, 0.2f);
    sw::GameObject* a = world->CreateObject("A");
    sw::GameObject* b = world->CreateObject("B");
    Item* item = t->Create(nullptr, {});
    std::vector<std::string> calls;
    item->GoTo(&a->transform(), {}, Item::Arrival::Lambda([&](Item*) { calls.push_back("first"); }));
    item->GoTo(&b->transform(), {}, Item::Arrival::Lambda([&](Item*) { calls.push_back("second"); }));
    // Half a second is longer than either flight of 0.2 s, so the first callback would have shown
    // up had it survived.
    Frames(30);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});

    item->MoveDuration = 0;
    // With no duration there is no flight to wait for: the callback runs before GoTo returns, and
    // a caller must not count on the item being at the target.
    item->GoTo(&a->transform(), {5, 5, 5}, Item::Arrival::Lambda([&](Item*) { calls.push_back("instant"); }));
    EXPECT_EQ(calls.back(), "instant");  // inside GoTo, and the item was not moved
    EXPECT_NE(item->transform().localPosition(), glm::vec3(5, 5, 5));
}

TEST_F(PoolTest, DeactivatedMidFlightNeverArrivesAndComesBackClean) {
    Item* t = MakeTemplate("Gift", 1, 0.5f);
    sw::GameObject* a = world->CreateObject("A");
    Item* item = t->Create(nullptr, {});
    int arrivals = 0;
    item->GoTo(&a->transform(), {1, 0, 0}, Item::Arrival::Lambda([&](Item*) { ++arrivals; }));
    // Three frames are 0.05 s of a 0.5 s flight, so the item is switched off well before landing.
    Frames(3);
    item->gameObject().SetActive(false);
    Frames(60);
    EXPECT_EQ(arrivals, 0);
    Item* again = t->Create(nullptr, {});
    EXPECT_EQ(again, item);
    // A callback left on the item would fire for its next user, so it has to be cleared by the
    // time the item is handed out again.
    EXPECT_FALSE(again->OnArrive);
}

TEST_F(PoolTest, CatalogueBuildsOnceAndKeepsEntriesBeforeADuplicate) {
    Item* gift = MakeTemplate("Gift");
    Item* food = MakeTemplate("Food");
    ItemTypeData data;
    data.RawData = {{ItemType::Food, food, {}}, {ItemType::Gift1, gift, {}}};
    EXPECT_EQ(data.GetPrefab(ItemType::Gift1), gift);  // any order answers the same
    // The lookup map is built by the first query. Its address is kept to show that later queries
    // reuse it.
    auto* built = data.Data.get();
    EXPECT_EQ(data.GetPrefab(ItemType::Food), food);
    EXPECT_EQ(data.Data.get(), built);
    // An unlisted kind throws, so callers never get a null prefab.
    EXPECT_THROW(data.GetPrefab(ItemType::GoldBar), sw::GameError);

    ItemTypeData dup;
    // Rows are added in order: Gift1 maps to gift, the second Gift1 throws, and Food is never
    // reached. The first query reports the duplicate, and later ones answer from what was already
    // added.
    dup.RawData = {{ItemType::Gift1, gift, {}}, {ItemType::Gift1, food, {}}, {ItemType::Food, food, {}}};
    EXPECT_THROW(dup.GetPrefab(ItemType::Gift1), sw::GameError);
    EXPECT_EQ(dup.GetPrefab(ItemType::Gift1), gift);               // the partial map stays
    EXPECT_THROW(dup.GetPrefab(ItemType::Food), sw::GameError);    // added after the duplicate: never
}

TEST_F(PoolTest, CatalogueIconsAreLookedUpByKind) {
    Item* gift = MakeTemplate("Gift");
    sw::SpriteAsset giftIcon, foodIcon;
    ItemTypeData data;
    // Both rows share one prefab, so only the kind can tell the icons apart.
    data.RawData = {{ItemType::Gift1, gift, &giftIcon}, {ItemType::Food, gift, &foodIcon}};
    EXPECT_EQ(data.GetIcon(ItemType::Food), &foodIcon);
    EXPECT_EQ(data.GetIcon(ItemType::Gift1), &giftIcon);
    EXPECT_THROW(data.GetIcon(ItemType::Gift2), sw::GameError);
}

}  // namespace
