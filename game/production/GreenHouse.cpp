/*
 * Opens the building with its plants off and leaves SetLevel to switch on one level's set.
 */
#include "game/production/GreenHouse.h"

SW_DEFINE_TYPE(GreenHouse)

void GreenHouse::Unlock(bool Active) {
    // SetLevel has to follow Unlock, which clears the plants; an already active greenhouse returns
    // here and keeps those it has.
    if (gameObject().activeSelf()) return;
    for (PlantList& list : Plants)
        for (auto& plant : list.Items)
            if (FoodPlant* p = plant.Get()) p->gameObject().SetActive(false);
    gameObject().SetActive(Active);
}

void GreenHouse::JustUnlocked() {
    Factory::JustUnlocked();
    Unlock(true);
}

void GreenHouse::SetLevel(int32_t Level) {
    if (Level < 0 || static_cast<size_t>(Level) >= Plants.size())
        throw sw::GameError(Label() + ": no plants authored for level " + std::to_string(Level));
    for (auto& plant : Plants[static_cast<size_t>(Level)].Items)
        if (FoodPlant* p = plant.Get()) p->gameObject().SetActive(true);
}
