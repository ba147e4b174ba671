// Counts every heap allocation of the test program. Link alloc_count.cpp
// into the program itself (it replaces the global operator new) with
// -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc, so that allocations made
// through the C library are counted too.
#pragma once

namespace ziztest {

// Allocations made so far by any code of the program.
long allocation_count();

}  // namespace ziztest
