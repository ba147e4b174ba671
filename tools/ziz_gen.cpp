// ziz_gen: translates a cartridge's 6502 code into native units.
//
//   ziz_gen --rom IMAGE --out DIR [--toml FILE] [--seeds FILE]... [--name NAME]
//           [--exact-seeds FILE]... [--run-seeds FILE]... [--fingerprint FILE]
//           [--banks N]
//
// --exact-seeds files hold roots, --run-seeds files run starts (decoded
// straight forward only); every window they name is closed, so that the
// miss-log seeds of --seeds files do not reach it. --fingerprint refuses an
// image that differs from the stated one before anything is generated.
// --banks refuses an image whose PRG ROM is not N 4 KB banks (the build's
// list of units was made for N).
// Besides the units, DIR receives manifest.toml (what was generated, for
// ziz_verify) and rom.sha256 (the image's digest).
//
// Writes DIR/native_index.cpp and DIR/native_bank_XX.cpp for every 4 KB PRG
// bank of the image (a bank without translated code gets a unit with nothing
// in it, so the build's list of outputs follows from the PRG size alone). Files whose
// content did not change are left alone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cart/hw_cart.h"
#include "files/image_header.h"
#include "gen_check.h"
#include "gen_program.h"
#include "gen_toml.h"
#include "machine/machine.h"
#include "runtime/cart_files.h"

namespace fs = std::filesystem;
using zizgen::Program;

