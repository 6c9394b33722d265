/*
 * Puts rendering components on scene objects, runs frames and checks what arrives at the renderer,
 * then loads texture and model assets from JSON. The fixture's world holds the objects, its
 * RenderSystem turns them into draws, and its null renderer keeps counters and the last queue for
 * the tests to read. Most tests repeat one cycle: change a component, call Frame, compare.
 * Destroying an object takes effect at the end of a frame, so those checks need a frame more or
 * leave out the count.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ValueReader.h"
#include "engine/content/Content.h"
#include "engine/core/Log.h"
#include "tests/engine/showroom/RenderWorld.h"

namespace sw::test {
namespace {

using Components = RenderWorldTest;

TEST_F(Components, IdenticalModelsBatchAndInstancesBreakOut) {
    ModelAsset* crate = Model(BoxModel());
    std::vector<MeshRenderer*> all;
    // The integer division is intended: i % 40 is the column and i / 40 the row, giving 40 by 25
    // crates around the point looked at below.
    for (int i = 0; i < 1000; ++i) all.push_back(AddRenderer("Crate", crate, {float(i % 40), 0, float(i / 40)}));
    Overlook({20, 0, 12}, 80);
    Frame();
    EXPECT_EQ(null().Submitted().meshes, 1000);
    EXPECT_EQ(renderer->Stats().draw_calls, 2);  // one instanced batch and the blob shadows
    // A box has 12 triangles and each blob shadow 2.
    EXPECT_EQ(renderer->Stats().triangles, 1000 * 12 + 1000 * 2);

    // The red crate can no longer share the batch, so the next frame has three calls: the white
    // crates, the red one and the shadows.
    all[3]->SetColor({1, 0, 0, 1});  // its own material now
    all[7]->SetCastShadows(false);
    // Ten are hidden through their object and five through the component, so both ways out of the
    // list are used: 1000 - 15 = 985 drawn. One of those casts no shadow, which leaves 984 blobs.
    for (int i = 100; i < 110; ++i) all[size_t(i)]->gameObject().SetActive(false);
    for (int i = 110; i < 115; ++i) all[size_t(i)]->SetEnabled(false);
    Frame();
    EXPECT_EQ(null().Submitted().meshes, 985);
    EXPECT_EQ(renderer->Stats().draw_calls, 3);
    EXPECT_EQ(renderer->Stats().triangles, 985 * 12 + 984 * 2);

    // A renderer destroyed while listed leaves the list with its hooks.
    world.Destroy(&all[0]->gameObject());
    // The first frame still draws the destroyed crate and removes it at its end; the second is the
    // one that shows 984.
    Frame();
    Frame();
    EXPECT_EQ(null().Submitted().meshes, 984);
}

TEST_F(Components, SharedMaterialsInstancesAndMaterialAssets) {
    ModelAsset* box = Model(BoxModel());
    MeshRenderer* a = AddRenderer("A", box);
    MeshRenderer* b = AddRenderer("B", box);
    MeshRenderer* other = AddRenderer("Other", box);
    // Set on the field before any material is asked for, so the shared material is chosen by this
    // colour. A and B have equal fields and get the same handle.
    other->color = {0.2f, 0.4f, 0.6f, 1};
    EXPECT_EQ(a->sharedMaterial(), b->sharedMaterial());
    EXPECT_NE(a->sharedMaterial(), other->sharedMaterial());

    // material() makes one instance, once; setters edit only it.
    const MaterialHandle instance = a->material();
    EXPECT_NE(instance, a->sharedMaterial());
    EXPECT_EQ(a->material(), instance);
    // Both setters act on the instance made above. B, still on the shared material, must keep its
    // white colour and zero offset.
    a->SetColor({1, 0, 0, 1});
    a->SetTextureOffset({0.25f, 0});
    EXPECT_EQ(renderer->FindMaterial(instance)->colour, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(b->activeMaterial()->colour, glm::vec4(1));
    EXPECT_EQ(b->GetTextureOffset(), glm::vec2(0));
    EXPECT_EQ(a->GetTextureOffset(), glm::vec2(0.25f, 0));

    // A clone copies the fields (so it looks the same) but starts on a shared material.
    MeshRenderer* clone = world.Instantiate(*a);
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->hasMaterialInstance());
    // The red colour survives although the clone has no instance, so SetColor must also have
    // written the field that is copied.
    EXPECT_EQ(clone->activeMaterial()->colour, glm::vec4(1, 0, 0, 1));

    // The instance goes with its renderer.
    world.Destroy(&a->gameObject());
    // The instance is released when the object really goes, at the end of this frame, and not in
    // the call to Destroy.
    Frame();
    EXPECT_FALSE(renderer->IsValid(instance));

    // A material asset is shared by everyone who names it and follows the asset's changes.
    MaterialAsset belt;
    belt.color = {0.9f, 0.9f, 1, 1};
    b->sharedMaterialAsset = &belt;
    other->sharedMaterialAsset = &belt;
    // The two had different colours of their own and so different shared materials; naming one
    // asset puts both on a single handle.
    EXPECT_EQ(b->sharedMaterial(), other->sharedMaterial());
    // The copy is taken before the scrolling starts, with an offset of 0, and must still have it
    // afterwards.
    const MaterialHandle ownCopy = other->material();
    for (int i = 0; i < 60; ++i) {
        // The asset is edited directly, with no call to tell the renderers, so each Frame has to
        // notice the change itself. Sixty steps of 1/60 add up to -1 within rounding.
        belt.textureOffset.x -= 1.0f / 60.0f;
        Frame();
    }
    EXPECT_NEAR(b->activeMaterial()->textureOffset.x, -1.0f, 1e-4f);
    EXPECT_EQ(renderer->FindMaterial(ownCopy)->textureOffset, glm::vec2(0));  // an instance stays put
}

TEST_F(Components, SetMeshSwapsWhatIsDrawn) {
    ModelAsset* small = Model(BoxModel());
    ModelDesc two = BoxModel();
    two.parts.push_back(two.parts[0]);
    two.parts[1].position.y += 1.0f;
    ModelAsset* tall = Model(two);
    MeshRenderer* r = AddRenderer("Character", small);
    // A blob shadow would add 2 triangles; without it the counts are those of the boxes, 12 and
    // then 24.
    r->castShadows = false;
    Overlook({}, 10);
    Frame();
    EXPECT_EQ(renderer->Stats().triangles, 12);
    r->SetMesh(tall);
    Frame();
    EXPECT_EQ(renderer->Stats().triangles, 24);
    // With no mesh the renderer stays enabled but submits nothing, which differs from switching it
    // off.
    r->SetMesh(nullptr);
    Frame();
    EXPECT_EQ(null().Submitted().meshes, 0);
}

TEST_F(Components, OutlineFollowsItsEnabledFlag) {
    ModelAsset* mat = Model(BoxModel({2, 0.1f, 2}));
    GameObject* root = world.CreateObject("GroundMat");
    MeshRenderer* child = AddRenderer("Mesh", mat, {}, &root->transform());
    child->castShadows = false;
    Overlook({}, 10);
    Frame();
    ASSERT_EQ(renderer->Stats().draw_calls, 1);

    // Added after the renderer was enabled, on a parent: still reaches it.
    auto* outline = root->AddComponent<Outline>();
    outline->OutlineColor = {1, 1, 0, 1};
    Frame();
    // The outline is a second draw of the same mesh: 12 triangles become 24 and one call becomes
    // two.
    EXPECT_EQ(renderer->Stats().draw_calls, 2);
    EXPECT_EQ(renderer->Stats().triangles, 24);
    outline->SetEnabled(false);
    Frame();
    EXPECT_EQ(renderer->Stats().draw_calls, 1);
    outline->SetEnabled(true);
    MeshRenderer* late = AddRenderer("Late", mat, {}, &root->transform());  // enabled after the outline
    late->castShadows = false;
    Frame();
    // Two boxes of 12 triangles, each drawn once plain and once for its outline, make 48. Without
    // the outline on the late one it would be 36.
    EXPECT_EQ(renderer->Stats().triangles, 4 * 12);
}

// What each enabled renderer should draw this frame, read from the scene as an
// every-frame submit would, against the draw the renderer keeps.
// `counted`: also the number of draws in the frame (not in a frame at whose end an object
// was destroyed: it was still drawn).
void ExpectDrawsFollowTheScene(RenderSystem& system, Renderer& renderer, const std::vector<Ref<MeshRenderer>>& all,
                               bool counted) {
    // Counts the draws that the scene calls for, to be set against the number submitted. The
    // comparison catches draws left behind by destroyed renderers, whose handles can no longer be
    // asked for.
    size_t drawn = 0;
    for (const Ref<MeshRenderer>& ref : all) {
        MeshRenderer* r = ref.Get();
        // No draw is expected in three cases: the renderer is destroyed, it or its object is
        // switched off, or it has no model. In the last two it still exists, so its handle can be
        // checked as no longer valid.
        if (!r || !r->isActiveAndEnabled() || !r->Model) {
            if (r) {
                EXPECT_FALSE(renderer.IsValid(r->drawHandle())) << r->Label() << " is drawn while it should not be";
            }
            continue;
        }
        SCOPED_TRACE(r->Label());
        const FrameQueue::MeshDraw* d = renderer.FindDraw(r->drawHandle());
        // A failed ASSERT leaves this function, not the test: the other renderers of this step go
        // unchecked and the caller carries on with the next step.
        ASSERT_NE(d, nullptr);
        ++drawn;
        EXPECT_EQ(d->mesh, system.Mesh(*r->Model));
        // The material is asked for through material() only when an instance exists, because that
        // call makes one when there is none, and the check would then change the scene it is
        // checking.
        EXPECT_EQ(d->material, r->hasMaterialInstance() ? r->material() : r->sharedMaterial());
        EXPECT_EQ(d->world, r->transform().localToWorldMatrix());
        EXPECT_EQ(d->flags.castShadow, r->castShadows);
        // Looked up afresh from the scene each time, so the flags kept in the draw are compared
        // with the outline's present state and not with a second cached copy.
        const Outline* o = r->gameObject().GetComponentInParent<Outline>();
        const bool outlined = o && o->isActiveAndEnabled();
        EXPECT_EQ(d->flags.outline.enabled, outlined);
        if (outlined) {
            EXPECT_EQ(d->flags.outline.colour, o->OutlineColor);
            EXPECT_EQ(d->flags.outline.width, o->OutlineWidth);
        }
    }
    if (counted) {
        // The cast holds only for a null renderer, which is what the tests here pass in.
        EXPECT_EQ(static_cast<NullRenderer&>(renderer).Submitted().meshes, int(drawn));
    }
}

// A renderer's kept draw is right in the very frame of any change made through the
// components: moves (its own, a parent's, a new parent), enabling, materials, meshes,
// shadows, outlines and destruction.
TEST_F(Components, KeptDrawsFollowEveryChangeInItsFrame) {
    ModelAsset* box = Model(BoxModel());
    ModelAsset* tall = Model(BoxModel({1, 3, 1}));
    GameObject* cart = world.CreateObject("Cart");
    // Held as Ref because a step destroys one of them: Get then gives null where a plain pointer
    // would dangle. The steps use the indices, so the order of filling matters: 0 to 5 are crates,
    // 6 to 8 the cart's load, 9 to 11 the sledge.
    std::vector<Ref<MeshRenderer>> all;
    for (int i = 0; i < 6; ++i) all.emplace_back(AddRenderer("Crate" + std::to_string(i), box, {float(i), 0, 0}));
    for (int i = 0; i < 3; ++i)
        all.emplace_back(AddRenderer("Load" + std::to_string(i), box, {0, float(i), 0}, &cart->transform()));
    // A sledge of three renderers on one object, all found when it moves.
    GameObject* sledge = &all.emplace_back(AddRenderer("Sledge", box, {0, 0, 6})).Get()->gameObject();
    // The components join an object that is already active, so the model is set after the renderer
    // has been enabled and the first frame must still pick it up.
    for (ModelAsset* m : {tall, box}) {
        all.emplace_back(sledge->AddComponent<MeshRenderer>());
        all.back().Get()->Model = m;
    }
    auto r = [&](size_t i) { return all[i].Get(); };
    // Filled in by the step that outlines the cart and used by the three after it, all through the
    // same reference, so those steps must stay in this order.
    Outline* glow = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        // Set for a step whose object is still drawn in the frame that removes it. The number of
        // draws is then one above what the scene shows and is not compared.
        bool destroys = false;
    };
    // The steps build on one another and run on one scene: the crate put on the cart moves with it
    // in the next step, and the mesh given back is the one taken away before. A new step has to
    // fit the state left by those above it.
    const Step steps[] = {
        {"first frame", [] {}},
        {"one moves", [&] { r(1)->transform().SetLocalPosition({1, 0, 5}); }},
        {"one turns and grows", [&] {
             r(2)->transform().SetLocalEulerAngles({0, 30, 0});
             r(2)->transform().SetLocalScale({2, 2, 2});
         }},
        {"the cart carries its load", [&] { cart->transform().SetLocalPosition({0, 0, -4}); }},
        {"a crate is put on the cart", [&] { r(0)->transform().SetParent(&cart->transform(), false); }},
        {"the cart moves again", [&] { cart->transform().SetLocalPosition({3, 0, -4}); }},
        {"switched off", [&] { r(3)->gameObject().SetActive(false); }},
        {"moved while off", [&] { r(3)->transform().SetLocalPosition({9, 0, 9}); }},
        {"on again", [&] { r(3)->gameObject().SetActive(true); }},
        {"disabled and enabled in one frame", [&] {
             // The frame sees just the end state, enabled as before, yet the move made in between
             // must reach the draw.
             r(4)->SetEnabled(false);
             r(4)->transform().SetLocalPosition({4, 1, 1});
             r(4)->SetEnabled(true);
         }},
        {"recoloured", [&] { r(5)->SetColor({1, 0, 0, 1}); }},
        {"made see-through", [&] {
             r(5)->SetColor({1, 0, 0, 0.5f});
             // An extra frame inside the step, so that the queue can be looked at while the crate
             // is see-through. The loop below runs another one for the usual checks.
             Frame();
             // Drawn in a transparent batch, after the opaque ones.
             const FrameQueue& q = *null().LastQueue();
             ASSERT_FALSE(q.batches.empty());
             EXPECT_TRUE(q.batches.back().transparent);
             EXPECT_EQ(q.batches.back().material, r(5)->material());
             EXPECT_FALSE(q.batches.front().transparent);
         }},
        {"mesh swapped", [&] { r(6)->SetMesh(tall); }},
        {"mesh taken away", [&] { r(7)->SetMesh(nullptr); }},
        {"mesh given back", [&] { r(7)->SetMesh(box); }},
        {"no shadow", [&] { r(1)->SetCastShadows(false); }},
        {"the cart is outlined", [&] { glow = cart->AddComponent<Outline>(); }},
        {"the outline recoloured", [&] { glow->OutlineColor = {0, 1, 1, 1}; }},
        {"the outline off", [&] { glow->SetEnabled(false); }},
        {"the outline on", [&] { glow->SetEnabled(true); }},
        {"one destroyed while listed", [&] { world.Destroy(&r(2)->gameObject()); }, true},
        {"the one that took its place moves", [&] { r(8)->transform().SetLocalPosition({0, 5, 0}); }},
        {"a mesh replaced on the renderer", [&] { renderer->DestroyMesh(system->Mesh(*box)); }},
        {"the sledge of three moves", [&] { sledge->transform().SetLocalPosition({2, 0, 7}); }},
        {"the middle one of the three off, the sledge turns", [&] {
             // With the middle renderer out, the turn must still find the other two on the object
             // and must not bring this one back.
             r(10)->SetEnabled(false);
             sledge->transform().SetLocalEulerAngles({0, 45, 0});
         }},
        {"the last one added off, the sledge moves", [&] {
             r(11)->SetEnabled(false);
             sledge->transform().SetLocalPosition({-2, 0, 7});
         }},
        {"both on again, the sledge moves", [&] {
             // Switched on in the opposite order to the one they were added in, then given a frame
             // of their own, so that the move after it has to find all three from the new order.
             r(11)->SetEnabled(true);
             r(10)->SetEnabled(true);
             Frame();
             sledge->transform().SetLocalPosition({-2, 1, 8});
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        Frame();
        ExpectDrawsFollowTheScene(*system, *renderer, all, !step.destroys);
    }
}

// A scene at rest costs nothing: no renderer is looked at and nothing is sorted; a move
// visits what moved and nothing else; one switched off or on is merged into the kept
// order, not sorted with all the others.
TEST_F(Components, ARestingSceneVisitsNoRenderer) {
    ModelAsset* crate = Model(BoxModel());
    std::vector<MeshRenderer*> all;
    for (int i = 0; i < 500; ++i) all.push_back(AddRenderer("Crate", crate, {float(i % 25), 0, float(i / 25)}));
    GameObject* cart = world.CreateObject("Cart");
    for (int i = 0; i < 3; ++i) AddRenderer("Load", crate, {0, float(i), 0}, &cart->transform());
    Frame();
    // All 500 crates and the 3 on the cart are new, so the first frame has to look at every one.
    // The cases below are measured against this full cost.
    EXPECT_EQ(system->RefreshedLastFrame(), 503u);
    EXPECT_TRUE(renderer->MeshWork().rebuilt);
    struct Case {
        const char* what;
        std::function<void()> change;
        // The number of renderers the system looked at again, followed by the renderer's own work:
        // whether the draw order was rebuilt, how many draws were visited and how many had to be
        // sorted.
        size_t refreshed;
        bool rebuilt;
        uint32_t visited, sorted;
    };
    // Each case starts from the state the one before left. Setting a position again still
    // refreshes the renderer, but the draw comes out the same, so 0 are visited. Switching one of
    // 503 off rebuilds the order from the 502 that remain and sorts 1; switching it on again
    // visits 503 and also sorts 1.
    const Case cases[] = {
        {"at rest", [] {}, 0, false, 0, 0},
        {"still at rest", [] {}, 0, false, 0, 0},
        {"one moves", [&] { all[7]->transform().SetLocalPosition({7, 0, 40}); }, 1, false, 1, 0},
        {"set where it already is", [&] { all[7]->transform().SetLocalPosition({7, 0, 40}); }, 1, false, 0, 0},
        {"the cart moves its three", [&] { cart->transform().SetLocalPosition({0, 0, 5}); }, 3, false, 3, 0},
        // The last one listed takes its place in the list, so it is drawn in a new order.
        {"one switched off", [&] { all[9]->gameObject().SetActive(false); }, 1, true, 502, 1},
        {"at rest again", [] {}, 0, false, 0, 0},
        {"on again", [&] { all[9]->gameObject().SetActive(true); }, 1, true, 503, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Frame();
        EXPECT_EQ(system->RefreshedLastFrame(), c.refreshed);
        EXPECT_EQ(renderer->MeshWork().rebuilt, c.rebuilt);
        EXPECT_EQ(renderer->MeshWork().visited, c.visited);
        EXPECT_EQ(renderer->MeshWork().sorted, c.sorted);
    }
}

TEST_F(Components, FirstEnabledCameraAndLightAreUsed) {
    auto* first = world.CreateObject("Main")->AddComponent<Camera>();
    first->fieldOfView = 35;
    first->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    auto* second = world.CreateObject("Spare")->AddComponent<Camera>();
    second->fieldOfView = 70;
    EXPECT_EQ(Camera::main(world), first);
    EXPECT_FLOAT_EQ(system->CurrentView().fieldOfViewDegrees, 35);
    EXPECT_EQ(system->CurrentView().clearColour, glm::vec4(0.1f, 0.2f, 0.3f, 1));
    // An inactive camera gives up its place, so the spare one takes over and keeps the role after
    // the first returns.
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(world), second);
    first->gameObject().SetActive(true);  // enabled again it queues behind the other
    EXPECT_EQ(Camera::main(world), second);

    GameObject* sun = world.CreateObject("Sun");
    sun->transform().SetLocalEulerAngles({90, 0, 0});  // forward turned straight down
    auto* light = sun->AddComponent<Light>();
    light->color = {1, 0.5f, 0.5f, 1};
    light->intensity = 0.5f;
    const FrameView v = system->CurrentView();
    EXPECT_NEAR(v.lightDirection.y, -1.0f, 1e-5f);
    // The light reaches the view already multiplied by its intensity: 1 * 0.5 for red and 0.5 *
    // 0.5 for green.
    EXPECT_NEAR(v.lightColour.r, 0.5f, 1e-6f);
    EXPECT_NEAR(v.lightColour.g, 0.25f, 1e-6f);
}

TEST_F(Components, CameraLooksAlongItsForward) {
    // Three-quarter view from +Z looking toward -Z and down, as the game's camera does.
    GameObject* go = world.CreateObject("Camera");
    go->transform().SetLocalPosition({0, 10, 10});
    // The half turn points forward to -Z and the pitch tilts it 45 degrees down, so from (0, 10,
    // 10) the line of sight passes through the origin.
    go->transform().SetLocalEulerAngles({45, 180, 0});
    auto* cam = go->AddComponent<Camera>();
    const glm::vec3 ahead = cam->WorldToScreenPoint(go->transform().position() + go->transform().forward() * 5.0f, 540, 960);
    // A point straight ahead falls in the middle of the 540 by 960 screen, and z gives its
    // distance along the view, here the 5 units it was moved.
    EXPECT_NEAR(ahead.x, 270, 0.5f);
    EXPECT_NEAR(ahead.y, 480, 0.5f);
    EXPECT_NEAR(ahead.z, 5, 1e-3f);
    const glm::vec3 origin = cam->WorldToScreenPoint({0, 0, 0}, 540, 960);
    const glm::vec3 right = cam->WorldToScreenPoint(go->transform().right() * 2.0f, 540, 960);
    const glm::vec3 left = cam->WorldToScreenPoint({2, 0, 0}, 540, 960);
    const glm::vec3 far = cam->WorldToScreenPoint({0, 0, -4}, 540, 960);
    EXPECT_GT(right.x, origin.x + 20);  // the camera's own +X is screen right
    EXPECT_LT(left.x, origin.x - 20);   // and world +X, behind its back here, is left
    EXPECT_NEAR(right.y, origin.y, 0.5f);
    EXPECT_LT(far.y, origin.y - 20);    // farther away is higher up the screen
    EXPECT_LT(cam->WorldToScreenPoint({0, 10, 20}, 540, 960).z, 0);  // behind
}

TEST_F(Components, ParticleSystemsPlayAndStopWithTheirChildren) {
    GameObject* root = world.CreateObject("Effect");
    root->SetActive(false);  // configured before its first enable, as content loading does
    GameObject* childGo = world.CreateObject("Sparks", &root->transform());
    auto make = [](GameObject* go) {
        auto* p = go->AddComponent<ParticleSystem>();
        p->playOnAwake = false;
        p->emitter.rateOverTime = 60;
        p->emitter.lifetime = {0.5f, 0.5f};
        p->emitter.maxParticles = 200;
        // Called after the emitter's fields are set, so that the simulation is made from the new
        // values.
        p->Rebuild();
        return p;
    };
    ParticleSystem* parent = make(root);
    ParticleSystem* child = make(childGo);
    root->SetActive(true);
    Frame();
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_EQ(null().Submitted().particles, 0);

    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    // Twenty frames at 60 a second give about 20 particles each, and none has reached its 0.5 s
    // lifetime.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_GT(parent->particleCount(), 10);
    EXPECT_GT(child->particleCount(), 10);
    EXPECT_EQ(null().Submitted().particles, parent->particleCount() + child->particleCount());

    // Stopping lets live particles run out; clearing removes them at once.
    parent->Stop();
    EXPECT_FALSE(child->isPlaying());
    EXPECT_TRUE(parent->IsAlive());
    // Forty frames are more than the 30 that the youngest particle has left to live.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_FALSE(child->IsAlive());

    // Play without an argument reached the child above; false keeps it to the parent.
    parent->Play(false);
    EXPECT_FALSE(child->isPlaying());
    for (int i = 0; i < 10; ++i) Frame();
    parent->Stop(true, true);
    // Checked without a frame in between, so the clearing has to happen within the call.
    EXPECT_EQ(parent->particleCount(), 0);

    // An inactive effect neither simulates nor shows; playOnAwake plays it on enable.
    parent->playOnAwake = true;
    parent->Play();
    Frame();
    root->SetActive(false);
    EXPECT_EQ(parent->particleCount(), 0);
    Frame();
    EXPECT_EQ(null().Submitted().particles, 0);
    root->SetActive(true);
    EXPECT_TRUE(parent->isPlaying());
    // The child was playing too when the effect was switched off. It does not take up again,
    // because its playOnAwake is false, and the parent starting by itself on enable does not start
    // it.
    EXPECT_FALSE(child->isPlaying());

    // A system that does not loop stops by itself at the end of its duration.
    child->emitter.looping = false;
    child->emitter.duration = 0.25f;
    child->Rebuild();
    child->Play(false);
    for (int i = 0; i < 20; ++i) Frame();
    // The duration of 0.25 s is 15 frames, so 20 are enough for it to stop, although its last
    // particles are still alive. Playing and being alive are separate states.
    EXPECT_FALSE(child->isPlaying());
}

// A particle system is visited only while it plays or shows particles: idle ones cost
// nothing, and one leaves as its last particle dies, is disabled or destroyed.
TEST_F(Components, OnlyParticleSystemsPlayingOrShowingParticlesAreVisited) {
    auto make = [&](const char* name, bool play, int burst) {
        GameObject* go = world.CreateObject(name);
        go->SetActive(false);  // configured before its first enable, as content loading does
        auto* p = go->AddComponent<ParticleSystem>();
        p->playOnAwake = play;
        p->emitter.looping = false;
        p->emitter.duration = 0.1f;
        p->emitter.rateOverTime = 0;
        // One burst at time 0 and no steady rate: all particles are born together and die
        // together, so the frame in which a system drops out is predictable.
        p->emitter.bursts = {{0.0f, burst}};
        p->emitter.lifetime = {0.5f, 0.5f};  // 30 frames
        p->Rebuild();
        go->SetActive(true);
        return p;
    };
    ParticleSystem* idle = make("Idle", false, 1);
    // Fifty idle systems in all. If they were visited, the small counts expected below would be
    // far exceeded.
    for (int i = 0; i < 49; ++i) make("Idle", false, 1);
    ParticleSystem* puff = make("Puff", true, 5);
    ParticleSystem* sparks = make("Sparks", false, 9);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) Frame();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        int frames;
        // Read after the last of the step's frames, not summed over them.
        size_t visited;
    };
    // Puff starts on enable and its particles live 30 frames: after 1 + 20 frames it is still
    // visited, after 15 more it is not. The destroyed one gets two frames, as the first still runs
    // with it in place.
    const Step steps[] = {
        {"playing on enable", [] {}, 1, 1},
        {"its particles live on after it stops emitting", [] {}, 20, 1},
        {"gone with its last particle", [] {}, 15, 0},
        {"played again", [&] { puff->Play(); }, 1, 1},
        {"a second one played", [&] { sparks->Play(); }, 1, 2},
        {"stopped and cleared", [&] { sparks->Stop(true, true); }, 1, 1},
        {"disabled and played again in one frame", [&] {
             // Play on a disabled system must not put it back among the visited ones.
             puff->SetEnabled(false);
             puff->Play();
         }, 1, 0},
        {"played while disabled, then enabled", [&] {
             sparks->SetEnabled(false);
             sparks->Play();
             // Its playOnAwake is false, so it is the Play made while disabled that takes effect
             // here.
             sparks->SetEnabled(true);
         }, 1, 1},
        {"destroyed while showing particles", [&] { world.Destroy(&sparks->gameObject()); }, 2, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frames(step.frames);
        EXPECT_EQ(system->ParticleSystemsVisited(), step.visited);
    }

    // Drawn in the order they were enabled, whatever the order they were played in, so
    // that overlapping effects blend as they did.
    ParticleSystem* late = make("Late", false, 3);
    // Late is enabled last but played first. The burst sizes of 1 and 3 tell the two apart in the
    // queue, and idle has to come first.
    late->Play();
    idle->Play();
    Frame();
    const FrameQueue& q = *null().LastQueue();
    ASSERT_EQ(q.particleRanges.size(), 2u);
    EXPECT_EQ(q.particleRanges[0].count, 1u);
    EXPECT_EQ(q.particleRanges[1].count, 3u);
}

TEST_F(Components, WorldTextShowsWhileEnabledAndNotEmpty) {
    auto* label = world.CreateObject("Label")->AddComponent<WorldText>();
    label->text = "Gifts";
    auto* sign = world.CreateObject("Sign")->AddComponent<WorldText>();
    sign->billboard = false;
    Frame();
    EXPECT_EQ(null().Submitted().worldTexts, 1);  // the sign has no text yet
    // One label appears as the other goes, so the count stays at 1: the sign must be taken up now
    // that it has text, and the disabled label dropped.
    sign->SetText("Workshop");
    label->SetEnabled(false);
    Frame();
    EXPECT_EQ(null().Submitted().worldTexts, 1);
}

// A label is laid out once and its glyphs kept, but a new text, size or scale is laid out
// again in the frame it is set.
TEST_F(Components, WorldTextIsLaidOutAgainWhenItsTextOrSizeChanges) {
    auto* label = world.CreateObject("Label")->AddComponent<WorldText>();
    label->text = "Gifts";
    struct Step {
        const char* what;
        std::function<void()> change;
        size_t glyphs;
        float width;  // of the glyphs laid out, relative to the first frame's
    };
    float first = 0.0f;
    // The distance from the leftmost to the rightmost edge of all glyph quads in the last queue.
    // Starting from very large opposite values lets the first glyph set both ends.
    auto width = [&] {
        const FrameQueue* q = null().LastQueue();
        float lo = 1e9f, hi = -1e9f;
        for (const GlyphQuad& g : q->worldGlyphs) lo = std::min(lo, g.x0), hi = std::max(hi, g.x1);
        return hi - lo;
    };
    // A negative width asks just for a line more than 5% wider than the first, since the width of
    // the added character depends on the font. The last two steps add up: the size stays doubled,
    // so half the scale brings the width back to 1.
    const std::vector<Step> steps = {
        {"first frame", [] {}, 5, 1.0f},
        {"nothing changed", [] {}, 5, 1.0f},
        {"new text", [&] { label->SetText("Gifts!"); }, 6, -1.0f},
        {"back to the old text", [&] { label->SetText("Gifts"); }, 5, 1.0f},
        {"twice the size", [&] { label->size *= 2.0f; }, 5, 2.0f},
        {"half the scale", [&] { label->transform().SetLocalScale(glm::vec3(0.5f)); }, 5, 1.0f},
    };
    for (const Step& s : steps) {
        s.change();
        Frame();
        const FrameQueue* q = null().LastQueue();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->worldGlyphs.size(), s.glyphs) << s.what;
        // The first step sets the measure that all later widths are divided by, so it must stay
        // the one with the unchanged label.
        if (first == 0.0f) first = width();
        if (s.width > 0.0f) EXPECT_NEAR(width() / first, s.width, 1e-3f) << s.what;
        else EXPECT_GT(width(), first * 1.05f) << s.what;
    }
}

// ---- assets ------------------------------------------------------------------------

struct TextureCase {
    const char* name;
    const char* json;   // the asset's fields besides its type
    const char* error;  // null: loads; else the whole message
    // Compared when the asset loads; cases with an error leave it at zero.
    glm::ivec2 size{0};
};

class TextureAssets : public ::testing::TestWithParam<TextureCase> {};

// Writes one small asset file into a folder of its own, loads it through Content as a game would,
// and then checks either the image or the exact error.
TEST_P(TextureAssets, LoadOrReportTheProblem) {
    const TextureCase& c = GetParam();
    RegisterRenderTypes();
    // The process id and the case name keep runs at the same time from sharing a folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sw_textures_" + std::to_string(::getpid()) + "_" + c.name);
    std::filesystem::create_directories(root / "textures");
    std::string body = c.json;
    // The case's fields are put behind the type by cutting off the outer braces: {"file": "a.png"}
    // becomes {"type": "TextureAsset", "file": "a.png"}. An empty object gets no comma, which
    // would make the JSON invalid. The stream is a temporary, so the file is closed and complete
    // before it is loaded.
    std::ofstream(root / "textures/t.json") << "{\"type\": \"TextureAsset\"" << (body == "{}" ? "" : ", " + body.substr(1, body.size() - 2)) << "}";
    World world;
    Content content(root, world);
    ScopedLogCapture log;
    auto* t = dynamic_cast<TextureAsset*>(content.LoadAsset("textures/t.json"));
    if (!c.error) {
        ASSERT_NE(t, nullptr) << ::testing::PrintToString(content.Errors());
        Image img = t->MakeImage(root);
        EXPECT_EQ(glm::ivec2(img.width, img.height), c.size);
        EXPECT_EQ(t->size(), c.size);
        // Four bytes for each pixel, with no padding at the end of a row.
        EXPECT_EQ(img.rgba.size(), size_t(img.width) * img.height * 4);
    } else {
        EXPECT_EQ(t, nullptr);
        // Comparing the whole list also makes sure that one mistake gives one message, led by the
        // asset's path.
        EXPECT_EQ(content.Errors(), std::vector<std::string>{std::string("textures/t.json: ") + c.error});
    }
    std::filesystem::remove_all(root);
}

// The case name serves as test name and as part of the folder name, so it has to be unique and
// made of letters and digits. The glyph case gives no size and expects the default of 128.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureAssets,
    ::testing::Values(
        TextureCase{"Noise", R"({"procedural": {"kind": "noise", "size": 32, "seed": 3, "color": "#f6faff"}})", nullptr, {32, 32}},
        TextureCase{"Tiles", R"({"procedural": {"kind": "tiles", "size": 32, "tiles": 2}})", nullptr, {32, 32}},
        TextureCase{"Glyph", R"({"procedural": {"kind": "star"}})", nullptr, {128, 128}},
        TextureCase{"RoundedBox", R"({"procedural": {"kind": "rounded_box", "size": [40, 20]}})", nullptr, {40, 20}},
        TextureCase{"Neither", R"({})", R"(expected either "file" or "procedural", found neither)"},
        TextureCase{"Both", R"({"file": "a.png", "procedural": {"kind": "circle"}})",
                    R"(expected either "file" or "procedural", found both)"},
        TextureCase{"UnknownKind", R"({"procedural": {"kind": "plaid"}})",
                    R"(procedural.kind: expected one of arrow, check, circle, gear, noise, plus, ring, rounded_box, soft_disc, speaker, speaker_off, star, tiles, vibrate, vibrate_off, found the string "plaid")"},
        TextureCase{"UnknownParameter", R"({"procedural": {"kind": "ring", "radius": 3}})",
                    R"(procedural.radius: expected a parameter of ring (size, color, thickness), found "radius")"},
        TextureCase{"OutOfRange", R"({"procedural": {"kind": "ring", "thickness": 0}})",
                    R"(procedural.thickness: expected a number from 0.01 to 4096, found the int 0)"},
        TextureCase{"SizeOutOfRange", R"({"procedural": {"kind": "noise", "size": 0}})",
                    R"(procedural.size: expected a side of 1 to 4096 pixels, found the int 0)"},
        TextureCase{"SquareOnly", R"({"procedural": {"kind": "circle", "size": [40, 20]}})",
                    R"(procedural.size: expected a square circle (one side), found an array of 2)"},
        TextureCase{"FileOutsideContent", R"({"file": "../../etc/passwd"})",
                    R"(file: expected a path inside the content folder, found ".." in "../../etc/passwd")"},
        TextureCase{"AbsoluteFile", R"({"file": "/etc/passwd"})",
                    R"(file: expected a path relative to the content folder, found the absolute path "/etc/passwd")"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ModelAssets, PartsBuildOnceAndBadPartsNameTheirPath) {
    ModelAsset m;
    ReadAsset(m, nlohmann::json::parse(R"({"parts": [{"shape": "box", "color": "#ff8000"}, {"shape": "cone", "segments": 5}]})"));
    ASSERT_FALSE(m.meshData().colours.empty());
    EXPECT_NEAR(m.meshData().colours[0].g, 128.0f / 255.0f, 1e-6f);  // hex colours read as 0..1
    // The box has 12 triangles; the cone of 5 segments has 5 on its side and 3 for its base, as a
    // pentagon splits into 3.
    EXPECT_EQ(m.meshData().TriangleCount(), size_t(12 + 5 + 3));

    const std::pair<const char*, const char*> bad[] = {
        {R"({"parts": [{"shape": "box"}, {"shape": "pyramid"}]})",
         R"(parts[1].shape: expected one of box, cylinder, cone, sphere, capsule, found "pyramid")"},
        {R"({"parts": []})", "parts: expected at least one part, found none"},
        {R"({})", R"(expected a "parts", found nothing)"},
    };
    for (auto [json, message] : bad) {
        // A fresh asset for each text, so that parts read before a failure cannot carry over into
        // the next case.
        ModelAsset asset;
        try {
            ReadAsset(asset, nlohmann::json::parse(json));
            ADD_FAILURE() << json;
        } catch (const GameError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(Components, TexturesUploadOnceAndAMissingFileWarns) {
    TextureAsset procedural;
    procedural.procedural = ImageRecipe::Of("circle", 16);
    const TextureHandle t = system->Texture(procedural, world);
    EXPECT_TRUE(renderer->IsValid(t));
    // The same handle for the same asset means that the second request uploaded nothing.
    EXPECT_EQ(system->Texture(procedural, world), t);

    ScopedLogCapture log;
    TextureAsset missing;
    ReadAsset(missing, {{"file", "textures/none.png"}});
    // The folder does not exist, so the file cannot be found wherever the tests run. The lookup
    // answers with an empty handle and a warning that names the file, and does not throw.
    system->SetContentRoot("/nonexistent");
    EXPECT_TRUE(system->Texture(missing, world).IsEmpty());
    EXPECT_TRUE(log.Contains("textures/none.png"));
    MeshRenderer* r = AddRenderer("Ground", Model(BoxModel()));
    r->texture = &missing;
    Frame();  // drawn untextured, not refused
    EXPECT_EQ(null().Submitted().meshes, 1);
}

}  // namespace
}  // namespace sw::test
