// RAM code views: screening, lazy validation and invalidation by stores, the
// view list, and the capture log with its merge.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cart/hw_cart.h"
#include "diag/ring.h"
#include "machine/hw_bus.h"
#include "machine/machine.h"
#include "runtime/mod_api.h"
#include "runtime/ramview.h"
#include "runtime/run.h"
#include "support/test_support.h"

// Checks how RAM views move between untested, valid and rejected as bytes change, and how code run
// by the interpreter is logged and merged into a file. Tests store bytes through the mod API, look
// up a view by address, and read the outcome from the printed list and the counters. The views
// come from a hand-made index, in the order kA, kCross, kStack, kB. View states and capture
// records are global, so the fixture powers on and resets the capture before each test.
extern int ramview_test_entries;

namespace {

std::string list() {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ziz_ramview_list(f);
    // open_memstream makes text and size final at a flush or close, so the stream is closed before
    // the copy. The buffer then belongs to the caller and must be freed.
    std::fclose(f);
    std::string out(text, size);
    std::free(text);
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps whole lines in file order, so a test can compare all records of one kind at once and
// notice extra ones.
std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

class RamView : public testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> img = ziztest::make_nrom_program({0x4C, 0x00, 0x80});
        ASSERT_TRUE(ziz_load_ines(img.data(), img.size()));
        ziz_power_on(0);
        ziz_run_power_on();
        ziz_ramview_capture_reset();
        // The process id keeps test processes that run at the same time from sharing a file.
        path_ = (std::filesystem::path(testing::TempDir()) /
                 ("ramview_capture_" + std::to_string(static_cast<long>(getpid())) + ".txt"))
                    .string();
        // A write merges with the file already at the path, so a leftover would add to the counts.
        std::filesystem::remove(path_);
    }
    void TearDown() override {
        ziz_ramview_capture_reset();
        std::filesystem::remove(path_);
    }
    // Stores go through ziz_mod_poke because a direct write to hw.ram would bypass the handling
    // that marks views for a new check.
    static void put(uint16_t address, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) ziz_mod_poke(address++, b);
    }
    std::string path_;
};

TEST_F(RamView, ViewsOutsideIndexedRamOrOnTheStackAreUnusable) {
    // Two of the four views count as usable: those at $0300.
    EXPECT_EQ(ziz_ramview_count(), 2);
    EXPECT_EQ(list(),
              "# RAM views: index hash first-last entries folded-bytes runs state\n"
              "view 0 AAAA0001 0300-0300 1 3 1 unknown\n"
              "view 1 CCCC0002 07FE-07FE 1 4 1 unusable\n"
              "view 2 55550003 0180-0180 1 2 1 unusable\n"
              "view 3 BBBB0004 0300-0300 1 3 1 unknown\n");
    put(0x07FE, {1, 2});
    // These two bytes match everything view 2 expects, so the lookup below fails because of the
    // stack page and not because of the contents.
    put(0x0180, {1, 2});
    EXPECT_EQ(ziz_ramview_find(0x07FE), -1);
    EXPECT_EQ(ziz_ramview_find(0x0180), -1);
    EXPECT_EQ(ziz_ramview_find(0x0801), -1) << "mirrors have no code index";
    // Bytes of an unusable view are not watched, which spares ordinary stack pushes the extra
    // work.
    EXPECT_EQ(hw_code_watch[0x0180], 0);
    EXPECT_EQ(hw_code_watch[0x0300], 1);
}

TEST_F(RamView, StoresSendViewsBackToValidation) {
    put(0x0300, {0xA9, 0x01, 0x60});
    // The lookup itself does the comparison: view 0 was unknown until now, and counter 2 records
    // the successful validation.
    EXPECT_EQ(ziz_ramview_find(0x0300), 0);
    EXPECT_EQ(ziz_ramview_stats[2], 1u);

    // A store to a valid view's byte: untested, then rejected, and the other
    // view at that entry validates against the new bytes.
    ziz_mod_poke(0x0301, 0x02);
    // The store only marks the view and raises the dirty flag; the bytes are compared at the next
    // lookup.
    EXPECT_EQ(ziz_ram_code_dirty, 1);
    EXPECT_EQ(ziz_ramview_stats[4], 1u);
    // RAM now holds A9 02 60. View 0 is tried and rejected, and view 3 matches.
    EXPECT_EQ(ziz_ramview_find(0x0300), 3);
    EXPECT_EQ(ziz_ramview_stats[3], 1u);
    EXPECT_NE(list().find("view 0 AAAA0001 0300-0300 1 3 1 invalid"), std::string::npos);

    // Restoring the bytes makes the rejected view a candidate again.
    ziz_mod_poke(0x0301, 0x01);
    EXPECT_EQ(ziz_ramview_find(0x0300), 0);

    // Validity follows a snapshot of the states.
    std::vector<uint8_t> states(ziz_ramview_validity_size());
    ziz_ramview_validity_get(states.data());
    // View 0 is valid (1), views 1 and 2 are unusable (3), and view 3 is untested (0): it was
    // valid until the last store changed a byte it covers.
    EXPECT_EQ(states, (std::vector<uint8_t>{1, 3, 3, 0}));
    // Drops the states back to unknown, so the valid state seen afterwards can come only from the
    // saved copy.
    ziz_ramview_revalidate();
    EXPECT_NE(list().find("view 0 AAAA0001 0300-0300 1 3 1 unknown"), std::string::npos);
    ziz_ramview_validity_set(states.data());
    EXPECT_NE(list().find("view 0 AAAA0001 0300-0300 1 3 1 valid"), std::string::npos);

    // Running a view enters it and follows on until no view covers the PC.
    const int entries = ramview_test_entries;
    // The entry function sets the PC to $8000, which no view covers, so the run stops after one
    // entry.
    ziz_ramview_run(0);
    EXPECT_EQ(ramview_test_entries, entries + 1);
    EXPECT_EQ(ziz_ramview_stats[1], 1u);
}

