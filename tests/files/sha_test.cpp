// SHA-256 and SHA-1 against published vectors, around the one- and
// two-block padding boundary (55/56 bytes) and the block size.
#include <gtest/gtest.h>

#include <string>

#include "files/sha.h"

namespace {

// Writes two lower-case digits per byte, high half first, so byte 0xE3 becomes e3.
std::string hex(const uint8_t* d, size_t n) {
    static const char k[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += k[d[i] >> 4];
        out += k[d[i] & 15];
    }
    return out;
}

// The digest is written into a buffer the caller supplies, 32 bytes here, and comes back as 64
// digits.
std::string sha256(const std::string& s) {
    uint8_t d[32];
    ziz_sha256(s.data(), s.size(), d);
    return hex(d, 32);
}

// The same for SHA-1, whose digest is 20 bytes and gives 40 digits.
std::string sha1(const std::string& s) {
    uint8_t d[20];
    ziz_sha1(s.data(), s.size(), d);
    return hex(d, 20);
}

TEST(Sha, Sha256AndSha1Vectors) {
    struct Row {
        std::string input, sha256, sha1;
    };
    // Padding adds one marker byte and an 8-byte length. For 55 bytes that makes exactly 64 and
    // one block; for 56 it makes 65 and needs a second. At 63 the marker takes the last byte of
    // the block, at 64 the padding gets a block of its own, and at 65 one data byte spills into
    // the second block.
    const Row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"123456789", "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first final block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
         "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34",
         "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
         "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0",
         "11655326c708d70319be2610e8a57d9a5b959d3b"},
    };
    for (const Row& r : rows) {
        // Failures name the input by its length, since the rows made of a repeated letter differ
        // in nothing else.
        EXPECT_EQ(sha256(r.input), r.sha256) << r.input.size() << " bytes";
        EXPECT_EQ(sha1(r.input), r.sha1) << r.input.size() << " bytes";
    }
}

}  // namespace
