// The mod API's per-frame bookkeeping.
#pragma once

// Moves the frame's isolated-call records into the event ring.
void ziz_mod_frame_end();
