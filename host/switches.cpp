// The KN_* switches a run is started with, checked before anything uses them:
// a switch the program cannot honour stops the run at once with a message
// naming it, instead of being dropped and leaving the user to wonder why no
// frames, trace or mix appeared.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/host.h"

namespace host {

namespace {

constexpr uint64_t kLargestBudget = 0x7FFFFFFF;

std::string Named(const char* name, const char* value, const char* why) {
    return std::string(name) + "=" + value + ": " + why;
}

bool IsDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file the run will create or write: an existing one must be writable and
// not a folder, a new one needs a writable folder to be made in.
std::string WritableFile(const char* name, const char* path) {
    struct stat st{};
    if (::stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Named(name, path, "is a folder, not a file");
        if (::access(path, W_OK) != 0) return Named(name, path, std::strerror(errno));
        return {};
    }
    if (errno != ENOENT) return Named(name, path, std::strerror(errno));
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    if (!IsDirectory(folder)) return Named(name, path, "its folder does not exist");
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return Named(name, path, "its folder is not writable");
    return {};
}

// The frame folder is made when missing, as the video output would make it.
std::string WritableFolder(const char* name, const char* path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!IsDirectory(path)) return Named(name, path, ec ? ec.message().c_str() : "is not a folder");
    if (::access(path, W_OK | X_OK) != 0) return Named(name, path, "the folder is not writable");
    return {};
}

// Set and not empty: an empty path switch means the output is off.
const char* PathSwitch(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

bool ParseMemoryBudget(const char* text, uint32_t* budget) {
    if (!text || !*text) return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    errno = 0;
    const unsigned long long v = std::strtoull(text, nullptr, 10);
    if (errno == ERANGE) return false;
    // Larger machines than the figure can show are the largest it can.
    *budget = static_cast<uint32_t>(v > kLargestBudget ? kLargestBudget : v);
    return true;
}

uint64_t ScriptLimitSeconds(const char* text) {
    if (!text || *text < '0' || *text > '9') return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || n > 1'000'000'000) return 0;
    return n;
}

std::string SwitchError() {
    if (const char* v = std::getenv("KN_FREEMEM")) {
        uint32_t ignored;
        if (!ParseMemoryBudget(v, &ignored)) return Named("KN_FREEMEM", v, "not a number of bytes");
    }
    if (const char* v = std::getenv("KN_HOST"); v && *v && std::strcmp(v, "headless") != 0 && std::strcmp(v, "sdl") != 0)
        return Named("KN_HOST", v, "neither headless nor sdl");
    // A window asked for that cannot be had: the run would go on unseen
    // until killed.
    if (const char* v = std::getenv("KN_HOST"); v && std::strcmp(v, "sdl") == 0) {
        if (!SdlAvailable()) return Named("KN_HOST", v, "this program was built without the SDL2 window");
        if (!DisplayNamed()) return Named("KN_HOST", v, "no display for the window (DISPLAY and WAYLAND_DISPLAY are unset)");
    }
    if (const char* v = std::getenv("KN_FRAME_EVERY"); v && *v) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(v, &end, 0);
        if (*end != '\0' || errno == ERANGE || n < 1) return Named("KN_FRAME_EVERY", v, "not a whole number above 0");
    }
    if (const char* v = std::getenv("KN_SCRIPT_LIMIT"); v && *v && !ScriptLimitSeconds(v))
        return Named("KN_SCRIPT_LIMIT", v, "not a whole number of seconds 1 to 1000000000");
    if (const char* v = PathSwitch("KN_FRAMES"); v)
        if (std::string e = WritableFolder("KN_FRAMES", v); !e.empty()) return e;
    for (const char* name : {"KN_AUDIO", "KN_TRACE", "KN_PROFILE", "KN_MONO"})
        if (const char* v = PathSwitch(name); v)
            if (std::string e = WritableFile(name, v); !e.empty()) return e;
    return {};
}

}  // namespace host
