#pragma once
// Low-poly models from primitives: each part is a box, cylinder, cone, sphere or capsule
// with a colour and a placement; the result is one flat-shaded mesh (every face has its
// own vertices carrying the face normal). A part can carry texture coordinates of its own
// (`mapped`), so a texture on it follows the part wherever the model is turned.
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderTypes.h"

namespace sw {

enum class PrimitiveShape { Box, Cylinder, Cone, Sphere, Capsule };

// A part centred on `position`. `size` is the full extent along each local axis (for
// round shapes x and z are diameters, y the height). Rotation is Euler degrees, applied
// about Z, then X, then Y. Round shapes use `segments` around their axis (3 or more).
struct Primitive {
    PrimitiveShape shape = PrimitiveShape::Box;
    glm::vec4 colour{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f};
    glm::vec3 size{1.0f};
    int segments = 8;
    // Each face's texture coordinates are its points in the part's own frame, in metres,
    // on the two axes the face lies across (a top face: x and z). A model with no mapped
    // part has none, and its textures are laid by world position.
    bool mapped = false;

    // {"shape": "box", "color": "#rrggbb" or [r, g, b(, a)], "position": [x, y, z],
    //  "rotation": [x, y, z], "size": [x, y, z], "segments": 8, "mapped": false}; only
    //  "shape" is required.
    static void Describe(Schema<Primitive>& s);
};

struct ModelDesc {
    std::vector<Primitive> parts;
};

MeshData BuildModel(const ModelDesc& model);
void AppendPrimitive(MeshData& mesh, const Primitive& part);
// Triangles AppendPrimitive emits for a part.
int PrimitiveTriangles(const Primitive& part);

}  // namespace sw

SW_ENUM_NAMES(sw::PrimitiveShape, {"box", sw::PrimitiveShape::Box}, {"cylinder", sw::PrimitiveShape::Cylinder},
              {"cone", sw::PrimitiveShape::Cone}, {"sphere", sw::PrimitiveShape::Sphere},
              {"capsule", sw::PrimitiveShape::Capsule})
