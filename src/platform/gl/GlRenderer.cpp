#include "platform/gl/GlRenderer.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <utility>

#include "engine/display/Geometry.h"

namespace platform::gl {

using engine::display::Filter;
using engine::display::Image;
using engine::display::QuadCommand;
using engine::display::Rect;

namespace {

constexpr int kMaxQuadsPerBatch = 4096;
constexpr int kFloatsPerVertex = 8;  // x y u v r g b a
constexpr int kMaxLayerSize = 4096;
// OpenGL ES 3.0's framebuffer blit, looked up at run time (an ES 2 context has none).
constexpr GLenum kReadFramebuffer = 0x8CA8, kDrawFramebuffer = 0x8CA9;
using BlitFramebuffer = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);

const char* kVertexShader = R"(#version 100
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
uniform vec4 uProj;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    gl_Position = vec4(aPos.x * uProj.x + uProj.z, aPos.y * uProj.y + uProj.w, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// Textures hold premultiplied alpha; the vertex colour is premultiplied too.
const char* kQuadFragment = R"(#version 100
precision mediump float;
uniform sampler2D uTex;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    gl_FragColor = texture2D(uTex, vUv) * vColor;
}
)";

const char* kColorMatrixFragment = R"(#version 100
precision mediump float;
uniform sampler2D uTex;
uniform mat4 uMatrix;
uniform vec4 uOffset;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    vec4 c = texture2D(uTex, vUv);
    if (c.a > 0.0) c.rgb /= c.a;
    c = clamp(uMatrix * c + uOffset, 0.0, 1.0);
    c.rgb *= c.a;
    gl_FragColor = c * vColor.a;
}
)";

// One direction of a separable 9-tap Gaussian; uStep is the distance between taps in texture units.
const char* kBlurFragment = R"(#version 100
precision mediump float;
uniform sampler2D uTex;
uniform vec2 uStep;
varying vec2 vUv;
varying vec4 vColor;
void main() {
    vec4 sum = texture2D(uTex, vUv) * 0.2270270;
    sum += (texture2D(uTex, vUv + uStep) + texture2D(uTex, vUv - uStep)) * 0.1945946;
    sum += (texture2D(uTex, vUv + 2.0 * uStep) + texture2D(uTex, vUv - 2.0 * uStep)) * 0.1216216;
    sum += (texture2D(uTex, vUv + 3.0 * uStep) + texture2D(uTex, vUv - 3.0 * uStep)) * 0.0540541;
    sum += (texture2D(uTex, vUv + 4.0 * uStep) + texture2D(uTex, vUv - 4.0 * uStep)) * 0.0162162;
    gl_FragColor = sum * vColor.a;
}
)";

GLuint compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("GL shader does not compile: ") + log);
    }
    return s;
}

struct Program {
    GLuint id = 0;
    GLint proj = -1, tex = -1, matrix = -1, offset = -1, step = -1;
};

Program link(const char* fragment) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glBindAttribLocation(p.id, 0, "aPos");
    glBindAttribLocation(p.id, 1, "aUv");
    glBindAttribLocation(p.id, 2, "aColor");
    glLinkProgram(p.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("GL program does not link: ") + log);
    }
    p.proj = glGetUniformLocation(p.id, "uProj");
    p.tex = glGetUniformLocation(p.id, "uTex");
    p.matrix = glGetUniformLocation(p.id, "uMatrix");
    p.offset = glGetUniformLocation(p.id, "uOffset");
    p.step = glGetUniformLocation(p.id, "uStep");
    return p;
}

// The bound texture's filter, clamped at its edges (pictures, layers and the retained frame alike).
void setSampling(GLint filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// `packed` is an image whose pixels these are when the caller looked for grey already (see
// engine::display::packGreyPixels): its luminanceAlpha is then taken as it is, and no pixel is looked
// at again here. Null: they are looked at here.
GLuint uploadTexture(int w, int h, const uint8_t* rgba, const Image* packed = nullptr) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    setSampling(GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const size_t pixels = static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0));
    // A grey picture is uploaded as luminance and alpha: sampled, it gives (L, L, L, A), the same
    // values as the RGBA texels, in half the memory (the driver stores two bytes a pixel).
    const bool looked = packed && packed->greyLooked;
    std::vector<uint8_t> own;
    if (!looked && rgba && pixels > 0) own = engine::display::luminanceAlphaOf(rgba, pixels);
    const std::vector<uint8_t>& la = looked ? packed->luminanceAlpha : own;
    if (pixels > 0 && la.size() == pixels * 2) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, w, h, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE,
                     la.data());
        return id;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return id;
}

// The pixels to upload: the image's own when they are premultiplied already, else a premultiplied copy.
std::vector<uint8_t> premultiplied(const Image& image) {
    Image out{image.width, image.height, image.rgba, image.premultiplied};
    engine::display::premultiplyAlpha(out);
    return std::move(out.rgba);
}

