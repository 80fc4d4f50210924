#version 330 core
// The keepsake highlight: a warm glow of u_color around the picture's outline,
// growing with u_amount, and a touch of warm light on the picture, whose own
// colours stay. The glow is a blur of the picture's coverage, read only inside
// u_region (the picture's place on its texture), so the picture needs a clear
// margin for it. Colours arrive and leave premultiplied.
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 u_color;
uniform float u_amount;
uniform vec4 u_region;
out vec4 frag_colour;

float coverage(vec2 uv) {
  if (uv.x < u_region.x || uv.y < u_region.y || uv.x > u_region.z || uv.y > u_region.w) return 0.0;
  return texture(u_texture, uv).a;
}

void main() {
  vec4 c = texture(u_texture, v_uv) * v_colour;
  vec3 warm = mix(u_color, vec3(1.0, 0.7, 0.3), 0.5);
  float strength = clamp(u_amount / 0.6, 0.0, 1.4);

  // Five rings of sixteen samples out to a tenth of the picture's height,
  // nearer ones weighing more, each ring turned a little against the last.
  vec2 texel = 1.0 / vec2(textureSize(u_texture, 0));
  float reach = 0.1 * (u_region.w - u_region.y) / texel.y;
  float sum = 0.0, weight = 0.0;
  for (int ring = 1; ring <= 5; ++ring) {
    float r = float(ring) / 5.0;
    float w = 1.0 - 0.7 * r;
    for (int k = 0; k < 16; ++k) {
      float a = 6.2831853 * (float(k) + 0.3 * float(ring)) / 16.0;
      sum += w * coverage(v_uv + vec2(cos(a), sin(a)) * r * reach * texel);
      weight += w;
    }
  }
  float near = sum / weight;
  float glow = min(1.0, sqrt(min(near * 2.2, 1.0)) * 0.75 * strength) * v_colour.a;

  vec3 own = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
  vec3 lit = min(own * (1.0 + 0.25 * u_amount) + warm * 0.08 * u_amount, vec3(1.0));
  float a = c.a + glow * (1.0 - c.a);
  frag_colour = vec4(lit * c.a + warm * glow * (1.0 - c.a), a);
}
