#pragma once
// Checks one record of an area's registration in the function table.
#include <gtest/gtest.h>

#include "code/function_table.h"

namespace test_support {

// Checks record `id`: its name, the argument count and flag it was
// registered with, a body, and that the name finds this very record (not
// asked when `findsIt` is false: a later registration of a name is never
// found). `body`, when given, receives the body. Fatal failures stop the
// caller under ASSERT_NO_FATAL_FAILURE.
inline void ExpectRecord(int id, const char* name, int argCount, int flag, TRoutine* body = nullptr,
                         bool findsIt = true)
{
    const char* registered = nullptr;
    TRoutine routine = nullptr;
    int count = -100, gotFlag = -1;
    Code_Function_GET_the_function(id, &registered, &routine, &count, &gotFlag);
    ASSERT_NE(registered, nullptr);
    EXPECT_STREQ(registered, name);
    EXPECT_EQ(count, argCount);
    EXPECT_EQ(gotFlag, flag);
    EXPECT_NE(routine, nullptr);
    if (body != nullptr) *body = routine;
    int found = -1;
    ASSERT_TRUE(Code_Function_Find(name, &found));
    if (findsIt) EXPECT_EQ(found, id);
}

}  // namespace test_support
