#pragma once
// Native shared libraries: opening one by path, finding a symbol in it and
// closing it. The only place that calls the system's dynamic loader.
#include <string>

namespace platform {

// Opens the shared library at `path` with lazy binding. The path is always
// taken as a path (never searched for on the system's library path). Null,
// with the loader's own words for why in `reason`, when it cannot be opened.
void* OpenLibrary(const std::string& path, std::string* reason);
// The address of `name` in an open library; null when it is not exported.
void* LibrarySymbol(void* library, const char* name);
// Opens a library of the system by its file name (a "lib....so.N" name),
// searched for on the system's library path, with every symbol bound now:
// for the libraries the runner opens at their first use rather than at
// start. Null, with the loader's reason, when it is missing.
void* OpenSystemLibrary(const char* name, std::string* reason);
// Sets `entry` to the address of `name` in `library`, typed as the entry;
// when the library lacks it and no earlier symbol was missing, `failure`
// says so ("LIBRARY has no NAME").
template <typename Entry>
void FindLibrarySymbol(void* library, const char* libraryName, Entry& entry, const char* name, std::string& failure)
{
    entry = reinterpret_cast<Entry>(LibrarySymbol(library, name));
    if (entry == nullptr && failure.empty()) failure = std::string(libraryName) + " has no " + name;
}
// Closes a library opened by OpenLibrary; null does nothing.
void CloseLibrary(void* library);

}  // namespace platform
