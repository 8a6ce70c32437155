#pragma once

#include <cstdint>

namespace testing_support {

// Heap allocations made so far by the whole program (every form of operator new), for checks that
// a step allocates nothing or little. Only in programs linked with pufterin_allocation_count.
std::uint64_t AllocationCount();

}  // namespace testing_support
