#pragma once
// A texture-page entry owned by a resource (a local entry), as opposed to
// one inside the game data. Scripts name entries by their index in the
// page-entry table (texture.h); freeing a local entry takes it out of that
// table first, so a handle kept by a script then names nothing instead of
// freed memory.
#include <memory>

struct QXTPageEntry;

struct PageEntryDeleter {
    void operator()(QXTPageEntry* entry) const;
};
using LocalPageEntry = std::unique_ptr<QXTPageEntry, PageEntryDeleter>;

// A new local entry holding a copy of `value`.
LocalPageEntry MakeLocalPageEntry(const QXTPageEntry& value);
