// Corrections for particular published dumps whose headers are wrong or
// incomplete, identified by the CRC-32 of PRG ROM followed by CHR ROM.
// Rows are scanned in order; the first whose crc matches and whose mapper or
// header_mapper equals the header's mapper wins.
//
// No rows yet: each needs the CRC of a verified dump. When rows arrive, put
// them in a static array here and point nes_known_dumps at it.
#include "cart/cart_load_internal.h"

const ZizKnownDump* const nes_known_dumps = nullptr;
const size_t nes_known_dumps_count = 0;
