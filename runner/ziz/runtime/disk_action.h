// The one-button disk action: a first press shows the drive, the next ejects
// and schedules the next side, further presses step that side on, and the
// insert follows once the presses stop. A toast says what is happening.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZizDiskActionOps {
    void* context;
    int (*side)(void* context);  // -1 empty
    uint32_t (*side_count)(void* context);
    bool (*eject)(void* context);
    bool (*insert)(void* context, int side);
    bool (*motor_on)(void* context);
    bool (*writing)(void* context);
    const char* (*save_status)(void* context);
};

struct ZizDiskAction {
    ZizDiskActionOps ops;
    uint32_t peek_ms;
    uint32_t act_delay;
    uint64_t shown_until;
    uint8_t shown;
    int32_t target;
    uint8_t waiting;
    int32_t act_at;
    int32_t last_side;
    uint32_t presses, peeks, swaps, inserts;
};

struct ZizDiskToast {
    uint8_t visible;
    uint8_t has_target;
    uint8_t waiting_write;
    int32_t side;
    int32_t target;
    int32_t next;
    uint32_t side_count;
    uint8_t motor_on;
    const char* save_status;
};

enum : int {
    kZizDiskNone = 0,
    kZizDiskPeek = 1,
    kZizDiskSwap = 2,
    kZizDiskNextSide = 3,
    kZizDiskInsert = 4,
};
// "none", "peek", "swap", "next side", "insert".
const char* ziz_disk_action_name(int result);

void ziz_disk_action_init(ZizDiskAction* machine, const ZizDiskActionOps* ops);
int ziz_disk_action_press(ZizDiskAction* machine, uint64_t now_ms, long frame);
int ziz_disk_action_choose(ZizDiskAction* machine, uint64_t now_ms, long frame, int side);
void ziz_disk_action_cancel(ZizDiskAction* machine);
// Once per frame before it runs: 1 when a disk was ejected or inserted.
int ziz_disk_action_frame(ZizDiskAction* machine, uint64_t now_ms, long frame);
int ziz_disk_action_toast(const ZizDiskAction* machine, uint64_t now_ms, ZizDiskToast* toast);

// "DISK 1 SIDE A", or "NO DISK" for a negative side.
void ziz_disk_side_name(char* buffer, size_t size, int side);
void ziz_disk_toast_text(const ZizDiskToast* toast, const char* button, char* title, size_t title_size, char* body,
                         size_t body_size);
