/*
 * Builds one folder with a small file, an empty file, a subfolder, a named pipe, a huge sparse
 * file and a symbolic link, then runs a table of names and size limits over it. For each row the
 * full read and the probe must give the same answer.
 */
#include "files/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ReadFile, RefusesWhatIsNotAWholeRegularFileWithinTheLimit) {
    const fs::path dir = fs::temp_directory_path() / ("ziz_read_file_" + std::to_string(::getpid()));
    // A leftover folder from an earlier process with the same id would make mkfifo fail.
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "small", std::ios::binary) << "hello";
    std::ofstream(dir / "empty", std::ios::binary);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
    {
        // Sparse: the size check comes before any byte is read or allocated.
        std::ofstream(dir / "huge", std::ios::binary);
        fs::resize_file(dir / "huge", 300u << 20);
    }
    fs::create_symlink("small", dir / "link");

    // The limit is inclusive: 5 bytes pass a limit of 5 and fail a limit of 4. A path that goes
    // through a regular file, as in small/below, counts as missing.
    const struct {
        const char* name;
        size_t limit;
        ZizReadResult result;
        size_t size;
    } cases[] = {
        {"small", 5, ZizReadResult::ok, 5},
        {"small", 4, ZizReadResult::too_large, 0},
        {"empty", 0, ZizReadResult::ok, 0},
        {"link", 100, ZizReadResult::ok, 5},
        {"folder", 100, ZizReadResult::not_regular, 0},
        {"fifo", 100, ZizReadResult::not_regular, 0},
        {"huge", 256u << 20, ZizReadResult::too_large, 0},
        {"missing", 100, ZizReadResult::missing, 0},
        {"small/below", 100, ZizReadResult::missing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector starts with three bytes, so a refused read must clear it to reach the
        // expected size 0, and a good read must replace them instead of appending.
        std::vector<uint8_t> data = {1, 2, 3};
        EXPECT_EQ(ziz_read_file((dir / c.name).c_str(), c.limit, &data), c.result);
        EXPECT_EQ(data.size(), c.size);
        EXPECT_EQ(ziz_probe_file((dir / c.name).c_str(), c.limit), c.result) << "the probe answers as the read";
    }
    std::vector<uint8_t> data;
    ASSERT_EQ(ziz_read_file((dir / "small").c_str(), 5, &data), ZizReadResult::ok);
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello");
    EXPECT_STREQ(ziz_read_result_text(ZizReadResult::not_regular), "not a regular file");
    fs::remove_all(dir);
}

}  // namespace
