// The batching renderer over one streamed vertex buffer.
// Depends on gl.h and a current GL 3.3 context.
#include "platform/backend/sdl_gl/renderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace eng {

namespace {

// Positions arrive in target pixels with y down; the target's size maps them
// to clip space, so the CPU side can snap to whole pixels.
const char* vertex_source = R"(#version 330 core
in vec2 a_pos;
in vec2 a_uv;
in vec4 a_colour;
in float a_smooth;
uniform vec2 u_target;
out vec2 v_uv;
out vec4 v_colour;
out float v_smooth;
void main() {
  v_uv = a_uv;
  v_colour = a_colour;
  v_smooth = a_smooth;
  gl_Position = vec4(a_pos.x / u_target.x * 2.0 - 1.0, 1.0 - a_pos.y / u_target.y * 2.0, 0.0, 1.0);
}
)";

// The texture is bound twice, point-sampled and filtered, and each vertex
// picks one, so a change of filtering does not break the batch.
const char* fragment_source = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
in float v_smooth;
uniform sampler2D u_texture;
uniform sampler2D u_smooth;
out vec4 frag_colour;
void main() {
  vec4 t = v_smooth > 0.5 ? texture(u_smooth, v_uv) : texture(u_texture, v_uv);
  frag_colour = t * v_colour;
}
)";

// The same for a batch drawn with one filtering only, as most are: with no
// choice in it, a software rasteriser samples the texture once, not twice.
const char* single_source = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 frag_colour;
void main() {
  frag_colour = texture(u_texture, v_uv) * v_colour;
}
)";

// Clamps first, so out-of-range paint saturates: 0.5 gives lround(127.5) = 128, and 1.2 gives 255.
std::uint8_t byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// Red is in the low byte: colour 0x0000FF at alpha 0.5 gives r = 0.5, g = b = 0, a = 0.5, already
// multiplied by alpha.
Paint Paint::of(int colour, double alpha) {
  float a = float(std::clamp(alpha, 0.0, 1.0));
  Paint p;
  p.r = float(colour & 255) / 255.0f * a;
  p.g = float((colour >> 8) & 255) / 255.0f * a;
  p.b = float((colour >> 16) & 255) / 255.0f * a;
  p.a = a;
  return p;
}

