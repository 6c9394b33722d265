/*
 * Draws one FrameQueue per frame with OpenGL ES 3.0 and keeps the GL objects that takes. Create
 * needs a current context and runs Init, which builds the programs, shared buffers and vertex
 * arrays; UploadMesh and UploadTexture then fill slots that the queue's handles refer to by index.
 * Render goes from opaque meshes through outlines, shadows, transparent meshes, particles and
 * world quads to the screen-space UI, and each pass relies on the GL state left by the one before.
 * Buffers whose contents last across frames are rewritten just where the queue reports a change,
 * so their capacities and contents in gl_ must stay in step with what was uploaded. ReadPixels
 * reads back at the size of the last Render.
 */
#include "engine/render/GlRenderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/ProceduralTextures.h"

namespace sw {
namespace {

// ---- Shaders -------------------------------------------------------------------------

const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in mat4 a_world;
uniform mat4 u_viewProj;
uniform vec2 u_texOffset;
uniform vec2 u_texScale;
uniform bool u_planarUv;
out vec3 v_normal;
out vec4 v_colour;
out vec2 v_uv;
out vec3 v_worldPos;
void main() {
    vec4 wp = a_world * vec4(a_pos, 1.0);
    v_normal = transpose(inverse(mat3(a_world))) * a_normal;
    v_colour = a_colour;
    v_uv = (u_planarUv ? wp.xz : a_uv) * u_texScale + u_texOffset;
    v_worldPos = wp.xyz;
    gl_Position = u_viewProj * wp;
})";

// u_lightDir points the way the light travels, hence the minus sign in the diffuse term. The
// ambient factor runs from 0.8 for a normal pointing straight down through 0.94 for a sideways one
// to 1.08 for one pointing up. Fog also covers unlit surfaces: a density of 0.01 at distance 100
// gives 1 - exp(-1), about 63% fog colour. Alpha is left out of both steps, so fog doesn't make a
// transparent surface more opaque.
const char* kMeshFs = R"(#version 300 es
precision highp float;
in vec3 v_normal;
in vec4 v_colour;
in vec2 v_uv;
in vec3 v_worldPos;
uniform vec4 u_colour;
uniform sampler2D u_tex;
uniform bool u_textured;
uniform bool u_unlit;
uniform vec3 u_lightDir;
uniform vec3 u_lightColour;
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColour;
uniform float u_fogDensity;
out vec4 o_colour;
void main() {
    vec4 c = v_colour * u_colour;
    if (u_textured) c *= texture(u_tex, v_uv);
    vec3 rgb = c.rgb;
    if (!u_unlit) {
        vec3 n = normalize(v_normal);
        float diffuse = max(dot(n, -u_lightDir), 0.0);
        // Faces turned to the sky get a little more ambient than faces turned down.
        vec3 ambient = u_ambient * mix(0.8, 1.08, 0.5 + 0.5 * n.y);
        rgb *= ambient + u_lightColour * diffuse;
    }
    if (u_fogDensity > 0.0) {
        float f = 1.0 - exp(-u_fogDensity * distance(v_worldPos, u_cameraPos));
        rgb = mix(rgb, u_fogColour, f);
    }
    o_colour = vec4(rgb, c.a);
})";

// Takes position and world matrix at the same locations as kMeshVs, so a mesh's vertex array
// serves both programs; location 8 is the one addition. Nothing is enlarged here, so any growth of
// the outline has to be in a_world already.
const char* kOutlineVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 4) in mat4 a_world;
layout(location = 8) in vec4 a_outline;
uniform mat4 u_viewProj;
out vec4 v_colour;
void main() {
    v_colour = a_outline;
    gl_Position = u_viewProj * (a_world * vec4(a_pos, 1.0));
})";

const char* kFlatFs = R"(#version 300 es
precision mediump float;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = v_colour; })";

// Blob shadows and particles share the unit quad and a soft round texture.
const char* kShadowVs = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_blob;  // x, z, strength, unused
layout(location = 2) in vec4 a_axes;  // half-axes (ax, az) and (bx, bz) on the ground
uniform mat4 u_viewProj;
uniform vec4 u_shadowColour;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_corner * 0.5 + 0.5;
    v_colour = vec4(u_shadowColour.rgb, u_shadowColour.a * a_blob.z);
    vec2 g = a_blob.xy + a_corner.x * a_axes.xy + a_corner.y * a_axes.zw;
    vec3 p = vec3(g.x, 0.0, g.y);
    gl_Position = u_viewProj * vec4(p, 1.0);
})";

// Corners run from -1 to 1, so the factor 0.5 makes a_posSize.w the full width: a size of 2
// reaches 1 unit to each side. V is flipped against the corner's y, which puts the first row of
// the uploaded image at the top of the particle.
const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_posSize;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_viewProj;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = vec2(a_corner.x * 0.5 + 0.5, 0.5 - a_corner.y * 0.5);
    v_colour = a_colour;
    vec3 p = a_posSize.xyz + (u_right * a_corner.x + u_up * a_corner.y) * (0.5 * a_posSize.w);
    gl_Position = u_viewProj * vec4(p, 1.0);
})";

// Serves both kShadowVs and kParticleVs, so the names and types of v_uv and v_colour must match in
// all three or linking fails.
const char* kTexturedFs = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_tex;
out vec4 o_colour;
void main() { o_colour = v_colour * texture(u_tex, v_uv); })";

// UI rects, screen text and world text. params: kind (0 sprite, 1 distance-field glyph),
// fill mode, fill amount, fill origin.
const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_colour;
layout(location = 4) in vec4 a_params;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec2 v_local;
out vec4 v_colour;
out vec4 v_params;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_colour = a_colour;
    v_params = a_params;
    gl_Position = u_matrix * vec4(a_pos, 1.0);
})";

