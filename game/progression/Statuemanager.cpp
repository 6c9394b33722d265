/*
 * Sets up the city for the current level, then reacts to the sleigh. Start shows one statue, reads
 * the levels already shown from the store, and either displays the name at once or lets TypeName
 * write it out. Later the sleigh's OnDeparted leads to ShowCompletion, and its OnGo to Tick, which
 * plays the animation while the next level's load is pending.
 */
#include "game/progression/Statuemanager.h"

#include <algorithm>

#include "engine/anim/Animation.h"
#include "engine/core/World.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/camera/CameraController.h"
#include "game/presentation/LevelBanner.h"
#include "game/progression/Sleigh.h"

SW_DEFINE_TYPE(Statuemanager)

void Statuemanager::Start() {
    Anim = gameObject().GetComponent<sw::Animation>();
    if (Sleigh* sleigh = Sleigh::Instance.Get()) {
        sleigh->OnGo = sw::Bind<&Statuemanager::Tick>(this);
        sleigh->OnDeparted += sw::Bind<&Statuemanager::ShowCompletion>(this);
    }
    const int32_t L = LevelLoad::CurrentLevel;
    // Both lists are checked before either is indexed, so a level without a statue or a name stops
    // here with the sizes in the message.
    if (L < 0 || static_cast<size_t>(L) >= Statues.size() || static_cast<size_t>(L) >= StatueNames.size())
        throw sw::GameError(Label() + ": Statues and StatueNames need an entry for level " + std::to_string(L) +
                            " (they have " + std::to_string(Statues.size()) + " and " +
                            std::to_string(StatueNames.size()) + ")");
    for (size_t i = 0; i < Statues.size(); ++i)
        if (sw::GameObject* s = Statues[i].Get()) s->SetActive(static_cast<int32_t>(i) == L);
    ShowedLevels = PrefsCodec::GetIntArray(sw::StoreOf(world()), Key);
    const bool seen = std::find(ShowedLevels.begin(), ShowedLevels.end(), L) != ShowedLevels.end();
    const std::string& name = StatueNames[static_cast<size_t>(L)];
    if (sw::WorldText* t = Text.Get()) {
        // On a first showing the finished name stays hidden; TypeName turns it on once the typing
        // is over.
        t->gameObject().SetActive(seen);
        t->SetText(name);
    }
    if (!seen) {
        StartRoutine(TypeName(name));
        // Marked in memory only: until SaveData runs, a restarted game would type this name again.
        ShowedLevels.push_back(L);
    }
    if (LevelBanner* banner = Banner.Get()) banner->Show("LEVEL " + std::to_string(L + 1), name, OpeningSeconds, false);
    LevelLoad::OnPermanantSaveData += sw::Bind<&Statuemanager::SaveData>(this);
}

void Statuemanager::Tick() {
    if (sw::Animation* a = Anim.Get()) a->Play();
}

void Statuemanager::ShowCompletion() {
    const int32_t L = LevelLoad::CurrentLevel;
    // Falls back to an empty name where Start would throw, so the completion banner still appears.
    const std::string name =
        L >= 0 && static_cast<size_t>(L) < StatueNames.size() ? StatueNames[static_cast<size_t>(L)] : std::string();
    if (LevelBanner* banner = Banner.Get()) banner->Show("LEVEL " + std::to_string(L + 1) + " COMPLETE", name, -1.0f, true);
    if (HyperAudioEvent* e = Complete_sfx.Get()) e->PlayClip();
    // The camera cuts from the sleigh to the city, whose statue then hops.
    if (CameraController* rig = CameraController::Instance.Get()) rig->JumpTo(&transform());
}

void Statuemanager::SaveData() { PrefsCodec::SetIntArray(sw::StoreOf(world()), Key, ShowedLevels); }

// The name is taken by value because the coroutine outlives the caller's reference across its
// waits.
sw::Routine Statuemanager::TypeName(std::string name) {
    auto show = [this](const std::string& s) {
        if (sw::WorldText* w = Writing_txt.Get()) w->SetText(s);
    };
    // The integer quotient: a one-character name waits 1 s a step, any longer one a frame.
    const int chars = static_cast<int>(name.size());
    const float w = chars > 0 ? static_cast<float>(1 / chars) : 0.0f;
    std::string current;
    for (char c : name) {
        current.push_back(c);
        show(current);
        co_await sw::WaitForSeconds{w};
    }
    current.push_back(' ');
    co_await sw::WaitForSeconds{w};
    // Blinks a cursor: 'I' is added on steps 0, 2 and 4 and removed on 1, 3 and 5, so the text
    // ends as the name plus its space.
    for (int step = 0; step < 6; ++step) {
        if (step % 2 == 0)
            current.push_back('I');
        else
            current.pop_back();
        show(current);
        co_await sw::WaitForSeconds{0.4f};
    }
    const size_t n = current.size();
    // The added space keeps n at 1 or more, so this never divides by zero. Erasing takes about
    // half a second in total: "Rome" has n = 5 and waits 0.1 s a letter.
    const float e = 0.5f / static_cast<float>(n);
    for (size_t j = n; j-- > 0;) {
        current.erase(j, 1);
        show(current);
        co_await sw::WaitForSeconds{e};
    }
    if (sw::WorldText* t = Writing_txt.Get()) t->gameObject().SetActive(false);
    if (sw::WorldText* t = Text.Get()) t->gameObject().SetActive(true);
}
