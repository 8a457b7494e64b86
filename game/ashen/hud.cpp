#include "ashen/api.h"

using namespace ashen;

void zvl_Object_o_gui_Create_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Create_0");
    (void)self, (void)other;
}

void zvl_Object_o_gui_Step_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Step_0");
    (void)self, (void)other;
}

void zvl_Object_o_gui_Draw_64(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_Draw_64");
    (void)self, (void)other;
}

void zvl_Object_o_gui_PreCreate_0(CInstance* self, CInstance* other)
{
    zvl::Frame frame("zvl_Object_o_gui_PreCreate_0");
    frame.Line(1);
    Inherited(self, other);
}
