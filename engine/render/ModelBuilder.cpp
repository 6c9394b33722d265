/*
 * Turns a list of primitives into one flat-shaded mesh with no index list. BuildModel counts
 * triangles to reserve space, then AppendPrimitive generates each part's surface around its own
 * origin and PartWriter places it, turns it outward and appends three vertices per triangle. The
 * counts and the generators follow the same segment rules, so a change to how a shape is divided
 * has to be made in both.
 */
#include "engine/render/ModelBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace sw {
namespace {
constexpr float kTwoPi = 6.28318530718f;

// Emits flat triangles for one convex part. Triangles are given in any winding; each is
// turned to face away from the part's centre, which is right because every primitive is
// convex (and stays so under its affine placement).
class PartWriter {
public:
    PartWriter(MeshData& mesh, const Primitive& part) : mesh_(mesh), colour_(part.colour), mapped_(part.mapped) {
        // Angles are in degrees. The matrices apply right to left: about z first, then x, then y,
        // and the position last.
        glm::mat4 r = glm::rotate(glm::mat4(1.0f), glm::radians(part.rotation.y), {0, 1, 0}) *
                      glm::rotate(glm::mat4(1.0f), glm::radians(part.rotation.x), {1, 0, 0}) *
                      glm::rotate(glm::mat4(1.0f), glm::radians(part.rotation.z), {0, 0, 1});
        place_ = glm::translate(glm::mat4(1.0f), part.position) * r;
        // Primitives are built around their own origin, so the position is the centre after
        // placement.
        centre_ = part.position;
    }
    // Points are in the part's own frame, already sized.
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
        // The unplaced points are kept for texture coordinates, so moving or turning a part does
        // not slide its texture.
        glm::vec3 local[3] = {a, b, c};
        a = glm::vec3(place_ * glm::vec4(a, 1));
        b = glm::vec3(place_ * glm::vec4(b, 1));
        c = glm::vec3(place_ * glm::vec4(c, 1));
        glm::vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        // Tested before the division, which would otherwise give invalid normals. Skipped
        // triangles make the mesh smaller than PrimitiveTriangles says.
        if (len < 1e-12f) return;  // degenerate (a zero-sized part)
        n /= len;
        // A negative dot product means the normal points at the centre. Both arrays swap together
        // so each vertex keeps its own texture coordinate.
        if (glm::dot(n, (a + b + c) / 3.0f - centre_) < 0) {
            std::swap(b, c);
            std::swap(local[1], local[2]);
            n = -n;
        }
        // Coordinates for every vertex once any part of the mesh is mapped; unmapped parts
        // (and those before the first mapped one) take 0.
        if (mapped_ && mesh_.uvs.size() < mesh_.positions.size()) mesh_.uvs.resize(mesh_.positions.size(), glm::vec2(0.0f));
        // The largest component of the local normal picks the plane to project on, with ties going
        // to y, then x. The top of a 2 by 1 by 4 box takes (x, z), so its coordinates run from -1
        // to 1 and -2 to 2: one texture unit per unit of length.
        const glm::vec3 ln = glm::abs(glm::cross(local[1] - local[0], local[2] - local[0]));
        for (int i = 0; i < 3; ++i) {
            mesh_.positions.push_back(i == 0 ? a : i == 1 ? b : c);
            mesh_.normals.push_back(n);
            mesh_.colours.push_back(colour_);
            if (mesh_.uvs.empty()) continue;
            const glm::vec3& p = local[i];
            glm::vec2 uv{0.0f};
            if (mapped_) uv = ln.y >= ln.x && ln.y >= ln.z ? glm::vec2(p.x, p.z) : ln.x >= ln.z ? glm::vec2(p.z, p.y) : glm::vec2(p.x, p.y);
            mesh_.uvs.push_back(uv);
        }
    }
    // Corners must go round the edge in order, either way, because the split runs from a to c.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

private:
    MeshData& mesh_;
    glm::vec4 colour_;
    bool mapped_;
    glm::mat4 place_;
    glm::vec3 centre_;
};

// Callers may pass i equal to n, a full turn, which closes the ring at its first point.
glm::vec3 RingPoint(int i, int n, float y, float rx, float rz) {
    float a = kTwoPi * float(i) / float(n);
    return {std::cos(a) * rx, y, std::sin(a) * rz};
}

