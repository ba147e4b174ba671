/*
 * Walks a table of offsets and sizes over a raw record, either folding the chosen bytes into one
 * hash or printing them as text. Bytes outside the rows reach neither result.
 */
#include "diag/field_table.h"

#include "diag/trace.h"

uint64_t ziz_field_table_hash(uint64_t seed, const void* record, const ZizStateField* rows, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint64_t v = 0;
    for (size_t r = 0; r < count; ++r) {
        const size_t n = rows[r].size ? rows[r].size : 1;
        for (size_t i = 0; i < n; ++i) v = v * 131 + bytes[rows[r].offset + i];
    }
    // The seed enters only here, so chained calls depend on their order.
    return ziz_trace_mix(seed, v);
}

void ziz_field_table_dump(FILE* out, const char* prefix, const void* record, const ZizStateField* rows, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t r = 0; r < count; ++r) {
        std::fprintf(out, "%s%s", prefix, rows[r].name);
        // A row of size 0 prints just its name.
        for (size_t i = 0; i < rows[r].size; ++i)
            std::fprintf(out, "%s%02X", i % 32 == 0 ? " " : "", bytes[rows[r].offset + i]);
        std::fputc('\n', out);
    }
}
