#pragma once
// Scrolls a shared material's texture toward -x at one texture width per second; every
// object drawn with the material scrolls with it.
#include "engine/core/Behaviour.h"
#include "engine/render/RenderAssets.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

class MaterialOffset : public sw::Behaviour {
    SW_TYPE(MaterialOffset)
public:
    sw::Ref<sw::MaterialAsset> objectMat;

    void Update() override;
    static void Describe(sw::Schema<MaterialOffset>& s) { s.Field("objectMat", &MaterialOffset::objectMat); }
};
