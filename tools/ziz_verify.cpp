// ziz_verify: compares what the translator generated with the stated
// coverage of a program, window by window.
//
//   ziz_verify --expected FILE --toml FILE --manifest FILE [--report FILE]
//
// Prints one line per window (generated vs stated instruction starts; an
// exact match where the window's seeds fix its content, a coverage figure
// elsewhere), the problems found and the totals. Exit status 0 when there is
// no problem, 1 when there is one, 2 on bad input.
#include <cstdio>
#include <fstream>
#include <string>

#include "gen_check.h"
#include "gen_toml.h"

int main(int argc, char** argv) {
    std::string expected_path, toml_path, manifest_path, report_path;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--expected") expected_path = argv[i + 1];
        else if (a == "--toml") toml_path = argv[i + 1];
        else if (a == "--manifest") manifest_path = argv[i + 1];
        else if (a == "--report") report_path = argv[i + 1];
        else expected_path.clear(), i = argc;
    }
    if (expected_path.empty() || toml_path.empty() || manifest_path.empty() || argc % 2 == 0) {
        std::fputs("usage: ziz_verify --expected FILE --toml FILE --manifest FILE [--report FILE]\n", stderr);
        return 2;
    }
    zizgen::TomlDoc edoc, tdoc, mdoc;
    zizgen::Expected expected;
    zizgen::Manifest manifest;
    std::string error;
    if (!zizgen::toml_parse_file(expected_path, &edoc, &error) || !zizgen::load_expected(edoc, &expected, &error)) {
        std::fprintf(stderr, "ziz_verify: %s: %s\n", expected_path.c_str(), error.c_str());
        return 2;
    }
    if (!zizgen::toml_parse_file(toml_path, &tdoc, &error)) {
        std::fprintf(stderr, "ziz_verify: %s: %s\n", toml_path.c_str(), error.c_str());
        return 2;
    }
    if (!zizgen::toml_parse_file(manifest_path, &mdoc, &error) || !zizgen::read_manifest(mdoc, &manifest, &error)) {
        std::fprintf(stderr, "ziz_verify: %s: %s\n", manifest_path.c_str(), error.c_str());
        return 2;
    }
    const zizgen::VerifyResult r = zizgen::verify(expected, manifest, zizgen::toml_hooks(tdoc));
    std::fputs(r.report.c_str(), stdout);
    if (!report_path.empty()) {
        std::ofstream f(report_path, std::ios::trunc);
        f << r.report;
    }
    return r.problems ? 1 : 0;
}