// A closed polygon cap as a fan from its first point.
void Cap(PartWriter& w, int n, float y, float rx, float rz) {
    // Gives n - 2 triangles, so 6 for 8 sides.
    for (int i = 1; i + 1 < n; ++i) w.Triangle(RingPoint(0, n, y, rx, rz), RingPoint(i, n, y, rx, rz), RingPoint(i + 1, n, y, rx, rz));
}

void Band(PartWriter& w, int n, float y0, float rx0, float rz0, float y1, float rx1, float rz1) {
    for (int i = 0; i < n; ++i)
        w.Quad(RingPoint(i, n, y0, rx0, rz0), RingPoint(i + 1, n, y0, rx0, rz0), RingPoint(i + 1, n, y1, rx1, rz1),
               RingPoint(i, n, y1, rx1, rz1));
}

// Ellipsoid dome rings from the equator (y0) to a pole at y0 + dir * height.
void Dome(PartWriter& w, int n, int rings, float y0, float height, float dir, float rx, float rz) {
    // Each ring covers an equal share of the quarter turn from equator to pole. With 2 rings the
    // first is a band from 0 to 45 degrees and the last a fan, as a band would have zero-width
    // edges at the pole.
    for (int r = 0; r < rings; ++r) {
        float a0 = (kTwoPi / 4) * float(r) / rings, a1 = (kTwoPi / 4) * float(r + 1) / rings;
        float ya = y0 + dir * height * std::sin(a0), yb = y0 + dir * height * std::sin(a1);
        float ka = std::cos(a0), kb = r + 1 == rings ? 0.0f : std::cos(a1);
        if (r + 1 == rings) {
            for (int i = 0; i < n; ++i)
                w.Triangle(RingPoint(i, n, ya, rx * ka, rz * ka), RingPoint(i + 1, n, ya, rx * ka, rz * ka), {0, yb, 0});
        } else {
            Band(w, n, ya, rx * ka, rz * ka, yb, rx * kb, rz * kb);
        }
    }
}

// At least 2, so the south and north fans are separate rings; 3 segments would otherwise give 1.
int SphereRings(int n) { return std::max(n / 2, 2); }
int DomeRings(int n) { return std::max(n / 4, 1); }

}  // namespace

int PrimitiveTriangles(const Primitive& p) {
    // The same minimum as in AppendPrimitive, for parts made in code that did not pass the
    // schema's range.
    const int n = std::max(p.segments, 3);
    switch (p.shape) {
        case PrimitiveShape::Box: return 12;
        case PrimitiveShape::Cylinder: return 2 * n + 2 * (n - 2);
        case PrimitiveShape::Cone: return n + (n - 2);
        // Two fans of n and rings - 2 bands of 2n. For 8 segments there are 4 rings: 16 + 32 = 48.
        case PrimitiveShape::Sphere: return 2 * n * (SphereRings(n) - 1);
        case PrimitiveShape::Capsule: {
            // One fan at the pole plus a band for each other ring: 8 + 16 = 24 for 8 segments. A
            // capsule taller than its narrower width adds 2n for the straight part, 64 in all.
            int dome = n + (DomeRings(n) - 1) * 2 * n;
            float r = 0.5f * std::min(p.size.x, p.size.z);
            return 2 * dome + (p.size.y > 2 * r ? 2 * n : 0);
        }
    }
    return 0;
}

