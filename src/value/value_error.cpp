/*
 * Sends error reports through two replaceable function pointers that start on console writers;
 * Value_Error formats into a stack buffer, so a reporter must not keep the pointer after it
 * returns.
 */
#include "value/value_error.h"

#include <cstdarg>
#include <cstdio>

#include "value/console.h"

namespace {

void FatalErrorToConsole(const char* text) { rel_csol->Output("%s\n", text); }

void CodeErrorToConsole(const char* text, bool /*fatal*/) { rel_csol->Output("%s\n", text); }

}  // namespace

void (*g_pfnFatalError)(const char* text) = FatalErrorToConsole;
void (*g_pfnCodeError)(const char* text, bool fatal) = CodeErrorToConsole;

void Value_Error(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_pfnFatalError(text);
}
