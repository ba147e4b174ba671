// Helpers of the Disk System tests: loading an image with the stand-in
// BIOS, stepping the drive, reading memory and the event ring.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "cart/fds.h"
#include "diag/ring.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "support/fds_image.h"

namespace fdstest {

inline ZizFdsOptions options(int32_t profile, int32_t boot_side = 0) {
    ZizFdsOptions o;
    ziz_fds_default_options(&o);
    o.profile = profile;
    o.boot_side = boot_side;
    return o;
}

// Loads the image with the stand-in BIOS and powers the machine on (the
// CPU is not started: the tests drive the registers themselves).
inline bool load(const std::vector<uint8_t>& image, const ZizFdsOptions& o) {
    const std::vector<uint8_t>& bios = ziztest::fds_standin_bios();
    if (bios.size() != 8192) return false;
    if (!ziz_load_fds(bios.data(), bios.size(), image.data(), image.size(), &o)) return false;
    ziz_power_on(0);
    return true;
}

inline void hle_off() {
    const ZizFdsHleConfig off{};
    ziz_fds_hle_configure(&off);
}

inline uint8_t peek(uint16_t addr) {
    uint8_t v = 0;
    ziz_debug_peek(addr, &v);
    return v;
}

// Register access as the bus does it, with `open` as the open-bus byte.
inline uint8_t reg(uint16_t addr, uint8_t open = 0) {
    uint8_t v = open;
    fds_cpu_read(addr, v);
    return v;
}

inline void clock(uint32_t cycles) {
    for (uint32_t i = 0; i < cycles; ++i) fds_cpu_clock();
}

inline ZizFdsDrive& drive() { return hw_cart.fds.drive; }
inline ZizFdsSound& sound() { return hw_cart.fds.sound; }

// Starts the motor with the transfer running and clocks until the head
// scans (the rewind).
inline void spin_up(uint8_t ctrl = 0x05) {
    fds_cpu_write(0x4025, 0x07);
    fds_cpu_write(0x4025, ctrl);
    for (int i = 0; i < 60000 && !drive().scanning; ++i) fds_cpu_clock();
}

// Clocks until the head has stepped past `position` (so the byte there was
// read or written).
inline void run_to(uint32_t position) {
    for (uint64_t i = 0; i < 20000000 && drive().position <= position; ++i) fds_cpu_clock();
}

// Events of one kind recorded since `from` (a ring total).
inline std::vector<ZizRingEvent> events(uint16_t kind, uint64_t from) {
    std::vector<ZizRingEvent> out;
    for (uint64_t n = from; n < ziz_ring_total(); ++n) {
        ZizRingEvent e;
        if (ziz_ring_get(n, e) && e.kind == kind) out.push_back(e);
    }
    return out;
}

}  // namespace fdstest
