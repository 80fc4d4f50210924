#version 330 core
// The lesson seen as a memory: a warm tint, a soft vignette and the slow
// flicker and grain of old film. Mild enough that every line stays readable.
// Colours arrive and leave premultiplied.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform float u_time;
out vec4 frag_colour;

float hash(vec2 p) { return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453); }

void main() {
  vec4 c = texture(u_texture, v_uv) * v_colour;
  if (c.a <= 0.0) discard;
  vec3 col = c.rgb / c.a;

  // Warm, slightly faded colour, as on an old print.
  float light = dot(col, vec3(0.299, 0.587, 0.114));
  col = mix(col, vec3(light), 0.12);
  col *= vec3(1.04, 1.0, 0.9);

  // Darker towards the corners; the middle keeps its light.
  vec2 d = (v_uv - 0.5) * vec2(1.25, 1.0);
  col *= mix(0.74, 1.0, smoothstep(0.78, 0.32, length(d)));

  // The projector's light breathes a little.
  col *= 1.0 + 0.018 * sin(u_time * 6.3) + 0.01 * sin(u_time * 15.7 + 1.3);

  // Grain changes twelve times a second, like frames of film.
  float frame = floor(u_time * 12.0);
  col += (hash(floor(v_uv * vec2(480.0, 270.0)) + frame * vec2(3.17, 7.31)) - 0.5) * 0.035;

  // Now and then a faint scratch runs down the picture.
  float sx = hash(vec2(frame, 1.0));
  float scratch = step(0.86, hash(vec2(frame, 2.0))) * (1.0 - smoothstep(0.0, 0.0015, abs(v_uv.x - sx)));
  col += scratch * 0.06;

  frag_colour = vec4(clamp(col, 0.0, 1.0) * c.a, c.a);
}
