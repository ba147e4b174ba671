// Checks around a translation: the image's SHA-256, the fingerprint that a
// ROM must show before its code is translated, the manifest of what was
// translated, and the verification of a manifest against stated coverage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gen_program.h"
#include "gen_toml.h"

namespace zizgen {

std::string sha256_hex(const uint8_t* data, size_t length);

// ---- Fingerprint ----------------------------------------------------------

struct JmpRule {
    int bank = 0;
    uint16_t address = 0;
    uint16_t target = 0;
};

struct Fingerprint {
    uint32_t prg_size = 0;  // 0 = any
    int mapper = -1;        // -1 = any
    std::vector<JmpRule> jmps;
};

bool load_fingerprint(const TomlDoc& doc, Fingerprint* fp, std::string* error);

// One message per difference; empty when the image fits. The hook sites must
// decode, in their declared bank, as an official opcode other than BRK whose
// bytes lie inside the window.
std::vector<std::string> check_fingerprint(const Fingerprint& fp, const std::vector<uint8_t>& prg, int mapper,
                                           const std::vector<HookSite>& hooks);

// ---- Manifest -------------------------------------------------------------

struct ManifestView {
    int bank = 0;
    int window = 0;
    std::vector<uint16_t> starts;  // CPU addresses, ascending
};

struct ManifestCheck {
    std::string name;
    uint16_t address = 0;
    int bank = 0;
    int window = 0;
};

struct Manifest {
    std::vector<ManifestView> views;  // windows with at least one start
    std::vector<ManifestCheck> checks;
};

Manifest manifest_of(const Program& program);
std::string manifest_text(const Manifest& m);
bool read_manifest(const TomlDoc& doc, Manifest* m, std::string* error);

// ---- Stated coverage and verification -------------------------------------

struct ExpectedChunk {
    uint16_t quarter = 0;
    int entries = 0;
    uint16_t first = 0, last = 0;
};

struct ExpectedView {
    int bank = 0;
    int window = 0;
    int starts = 0;
    int checks = 0;
    bool exact = false;
    std::vector<ExpectedChunk> chunks;
};

struct AddressList {
    int bank = 0;
    int window = 0;
    std::vector<uint16_t> addresses;
};

struct Expected {
    int windows = 0, units = 0, chunks = 0, starts = 0, checks = 0;
    std::vector<ExpectedView> views;
    std::vector<AddressList> present, absent;
};

bool load_expected(const TomlDoc& doc, Expected* e, std::string* error);

struct VerifyResult {
    int problems = 0;    // each a reason to refuse the translation
    std::string report;  // one line per window, then the details and totals
};

// hooks: the declared sites (name, address, bank, window); each must have
// exactly one check, in the window of its declared bank.
VerifyResult verify(const Expected& e, const Manifest& m, const std::vector<HookSite>& hooks);

}  // namespace zizgen