// v_local starts at the top left of the quad. Mode 1 fills from the left for origin 0, otherwise
// from the right; mode 2 from the bottom for origin 0, otherwise from the top; mode 3 sweeps
// clockwise, starting a quarter turn later per origin step. With origin 0 the point right of
// centre has d = (0.5, 0), an angle of a quarter turn, so it shows once amount reaches 0.25.
// Glyphs have their edge at 0.5 in the red channel; fwidth keeps that edge about equally soft at
// any scale, and the 0.002 floor keeps smoothstep's two limits apart.
const char* kUiFs = R"(#version 300 es
precision highp float;
in vec2 v_uv;
in vec2 v_local;
in vec4 v_colour;
in vec4 v_params;
uniform sampler2D u_tex;
out vec4 o_colour;
void main() {
    int mode = int(v_params.y + 0.5);
    float amount = v_params.z;
    int origin = int(v_params.w + 0.5);
    if (mode == 1) {
        float x = origin == 0 ? v_local.x : 1.0 - v_local.x;
        if (x > amount) discard;
    } else if (mode == 2) {
        float y = origin == 0 ? 1.0 - v_local.y : v_local.y;
        if (y > amount) discard;
    } else if (mode == 3) {
        vec2 d = vec2(v_local.x - 0.5, 0.5 - v_local.y);
        float a = atan(d.x, d.y) - float(origin) * 1.5707963;  // clockwise from the origin side
        float turn = fract(a / 6.2831853 + 1.0);
        if (turn > amount) discard;
    }
    vec4 t = texture(u_tex, v_uv);
    if (v_params.x > 0.5) {
        float w = max(fwidth(t.r) * 0.7, 0.002);
        o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, t.r));
    } else {
        o_colour = v_colour * t;
    }
})";

// Returns 0 after logging on failure, which Link takes as its sign to give up. The driver's
// message is cut to fit the 2048-byte buffer, terminator included.
GLuint Compile(GLenum type, const char* src, const char* name) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::Error(std::string("renderer: shader ") + name + " failed to compile: " + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages before testing either, so a single run logs the errors of both. The caller
// owns the returned program; 0 means failure with nothing left allocated.
GLuint Link(const char* vs, const char* fs, const char* name) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name), f = Compile(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) {
        // One of the two may be 0 here; GL ignores a delete of 0.
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader just marks it: GL keeps it until the program goes, so nobody has
    // to remember the shader names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        Log::Error(std::string("renderer: shader ") + name + " failed to link: " + log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Interleaved layout of a mesh's vertex buffer. UploadMesh passes the stride and offsets by sizeof
// and offsetof, so fields may be reordered, but a changed type or component count needs the
// matching VertexAttrib call changed too. Colour as four normalized bytes takes 4 bytes instead of
// 16.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    uint8_t colour[4];
    glm::vec2 uv;
};

// Vertex of the quads that kUiVs draws. params holds the same value at all four corners, so
// interpolation leaves it constant across the quad, and kUiFs adds 0.5 before turning mode and
// origin back into integers.
struct UiVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec2 local;
    uint8_t colour[4];
    glm::vec4 params;
};

uint8_t ToByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// GL stores the pointer in the bound vertex array together with the buffer bound to
// GL_ARRAY_BUFFER at this moment, so both must be bound before the call. stride and offset are in
// bytes.
void VertexAttrib(GLuint loc, GLint n, GLenum type, bool normalized, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, normalized ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<void*>(offset));
}

// Streams a frame's data into a buffer, growing it only when the frame needs more room.
void Stream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // At least doubling keeps a slowly growing scene from reallocating each frame: with 1000
        // bytes held, a need of 1100 gives 2000, while a need of 5000 gives exactly 5000.
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    } else {
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);  // orphan last frame's copy
    }
    if (bytes) glBufferSubData(target, 0, GLsizeiptr(bytes), data);
}

// Brings a buffer kept across frames up to date: only the changed spans are written, the
// nearer ones joined into one write; the whole array when it outgrew the buffer.
template <class T>
void Patch(GLuint buffer, size_t& capacity, const std::vector<T>& items, const std::vector<FrameQueue::Span>& changed) {
    // Relies on the buffer still holding the items of the previous call apart from the changed
    // spans. The spans must be sorted by first and lie within items, because the joining below
    // looks forward only. When the array shrinks the buffer keeps its size and the old tail stays
    // behind, outside the range the caller draws.
    const size_t bytes = items.size() * sizeof(T);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        // New storage loses the old contents, so the spans are no longer enough and the whole
        // array is written. With a capacity of 0 at the start, the first non-empty call takes this
        // path.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_DRAW);
        if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), items.data());
        return;
    }
    constexpr uint32_t kJoin = 16;  // a gap this short costs less to write than another call
    // Example in items: spans 0..4, 10..12 and 40..41. 10 is within 4 + 16, so the first two
    // become one write of 0..12, including the unchanged 4..10; 40 is past 12 + 16 and gets its
    // own write. Rewriting the gap is harmless since items holds its current values.
    for (size_t i = 0; i < changed.size();) {
        const uint32_t first = changed[i].first;
        uint32_t end = first + changed[i].count;
        for (++i; i < changed.size() && changed[i].first <= end + kJoin; ++i) end = changed[i].first + changed[i].count;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * sizeof(T)), GLsizeiptr(size_t(end - first) * sizeof(T)),
                        items.data() + first);
    }
}

}  // namespace

// GL object names and the bookkeeping that goes with them. The Cap fields are byte sizes of the
// storage behind the buffer of the same name; Stream and Patch decide by them whether data fits,
// so a buffer must not be reallocated without updating its capacity.
struct GlRenderer::Gl {
    struct Mesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Program {
        GLuint id = 0;
        // Looks the name up on each call, so Render fetches locations used inside loops once
        // beforehand. A uniform that is absent from the linked program gives -1, which the
        // glUniform calls ignore.
        GLint Loc(const char* name) const { return glGetUniformLocation(id, name); }
    };