// A texture made from decoded pixels. It deletes its GL name only while the context lives, and then
// notes the deletion in `deleted` (see GlRenderer::freeReleased).
class GlTexture final : public engine::display::TextureSource {
  public:
    GlTexture(const Image& image, bool keepPixels, std::shared_ptr<bool> contextAlive,
              std::shared_ptr<bool> deleted)
        : m_width(image.width),
          m_height(image.height),
          m_contextAlive(std::move(contextAlive)),
          m_deleted(std::move(deleted)) {
        auto pixels = premultiplied(image);
        m_id = uploadTexture(m_width, m_height, pixels.data(), image.premultiplied ? &image : nullptr);
        if (keepPixels) m_pixels = std::move(pixels);
    }
    // Takes the pixels over and premultiplies them in place (unless they are already): no second copy
    // while uploading. A grey picture packed already is uploaded as packed.
    GlTexture(Image&& image, bool keepPixels, std::shared_ptr<bool> contextAlive,
              std::shared_ptr<bool> deleted)
        : m_width(image.width),
          m_height(image.height),
          m_contextAlive(std::move(contextAlive)),
          m_deleted(std::move(deleted)) {
        engine::display::premultiplyAlpha(image);
        m_id = uploadTexture(m_width, m_height, image.rgba.data(), &image);
        if (keepPixels) m_pixels = std::move(image.rgba);
    }
    bool keepsPixels() const { return !m_pixels.empty(); }
    // Uploads pixels given again from outside (same size as before).
    bool restoreFrom(const Image& image) {
        if (image.width != m_width || image.height != m_height ||
            image.rgba.size() < static_cast<size_t>(m_width) * m_height * 4)
            return false;
        m_id = uploadTexture(m_width, m_height, premultiplied(image).data());
        return true;
    }
    ~GlTexture() override {
        if (m_id && *m_contextAlive) {
            glDeleteTextures(1, &m_id);
            *m_deleted = true;
        }
    }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    uint32_t handle() const override { return m_id; }
    bool restore() override {
        if (m_pixels.empty()) return false;
        m_id = uploadTexture(m_width, m_height, m_pixels.data());
        return true;
    }
    void forget() { m_id = 0; }
    void destroy() {
        if (m_id) glDeleteTextures(1, &m_id);
        m_id = 0;
    }

  private:
    int m_width, m_height;
    GLuint m_id = 0;
    std::vector<uint8_t> m_pixels;  // premultiplied, for restoring after a lost context
    std::shared_ptr<bool> m_contextAlive;
    std::shared_ptr<bool> m_deleted;
};

struct Fbo {
    GLuint fbo = 0, tex = 0;
    int width = 0, height = 0;
    bool busy = false;
    int64_t lastFrame = 0;  // the frame that used it last
};

struct Target {
    Fbo* fbo;                 // null: the window
    int x, y, width, height;  // stage pixels covered
};

}  // namespace

struct GlRenderer::Impl {
    std::shared_ptr<bool> contextAlive = std::make_shared<bool>(true);
    // A texture (a picture's or a layer's) was deleted since the last freeReleased().
    std::shared_ptr<bool> texturesDeleted = std::make_shared<bool>(false);
    Program quad, colorMatrix, blur;
    GLuint vbo = 0, ibo = 0, white = 0;
    std::vector<float> vertices;
    GLuint batchTexture = 0;
    int batchQuads = 0;
    int drawCalls = 0;
    int frameWidth = 1, frameHeight = 1;
    int64_t frameNumber = 0;
    std::vector<Target> targets;
    std::vector<Rect> clips;
    std::vector<std::unique_ptr<Fbo>> fbos;
    std::vector<std::weak_ptr<GlTexture>> textures;
    // Partial frames: the area the current frame draws (window pixels), and what the last frames
    // drew, newest first (a whole frame is the whole window), for back buffers older than one frame.
    bool partial = false;
    Rect area;
    std::deque<Rect> drawnAreas;
    static constexpr size_t kAreaHistory = 3;
    // The retained frame (FrameTarget): a texture of the window's size drawn as the window would be
    // (bottom row first), so that copying it over the back buffer gives the same pixels.
    GLuint frameFbo = 0, frameTex = 0;
    int retainedWidth = 0, retainedHeight = 0;
    bool retainedValid = false;        // it holds the whole last frame
    bool retainedUnavailable = false;  // it could not be made: frames go to the window
    bool retained = false;             // the current frame draws into it
    BlitFramebuffer blit = nullptr;    // copies it where the context has ES 3's blit

    GLuint windowFramebuffer() const { return retained ? frameFbo : 0; }

