// A temporary directory for a test, removed with everything in it afterwards.
// The working directory is moved into it while the object lives, since the
// program works relative to its current directory like the original did.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ferror.h"

// True when no temporary file of a whole-file replace (*.TMP) was left behind.
inline bool NoTempFilesIn(const std::string& path) {
    for (const auto& e : std::filesystem::directory_iterator(path))
        if (e.path().extension() == ".TMP") return false;
    return true;
}

class TempDir {
public:
    explicit TempDir(bool enter = true) {
        char tmpl[] = "/tmp/kn-test-XXXXXX";
        char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        path_ = made;
        if (enter) {
            char buf[4096];
            if (getcwd(buf, sizeof buf)) old_ = buf;
            if (chdir(path_.c_str()) != 0) std::abort();
            // The folders an earlier test's settings named are not this
            // folder's: a stop here must not blame them.
            FatalForgetSettings();
        }
    }
    ~TempDir() {
        if (!old_.empty() && chdir(old_.c_str()) != 0) std::abort();
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes a file (creating folders) relative to the directory.
    void write(const std::string& rel, const std::string& bytes) const {
        std::filesystem::path p = std::filesystem::path(path_) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    void mkdir(const std::string& rel) const { std::filesystem::create_directories(std::filesystem::path(path_) / rel); }
    std::string read(const std::string& rel) const {
        std::ifstream in(std::filesystem::path(path_) / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& rel) const { return std::filesystem::exists(std::filesystem::path(path_) / rel); }

private:
    std::string path_;
    std::string old_;
};