    std::vector<Mesh> meshes;     // by mesh slot
    std::vector<GLuint> textures; // by texture slot

    Program mesh, outline, shadow, particle, ui;
    GLuint quadVbo = 0;            // unit quad corners, for shadows and particles
    // uiVao/uiVbo stream the world texts and sprites every frame; screenVao/screenVbo keep
    // the screen-space quads, written only in a frame that changed them.
    GLuint shadowVao = 0, particleVao = 0, uiVao = 0, screenVao = 0;
    GLuint instanceVbo = 0, outlineVbo = 0, shadowVbo = 0, particleVbo = 0, uiVbo = 0, screenVbo = 0, quadIbo = 0;
    size_t instanceCap = 0, outlineCap = 0, shadowCap = 0, particleCap = 0, uiCap = 0, screenCap = 0;
    // Number of quads quadIbo has indices for. It covers both uiVao and screenVao, as they share
    // that buffer.
    size_t quadIndexQuads = 0;
    // The compacted copies of what is in view of batches, outlines and shadows partly in view.
    GLuint culledInstanceVbo = 0, culledOutlineVbo = 0, culledShadowVbo = 0;
    size_t culledInstanceCap = 0, culledOutlineCap = 0, culledShadowCap = 0;
    GLuint white = 0, softDisc = 0, fontTexture = 0;
    // Starts at a value meant to differ from the font's own, so that the first loaded font is
    // uploaded; fontTexture is 0 until then.
    int fontRevision = -1;
    int viewportW = 0, viewportH = 0;

    std::vector<UiVertex> uiVertices;  // staging, reused every frame
    size_t screenQuads = 0;            // in screenVbo
    // A stretch of neighbouring quads in uiVbo that one draw call can cover because they sample
    // the same texture.
    struct WorldRun {
        size_t first = 0, count = 0;  // quads
        GLuint texture = 0;
    };
    std::vector<WorldRun> worldRuns;   // reused every frame

    // Turns a handle into a GL name, giving the fallback for an empty handle, one the pool no
    // longer knows, or a slot beyond those uploaded. Callers choose the fallback to suit: white
    // for plain quads, the soft disc for particles, 0 where they need to know that there is no
    // texture.
    GLuint Texture(TextureHandle h, const ResourcePool<TextureInfo, TextureHandle>& pool, GLuint fallback) const {
        if (h.IsEmpty() || !pool.Get(h) || h.index >= textures.size()) return fallback;
        return textures[h.index];
    }
    // Grows the shared index buffer to cover at least this many quads; it never shrinks. The
    // pattern depends on the quad number alone, so quad 1 gets 4, 5, 6, 4, 6, 7 whoever draws it.
    // The buffer keeps its name when its storage is replaced, so vertex arrays that refer to it
    // stay valid. It leaves no vertex array bound: call it before binding the one to draw with.
    void EnsureQuadIndices(size_t quads) {
        if (quads <= quadIndexQuads) return;
        quadIndexQuads = std::max(quads, quadIndexQuads * 2);
        std::vector<uint32_t> idx(quadIndexQuads * 6);
        for (uint32_t q = 0; q < quadIndexQuads; ++q) {
            const uint32_t b = q * 4;
            const uint32_t pattern[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(pattern, pattern + 6, &idx[q * 6]);
        }
        glBindVertexArray(0);  // the element binding belongs to the bound vertex array
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    }
};

namespace {
// Uploads levels 1 and up of an RGBA8 image's mip chain, each the 2x2 average of the one
// above. Made here rather than with glGenerateMipmap: a software driver compiles a shader
// for that at its first use, which costs more than the start-up's few small textures.
void UploadMipChain(int w, int h, const uint8_t* pixels) {
    // Expects the target texture to be bound and pixels to hold w * h * 4 tightly packed bytes.
    std::vector<uint8_t> above(pixels, pixels + size_t(w) * size_t(h) * 4), level;
    // Runs down to 1x1, because a mipmapping filter needs the complete chain; a texture lacking a
    // level counts as incomplete. A 5x3 image gives 2x1 and then 1x1.
    for (int index = 1; w > 1 || h > 1; ++index) {
        const int lw = std::max(1, w / 2), lh = std::max(1, h / 2);
        level.resize(size_t(lw) * size_t(lh) * 4);
        for (int y = 0; y < lh; ++y) {
            // The clamp matters once a side is down to 1: both samples then fall on the same row,
            // so a 1-pixel-high level is averaged along x alone. With an odd side above 1 the last
            // row or column is left out. The x samples below work the same way.
            const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (int x = 0; x < lw; ++x) {
                const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int xx, int yy) {
                        return unsigned(above[(size_t(yy) * size_t(w) + size_t(xx)) * 4 + size_t(c)]);
                    };
                    // Adding 2 before dividing by 4 rounds to nearest: 10, 10, 11 and 11 sum to 42
                    // and give 11 instead of 10. Without it each level would come out slightly
                    // darker than the last.
                    level[(size_t(y) * size_t(lw) + size_t(x)) * 4 + size_t(c)] =
                        uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
            }
        }
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        // This level becomes the source of the next, and the old source's memory is reused for the
        // next result.
        above.swap(level);
        w = lw;
        h = lh;
    }
}

// The caller owns the returned name, and the texture stays bound to the active unit. With linear
// set, pixels is read again on the CPU for the mip chain, so it must not be null. Without it there
// is just level 0, which is enough because GL_NEAREST doesn't look at further levels.
GLuint MakeGlTexture(int w, int h, const uint8_t* pixels, bool repeat, bool linear) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (linear) {
        UploadMipChain(w, h, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return t;
}
}  // namespace

GlRenderer::GlRenderer() : gl_(std::make_unique<Gl>()) {}

// Returns null when no context is current or Init fails. In the second case the destructor runs on
// the partly built renderer, which works because names not yet created are still 0.
std::unique_ptr<GlRenderer> GlRenderer::Create() {
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        Log::Error("renderer: no current GL context");
        return nullptr;
    }
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->Init()) return nullptr;
    Log::Info(std::string("renderer: ") + reinterpret_cast<const char*>(version) + " on " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return r;
}

