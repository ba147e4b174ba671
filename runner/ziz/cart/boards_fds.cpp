// Board 20, the Disk System RAM adapter: its RAM at $6000-$DFFF, the BIOS at
// $E000-$FFFF, the drive and sound registers at $4020-$4092, and the
// fast-load layer watching every PRG read. Disk images only: the machine
// loads it through ziz_load_fds, never from an iNES header.
#include "cart/cart_boards.h"
#include "cart/fds.h"

namespace {

// Writes to the RAM ($6000-$DFFF) and the registers; the BIOS ignores them.
void fds_write(uint16_t addr, uint8_t value) { fds_cpu_write(addr, value); }

void fds_snoop(uint16_t addr, uint8_t) { fds_hle_snoop(addr); }

void fds_hash(ZizCartHash& h) { h.h = fds_state_hash(h.h); }

}  // namespace

const ZizBoard kBoardFds{
    .number = 20,
    .name = "FDS RAM Adapter",
    .ram_default = 1,
    .caps = kBoardDiskSystem | kBoardFamicomAudio,
    .power_on = fds_reset,
    .write_high = fds_write,
    .write_low = fds_write,
    .cpu_read = fds_cpu_read,
    .read_snoop = fds_snoop,
    .cpu_clock_late = fds_cpu_clock,
    .irq = fds_irq,
    .audio_level = fds_audio_level,
    .hash = fds_hash,
    .dump = fds_state_dump,
};
