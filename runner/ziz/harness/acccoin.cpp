/*
 * Plays a test ROM without a user: from bytes in CPU RAM the tick functions decide which buttons
 * to press, returned as a bit mask. The driver starts the tests, waits until RAM shows them
 * settled and then sets done; the spam mode steers to one row and keeps pressing A there. Table
 * decodes the ROM's pages of names and result addresses, which the spam setup and the report use
 * to find result bytes in RAM. An init function must run before the first tick. The report counts
 * whatever RAM holds when it is called, so it belongs after the driver is done.
 */
#include "harness/acccoin.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t kStart = 0x10;
constexpr uint8_t kA = 0x80;
constexpr uint8_t kUp = 0x08;
constexpr uint8_t kDown = 0x04;
constexpr uint8_t kRight = 0x01;

// Every entry takes at least five bytes (a one-letter name, its $FF, the
// result address and two more bytes) between the page pointers at $8100
// and the end of the CPU window, so no real table holds more entries.
constexpr uint32_t kMaxEntries = (0x10000 - 0x8102) / 5;

// The ROM's test table, read through CPU addresses ($8000 up) modulo the
// PRG size. Every walk is bounded by the PRG size, so a table without its
// $FF terminators cannot loop forever.
class Table {
public:
    Table(const uint8_t* prg, size_t size) : prg_(prg), size_(size) {}

    // byte() masks with size_ - 1, which equals a modulo just for a power of two. page_count()
    // checks this and gives 0, so a caller that stays below that count never reads through a bad
    // ROM.
    bool valid() const { return prg_ && size_ >= 2 && (size_ & (size_ - 1)) == 0; }
    // A smaller ROM repeats: with 0x4000 bytes, $C100 gives 0x4100 & 0x3FFF = 0x100, the same byte
    // as $8100.
    uint8_t byte(uint32_t addr) const { return prg_[(addr - 0x8000u) & (size_ - 1)]; }
    uint16_t word(uint32_t addr) const { return static_cast<uint16_t>(byte(addr) | byte(addr + 1) << 8); }

    // The pointer list has no stored length. The first page's data begins right behind it, so the
    // first pointer also marks its end: $8110 gives (0x8110 - 0x8100) / 2 = 8 pages.
    int page_count() const {
        if (!valid()) return 0;
        const uint16_t first = word(0x8100);
        return first < 0x8102 ? 0 : (first - 0x8100) / 2;
    }

    // Reads a $FF-terminated text from addr; returns the address after the $FF,
    // or 0 when no $FF comes within the PRG size.
    uint32_t text(uint32_t addr, std::string* out) const {
        for (size_t n = 0; n < size_; ++n) {
            const uint8_t b = byte(addr + static_cast<uint32_t>(n));
            if (b == 0xFF) return addr + static_cast<uint32_t>(n) + 1;
            // The cap of 95 limits the stored text, not the walk: the returned address must still
            // lie behind the $FF, or the fields after it would be read from the wrong place.
            if (out && out->size() < 95) out->push_back(b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '?');
        }
        return 0;
    }

    // A text of printable characters ending in $FF, all of it inside the
    // CPU window; the address after the $FF, or 0.
    uint32_t printable_text(uint32_t addr) const {
        for (; addr <= 0xFFFF; ++addr) {
            const uint8_t b = byte(addr);
            // Unlike in text(), addresses do not wrap here. An $FF at $FFFF gives 0x10000, so the
            // caller has to compare the result with the window's end before reading there.
            if (b == 0xFF) return addr + 1;
            if (b < 0x20 || b > 0x7E) return 0;
        }
        return 0;
    }

    // The table as the test ROM lays it out: page pointers behind the list,
    // printable titles and names, every entry and page end inside the CPU
    // window.
    bool well_formed() const {
        const int pages = page_count();
        if (pages == 0) return false;
        uint32_t entries = 0;
        for (int page = 0; page < pages; ++page) {
            const uint32_t start = word(0x8100 + 2u * static_cast<uint32_t>(page));
            if (start < 0x8100u + 2u * static_cast<uint32_t>(pages)) return false;
            uint32_t at = printable_text(start);
            while (at && at <= 0xFFFF && byte(at) != 0xFF) {
                const uint32_t name_end = printable_text(at);
                // Four bytes follow the name's $FF: a name "A" at $9000 ends at $9002 and the next
                // entry starts at $9006. The entries of all pages are counted together, since
                // pages may point at the same entries and multiply the work.
                if (name_end == 0 || name_end == at + 1 || name_end + 4 > 0x10000 || ++entries > kMaxEntries)
                    return false;
                at = name_end + 4;
            }
            if (!at || at > 0xFFFF) return false;
        }
        return true;
    }