// Links all five programs before checking them, so each broken shader is logged in one start.
// Buffer storage is mostly left to the first Stream or Patch. The final glGetError covers every
// call made here, and also reports an error already pending on entry, so the context should have
// none.
bool GlRenderer::Init() {
    Gl& g = *gl_;
    g.mesh.id = Link(kMeshVs, kMeshFs, "mesh");
    g.outline.id = Link(kOutlineVs, kFlatFs, "outline");
    g.shadow.id = Link(kShadowVs, kTexturedFs, "shadow");
    g.particle.id = Link(kParticleVs, kTexturedFs, "particle");
    g.ui.id = Link(kUiVs, kUiFs, "ui");
    if (!g.mesh.id || !g.outline.id || !g.shadow.id || !g.particle.id || !g.ui.id) return false;

    // These names are deleted by hand in the destructor: a buffer or vertex array added here must
    // be added to the list there as well.
    GLuint buffers[8];
    glGenBuffers(8, buffers);
    g.quadVbo = buffers[0];
    g.instanceVbo = buffers[1];
    g.outlineVbo = buffers[2];
    g.shadowVbo = buffers[3];
    g.particleVbo = buffers[4];
    g.uiVbo = buffers[5];
    g.quadIbo = buffers[6];
    g.screenVbo = buffers[7];

    GLuint culled[3];
    glGenBuffers(3, culled);
    g.culledInstanceVbo = culled[0];
    g.culledOutlineVbo = culled[1];
    g.culledShadowVbo = culled[2];

    // In order round the quad, so that four vertices drawn as a triangle fan make its two
    // triangles.
    const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

    GLuint vaos[4];
    glGenVertexArrays(4, vaos);
    g.shadowVao = vaos[0];
    g.particleVao = vaos[1];
    g.uiVao = vaos[2];
    g.screenVao = vaos[3];
    // Must come before the vertex array set-up below, since it unbinds the current vertex array.
    g.EnsureQuadIndices(1024);

    glBindVertexArray(g.shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    VertexAttrib(0, 2, GL_FLOAT, false, 8, 0);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
    // Reads four floats from the very start of the struct and four more from ax, so the field
    // order of FrameQueue::Shadow is part of the contract with kShadowVs.
    VertexAttrib(1, 4, GL_FLOAT, false, sizeof(FrameQueue::Shadow), 0);
    VertexAttrib(2, 4, GL_FLOAT, false, sizeof(FrameQueue::Shadow), offsetof(FrameQueue::Shadow, ax));
    // A divisor of 1 advances these once per instance, while the corners at location 0 advance per
    // vertex. Divisors and enables stay in the vertex array; Render just moves the pointers.
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);

    glBindVertexArray(g.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
    VertexAttrib(0, 2, GL_FLOAT, false, 8, 0);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
    VertexAttrib(1, 4, GL_FLOAT, false, sizeof(ParticleInstance), offsetof(ParticleInstance, position));
    VertexAttrib(2, 4, GL_FLOAT, false, sizeof(ParticleInstance), offsetof(ParticleInstance, colour));
    glVertexAttribDivisor(1, 1);
    glVertexAttribDivisor(2, 1);

    // World and screen quads share one vertex layout and differ in their buffer. The element
    // buffer is bound while the vertex array is, so that the array remembers it.
    for (auto [vao, vbo] : {std::pair{g.uiVao, g.uiVbo}, std::pair{g.screenVao, g.screenVbo}}) {
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        VertexAttrib(0, 3, GL_FLOAT, false, sizeof(UiVertex), offsetof(UiVertex, position));
        VertexAttrib(1, 2, GL_FLOAT, false, sizeof(UiVertex), offsetof(UiVertex, uv));
        VertexAttrib(2, 2, GL_FLOAT, false, sizeof(UiVertex), offsetof(UiVertex, local));
        VertexAttrib(3, 4, GL_UNSIGNED_BYTE, true, sizeof(UiVertex), offsetof(UiVertex, colour));
        VertexAttrib(4, 4, GL_FLOAT, false, sizeof(UiVertex), offsetof(UiVertex, params));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);
    }
    // Keeps later element buffer binds from landing in screenVao.
    glBindVertexArray(0);

    // Multiplying by white leaves a colour unchanged, so untextured quads can go through the same
    // shader as textured ones.
    const uint8_t white[4] = {255, 255, 255, 255};
    g.white = MakeGlTexture(1, 1, white, false, false);
    Image disc = MakeSoftDisc(64);
    g.softDisc = MakeGlTexture(disc.width, disc.height, disc.rgba.data(), false, true);
    return glGetError() == GL_NO_ERROR;
}

