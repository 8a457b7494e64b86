#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

void* OpenLibrary(const std::string& path, std::string* reason)
{
    // A name without a '/' would be searched for on the system's library
    // path: take it in the current folder instead.
    const std::string opened = path.find('/') == std::string::npos ? "./" + path : path;
    dlerror();  // drop any earlier error, so the one read below is ours
    void* library = dlopen(opened.c_str(), RTLD_LAZY);
    if (library == nullptr && reason != nullptr) {
        const char* why = dlerror();
        *reason = why != nullptr ? why : "the library could not be opened";
    }
    return library;
}

void* OpenSystemLibrary(const char* name, std::string* reason)
{
    dlerror();
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && reason != nullptr) {
        const char* why = dlerror();
        *reason = why != nullptr ? why : std::string(name) + " could not be opened";
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name)
{
    if (library == nullptr || name == nullptr) return nullptr;
    return dlsym(library, name);
}

void CloseLibrary(void* library)
{
    if (library != nullptr) dlclose(library);
}

}  // namespace platform
