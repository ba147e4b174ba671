// The one-button disk action and its toast.
#include "runtime/disk_action.h"

#include <cstdio>
#include <cstring>

namespace {

// A callback that is not set reads as an empty drive, no sides, no write in progress and a refused
// eject, so the code below needs no checks of its own.
int drive_side(const ZizDiskAction* m) { return m->ops.side ? m->ops.side(m->ops.context) : -1; }
uint32_t side_count(const ZizDiskAction* m) { return m->ops.side_count ? m->ops.side_count(m->ops.context) : 0; }
bool writing(const ZizDiskAction* m) { return m->ops.writing && m->ops.writing(m->ops.context); }
bool eject(ZizDiskAction* m) { return m->ops.eject && m->ops.eject(m->ops.context); }

// Restarts the full display time on each call instead of adding to what is left.
void show(ZizDiskAction* m, uint64_t now_ms) {
    m->shown = 1;
    m->shown_until = now_ms + m->peek_ms;
}

// Starts a swap that ziz_disk_action_frame finishes. With a delay of 30, a press at frame 100
// inserts at frame 130 at the earliest. An empty drive has nothing to eject, so only the target
// and time are set.
int swap_to(ZizDiskAction* m, long frame, int side) {
    m->act_at = static_cast<int32_t>(frame + m->act_delay);
    m->target = side;
    const int current = drive_side(m);
    if (current < 0) return kZizDiskInsert;
    m->last_side = current;
    ++m->swaps;
    // A disk being written is not pulled out. The eject is left to ziz_disk_action_frame, which
    // then restarts the delay.
    if (writing(m)) {
        m->waiting = 1;
    } else {
        eject(m);
    }
    return kZizDiskSwap;
}

int step_target(ZizDiskAction* m, long frame, uint32_t count) {
    // Needs a target of at least 0 and a nonzero count, which the callers check. With two sides,
    // target 1 goes back to 0.
    m->target = static_cast<int32_t>((static_cast<uint32_t>(m->target) + 1) % count);
    // Each further press postpones the insert, giving time to step through several sides. While
    // waiting for a write the time is set at the eject instead.
    if (!m->waiting) m->act_at = static_cast<int32_t>(frame + m->act_delay);
    return kZizDiskNextSide;
}

int swap_to_next(ZizDiskAction* m, long frame, uint32_t count) {
    int current = drive_side(m);
    // An empty drive continues from the side last seen in it; if none was ever seen, the choice is
    // side 0.
    if (current < 0) current = m->last_side;
    return swap_to(m, frame, current < 0 ? 0 : static_cast<int>((static_cast<uint32_t>(current) + 1) % count));
}

// Appends to a text cut to its buffer.
void append(char* buffer, size_t size, const char* format, const char* a, const char* b = "") {
    const size_t used = std::strlen(buffer);
    // The buffer must already hold a terminated string. The test keeps the remaining size above
    // one, so a full buffer is left as it is.
    if (used + 1 < size) std::snprintf(buffer + used, size - used, format, a, b);
}

}  // namespace

const char* ziz_disk_action_name(int result) {
    static const char* const kNames[] = {"none", "peek", "swap", "next side", "insert"};
    return result >= 0 && result <= 4 ? kNames[result] : "none";
}

void ziz_disk_action_init(ZizDiskAction* m, const ZizDiskActionOps* ops) {
    *m = ZizDiskAction{};
    if (ops) m->ops = *ops;
    m->peek_ms = 3000;
    m->act_delay = 30;
    // -1 means no swap in progress. last_side is read through the callbacks, so ops must be copied
    // before it.
    m->target = -1;
    m->last_side = drive_side(m);
}

// The first press only shows the state; a second one while the toast is up starts a swap, and more
// presses move the target on.
int ziz_disk_action_press(ZizDiskAction* m, uint64_t now_ms, long frame) {
    const uint32_t count = side_count(m);
    if (count == 0) return kZizDiskNone;
    ++m->presses;
    if (!m->shown) {
        show(m, now_ms);
        ++m->peeks;
        return kZizDiskPeek;
    }
    const bool up = now_ms < m->shown_until;
    // An expired toast brings back the peek, but not while a swap is pending: then the press still
    // steps the target.
    if (!up && m->target < 0 && !m->waiting) {
        show(m, now_ms);
        ++m->peeks;
        return kZizDiskPeek;
    }
    show(m, now_ms);
    if (m->target >= 0) return step_target(m, frame, count);
    return swap_to_next(m, frame, count);
}

// Goes straight to a given side without a peek first. If a swap is under way, only its target
// changes and the disk is not ejected a second time.
int ziz_disk_action_choose(ZizDiskAction* m, uint64_t now_ms, long frame, int side) {
    const uint32_t count = side_count(m);
    if (count == 0 || side < 0 || static_cast<uint32_t>(side) >= count) return kZizDiskNone;
    show(m, now_ms);
    if (m->target >= 0) {
        m->target = side;
        if (!m->waiting) m->act_at = static_cast<int32_t>(frame + m->act_delay);
        return kZizDiskNextSide;
    }
    // The side is already in the drive, so this only shows the toast.
    if (drive_side(m) == side) return kZizDiskPeek;
    return swap_to(m, frame, side);
}

