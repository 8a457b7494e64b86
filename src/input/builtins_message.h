/*
 * Declares script built-ins under one shared signature: arguments arrive in args and a return
 * value leaves through result. F_ShowMessageExt alone writes result; the message settings leave it
 * untouched. The handlers do not look at argc, so args must already hold every value they read.
 */
#pragma once
// The in-game message window's built-ins: show_message_ext and the
// message_* settings, registered with the interaction area.
class CInstance;
struct RValue;

// Reads four strings, args[0] to args[3], and calls IO_Clear after the button number is stored.
void F_ShowMessageExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageBackground(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageButton(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageAlpha(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageTextFont(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageButtonFont(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageInputFont(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageMouseColor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageInputColor(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessagePosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MessageCaption(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