    void releaseRetained(bool deleteObjects) {
        if (deleteObjects && frameFbo) glDeleteFramebuffers(1, &frameFbo);
        if (deleteObjects && frameTex) glDeleteTextures(1, &frameTex);
        frameFbo = frameTex = 0;
        retainedWidth = retainedHeight = 0;
        retainedValid = false;
    }

    // Makes the retained frame for this window size (a new size starts it empty); false when the
    // driver cannot.
    bool ensureRetained(int w, int h) {
        if (frameFbo && retainedWidth == w && retainedHeight == h) return true;
        releaseRetained(true);
        if (retainedUnavailable) return false;
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (maxSize > 0 && (w > maxSize || h > maxSize)) return false;
        glGenTextures(1, &frameTex);
        glBindTexture(GL_TEXTURE_2D, frameTex);
        // Copied texel for pixel: no filtering.
        setSampling(GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &frameFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameTex, 0);
        bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            releaseRetained(true);
            retainedUnavailable = true;
            return false;
        }
        retainedWidth = w, retainedHeight = h;
        return true;
    }

    // Copies the retained frame over the back buffer: all of it, or only the box (whole pixels).
    void presentRetained(const Rect* box) {
        int x0 = 0, y0 = 0, x1 = frameWidth, y1 = frameHeight;  // GL rows, from the bottom
        if (box) {
            x0 = static_cast<int>(box->x), x1 = static_cast<int>(box->x + box->width);
            y0 = frameHeight - static_cast<int>(box->y + box->height),
            y1 = frameHeight - static_cast<int>(box->y);
        }
        if (blit) {
            glDisable(GL_SCISSOR_TEST);
            glBindFramebuffer(kReadFramebuffer, frameFbo);
            glBindFramebuffer(kDrawFramebuffer, 0);
            blit(x0, y0, x1, y1, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, frameWidth, frameHeight);
        if (box) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, x1 - x0, y1 - y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glDisable(GL_BLEND);
        vertices.clear();
        auto w = static_cast<float>(frameWidth), h = static_cast<float>(frameHeight);
        // The stage's top row is the texture's last.
        pushVertex(0, 0, 0, 1, 1, 1, 1, 1);
        pushVertex(w, 0, 1, 1, 1, 1, 1, 1);
        pushVertex(0, h, 0, 0, 1, 1, 1, 1);
        pushVertex(w, h, 1, 0, 1, 1, 1, 1);
        drawVertices(quad, frameTex, 1);
        vertices.clear();
        glEnable(GL_BLEND);
    }

    void rememberDrawn(const Rect& r) {
        drawnAreas.push_front(r);
        if (drawnAreas.size() > kAreaHistory) drawnAreas.pop_back();
    }

    void create() {
        quad = link(kQuadFragment);
        colorMatrix = link(kColorMatrixFragment);
        blur = link(kBlurFragment);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        std::vector<uint16_t> indices(kMaxQuadsPerBatch * 6);
        for (int q = 0; q < kMaxQuadsPerBatch; ++q) {
            auto b = static_cast<uint16_t>(q * 4);
            uint16_t* i = &indices[static_cast<size_t>(q) * 6];
            i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b + 1, i[4] = b + 3, i[5] = b + 2;
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        const uint8_t px[4] = {255, 255, 255, 255};
        white = uploadTexture(1, 1, px);
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 0;
        if (version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3)
            blit = reinterpret_cast<BlitFramebuffer>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
        vertices.reserve(static_cast<size_t>(kMaxQuadsPerBatch) * 4 * kFloatsPerVertex);
    }

    void destroy(bool deleteObjects) {
        if (deleteObjects) {
            for (Program* p : {&quad, &colorMatrix, &blur})
                if (p->id) glDeleteProgram(p->id);
            if (vbo) glDeleteBuffers(1, &vbo);
            if (ibo) glDeleteBuffers(1, &ibo);
            if (white) glDeleteTextures(1, &white);
            for (auto& f : fbos) {
                glDeleteFramebuffers(1, &f->fbo);
                glDeleteTextures(1, &f->tex);
            }
        }
        releaseRetained(deleteObjects);
        retainedUnavailable = false;
        quad = colorMatrix = blur = Program{};
        vbo = ibo = white = 0;
        fbos.clear();
    }

    const Target& target() const { return targets.back(); }

    void setProjection(const Program& p, const Target& t) {
        if (!t.fbo)
            glUniform4f(p.proj, 2.f / t.width, -2.f / t.height, -1.f - 2.f * t.x / t.width,
                        1.f + 2.f * t.y / t.height);
        else
            glUniform4f(p.proj, 2.f / t.width, 2.f / t.height, -1.f - 2.f * t.x / t.width,
                        -1.f - 2.f * t.y / t.height);
    }

    void bindTarget(const Target& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo ? t.fbo->fbo : windowFramebuffer());
        glViewport(0, 0, t.width, t.height);
        applyScissor();
    }

    // What of the stage the current target can show: its own pixels, within the clip and, drawing
    // into the window during a partial frame, within the frame's area.
    Rect visibleBox() const {
        const Target& t = target();
        Rect box{static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.width),
                 static_cast<float>(t.height)};
        if (!clips.empty()) box = engine::display::rectIntersection(box, clips.back());
        if (partial && !t.fbo) box = engine::display::rectIntersection(box, area);
        return box;
    }

    void applyScissor() {
        const Target& t = target();
        // The area of a partial frame limits what reaches the window; layers draw whole.
        bool limit = partial && !t.fbo;
        if (clips.empty() && !limit) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        Rect c = clips.empty() ? area : clips.back();
        if (limit && !clips.empty()) c = engine::display::rectIntersection(c, area);
        int x0 = static_cast<int>(std::floor(c.x)) - t.x, y0 = static_cast<int>(std::floor(c.y)) - t.y;
        int x1 = static_cast<int>(std::ceil(c.x + c.width)) - t.x,
            y1 = static_cast<int>(std::ceil(c.y + c.height)) - t.y;
        int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0);
        glEnable(GL_SCISSOR_TEST);
        if (t.fbo)
            glScissor(x0, y0, w, h);
        else
            glScissor(x0, t.height - y1, w, h);
    }

    void useVertexLayout() {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    }

    void drawVertices(const Program& p, GLuint texture, int quads) {
        glUseProgram(p.id);
        setProjection(p, target());
        glUniform1i(p.tex, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        useVertexLayout();
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls;
    }

    void flush() {
        if (batchQuads == 0) return;
        drawVertices(quad, batchTexture, batchQuads);
        vertices.clear();
        batchQuads = 0;
    }

    void pushVertex(float x, float y, float u, float v, float r, float g, float b, float a) {
        size_t at = vertices.size();
        vertices.resize(at + kFloatsPerVertex);  // capacity is reserved for a whole batch
        float* p = vertices.data() + at;
        p[0] = x, p[1] = y, p[2] = u, p[3] = v, p[4] = r, p[5] = g, p[6] = b, p[7] = a;
    }

    // Layers of a size that the last frames did not use are given back: a filtered object that
    // changes size as it animates would otherwise leave a pool of large textures behind.
    void releaseUnusedFbos() {
        std::erase_if(fbos, [this](const std::unique_ptr<Fbo>& f) {
            if (f->busy || frameNumber - f->lastFrame < 2) return false;
            glDeleteFramebuffers(1, &f->fbo);
            glDeleteTextures(1, &f->tex);
            *texturesDeleted = true;
            return true;
        });
    }

    Fbo* acquireFbo(int w, int h) {
        for (auto& f : fbos)
            if (!f->busy && f->width == w && f->height == h) {
                f->busy = true;
                f->lastFrame = frameNumber;
                return f.get();
            }
        // A new size: the free layers that no layer of this frame has used go first, so that an
        // object changing size as it animates holds the layers of one size at a time, not those of
        // the last frames too (under a software rasteriser each is process memory).
        std::erase_if(fbos, [this](const std::unique_ptr<Fbo>& f) {
            if (f->busy || f->lastFrame == frameNumber) return false;
            glDeleteFramebuffers(1, &f->fbo);
            glDeleteTextures(1, &f->tex);
            *texturesDeleted = true;
            return true;
        });
        auto f = std::make_unique<Fbo>();
        f->width = w, f->height = h;
        f->lastFrame = frameNumber;
        glGenTextures(1, &f->tex);
        glBindTexture(GL_TEXTURE_2D, f->tex);
        setSampling(GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &f->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, f->fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f->tex, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            throw std::runtime_error("GL: an offscreen layer of " + std::to_string(w) + "x" +
                                     std::to_string(h) + " cannot be made");
        f->busy = true;
        fbos.push_back(std::move(f));
        // Keep the pool from growing without bound when layer sizes change every frame.
        if (fbos.size() > 16) {
            auto it = std::find_if(fbos.begin(), fbos.end(), [](const auto& x) { return !x->busy; });
            if (it != fbos.end()) {
                glDeleteFramebuffers(1, &(*it)->fbo);
                glDeleteTextures(1, &(*it)->tex);
                *texturesDeleted = true;
                fbos.erase(it);
            }
        }
        return fbos.back().get();
    }

    // Draws the texture of `source` over the target rectangle (stage pixels) with one program, sampled
    // with `sampling`: GL_NEAREST copies a layer texel for pixel (each pixel's centre is its texel's,
    // where linear filtering along the seam of the quad's two triangles would take in 1/256 of a
    // neighbour), GL_LINEAR for the blur's taps between texels.
    void composite(const Program& p, GLuint texture, GLint sampling, const Target& area,
                   std::function<void()> uniforms) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        setSampling(sampling);
        vertices.clear();
        float x0 = static_cast<float>(area.x), y0 = static_cast<float>(area.y);
        float x1 = x0 + area.width, y1 = y0 + area.height;
        // Layer textures hold their top row at v = 0 (they were drawn without the y flip).
        pushVertex(x0, y0, 0, 0, 1, 1, 1, 1);
        pushVertex(x1, y0, 1, 0, 1, 1, 1, 1);
        pushVertex(x0, y1, 0, 1, 1, 1, 1, 1);
        pushVertex(x1, y1, 1, 1, 1, 1, 1, 1);
        glUseProgram(p.id);
        if (uniforms) uniforms();
        drawVertices(p, texture, 1);
        vertices.clear();
    }
};

