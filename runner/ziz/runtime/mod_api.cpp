// No isolated calls exist yet, so a frame leaves nothing to flush.
#include "runtime/mod_api.h"

void ziz_mod_frame_end() {}
