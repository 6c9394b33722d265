#pragma once
// A button that flips one of the player's switches, stores it at once and shows an on or
// off icon. A level change wipes the store, so the switch writes its key back on the
// permanent save signal: the player's choice outlives the level.
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace sw {
class SettingsStore;
class SpriteAsset;
class UiImage;
}  // namespace sw

namespace SharedUI {

class SettingSwitch : public sw::Behaviour {
    SW_TYPE(SettingSwitch)
public:
    sw::Ref<sw::UiImage> image;

    void Start() override;
    void OnClick();
    static void Describe(sw::Schema<SettingSwitch>& s);

protected:
    virtual bool Read(const sw::SettingsStore& store) const = 0;
    virtual void Write(sw::SettingsStore& store, bool value) const = 0;
    virtual const char* Key() const = 0;
    virtual sw::SpriteAsset* OnSprite() const = 0;
    virtual sw::SpriteAsset* OffSprite() const = 0;

private:
    void UpdateIcon();
    void Rewrite();
    bool value_ = true;
    bool stored_ = false;  // the key exists; a switch never touched stays unstored
};

}  // namespace SharedUI
