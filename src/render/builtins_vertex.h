#pragma once
// The vertex format built-ins (vertex_format_*) and the vertex buffer
// built-ins (vertex_*), with their direct entries for compiled game code.
// The writers, vertex_submit and vertex_freeze have a debug body (every
// argument checked, problems reported) and a release body (no reports;
// writes that have nowhere to go are dropped), switched at run time.
#include <cstdint>

void InitVertexFormats();
void InitBufferVertexFunctions();
// Binds the debug or the release bodies.
void Setup_VertexBufferFunctions(bool debug);

// Direct entries: as the release bodies.
void QXZVL_vertex_begin(int buffer, int format);
void QXZVL_vertex_end(int buffer);
void QXZVL_vertex_position(int buffer, float x, float y);
void QXZVL_vertex_position_3d(int buffer, float x, float y, float z);
void QXZVL_vertex_colour(int buffer, int colour, float alpha);
void QXZVL_vertex_argb(int buffer, uint32_t argb);
void QXZVL_vertex_texcoord(int buffer, float u, float v);
void QXZVL_vertex_normal(int buffer, float x, float y, float z);
void QXZVL_vertex_float1(int buffer, float a);
void QXZVL_vertex_float2(int buffer, float a, float b);
void QXZVL_vertex_float3(int buffer, float a, float b, float c);
void QXZVL_vertex_float4(int buffer, float a, float b, float c, float d);
void QXZVL_vertex_ubyte4(int buffer, int a, int b, int c, int d);
