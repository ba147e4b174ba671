/*
 * Keeps save states in a circular array so that play can be stepped backwards. capture writes at
 * head_ after evicting from the old end until slots and bytes suffice; restore loads the newest
 * entry and drops it, so repeated calls walk further back. The live entries are the count_ slots
 * just before head_, each with a heap buffer the ring must free. rewind_step makes one such step
 * and then brings the session in line with the loaded state.
 */
#include "frontend/rewind.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/window_internal.h"
#include "runtime/state.h"

ZizRewindRing::ZizRewindRing(int slots, uint64_t budget)
    : entries_(static_cast<size_t>(slots > 0 ? slots : 1), ZizRewindEntry{}), budget_(budget) {}

ZizRewindRing::~ZizRewindRing() { empty(); }

int ZizRewindRing::newest_index() const {
    const int n = static_cast<int>(entries_.size());
    // Adding n keeps the result from going negative: head_ 0 of 300 slots gives 299.
    return (head_ + n - 1) % n;
}

uint64_t ZizRewindRing::newest_frame() const { return count_ ? entries_[newest_index()].frame : 0; }

// Leaves head_ alone; restore moves it back itself after dropping the newest.
void ZizRewindRing::drop(int index) {
    ZizRewindEntry& e = entries_[index];
    std::free(e.data);
    bytes_ -= e.size;
    e = {};
    --count_;
}

void ZizRewindRing::empty() {
    for (ZizRewindEntry& e : entries_) {
        std::free(e.data);
        e = {};
    }
    count_ = 0;
    head_ = 0;
    bytes_ = 0;
    failed_ = false;
}

void ZizRewindRing::capture(uint64_t frame) {
    if (count_ > 0) {
        const uint64_t newest = newest_frame();
        if (newest >= frame) empty();
        else if (frame - newest < kSpacing) return;
    }
    if (failed_) return;

    uint8_t* data = nullptr;
    size_t size = 0;
    char message[256];
    if (!ziz_state_save(&data, &size, message, sizeof message)) {
        std::fprintf(stderr, "Rewind capture disabled: %s\n", message);
        failed_ = true;
        return;
    }
    if (size > budget_) {
        std::free(data);
        failed_ = true;
        return;
    }
    // The oldest entry lies count_ slots behind head_: with n 300, head_ 2 and count_ 5 that is
    // 297.
    const int n = static_cast<int>(entries_.size());
    while (count_ > 0 && (count_ == n || bytes_ + size > budget_)) drop((head_ - count_ + n) % n);
    entries_[head_] = {data, size, frame};
    head_ = (head_ + 1) % n;
    ++count_;
    bytes_ += size;
}

ZizRewindRing::Restore ZizRewindRing::restore() {
    if (count_ == 0) return Restore::Empty;
    const int index = newest_index();
    const ZizRewindEntry& e = entries_[index];
    char message[256];
    if (!ziz_state_load(e.data, e.size, message, sizeof message)) {
        std::fprintf(stderr, "Rewind restore failed: %s\n", message);
        empty();
        // Must follow empty(), which clears the flag.
        failed_ = true;
        return Restore::Failed;
    }
    drop(index);
    head_ = index;
    return Restore::Restored;
}

namespace zizwin {

void rewind_step(WindowSession& w) {
    if (w.rewind.restore() == ZizRewindRing::Restore::Restored) state_loaded(w);
}

}  // namespace zizwin
