#version 120
// Draws the texture tinted by the vertex colour and, where the texel itself is
// transparent but a neighbour one texel (pixelW, pixelH) away is not, a black
// outline. The caller sets the texel size of the texture being drawn.
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
uniform sampler2D zv_BaseTexture;
uniform float pixelW;
uniform float pixelH;
void main()
{
    vec4 texel = texture2D(zv_BaseTexture, v_vTexcoord);
    float around = texture2D(zv_BaseTexture, v_vTexcoord + vec2(pixelW, 0.0)).a;
    around = max(around, texture2D(zv_BaseTexture, v_vTexcoord - vec2(pixelW, 0.0)).a);
    around = max(around, texture2D(zv_BaseTexture, v_vTexcoord + vec2(0.0, pixelH)).a);
    around = max(around, texture2D(zv_BaseTexture, v_vTexcoord - vec2(0.0, pixelH)).a);
    vec4 body = v_vColour * texel;
    vec4 outline = vec4(0.0, 0.0, 0.0, around * v_vColour.a);
    gl_FragColor = mix(outline, body, texel.a);
}
