#pragma once
// Counts heap allocations of the whole bench process (operator new is replaced in
// alloc_counter.cpp), so a benchmark can report allocations per frame.

#include <cstdint>

namespace bench {

uint64_t Allocations();

}  // namespace bench
