// The progress modal's status cut: the longest prefix that still fits,
// never ending inside a UTF-8 sequence.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/ui/setup_wizard.h"

namespace {

TEST(SetupStatusFit, LongestPrefixOnACharacterBoundary) {
    // "a", "é" (2 bytes), "…" (3 bytes), "b": cut points 0, 1, 3, 6, 7.
    const std::string mixed = "a\xC3\xA9\xE2\x80\xA6" "b";
    struct Case {
        std::string text;
        size_t budget;  // the longest byte length that fits
        size_t want;
    };
    const Case cases[] = {
        {"abcdefghij", 4, 4},
        {"abcdefghij", 100, 10},
        {"abcdefghij", 0, 0},
        {mixed, 2, 1},
        {mixed, 5, 3},
        {mixed, 6, 6},
        {mixed, 7, 7},
        {"\xE2\x80\xA6\xE2\x80\xA6", 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " budget " + std::to_string(c.budget));
        std::vector<size_t> asked;
        const size_t got = setup_status_fit_length(c.text.data(), c.text.size(), [&](size_t n) {
            asked.push_back(n);
            return n <= c.budget;
        });
        EXPECT_EQ(got, c.want);
        for (size_t n : asked) {
            ASSERT_LE(n, c.text.size());
            if (n < c.text.size()) {
                EXPECT_NE(static_cast<unsigned char>(c.text[n]) & 0xC0, 0x80) << "asked at " << n;
            }
        }
    }
}

}  // namespace
