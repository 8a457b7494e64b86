#version 120
// The light pass is one quad over the view in room coordinates; the fragment
// stage reads the room position directly.
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 zv_Matrices[5];
varying vec2 v_vRoomPos;
varying vec4 v_vColour;
void main()
{
    gl_Position = zv_Matrices[4] * vec4(in_Position, 1.0);
    v_vRoomPos = in_Position.xy;
    v_vColour = in_Colour;
}
