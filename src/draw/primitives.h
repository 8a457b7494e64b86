#pragma once
// Immediate-mode 2D primitives: points, lines (thin and wide), triangles,
// rectangles, rounded rectangles, circles and ellipses, arrows, bevelled
// buttons, health bars, and user primitives of up to 1001 vertices. Each
// writes its vertices straight into the dynamic vertex batch with the blank
// (white) texture, coloured from the draw state (draw_color.h): the plain
// forms use Draw_Color, the forms with colours put Draw_Alpha on each.
//
// Coordinates are floats and all geometry is single precision. Outlines,
// lines and points are nudged by 0.01 so that integer coordinates fall
// inside a pixel; filled rectangles reach one whole pixel further right and
// down, so a rectangle from 0 to 10 covers 11 x 11 pixels.
//
// Main thread only.
#include <cstdint>

// Segments per full circle (a multiple of 4 from 4 to 64; 24 at start) and
// the cosines and sines of 2 pi i / steps for i = 0 .. steps.
extern int g_circle_steps;
extern float g_circle_cos[65];
extern float g_circle_sin[65];

// The pixel nudge scales (both 1; nothing changes them).
extern float g_CoordFixScaleX;
extern float g_CoordFixScaleY;

// Sets the circle precision to 24 and fills the tables.
void INITIALIZE_Graphics_Draw();
// Below 4 gives 4; above 64 gives 64; otherwise rounded down to a multiple
// of 4 (so 66 gives 64 and 7 gives 4).
void GR_Draw_Circle_Precision(int precision);

void QXZVL_draw_point(float x, float y);
void QXZVL_draw_point_ext(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_Line_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2);
// A quad: the segment thickened by width / 2 on each side, square ends flush
// with the end points. A line of length 0 draws nothing.
void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width);
void GR_Draw_Line_Width_Ext(float x1, float y1, float x2, float y2, float width, uint32_t colour1,
                            uint32_t colour2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_Triangle_Ext(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour1,
                          uint32_t colour2, uint32_t colour3, bool outline);
// Corners in any order. The outline is a closed line strip plus its four
// corner points.
void QXZVL_draw_rectangle(float x1, float y1, float x2, float y2, bool outline);
// Corner colours top-left, top-right, bottom-right, bottom-left.
void GR_Draw_Rectangle_Ext(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2,
                           uint32_t colour3, uint32_t colour4, bool outline);
// Corners as quarter ellipses of the corner width and height (each cut to
// the rectangle's size).
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight, bool outline);
void GR_Draw_RoundRect_Ext(float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight,
                           uint32_t centreColour, uint32_t edgeColour, bool outline);
void GR_Draw_Circle(float x, float y, float radius, bool outline);
void GR_Draw_Circle_Ext(float x, float y, float radius, uint32_t centreColour, uint32_t edgeColour, bool outline);
// The ellipse inscribed in the box (x1, y1)-(x2, y2).
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_Ellipse_Ext(float x1, float y1, float x2, float y2, uint32_t centreColour, uint32_t edgeColour,
                         bool outline);
// A line with a triangular head at (x2, y2), as long as the size (at most
// the line's length) and two thirds of it wide. Length 0 draws nothing.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// A bevelled button: a white and a grey half (swapped when down) under a
// face in the draw colour that leaves a 2-pixel rim.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// A bar filled to amount (0..100) percent in a colour between the min, mid
// and max colours. Direction 0 grows from the left (also any value other
// than 1..3), 1 from the right, 2 from the top, 3 from the bottom.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t backColour,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction, bool showBack,
                       bool showBorder);

// --- User primitives ----------------------------------------------------------

// Scripts name a texture-page entry by kPageEntryHandleBase (render/texture.h)
// plus the entry's index in the page-entry table.
//
// Starts collecting a primitive of a kind (1 point list .. 6 triangle fan)
// on a texture: a texture id, -1 for none, or a texture-page entry handle.
// Anything else reports the fatal error "Illegal texture supplied." and
// collects untextured.
void GR_Draw_Primitive_Begin(int kind, int texture);
// Each appends one vertex; past 1001 vertices the rest are ignored.
void GR_Draw_Vertex(float x, float y);
void GR_Draw_Vertex_Color(float x, float y, uint32_t colour, float alpha);
void GR_Draw_Vertex_Texture(float x, float y, float u, float v);
void GR_Draw_Vertex_Texture_Color(float x, float y, float u, float v, uint32_t colour, float alpha);
// Hands the collected vertices to the batch in one block when they make at
// least one whole primitive of the kind. The collection stays.
void GR_Draw_Primitive_End();

// The most vertices a user primitive holds.
constexpr int kMaxPrimitiveVertices = 1001;
// Vertices collected since the last begin.
extern int g_NumPrims;
