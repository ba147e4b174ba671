// The one-button disk action over a drive of the test's own: presses,
// choices, the wait for a disk write, the frame step and the toast texts.
#include <gtest/gtest.h>

#include <string>

#include "runtime/disk_action.h"

namespace {

// Drives the disk action through a fake drive held in plain fields, so each test sets the drive's
// state directly and reads back what the action did to it. ops_for connects the two with callbacks
// that find the drive through the context pointer, and frames plays the emulator's frame loop.
// Time is passed in by the caller: milliseconds decide how long the toast stays, frame numbers
// decide when a disk goes in. A swap therefore runs as press, eject, a wait counted in frames,
// then insert.
struct FakeDrive {
    int side = 0;
    uint32_t count = 2;
    bool writing = false;
    bool motor = false;
    std::string status;
    int ejects = 0, inserts = 0;
};

// The callbacks keep only the pointer, so the drive must outlive the returned ops. The status text
// points into the drive's own string and is good until that string changes.
ZizDiskActionOps ops_for(FakeDrive* d) {
    ZizDiskActionOps ops{};
    ops.context = d;
    ops.side = [](void* c) { return static_cast<FakeDrive*>(c)->side; };
    ops.side_count = [](void* c) { return static_cast<FakeDrive*>(c)->count; };
    ops.eject = [](void* c) {
        auto* drive = static_cast<FakeDrive*>(c);
        // Only an eject that took a disk out is counted, so the tests can tell a refused call from
        // a real one.
        if (drive->side < 0) return false;
        drive->side = -1;
        ++drive->ejects;
        return true;
    };
    ops.insert = [](void* c, int side) {
        auto* drive = static_cast<FakeDrive*>(c);
        // A disk must be out before another goes in, and sides run from 0 to count - 1.
        if (drive->side >= 0 || side < 0 || static_cast<uint32_t>(side) >= drive->count) return false;
        drive->side = side;
        ++drive->inserts;
        return true;
    };
    ops.motor_on = [](void* c) { return static_cast<FakeDrive*>(c)->motor; };
    ops.writing = [](void* c) { return static_cast<FakeDrive*>(c)->writing; };
    ops.save_status = [](void* c) { return static_cast<FakeDrive*>(c)->status.c_str(); };
    return ops;
}

// Runs frame steps from `from` up to and including `to`; the frame of the
// first step that changed the drive, or -1.
long frames(ZizDiskAction* m, long from, long to, uint64_t ms = 0) {
    long changed = -1;
    // Stepping goes on after the first change, so the action sees every frame up to the last one
    // asked for.
    for (long f = from; f <= to; ++f)
        if (ziz_disk_action_frame(m, ms, f) && changed < 0) changed = f;
    return changed;
}

TEST(DiskAction, PeekSwapStepAndInsert) {
    FakeDrive d;
    const ZizDiskActionOps ops = ops_for(&d);
    ZizDiskAction m;
    ziz_disk_action_init(&m, &ops);
    EXPECT_EQ(ziz_disk_action_press(&m, 1000, 60), kZizDiskPeek);
    EXPECT_EQ(d.ejects, 0);
    // This press comes 1000 ms after the first, while the toast is still up, which turns a peek
    // into a swap.
    EXPECT_EQ(ziz_disk_action_press(&m, 2000, 120), kZizDiskSwap);
    EXPECT_EQ(d.side, -1) << "side A out at once";
    EXPECT_EQ(m.target, 1);
    EXPECT_EQ(frames(&m, 121, 149), -1);
    EXPECT_EQ(frames(&m, 150, 150), 150) << "side B in 30 frames after the press";
    EXPECT_EQ(d.side, 1);

    // A third press within the toast's time steps the target back and
    // restarts the wait.
    d.side = 0;
    // Starting over also clears the counters, so the totals checked further down cover only the
    // presses from here on.
    ziz_disk_action_init(&m, &ops);
    ziz_disk_action_press(&m, 0, 0);
    ziz_disk_action_press(&m, 1000, 60);
    // With two sides the target steps from 1 round to 0, and the new deadline is 80 + 30 = 110
    // instead of 60 + 30 = 90.
    EXPECT_EQ(ziz_disk_action_press(&m, 2000, 80), kZizDiskNextSide);
    EXPECT_EQ(m.target, 0);
    EXPECT_EQ(frames(&m, 61, 109), -1);
    EXPECT_EQ(frames(&m, 110, 110), 110);
    EXPECT_EQ(d.side, 0);

    // After the toast has gone, with nothing scheduled, a press only peeks.
    EXPECT_EQ(ziz_disk_action_press(&m, 9000, 300), kZizDiskPeek);
    EXPECT_EQ(d.side, 0);
    // Four presses, at 0, 1000, 2000 and 9000 ms. The first and last are peeks, the second is the
    // swap, and the third changes the target without counting as another swap.
    EXPECT_EQ(m.presses, 4u);
    EXPECT_EQ(m.peeks, 2u);
    EXPECT_EQ(m.swaps, 1u);
    EXPECT_EQ(m.inserts, 1u);

    // No sides: nothing.
    FakeDrive none;
    none.count = 0;
    const ZizDiskActionOps none_ops = ops_for(&none);
    ziz_disk_action_init(&m, &none_ops);
    EXPECT_EQ(ziz_disk_action_press(&m, 0, 0), kZizDiskNone);
    // A press with no sides to choose from is not counted at all.
    EXPECT_EQ(m.presses, 0u);
}

TEST(DiskAction, WaitsForTheDiskWrite) {
    FakeDrive d;
    d.writing = true;
    const ZizDiskActionOps ops = ops_for(&d);
    ZizDiskAction m;
    ziz_disk_action_init(&m, &ops);
    ziz_disk_action_press(&m, 0, 0);
    EXPECT_EQ(ziz_disk_action_press(&m, 500, 30), kZizDiskSwap);
    EXPECT_EQ(d.side, 0) << "no eject during the write";
    ZizDiskToast t;
    // Ten seconds is far past the toast's normal time, so only the pending swap can keep it
    // visible.
    EXPECT_EQ(ziz_disk_action_toast(&m, 10000, &t), 1) << "the wait keeps the toast up";
    char title[64], body[160];
    ziz_disk_toast_text(&t, "F3", title, sizeof title, body, sizeof body);
    EXPECT_STREQ(title, "DISK 1 SIDE A");
    EXPECT_STREQ(body, "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO DISK 1 SIDE B\nF3 AGAIN: DISK 1 SIDE A");
    EXPECT_EQ(frames(&m, 31, 99), -1);
    d.writing = false;
    EXPECT_EQ(frames(&m, 100, 100), 100) << "ejected on the first frame after the write";
    EXPECT_EQ(d.side, -1);
    // The 30 frames count from the eject at 100, not from the press at 30, so the disk goes in at
    // 130.
    EXPECT_EQ(frames(&m, 101, 129), -1);
    EXPECT_EQ(frames(&m, 130, 130), 130);
    EXPECT_EQ(d.side, 1);

    // A disk put in by someone else before the deadline drops the schedule.
    ziz_disk_action_press(&m, 20000, 200);
    ziz_disk_action_press(&m, 20100, 201);
    ASSERT_EQ(d.side, -1);
    // Set directly, not through the insert callback, so the insert count stays at the one from
    // frame 130.
    d.side = 1;
    // The dropped deadline was 201 + 30 = 231, well inside this range.
    EXPECT_EQ(frames(&m, 202, 300), -1);
    EXPECT_EQ(m.target, -1);
    EXPECT_EQ(d.inserts, 1);
}

TEST(DiskAction, ChooseFromTheMenu) {
    FakeDrive d;
    d.count = 4;
    const ZizDiskActionOps ops = ops_for(&d);
    ZizDiskAction m;
    ziz_disk_action_init(&m, &ops);
    EXPECT_EQ(ziz_disk_action_choose(&m, 0, 0, 0), kZizDiskPeek) << "the side already in";
    EXPECT_EQ(d.ejects, 0);
    // Four sides are numbered 0 to 3, so 4 is out of range and schedules nothing.
    EXPECT_EQ(ziz_disk_action_choose(&m, 0, 0, 4), kZizDiskNone);
    EXPECT_EQ(ziz_disk_action_choose(&m, 0, 0, 3), kZizDiskSwap);
    // A second choice replaces the target and restarts the wait: 10 + 30 = 40.
    EXPECT_EQ(ziz_disk_action_choose(&m, 0, 10, 2), kZizDiskNextSide);
    EXPECT_EQ(frames(&m, 11, 40), 40);
    EXPECT_EQ(d.side, 2);
    // Menu choices leave the button counters alone, even the one that returned a peek.
    EXPECT_EQ(m.presses + m.peeks, 0u);
    d.side = -1;
    ziz_disk_action_init(&m, &ops);
    // With the drive already empty there is nothing to eject, so the result is an insert, not a
    // swap.
    EXPECT_EQ(ziz_disk_action_choose(&m, 0, 0, 1), kZizDiskInsert);
}

TEST(DiskAction, ToastTexts) {
    struct Case {
        const char* what;
        ZizDiskToast toast;
        const char* button;
        const char* title;
        const char* body;
    };
    // The toasts are filled by position, so the order of the fields in ZizDiskToast matters here.
    // Sides come in pairs per disk: side 3 is disk 3 / 2 + 1 = 2, and odd means side B. A null and
    // an empty button name both read as DISK.
    const Case cases[] = {
        {"one side in the drive", {1, 0, 0, 0, -1, 0, 1, 1, nullptr}, "F3", "DISK 1 SIDE A",
         "MOTOR ON\nF3 AGAIN: REINSERT DISK 1 SIDE A"},
        {"two sides, save status", {1, 0, 0, 1, -1, 0, 2, 0, "SAVED F120"}, nullptr, "DISK 1 SIDE B",
         "MOTOR OFF\nSAVE: SAVED F120\nDISK AGAIN: DISK 1 SIDE A"},
        {"empty drive", {1, 0, 0, -1, -1, 0, 1, 0, nullptr}, "", "DRIVE EMPTY",
         "NO DISK IN THE DRIVE\nDISK AGAIN: DISK 1 SIDE A"},
        {"scheduled", {1, 1, 0, -1, 3, 0, 4, 0, nullptr}, "Y", "SWAPPING TO DISK 2 SIDE B",
         "DRIVE EMPTY\nY AGAIN: DISK 1 SIDE A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char title[64], body[160];
        ziz_disk_toast_text(&c.toast, c.button, title, sizeof title, body, sizeof body);
        EXPECT_STREQ(title, c.title);
        EXPECT_STREQ(body, c.body);
    }
    // Texts are cut to their buffers; a body of size 0 stays untouched.
    char title[8], body[12] = "untouched";
    // Seven characters and the terminator fill the title. With size 0 not even a terminator may be
    // written to the body.
    ziz_disk_toast_text(&cases[3].toast, "Y", title, sizeof title, body, 0);
    EXPECT_STREQ(title, "SWAPPIN");
    EXPECT_STREQ(body, "untouched");
    // DRIVE EMPTY is 11 characters, so with its terminator it fills the 12 bytes exactly and the
    // second line is lost.
    ziz_disk_toast_text(&cases[3].toast, "Y", title, sizeof title, body, sizeof body);
    EXPECT_STREQ(body, "DRIVE EMPTY");
    char name[16];
    // 17 / 2 + 1 = 9, and 17 is odd, hence side B.
    ziz_disk_side_name(name, sizeof name, 17);
    EXPECT_STREQ(name, "DISK 9 SIDE B");
    ziz_disk_side_name(name, sizeof name, -1);
    EXPECT_STREQ(name, "NO DISK");
}

TEST(DiskAction, ToastVisibilityAndNextSide) {
    FakeDrive d;
    const ZizDiskActionOps ops = ops_for(&d);
    ZizDiskAction m;
    ziz_disk_action_init(&m, &ops);
    ZizDiskToast t;
    EXPECT_EQ(ziz_disk_action_toast(&m, 0, &t), 0) << "never shown";
    ziz_disk_action_press(&m, 1000, 0);
    // The toast lasts 3000 ms from the press at 1000: still up at 3999, gone at 4000.
    EXPECT_EQ(ziz_disk_action_toast(&m, 3999, &t), 1);
    EXPECT_EQ(t.next, 1);
    EXPECT_EQ(t.save_status, nullptr) << "an empty status is none";
    EXPECT_EQ(ziz_disk_action_toast(&m, 4000, &t), 0);
    d.side = -1;
    // With no disk in, the next side is worked out from the last one seen: after side 1 of two it
    // wraps to 0.
    m.last_side = 1;
    ziz_disk_action_toast(&m, 0, &t);
    EXPECT_EQ(t.next, 0) << "after the last side seen";
    EXPECT_EQ(t.motor_on, 0);
}

}  // namespace
