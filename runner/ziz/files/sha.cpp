// SHA-256 and SHA-1 of a buffer in memory (FIPS 180-4): whole blocks are
// compressed straight from the buffer, the tail is padded in a local
// buffer of two blocks.
#include "files/sha.h"

#include <cstring>

namespace {

// n must stay within 1 to 31: with 0 the other half would shift by 32, which is undefined for a
// 32-bit value. The callers here pass constants from 2 to 25, and 1, 5 or 30 to rotl.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The casts
// come before the shifts because an int cannot hold a top byte of 0x80 or more shifted by 24.
inline uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void sha256_block(uint32_t state[8], const uint8_t* block) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = be32(block + 4 * i);
    // Must run upwards: w[i] is made from the words 2, 7, 15 and 16 places back, so from i = 18 on
    // it uses words this same loop produced.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
             h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kSha256K[i] + w[i];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // t1 and t2 are taken from the old values first; then the variables move one place, from h
        // down to a, so that each is copied before it is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding instead of assigning chains the blocks: the result depends on the state left by the
    // blocks before, so they must be compressed in order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void sha1_block(uint32_t state[5], const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = be32(block + 4 * i);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Compresses the whole blocks, then the padded tail of one or two blocks.
template <size_t Words, typename Block>
void hash_md(uint32_t (&state)[Words], const uint8_t* data, size_t len, Block block) {
    const size_t whole = len / 64;
    for (size_t i = 0; i < whole; ++i) block(state, data + 64 * i);
    uint8_t tail[128] = {};
    const size_t rest = len - whole * 64;
    // With nothing left over the copy is skipped, which also keeps a null data pointer with len 0
    // away from memcpy.
    if (rest) std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length must fit behind the rest: 55 + 1 + 8 = 64 fills one
    // block exactly, 56 needs a second. For len 120, whole is 1, rest is 56 and the length ends at
    // tail[127].
    const size_t blocks = rest <= 55 ? 1 : 2;
    // Widened before multiplying, so that a 32-bit size_t cannot overflow. The loop puts the low
    // byte last: for len 3, bits is 24 and lands in tail[63].
    const uint64_t bits = uint64_t(len) * 8;
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = uint8_t(bits >> (8 * i));
    for (size_t i = 0; i < blocks; ++i) block(state, tail + 64 * i);
}

template <size_t Words>
void put_be(const uint32_t (&state)[Words], uint8_t* out) {
    // Word i fills out[4 * i] to out[4 * i + 3], top byte first, so out needs 4 * Words bytes: 32
    // for SHA-256, 20 for SHA-1.
    for (size_t i = 0; i < Words; ++i)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = uint8_t(state[i] >> (24 - 8 * k));
}

}  // namespace

void ziz_sha256(const void* data, size_t len, uint8_t out[32]) {
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    hash_md(state, static_cast<const uint8_t*>(data), len, sha256_block);
    put_be(state, out);
}

void ziz_sha1(const void* data, size_t len, uint8_t out[20]) {
    uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    hash_md(state, static_cast<const uint8_t*>(data), len, sha1_block);
    put_be(state, out);
}
