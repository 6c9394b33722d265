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

// The models are flat shaded (every vertex of a face carries the face's normal), so the
// light is worked out per vertex: the same picture as per fragment, at a fraction of the
// cost where the fragments are many. Fog stays per fragment, as it follows the distance.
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
uniform vec4 u_colour;
uniform bool u_unlit;
uniform vec3 u_lightDir;
uniform vec3 u_lightColour;
uniform vec3 u_ambient;
out vec4 v_colour;
out vec2 v_uv;
out vec3 v_worldPos;
void main() {
    vec4 wp = a_world * vec4(a_pos, 1.0);
    vec4 c = a_colour * u_colour;
    if (!u_unlit) {
        vec3 n = normalize(transpose(inverse(mat3(a_world))) * a_normal);
        float diffuse = max(dot(n, -u_lightDir), 0.0);
        // Faces turned to the sky get a little more ambient than faces turned down.
        vec3 ambient = u_ambient * mix(0.8, 1.08, 0.5 + 0.5 * n.y);
        c.rgb *= ambient + u_lightColour * diffuse;
    }
    v_colour = c;
    v_uv = (u_planarUv ? wp.xz : a_uv) * u_texScale + u_texOffset;
    v_worldPos = wp.xyz;
    gl_Position = u_viewProj * wp;
})";

const char* kMeshFs = R"(#version 300 es
precision highp float;
in vec4 v_colour;
in vec2 v_uv;
in vec3 v_worldPos;
uniform sampler2D u_tex;
uniform bool u_textured;
uniform vec3 u_cameraPos;
uniform vec3 u_fogColour;
uniform float u_fogDensity;
out vec4 o_colour;
void main() {
    vec4 c = v_colour;
    if (u_textured) c *= texture(u_tex, v_uv);
    vec3 rgb = c.rgb;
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

// Three builds of one fragment shader, so a quad pays only for what it uses: plain
// sprites (colour times texture), distance-field text, and the full one with the fill
// modes (which may discard and take an angle per fragment).
const char* kUiFsBody = R"(
precision highp float;
in vec2 v_uv;
in vec2 v_local;
in vec4 v_colour;
in vec4 v_params;
uniform sampler2D u_tex;
out vec4 o_colour;
void main() {
#if FILL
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
#endif
    vec4 t = texture(u_tex, v_uv);
#if FILL
    bool text = v_params.x > 0.5;
#else
    const bool text = TEXT == 1;
#endif
    if (text) {
        float w = max(fwidth(t.r) * 0.7, 0.002);
        o_colour = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, t.r));
    } else {
        o_colour = v_colour * t;
    }
})";

GLuint Compile(GLenum type, const char* src, const char* name, const char* head = nullptr) {
    GLuint s = glCreateShader(type);
    const char* parts[2] = {head ? head : "", src};
    glShaderSource(s, 2, parts, nullptr);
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

// `fsHead`, when given, goes before the fragment shader's source (its version and defines).
GLuint Link(const char* vs, const char* fs, const char* name, const char* fsHead = nullptr) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, name), f = Compile(GL_FRAGMENT_SHADER, fs, name, fsHead);
    if (!v || !f) {
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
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

// A corner of a shadow or particle quad: the corner (-1..1 on both axes) and the quad's
// two attribute vectors (shadows: centre and strength, then half-axes; particles: centre
// and size, then colour).
struct CornerVertex {
    glm::vec2 corner;
    glm::vec4 a, b;
};

// Appends the four corners of a quad whose attributes are `a` and `b`.
void AddCorners(std::vector<CornerVertex>& out, const glm::vec4& a, const glm::vec4& b) {
    for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) out.push_back({c, a, b});
}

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

// Streams a frame's data into a buffer: its storage is made only when the frame needs
// more room than it has, and otherwise written over in place. Giving the buffer new
// storage every frame (orphaning) would have the driver allocate and free a copy each
// time; a frame writes each buffer before any of its draws reads it, and the previous
// frame has been drawn by the time the next one is built (the swap waits for it).
void Stream(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes, RenderStats& stats) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, GLsizeiptr(capacity), nullptr, GL_DYNAMIC_DRAW);
        stats.buffer_uploads++;
    }
    if (bytes) {
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
        stats.buffer_uploads++;
    }
}

