/*
 * Builds Famicom Disk System images in memory from a description of sides and files. Each side
 * becomes a run of blocks: disk header, file count, then a header and a data block per file,
 * padded to a fixed side length. In QD form a checksum follows each block, and the headered form
 * puts 16 bytes before the first side. A ready-made two-sided disk is also described here, cut
 * from a program fixture that is loaded once and then shared.
 */
#include "support/fds_image.h"

#include <cstring>

#include "support/files.h"

namespace ziztest {

namespace {

constexpr size_t kSide = 65500;
constexpr size_t kQdSide = 65536;

// Appends a block, with its CRC behind it in QD form.
void put_block(std::vector<uint8_t>& out, const std::vector<uint8_t>& block, bool qd, bool broken) {
    out.insert(out.end(), block.begin(), block.end());
    if (!qd) return;
    uint16_t crc = fds_block_crc(block.data(), block.size());
    // Flipping fixed bits guarantees a mismatch, whatever the right checksum is.
    if (broken) crc ^= 0x5A5A;
    out.push_back(static_cast<uint8_t>(crc));
    out.push_back(static_cast<uint8_t>(crc >> 8));
}

}  // namespace

uint16_t fds_block_crc(const uint8_t* block, size_t length) {
    // The bits go through lowest first. Starting at 0x8408 equals starting at 0 and feeding a byte
    // 0x80 first: seven shifts bring its bit down to 1, and the eighth leaves the polynomial.
    uint16_t crc = 0x8408;
    for (size_t i = 0; i < length; ++i) {
        crc ^= block[i];
        for (int b = 0; b < 8; ++b) crc = static_cast<uint16_t>((crc >> 1) ^ ((crc & 1) ? 0x8408 : 0));
    }
    return crc;
}

std::vector<uint8_t> fds_disk_header(const FdsImageSpec& image, const FdsSideSpec& side) {
    std::vector<uint8_t> h(56, 0);
    h[0] = 0x01;
    std::memcpy(&h[1], "*NINTENDO-HVC*", 14);
    h[15] = image.maker;
    h[16] = static_cast<uint8_t>(image.game[0]);
    h[17] = static_cast<uint8_t>(image.game[1]);
    h[18] = static_cast<uint8_t>(image.game[2]);
    h[19] = ' ';  // game type
    h[20] = 0;    // revision
    h[21] = side.side_number;
    h[22] = side.disk_number;
    h[23] = 0;     // disk type
    h[24] = 0;     // the byte after
    h[25] = 0xFF;  // boot file ID: none below it is loaded specially
    return h;
}

std::vector<uint8_t> fds_side_data(const FdsImageSpec& image, const FdsSideSpec& side) {
    const bool qd = image.format == FdsFormat::Qd;
    std::vector<uint8_t> out;
    // Two blocks for the side and two per file, so two files make 6. The count singles out the
    // last block, the only one broken_crc spoils; without QD there is no checksum to spoil.
    const size_t blocks = 2 + 2 * side.files.size();
    size_t written = 0;
    auto block = [&](const std::vector<uint8_t>& b) {
        ++written;
        put_block(out, b, qd, image.broken_crc && written == blocks);
    };
    block(fds_disk_header(image, side));
    block({0x02, static_cast<uint8_t>(side.files.size())});
    uint8_t number = 0;
    for (const FdsFile& f : side.files) {
        std::vector<uint8_t> header(16, 0);
        header[0] = 0x03;
        // The number is the file's position on the side, separate from the id, which the caller
        // chooses.
        header[1] = number++;
        header[2] = f.id;
        // The name field is always 8 bytes: SIDEB gets three spaces, and a longer name is cut.
        for (size_t i = 0; i < 8; ++i) header[3 + i] = i < f.name.size() ? static_cast<uint8_t>(f.name[i]) : ' ';
        // Address and size are stored low byte first, so 0xDFF6 becomes F6 DF. The size field
        // holds 16 bits and leaves out the leading 0x04 of the data block.
        header[11] = static_cast<uint8_t>(f.address);
        header[12] = static_cast<uint8_t>(f.address >> 8);
        header[13] = static_cast<uint8_t>(f.data.size());
        header[14] = static_cast<uint8_t>(f.data.size() >> 8);
        header[15] = f.type;
        block(header);
        std::vector<uint8_t> data;
        data.push_back(0x04);
        data.insert(data.end(), f.data.begin(), f.data.end());
        block(data);
    }
    // Sides have a fixed length, so the rest is filled with zeros; blocks reaching past it would
    // be cut off.
    out.resize(qd ? kQdSide : kSide, 0);
    return out;
}

std::vector<uint8_t> make_fds_image(const FdsImageSpec& spec) {
    std::vector<uint8_t> out;
    if (spec.format == FdsFormat::Headered) {
        out.assign(16, 0);
        std::memcpy(out.data(), "FDS\x1A", 4);
        out[4] = static_cast<uint8_t>(spec.sides.size());
    }
    for (const FdsSideSpec& side : spec.sides) {
        const std::vector<uint8_t> data = fds_side_data(spec, side);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

const std::vector<uint8_t>& fds_standin_bios() {
    // Read on the first call only; the reference stays valid for later callers.
    static const std::vector<uint8_t> bios = read_file(ZIZ_FDS_FIXTURES "/standin_bios.bin");
    return bios;
}

const std::vector<uint8_t>& fds_disk_program() {
    static const std::vector<uint8_t> program = read_file(ZIZ_FDS_FIXTURES "/disk_program.bin");
    return program;
}

FdsImageSpec fds_program_spec(FdsFormat format, uint8_t config) {
    const std::vector<uint8_t>& program = fds_disk_program();
    FdsImageSpec spec;
    spec.format = format;
    // The slices below rely on this exact layout: 256 bytes for PROGRAM, 256 for SIDEB and 10 for
    // VECTORS. Any other size returns a spec without sides.
    if (program.size() != 522) return spec;
    FdsSideSpec a;
    a.side_number = 0;
    a.files.push_back({0, "PROGRAM", 0x6000, 0, {program.begin(), program.begin() + 256}});
    a.files.push_back({1, "CONFIG", 0x0500, 0, {config}});
    a.files.push_back({2, "SAVE", 0x0510, 0, std::vector<uint8_t>(kFdsSaveSize, 0x55)});
    // Ten bytes from 0xDFF6 end exactly at 0xDFFF.
    a.files.push_back({3, "VECTORS", 0xDFF6, 0, {program.begin() + 512, program.end()}});
    FdsSideSpec b;
    b.side_number = 1;
    b.files.push_back({0, "SIDEB", 0x7000, 0, {program.begin() + 256, program.begin() + 512}});
    spec.sides = {a, b};
    return spec;
}

std::vector<uint8_t> make_fds_program_image(FdsFormat format, uint8_t config) {
    return make_fds_image(fds_program_spec(format, config));
}

}  // namespace ziztest