    // Walks the entries of a page: fn(name, result address) per entry, until
    // fn returns false or the page ends.
    template <typename Fn>
    void entries(int page, std::string* title, Fn fn) const {
        // page must lie below page_count(). The title is filled before the first fn call, so fn
        // can already use it.
        uint32_t at = text(word(0x8100 + 2u * static_cast<uint32_t>(page)), title);
        for (size_t guard = 0; at && guard < size_; ++guard) {
            if (byte(at) == 0xFF) return;
            std::string name;
            at = text(at, &name);
            if (!at) return;
            // The result address, low byte first, takes two of the four bytes; the other two are
            // skipped.
            const uint16_t result = word(at);
            at += 4;
            if (!fn(name, result)) return;
        }
    }

private:
    const uint8_t* prg_;
    size_t size_;
};

// The bit is taken before the last step, while x goes through all three. A state of 0 would stay 0
// for good, so x must start from another value.
uint32_t xorshift(uint32_t& x, uint32_t* bit) {
    x ^= x << 13;
    x ^= x >> 17;
    *bit = x & 1;
    x ^= x << 5;
    return x;
}

bool random_bit(AccCoinSpam* s) {
    uint32_t bit = 0;
    xorshift(s->rng, &bit);
    return bit != 0;
}

// Both ticks advance the timer before they look at the state, so this reset wins and the next call
// sees t = 0 in the new state.
void set_state(int32_t& state, int32_t& timer, int32_t next) {
    state = next;
    timer = 0;
}

char code_char(unsigned n) { return static_cast<char>(n < 10 ? '0' + n : 'A' + (n - 10)); }

}  // namespace

void acccoin_driver_init(AccCoinDriver* d) { std::memset(d, 0, sizeof *d); }

uint8_t acccoin_driver_tick(AccCoinDriver* d, const uint8_t* ram) {
    const int32_t t = d->timer++;
    switch (d->state) {
        case 0:
            if (ram[0xEC] >= 10 && t >= 30) {
                set_state(d->state, d->timer, 1);
            } else if (t >= 3600) {
                d->done = 1;
                d->timeout = 1;
                set_state(d->state, d->timer, 5);
            }
            return 0;
        case 1:
            // t runs 0, 1, 2, 3 and the fourth call still returns kStart, so the button is held
            // for four ticks. If state 2 sees no reaction, it comes back here to press again.
            if (t > 2) set_state(d->state, d->timer, 2);
            return kStart;
        case 2:
            if (ram[0x35] == 1) {
                set_state(d->state, d->timer, 3);
            } else if (t > 119) {
                set_state(d->state, d->timer, 1);
            }
            return 0;
        case 3:
            if (ram[0x35] == 0 && ram[0xEC] >= 10) {
                // The post-increment compares the count before this tick: 0 on the first good
                // tick, 59 on the sixtieth. One bad tick starts the count again.
                if (d->stable++ >= 59) {
                    set_state(d->state, d->timer, 4);
                    return 0;
                }
            } else {
                d->stable = 0;
            }
            if (t >= 72000) {
                // done is not set yet: a run that times out here still passes through state 4,
                // whereas the timeout in state 0 finishes at once.
                d->timeout = 1;
                set_state(d->state, d->timer, 4);
            }
            return 0;
        case 4:
            if (t >= 120) {
                d->done = 1;
                set_state(d->state, d->timer, 5);
            }
            return 0;
        default:
            return 0;
    }
}

uint16_t entry_result(const uint8_t* prg, size_t prg_size, int page, int index) {
    const Table table(prg, prg_size);
    if (page < 0 || index < 0 || page >= table.page_count()) return 0;
    uint16_t found = 0;
    int i = 0;
    table.entries(page, nullptr, [&](const std::string&, uint16_t result) {
        if (i++ == index) {
            found = result;
            return false;
        }
        return true;
    });
    return found;
}

void acccoin_spam_init(AccCoinSpam* s, const uint8_t* prg, size_t prg_size, int page, int row, uint32_t seed,
                       bool dpad) {
    std::memset(s, 0, sizeof *s);
    s->page = page;
    s->row = row;
    s->rng = seed ? seed : 1;
    s->dpad = dpad ? 1 : 0;
    s->result_a = entry_result(prg, prg_size, page, row);
    s->result_b = entry_result(prg, prg_size, page, row + 1);
}

