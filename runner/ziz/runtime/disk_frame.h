// Frame-end work of the Disk System's sound and fast-load layers.
#pragma once

void ziz_run_disk_frame_end();
