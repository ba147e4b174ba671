// The Disk System's sound and fast-load layers at the frame's end, and the
// installation of its machine parts.
#pragma once

void ziz_run_disk_frame_end();
// Installs the Disk System's media and fast-load entry points among the
// machine parts, keeping the others.
void ziz_run_disk_parts_install();