// States 1 to 3 steer by $14 and $16 in RAM, pressing Right or Down on randomly chosen ticks and
// letting go on the others; the default state watches the two results.
uint8_t acccoin_spam_tick(AccCoinSpam* s, const uint8_t* ram, FILE* out) {
    s->frames++;
    const int32_t t = s->timer++;
    switch (s->state) {
        case 0:
            if (ram[0xEC] >= 10 && t >= 30) set_state(s->state, s->timer, 1);
            return 0;
        case 1:
            if (ram[0x14] == static_cast<uint8_t>(s->page)) {
                set_state(s->state, s->timer, 2);
                return 0;
            }
            return random_bit(s) ? kRight : 0;
        case 2:
            if (ram[0x16] != 0xFF) {
                set_state(s->state, s->timer, 3);
                return 0;
            }
            return random_bit(s) ? kDown : 0;
        case 3:
            if (ram[0x16] >= static_cast<uint8_t>(s->row)) {
                set_state(s->state, s->timer, 4);
                if (out)
                    std::fprintf(out, "spam: page %d row %d, results $%03X and $%03X\n", s->page + 1, s->row,
                                 s->result_a, s->result_b);
                return 0;
            }
            return random_bit(s) ? kDown : 0;
        default: {
            struct Watch {
                uint16_t addr;
                uint8_t* last;
                int row;
            } watches[2] = {{s->result_a, &s->last_a, s->row}, {s->result_b, &s->last_b, s->row + 1}};
            for (const Watch& w : watches) {
                const uint8_t now = ram[w.addr & 0x7FF];
                const uint8_t before = *w.last;
                *w.last = now;
                // A result counts on the step from 3 to a value other than 0 or 3, so a byte that
                // then stays put is counted once. 3 to $01 is a pass; 3 to $0A is a failure with
                // error 0x0A >> 2 = 2.
                if (before == 3 && now != 0 && now != 3) {
                    s->results++;
                    if (now & 1) {
                        s->passed++;
                    } else if (out) {
                        std::fprintf(out, "frame %ld: row %d FAIL error %u ($%03X=%02X) after %d results\n",
                                     static_cast<long>(s->frames), w.row, static_cast<unsigned>(now >> 2), w.addr,
                                     now, s->results);
                    }
                }
            }
            uint8_t buttons = random_bit(s) ? kA : 0;
            // Up when away from the chosen row, Down when on it, which steers between that row and
            // the next. The second random bit is drawn only with dpad set, so the same seed gives
            // other presses without it.
            if (s->dpad && random_bit(s)) buttons |= ram[0x16] != static_cast<uint8_t>(s->row) ? kUp : kDown;
            return buttons;
        }
    }
}

bool acccoin_table_found(const uint8_t* prg, size_t prg_size) { return Table(prg, prg_size).well_formed(); }

void acccoin_report(AccCoinReport* r, const uint8_t* prg, size_t prg_size, const uint8_t* ram, FILE* out,
                    bool verbose) {
    std::memset(r, 0, sizeof *r);
    const Table table(prg, prg_size);
    uint32_t walked = 0;  // entries seen, counted or not
    for (int page = 0, pages = table.page_count(); page < pages && walked < kMaxEntries; ++page) {
        std::string title;
        bool title_printed = false;
        table.entries(page, &title, [&](const std::string& name, uint16_t addr) {
            if (++walked > kMaxEntries) return false;
            if (verbose && !title_printed) {
                std::fprintf(out, "Page %d: %s\n", page + 1, title.c_str());
                title_printed = true;
            }
            // Results in $0300 to $03FF are left out of the totals and the listing, though they
            // count as walked.
            if ((addr >> 8) == 3) return true;
            const uint8_t b = ram[addr & 0x7FF];
            const char* label;
            char extra[16] = "";
            bool print = verbose;
            // $FF has to be tested first, as its low bit would make it a pass. After that bit 0
            // means passed, bit 1 alone failed, and the bits above carry a code: $09 is PASS with
            // code 2, $0A is FAIL with error 2, $00 is not run.
            if (b == 0xFF) {
                label = "SKIP";
                r->skipped++;
            } else if (b & 1) {
                label = "PASS";
                r->passed++;
                if (b >> 2) std::snprintf(extra, sizeof extra, " (code %c)", code_char(b >> 2));
            } else if (b & 2) {
                label = "FAIL";
                r->failed++;
                std::snprintf(extra, sizeof extra, " (error %c)", code_char(b >> 2));
                print = true;
            } else {
                label = "----";
                r->not_run++;
                print = true;
            }
            r->total++;
            if (print) std::fprintf(out, "  [%s] %-28s $%03X=%02X%s\n", label, name.c_str(), addr, b, extra);
            return true;
        });
        // The callback prints the title at a page's first entry, so a page without entries gets
        // its title here.
        if (verbose && !title_printed) std::fprintf(out, "Page %d: %s\n", page + 1, title.c_str());
    }
    std::fprintf(out, "AccuracyCoin: %d/%d passed, %d failed, %d skipped, %d not run\n", r->passed, r->total,
                 r->failed, r->skipped, r->not_run);
}
