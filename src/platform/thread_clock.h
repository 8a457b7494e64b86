#pragma once
// The processor time the calling thread has used. A system call, far
// slower than the monotonic clock: for reads now and then, not in loops.
#include <cstdint>

namespace platform {

// Microseconds of processor time the calling thread has used so far.
int64_t ThreadCpuMicroseconds();

}  // namespace platform
