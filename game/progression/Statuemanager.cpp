#include "game/progression/Statuemanager.h"

#include "engine/core/StaticState.h"

#include <algorithm>

#include "engine/anim/Animation.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/StoreSystem.h"
#include "game/core/LevelLoad.h"
#include "game/core/PrefsCodec.h"
#include "game/input/CameraController.h"
#include "game/presentation/LevelBanner.h"
#include "game/progression/Sleigh.h"

SW_DEFINE_TYPE(Statuemanager)
SW_DEFINE_TYPE(LandManager)
SW_DEFINE_TYPE(GroundManager)
SW_DEFINE_TYPE(LevelProgress_Circle)

sw::Ref<LevelProgress_Circle> LevelProgress_Circle::instance;
SW_STATIC_STATE(LevelProgress_Circle, &LevelProgress_Circle::ResetStatics,
                [] { return std::string(LevelProgress_Circle::instance ? "instance set" : "instance none"); });

void Statuemanager::Start() {
    Anim = gameObject().GetComponent<sw::Animation>();
    if (Sleigh* sleigh = Sleigh::Instance.Get()) {
        sleigh->OnGo = sw::Bind<&Statuemanager::Tick>(this);
        sleigh->OnDeparted += sw::Bind<&Statuemanager::ShowCompletion>(this);
    }
    const int32_t L = LevelLoad::CurrentLevel;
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
        t->gameObject().SetActive(seen);
        t->SetText(name);
    }
    if (!seen) {
        StartRoutine(TypeName(name));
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
    const std::string name =
        L >= 0 && static_cast<size_t>(L) < StatueNames.size() ? StatueNames[static_cast<size_t>(L)] : std::string();
    if (LevelBanner* banner = Banner.Get()) banner->Show("LEVEL " + std::to_string(L + 1) + " COMPLETE", name, -1.0f, true);
    if (HyperAudioEvent* e = Complete_sfx.Get()) e->PlayClip();
    // The camera cuts from the sleigh to the city, whose statue then hops.
    if (CameraController* rig = CameraController::Instance.Get()) rig->JumpTo(&transform());
}

void Statuemanager::SaveData() { PrefsCodec::SetIntArray(sw::StoreOf(world()), Key, ShowedLevels); }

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
    for (int step = 0; step < 6; ++step) {
        if (step % 2 == 0)
            current.push_back('I');
        else
            current.pop_back();
        show(current);
        co_await sw::WaitForSeconds{0.4f};
    }
    const size_t n = current.size();
    const float e = 0.5f / static_cast<float>(n);
    for (size_t j = n; j-- > 0;) {
        current.erase(j, 1);
        show(current);
        co_await sw::WaitForSeconds{e};
    }
    if (sw::WorldText* t = Writing_txt.Get()) t->gameObject().SetActive(false);
    if (sw::WorldText* t = Text.Get()) t->gameObject().SetActive(true);
}

void LandManager::Start() {
    if (Lands.empty()) throw sw::GameError(Label() + " has no Lands");
    const int32_t k = std::min(LevelLoad::CurrentLevel, static_cast<int32_t>(Lands.size()) - 1);
    for (size_t i = 0; i < Lands.size(); ++i)
        if (sw::GameObject* land = Lands[i].Get()) land->SetActive(static_cast<int32_t>(i) == k);
}

void GroundManager::Start() {
    if (LevelsTexture.empty()) throw sw::GameError(Label() + " has no LevelsTexture");
    sw::MeshRenderer* r = gameObject().GetComponent<sw::MeshRenderer>();
    if (!r) throw sw::GameError(Label() + " needs a renderer on its own object");
    const int32_t count = static_cast<int32_t>(LevelsTexture.size());
    const int32_t i = ((LevelLoad::CurrentLevel % count) + count) % count;
    r->SetTexture(LevelsTexture[static_cast<size_t>(i)]);
}

void LevelProgress_Circle::Awake() {
    if (!instance)
        instance = this;
    else if (instance.Get() != this)
        world().Destroy(&gameObject());
    world().DontDestroyOnLoad(gameObject());
}

void LevelProgress_Circle::RefreshAll(int32_t levelNum) {
    const int32_t n = isTestNum ? testLevel : levelNum;
    if (sw::Text* t = num1_text.Get()) t->text = std::to_string(n);
    if (sw::Text* t = num2_text.Get()) t->text = std::to_string(n + 1);
    if (sw::UiImage* f = fillImage.Get()) f->SetFillAmount(0.0f);
    perc_virtual = 0.0f;
}

void LevelProgress_Circle::RefreshAll(int32_t levelNum, Rgba /*fillColor*/) { RefreshAll(levelNum); }

void LevelProgress_Circle::Update() {
    if (sw::UiImage* f = fillImage.Get()) f->SetFillAmount(f->fillAmount + (perc_virtual - f->fillAmount) * 0.1f);
}
