// Trigger messages through the component layer: which objects are told, when, and what
// enabling, deactivating, reparenting and handlers do to them.
#include "PhysicsComponentSupport.h"

#include <map>

#include "engine/core/Log.h"

namespace sw::test {

SW_DEFINE_TYPE(TriggerLog)

namespace {

// Zones are boxes of side 2, so one at kIn spans x from -1 to 1 and one at kOut from 5 to 7. A
// walker at kOut, radius 0.4, starts at 5.6. Both kIn and kIn2 overlap a zone at the origin.
const glm::vec3 kIn{0, 0, 0};
const glm::vec3 kIn2{0.3f, 0, 0.4f};
const glm::vec3 kOut{6, 0, 0};

using Objects = std::map<std::string, GameObject*>;

struct Tick {
    std::function<void(Objects&)> act;
    std::vector<std::string> expect;  // messages of the step after `act`, in order
};

// `build` files the objects under the names the ticks look up. A name it leaves out would come
// back from the map as a null pointer, which the actions dereference.
struct Case {
    const char* name;
    std::function<void(PhysicsScene&, Objects&)> build;
    std::vector<Tick> ticks;
};

// The fixture, made by hand for each case of the table.
struct Scene : PhysicsScene {
    // gtest leaves TestBody pure virtual, so it needs a definition before a fixture can be created
    // as a local object.
    void TestBody() override {}
};

// Stands in for a tick without changes, since calling an empty std::function throws.
void Nothing(Objects&) {}
// Captures `who` as a pointer, not a copy of the text, so callers must pass something that lives
// on, such as a string literal.
auto MoveTo(const char* who, glm::vec3 to) {
    return [=](Objects& o) { o[who]->transform().SetPosition(to); };
}
// Switches one collider of the object. For a "bot" with a box and a sphere that is the box, which
// the case with two colliders relies on.
auto SetCollider(const char* who, bool on) {
    return [=](Objects& o) { o[who]->GetComponent<Collider>()->SetEnabled(on); };
}
auto SetActive(const char* who, bool on) {
    return [=](Objects& o) { o[who]->SetActive(on); };
}

// The zone is made first, and the expected lists put its message before the player's. The cast is
// valid because the test below passes a Scene.
void ZoneAndPlayer(PhysicsScene& s, Objects& o, glm::vec3 playerAt) {
    auto& scene = static_cast<Scene&>(s);
    o["zone"] = &scene.Zone("zone", kIn);
    o["player"] = &scene.Walker("player", playerAt);
}

// An event is told to both objects, so one new overlap gives two messages, such as "zone+player"
// and "player+zone".
const std::vector<Case> kCases = {
    {"walks in once, stands, walks out once",
     [](PhysicsScene& s, Objects& o) { ZoneAndPlayer(s, o, kOut); },
     {{Nothing, {}},
      {MoveTo("player", kIn), {"zone+player", "player+zone"}},
      {MoveTo("player", kIn2), {}},
      {Nothing, {}},
      {MoveTo("player", kOut), {"zone-player", "player-zone"}},
      {Nothing, {}}}},
    {"collider disabled inside leaves silently, enabled inside enters at the next step",
     [](PhysicsScene& s, Objects& o) { ZoneAndPlayer(s, o, kIn); },
     {{Nothing, {"zone+player", "player+zone"}},
      {SetCollider("zone", false), {}},
      {MoveTo("player", kIn2), {}},
      {SetCollider("zone", true), {"zone+player", "player+zone"}},
      {Nothing, {}}}},
    {"object deactivated inside leaves silently, activated inside enters again",
     [](PhysicsScene& s, Objects& o) { ZoneAndPlayer(s, o, kIn); },
     {{Nothing, {"zone+player", "player+zone"}},
      {SetActive("player", false), {}},
      {Nothing, {}},
      {SetActive("player", true), {"zone+player", "player+zone"}}}},
    {"disabled inside, walked out, enabled outside: nothing",
     [](PhysicsScene& s, Objects& o) { ZoneAndPlayer(s, o, kIn); },
     {{Nothing, {"zone+player", "player+zone"}},
      {SetCollider("player", false), {}},
      {MoveTo("player", kOut), {}},
      {SetCollider("player", true), {}}}},
    {"of two colliders on a body, the one left on still follows the body's moves",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", kIn);
         o["bot"] = &scene.Zone("bot", kOut);  // its box comes first
         o["bot"]->AddComponent<Body>();
         // With the box off, this sphere alone pairs with the zone, so a single enter per side is
         // expected. With the box still on there would be two pairs.
         auto* sensor = o["bot"]->AddComponent<SphereCollider>();
         sensor->isTrigger = true;
     },
     {{Nothing, {}},
      {SetCollider("bot", false), {}},
      {MoveTo("bot", kIn2), {"zone+bot", "bot+zone"}},
      {MoveTo("bot", kOut), {"zone-bot", "bot-zone"}}}},
    {"two objects without a body: nothing",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", kIn);
         o["coin"] = &scene.Zone("coin", kOut);
     },
     {{Nothing, {}}, {MoveTo("coin", kIn2), {}}, {Nothing, {}}}},
    {"two overlapping triggers, one on a body",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", kIn);
         o["bot"] = &scene.Zone("bot", kOut);
         o["bot"]->AddComponent<Body>();
     },
     {{Nothing, {}}, {MoveTo("bot", kIn2), {"zone+bot", "bot+zone"}}, {MoveTo("bot", kOut), {"zone-bot", "bot-zone"}}}},
    {"a collider on a child belongs to the body above it; only the child is told",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", kIn);
         GameObject* bot = scene.world.CreateObject("bot");
         bot->transform().SetPosition(kOut);
         bot->AddComponent<Body>();
         // The body's own object listens too, so a message delivered to it would show up in the
         // log as "bot+zone" and fail the case.
         scene.Listen(*bot);
         o["bot"] = bot;
         o["sensor"] = &scene.Zone("sensor", kOut, &bot->transform());
     },
     {{Nothing, {}}, {MoveTo("bot", kIn2), {"zone+sensor", "sensor+zone"}}}},
    {"a trigger carried under a body joins it: pairs with the zone, never with the body",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", {0, 0, 4});
         o["player"] = &scene.Walker("player", kOut);
         o["item"] = &scene.Zone("item", {0, 0, 4.5f});  // a resting trigger in a resting zone
     },
     {{Nothing, {}},
      {[](Objects& o) {
           o["item"]->transform().SetParent(&o["player"]->transform(), false);
           // At local height 1 the item's box spans y from 0 to 2 and the capsule 0 to 1.8. The
           // step stays silent because both now belong to one body.
           o["item"]->transform().SetLocalPosition({0, 1, 0});  // overlaps the player's capsule
       },
       {}},
      {MoveTo("player", {0, 0, 4}), {"zone+player", "player+zone", "zone+item", "item+zone"}},
      {MoveTo("player", kOut), {"zone-player", "player-zone", "zone-item", "item-zone"}}}},

    {"a collider two levels below a moved object follows it, read or not in between",
     [](PhysicsScene& s, Objects& o) {
         auto& scene = static_cast<Scene&>(s);
         o["zone"] = &scene.Zone("zone", kIn);
         GameObject* cart = scene.world.CreateObject("cart");
         cart->transform().SetPosition(kOut);
         GameObject* crate = scene.world.CreateObject("crate", &cart->transform());
         o["cart"] = cart;
         o["bot"] = &scene.Zone("bot", kOut, &crate->transform());
         o["bot"]->transform().SetLocalPosition({0, 0, 0});
         o["bot"]->AddComponent<Body>();
     },
     {{Nothing, {}},
      {[](Objects& o) {
           // Two moves and a read before a single step. Both places lie inside the zone, so one
           // enter is expected, and the read must not keep the collider from following.
           o["cart"]->transform().SetPosition(kIn2);
           (void)o["bot"]->transform().position();  // read between the move and the step
           o["cart"]->transform().SetPosition(kIn);
       },
       {"zone+bot", "bot+zone"}},
      {MoveTo("cart", kOut), {"zone-bot", "bot-zone"}}}},
};