// Needs the context that owns the objects to be current. Slots that were released or never filled
// hold 0, which the glDelete calls skip, so no checks are needed.
GlRenderer::~GlRenderer() {
    Gl& g = *gl_;
    for (Gl::Mesh& m : g.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (GLuint t : g.textures) glDeleteTextures(1, &t);
    for (GLuint p : {g.mesh.id, g.outline.id, g.shadow.id, g.particle.id, g.ui.id}) glDeleteProgram(p);
    GLuint buffers[8] = {g.quadVbo, g.instanceVbo, g.outlineVbo, g.shadowVbo, g.particleVbo, g.uiVbo, g.quadIbo, g.screenVbo};
    glDeleteBuffers(8, buffers);
    GLuint culled[3] = {g.culledInstanceVbo, g.culledOutlineVbo, g.culledShadowVbo};
    glDeleteBuffers(3, culled);
    GLuint vaos[4] = {g.shadowVao, g.particleVao, g.uiVao, g.screenVao};
    glDeleteVertexArrays(4, vaos);
    GLuint textures[3] = {g.white, g.softDisc, g.fontTexture};
    glDeleteTextures(3, textures);
}

// Fills or replaces the mesh in a slot, keeping its GL names when it already has them. Slots may
// arrive in any order: slot 5 with two slots present grows the list to six, and the ones between
// stay at 0.
void GlRenderer::UploadMesh(uint32_t slot, const MeshData& d) {
    Gl& g = *gl_;
    if (slot >= g.meshes.size()) g.meshes.resize(slot + 1);
    Gl::Mesh& m = g.meshes[slot];
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    std::vector<MeshVertex> verts(d.positions.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        MeshVertex& v = verts[i];
        v.position = d.positions[i];
        // Each optional array must be either empty or at least as long as positions, since it is
        // read with the same index. Missing normals point up, missing colours are white and
        // missing uvs are zero.
        v.normal = d.normals.empty() ? glm::vec3(0, 1, 0) : d.normals[i];
        glm::vec4 c = d.colours.empty() ? glm::vec4(1.0f) : d.colours[i];
        v.colour[0] = ToByte(c.r);
        v.colour[1] = ToByte(c.g);
        v.colour[2] = ToByte(c.b);
        v.colour[3] = ToByte(c.a);
        v.uv = d.uvs.empty() ? glm::vec2(0.0f) : d.uvs[i];
    }
    std::vector<uint32_t> sequential;
    const std::vector<uint32_t>* indices = &d.indices;
    // A mesh without indices gets 0, 1, 2 and so on, so that Render can draw each mesh with the
    // same indexed call.
    if (d.indices.empty()) {
        sequential.resize(d.positions.size());
        for (uint32_t i = 0; i < sequential.size(); ++i) sequential[i] = i;
        indices = &sequential;
    }
    m.indexCount = GLsizei(indices->size());

    // The vertex array is bound first so that it records the attributes and the index buffer.
    // Locations 4 to 7, the instance matrix, are left out here; Render points them at the right
    // batch before each draw.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    VertexAttrib(0, 3, GL_FLOAT, false, sizeof(MeshVertex), offsetof(MeshVertex, position));
    VertexAttrib(1, 3, GL_FLOAT, false, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    VertexAttrib(2, 4, GL_UNSIGNED_BYTE, true, sizeof(MeshVertex), offsetof(MeshVertex, colour));
    VertexAttrib(3, 2, GL_FLOAT, false, sizeof(MeshVertex), offsetof(MeshVertex, uv));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices->size() * 4), indices->data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
}

void GlRenderer::ReleaseMesh(uint32_t slot) {
    Gl& g = *gl_;
    if (slot >= g.meshes.size()) return;
    Gl::Mesh& m = g.meshes[slot];
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    // Back to zero, so that the next UploadMesh creates new names and the destructor doesn't
    // delete these again after GL may have given them to other objects.
    m = {};
}

// Replaces whatever the slot held: the old texture is deleted and a new name made, so the GL name
// of a slot isn't stable and has to be looked up when drawing.
void GlRenderer::UploadTexture(uint32_t slot, int w, int h, const uint8_t* rgba, bool repeat, bool linear) {
    Gl& g = *gl_;
    if (slot >= g.textures.size()) g.textures.resize(slot + 1, 0);
    if (g.textures[slot]) glDeleteTextures(1, &g.textures[slot]);
    g.textures[slot] = MakeGlTexture(w, h, rgba, repeat, linear);
}

void GlRenderer::ReleaseTexture(uint32_t slot) {
    Gl& g = *gl_;
    if (slot >= g.textures.size()) return;
    glDeleteTextures(1, &g.textures[slot]);
    // Marks the slot as empty, so neither UploadTexture nor the destructor deletes the old name a
    // second time.
    g.textures[slot] = 0;
}

// Draws the queue into the bound framebuffer. It sets the state it depends on at the start rather
// than assuming what the last frame left. stats is added to, not reset, so the caller decides over
// what period it counts.
void GlRenderer::Render(const FrameQueue& q, RenderStats& stats) {
    Gl& g = *gl_;
    const FrameView& view = q.view;
    // At least 1, so that an empty window can't cause a division by zero in the orthographic
    // matrix below. The size is kept for ReadPixels.
    g.viewportW = std::max(view.viewportWidth, 1);
    g.viewportH = std::max(view.viewportHeight, 1);
    const glm::mat4 viewProj = view.ProjectionMatrix() * view.ViewMatrix();
    // On screen, right is the camera's +X once the view is mirrored.
    const glm::vec3 camRight = view.cameraRotation * glm::vec3(view.mirrorX ? -1.0f : 1.0f, 0.0f, 0.0f);
    const glm::vec3 camUp = view.cameraRotation * glm::vec3(0, 1, 0);
    auto draw = [&](int triangles) {
        stats.draw_calls++;
        stats.triangles += triangles;
    };

    glViewport(0, 0, g.viewportW, g.viewportH);
    glClearColor(view.clearColour.r, view.clearColour.g, view.clearColour.b, 1.0f);
    // glClear respects the depth mask: with writes off, the old depth values would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // A mirrored view turns counter-clockwise faces clockwise on screen.
    glFrontFace(view.mirrorX ? GL_CW : GL_CCW);
    glDisable(GL_BLEND);
    // Blending keeps the target's alpha opaque so screenshots have no holes.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);

    // ---- Meshes: one instanced call per (mesh, material) batch.
    // Instance matrices stay in their buffer from frame to frame: only what moved is written.
    Patch(g.instanceVbo, g.instanceCap, q.instances, q.changedInstances);
    // Each drawn entry is a range either of the full instance array or of the compacted copy.
    // d.compacted says which, and d.first counts within that array, so buffer and offset must be
    // chosen together.
    const auto& shown = q.DrawnInstances();
    Patch(g.culledInstanceVbo, g.culledInstanceCap, shown.compacted, shown.changedCompacted);
    glUseProgram(g.mesh.id);
    glUniformMatrix4fv(g.mesh.Loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    // The shader uses the dot product as a brightness directly, so the direction has to be of unit
    // length.
    glUniform3fv(g.mesh.Loc("u_lightDir"), 1, glm::value_ptr(glm::normalize(view.lightDirection)));
    glUniform3fv(g.mesh.Loc("u_lightColour"), 1, glm::value_ptr(view.lightColour));
    glUniform3fv(g.mesh.Loc("u_ambient"), 1, glm::value_ptr(view.ambientColour));
    glUniform3fv(g.mesh.Loc("u_cameraPos"), 1, glm::value_ptr(view.cameraPosition));
    // Fog fades to the clear colour, so distant meshes blend into the background.
    glUniform3fv(g.mesh.Loc("u_fogColour"), 1, glm::value_ptr(glm::vec3(view.clearColour)));
    glUniform1f(g.mesh.Loc("u_fogDensity"), view.fogDensity);
    glUniform1i(g.mesh.Loc("u_tex"), 0);
    const GLint uColour = g.mesh.Loc("u_colour"), uTextured = g.mesh.Loc("u_textured"),
                uUnlit = g.mesh.Loc("u_unlit"), uOffset = g.mesh.Loc("u_texOffset"),
                uScale = g.mesh.Loc("u_texScale"), uPlanar = g.mesh.Loc("u_planarUv");

    // GLES 3.0 has no draw call that starts at a given instance, so the attribute pointers are
    // moved to the first one instead. A mat4 takes four locations, one per column: with first = 3
    // and a stride of 64, column 2 starts at 3 * 64 + 2 * 16 = 224 bytes. The matrix must be the
    // first member of the instance struct, and the mesh's vertex array must be bound.
    auto bindInstances = [&](GLuint buffer, size_t first, GLsizei stride) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        for (GLuint c = 0; c < 4; ++c) {
            VertexAttrib(4 + c, 4, GL_FLOAT, false, stride, first * stride + c * 16);
            glVertexAttribDivisor(4 + c, 1);
        }
    };
    // Runs once for opaque and once for transparent batches, in the order the queue gives them. It
    // expects the mesh program to be in use.
    auto drawBatches = [&](bool transparent) {
        for (const auto& d : shown.drawn) {
            const FrameQueue::MeshBatch& b = q.batches[d.group];
            if (b.transparent != transparent) continue;
            const MaterialDesc& mat = *materials_.Get(b.material);
            const MeshInfo& info = *meshes_.Get(b.mesh);
            const Gl::Mesh& mesh = g.meshes[b.mesh.index];
            glUniform4fv(uColour, 1, glm::value_ptr(mat.colour));
            // A fallback of 0 shows that the material has no texture. The shader then skips the
            // sample, and white is bound in its place so that the sampler still has a complete
            // texture.
            GLuint tex = g.Texture(mat.texture, textures_, 0);
            glUniform1i(uTextured, tex != 0);
            glBindTexture(GL_TEXTURE_2D, tex ? tex : g.white);
            glUniform1i(uUnlit, mat.unlit);
            glUniform2fv(uOffset, 1, glm::value_ptr(mat.textureOffset));
            glUniform2fv(uScale, 1, glm::value_ptr(mat.textureScale));
            // Meshes without uvs take their texture coordinates from world x and z, so the pattern
            // runs on across neighbouring instances.
            glUniform1i(uPlanar, !info.hasUvs);
            glBindVertexArray(mesh.vao);
            bindInstances(d.compacted ? g.culledInstanceVbo : g.instanceVbo, d.first, sizeof(glm::mat4));
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(d.count));
            draw(info.triangles * int(d.count));
        }
    };
    drawBatches(false);

    // ---- Outlines: the grown mesh with its front faces culled shows only around the edge.
    const auto& shownOutlines = q.DrawnOutlines();
    Patch(g.culledOutlineVbo, g.culledOutlineCap, shownOutlines.compacted, shownOutlines.changedCompacted);
    if (!q.outlines.empty()) {
        // Uploaded when changed even if no outline is in view, since a later frame without changes
        // may draw from this buffer.
        if (q.outlinesChanged)
            Stream(GL_ARRAY_BUFFER, g.outlineVbo, g.outlineCap, q.outlines.data(),
                   q.outlines.size() * sizeof(FrameQueue::OutlineInstance));
        glUseProgram(g.outline.id);
        glUniformMatrix4fv(g.outline.Loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glCullFace(GL_FRONT);
        for (const auto& d : shownOutlines.drawn) {
            const FrameQueue::OutlineBatch& b = q.outlineBatches[d.group];
            const Gl::Mesh& mesh = g.meshes[b.mesh.index];
            glBindVertexArray(mesh.vao);
            bindInstances(d.compacted ? g.culledOutlineVbo : g.outlineVbo, d.first, sizeof(FrameQueue::OutlineInstance));
            VertexAttrib(8, 4, GL_FLOAT, false, sizeof(FrameQueue::OutlineInstance),
                         d.first * sizeof(FrameQueue::OutlineInstance) + offsetof(FrameQueue::OutlineInstance, colour));
            glVertexAttribDivisor(8, 1);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(d.count));
            // The vertex array belongs to the mesh and is used by the mesh passes too, so the
            // extra attribute is switched off again. Locations 4 to 7 need no such care:
            // bindInstances sets them anew before each draw.
            glDisableVertexAttribArray(8);
            if (const MeshInfo* info = meshes_.Get(b.mesh)) draw(info->triangles * int(d.count));
        }
        glCullFace(GL_BACK);
    }

    // ---- Blended passes: depth tested, not written.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);

    const auto& shownShadows = q.DrawnShadows();
    Patch(g.culledShadowVbo, g.culledShadowCap, shownShadows.compacted, shownShadows.changedCompacted);
    if (!q.shadows.empty() && q.shadowsChanged)
        Stream(GL_ARRAY_BUFFER, g.shadowVbo, g.shadowCap, q.shadows.data(), q.shadows.size() * sizeof(FrameQueue::Shadow));
    if (!shownShadows.drawn.empty()) {
        const auto& d = shownShadows.drawn.front();  // the shadows are one group
        glUseProgram(g.shadow.id);
        glUniformMatrix4fv(g.shadow.Loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform4f(g.shadow.Loc("u_shadowColour"), 0.22f, 0.27f, 0.42f, 0.42f);
        glUniform1i(g.shadow.Loc("u_tex"), 0);
        glBindTexture(GL_TEXTURE_2D, g.softDisc);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -4.0f);  // sits on the ground without fighting it
        glBindVertexArray(g.shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, d.compacted ? g.culledShadowVbo : g.shadowVbo);
        // The same shift as in bindInstances, in bytes. The corners at location 0 stay as Init set
        // them.
        const size_t base = d.first * sizeof(FrameQueue::Shadow);
        VertexAttrib(1, 4, GL_FLOAT, false, sizeof(FrameQueue::Shadow), base);
        VertexAttrib(2, 4, GL_FLOAT, false, sizeof(FrameQueue::Shadow), base + offsetof(FrameQueue::Shadow, ax));
        glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, GLsizei(d.count));
        glDisable(GL_POLYGON_OFFSET_FILL);
        draw(int(d.count) * 2);
    }

    // Uniform values belong to the program, so the camera, light and fog set for the opaque pass
    // still hold and it is enough to select the program again.
    glUseProgram(g.mesh.id);
    drawBatches(true);

    // All particles are uploaded together once per frame; each range then moves the instance
    // pointers to its first particle and binds its own texture.
    if (!q.particleRanges.empty()) {
        Stream(GL_ARRAY_BUFFER, g.particleVbo, g.particleCap, q.particles.data(),
               q.particles.size() * sizeof(ParticleInstance));
        glUseProgram(g.particle.id);
        glUniformMatrix4fv(g.particle.Loc("u_viewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(g.particle.Loc("u_right"), 1, glm::value_ptr(camRight));
        glUniform3fv(g.particle.Loc("u_up"), 1, glm::value_ptr(camUp));
        glUniform1i(g.particle.Loc("u_tex"), 0);
        glBindVertexArray(g.particleVao);
        for (const FrameQueue::ParticleRange& r : q.particleRanges) {
            glBindTexture(GL_TEXTURE_2D, g.Texture(r.texture, textures_, g.softDisc));
            glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
            const size_t base = r.first * sizeof(ParticleInstance);
            VertexAttrib(1, 4, GL_FLOAT, false, sizeof(ParticleInstance), base + offsetof(ParticleInstance, position));
            VertexAttrib(2, 4, GL_FLOAT, false, sizeof(ParticleInstance), base + offsetof(ParticleInstance, colour));
            glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, GLsizei(r.count));
            draw(int(r.count) * 2);
        }
    }

    // ---- World texts and sprites, then the screen-space UI, in one shader.
    const FontAtlas& font = Font();
    // The atlas is uploaded again only when its revision changes. It has one byte per pixel, so
    // the default unpack alignment of 4 would skew it at widths not divisible by 4: rows of 510
    // bytes would be read as 512. GL_R8 puts the value in red, where kUiFs looks for it, and
    // GL_LINEAR suits a texture without mip levels.
    if (font.IsLoaded() && g.fontRevision != font.Revision()) {
        if (!g.fontTexture) glGenTextures(1, &g.fontTexture);
        glBindTexture(GL_TEXTURE_2D, g.fontTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.AtlasPixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        g.fontRevision = font.Revision();
    }
    std::vector<UiVertex>& verts = g.uiVertices;
    verts.clear();
    // Corners go top left, top right, bottom right, bottom left, and uv holds left, top, right,
    // bottom. local runs from 0 to 1 across the quad whatever part of a texture uv selects, so the
    // fill modes work for atlas regions too.
    auto quad = [&](const glm::vec3 corners[4], const glm::vec4& uv, const glm::vec4& colour, const glm::vec4& params) {
        const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
        const glm::vec2 local[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        UiVertex v;
        v.colour[0] = ToByte(colour.r);
        v.colour[1] = ToByte(colour.g);
        v.colour[2] = ToByte(colour.b);
        v.colour[3] = ToByte(colour.a);
        v.params = params;
        for (int i = 0; i < 4; ++i) {
            v.position = corners[i];
            v.uv = uvs[i];
            v.local = local[i];
            verts.push_back(v);
        }
    };
    // World texts and sprites in submission order; consecutive ones that sample the same
    // texture form one run, drawn in one call.
    std::vector<Gl::WorldRun>& runs = g.worldRuns;
    runs.clear();
    for (const FrameQueue::WorldItem& item : q.worldItems) {
        // Positions are counted in quads, not vertices, to match the shared index buffer.
        const size_t before = verts.size() / 4;
        GLuint tex;
        if (item.sprite) {
            const FrameQueue::WorldSprite& s = q.worldSprites[item.index];
            // The sprite is centred on the origin of its world matrix: a size of (2, 1) gives
            // corners at x = ±1 and y = ±0.5.
            const glm::vec2 h = s.size * 0.5f;
            auto at = [&](float x, float y) { return glm::vec3(s.world * glm::vec4(x, y, 0.0f, 1.0f)); };
            const glm::vec3 c[4] = {at(-h.x, h.y), at(h.x, h.y), at(h.x, -h.y), at(-h.x, -h.y)};
            quad(c, s.uv, s.colour,
                 {0.0f, float(int(s.fill.mode)), std::clamp(s.fill.amount, 0.0f, 1.0f), float(s.fill.origin)});
            tex = g.Texture(s.texture, textures_, g.white);
        } else {
            const FrameQueue::WorldText& t = q.worldTexts[item.index];
            glm::vec3 right = t.billboard ? camRight : t.rotation * glm::vec3(1, 0, 0);
            glm::vec3 up = t.billboard ? camUp : t.rotation * glm::vec3(0, 1, 0);
            for (uint32_t i = t.firstGlyph; i < t.firstGlyph + t.glyphCount; ++i) {
                const GlyphQuad& gq = q.worldGlyphs[i];
                // Glyph y grows downwards while up points upwards, hence the minus.
                auto at = [&](float x, float y) { return t.position + right * x - up * y; };
                const glm::vec3 c[4] = {at(gq.x0, gq.y0), at(gq.x1, gq.y0), at(gq.x1, gq.y1), at(gq.x0, gq.y1)};
                quad(c, {gq.u0, gq.v0, gq.u1, gq.v1}, t.colour, {1, 0, 1, 0});
            }
            tex = g.fontTexture;
        }
        const size_t n = verts.size() / 4 - before;
        // A text without glyphs adds nothing, so it doesn't split the run around it or cause an
        // empty draw.
        if (n == 0) continue;
        // Two sprites with texture A followed by a three-glyph text give the runs {0, 2, A} and
        // {2, 3, font}. Items are not sorted by texture, because depth isn't written here and a
        // new order would change which one lies on top.
        if (!runs.empty() && runs.back().texture == tex)
            runs.back().count += n;
        else
            runs.push_back({before, n, tex});
    }
    const size_t worldQuads = verts.size() / 4;
    // Done before uiVao is bound below, as this leaves no vertex array bound.
    if (worldQuads) g.EnsureQuadIndices(worldQuads);
    if (worldQuads) Stream(GL_ARRAY_BUFFER, g.uiVbo, g.uiCap, verts.data(), verts.size() * sizeof(UiVertex));
    // The screen-space quads stay in their buffer until they change.
    if (q.uiChanged) {
        // Reuses the staging array, which is fine because the world quads have already been copied
        // to uiVbo above.
        verts.clear();
        for (const FrameQueue::UiQuad& u : q.ui) {
            const UiRect& r = u.rect;
            const glm::vec3 c[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0},
                                    {r.x, r.y + r.height, 0}};
            quad(c, u.uv, u.colour,
                 {u.text ? 1.0f : 0.0f, float(int(u.fill.mode)), std::clamp(u.fill.amount, 0.0f, 1.0f),
                  float(u.fill.origin)});
        }
        g.screenQuads = q.ui.size();
        if (g.screenQuads) {
            g.EnsureQuadIndices(g.screenQuads);
            Stream(GL_ARRAY_BUFFER, g.screenVbo, g.screenCap, verts.data(), verts.size() * sizeof(UiVertex));
        }
    }
    if (worldQuads || !q.ui.empty()) {
        glUseProgram(g.ui.id);
        glUniform1i(g.ui.Loc("u_tex"), 0);
        const GLint uMatrix = g.ui.Loc("u_matrix");
        // first and count are in quads. Six 4-byte indices each make quad 10 start at byte 240 of
        // the index buffer. The vertex array to draw from must be bound.
        auto drawQuads = [&](size_t first, size_t count, GLuint tex) {
            glBindTexture(GL_TEXTURE_2D, tex);
            glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
            draw(int(count) * 2);
        };
        if (worldQuads) {
            glBindVertexArray(g.uiVao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);
            glUniformMatrix4fv(uMatrix, 1, GL_FALSE, glm::value_ptr(viewProj));
            for (const Gl::WorldRun& run : runs) drawQuads(run.first, run.count, run.texture);
        }
        if (!q.ui.empty()) {
            glBindVertexArray(g.screenVao);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);
            // The UI covers the scene whatever its depth, in queue order. The depth test is
            // switched on again at the start of the next Render.
            glDisable(GL_DEPTH_TEST);
            // Top is 0 and bottom the height, so rectangles are in pixels with y growing downwards
            // from the top left corner.
            const glm::mat4 ortho = glm::ortho(0.0f, float(g.viewportW), float(g.viewportH), 0.0f, -1.0f, 1.0f);
            glUniformMatrix4fv(uMatrix, 1, GL_FALSE, glm::value_ptr(ortho));
            // Consecutive quads that sample the same texture go in one call.
            auto textureOf = [&](const FrameQueue::UiQuad& u) {
                return u.text ? g.fontTexture : g.Texture(u.texture, textures_, g.white);
            };
            size_t start = 0;
            // Goes one step past the last quad so that the final run is drawn too; the size test
            // comes first so that nothing past the end is read. For textures A, A, B, i = 2 draws
            // quads 0 and 1, and i = 3 draws quad 2.
            for (size_t i = 1; i <= q.ui.size(); ++i)
                if (i == q.ui.size() || textureOf(q.ui[i]) != textureOf(q.ui[start])) {
                    drawQuads(start, i - start, textureOf(q.ui[start]));
                    start = i;
                }
        }
    }

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Reads the bound framebuffer, so it belongs after Render and before the image is presented or
// another target bound. Before the first Render the size is still 0 and it returns false. A GL
// error pending from earlier calls also makes it return false.
bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    Gl& g = *gl_;
    width = g.viewportW;
    height = g.viewportH;
    if (width <= 0 || height <= 0) return false;
    rgba.resize(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL rows run bottom to top; callers get them top to bottom.
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> row(stride);
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 and rows 1 and 3 change
    // places and the middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = &rgba[size_t(y) * stride];
        uint8_t* b = &rgba[size_t(height - 1 - y) * stride];
        std::copy(a, a + stride, row.data());
        std::copy(b, b + stride, a);
        std::copy(row.data(), row.data() + stride, b);
    }
    // Makes the image opaque whatever alpha the framebuffer stores, including areas where an
    // opaque mesh wrote its own alpha without blending.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

}  // namespace sw
