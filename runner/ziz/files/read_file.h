// Reading a whole input file with the checks every reader needs: one open,
// a regular file only (never a folder, fifo or device, so a read can neither
// fail half-way nor block), and a size limit checked before anything is
// allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ZizReadResult {
    ok,
    missing,      // no file at the path
    not_regular,  // a folder, fifo, device or socket
    too_large,    // more bytes than the format allows
    failed,       // any other open or read error; errno tells which
};

// Reads the file at path into out (replacing its contents). On any result
// but ok, out is left empty.
ZizReadResult ziz_read_file(const char* path, size_t max_size, std::vector<uint8_t>* out);

// The same checks as ziz_read_file (open, regular file, size limit) without
// reading the contents.
ZizReadResult ziz_probe_file(const char* path, size_t max_size);

// Short lower-case words for a result: "no such file", "not a regular
// file", "too large", "read error"; "" for ok.
const char* ziz_read_result_text(ZizReadResult result);