// Brings a buffer kept across frames up to date: only the changed spans are written, the
// nearer ones joined into one write; the whole array when it outgrew the buffer.
template <class T>
void Patch(GLuint buffer, size_t& capacity, const std::vector<T>& items, const std::vector<FrameQueue::Span>& changed,
           RenderStats& stats) {
    const size_t bytes = items.size() * sizeof(T);
    if (bytes > capacity) {
        Stream(GL_ARRAY_BUFFER, buffer, capacity, items.data(), bytes, stats);
        return;
    }
    if (changed.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    constexpr uint32_t kJoin = 16;  // a gap this short costs less to write than another call
    for (size_t i = 0; i < changed.size();) {
        const uint32_t first = changed[i].first;
        uint32_t end = first + changed[i].count;
        for (++i; i < changed.size() && changed[i].first <= end + kJoin; ++i) end = changed[i].first + changed[i].count;
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * sizeof(T)), GLsizeiptr(size_t(end - first) * sizeof(T)),
                        items.data() + first);
        stats.buffer_uploads++;
    }
}

}  // namespace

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
    // Where the mesh program's uniforms are, looked up once.
    struct MeshUniforms {
        GLint viewProj = -1, lightDir = -1, lightColour = -1, ambient = -1, cameraPos = -1, fogColour = -1,
              fogDensity = -1, tex = -1, colour = -1, textured = -1, unlit = -1, offset = -1, scale = -1, planar = -1;
    };
    // What a material last set on the mesh program, so a batch uploads only what differs.
    struct MaterialUniforms {
        glm::vec4 colour{-1.0f};
        glm::vec2 offset{-1.0f}, scale{-1.0f};
        int textured = -1, unlit = -1, planar = -1;
    };

    std::vector<Mesh> meshes;     // by mesh slot
    std::vector<GLuint> textures; // by texture slot

    Program mesh, outline, shadow, particle;
    // The screen and world quads' programs: plain sprites, text, and quads with a fill.
    enum UiKind { kSprite, kText, kFill, kUiKinds };
    Program ui[kUiKinds];
    GLint uiMatrix[kUiKinds] = {-1, -1, -1};
    MeshUniforms meshU;
    MaterialUniforms materialSet;
    GLint outlineViewProj = -1, shadowViewProj = -1, particleViewProj = -1, particleRight = -1, particleUp = -1;
    // uiVao/uiVbo stream the world texts and sprites every frame; screenVao/screenVbo keep
    // the screen-space quads, written only in a frame that changed them.
    GLuint shadowVao = 0, particleVao = 0, uiVao = 0, screenVao = 0;
    GLuint instanceVbo = 0, outlineVbo = 0, shadowVbo = 0, particleVbo = 0, uiVbo = 0, screenVbo = 0, quadIbo = 0;
    size_t instanceCap = 0, outlineCap = 0, shadowCap = 0, particleCap = 0, uiCap = 0, screenCap = 0;
    size_t quadIndexQuads = 0;
    // The compacted copies of what is in view of batches, outlines and shadows partly in view.
    GLuint culledInstanceVbo = 0, culledOutlineVbo = 0;
    size_t culledInstanceCap = 0, culledOutlineCap = 0;
    GLuint white = 0, softDisc = 0, fontTexture = 0;
    // Starts at a value meant to differ from the font's own, so that the first loaded font is
    // uploaded; fontTexture is 0 until then.
    int fontRevision = -1;
    int viewportW = 0, viewportH = 0;

    std::vector<UiVertex> uiVertices;  // staging, reused every frame
    // The drawn blob shadows and the particles as corner vertices, staged each frame.
    // A software driver runs its vertex stage (and allocates its output) once per
    // instance of an instanced call; four vertices per quad in one plain call cost it one.
    std::vector<CornerVertex> shadowVertices, particleVertices;
    size_t shadowQuads = 0;
    std::vector<CulledStream<FrameQueue::Shadow>::Drawn> shadowsDrawn;  // what shadowVertices hold
    size_t screenQuads = 0;            // in screenVbo
    struct WorldRun {
        size_t first = 0, count = 0;  // quads
        GLuint texture = 0;
    };
    std::vector<WorldRun> worldRuns;   // reused every frame
    struct ScreenRun {
        size_t first = 0, count = 0;  // quads
        GLuint texture = 0;
        UiKind kind = kSprite;
    };
    std::vector<ScreenRun> screenRuns;  // made again when the screen quads change
    GLuint screenRunsFont = 0;          // the font texture the runs were made with
    uint64_t textureStamp = 0;          // rises when a texture slot gets another GL texture
    uint64_t screenRunsStamp = 0;       // the stamp the runs were made under

    // The GL state this renderer last set, so that setting it again to the same value
    // costs no call; each call made is counted in the frame's stats.
    RenderStats* stats = nullptr;
    GLuint boundProgram = 0, boundTexture = 0, boundVao = 0;
    void UseProgram(GLuint id) {
        if (id == boundProgram) return;
        glUseProgram(id);
        boundProgram = id;
        stats->state_changes++;
    }
    void BindTexture(GLuint id) {
        if (id == boundTexture) return;
        glBindTexture(GL_TEXTURE_2D, id);
        boundTexture = id;
        stats->state_changes++;
    }
    void BindVertexArray(GLuint id) {
        if (id == boundVao) return;
        glBindVertexArray(id);
        boundVao = id;
        stats->state_changes++;
    }
    void Set(GLenum cap, bool on) {
        on ? glEnable(cap) : glDisable(cap);
        stats->state_changes++;
    }
    // Any other call that sets state (a buffer bound, an attribute pointed, a mode set).
    void Changed(int calls = 1) { stats->state_changes += calls; }
    void Uniform(int calls = 1) { stats->uniform_uploads += calls; }
    // Forgets what was bound: code outside the frame binds as it likes.
    void ForgetBindings() { boundProgram = boundTexture = boundVao = 0; }

    GLuint Texture(TextureHandle h, const ResourcePool<TextureInfo, TextureHandle>& pool, GLuint fallback) const {
        if (h.IsEmpty() || !pool.Get(h) || h.index >= textures.size()) return fallback;
        return textures[h.index];
    }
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
        boundVao = 0;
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

