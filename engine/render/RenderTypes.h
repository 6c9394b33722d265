#pragma once
// Plain data shared by the renderer and its callers: resource handles, mesh and material
// descriptions, the per-frame camera and light, and draw options. Nothing here touches GL.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sw {

// A generation-checked reference to a renderer resource. Generation 0 is never issued,
// so a default-constructed handle is empty; a handle to a destroyed resource reads as
// invalid because its slot's generation has moved on.
template <class Tag>
struct RenderHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsEmpty() const { return generation == 0; }
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(RenderHandle, RenderHandle) = default;
};
using MeshHandle = RenderHandle<struct MeshTag>;
using TextureHandle = RenderHandle<struct TextureTag>;
using MaterialHandle = RenderHandle<struct MaterialTag>;
// A mesh draw the renderer keeps from frame to frame (Renderer::CreateDraw).
using DrawHandle = RenderHandle<struct DrawTag>;

// Triangles with per-vertex attributes. Flat shading comes from the data: each face has
// its own vertices carrying the face normal (ModelBuilder produces this).
struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // empty: every normal points up
    std::vector<glm::vec4> colours;   // empty: white
    std::vector<glm::vec2> uvs;       // empty: textures are mapped by world X/Z (ground, floors)
    std::vector<uint32_t> indices;    // empty: positions are taken three at a time
    size_t TriangleCount() const { return (indices.empty() ? positions.size() : indices.size()) / 3; }
};

struct MaterialDesc {
    glm::vec4 colour{1.0f};
    TextureHandle texture;             // empty: untextured
    glm::vec2 textureOffset{0.0f};
    glm::vec2 textureScale{1.0f};
    bool unlit = false;                // colour and texture as they are, no lighting
};

// Camera, light and target size for one frame.
struct FrameView {
    glm::vec3 cameraPosition{0.0f, 10.0f, 10.0f};
    glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};  // camera looks down its local -Z
    float fieldOfViewDegrees = 60.0f;                   // vertical
    float nearPlane = 0.1f;
    float farPlane = 500.0f;
    glm::vec4 clearColour{0.82f, 0.89f, 0.96f, 1.0f};
    glm::vec3 lightDirection{-0.4f, -1.0f, -0.3f};      // direction the light travels
    glm::vec3 lightColour{0.55f, 0.53f, 0.50f};
    glm::vec3 ambientColour{0.50f, 0.54f, 0.62f};
    float fogDensity = 0.0f;                            // 0: no fog; fog fades to the clear colour
    // Show the camera's local +X on the right of the screen: the view becomes a mirror of
    // the right-handed one, so scene content reads as in a left-handed world (+Z forward,
    // +X right), the convention transforms use.
    bool mirrorX = false;
    int viewportWidth = 540;                            // drawable size in pixels
    int viewportHeight = 960;

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
};

struct OutlineFlags {
    bool enabled = false;
    glm::vec4 colour{1.0f, 0.85f, 0.3f, 1.0f};
    float width = 0.05f;  // world units added around the silhouette
    friend bool operator==(const OutlineFlags& a, const OutlineFlags& b) {
        return a.enabled == b.enabled && a.colour == b.colour && a.width == b.width;
    }
};

struct DrawFlags {
    bool castShadow = true;
    OutlineFlags outline;
    friend bool operator==(const DrawFlags& a, const DrawFlags& b) {
        return a.castShadow == b.castShadow && a.outline == b.outline;
    }
};

// One camera-facing particle quad.
struct ParticleInstance {
    glm::vec3 position{0.0f};
    float size = 1.0f;
    glm::vec4 colour{1.0f};
};

// Screen rectangle in pixels; origin at the top-left, y grows downwards.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Image fill, as used by progress bars and radial timers. Origin: for Horizontal
// 0 = fill from the left, 1 = from the right; for Vertical 0 = from the bottom,
// 1 = from the top; for Radial 0 = start at the top, 1 right, 2 bottom, 3 left, clockwise.
enum class FillMode : uint8_t { None, Horizontal, Vertical, Radial };
struct UiFill {
    FillMode mode = FillMode::None;
    float amount = 1.0f;
    int origin = 0;
};

enum class TextAlign : uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// An RGBA8 image in memory, rows top to bottom.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

struct RenderStats {
    int draw_calls = 0;
    int triangles = 0;
    // GL state the frame set: programs, textures, vertex arrays and buffers bound, and
    // capabilities switched (a value set again to what it was is not counted).
    int state_changes = 0;
    int uniform_uploads = 0;  // glUniform calls
    int buffer_uploads = 0;   // glBufferData and glBufferSubData calls
};

}  // namespace sw
