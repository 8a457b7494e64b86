#pragma once
// The asynchronous events a test's stand-in for the event stage saw: the
// event number and the async_load map's entries as text.
#include <map>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "data/ds_services.h"
#include "net/async_queue.h"
#include "value/conversion.h"

namespace test_support {

struct RaisedEvent {
    int number;
    std::map<std::string, std::string> entries;
};

// The async_load map's entries, numbers as whole numbers.
inline std::map<std::string, std::string> AsyncLoadEntries()
{
    std::map<std::string, std::string> entries;
    if (CDS_Map* map = GetDsMap(g_HTTP_AsyncLoad)) {
        map->ForEach([&entries](MapStore& e) {
            entries[QXGetString(&e.key, 0)] = e.value.kind == VALUE_REAL
                                                  ? std::to_string(static_cast<long long>(e.value.val))
                                                  : QXGetString(&e.value, 0);
        });
    }
    return entries;
}

inline std::vector<RaisedEvent> g_raisedEvents;

// A raise for AsyncQueue_Deliver: keeps the event in g_raisedEvents.
inline void RecordRaised(int number)
{
    g_raisedEvents.push_back({number, AsyncLoadEntries()});
}

}  // namespace test_support