bool GlRenderer::Init() {
    Gl& g = *gl_;
    g.mesh.id = Link(kMeshVs, kMeshFs, "mesh");
    g.outline.id = Link(kOutlineVs, kFlatFs, "outline");
    g.shadow.id = Link(kShadowVs, kTexturedFs, "shadow");
    g.particle.id = Link(kParticleVs, kTexturedFs, "particle");
    const char* uiHeads[Gl::kUiKinds] = {"#version 300 es\n#define FILL 0\n#define TEXT 0\n",
                                         "#version 300 es\n#define FILL 0\n#define TEXT 1\n",
                                         "#version 300 es\n#define FILL 1\n"};
    for (int k = 0; k < Gl::kUiKinds; ++k) {
        g.ui[k].id = Link(kUiVs, kUiFsBody, "ui", uiHeads[k]);
        if (!g.ui[k].id) return false;
        g.uiMatrix[k] = g.ui[k].Loc("u_matrix");
    }
    if (!g.mesh.id || !g.outline.id || !g.shadow.id || !g.particle.id) return false;
    Gl::MeshUniforms& u = g.meshU;
    u.viewProj = g.mesh.Loc("u_viewProj");
    u.lightDir = g.mesh.Loc("u_lightDir");
    u.lightColour = g.mesh.Loc("u_lightColour");
    u.ambient = g.mesh.Loc("u_ambient");
    u.cameraPos = g.mesh.Loc("u_cameraPos");
    u.fogColour = g.mesh.Loc("u_fogColour");
    u.fogDensity = g.mesh.Loc("u_fogDensity");
    u.colour = g.mesh.Loc("u_colour");
    u.textured = g.mesh.Loc("u_textured");
    u.unlit = g.mesh.Loc("u_unlit");
    u.offset = g.mesh.Loc("u_texOffset");
    u.scale = g.mesh.Loc("u_texScale");
    u.planar = g.mesh.Loc("u_planarUv");
    g.outlineViewProj = g.outline.Loc("u_viewProj");
    g.shadowViewProj = g.shadow.Loc("u_viewProj");
    g.particleViewProj = g.particle.Loc("u_viewProj");
    g.particleRight = g.particle.Loc("u_right");
    g.particleUp = g.particle.Loc("u_up");
    // Every program samples unit 0 and the shadows' colour never changes: set once.
    for (const Gl::Program* p : {&g.mesh, &g.shadow, &g.particle, &g.ui[0], &g.ui[1], &g.ui[2]}) {
        glUseProgram(p->id);
        glUniform1i(p->Loc("u_tex"), 0);
    }
    glUseProgram(g.shadow.id);
    glUniform4f(g.shadow.Loc("u_shadowColour"), 0.22f, 0.27f, 0.42f, 0.42f);
    glUseProgram(0);

    GLuint buffers[7];
    glGenBuffers(7, buffers);
    g.instanceVbo = buffers[0];
    g.outlineVbo = buffers[1];
    g.shadowVbo = buffers[2];
    g.particleVbo = buffers[3];
    g.uiVbo = buffers[4];
    g.quadIbo = buffers[5];
    g.screenVbo = buffers[6];

    GLuint culled[2];
    glGenBuffers(2, culled);
    g.culledInstanceVbo = culled[0];
    g.culledOutlineVbo = culled[1];

    GLuint vaos[4];
    glGenVertexArrays(4, vaos);
    g.shadowVao = vaos[0];
    g.particleVao = vaos[1];
    g.uiVao = vaos[2];
    g.screenVao = vaos[3];
    g.EnsureQuadIndices(1024);

    // Shadows and particles: quads of four corner vertices, indexed as the UI's are.
    glBindVertexArray(g.shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
    VertexAttrib(0, 2, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, corner));
    VertexAttrib(1, 4, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, a));
    VertexAttrib(2, 4, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, b));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);

    glBindVertexArray(g.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.particleVbo);
    VertexAttrib(0, 2, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, corner));
    VertexAttrib(1, 4, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, a));
    VertexAttrib(2, 4, GL_FLOAT, false, sizeof(CornerVertex), offsetof(CornerVertex, b));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.quadIbo);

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
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    g.white = MakeGlTexture(1, 1, white, false, false);
    Image disc = MakeSoftDisc(64);
    g.softDisc = MakeGlTexture(disc.width, disc.height, disc.rgba.data(), false, true);
    return glGetError() == GL_NO_ERROR;
}

