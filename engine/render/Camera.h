#pragma once
// The view the world is drawn from. The first enabled camera is the one drawn; it looks
// along its transform's forward (+Z) with its up (+Y) up.
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

class Camera : public Behaviour {
    SW_TYPE(Camera)
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 500.0f;
    glm::vec4 backgroundColor{0.82f, 0.89f, 0.96f, 1.0f};
    float fogDensity = 0.0f;  // 0: no fog; fog fades to the background colour

    // The camera drawn this frame, or null.
    static Camera* main(World& world);

    // Fills the camera part of a frame view (pose, lens, background).
    void Fill(FrameView& view) const;
    // Pixel position (origin top-left, y down) and distance in front of the camera of a
    // world point, for a viewport of the given size. z <= 0: behind the camera.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world, int viewportWidth, int viewportHeight) const;
    // The same for many points: the view and projection are made once, when asked for.
    struct ScreenProjection {
        glm::mat4 view{1.0f}, projection{1.0f};
        int width = 0, height = 0;
        glm::vec3 operator()(const glm::vec3& world) const;
        // Distance in front of the camera alone (the z of the point on screen).
        float Depth(const glm::vec3& world) const { return -(view * glm::vec4(world, 1.0f)).z; }
    };
    ScreenProjection ProjectionFor(int viewportWidth, int viewportHeight) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(Schema<Camera>& s) {
        s.Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("fogDensity", &Camera::fogDensity);
    }

private:
    template <class>
    friend class RenderList;
    uint32_t renderSlot_ = UINT32_MAX;
};

}  // namespace sw
