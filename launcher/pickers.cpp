// The file pickers over the desktop's dialog programs.
//
// A dialog program's exit status tells the outcome: 0 picked (the path on
// its standard output), 1 cancelled, anything else (or a program that
// cannot be started) a failure, which the screens answer with the
// built-in browser.
#include "launcher/pickers.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/paths.h"

// Paths are picked by running zenity or kdialog as a child process and reading the answer from its
// standard output. The try-functions check the buffer and supply a default title, then go through
// dialog, which builds the arguments, waits in run and turns exit status and text into a result
// code. The bool functions fold every result but a pick into false. A call blocks its thread until
// the user closes the dialog. The environment declared here is handed on to the child.
extern char** environ;

namespace {

constexpr size_t kMaxAnswer = 8192;  // a path longer than this is not a path we take

enum class Kind { Open, Save, Folder };

struct Outcome {
    int status = -1;  // exit status, -1 when the program did not run or ended abnormally
    std::string out;
};

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // The <= lets a trailing ':' produce one last empty entry.
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH entry means the current folder: "/usr/bin::/bin" is searched as
        // "/usr/bin", "." and "/bin".
        if (dir.empty()) dir = ".";
        const std::string full = dir + "/" + program;
        if (::access(full.c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// Runs the program with the argument vector; its standard output is read
// up to kMaxAnswer bytes, the rest drained.
Outcome run(const std::vector<std::string>& args) {
    Outcome result;
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the started program; the copy that dup2
    // makes as its standard output does not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    // The pointers borrow from args, which outlives the spawn call. The cast is there because
    // posix_spawnp takes non-const pointers.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return result;
    }
    char buf[1024];
    ssize_t n;
    // The read returns 0 only when no write end is left open, which is why the parent closed its
    // own copy first; otherwise this loop would never end.
    while ((n = ::read(fds[0], buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Reading goes on past the limit so that the child cannot block on a full pipe. With 8000
        // bytes held and 1024 arriving, 192 are kept.
        if (result.out.size() < kMaxAnswer) result.out.append(buf, std::min<size_t>(size_t(n), kMaxAnswer - result.out.size()));
    }
    ::close(fds[0]);
    int status = 0;
    // Waiting reaps the child, so no zombie is left; a signal that interrupts the wait only
    // restarts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal has no exit status and is reported as -1, like one that never
    // started.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// zenity's filter line: "NAME | PATTERN PATTERN". A '|' in the name would
// split it, so it becomes '/'.
std::string zenity_filter(const char* filter, const char* const* patterns, int count) {
    std::string name = (filter && filter[0]) ? filter : "Files";
    for (char& c : name)
        if (c == '|') c = '/';
    // The name "Discs" with "*.cue" and "*.iso" gives "Discs | *.cue *.iso". Null and empty
    // patterns are skipped.
    std::string line = name + " |";
    for (int i = 0; i < count; ++i)
        if (patterns[i] && patterns[i][0]) line += std::string(" ") + patterns[i];
    return line;
}

// kdialog wants the patterns first: "*.cue *.iso|Discs". A '|' or a line break in the name would
// be read as a separator, so both become spaces.
std::string kdialog_filter(const char* filter, const char* const* patterns, int count) {
    std::string line;
    for (int i = 0; i < count; ++i)
        if (patterns[i] && patterns[i][0]) line += (line.empty() ? "" : " ") + std::string(patterns[i]);
    if (filter && filter[0]) {
        std::string name = filter;
        for (char& c : name)
            if (c == '|' || c == '\n') c = ' ';
        line += "|" + name;
    }
    return line;
}

// Runs the first dialog program found; -2 when none runs.
int dialog(Kind kind, const char* title, const char* const* patterns, int count, const char* filter, char* buf,
           size_t size) {
    // Cleared first, so every outcome except a pick leaves "" in the buffer. The callers have
    // already ruled out a null buffer and size 0.
    buf[0] = 0;
    if (count < 1 || !patterns) count = 0;
    Outcome o;
    // The choice rests on presence alone: when zenity is found but fails, kdialog is not tried and
    // the result is kPickNoDialog.
    if (on_path("zenity")) {
        std::vector<std::string> a = {"zenity", "--file-selection", std::string("--title=") + title};
        if (kind == Kind::Save) {
            a.push_back("--save");
            a.push_back("--confirm-overwrite");
        }
        if (kind == Kind::Folder) a.push_back("--directory");
        if (count) a.push_back("--file-filter=" + zenity_filter(filter, patterns, count));
        o = run(a);
    } else if (on_path("kdialog")) {
        const char* verb = kind == Kind::Open ? "--getopenfilename"
                           : kind == Kind::Save ? "--getsavefilename"
                                                : "--getexistingdirectory";
        // The "." is the folder the dialog starts in, the launcher's working folder. It has to be
        // there because the filter is the argument after it.
        std::vector<std::string> a = {"kdialog", "--title", title, verb, "."};
        if (kind != Kind::Folder && count) a.push_back(kdialog_filter(filter, patterns, count));
        o = run(a);
    } else {
        return kPickNoDialog;
    }
    if (o.status == 1) return kPickCancelled;
    // This takes in both a real error status and the -1 from run.
    if (o.status != 0) return kPickNoDialog;
    while (!o.out.empty() && (o.out.back() == '\n' || o.out.back() == '\r')) o.out.pop_back();
    // The programs end the path with a line break, stripped above. Success with nothing left is
    // treated as a cancel.
    if (o.out.empty()) return kPickCancelled;
    const size_t len = std::min(o.out.size(), size - 1);
    std::memcpy(buf, o.out.data(), len);
    buf[len] = 0;
    return kPickPicked;
}

// The box is waited for like any dialog, but its outcome is ignored. --no-markup makes zenity show
// the text literally, so '<' or '&' in it does no harm.
void warn_box(const char* title, const char* text) {
    if (on_path("zenity"))
        run({"zenity", "--warning", std::string("--title=") + title, std::string("--text=") + text, "--no-markup"});
    else if (on_path("kdialog"))
        run({"kdialog", "--title", title, "--sorry", text});
    else
        std::fprintf(stderr, "[launcher] %s\n", text);
}

}  // namespace

bool launcher_native_file_picker_available() { return on_path("zenity") || on_path("kdialog"); }

bool launcher_picker_extension_allowed(const char* path, const char* const* patterns, int count) {
    if (count < 1 || !patterns) return true;
    const char* name = launcher_file_name_part(path);
    // Only the last '.' of the file name counts, so "a.tar.gz" has the extension ".gz" and the
    // pattern "*.tar.gz" does not match it. A dot in a folder name is not seen.
    const char* ext = std::strrchr(name, '.');
    for (int i = 0; i < count; ++i) {
        const char* pat = patterns[i];
        if (!pat || !pat[0]) continue;
        if (std::strcmp(pat, "*") == 0 || std::strcmp(pat, "*.*") == 0) return true;
        // Patterns of another shape, such as "disc*", match nothing; if no other pattern matches,
        // the path is refused.
        if (!ext || pat[0] != '*' || pat[1] != '.' || !pat[2]) continue;
        const char* a = pat + 1;
        const char* b = ext;
        while (*a && *b && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        // Both must end together. "*.cue" against "Game.CUE" runs through all four characters and
        // matches, while against "Game.cu" the 'e' is left over.
        if (!*a && !*b) return true;
    }
    return false;
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                           size_t size) {
    if (!buf || !size) return kPickBadBuffer;
    if (!title) title = "Select file";
    const int r = dialog(Kind::Open, title, patterns, count, filter, buf, size);
    if (r != kPickPicked) return r;
    // The filter in the dialog only guides the user, so the answer is checked again. A refusal is
    // reported as cancelled and not as kPickNoDialog, which would bring up the built-in browser.
    if (!launcher_picker_extension_allowed(buf, patterns, count)) {
        warn_box(title[0] ? title : "Select file",
                 "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for "
                 "PlayStation discs, select the .cue sheet).");
        buf[0] = 0;
        return kPickCancelled;
    }
    return kPickPicked;
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* filter,
                                char* buf, size_t size) {
    if (!buf || !size) return kPickBadBuffer;
    // The chosen name is passed on as it came: no extension is checked or added.
    return dialog(Kind::Save, title ? title : "Save file", patterns, count, filter, buf, size);
}

int launcher_try_pick_folder(const char* title, char* buf, size_t size) {
    if (!buf || !size) return kPickBadBuffer;
    return dialog(Kind::Folder, title ? title : "Select folder", nullptr, 0, nullptr, buf, size);
}

bool launcher_pick_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                        size_t size) {
    return launcher_try_pick_file(title, patterns, count, filter, buf, size) == kPickPicked;
}

bool launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* filter, char* buf,
                             size_t size) {
    return launcher_try_pick_save_file(title, patterns, count, filter, buf, size) == kPickPicked;
}

bool launcher_pick_folder(const char* title, char* buf, size_t size) {
    return launcher_try_pick_folder(title, buf, size) == kPickPicked;
}

bool launcher_pick_rom(char* buf, size_t size) {
    // Without patterns there is no filter and any file type is accepted.
    return launcher_try_pick_file("Select game file", nullptr, 0, nullptr, buf, size) == kPickPicked;
}

bool launcher_file_picker_selftest() {
    const char* v = std::getenv("PLINTH_UI_PICKER_SELFTEST");
    if (!v || !v[0] || std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0) return false;
    std::printf("[picker-selftest] native_available=%d\n", launcher_native_file_picker_available() ? 1 : 0);
    char path[4096];
    const int r = launcher_try_pick_file("Select game file", nullptr, 0, nullptr, path, sizeof path);
    std::printf("[picker-selftest] result=%d path=[%s]\n", r == kPickPicked ? 1 : 0, r == kPickPicked ? path : "");
    // Only kPickNoDialog prints "yes"; a cancel prints result=0 with builtin_fallback=no.
    std::printf("[picker-selftest] builtin_fallback=%s\n", r == kPickNoDialog ? "yes" : "no");
    std::fflush(stdout);
    return true;
}