class TriggerComponents : public testing::TestWithParam<Case> {};

TEST_P(TriggerComponents, TellsBothObjectsExactlyWhatTheStepFound) {
    const Case& c = GetParam();
    Scene scene;
    // The scene is a local object, so gtest does not call its SetUp. It has to run before build,
    // which creates objects in the scene that SetUp begins.
    scene.SetUp();
    Objects objects;
    c.build(scene, objects);
    for (size_t i = 0; i < c.ticks.size(); ++i) {
        c.ticks[i].act(objects);
        // Step clears the log before stepping, so the comparison covers what the step delivers,
        // not what `act` may have written.
        EXPECT_EQ(scene.Step(), c.ticks[i].expect) << "tick " << i;
    }
}

// Names keep letters and digits, at most 60 of them, and the index at the end makes them unique.
// Case 0 becomes "walksinoncestandswalksoutonce0".
INSTANTIATE_TEST_SUITE_P(Table, TriggerComponents, testing::ValuesIn(kCases), [](const auto& testInfo) {
    std::string n;
    for (const char* p = testInfo.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n.substr(0, 60) + std::to_string(testInfo.index);
});

TEST_F(PhysicsScene, HandlersDuringDispatchDoNotChangeTheStepTheyAreCalledFrom) {
    // The two boxes span x from -1.9 to 0.1 and from -0.1 to 1.9, so a player at 0, covering -0.4
    // to 0.4, enters both in one step. The left pair is told first, before its handler touches the
    // right zone.
    GameObject& left = Zone("left", {-0.9f, 0, 0});
    GameObject& right = Zone("right", {0.9f, 0, 0});
    GameObject& player = Walker("player", kOut);
    // The first zone told switches the other zone off and carries the player away: the
    // move counts from the next step, the switched-off zone's enter of this step is dropped.
    left.GetComponent<TriggerLog>()->onEnter = [&](Collider&) {
        // Drops both messages of the right pair, including the one meant for the player, as the
        // expected list shows.
        right.GetComponent<Collider>()->SetEnabled(false);
        player.transform().SetPosition(kOut);
    };
    Step();
    player.transform().SetPosition({0, 0, 0});
    EXPECT_EQ(Step(), (std::vector<std::string>{"left+player", "player+left"}));
    // The player was moved out by the handler; the switched-off zone leaves silently.
    EXPECT_EQ(Step(), (std::vector<std::string>{"left-player", "player-left"}));
    right.GetComponent<Collider>()->SetEnabled(true);
    EXPECT_EQ(Step(), std::vector<std::string>{});
}

TEST_F(PhysicsScene, AStepLooksOnlyAtCollidersThatWereAddedOrMoved) {
    // A grid of 20 by 10 boxes, 3 apart, starting at z = 40, far from the walker at z = -10.
    for (int i = 0; i < 200; ++i) Zone("rock" + std::to_string(i), {float(i % 20) * 3.0f, 0, float(i / 20) * 3.0f + 40});
    GameObject& walker = Walker("walker", {0, 0, -10});
    Step();
    PhysicsSystem& physics = *world.Service<PhysicsSystem>();
    EXPECT_EQ(physics.VisitedLastStep(), 201u) << "the first step places every new collider";
    Step();
    EXPECT_EQ(physics.VisitedLastStep(), 0u) << "nothing moved";
    walker.transform().SetPosition({1, 0, -10});
    Step();
    EXPECT_EQ(physics.VisitedLastStep(), 1u) << "only the walker";
    walker.GetComponent<Collider>()->SetEnabled(false);
    // This step takes in the switching off, so the next one measures the move alone. The step
    // after switching on again does the same.
    Step();
    walker.transform().SetPosition({2, 0, -10});
    Step();
    EXPECT_EQ(physics.VisitedLastStep(), 0u) << "a collider switched off is not looked at as it is carried";
    walker.GetComponent<Collider>()->SetEnabled(true);
    Step();
    walker.transform().SetPosition({3, 0, -10});
    Step();
    EXPECT_EQ(physics.VisitedLastStep(), 1u) << "switched on again, it is followed again";
}

TEST_F(PhysicsScene, DisabledBehavioursAreNeverTold) {
    Zone("zone", kIn);
    GameObject& player = Walker("player", kOut);
    // Walker has already added a listener. If this one were told as well, "player+zone" would
    // appear twice below.
    Listen(player).SetEnabled(false);  // a second listener on the player, switched off
    Step();
    player.transform().SetPosition(kIn);
    EXPECT_EQ(Step(), (std::vector<std::string>{"zone+player", "player+zone"}));
    player.transform().SetPosition(kOut);
    EXPECT_EQ(Step(), (std::vector<std::string>{"zone-player", "player-zone"}));
}

TEST_F(PhysicsScene, SkipsObjectsSwitchedOffMeanwhileAndSurvivesAThrowingHandler) {
    GameObject& zone = Zone("zone", kIn);
    GameObject& player = Walker("player", kIn);
    // The zone's first listener throws after deactivating the player: the zone's second
    // listener still runs, the player (inactive now) is not told.
    zone.GetComponent<TriggerLog>()->onEnter = [&](Collider&) {
        // TriggerLog writes its message before this reaction runs, so the first "zone+player" is
        // there despite the throw; the second comes from the listener added below.
        player.SetActive(false);
        throw std::runtime_error("zone handler failed");
    };
    Listen(zone);
    ScopedLogCapture capture;
    EXPECT_EQ(Step(), (std::vector<std::string>{"zone+player", "zone+player"}));
    EXPECT_TRUE(capture.Contains("zone handler failed"));
    EXPECT_TRUE(capture.Contains("OnTriggerEnter"));
}

TEST_F(PhysicsScene, OtherSideIsTheCollider_TagsComeFromItsObject) {
    GameObject& zone = Zone("zone", kIn);
    GameObject& player = Walker("player", kIn);
    player.SetTag("Carrier");
    // Stays empty if the handler does not run, so the check after the step also shows that it was
    // called.
    std::string seen;
    zone.GetComponent<TriggerLog>()->onEnter = [&](Collider& other) {
        seen = other.CompareTag("Carrier") ? other.gameObject().name() : "untagged";
        EXPECT_EQ(&other, player.GetComponent<Collider>());
    };
    Step();
    EXPECT_EQ(seen, "player");
}

TEST_F(PhysicsScene, ColliderLifetimeFollowsTheComponentAndBadShapesAreReported) {
    auto& physics = *world.Service<PhysicsSystem>();
    GameObject& zone = Zone("zone", kIn);
    GameObject& player = Walker("player", kIn);
    Step();
    EXPECT_EQ(physics.ColliderCount(), 2u);
    EXPECT_EQ(physics.physics().PairCount(), 1u);

    // Destroyed inside: no exit to anybody, the pair and the collider are gone.
    world.Destroy(&player);
    EXPECT_EQ(Step(), std::vector<std::string>{});
    EXPECT_EQ(physics.ColliderCount(), 1u);
    EXPECT_EQ(physics.physics().PairCount(), 0u);

    ScopedLogCapture capture;
    GameObject* bad = world.CreateObject("bad");
    auto* sphere = bad->AddComponent<SphereCollider>();  // enabled here with the default shape
    sphere->SetEnabled(false);
    // The radius changes while the collider is off, so switching it on is what presents the bad
    // shape. The report names object and component type, and the component ends up with a null id.
    sphere->radius = -1.0f;
    sphere->SetEnabled(true);
    Step();
    EXPECT_TRUE(capture.Contains("bad (SphereCollider)"));
    EXPECT_TRUE(sphere->id().IsNull());
    (void)zone;
}

}  // namespace
}  // namespace sw::test
