// The primitive built-ins: thin readers of their arguments over the
// primitives (coordinates, sizes and alphas as floats; colours, kinds and
// the precision as integers; flags as bools unless noted). They return
// nothing.
#include "code/function_table.h"
#include "draw/builtins_graphics.h"
#include "draw/draw_color.h"
#include "draw/primitives.h"
#include "value/conversion.h"

namespace {

// Does no bounds check on args. The handlers below ignore their argument count, so an index is
// valid only while it stays below the count given to Function_Add for that handler.
float F(const RValue* args, int i) { return QXGetFloat(args, i); }
// The cast keeps the 32 bits of a negative number: -1 arrives as 4294967295, not as an error or 0.
uint32_t C(const RValue* args, int i) { return static_cast<uint32_t>(QXGetInt32(args, i)); }

}  // namespace

void F_DrawPoint(RValue&, CInstance*, CInstance*, int, RValue* args) { QXZVL_draw_point(F(args, 0), F(args, 1)); }

void F_DrawPointColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // One colour for the point, taken as read; no alpha is passed along.
    QXZVL_draw_point_ext(F(args, 0), F(args, 1), C(args, 2));
}

void F_DrawLine(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // C++ leaves the order in which these reads run open, so no read may depend on another having
    // happened first. The same holds for the other calls here that read several arguments in one
    // go.
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawLineColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The two colours follow the four coordinates and are passed in the order the script gave
    // them.
    GR_Draw_Line_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5));
}

void F_DrawLineWidth(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Line_Width(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawLineWidthColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The width takes index 4, so both colours sit one place later than in F_DrawLineColour.
    GR_Draw_Line_Width_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), C(args, 6));
}

// The outline flag counts when the number is above 0 (not above 0.5).
void F_DrawTriangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A flag of 0.3 therefore counts as set, while 0, a negative number or NaN does not.
    GR_Draw_Triangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6) > 0.0f);
}

void F_DrawTriangleColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The flag goes through QXGetBool here, not through the above-0 test of F_DrawTriangle, so
    // sharing one reader between the two would change what a script sees for small fractions.
    GR_Draw_Triangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                         C(args, 7), C(args, 8), QXGetBool(args, 9));
}

void F_DrawRectangle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    QXZVL_draw_rectangle(F(args, 0), F(args, 1), F(args, 2), F(args, 3), QXGetBool(args, 4));
}

void F_DrawRectangleColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Four colours sit at 4 to 7 and are handed on in that order; swapping any two would move a
    // colour to another place in the rectangle.
    GR_Draw_Rectangle_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), C(args, 6),
                          C(args, 7), QXGetBool(args, 8));
}

void F_DrawRoundrect(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The script form has no argument for the corner sizes, so both are fixed at 10. Index 4 is
    // the flag here but the first corner size in F_DrawRoundrectExt, so the two handlers can't
    // stand in for each other.
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, QXGetBool(args, 4));
}

// The outline flag counts when the number is above 0 (not above 0.5).
void F_DrawRoundrectExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_RoundRect(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6) > 0.0f);
}

void F_DrawRoundrectColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Uses the same fixed corner sizes of 10 as F_DrawRoundrect; keep the two equal, or the plain
    // and coloured forms would round differently.
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), 10.0f, 10.0f, C(args, 4), C(args, 5),
                          QXGetBool(args, 6));
}

void F_DrawRoundrectColourExt(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The two corner sizes at 4 and 5 push the colours to 6 and 7 and the flag to 8.
    GR_Draw_RoundRect_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                          C(args, 7), QXGetBool(args, 8));
}

void F_DrawCircle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Circle(F(args, 0), F(args, 1), F(args, 2), QXGetBool(args, 3));
}

void F_DrawCircleColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A circle has only three numbers before its colours, so they start at 3; the ellipse form
    // below has four and starts at 4.
    GR_Draw_Circle_Ext(F(args, 0), F(args, 1), F(args, 2), C(args, 3), C(args, 4), QXGetBool(args, 5));
}

void F_DrawEllipse(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Ellipse(F(args, 0), F(args, 1), F(args, 2), F(args, 3), QXGetBool(args, 4));
}

void F_DrawEllipseColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Ellipse_Ext(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), C(args, 5), QXGetBool(args, 6));
}

void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The precision is passed on as read, with no clamp at this level.
    GR_Draw_Circle_Precision(QXGetInt32(args, 0));
}

void F_DrawArrow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawButton(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Button(F(args, 0), F(args, 1), F(args, 2), F(args, 3), QXGetBool(args, 4));
}

// x1, y1, x2, y2, amount, back, min and max colours, direction, show back,
// show border; the middle colour lies halfway between min and max.
void F_DrawHealthbar(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Both end colours are needed twice, once as they are and once for the merge, so they are read
    // into locals and converted only once.
    const uint32_t minColour = C(args, 6);
    const uint32_t maxColour = C(args, 7);
    // The script gives back, min and max at 5, 6 and 7, but the primitive takes back, min, middle
    // and max. The merged colour must stay between the two ends in the call.
    GR_Draw_Healthbar(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5), minColour,
                      Color_Merge(minColour, maxColour, 0.5f), maxColour, QXGetInt32(args, 8), QXGetBool(args, 9),
                      QXGetBool(args, 10));
}

