/*
 * Defines the pointer to the compiled call chain's head, initially null.
 */
#include "code/stack_trace.h"

SQXStackTrace** g_ppQXStackTrace = nullptr;
