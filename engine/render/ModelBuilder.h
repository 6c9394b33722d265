#pragma once
// Low-poly models from primitives: each part is a box, cylinder, cone, sphere or capsule
// with a colour and a placement; the result is one flat-shaded mesh (every face has its
// own vertices carrying the face normal).
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
};

struct ModelDesc {
    std::vector<Primitive> parts;
};

MeshData BuildModel(const ModelDesc& model);
void AppendPrimitive(MeshData& mesh, const Primitive& part);
// Triangles AppendPrimitive emits for a part.
int PrimitiveTriangles(const Primitive& part);

// Reads {"parts":[{"shape":"box","color":[r,g,b,a],"position":[x,y,z],"rotation":[x,y,z],
// "size":[x,y,z],"segments":8}, ...]}. Only "shape" is required. Throws std::runtime_error
// naming the JSON path of the first problem.
ModelDesc ParseModelJson(const nlohmann::json& json);

}  // namespace sw
