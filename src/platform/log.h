#pragma once
// Where the platform layer writes its lines. The consoles live on a floor
// above this one, so they install a writer when the program starts; with no
// writer installed, release lines go to standard error and debug lines are
// dropped.

namespace platform {

// Debug: progress worth seeing while developing. Release: failures a user
// must be told about.
enum class LogChannel { Debug, Release };

using LogWriter = void (*)(LogChannel channel, const char* line);

// Installs the writer (null restores the standard-error fallback).
void SetLogWriter(LogWriter writer);

// Formats one line and hands it to the writer.
void Log(LogChannel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
