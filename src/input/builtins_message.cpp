// show_message_ext over the in-game message window, its background and
// button sprite, and the message settings this platform only acknowledges.
#include "input/builtins_message.h"

#include "code/builtin_accessor.h"
#include "input/input.h"
#include "input/message_window.h"
#include "value/console.h"
#include "value/conversion.h"
#include "value/rvalue.h"

// The number of the button clicked, 0 when the window was not shown.
void F_ShowMessageExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int button = Message_ShowMessage(QXGetString(args, 0), QXGetString(args, 1), QXGetString(args, 2),
                                           QXGetString(args, 3));
    Builtin_SetReal(&result, button);
    IO_Clear();
}

// A background that does not exist leaves the window without one.
void F_MessageBackground(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Message_SetBackground(QXGetInt32(args, 0));
}

// A sprite that does not exist leaves the button sprite as it was.
void F_MessageButton(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Message_SetButtonSprite(QXGetInt32(args, 0));
}

// The settings below change nothing here; each says so on the console.
void F_MessageTextFont(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_text_font(name,size,color,style) not impleneted\n");
}

void F_MessageButtonFont(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_button_font(name,size,color,style) not impleneted\n");
}

void F_MessageInputFont(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_input_font(name,size,color,style) not impleneted\n");
}

void F_MessageAlpha(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_alpha(alpha) not impleneted\n");
}

void F_MessageMouseColor(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_mouse_color(col) not impleneted\n");
}

void F_MessageInputColor(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_input_color(col) not impleneted\n");
}

void F_MessagePosition(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_position(x,y) not impleneted\n");
}

void F_MessageSize(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_size(w,h)not impleneted\n");
}

void F_MessageCaption(RValue&, CInstance*, CInstance*, int, RValue*)
{
    rel_csol->Output("message_caption(show,str) not impleneted\n");
}
