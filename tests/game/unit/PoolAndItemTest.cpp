// Pools, the item catalogue and item flights.
#include "GameFixture.h"
#include "game/core/ItemTypeData.h"
#include "game/core/Pool.h"
#include "game/items/Item.h"

namespace {

class PoolTest : public GameFixture {
protected:
    Item* MakeTemplate(const char* name, int size = 1, float duration = 0.5f) {
        sw::GameObject* t = world->CreateTemplateObject(name);
        t->SetTag("Item");
        auto* item = t->AddComponent<Item>();
        item->initialPoolSize = size;
        item->MoveDuration = duration;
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
    EXPECT_EQ(Pool::RegistrySize(), 1u);
}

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
    EXPECT_EQ(t->Get<Item>(true), a);
}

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
    world->SetSceneLoader([](sw::World& w, int i, const std::string&) {
        w.ActivateScene(w.BeginScene(i, "again"));
        return true;
    });
    Item* t = MakeTemplate("Gift");
    t->Get<Item>(true);
    world->LoadScene(1);
    Frames(1);
    EXPECT_EQ(world->Find("Pool-Gift"), nullptr);
    Item* b = t->Get<Item>(true);
    EXPECT_NE(world->Find("Pool-Gift"), nullptr);
    EXPECT_TRUE(b->gameObject().activeInHierarchy());
}

TEST_F(PoolTest, EmptyPoolThatCannotGrowIsAnError) {
    Item* t = MakeTemplate("Gift", 0);
    EXPECT_THROW(t->Get<Item>(true), sw::GameError);
}

TEST_F(PoolTest, FlightLandsExactlyAndReportsOneFrameLater) {
    Item* t = MakeTemplate("Gift", 1, 0.5f);
    sw::GameObject* holder = world->CreateObject("Holder");
    holder->transform().SetPosition({10, 0, 0});
    Item* item = t->Create(nullptr, {0, 0, 0});
    item->transform().SetRotation(glm::quat(glm::radians(glm::vec3(0, 90, 30))));
    int arrivals = 0;
    uint64_t landedFrame = 0, arrivedFrame = 0;
    item->GoTo(&holder->transform(), {0, 1.8f, 0}, Item::Arrival::Lambda([&](Item*) {
                   ++arrivals;
                   arrivedFrame = world->clock().frameCount;
               }));
    for (int i = 0; i < 60 && !arrivals; ++i) {
        Frames(1);
        if (!landedFrame && glm::distance(item->transform().localPosition(), glm::vec3(0, 1.8f, 0)) < 1e-6f)
            landedFrame = world->clock().frameCount;
    }
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(arrivedFrame, landedFrame + 1);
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
    Frames(30);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});

    item->MoveDuration = 0;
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
    Frames(3);
    item->gameObject().SetActive(false);
    Frames(60);
    EXPECT_EQ(arrivals, 0);
    Item* again = t->Create(nullptr, {});
    EXPECT_EQ(again, item);
    EXPECT_FALSE(again->OnArrive);
}

TEST_F(PoolTest, CatalogueBuildsOnceAndKeepsEntriesBeforeADuplicate) {
    Item* gift = MakeTemplate("Gift");
    Item* food = MakeTemplate("Food");
    ItemTypeData data;
    data.RawData = {{ItemType::Food, food, {}}, {ItemType::Gift1, gift, {}}};
    EXPECT_EQ(data.GetPrefab(ItemType::Gift1), gift);  // any order answers the same
    auto* built = data.Data.get();
    EXPECT_EQ(data.GetPrefab(ItemType::Food), food);
    EXPECT_EQ(data.Data.get(), built);
    EXPECT_THROW(data.GetPrefab(ItemType::GoldBar), sw::GameError);

    ItemTypeData dup;
    dup.RawData = {{ItemType::Gift1, gift, {}}, {ItemType::Gift1, food, {}}, {ItemType::Food, food, {}}};
    EXPECT_THROW(dup.GetPrefab(ItemType::Gift1), sw::GameError);
    EXPECT_EQ(dup.GetPrefab(ItemType::Gift1), gift);               // the partial map stays
    EXPECT_THROW(dup.GetPrefab(ItemType::Food), sw::GameError);    // added after the duplicate: never
}

}  // namespace
