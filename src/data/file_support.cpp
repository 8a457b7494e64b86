#include "data/file_support.h"

// The save area and the bundle folder are not located yet: nothing to set up.
void INITIALIZE_Support_File() {}

void FINALIZE_Support_File() {}


bool NameStaysInside(std::string_view name)
{
    return !name.empty() && name.front() != '/' && !HasParentStep(name);
}

bool HasParentStep(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}
