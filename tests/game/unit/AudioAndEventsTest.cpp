// The audio manager and its events, and the game event channel.
#include "GameFixture.h"
#include "game/core/GameEvent.h"
#include "game/presentation/HyperAudioManager.h"
#include "game/items/PlayerController.h"

namespace {

// Adds factories for clips and events to the game fixture. The fixture owns what they make, so
// tests can pass the raw pointers around freely.
class Audio : public GameFixture {
protected:
    // The pointer stays valid while more clips are added: a growing vector moves the unique_ptrs,
    // not the clips they own.
    sw::AudioClipAsset* Clip(const char* name) {
        auto c = std::make_unique<sw::AudioClipAsset>();
        c->SetName(name);
        std::vector<int16_t> samples(4410, 1000);
        c->SetClip(sw::AudioClip::FromSamples(name, 1, samples));
        clips.push_back(std::move(c));
        return clips.back().get();
    }
    // The event is built directly, without a world object or a link to a manager; PlayClip has to
    // find the manager by itself.
    HyperAudioEvent* Event(sw::AudioClipAsset* clip, HyperAudioEvent::ClipType type, float volume) {
        auto e = std::make_unique<HyperAudioEvent>();
        e->clip = clip;
        e->clipType = type;
        e->volume = volume;
        events.push_back(std::move(e));
        return events.back().get();
    }
    // Declared before the events that point at these clips, so the events are destroyed first.
    std::vector<std::unique_ptr<sw::AudioClipAsset>> clips;
    std::vector<std::unique_ptr<HyperAudioEvent>> events;
};

TEST_F(Audio, EffectsOverlapAndTheChannelTakesTheLaterVolume) {
    HyperAudioManager* m = world->CreateObject("Audio")->AddComponent<HyperAudioManager>();
    Event(Clip("pick"), HyperAudioEvent::ClipType::sfx, 0.4f)->PlayClip();
    Event(Clip("put"), HyperAudioEvent::ClipType::sfx, 0.9f)->PlayClip();
    // Both plays are recorded although no frame passes between them: the second effect does not
    // replace the first.
    ASSERT_EQ(mixer->Plays().size(), 2u);
    EXPECT_EQ(mixer->Plays()[0].clip, "pick");
    EXPECT_EQ(mixer->Plays()[1].clip, "put");
    // The two effects share one source, so its volume ends at the 0.9 of the later event rather
    // than the earlier 0.4.
    EXPECT_FLOAT_EQ(m->sfxSource->volume, 0.9f);
}

TEST_F(Audio, MusicRestartsWithTheNewClipAndASecondManagerRemovesItself) {
    // Activates the new scene before creating anything, so the second manager belongs to that
    // scene and competes with the one already there.
    world->SetSceneLoader([](sw::World& w, int i, const std::string&) {
        w.ActivateScene(w.BeginScene(i, "again"));
        w.CreateObject("Audio")->AddComponent<HyperAudioManager>();  // a later scene's own manager
        return true;
    });
    HyperAudioManager* first = world->CreateObject("Audio")->AddComponent<HyperAudioManager>();
    Event(Clip("theme"), HyperAudioEvent::ClipType::music, 0.5f)->PlayClip();
    Event(Clip("finale"), HyperAudioEvent::ClipType::music, 0.7f)->PlayClip();
    EXPECT_EQ(mixer->Plays().back().clip, "finale");
    EXPECT_EQ(mixer->Plays().back().kind, sw::PlayKind::Source);
    world->LoadScene(1);
    // Gives the scene change and the removal of the second manager time to finish before the
    // managers are counted.
    Frames(2);
    std::vector<HyperAudioManager*> managers;
    world->FindObjectsOfType(managers);
    ASSERT_EQ(managers.size(), 1u);
    // Being the same object shows two things: the first manager survived the scene change, and the
    // newcomer gave way rather than taking over.
    EXPECT_EQ(managers[0], first);
    EXPECT_EQ(HyperAudioManager::Instance(), first);
}

TEST_F(Audio, PlayerPlaysItsPickAndPutSounds) {
    world->CreateObject("Audio")->AddComponent<HyperAudioManager>();
    // The template's type is not set here, so giving away a Gift1 below relies on that being what
    // a new Item starts as. A move duration of 0 keeps the transfer from taking extra frames.
    Item* gift = world->CreateTemplateObject("Gift")->AddComponent<Item>();
    gift->MoveDuration = 0.0f;
    // The player's fields are filled between this call and FinishBuild, so the finished object
    // starts with its store point, sizes and sounds in place.
    sw::GameObject* go = world->BeginBuildObject("Player", nullptr, false);
    auto* p = go->AddComponent<PlayerController>();
    p->StorePoint = &world->CreateObject("Pile", &go->transform())->transform();
    p->MaxSizes = {4};
    p->PlayerSpeeds = {5};
    p->Pick_sfx = Event(Clip("pick"), HyperAudioEvent::ClipType::sfx, 1.0f);
    p->Put_sfx = Event(Clip("put"), HyperAudioEvent::ClipType::sfx, 1.0f);
    world->FinishBuild(*go);
    Frames(1);
    p->GetItem(gift->Create(nullptr, {}));
    Frames(1);
    p->GiveItem(ItemType::Gift1);
    std::vector<std::string> played;
    for (const sw::PlayRecord& r : mixer->Plays()) played.push_back(r.clip);
    EXPECT_EQ(played, (std::vector<std::string>{"pick", "put"}));
}

TEST_F(Audio, UnknownChannelIsLoggedAndPlaysNothing) {
    // With a manager present, the logged error can be blamed on the clip type and not on a missing
    // manager.
    world->CreateObject("Audio")->AddComponent<HyperAudioManager>();
    sw::ScopedLogCapture cap;
    // The cast makes a value for which the manager has no source.
    Event(Clip("odd"), static_cast<HyperAudioEvent::ClipType>(7), 1.0f)->PlayClip();
    EXPECT_TRUE(cap.Contains(">>> ERROR : clip type has NO audioSource"));
    EXPECT_TRUE(mixer->Plays().empty());
}

TEST(GameEventChannel, RaiseLogsTheNameAndCallsEachRegistration) {
    GameEvent channel;
    channel.SetName("Doorbell");
    int calls = 0;
    // Kept in a variable because registering and unregistering must be given the same delegate to
    // match.
    GameEvent::Listener l = GameEvent::Listener::Lambda([&](GameEvent::Parameters p) {
        ++calls;
        EXPECT_TRUE(p.empty());
    });
    sw::ScopedLogCapture cap;
    // Raised with no listeners yet: the name is still logged, and no call is counted.
    channel.Raise();
    EXPECT_TRUE(cap.Contains(">>> GameEvent Name: Doorbell"));
    channel.RegisterListener(l);
    channel.RegisterListener(l);
    // Two registrations less one removal leave one, so the next raise makes calls 1. Removing both
    // at once would leave it at 0.
    channel.UnRegisterListener(l);
    channel.UnRegisterListener(GameEvent::Listener::Lambda([](GameEvent::Parameters) {}));  // not registered
    channel.Raise();
    EXPECT_EQ(calls, 1);
    // Authored bindings (a button raising the channel) call it by name.
    const sw::Operation* raise = GameEvent::StaticType().FindOperation("Raise");
    ASSERT_NE(raise, nullptr);
    // Goes through the registered operation instead of the method, and reaches the one remaining
    // listener: calls becomes 2.
    raise->call(channel);
    EXPECT_EQ(calls, 2);
}

}  // namespace
