#version 330 core
// The keepsake highlight: the picture warms towards u_color and brightens by
// u_amount, keeping its own shading. Colours arrive and leave premultiplied.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 u_color;
uniform float u_amount;
out vec4 frag_colour;

void main() {
  vec4 c = texture(u_texture, v_uv) * v_colour;
  if (c.a <= 0.0) discard;
  vec3 own = c.rgb / c.a;
  float light = dot(own, vec3(0.299, 0.587, 0.114));
  vec3 lit = mix(own, u_color * (0.55 + 0.6 * light), 0.45 * u_amount) + u_color * 0.25 * u_amount;
  frag_colour = vec4(min(lit, vec3(1.0)) * c.a, c.a);
}
