// The game's mode table: PRG ROM bytes with their standard and alternate
// values, sorted by offset.
//
// Only these five rows are known here; the full table has 631 rows between
// offsets 0x12002 and 0x17ABE. The rest is not carried until its values are
// known, since the restore writes every row into the user's PRG ROM.
#include "game_layer.h"

namespace borvik {

const ZephyrChange zephyr_changes[] = {
    {0x12002, 74, 64, {0, 0}},
    {0x12003, 129, 142, {0, 0}},
    {0x12004, 94, 64, {0, 0}},
    {0x12005, 129, 142, {0, 0}},
    {0x17ABE, 195, 129, {0, 0}},
};
const size_t zephyr_change_count = sizeof zephyr_changes / sizeof zephyr_changes[0];

}  // namespace borvik