GlRenderer::~GlRenderer() {
    Gl& g = *gl_;
    for (Gl::Mesh& m : g.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (GLuint t : g.textures) glDeleteTextures(1, &t);
    for (GLuint p : {g.mesh.id, g.outline.id, g.shadow.id, g.particle.id, g.ui[0].id, g.ui[1].id, g.ui[2].id}) glDeleteProgram(p);
    GLuint buffers[7] = {g.instanceVbo, g.outlineVbo, g.shadowVbo, g.particleVbo, g.uiVbo, g.quadIbo, g.screenVbo};
    glDeleteBuffers(7, buffers);
    GLuint culled[2] = {g.culledInstanceVbo, g.culledOutlineVbo};
    glDeleteBuffers(2, culled);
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

void GlRenderer::UploadTexture(uint32_t slot, int w, int h, const uint8_t* rgba, bool repeat, bool linear) {
    Gl& g = *gl_;
    if (slot >= g.textures.size()) g.textures.resize(slot + 1, 0);
    if (g.textures[slot]) glDeleteTextures(1, &g.textures[slot]);
    g.textures[slot] = MakeGlTexture(w, h, rgba, repeat, linear);
    g.textureStamp++;
}

void GlRenderer::ReleaseTexture(uint32_t slot) {
    Gl& g = *gl_;
    if (slot >= g.textures.size()) return;
    glDeleteTextures(1, &g.textures[slot]);
    g.textures[slot] = 0;
    g.textureStamp++;
}

// What every pass of one frame shares.
struct GlRenderer::Frame {
    glm::mat4 viewProj{1.0f};
    glm::vec3 camRight{1, 0, 0}, camUp{0, 1, 0};
    RenderStats* stats = nullptr;
    void Draw(int triangles) const {
        stats->draw_calls++;
        stats->triangles += triangles;
    }
};

void GlRenderer::Render(const FrameQueue& q, RenderStats& stats) {
    Gl& g = *gl_;
    g.stats = &stats;
    const FrameView& view = q.view;
    Frame f;
    f.stats = &stats;
    f.viewProj = view.ProjectionMatrix() * view.ViewMatrix();
    // On screen, right is the camera's +X once the view is mirrored.
    f.camRight = view.cameraRotation * glm::vec3(view.mirrorX ? -1.0f : 1.0f, 0.0f, 0.0f);
    f.camUp = view.cameraRotation * glm::vec3(0, 1, 0);

    BeginPasses(q);
    UploadStreams(q);
    DrawMeshes(q, f, false);
    DrawOutlines(q, f);
    // Blended passes: depth tested, not written.
    g.Set(GL_BLEND, true);
    glDepthMask(GL_FALSE);
    g.Set(GL_CULL_FACE, false);
    DrawShadows(q, f);
    DrawMeshes(q, f, true);
    DrawParticles(q, f);
    DrawWorldItems(q, f);
    DrawScreenUi(q, f);

    g.BindVertexArray(0);
    glDepthMask(GL_TRUE);
    g.Set(GL_BLEND, false);
    g.stats = nullptr;
}

void GlRenderer::BeginPasses(const FrameQueue& q) {
    Gl& g = *gl_;
    const FrameView& view = q.view;
    g.viewportW = std::max(view.viewportWidth, 1);
    g.viewportH = std::max(view.viewportHeight, 1);
    glViewport(0, 0, g.viewportW, g.viewportH);
    glClearColor(view.clearColour.r, view.clearColour.g, view.clearColour.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.Set(GL_DEPTH_TEST, true);
    glDepthFunc(GL_LEQUAL);
    g.Set(GL_CULL_FACE, true);
    glCullFace(GL_BACK);
    // A mirrored view turns counter-clockwise faces clockwise on screen.
    glFrontFace(view.mirrorX ? GL_CW : GL_CCW);
    g.Set(GL_BLEND, false);
    // Blending keeps the target's alpha opaque so screenshots have no holes.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
    g.Changed(8);
    // Uploads and resource changes between frames bind as they like.
    g.ForgetBindings();
    g.materialSet = {};

    // The view's uniforms, once a frame.
    const glm::mat4 viewProj = view.ProjectionMatrix() * view.ViewMatrix();
    const Gl::MeshUniforms& u = g.meshU;
    g.UseProgram(g.mesh.id);
    glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(u.lightDir, 1, glm::value_ptr(glm::normalize(view.lightDirection)));
    glUniform3fv(u.lightColour, 1, glm::value_ptr(view.lightColour));
    glUniform3fv(u.ambient, 1, glm::value_ptr(view.ambientColour));
    glUniform3fv(u.cameraPos, 1, glm::value_ptr(view.cameraPosition));
    glUniform3fv(u.fogColour, 1, glm::value_ptr(glm::vec3(view.clearColour)));
    glUniform1f(u.fogDensity, view.fogDensity);
    g.Uniform(7);
}

// Whether the shadows drawn are other spans than the staged ones (and notes the new ones).
bool GlRenderer::ShadowsDrawnChanged(const CulledStream<FrameQueue::Shadow>& shown) {
    auto& last = gl_->shadowsDrawn;
    const bool same = last.size() == shown.drawn.size() &&
                      std::equal(last.begin(), last.end(), shown.drawn.begin(), [](const auto& a, const auto& b) {
                          return a.first == b.first && a.count == b.count && a.compacted == b.compacted;
                      });
    if (!same) last.assign(shown.drawn.begin(), shown.drawn.end());
    return !same;
}

void GlRenderer::UploadStreams(const FrameQueue& q) {
    Gl& g = *gl_;
    RenderStats& stats = *g.stats;
    // Instance matrices stay in their buffer from frame to frame: only what moved is written.
    Patch(g.instanceVbo, g.instanceCap, q.instances, q.changedInstances, stats);
    const auto& shown = q.DrawnInstances();
    Patch(g.culledInstanceVbo, g.culledInstanceCap, shown.compacted, shown.changedCompacted, stats);
    const auto& shownOutlines = q.DrawnOutlines();
    Patch(g.culledOutlineVbo, g.culledOutlineCap, shownOutlines.compacted, shownOutlines.changedCompacted, stats);
    if (!q.outlines.empty() && q.outlinesChanged)
        Stream(GL_ARRAY_BUFFER, g.outlineVbo, g.outlineCap, q.outlines.data(),
               q.outlines.size() * sizeof(FrameQueue::OutlineInstance), stats);
    // The blobs drawn, from the kept ones or their compacted copy, written again only
    // when what is drawn changed.
    const auto& shownShadows = q.DrawnShadows();
    const bool drawnChanged = ShadowsDrawnChanged(shownShadows);
    if (q.shadowsChanged || !shownShadows.changedCompacted.empty() || drawnChanged) {
        std::vector<CornerVertex>& verts = g.shadowVertices;
        verts.clear();
        for (const auto& d : shownShadows.drawn) {
            const FrameQueue::Shadow* from = (d.compacted ? shownShadows.compacted.data() : q.shadows.data()) + d.first;
            for (uint32_t i = 0; i < d.count; ++i) {
                const FrameQueue::Shadow& sh = from[i];
                AddCorners(verts, {sh.x, sh.z, sh.strength, sh.unused}, {sh.ax, sh.az, sh.bx, sh.bz});
            }
        }
        g.shadowQuads = verts.size() / 4;
        if (g.shadowQuads) {
            g.EnsureQuadIndices(g.shadowQuads);
            Stream(GL_ARRAY_BUFFER, g.shadowVbo, g.shadowCap, verts.data(), verts.size() * sizeof(CornerVertex), stats);
        }
    }
    if (!q.particleRanges.empty()) {
        std::vector<CornerVertex>& verts = g.particleVertices;
        verts.clear();
        for (const ParticleInstance& p : q.particles) AddCorners(verts, {p.position, p.size}, p.colour);
        g.EnsureQuadIndices(q.particles.size());
        Stream(GL_ARRAY_BUFFER, g.particleVbo, g.particleCap, verts.data(), verts.size() * sizeof(CornerVertex), stats);
    }
}

namespace {
// Points the four columns of the instance matrix (attributes 4 to 7) at `first` in `buffer`.
void BindInstances(GLuint buffer, size_t first, GLsizei stride) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint c = 0; c < 4; ++c) {
        VertexAttrib(4 + c, 4, GL_FLOAT, false, stride, first * size_t(stride) + c * 16);
        glVertexAttribDivisor(4 + c, 1);
    }
}
constexpr int kBindInstancesCalls = 1 + 4 * 3;
}  // namespace

// One instanced call per (mesh, material) batch, opaque or transparent ones.
void GlRenderer::DrawMeshes(const FrameQueue& q, const Frame& f, bool transparent) {
    Gl& g = *gl_;
    const Gl::MeshUniforms& u = g.meshU;
    Gl::MaterialUniforms& set = g.materialSet;
    g.UseProgram(g.mesh.id);
    for (const auto& d : q.DrawnInstances().drawn) {
        const FrameQueue::MeshBatch& b = q.batches[d.group];
        if (b.transparent != transparent) continue;
        const MaterialDesc& mat = *materials_.Get(b.material);
        const MeshInfo& info = *meshes_.Get(b.mesh);
        const Gl::Mesh& mesh = g.meshes[b.mesh.index];
        const GLuint tex = g.Texture(mat.texture, textures_, 0);
        const int textured = tex != 0, unlit = mat.unlit, planar = !info.hasUvs;
        if (set.colour != mat.colour) {
            glUniform4fv(u.colour, 1, glm::value_ptr(mat.colour));
            set.colour = mat.colour;
            g.Uniform();
        }
        if (set.textured != textured) {
            glUniform1i(u.textured, textured);
            set.textured = textured;
            g.Uniform();
        }
        if (set.unlit != unlit) {
            glUniform1i(u.unlit, unlit);
            set.unlit = unlit;
            g.Uniform();
        }
        if (textured && set.offset != mat.textureOffset) {
            glUniform2fv(u.offset, 1, glm::value_ptr(mat.textureOffset));
            set.offset = mat.textureOffset;
            g.Uniform();
        }
        if (textured && set.scale != mat.textureScale) {
            glUniform2fv(u.scale, 1, glm::value_ptr(mat.textureScale));
            set.scale = mat.textureScale;
            g.Uniform();
        }
        if (textured && set.planar != planar) {
            glUniform1i(u.planar, planar);
            set.planar = planar;
            g.Uniform();
        }
        g.BindTexture(tex ? tex : g.white);
        g.BindVertexArray(mesh.vao);
        BindInstances(d.compacted ? g.culledInstanceVbo : g.instanceVbo, d.first, sizeof(glm::mat4));
        g.Changed(kBindInstancesCalls);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(d.count));
        f.Draw(info.triangles * int(d.count));
    }
}

