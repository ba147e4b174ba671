// Unattended drivers for the AccuracyCoin test ROM: one runs every test and
// a report reads the results; the spam mode hammers two tests of one row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct AccCoinDriver {
    int32_t state;
    int32_t timer;
    int32_t stable;
    uint8_t done;
    uint8_t timeout;
};

struct AccCoinSpam {
    int32_t state;
    int32_t timer;
    int32_t page;
    int32_t row;
    uint32_t rng;
    uint16_t result_a;
    uint16_t result_b;
    uint8_t last_a;
    uint8_t last_b;
    int32_t results;
    int32_t passed;
    int32_t frames;
    uint8_t dpad;
};

struct AccCoinReport {
    uint32_t passed;
    uint32_t failed;
    uint32_t skipped;
    uint32_t not_run;
    uint32_t total;
};

void acccoin_driver_init(AccCoinDriver* driver);
uint8_t acccoin_driver_tick(AccCoinDriver* driver, const uint8_t* ram);

void acccoin_spam_init(AccCoinSpam* spam, const uint8_t* prg, size_t prg_size, int page, int row, uint32_t seed,
                       bool dpad);
uint8_t acccoin_spam_tick(AccCoinSpam* spam, const uint8_t* ram, FILE* out);

// Whether the PRG ROM holds the test ROM's table: page pointers at $8100,
// printable titles and names, every page ending inside the CPU window.
bool acccoin_table_found(const uint8_t* prg, size_t prg_size);
uint16_t entry_result(const uint8_t* prg, size_t prg_size, int page, int index);
void acccoin_report(AccCoinReport* report, const uint8_t* prg, size_t prg_size, const uint8_t* ram, FILE* out,
                    bool verbose);