namespace {

// The pixels of a framebuffer, rows top to bottom; the screen is opaque.
Image readFramebuffer(GLuint fbo, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    Image img;
    img.width = w, img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL rows run bottom to top: turned over in place (a second frame-sized buffer is megabytes).
    const size_t row = static_cast<size_t>(w) * 4;
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(img.rgba.begin() + static_cast<std::ptrdiff_t>(top * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         img.rgba.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Rows read back at a time for a PNG capture: 64 rows of a 640-pixel frame are 160 KiB.
constexpr int kPngBandRows = 64;

struct PngWriteState {
    char message[256] = {};
};

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Writes the bound framebuffer's w x h pixels to f as a PNG, top row first, reading them a band of
// rows at a time into band (w * kPngBandRows pixels). libpng reports errors by a long jump back here,
// so nothing with a destructor lives in this function.
bool writeFramebufferRows(FILE* f, int w, int h, uint8_t* band, PngWriteState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row = static_cast<size_t>(w) * 4;
    for (int top = 0; top < h; top += kPngBandRows) {
        const int rows = std::min(kPngBandRows, h - top);
        // GL counts rows from the bottom: the band's last row is its top one.
        glReadPixels(0, h - top - rows, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, band);
        for (int i = rows - 1; i >= 0; --i) {
            uint8_t* pixels = band + static_cast<size_t>(i) * row;
            for (size_t a = 3; a < row; a += 4) pixels[a] = 255;  // the screen is opaque
            png_write_row(png, pixels);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A framebuffer's pixels as a PNG file; empty when written, else why not.
std::string writeFramebufferPng(GLuint fbo, int w, int h, const std::string& path) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path + ": " + std::strerror(errno);
    std::vector<uint8_t> band(static_cast<size_t>(w) * kPngBandRows * 4);
    PngWriteState state;
    bool written = writeFramebufferRows(f, w, h, band.data(), state);
    const int writeError = errno;
    written = std::fclose(f) == 0 && written;
    if (written) return {};
    std::remove(path.c_str());
    return "cannot write " + path + ": " + (state.message[0] ? state.message : std::strerror(writeError));
}

}  // namespace

GlRenderer::GlRenderer(std::function<void()> swapBuffers)
    : m(std::make_unique<Impl>()), m_swap(std::move(swapBuffers)) {
    m->create();
}

GlRenderer::~GlRenderer() {
    *m->contextAlive = false;
    m->destroy(true);
}

void GlRenderer::finish() {
    glFinish();
}

std::string GlRenderer::versionString() {
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(v ? v : "?") + " / " + (r ? r : "?");
}

namespace {

void checkUploadable(const Image& image) {
    if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4)
        throw std::invalid_argument(
            "GlRenderer::createTexture: the image has no pixels or too few for its size");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (image.width > maxSize || image.height > maxSize))
        throw std::invalid_argument("GlRenderer::createTexture: " + std::to_string(image.width) + "x" +
                                    std::to_string(image.height) + " is larger than the GPU's limit of " +
                                    std::to_string(maxSize) + " pixels");
}

}  // namespace

std::shared_ptr<engine::display::TextureSource> GlRenderer::createTexture(const Image& image) {
    checkUploadable(image);
    auto t = std::make_shared<GlTexture>(image, true, m->contextAlive, m->texturesDeleted);
    std::erase_if(m->textures, [](const auto& w) { return w.expired(); });
    m->textures.push_back(t);
    return t;
}

std::shared_ptr<engine::display::TextureSource> GlRenderer::createReloadableTexture(Image image) {
    checkUploadable(image);
    auto t = std::make_shared<GlTexture>(std::move(image), m_keepPixels, m->contextAlive, m->texturesDeleted);
    std::erase_if(m->textures, [](const auto& w) { return w.expired(); });
    m->textures.push_back(t);
    return t;
}

void GlRenderer::freeReleased() {
    if (!*m->texturesDeleted || !*m->contextAlive) return;
    *m->texturesDeleted = false;
    if (m->targets.empty()) return;  // no frame drawn yet: nothing drawn holds a texture
    // Mesa's software rasteriser keeps every texture the last frame drew referenced from that
    // frame's scene until another scene begins, so a texture deleted after it was drawn keeps its
    // memory (four bytes a pixel) until the next drawn frame, which may be long in coming when
    // nothing moves (and under the driver, which draws only for screenshots). One draw that
    // covers no pixel (an empty scissor) begins that scene and changes nothing on screen; every
    // frame sets again the state it touches.
    auto emptyDraw = [this](GLuint framebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        m->vertices.clear();
        for (int i = 0; i < 4; ++i) m->pushVertex(0, 0, 0, 0, 0, 0, 0, 0);
        m->drawVertices(m->quad, m->white, 1);
        glFlush();
    };
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    if (m->frameFbo) emptyDraw(m->frameFbo);  // the retained frame, where frames are drawn when there is one
    emptyDraw(0);
    m->vertices.clear();
    glDisable(GL_SCISSOR_TEST);
}

size_t GlRenderer::layerBytes() const {
    size_t bytes = 0;
    for (const auto& f : m->fbos) bytes += static_cast<size_t>(f->width) * f->height * 4;
    return bytes;
}

int GlRenderer::texturesKeepingPixels() const {
    int n = 0;
    for (auto& w : m->textures)
        if (auto t = w.lock(); t && t->keepsPixels()) ++n;
    return n;
}

bool GlRenderer::retainThisFrame(int width, int height, int age) {
    bool wanted = m_frameTarget == FrameTarget::Retained ||
                  (m_frameTarget == FrameTarget::RetainedWhenAgeUnknown && age < 1);
    if (!wanted) {
        if (m->frameFbo) m->releaseRetained(true);
        return false;
    }
    return m->ensureRetained(width, height);
}

void GlRenderer::dropRetained() {
    if (m->frameFbo) m->releaseRetained(true);
    m->retained = false;
}

bool GlRenderer::beginPartialFrame(int width, int height, uint32_t clearColor, const Rect& area) {
    m_presentCopy = false;
    if (std::max(1, width) != m->frameWidth || std::max(1, height) != m->frameHeight) return false;
    int age = backBufferAge();
    Rect r = area;
    if (showsByCopy(age)) {
        // The last frames were shown by copies from the back buffer, which left it holding the
        // last frame. After a swap its content is unknown: the whole frame drawn instead of this
        // one is shown by a copy too, and the next small change is partial again.
        dropRetained();
        m_copyWhole = !m_backKept;
        if (!m_backKept) return false;
        m_presentCopy = true;
    } else if (retainThisFrame(m->frameWidth, m->frameHeight, age)) {
        // The retained frame holds the last frame whole, whatever the back buffer holds.
        if (!m->retainedValid) return false;
        m->retained = true;
    } else {
        // The back buffer shows the frame of `age` swaps ago: what the frames since then drew is
        // drawn again with this frame's area.
        if (age < 1 || static_cast<size_t>(age) > m->drawnAreas.size()) return false;
        for (int i = 0; i + 1 < age; ++i)
            r = engine::display::rectUnion(r, m->drawnAreas[static_cast<size_t>(i)]);
        m->retained = false;
    }
    float x0 = std::max(0.f, std::floor(r.x)), y0 = std::max(0.f, std::floor(r.y));
    float x1 = std::min(static_cast<float>(m->frameWidth), std::ceil(r.x + r.width));
    float y1 = std::min(static_cast<float>(m->frameHeight), std::ceil(r.y + r.height));
    if (x1 <= x0 || y1 <= y0) {
        m_copyWhole = m_presentCopy;
        m_presentCopy = false;
        return false;
    }
    m->partial = true;
    m->area = Rect{x0, y0, x1 - x0, y1 - y0};
    ++m_partialFrames;
    startFrame(width, height, clearColor);
    return true;
}

void GlRenderer::beginFrame(int width, int height, uint32_t clearColor) {
    m->partial = false;
    int age = m_frameTarget == FrameTarget::RetainedWhenAgeUnknown ? backBufferAge() : 0;
    bool standsInForPartial = std::exchange(m_copyWhole, false);
    if (showsByCopy(age)) {
        dropRetained();
        m_presentCopy = standsInForPartial;
    } else {
        m_presentCopy = false;
        m->retained = retainThisFrame(std::max(1, width), std::max(1, height), age);
    }
    startFrame(width, height, clearColor);
}

void GlRenderer::startFrame(int width, int height, uint32_t clearColor) {
    m->frameWidth = std::max(1, width), m->frameHeight = std::max(1, height);
    ++m->frameNumber;
    m->drawCalls = 0;
    m->clips.clear();
    m->targets.clear();
    m->targets.push_back({nullptr, 0, 0, m->frameWidth, m->frameHeight});
    m->bindTarget(m->target());  // a partial frame's area is the scissor from here on
    // A retained frame reaches the back buffer whole.
    m->rememberDrawn(m->partial && !m->retained
                         ? m->area
                         : Rect{0, 0, static_cast<float>(m->frameWidth), static_cast<float>(m->frameHeight)});
    m->retainedValid = false;  // until the frame is complete
    m_lastRetained = m->retained;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(((clearColor >> 16) & 0xFF) / 255.f, ((clearColor >> 8) & 0xFF) / 255.f,
                 (clearColor & 0xFF) / 255.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::drawQuad(const QuadCommand& q) {
    // A partial frame skips what lies wholly outside its area (layers are drawn whole): the
    // scissor would drop those pixels anyway, after the quad's upload and setup. Its texture is
    // still on screen in the pixels kept, so it is told so (a store keeps such a picture uploaded).
    if (m->partial && m->targets.size() == 1) {
        float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
        for (const auto& v : q.v)
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        const Rect& a = m->area;
        if (x1 < a.x || y1 < a.y || x0 > a.x + a.width || y0 > a.y + a.height) {
            if (q.texture && q.texture->source()) q.texture->source()->shownUndrawn();
            return;
        }
    }
    GLuint tex = m->white;
    if (q.texture && q.texture->source()) {
        tex = q.texture->source()->handle();
        if (tex == 0) return;  // a texture of another renderer, or one that was not restored
    }
    if (tex != m->batchTexture || m->batchQuads >= kMaxQuadsPerBatch) {
        m->flush();
        m->batchTexture = tex;
    }
    float a = std::clamp(q.a, 0.f, 1.f);
    for (const auto& v : q.v) m->pushVertex(v.x, v.y, v.u, v.v, q.r * a, q.g * a, q.b * a, a);
    ++m->batchQuads;
}

void GlRenderer::pushClip(const Rect& stageRect) {
    m->flush();
    Rect r = m->clips.empty() ? stageRect : engine::display::rectIntersection(m->clips.back(), stageRect);
    m->clips.push_back(r);
    m->applyScissor();
}

void GlRenderer::popClip() {
    m->flush();
    if (!m->clips.empty()) m->clips.pop_back();
    m->applyScissor();
}

void GlRenderer::beginLayer(const Rect& stageRect, const Filter& filter) {
    m->flush();
    // A colour matrix changes each pixel by itself, and its layer is copied to the target texel for
    // pixel: the layer holds only the part of the object's box that can reach the frame, within what
    // the target shows (the window, or the layer this one is drawn into), its clip and a partial
    // frame's area. An object reaching past the window (a background wider than the stage, a
    // drifting strip) would otherwise take a layer several screens large: four bytes a pixel, and
    // every pixel drawn. A blur samples between texels at steps that depend on its layer's size, so
    // a blurred object keeps the layer of its whole box (and draws the same pixels as before).
    Rect box = stageRect;
    if (filter.kind() == Filter::Kind::ColorMatrix)
        box = engine::display::rectIntersection(box, m->visibleBox());
    int x0 = static_cast<int>(std::floor(box.x)), y0 = static_cast<int>(std::floor(box.y));
    int w = std::clamp(static_cast<int>(std::ceil(box.x + box.width)) - x0, 1, kMaxLayerSize);
    int h = std::clamp(static_cast<int>(std::ceil(box.y + box.height)) - y0, 1, kMaxLayerSize);
    Fbo* f = m->acquireFbo(w, h);
    m->targets.push_back({f, x0, y0, w, h});
    m->bindTarget(m->target());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    m->applyScissor();
}

void GlRenderer::endLayer(const Filter& filter) {
    m->flush();
    if (m->targets.size() < 2) return;
    Target layer = m->target();
    m->targets.pop_back();
    if (filter.kind() == Filter::Kind::ColorMatrix) {
        const auto& v = static_cast<const engine::display::ColorMatrixFilter&>(filter).values();
        m->bindTarget(m->target());
        m->composite(m->colorMatrix, layer.fbo->tex, GL_NEAREST, layer, [&] {
            float mat[16];
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col) mat[col * 4 + row] = v[static_cast<size_t>(row * 5 + col)];
            glUniformMatrix4fv(m->colorMatrix.matrix, 1, GL_FALSE, mat);
            glUniform4f(m->colorMatrix.offset, v[4], v[9], v[14], v[19]);
        });
    } else {
        float radius = static_cast<const engine::display::BlurFilter&>(filter).radius();
        float spacing = radius / 4.f;
        // Horizontal pass into a second layer of the same size, then vertical onto the target.
        Fbo* temp = m->acquireFbo(layer.width, layer.height);
        Target tempTarget{temp, layer.x, layer.y, layer.width, layer.height};
        m->targets.push_back(tempTarget);
        auto savedClips = std::move(m->clips);
        m->clips.clear();
        m->bindTarget(tempTarget);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        m->composite(m->blur, layer.fbo->tex, GL_LINEAR, tempTarget,
                     [&] { glUniform2f(m->blur.step, spacing / static_cast<float>(layer.width), 0.f); });
        m->targets.pop_back();
        m->clips = std::move(savedClips);
        m->bindTarget(m->target());
        m->composite(m->blur, temp->tex, GL_LINEAR, tempTarget,
                     [&] { glUniform2f(m->blur.step, 0.f, spacing / static_cast<float>(layer.height)); });
        temp->busy = false;
    }
    layer.fbo->busy = false;
    m->batchTexture = 0;
}

void GlRenderer::endFrame() {
    m->flush();
    while (m->targets.size() > 1) {  // unbalanced layers: drop them rather than draw garbage
        m->targets.back().fbo->busy = false;
        m->targets.pop_back();
    }
    // A partial frame of the retained frame may show just its box, where the window can (the
    // back buffer's other pixels are unknown then, so a capture takes the whole frame).
    bool areaOnly = m->retained && m->partial && m_presentArea && !m_captureRequested && m_pngPath.empty();
    if (m->retained) {
        m->presentRetained(areaOnly ? &m->area : nullptr);
        m->retainedValid = true;
        m->retained = false;
    }
    // What the window shows (a retained frame was copied there just now).
    if (m_captureRequested) {
        m_captureRequested = false;
        m_capture = readFramebuffer(0, m->frameWidth, m->frameHeight);
    }
    if (!m_pngPath.empty()) {
        m_pngResult = writeFramebufferPng(0, m->frameWidth, m->frameHeight, std::exchange(m_pngPath, {}));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    m_lastDrawCalls = m->drawCalls;
    m->releaseUnusedFbos();
    m->batchTexture = 0;
    glFlush();
    m_lastCopied = false;
    if (std::exchange(m_presentCopy, false)) {
        int x = 0, y = 0, w = m->frameWidth, h = m->frameHeight;  // GL rows, from the bottom
        if (m->partial) {
            const Rect& a = m->area;
            x = static_cast<int>(a.x), w = static_cast<int>(a.width), h = static_cast<int>(a.height);
            y = m->frameHeight - static_cast<int>(a.y) - h;
        }
        if (m_presentArea(x, y, w, h)) {
            if (m->partial) ++m_areaPresents;
            m_backKept = m_lastCopied = true;
            return;
        }
        // The window cannot after all: frames are swapped (or retained) from now on. The back
        // buffer holds this frame whole, so the swap below shows it.
        m_copyUnavailable = true;
    }
    m_backKept = false;  // after a swap, or with only a box of the retained frame copied there
    if (areaOnly) {
        const Rect& a = m->area;
        int h = static_cast<int>(a.height);
        if (m_presentArea(static_cast<int>(a.x), m->frameHeight - static_cast<int>(a.y) - h,
                          static_cast<int>(a.width), h)) {
            ++m_areaPresents;
            m->drawnAreas.clear();  // the back buffer holds this box only
            return;
        }
        m->presentRetained(nullptr);  // the window could not: all of it, and a swap
    }
    if (m_swap) m_swap();
}

Image GlRenderer::takeCapture() {
    return std::exchange(m_capture, Image{});
}

Image GlRenderer::readRetainedFrame() {
    if (!m->frameFbo || !m->retainedValid) return {};
    Image img = readFramebuffer(m->frameFbo, m->retainedWidth, m->retainedHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return img;
}

int GlRenderer::contextRestored(const PixelSource& reload) {
    m->destroy(false);
    m->create();
    m->drawnAreas.clear();  // the new window buffers hold nothing of ours
    m_backKept = false;
    int failed = 0;
    std::erase_if(m->textures, [](const auto& w) { return w.expired(); });
    for (auto& w : m->textures) {
        auto t = w.lock();
        if (!t) continue;
        if (t->keepsPixels()) {
            if (!t->restore()) ++failed;
            continue;
        }
        auto pixels = reload ? reload(t.get()) : std::nullopt;
        if (!pixels || !t->restoreFrom(*pixels)) ++failed;
    }
    return failed;
}

void GlRenderer::simulateContextLoss() {
    m->drawnAreas.clear();
    m_backKept = false;
    m->destroy(true);
    for (auto& w : m->textures)
        if (auto t = w.lock()) t->destroy();
}

bool savePng(const Image& image, const std::string& path, std::string* error) {
    if (image.empty()) {
        if (error) *error = "no pixels to save";
        return false;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width, image.height,
                                           32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = std::string("cannot write ") + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace platform::gl
