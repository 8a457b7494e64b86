#include "platform/message.h"

#include <cstdio>

int ShowMessage(const char* text)
{
    std::fprintf(stderr, "%s\n", text != nullptr ? text : "");
    std::fflush(stderr);
    return 1;
}