// The grown mesh with its front faces culled shows only around the edge.
void GlRenderer::DrawOutlines(const FrameQueue& q, const Frame& f) {
    Gl& g = *gl_;
    const auto& shown = q.DrawnOutlines();
    if (q.outlines.empty() || shown.drawn.empty()) return;
    g.UseProgram(g.outline.id);
    glUniformMatrix4fv(g.outlineViewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    g.Uniform();
    glCullFace(GL_FRONT);
    for (const auto& d : shown.drawn) {
        const FrameQueue::OutlineBatch& b = q.outlineBatches[d.group];
        const Gl::Mesh& mesh = g.meshes[b.mesh.index];
        g.BindVertexArray(mesh.vao);
        BindInstances(d.compacted ? g.culledOutlineVbo : g.outlineVbo, d.first, sizeof(FrameQueue::OutlineInstance));
        VertexAttrib(8, 4, GL_FLOAT, false, sizeof(FrameQueue::OutlineInstance),
                     d.first * sizeof(FrameQueue::OutlineInstance) + offsetof(FrameQueue::OutlineInstance, colour));
        glVertexAttribDivisor(8, 1);
        g.Changed(kBindInstancesCalls + 3);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(d.count));
        glDisableVertexAttribArray(8);
        g.Changed();
        if (const MeshInfo* info = meshes_.Get(b.mesh)) f.Draw(info->triangles * int(d.count));
    }
    glCullFace(GL_BACK);
    g.Changed(2);
}

