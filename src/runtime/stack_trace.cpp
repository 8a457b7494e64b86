#include "runtime/stack_trace.h"

SQXStackTrace** g_ppQXStackTrace = nullptr;
