// Loads the OpenGL entry points through SDL and builds shader programs.
// Depends on SDL2 (SDL_GL_GetProcAddress) and a current GL 3.3 context.
#include "platform/backend/sdl_gl/gl.h"

#include <SDL.h>

#include <vector>

namespace eng::gl {

// Every entry point listed in ENG_GL_FUNCTIONS gets a pointer here, null until load() fills it.
#define ENG_GL_DEFINE(type, name) type name = nullptr;
ENG_GL_FUNCTIONS(ENG_GL_DEFINE)
#undef ENG_GL_DEFINE

std::string load() {
// Each name is looked up with "gl" in front; the first one missing is returned and stops the
// loading, and an empty string means every one was found.
#define ENG_GL_LOAD(type, name)                                          \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));      \
  if (!name) return "gl" #name;
  ENG_GL_FUNCTIONS(ENG_GL_LOAD)
#undef ENG_GL_LOAD
  return "";
}

namespace {

std::string one_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

// The info log of a shader or a program, on one line.
template <class GetIv, class GetLog>
std::string info_log(GLuint object, GetIv get_iv, GetLog get_log) {
  GLint n = 0;
  get_iv(object, GL_INFO_LOG_LENGTH, &n);
  // At least one byte, so a zero log length still gives a NUL-terminated buffer.
  std::vector<char> text(std::size_t(n > 0 ? n : 1), '\0');
  get_log(object, GLsizei(text.size()), nullptr, text.data());
  return one_line(text.data());
}

GLuint shader(GLenum kind, const std::string& source, std::string& log) {
  GLuint s = CreateShader(kind);
  const char* text = source.c_str();
  ShaderSource(s, 1, &text, nullptr);
  CompileShader(s);
  GLint ok = 0;
  GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  // Only a failed compile writes to log.
  if (ok) return s;
  log = info_log(s, GetShaderiv, GetShaderInfoLog);
  DeleteShader(s);
  return 0;
}

}  // namespace

GLuint program(const std::string& vertex, const std::string& fragment, std::string& log) {
  GLuint vs = shader(GL_VERTEX_SHADER, vertex, log);
  if (!vs) return 0;
  GLuint fs = shader(GL_FRAGMENT_SHADER, fragment, log);
  // The compiled vertex shader is deleted here so a failed fragment shader leaks neither.
  if (!fs) {
    DeleteShader(vs);
    return 0;
  }
  GLuint p = CreateProgram();
  AttachShader(p, vs);
  AttachShader(p, fs);
  // Attribute and output locations take effect only at link, so they are bound before LinkProgram.
  BindAttribLocation(p, 0, "a_pos");
  BindAttribLocation(p, 1, "a_uv");
  BindAttribLocation(p, 2, "a_colour");
  BindAttribLocation(p, 3, "a_smooth");
  BindFragDataLocation(p, 0, "frag_colour");
  LinkProgram(p);
  // Attached shaders are only flagged for deletion and stay alive with the program.
  DeleteShader(vs);
  DeleteShader(fs);
  GLint ok = 0;
  GetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  log = info_log(p, GetProgramiv, GetProgramInfoLog);
  DeleteProgram(p);
  return 0;
}

GLuint make_texture(GLuint tex, int w, int h, GLint filter) {
  // A zero tex makes a new texture; otherwise the given one is re-specified and its old contents
  // are lost.
  if (!tex) GenTextures(1, &tex);
  BindTexture(GL_TEXTURE_2D, tex);
  TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single level keeps the texture complete without mipmaps; the contents stay undefined until
  // uploaded.
  TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  return tex;
}

}  // namespace eng::gl