TEST_F(RamView, CaptureLogCountsMergesAndKeepsOnePicture) {
    EXPECT_EQ(ziz_ramview_capture_write(path_.c_str(), "w"), -1) << "not capturing";
    ASSERT_TRUE(ziz_ramview_capture_start());
    put(0x0400, {0xA9, 0x05});
    for (int i = 0; i < 10; ++i) ziz_ramview_interp(0x0400);
    put(0x0180, {0xEA});
    ziz_ramview_interp(0x0180);
    EXPECT_EQ(ziz_ramview_stats[6], 11u) << "the stack page counts but is not captured";
    ziz_mod_poke(0x0300, 0x77);  // watched, expected by no view
    // Both views at $0300 expect $A9 there, so this store leaves no volatile record.
    ziz_mod_poke(0x0300, 0xA9);  // an expected byte

    // The return value is the number of insn records; volatile and code lines are not included.
    ASSERT_EQ(ziz_ramview_capture_write(path_.c_str(), "ramview-test"), 1);
    std::string text = read_text(path_);
    EXPECT_EQ(text.rfind("# RAM code that ran on the interpreter", 0), 0u);
    EXPECT_NE(text.find("# Written by ramview-test --capture-log"), std::string::npos);
    EXPECT_EQ(lines_starting(text, "insn "), std::vector<std::string>{"insn 0400 A905 10"});
    EXPECT_EQ(lines_starting(text, "volatile "), std::vector<std::string>{"volatile 0300 77 00000011 1"});
    std::vector<std::string> code = lines_starting(text, "code ");
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].substr(0, 10), "code 0400 ");
    // The line ends with the run count, 10, and the entry address.
    EXPECT_EQ(code[0].substr(code[0].size() - 8), " 10 0400");
    const std::vector<std::string> data = lines_starting(text, "data ");
    ASSERT_EQ(data.size(), 1u);
    // Five characters of prefix and 2052 hex digits, which are 1026 bytes beginning with those at
    // $0400.
    EXPECT_EQ(data[0].size(), 5u + 2052u);
    EXPECT_EQ(data[0].substr(5, 4), "A905");

    // The file merges into the live records: a second write doubles.
    ASSERT_EQ(ziz_ramview_capture_write(path_.c_str(), "ramview-test"), 1);
    text = read_text(path_);
    EXPECT_EQ(lines_starting(text, "insn "), std::vector<std::string>{"insn 0400 A905 20"});
    EXPECT_EQ(lines_starting(text, "volatile "), std::vector<std::string>{"volatile 0300 77 00000011 2"});

    // A rewritten operand is a second variant; the picture compares the
    // opcode only, so the one picture keeps collecting.
    ziz_mod_poke(0x0401, 0x06);
    ziz_ramview_interp(0x0400);
    ASSERT_EQ(ziz_ramview_capture_write(path_.c_str(), "ramview-test"), 2);
    text = read_text(path_);
    // No run of A905 was added, but the file's 20 and the live 20 still add up to 40. A906 is new
    // and has 1.
    EXPECT_EQ(lines_starting(text, "insn "), (std::vector<std::string>{"insn 0400 A905 40", "insn 0400 A906 1"}));
    code = lines_starting(text, "code ");
    ASSERT_EQ(code.size(), 1u);
    // The picture counts runs of both variants: 20 from the file, 20 live and the new one make 41.
    EXPECT_EQ(code[0].substr(code[0].size() - 8), " 41 0400");
}

TEST_F(RamView, MergeSkipsBrokenLines) {
    {
        // The braces close the stream, so the file is complete before the merge reads it.
        std::ofstream out(path_);
        // Two insn lines are good: one ends in CRLF, the other has no newline at all. The rest
        // fail on bad hex, an address outside RAM, four bytes where a 6502 instruction has at most
        // three, a value above $FF, and a code line without its data.
        out << "# comment\r\ninsn 0410 EA 3\r\ninsn 0411 ZZ 5\ninsn 9000 EA "
               "5\ninsn 0412 EAEAEAEA 5\n"
               "volatile 0420 1FF 0 1\nvolatile 0421 01 00000009 4\ncode 0400 "
               "00000000 7 0400\ninsn 0413 EA 2";
    }
    ASSERT_TRUE(ziz_ramview_capture_start());
    // Without a program name the header falls back to ziz_interp.
    ASSERT_EQ(ziz_ramview_capture_write(path_.c_str(), nullptr), 2);
    const std::string text = read_text(path_);
    EXPECT_NE(text.find("# Written by ziz_interp --capture-log"), std::string::npos);
    EXPECT_EQ(lines_starting(text, "insn "), (std::vector<std::string>{"insn 0410 EA 3", "insn 0413 EA 2"}))
        << "a code line without data leaves the next line a record of its own";
    EXPECT_EQ(lines_starting(text, "volatile "), std::vector<std::string>{"volatile 0421 01 00000009 4"});
    EXPECT_TRUE(lines_starting(text, "code ").empty());
}

}  // namespace