void AppendPrimitive(MeshData& mesh, const Primitive& p) {
    PartWriter w(mesh, p);
    const int n = std::max(p.segments, 3);
    const glm::vec3 h = p.size * 0.5f;
    switch (p.shape) {
        case PrimitiveShape::Box: {
            glm::vec3 c[8];
            // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so c[5] is (+x, -y, +z)
            // and each face's corners share one bit.
            for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            w.Quad(c[0], c[1], c[3], c[2]);  // -z
            w.Quad(c[4], c[5], c[7], c[6]);  // +z
            w.Quad(c[0], c[2], c[6], c[4]);  // -x
            w.Quad(c[1], c[3], c[7], c[5]);  // +x
            w.Quad(c[0], c[1], c[5], c[4]);  // -y
            w.Quad(c[2], c[3], c[7], c[6]);  // +y
            break;
        }
        case PrimitiveShape::Cylinder:
            Band(w, n, -h.y, h.x, h.z, h.y, h.x, h.z);
            Cap(w, n, -h.y, h.x, h.z);
            Cap(w, n, h.y, h.x, h.z);
            break;
        case PrimitiveShape::Cone:
            for (int i = 0; i < n; ++i)
                w.Triangle(RingPoint(i, n, -h.y, h.x, h.z), RingPoint(i + 1, n, -h.y, h.x, h.z), {0, h.y, 0});
            Cap(w, n, -h.y, h.x, h.z);
            break;
        case PrimitiveShape::Sphere: {
            const int rings = SphereRings(n);
            // Latitude rings from the south pole to the north pole.
            auto lat = [&](int r) { return -kTwoPi / 4 + (kTwoPi / 2) * float(r) / rings; };
            for (int r = 0; r < rings; ++r) {
                float y0 = h.y * std::sin(lat(r)), y1 = h.y * std::sin(lat(r + 1));
                float k0 = std::cos(lat(r)), k1 = std::cos(lat(r + 1));
                // The pole rings are fans; a band there would put half its triangles on a single
                // point.
                if (r == 0)
                    for (int i = 0; i < n; ++i)
                        w.Triangle({0, -h.y, 0}, RingPoint(i, n, y1, h.x * k1, h.z * k1), RingPoint(i + 1, n, y1, h.x * k1, h.z * k1));
                else if (r == rings - 1)
                    for (int i = 0; i < n; ++i)
                        w.Triangle(RingPoint(i, n, y0, h.x * k0, h.z * k0), RingPoint(i + 1, n, y0, h.x * k0, h.z * k0), {0, h.y, 0});
                else
                    Band(w, n, y0, h.x * k0, h.z * k0, y1, h.x * k1, h.z * k1);
            }
            break;
        }
        case PrimitiveShape::Capsule: {
            // The domes are as tall as the narrower radius; the straight part takes the rest.
            const float r = std::min(h.x, h.z);
            // Straight and dome always add up to the half height. A size of (1, 3, 1) gives 1 and
            // 0.5; (1, 0.6, 1) gives 0 and 0.3, a flattened capsule with no straight part.
            const float straight = std::max(h.y - r, 0.0f);
            const float dome = std::min(r, h.y);
            Dome(w, n, DomeRings(n), straight, dome, 1.0f, h.x, h.z);
            Dome(w, n, DomeRings(n), -straight, dome, -1.0f, h.x, h.z);
            // The same condition as in PrimitiveTriangles, so the count holds.
            if (straight > 0.0f) Band(w, n, -straight, h.x, h.z, straight, h.x, h.z);
            break;
        }
    }
}

MeshData BuildModel(const ModelDesc& model) {
    MeshData mesh;
    size_t tris = 0;
    // An upper bound that saves regrowing the arrays. Texture coordinates are not reserved, since
    // they exist only if a part is mapped.
    for (const Primitive& p : model.parts) tris += size_t(PrimitiveTriangles(p));
    mesh.positions.reserve(tris * 3);
    mesh.normals.reserve(tris * 3);
    mesh.colours.reserve(tris * 3);
    for (const Primitive& p : model.parts) AppendPrimitive(mesh, p);
    return mesh;
}

void Primitive::Describe(Schema<Primitive>& s) {
    s.Named("model part")
        .Field("shape", &Primitive::shape).Required()
        .Field("color", &Primitive::colour)
        .Field("position", &Primitive::position)
        .Field("rotation", &Primitive::rotation)
        .Field("size", &Primitive::size)
        .Field("segments", &Primitive::segments).Range(3, 64)
        .Field("mapped", &Primitive::mapped)
        .AfterRead([](Primitive& p, const nlohmann::json&, ReadContext& ctx) {
            // Zero is allowed, and triangles it leaves without area are dropped by PartWriter.
            // Checking after the read lets the message show all three sizes.
            if (p.size.x >= 0 && p.size.y >= 0 && p.size.z >= 0) return;
            ScopedPath at(ctx, "size");
            ctx.Error("expected sizes of 0 or more, found [" + NumberText(p.size.x) + ", " + NumberText(p.size.y) + ", " +
                      NumberText(p.size.z) + "]");
        });
}

}  // namespace sw