namespace {

bool read_file(const fs::path& path, std::vector<uint8_t>* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

bool write_if_changed(const fs::path& path, const std::string& text) {
    std::vector<uint8_t> old;
    if (read_file(path, &old) && old.size() == text.size() && std::memcmp(old.data(), text.data(), text.size()) == 0)
        return true;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

enum class SeedUse { kMissLog, kRoots, kRuns };

// Miss-log lines "4k:BANK:ADDR COUNT"; "#" starts a comment line.
bool read_seeds(const fs::path& path, Program* p, SeedUse use, size_t* taken, size_t* skipped) {
    std::ifstream f(path);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        unsigned bank = 0, addr = 0, count = 0;
        if (std::sscanf(line.c_str() + i, "4k:%x:%x %u", &bank, &addr, &count) < 2 || addr > 0xFFFF) {
            ++*skipped;
            continue;
        }
        const int b = static_cast<int>(bank);
        const auto a = static_cast<uint16_t>(addr);
        if (use == SeedUse::kMissLog && a >= 0x8000 && p->closed(b, (a >> 12) & 7)) {
            ++*skipped;
            continue;
        }
        if (use == SeedUse::kRuns ? p->run(b, a) : p->seed(b, a))
            ++*taken;
        else
            ++*skipped;
    }
    return true;
}

int usage() {
    std::fputs("usage: ziz_gen --rom IMAGE --out DIR [--toml FILE] [--seeds FILE]... [--name NAME]\n"
               "               [--exact-seeds FILE]... [--run-seeds FILE]... [--fingerprint FILE]\n"
               "               [--banks N]\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string rom, out_dir, toml_path, name, fingerprint_path;
    long banks = -1;
    std::vector<std::string> seed_files, exact_files, run_files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--rom") rom = argv[++i];
        else if (a == "--out") out_dir = argv[++i];
        else if (a == "--toml") toml_path = argv[++i];
        else if (a == "--seeds") seed_files.push_back(argv[++i]);
        else if (a == "--name") name = argv[++i];
        else if (a == "--exact-seeds") exact_files.push_back(argv[++i]);
        else if (a == "--run-seeds") run_files.push_back(argv[++i]);
        else if (a == "--fingerprint") fingerprint_path = argv[++i];
        else if (a == "--banks") {
            char* end = nullptr;
            banks = std::strtol(argv[++i], &end, 10);
            if (*end || banks < 1) return usage();
        } else return usage();
    }
    if (rom.empty() || out_dir.empty()) return usage();

    std::vector<uint8_t> image;
    ZizCartMeta meta{};
    if (!read_file(rom, &image) || !nes_cart_image(image.data(), image.size(), &meta) ||
        !ziz_load_ines(image.data(), image.size())) {
        std::fprintf(stderr, "ziz_gen: cannot load %s\n", rom.c_str());
        return 1;
    }
    if (hw_cart.prg_len < zizgen::kWindowSize) {
        std::fprintf(stderr, "ziz_gen: %s has less than 4 KB of PRG ROM\n", rom.c_str());
        return 1;
    }

    zizgen::Descriptor desc;
    desc.program_name = name.empty() ? fs::path(rom).stem().string() : name;
    desc.prg_hash = ziz_prg_hash();
    desc.cart_hash = ziz_cart_identity_hash(meta);
    desc.rom_sha256 = zizgen::sha256_hex(image.data(), image.size());
    // The launcher checks the bytes after the header: 16 bytes of an iNES
    // header, or a 512-byte copier header when the size is 512 past a
    // whole kilobyte.
    const size_t header = ziz_image_header_size(image.data(), image.size());
    desc.rom_body_sha256 = zizgen::sha256_hex(image.data() + header, image.size() - header);

    zizgen::TomlDoc doc;
    if (!toml_path.empty()) {
        std::string error;
        if (!zizgen::toml_parse_file(toml_path, &doc, &error)) {
            std::fprintf(stderr, "ziz_gen: %s: %s\n", toml_path.c_str(), error.c_str());
            return 1;
        }
        if (!zizgen::toml_descriptor(doc, &desc, &error)) {
            std::fprintf(stderr, "ziz_gen: %s: %s\n", toml_path.c_str(), error.c_str());
            return 1;
        }
        if (!name.empty()) desc.program_name = name;
        const fs::path dir = fs::path(toml_path).parent_path();
        for (const std::string& s : zizgen::toml_strings(doc.table("program"), "cycle_seed_file"))
            seed_files.push_back((dir / s).string());
    }

    if (!fingerprint_path.empty()) {
        zizgen::TomlDoc fdoc;
        zizgen::Fingerprint fp;
        std::string error;
        if (!zizgen::toml_parse_file(fingerprint_path, &fdoc, &error) || !zizgen::load_fingerprint(fdoc, &fp, &error)) {
            std::fprintf(stderr, "ziz_gen: %s: %s\n", fingerprint_path.c_str(), error.c_str());
            return 1;
        }
        const std::vector<uint8_t> prg(hw_cart.prg_data, hw_cart.prg_data + hw_cart.prg_len);
        const std::vector<std::string> diffs = zizgen::check_fingerprint(fp, prg, meta.mapper, zizgen::toml_hooks(doc));
        if (!diffs.empty()) {
            std::fprintf(stderr, "ziz_gen: %s is not the image this program is made from; refused:\n", rom.c_str());
            for (const std::string& d : diffs) std::fprintf(stderr, "  %s\n", d.c_str());
            return 1;
        }
        std::printf("ziz_gen: %s: fingerprint matches (%zu jumps, %zu hook sites)\n", rom.c_str(), fp.jmps.size(),
                    zizgen::toml_hooks(doc).size());
    }
    Program program(std::vector<uint8_t>(hw_cart.prg_data, hw_cart.prg_data + hw_cart.prg_len), desc);
    if (banks >= 0 && program.bank_count() != banks) {
        std::fprintf(stderr, "ziz_gen: %s has %d 4 KB PRG banks, the build expects %ld; configure again\n",
                     rom.c_str(), program.bank_count(), banks);
        return 1;
    }
    for (const zizgen::HookSite& site : zizgen::toml_hooks(doc)) {
        std::string error;
        if (!program.add_hook(site, &error)) {
            std::fprintf(stderr, "ziz_gen: %s\n", error.c_str());
            return 1;
        }
    }
    // Closed windows first: the roots and run starts, which also close the
    // windows they name; then the miss logs, which reach only open windows.
    size_t taken = 0, skipped = 0;
    for (const auto& [files, use] : {std::pair{&exact_files, SeedUse::kRoots}, std::pair{&run_files, SeedUse::kRuns}}) {
        for (const std::string& f : *files) {
            std::ifstream in(f);
            std::string line;
            while (std::getline(in, line)) {
                unsigned bank = 0, addr = 0;
                if (std::sscanf(line.c_str(), " 4k:%x:%x", &bank, &addr) == 2 && addr >= 0x8000 && addr <= 0xFFFF)
                    program.close(static_cast<int>(bank), (addr >> 12) & 7);
            }
            if (!in.eof() || !read_seeds(f, &program, use, &taken, &skipped)) {
                std::fprintf(stderr, "ziz_gen: cannot read seed file %s\n", f.c_str());
                return 1;
            }
        }
    }
    for (const std::string& f : seed_files) {
        if (!read_seeds(f, &program, SeedUse::kMissLog, &taken, &skipped)) {
            std::fprintf(stderr, "ziz_gen: cannot read seed file %s\n", f.c_str());
            return 1;
        }
    }
    program.finish();

    std::error_code ec;
    fs::create_directories(out_dir, ec);
    bool ok = write_if_changed(fs::path(out_dir) / "native_index.cpp", program.index_unit());
    int units = 0;
    for (int b = 0; b < program.bank_count(); ++b) {
        char file[32];
        std::snprintf(file, sizeof file, "native_bank_%02X.cpp", b);
        ok = write_if_changed(fs::path(out_dir) / file, program.bank_unit(b)) && ok;
        units += program.bank_has_code(b);
    }
    ok = write_if_changed(fs::path(out_dir) / "manifest.toml",
                          zizgen::manifest_text(zizgen::manifest_of(program))) && ok;
    ok = write_if_changed(fs::path(out_dir) / "rom.sha256",
                          desc.rom_sha256 + "  " + fs::path(rom).filename().string() + "\n") && ok;
    if (!ok) {
        std::fprintf(stderr, "ziz_gen: cannot write into %s\n", out_dir.c_str());
        return 1;
    }
    size_t views = 0, checks = 0;
    for (const auto& [key, v] : program.views()) {
        views += v.starts.any();
        checks += v.hook_checks.count();
    }
    std::printf("ziz_gen: %s: %zu seeds (%zu skipped), %zu instruction starts in %zu bank windows, %d bank units, "
                "%zu hook sites, %zu hook checks\n",
                desc.program_name.c_str(), taken, skipped, program.start_count(), views, units,
                program.hooks().size(), checks);
    return 0;
}