// The blob shadows, one call.
void GlRenderer::DrawShadows(const FrameQueue&, const Frame& f) {
    Gl& g = *gl_;
    if (!g.shadowQuads) return;
    g.UseProgram(g.shadow.id);
    glUniformMatrix4fv(g.shadowViewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    g.Uniform();
    g.BindTexture(g.softDisc);
    g.Set(GL_POLYGON_OFFSET_FILL, true);
    glPolygonOffset(-1.0f, -4.0f);  // sits on the ground without fighting it
    g.BindVertexArray(g.shadowVao);
    glDrawElements(GL_TRIANGLES, GLsizei(g.shadowQuads * 6), GL_UNSIGNED_INT, nullptr);
    g.Set(GL_POLYGON_OFFSET_FILL, false);
    g.Changed();
    f.Draw(int(g.shadowQuads) * 2);
}

// Camera-facing quads, one call per range of one texture.
void GlRenderer::DrawParticles(const FrameQueue& q, const Frame& f) {
    Gl& g = *gl_;
    if (q.particleRanges.empty()) return;
    g.UseProgram(g.particle.id);
    glUniformMatrix4fv(g.particleViewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    glUniform3fv(g.particleRight, 1, glm::value_ptr(f.camRight));
    glUniform3fv(g.particleUp, 1, glm::value_ptr(f.camUp));
    g.Uniform(3);
    g.BindVertexArray(g.particleVao);
    for (const FrameQueue::ParticleRange& r : q.particleRanges) {
        g.BindTexture(g.Texture(r.texture, textures_, g.softDisc));
        glDrawElements(GL_TRIANGLES, GLsizei(r.count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(r.first) * 6 * sizeof(uint32_t)));
        f.Draw(int(r.count) * 2);
    }
}

namespace {
// Appends a quad's four corners (top-left, top-right, bottom-right, bottom-left).
void AddQuad(std::vector<UiVertex>& verts, const glm::vec3 corners[4], const glm::vec4& uv, const glm::vec4& colour,
             const glm::vec4& params) {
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
}

glm::vec4 FillParams(bool text, const UiFill& fill) {
    return {text ? 1.0f : 0.0f, float(int(fill.mode)), std::clamp(fill.amount, 0.0f, 1.0f), float(fill.origin)};
}
}  // namespace

void GlRenderer::UploadFontIfChanged() {
    Gl& g = *gl_;
    const FontAtlas& font = Font();
    if (!font.IsLoaded() || g.fontRevision == font.Revision()) return;
    if (!g.fontTexture) glGenTextures(1, &g.fontTexture);
    g.BindTexture(g.fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.AtlasPixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.fontRevision = font.Revision();
}

// World texts and sprites in submission order, blended and depth tested; consecutive
// ones that sample the same texture form one run, drawn in one call.
void GlRenderer::DrawWorldItems(const FrameQueue& q, const Frame& f) {
    Gl& g = *gl_;
    UploadFontIfChanged();
    std::vector<UiVertex>& verts = g.uiVertices;
    verts.clear();
    std::vector<Gl::WorldRun>& runs = g.worldRuns;
    runs.clear();
    bool anyFill = false;
    for (const FrameQueue::WorldItem& item : q.worldItems) {
        const size_t before = verts.size() / 4;
        GLuint tex;
        if (item.sprite) {
            const FrameQueue::WorldSprite& s = q.worldSprites[item.index];
            const glm::vec2 h = s.size * 0.5f;
            auto at = [&](float x, float y) { return glm::vec3(s.world * glm::vec4(x, y, 0.0f, 1.0f)); };
            const glm::vec3 c[4] = {at(-h.x, h.y), at(h.x, h.y), at(h.x, -h.y), at(-h.x, -h.y)};
            AddQuad(verts, c, s.uv, s.colour, FillParams(false, s.fill));
            anyFill |= s.fill.mode != FillMode::None;
            tex = g.Texture(s.texture, textures_, g.white);
        } else {
            const FrameQueue::WorldText& t = q.worldTexts[item.index];
            const glm::vec3 right = t.billboard ? f.camRight : t.rotation * glm::vec3(1, 0, 0);
            const glm::vec3 up = t.billboard ? f.camUp : t.rotation * glm::vec3(0, 1, 0);
            for (uint32_t i = t.firstGlyph; i < t.firstGlyph + t.glyphCount; ++i) {
                const GlyphQuad& gq = q.worldGlyphs[i];
                auto at = [&](float x, float y) { return t.position + right * x - up * y; };
                const glm::vec3 c[4] = {at(gq.x0, gq.y0), at(gq.x1, gq.y0), at(gq.x1, gq.y1), at(gq.x0, gq.y1)};
                AddQuad(verts, c, {gq.u0, gq.v0, gq.u1, gq.v1}, t.colour, {1, 0, 1, 0});
            }
            tex = g.fontTexture;
        }
        const size_t n = verts.size() / 4 - before;
        if (n == 0) continue;
        if (!runs.empty() && runs.back().texture == tex)
            runs.back().count += n;
        else
            runs.push_back({before, n, tex});
    }
    const size_t quads = verts.size() / 4;
    if (!quads) return;
    g.EnsureQuadIndices(quads);
    Stream(GL_ARRAY_BUFFER, g.uiVbo, g.uiCap, verts.data(), verts.size() * sizeof(UiVertex), *g.stats);
    g.BindVertexArray(g.uiVao);
    bool matrixSet[Gl::kUiKinds] = {};
    for (const Gl::WorldRun& run : runs) {
        // A run of font texture is all text; the fill shader covers the rest when any sprite fills.
        const Gl::UiKind kind = anyFill ? Gl::kFill : run.texture == g.fontTexture ? Gl::kText : Gl::kSprite;
        UseUi(kind, f.viewProj, matrixSet);
        DrawQuads(f, run.first, run.count, run.texture);
    }
}

void GlRenderer::UseUi(int kind, const glm::mat4& matrix, bool* matrixSet) {
    Gl& g = *gl_;
    g.UseProgram(g.ui[kind].id);
    if (matrixSet[kind]) return;
    glUniformMatrix4fv(g.uiMatrix[kind], 1, GL_FALSE, glm::value_ptr(matrix));
    g.Uniform();
    matrixSet[kind] = true;
}

void GlRenderer::DrawQuads(const Frame& f, size_t first, size_t count, GLuint texture) {
    gl_->BindTexture(texture);
    glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT, reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
    f.Draw(int(count) * 2);
}

// The screen-space UI over everything. Its quads stay in their buffer until they change.
void GlRenderer::DrawScreenUi(const FrameQueue& q, const Frame& f) {
    Gl& g = *gl_;
    if (q.uiChanged || g.screenRunsFont != g.fontTexture || g.screenRunsStamp != g.textureStamp) {
        std::vector<UiVertex>& verts = g.uiVertices;
        verts.clear();
        g.screenRuns.clear();
        auto textureOf = [&](const FrameQueue::UiQuad& u) {
            return u.text ? g.fontTexture : g.Texture(u.texture, textures_, g.white);
        };
        for (size_t i = 0; i < q.ui.size(); ++i) {
            const FrameQueue::UiQuad& u = q.ui[i];
            const UiRect& r = u.rect;
            const glm::vec3 c[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0},
                                    {r.x, r.y + r.height, 0}};
            AddQuad(verts, c, u.uv, u.colour, FillParams(u.text, u.fill));
            // Consecutive quads that sample the same texture go in one call.
            const GLuint tex = textureOf(u);
            const Gl::UiKind kind = u.fill.mode != FillMode::None ? Gl::kFill : u.text ? Gl::kText : Gl::kSprite;
            if (g.screenRuns.empty() || g.screenRuns.back().texture != tex) {
                g.screenRuns.push_back({i, 1, tex, kind});
            } else {
                Gl::ScreenRun& run = g.screenRuns.back();
                run.count++;
                if (run.kind != kind) run.kind = Gl::kFill;  // the fill shader draws every kind
            }
        }
        g.screenQuads = q.ui.size();
        g.screenRunsFont = g.fontTexture;
        g.screenRunsStamp = g.textureStamp;
        if (g.screenQuads) {
            g.EnsureQuadIndices(g.screenQuads);
            Stream(GL_ARRAY_BUFFER, g.screenVbo, g.screenCap, verts.data(), verts.size() * sizeof(UiVertex), *g.stats);
        }
    }
    if (q.ui.empty()) return;
    g.BindVertexArray(g.screenVao);
    g.Set(GL_DEPTH_TEST, false);
    const glm::mat4 ortho = glm::ortho(0.0f, float(g.viewportW), float(g.viewportH), 0.0f, -1.0f, 1.0f);
    bool matrixSet[Gl::kUiKinds] = {};
    for (const Gl::ScreenRun& run : g.screenRuns) {
        UseUi(run.kind, ortho, matrixSet);
        DrawQuads(f, run.first, run.count, run.texture);
    }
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
