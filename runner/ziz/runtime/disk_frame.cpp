// The Disk System is not part of the machine yet, so no disk layer keeps
// per-frame state.
#include "runtime/disk_frame.h"

void ziz_run_disk_frame_end() {}
