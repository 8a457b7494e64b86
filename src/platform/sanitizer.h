#pragma once
// ENGINE_ASAN is 1 in a build under the address sanitizer, whichever
// compiler made it: g++ says so with __SANITIZE_ADDRESS__, clang through
// __has_feature. Code that poisons its own pool blocks, or a test that
// expects the sanitizer's allocator, asks this one place.
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_ASAN 1
#endif
#endif
#ifndef ENGINE_ASAN
#define ENGINE_ASAN 0
#endif

// ENGINE_TSAN likewise under the thread sanitizer: a lock whose fast path
// relies on a barrier the sanitizer cannot see takes its plain path there.
#if defined(__SANITIZE_THREAD__)
#define ENGINE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ENGINE_TSAN 1
#endif
#endif
#ifndef ENGINE_TSAN
#define ENGINE_TSAN 0
#endif