Renderer::Renderer() {
  std::string log;
  builtin_ = gl::program(vertex_source, fragment_source, log);
  single_ = gl::program(vertex_source, single_source, log);
  assert(builtin_ && single_ && "the built-in shaders compile on any GL 3.3 driver");

  gl::GenVertexArrays(1, &vao_);
  gl::GenBuffers(1, &vbo_);
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  // Slots 0 to 3 take position, uv, the colour bytes and the smooth byte. The bytes are
  // normalised, so smooth 255 arrives as 1.0 and passes the shader's v_smooth > 0.5 test.
  gl::EnableVertexAttribArray(0);
  gl::EnableVertexAttribArray(1);
  gl::EnableVertexAttribArray(2);
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
  gl::VertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, smooth)));

  // The samplers override the filtering stored in each texture; index 0 is nearest, 1 is linear,
  // which is how flush picks one by a bool.
  gl::GenSamplers(2, samplers_);
  for (int k = 0; k < 2; ++k) {
    GLint f = k ? GL_LINEAR : GL_NEAREST;
    gl::SamplerParameteri(samplers_[k], GL_TEXTURE_MIN_FILTER, f);
    gl::SamplerParameteri(samplers_[k], GL_TEXTURE_MAG_FILTER, f);
    gl::SamplerParameteri(samplers_[k], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::SamplerParameteri(samplers_[k], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Enable(GL_BLEND);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  // Room for 1024 quads of 6 vertices before the vector grows.
  verts_.reserve(6 * 1024);
}

Renderer::~Renderer() {
  gl::DeleteSamplers(2, samplers_);
  gl::DeleteBuffers(1, &vbo_);
  gl::DeleteVertexArrays(1, &vao_);
  gl::DeleteProgram(builtin_);
  gl::DeleteProgram(single_);
}

GLuint Renderer::build(const std::string& fragment, std::string& log) {
  return gl::program(vertex_source, fragment, log);
}

void Renderer::target(GLuint fbo, int w, int h) {
  // An unchanged target keeps the batch. Sizes are raised to at least 1, so the vertex shader
  // never divides by zero in u_target.
  if (fbo == fbo_ && w == w_ && h == h_) return;
  flush();
  fbo_ = fbo;
  w_ = std::max(1, w);
  h_ = std::max(1, h);
}

void Renderer::texture(GLuint tex, bool linear) {
  // A data file's shader samples u_texture alone, so there the filter is the batch's.
  if (tex != tex_ || (prog_ && linear != batch_linear_)) flush();
  tex_ = tex;
  linear_ = linear;
  // The batch's filter is fixed by the first texture call made while it is empty; later changes
  // flush first when a data file's program is bound.
  if (verts_.empty()) batch_linear_ = linear;
}

void Renderer::program(GLuint prog) {
  if (prog == prog_) return;
  flush();
  prog_ = prog;
}

void Renderer::blend(Blend b) {
  if (b == blend_) return;
  flush();
  blend_ = b;
}

void Renderer::push(float x, float y, float u, float v, const std::uint8_t (&c)[4]) {
  // The {} zeroes the pad bytes; has_linear_ and has_point_ record which filterings the batch
  // mixes.
  verts_.push_back(Vertex{x, y, u, v, c[0], c[1], c[2], c[3], std::uint8_t(linear_ ? 255 : 0), {}});
  (linear_ ? has_linear_ : has_point_) = true;
}

void Renderer::quad(const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1,
                    const Paint& p) {
  const std::uint8_t c[4] = {byte(p.r), byte(p.g), byte(p.b), byte(p.a)};
  // Two triangles, corners 0-1-2 and 0-2-3, with each corner's uv following the top left, top
  // right, bottom right, bottom left order.
  push(x[0], y[0], u0, v0, c);
  push(x[1], y[1], u1, v0, c);
  push(x[2], y[2], u1, v1, c);
  push(x[0], y[0], u0, v0, c);
  push(x[2], y[2], u1, v1, c);
  push(x[3], y[3], u0, v1, c);
}

void Renderer::rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    const Paint& p) {
  const float x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
  quad(x, y, u0, v0, u1, v1, p);
}

void Renderer::triangle(const float (&x)[3], const float (&y)[3], float u, float v, const Paint& p) {
  const std::uint8_t c[4] = {byte(p.r), byte(p.g), byte(p.b), byte(p.a)};
  for (int k = 0; k < 3; ++k) push(x[k], y[k], u, v, c);
}

void Renderer::flush() {
  if (verts_.empty()) return;
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl::Viewport(0, 0, w_, h_);
  // The built-in program with one filtering in the batch samples once.
  const bool single = !prog_ && !(has_linear_ && has_point_);
  GLuint prog = single ? single_ : bound_program();
  gl::UseProgram(prog);
  // Uniforms are set on every flush, since programs are shared; for a name the program lacks, such
  // as u_smooth in single_, the location is -1 and GL ignores the call.
  gl::Uniform2f(gl::GetUniformLocation(prog, "u_target"), float(w_), float(h_));
  gl::Uniform1i(gl::GetUniformLocation(prog, "u_texture"), 0);
  gl::Uniform1i(gl::GetUniformLocation(prog, "u_smooth"), 1);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, tex_);
  gl::BindSampler(1, samplers_[1]);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, tex_);
  gl::BindSampler(0, samplers_[(prog_ && batch_linear_) || (single && has_linear_) ? 1 : 0]);
  if (blend_ == Blend::normal) {
    // Premultiplied over: the result is source plus destination times one minus source alpha.
    gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    // Multiplies the colour already there; its coverage stays.
    gl::BlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
  }
  gl::BindVertexArray(vao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  // The buffer is respecified on each flush, holding only this batch's vertices.
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(Vertex)), verts_.data(), GL_STREAM_DRAW);
  gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(verts_.size()));
  ++draw_calls_;
  triangles_ += long(verts_.size() / 3);
  verts_.clear();
  has_linear_ = has_point_ = false;
}

void Renderer::clear(float r, float g, float b) {
  flush();
  // Binding here is needed because flush returns without binding anything when no triangles are
  // pending.
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl::Viewport(0, 0, w_, h_);
  gl::ClearColor(r, g, b, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT);
}

}  // namespace eng
