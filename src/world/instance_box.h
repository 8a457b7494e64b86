#pragma once
#include <cstdint>

// An integer box, inclusive on all four edges.
struct CInstanceBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