void ziz_disk_action_cancel(ZizDiskAction* m) {
    // Nothing is put back: if the disk is already out, the drive stays empty, and the next swap
    // counts on from last_side.
    m->target = -1;
    m->waiting = 0;
}

// Carries a swap forward on each frame. It returns 1 when it ejects after a wait or completes an
// insert, otherwise 0.
int ziz_disk_action_frame(ZizDiskAction* m, uint64_t now_ms, long frame) {
    const int current = drive_side(m);
    if (m->waiting) {
        // The disk left the drive by other means during the wait, so there is nothing to eject and
        // only the delay remains.
        if (current < 0) {
            m->waiting = 0;
            m->act_at = static_cast<int32_t>(frame + m->act_delay);
            return 0;
        }
        if (writing(m)) return 0;
        m->waiting = 0;
        eject(m);
        // Counting restarts at the eject, so the drive is empty for the full delay. A press at
        // frame 100 with a write ending at 140 inserts at 170, not 130.
        m->act_at = static_cast<int32_t>(frame + m->act_delay);
        return 1;
    }
    if (current >= 0) m->last_side = current;
    if (m->target < 0 || frame < m->act_at) return 0;
    const int side = m->target;
    // Cleared before the attempt, so a refused insert, or a drive that is no longer empty, ends
    // the swap instead of being retried on each frame.
    m->target = -1;
    if (current >= 0 || !m->ops.insert || !m->ops.insert(m->ops.context, side)) return 0;
    ++m->inserts;
    m->last_side = side;
    show(m, now_ms);
    return 1;
}

int ziz_disk_action_toast(const ZizDiskAction* m, uint64_t now_ms, ZizDiskToast* t) {
    *t = ZizDiskToast{};
    t->side = drive_side(m);
    t->target = m->target;
    t->side_count = side_count(m);
    t->has_target = m->target >= 0;
    t->waiting_write = m->waiting;
    t->motor_on = t->side >= 0 && m->ops.motor_on && m->ops.motor_on(m->ops.context);
    const char* status = m->ops.save_status ? m->ops.save_status(m->ops.context) : nullptr;
    t->save_status = status && *status ? status : nullptr;
    // next must follow the same rules as step_target and swap_to_next, because the toast uses it
    // to announce what another press will do.
    if (t->side_count == 0) {
        t->next = -1;
    } else if (t->has_target) {
        t->next = static_cast<int32_t>((static_cast<uint32_t>(m->target) + 1) % t->side_count);
    } else {
        const int current = t->side >= 0 ? t->side : m->last_side;
        t->next = current < 0 ? 0 : static_cast<int32_t>((static_cast<uint32_t>(current) + 1) % t->side_count);
    }
    // Nothing shows before the first press or choice. After that a pending target or write wait
    // keeps the toast up beyond its time.
    if (t->side_count > 0 && m->shown)
        t->visible = now_ms < m->shown_until || t->has_target ? 1 : t->waiting_write;
    return t->visible;
}

void ziz_disk_side_name(char* buffer, size_t size, int side) {
    if (!buffer || size == 0) return;
    if (side < 0) {
        std::snprintf(buffer, size, "NO DISK");
    } else {
        // Two sides per disk: side 0 is disk 1 side A, and side 3 is disk 2 side B.
        std::snprintf(buffer, size, "DISK %d SIDE %c", side / 2 + 1, 'A' + side % 2);
    }
}

void ziz_disk_toast_text(const ZizDiskToast* t, const char* button, char* title, size_t title_size, char* body,
                         size_t body_size) {
    char current[32], target[32], next[32];
    ziz_disk_side_name(current, sizeof current, t->side);
    ziz_disk_side_name(target, sizeof target, t->target);
    ziz_disk_side_name(next, sizeof next, t->next);
    if (title && title_size) {
        // Waiting is tested before has_target, because a waiting swap has a target too; the title
        // then names the disk still in the drive.
        if (t->waiting_write) {
            std::snprintf(title, title_size, "%s", current);
        } else if (t->has_target) {
            std::snprintf(title, title_size, "SWAPPING TO %s", target);
        } else if (t->side < 0) {
            std::snprintf(title, title_size, "DRIVE EMPTY");
        } else {
            std::snprintf(title, title_size, "%s", current);
        }
    }
    if (!body || body_size == 0) return;
    body[0] = '\0';
    if (t->waiting_write) {
        std::snprintf(body, body_size, "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO %s", target);
    } else if (t->has_target) {
        std::snprintf(body, body_size, "DRIVE EMPTY");
    } else if (t->side < 0) {
        std::snprintf(body, body_size, "NO DISK IN THE DRIVE");
    } else {
        std::snprintf(body, body_size, "MOTOR %s", t->motor_on ? "ON" : "OFF");
    }
    if (t->save_status) append(body, body_size, "\nSAVE: %s", t->save_status);
    // A missing or empty button name falls back to a plain word, so the hint always reads as a
    // sentence.
    const char* name = button && *button ? button : "DISK";
    // With a single side and its disk inserted, the next side is the same one, (0 + 1) % 1 = 0, so
    // the hint says reinsert.
    if (t->side_count >= 2 || t->side < 0 || t->has_target) {
        append(body, body_size, "\n%s AGAIN: %s", name, next);
    } else {
        append(body, body_size, "\n%s AGAIN: REINSERT %s", name, next);
    }
}
