// Batched drawing: triangles in target pixels, one draw call per run of the same target, texture, program and blend.
// Depends on gl.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend/sdl_gl/gl.h"

namespace eng {

// Premultiplied colour, 0..1.
struct Paint {
  float r = 1, g = 1, b = 1, a = 1;
  // A 24-bit colour (red in the low byte) at `alpha`.
  static Paint of(int colour, double alpha);
};

enum class Blend { normal, multiply };

class Renderer {
 public:
  Renderer();  // needs a current GL 3.3 context
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A program from a data file's fragment shader and our vertex stage; 0 and
  // the driver's log when it does not build.
  GLuint build(const std::string& fragment, std::string& log);

  // Where the next triangles go: framebuffer `fbo` (0: the window) of w x h pixels.
  void target(GLuint fbo, int w, int h);
  // The texture and its filtering for the triangles that come next.
  void texture(GLuint tex, bool linear);
  void program(GLuint prog);  // 0: the built-in one
  void blend(Blend b);
  GLuint bound_texture() const { return tex_; }
  bool bound_linear() const { return linear_; }
  GLuint bound_program() const { return prog_ ? prog_ : builtin_; }

  // A quad given by its corners in order (top left, top right, bottom right,
  // bottom left), in target pixels, with texture coordinates u0..u1, v0..v1.
  void quad(const float (&x)[4], const float (&y)[4], float u0, float v0, float u1, float v1, const Paint& p);
  // An axis-aligned quad.
  void rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Paint& p);
  // One flat-coloured triangle at texture point (u, v).
  void triangle(const float (&x)[3], const float (&y)[3], float u, float v, const Paint& p);

  void flush();
  // Clears the current target to an opaque colour (pending triangles go first).
  void clear(float r, float g, float b);

  int draw_calls() const { return draw_calls_; }
  long triangles() const { return triangles_; }
  void reset_counts() {
    draw_calls_ = 0;
    triangles_ = 0;
  }

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
    std::uint8_t smooth;  // 255: filtered, 0: point-sampled
    std::uint8_t pad[3];
  };
  void push(float x, float y, float u, float v, const std::uint8_t (&c)[4]);

  GLuint vao_ = 0, vbo_ = 0, builtin_ = 0, single_ = 0;
  GLuint samplers_[2] = {0, 0};  // nearest, linear
  std::vector<Vertex> verts_;

  // The state the pending triangles are drawn with.
  GLuint fbo_ = 0, tex_ = 0, prog_ = 0;
  int w_ = 1, h_ = 1;
  bool linear_ = true;        // for the triangles that come next
  bool batch_linear_ = true;  // what a data file's shader samples with
  bool has_linear_ = false, has_point_ = false;  // the filterings in the pending triangles
  Blend blend_ = Blend::normal;

  int draw_calls_ = 0;
  long triangles_ = 0;
};

}  // namespace eng