void F_DrawPrimitiveBegin(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The -1 fills the place where F_DrawPrimitiveBeginTexture passes its texture, so both forms
    // share one begin call.
    GR_Draw_Primitive_Begin(QXGetInt32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The texture may be a pointer or a plain integer. Reading it with QXGetInt32 instead would
    // cut a pointer to 32 bits on a 64-bit build.
    GR_Draw_Primitive_Begin(QXGetInt32(args, 0), QXGetPtrOrInt(args, 1));
}

// Begin, vertices and end arrive as separate script calls. Nothing here remembers whether a begin
// came first, so the shape being built lives wholly behind the GR_ functions.
void F_DrawVertex(RValue&, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }

void F_DrawVertexColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Index 3 is the alpha and is read as a float, unlike the colour just before it.
    GR_Draw_Vertex_Color(F(args, 0), F(args, 1), C(args, 2), F(args, 3));
}

void F_DrawVertexTexture(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawVertexTextureColour(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The texture coordinates at 2 and 3 come before the colour and alpha, which move to 4 and 5.
    GR_Draw_Vertex_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), C(args, 4), F(args, 5));
}

void F_DrawPrimitiveEnd(RValue&, CInstance*, CInstance*, int, RValue*) { GR_Draw_Primitive_End(); }

// The primitive names in their fixed order, in two runs because the paths
// area's draw_path sits between them; InitGraphicFunctions calls both in
// their places.
void InitPrimitiveFunctions()
{
    // The number is one more than the highest index the handler reads, such as 5 for a handler
    // that reads 0 to 4. A handler that gains an argument needs its number raised here too.
    Function_Add("draw_point", F_DrawPoint, 2, false);
    Function_Add("draw_line", F_DrawLine, 4, false);
    Function_Add("draw_line_width", F_DrawLineWidth, 5, false);
    Function_Add("draw_rectangle", F_DrawRectangle, 5, false);
    Function_Add("draw_roundrect", F_DrawRoundrect, 5, false);
    Function_Add("draw_roundrect_ext", F_DrawRoundrectExt, 7, false);
    Function_Add("draw_triangle", F_DrawTriangle, 7, false);
    Function_Add("draw_circle", F_DrawCircle, 4, false);
    Function_Add("draw_ellipse", F_DrawEllipse, 5, false);
    Function_Add("draw_arrow", F_DrawArrow, 5, false);
    Function_Add("draw_button", F_DrawButton, 5, false);
    Function_Add("draw_healthbar", F_DrawHealthbar, 11, false);
}

void InitPrimitiveColourFunctions()
{
    // Names containing a colour word are added in both spellings with the same handler and count,
    // so a change to one line must be made to its twin.
    Function_Add("draw_point_color", F_DrawPointColour, 3, false);
    Function_Add("draw_point_colour", F_DrawPointColour, 3, false);
    Function_Add("draw_line_color", F_DrawLineColour, 6, false);
    Function_Add("draw_line_colour", F_DrawLineColour, 6, false);
    Function_Add("draw_line_width_color", F_DrawLineWidthColour, 7, false);
    Function_Add("draw_line_width_colour", F_DrawLineWidthColour, 7, false);
    Function_Add("draw_rectangle_color", F_DrawRectangleColour, 9, false);
    Function_Add("draw_rectangle_colour", F_DrawRectangleColour, 9, false);
    Function_Add("draw_roundrect_color", F_DrawRoundrectColour, 7, false);
    Function_Add("draw_roundrect_colour", F_DrawRoundrectColour, 7, false);
    Function_Add("draw_roundrect_color_ext", F_DrawRoundrectColourExt, 9, false);
    Function_Add("draw_roundrect_colour_ext", F_DrawRoundrectColourExt, 9, false);
    Function_Add("draw_triangle_color", F_DrawTriangleColour, 10, false);
    Function_Add("draw_triangle_colour", F_DrawTriangleColour, 10, false);
    Function_Add("draw_circle_color", F_DrawCircleColour, 6, false);
    Function_Add("draw_circle_colour", F_DrawCircleColour, 6, false);
    Function_Add("draw_ellipse_color", F_DrawEllipseColour, 7, false);
    Function_Add("draw_ellipse_colour", F_DrawEllipseColour, 7, false);
    // From here on only the vertex names with a colour have a second spelling; the others are
    // added once.
    Function_Add("draw_set_circle_precision", F_DrawSetCirclePrecision, 1, false);
    Function_Add("draw_primitive_begin", F_DrawPrimitiveBegin, 1, false);
    Function_Add("draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2, false);
    Function_Add("draw_primitive_end", F_DrawPrimitiveEnd, 0, false);
    Function_Add("draw_vertex", F_DrawVertex, 2, false);
    Function_Add("draw_vertex_color", F_DrawVertexColour, 4, false);
    Function_Add("draw_vertex_colour", F_DrawVertexColour, 4, false);
    Function_Add("draw_vertex_texture", F_DrawVertexTexture, 4, false);
    Function_Add("draw_vertex_texture_color", F_DrawVertexTextureColour, 6, false);
    Function_Add("draw_vertex_texture_colour", F_DrawVertexTextureColour, 6, false);
}
