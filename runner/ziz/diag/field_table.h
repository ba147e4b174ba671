// Records hashed and dumped through a table of named byte ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ZizStateField {
    const char* name;
    uint16_t offset;
    uint16_t size;
};

// v = v * 131 + byte over every row's bytes in table order (a size of 0
// counts as 1), then ziz_trace_mix(seed, v).
uint64_t ziz_field_table_hash(uint64_t seed, const void* record, const ZizStateField* rows, size_t count);

// One line per row: prefix and name, then the bytes as hex with a blank
// before bytes 0, 32, 64, ...
void ziz_field_table_dump(FILE* out, const char* prefix, const void* record, const ZizStateField* rows, size_t count);
