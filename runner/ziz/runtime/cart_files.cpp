/*
 * Describes cartridge images and moves battery saves between raw files and the machine. An image
 * header is turned into metadata, which can then be hashed into one identity value. Save paths are
 * built from the running program's folder, not the current directory or the image's folder.
 * Loading and writing both ask the machine for the slot's size first, and that size decides what
 * is accepted, so the cartridge has to be in place before either is called.
 */
#include "runtime/cart_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cart/hw_cart.h"
#include "files/read_file.h"
#include "files/save_atomic.h"
#include "machine/machine.h"

namespace {

constexpr size_t kExePathSize = 900;
constexpr size_t kSavesDirSize = 1000;

// Position just after the last '/' or '\\', or 0.
size_t after_last_separator(const char* s) {
    // Both separator kinds count on every platform. "games/a.nes" gives 6, the index of the "a",
    // and a bare file name gives 0.
    size_t cut = 0;
    for (size_t i = 0; s[i]; ++i)
        if (s[i] == '/' || s[i] == '\\') cut = i + 1;
    return cut;
}

// The folder of the running program, or "." when it cannot be found.
std::string program_folder() {
    char buf[kExePathSize];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // readlink adds no terminator and cuts long paths silently, so a completely filled buffer is
    // treated as a failure. That also leaves room for the zero written next.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return ".";
    buf[n] = '\0';
    const size_t cut = after_last_separator(buf);
    if (cut == 0) return ".";
    // Drops the separator itself. A program directly under the root gives an empty string, from
    // which default_save_path still builds "/saves".
    return std::string(buf, cut - 1);
}

bool full_path(const char* path, std::string& out) {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec || abs.empty()) return false;
    // The weak form accepts a path whose last parts do not exist yet, as with a save not written
    // so far, and resolves links in the part that does. If it fails, "." and ".." are removed by
    // text alone.
    std::filesystem::path norm = std::filesystem::weakly_canonical(abs, ec);
    if (ec) norm = abs.lexically_normal();
    out = norm.generic_string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
}

}  // namespace

void ziz_program_folder(char* out, size_t out_size) {
    if (!out || out_size == 0) return;
    const std::string folder = program_folder();
    const int n = std::snprintf(out, out_size, "%s", folder.c_str());
    // A folder that does not fit is replaced by "." rather than left cut, since a cut path could
    // name a different folder.
    if (n < 0 || static_cast<size_t>(n) >= out_size) std::snprintf(out, out_size, ".");
}

uint32_t ziz_cart_identity_hash(const ZizCartMeta& m) {
    // The order is part of the identity: moving, adding or removing a word changes the hash of
    // every cartridge. header_len is left out.
    const uint32_t words[15] = {m.prg_rom_size, m.chr_rom_size, m.prg_ram_size, m.prg_nvram_size, m.chr_ram_size,
                                m.chr_nvram_size, m.mapper, m.submapper, m.nes2, m.four_screen, m.vertical,
                                m.battery, m.trainer, m.timing, m.console};
    uint32_t h = 0x811C9DC5u;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) h = (h ^ ((w >> (8 * b)) & 0xFF)) * 16777619u;
    return h;
}

bool nes_cart_image(const uint8_t* data, size_t size, ZizCartMeta* out) {
    ZizCartHeader h;
    uint8_t console = 0;
    if (!data || !ziz_ines_peek(data, size, h, console)) return false;
    // A null out asks only whether the image is valid.
    if (!out) return true;
    *out = {};
    out->prg_rom_size = h.prg_rom_size;
    out->chr_rom_size = h.chr_rom_size;
    out->prg_ram_size = h.prg_ram_size;
    out->prg_nvram_size = h.prg_nvram_size;
    out->chr_ram_size = h.chr_ram_size;
    out->chr_nvram_size = h.chr_nvram_size;
    out->mapper = h.mapper;
    out->submapper = h.submapper;
    out->nes2 = h.nes2;
    out->four_screen = h.four_screen;
    out->vertical = h.vertical;
    out->battery = h.battery;
    out->trainer = h.trainer;
    out->timing = h.timing;
    out->console = console;
    out->header_len = static_cast<uint32_t>(h.header_len);
    return true;
}

bool default_save_path(const char* image_path, const char* extension, char* out, size_t out_size) {
    if (!image_path || !extension || !out || out_size == 0) return false;
    const std::string folder = program_folder();

    const char* base = image_path + after_last_separator(image_path);
    // The search starts at the base name, so dots in folder names do not matter, and only the last
    // extension goes: "Foo.v1.nes" becomes "Foo.v1".
    const char* dot = std::strrchr(base, '.');
    const size_t base_len = dot ? static_cast<size_t>(dot - base) : std::strlen(base);

    char saves[kSavesDirSize];
    const int n = std::snprintf(saves, sizeof saves, "%s/saves", folder.c_str());
    if (n < 0 || static_cast<size_t>(n) >= sizeof saves) return false;
    if (::mkdir(saves, 0777) != 0 && errno != EEXIST) return false;

    const int m = std::snprintf(out, out_size, "%s/%.*s.%s", saves, static_cast<int>(base_len), base, extension);
    // On false, out may already hold a cut path and must not be used.
    return m >= 0 && static_cast<size_t>(m) < out_size;
}

bool save_paths_distinct(const char* a, const char* b) {
    // A null path means no file, so it cannot clash with anything. Failure to form a path counts
    // as a clash, the answer that keeps one save from overwriting another.
    if (!a || !b) return true;
    std::string fa, fb;
    if (!full_path(a, fa) || !full_path(b, fb)) return false;
    return ::strcasecmp(fa.c_str(), fb.c_str()) != 0;
}

bool save_load(const char* path, int slot) {
    if (!path) return true;
    const size_t size = ziz_nvram_size(slot);
    if (size == 0) {
        std::fprintf(stderr, "save region %u has no nonvolatile storage\n", static_cast<unsigned>(slot));
        return false;
    }
    std::vector<uint8_t> bytes;
    switch (ziz_read_file(path, size, &bytes)) {
        case ZizReadResult::ok:
            break;
        case ZizReadResult::missing:
            return true;  // the board keeps its power-on contents
        case ZizReadResult::too_large:
            // The emptied vector fails the size test below, so an oversized file gets the same
            // message as a short one.
            bytes.clear();
            break;
        case ZizReadResult::not_regular:
            std::fprintf(stderr, "cannot read save %s: %s\n", path,
                         ziz_read_result_text(ZizReadResult::not_regular));
            return false;
        case ZizReadResult::failed:
            std::fprintf(stderr, "cannot read save %s: %s\n", path, std::strerror(errno));
            return false;
    }
    // The import is tried only with exactly the slot's size, so a short or long file never reaches
    // the board.
    if (bytes.size() != size || !ziz_nvram_import(slot, bytes.data(), size)) {
        std::fprintf(stderr, "invalid save %s: expected exactly %zu bytes\n", path, size);
        return false;
    }
    return true;
}

bool save_write(const char* path, int slot) {
    if (!path) return true;
    const size_t size = ziz_nvram_size(slot);
    if (size == 0) return false;
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size));
    if (!bytes) return false;
    // The file is touched only after a successful export. Only a result of 1 from save_atomic
    // counts as written.
    const bool ok = ziz_nvram_export(slot, bytes, size) && save_atomic(path, bytes, size) == 1;
    std::free(bytes);
    if (!ok) std::fprintf(stderr, "cannot write save %s; previous file retained\n", path);
    return ok;
}
