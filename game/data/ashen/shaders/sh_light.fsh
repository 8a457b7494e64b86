#version 120
// Darkness everywhere but inside a radial light: u_fLightPositionRadius holds
// the light's room position (x, y) and radius (z). Fully dark beyond the
// radius, clear at the centre, fading smoothly in between.
varying vec2 v_vRoomPos;
varying vec4 v_vColour;
uniform vec4 u_fLightPositionRadius;
const float kDarkness = 0.75;
void main()
{
    float radius = max(u_fLightPositionRadius.z, 0.0001);
    float d = distance(v_vRoomPos, u_fLightPositionRadius.xy) / radius;
    float dark = kDarkness * smoothstep(0.0, 1.0, d);
    gl_FragColor = vec4(0.0, 0.0, 0.0, dark * v_vColour.a);
}
