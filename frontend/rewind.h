// The rewind ring: in-memory save states of the running machine, one every
// third frame, at most 300 of them within 128 MiB; the oldest go first.
#pragma once

#include <cstdint>
#include <vector>

struct ZizRewindEntry {
    uint8_t* data;   // save-state buffer owned by the ring
    uint64_t size;   // its length in bytes
    uint64_t frame;  // the machine's ring frame after the frame it was taken at
};

class ZizRewindRing {
public:
    static constexpr int kSlots = 300;
    static constexpr uint64_t kBudget = 134217728;  // 128 MiB
    static constexpr uint64_t kSpacing = 3;         // frames between snapshots

    explicit ZizRewindRing(int slots = kSlots, uint64_t budget = kBudget);
    ~ZizRewindRing();
    ZizRewindRing(const ZizRewindRing&) = delete;
    ZizRewindRing& operator=(const ZizRewindRing&) = delete;

    // Frees every snapshot and switches capture back on.
    void empty();
    // After a frame that ended at ring frame `frame`: takes a snapshot when
    // the newest is at least three frames old. A snapshot of an earlier or
    // the same frame than the newest means time went back: the ring starts
    // anew.
    void capture(uint64_t frame);

    enum class Restore { Empty, Restored, Failed };
    // Loads the newest snapshot into the machine and drops it. A failed load
    // empties the ring and switches capture off.
    Restore restore();

    int count() const { return count_; }
    uint64_t bytes() const { return bytes_; }
    bool capture_off() const { return failed_; }
    // Frame of the newest snapshot; 0 when the ring is empty.
    uint64_t newest_frame() const;

private:
    int newest_index() const;
    void drop(int index);

    std::vector<ZizRewindEntry> entries_;
    int head_ = 0;   // where the next snapshot goes
    int count_ = 0;
    uint64_t bytes_ = 0;
    uint64_t budget_;
    bool failed_ = false;
};
