// The Disk System's place in the runtime: its frame-end work and the entry
// points that machine snapshots and save states call for the media and the
// fast-load record.
#include "runtime/disk_frame.h"

#include "cart/fds.h"
#include "runtime/machine_parts.h"

static_assert(sizeof(ZizFdsHleState) == kZizFdsHleStateSize, "the fast-load record is part of the state layout");

void ziz_run_disk_frame_end() {
    if (!ziz_is_fds()) return;
    fds_audio_frame_end();
    fds_hle_frame_end();
}

void ziz_run_disk_parts_install() {
    ZizMachineParts parts = ziz_machine_parts();
    parts.media_snapshot_size = fds_media_snapshot_size;
    parts.media_snapshot = fds_media_snapshot;
    parts.media_restore = fds_media_restore;
    parts.media_serialize = fds_media_serialize;
    parts.media_deserialize = fds_media_deserialize;
    parts.hle_state_ptr = fds_hle_state_ptr;
    ziz_machine_parts_set(&parts);
}
