/*
 * Turns the events of the spend area on the same object into particles. Start subscribes to both
 * events and looks up the splash manager, after which the area drives everything. A missing spend
 * area throws, while a missing puff or splash manager just drops its part of the show.
 */
#include "game/presentation/SpendEffects.h"

#include "engine/core/World.h"
#include "game/items/Item.h"
#include "game/presentation/ParticlePool.h"
#include "game/presentation/SplashManager.h"
#include "game/spending/SpendArea.h"

SW_DEFINE_TYPE(SpendEffects)

void SpendEffects::Describe(sw::Schema<SpendEffects>& s) {
    s.Field("Puff", &SpendEffects::Puff)
        .Field("PuffSize", &SpendEffects::PuffSize)
        .Field("FinishPuff", &SpendEffects::FinishPuff)
        .Field("FinishPuffSize", &SpendEffects::FinishPuffSize)
        .Field("FinishSplashes", &SpendEffects::FinishSplashes);
}

void SpendEffects::Start() {
    SpendArea* area = gameObject().GetComponent<SpendArea>();
    if (!area) throw sw::GameError(Label() + " needs a spend area on its object");
    area_ = area;
    area->OnItemPaid += sw::Bind<&SpendEffects::ItemPaid>(this);
    area->OnFinished += sw::Bind<&SpendEffects::Finished>(this);
    splashes_ = world().FindObjectOfType<SplashManager>();
}

void SpendEffects::ItemPaid(Item* item) {
    if (const ParticlePool* puff = Puff.Get()) puff->Play(item->transform().position(), PuffSize, true);
}

void SpendEffects::Finished() {
    SpendArea* area = area_.Get();
    if (!area) return;
    const Vec3 from = area->transform().position();
    // Without an unlock target the end point stays at the area, so the burst plays over the patch
    // itself.
    Vec3 to = from;
    if (sw::Behaviour* target = area->UnlockTarget.Get()) to = target->transform().position();
    if (const ParticlePool* puff = FinishPuff.Get()) puff->Play(to + Vec3(0.0f, 1.0f, 0.0f), FinishPuffSize, true);
    // Zero or a negative count throws no sparkles.
    if (SplashManager* splashes = splashes_.Get())
        for (int32_t i = 0; i < FinishSplashes; ++i) splashes->CreatSplash(from + Vec3(0.0f, 0.5f, 0.0f), to + Vec3(0.0f, 2.0f, 0.0f));
}
