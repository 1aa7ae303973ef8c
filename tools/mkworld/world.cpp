#include "tools/mkworld/world.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/cp437.h"

namespace mkworld {

namespace fs = std::filesystem;

namespace {

const std::vector<DataPath> kDataPaths = {
    {DataDir::Campaign, "Campaign", "..\\data\\iff"},     {DataDir::Font, "Font", "..\\data\\fonts"},
    {DataDir::Flyart, "Flyart", "..\\data\\art"},         {DataDir::Data, "Data", "..\\data"},
    {DataDir::Appearance, "Appearance", "..\\data\\appearnc"},
    {DataDir::Palette, "Palette", "..\\data\\palette"},  {DataDir::Terrain, "Terrain", "..\\data\\terrain"},
    {DataDir::Sfx, "Sfx", "..\\data\\sfx"},               {DataDir::Speech, "Speech", "..\\data\\speech"},
    {DataDir::Tutorial, "Tutorial", "..\\data\\tutorial"},
    {DataDir::System, "System", "..\\data\\system"},      {DataDir::Recorder, "Recorder", "..\\data\\record"},
    {DataDir::Script, "Script", "..\\data\\scripts"},     {DataDir::Wart, "Wart", "..\\data\\wart"},
    {DataDir::Movies, "Movies", "..\\data\\movies"},
};

std::vector<Family>& Registry() {
    static std::vector<Family> families;
    return families;
}


// One code point from UTF-8 at i; false for a malformed sequence.
bool NextCodePoint(const std::string& s, size_t* i, char32_t* cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(*i);
    int extra;
    if (b0 < 0x80) {
        *cp = b0;
        extra = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
        *cp = b0 & 0x1F;
        extra = 1;
    } else if ((b0 & 0xF0) == 0xE0) {
        *cp = b0 & 0x0F;
        extra = 2;
    } else {
        return false;
    }
    if (*i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(*i + k);
        if ((b & 0xC0) != 0x80) return false;
        *cp = (*cp << 6) | (b & 0x3F);
    }
    *i += 1 + extra;
    return true;
}

}  // namespace

const std::vector<DataPath>& DataPaths() { return kDataPaths; }

const char* DataDirPath(DataDir dir) {
    for (const DataPath& p : kDataPaths)
        if (p.dir == dir) return p.path;
    return nullptr;
}

std::string DataFile(DataDir dir, const std::string& name) { return std::string(DataDirPath(dir)) + "\\" + name; }

Tree::Tree(std::string root) : root_(std::move(root)) {}

std::string Tree::HostPath(const std::string& dosPath) const {
    fs::path bin = fs::path(root_) / "bin";
    fs::path p = bin;
    size_t start = 0;
    while (start <= dosPath.size()) {
        size_t sep = dosPath.find('\\', start);
        if (sep == std::string::npos) sep = dosPath.size();
        const std::string part = dosPath.substr(start, sep - start);
        if (part == "..") {
            p = p.parent_path();
        } else if (!part.empty() && part != ".") {
            if (part.find('/') != std::string::npos || part.find(':') != std::string::npos) return {};
            p /= part;
        }
        start = sep + 1;
    }
    const fs::path root = fs::path(root_).lexically_normal();
    const fs::path rel = p.lexically_normal().lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") return {};
    return p.lexically_normal().string();
}

bool Tree::MakeDir(const std::string& dosPath, std::string* error) const {
    const std::string host = HostPath(dosPath);
    if (host.empty()) {
        *error = dosPath + " lies outside the tree";
        return false;
    }
    std::error_code ec;
    fs::create_directories(host, ec);
    if (ec) {
        *error = "cannot make the folder " + host + ": " + ec.message();
        return false;
    }
    return true;
}

bool Tree::Write(const std::string& dosPath, const std::string& bytes, std::string* error) const {
    const std::string host = HostPath(dosPath);
    if (host.empty()) {
        *error = dosPath + " lies outside the tree";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(host).parent_path(), ec);
    if (ec) {
        *error = "cannot make the folder of " + host + ": " + ec.message();
        return false;
    }
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        *error = "cannot write " + host;
        return false;
    }
    return true;
}

RegisterFamily::RegisterFamily(const char* name, FamilyWriter write) { Registry().push_back(Family{name, write}); }

std::vector<Family> Families() {
    std::vector<Family> sorted = Registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Family& a, const Family& b) { return std::string(a.name) < std::string(b.name); });
    return sorted;
}

bool WriteWorld(const std::string& root, std::string* error) {
    const Tree tree(root);
    std::string why;
    if (!tree.MakeDir(".", &why)) {
        *error = why;
        return false;
    }
    for (const Family& family : Families()) {
        if (!family.write(tree, &why)) {
            *error = std::string(family.name) + ": " + why;
            return false;
        }
    }
    return true;
}

bool ToCp437(const std::string& utf8, std::string* out, std::string* error) {
    static const std::map<char32_t, char> high = [] {
        std::map<char32_t, char> m;
        for (int k = 0; k < 128; ++k) m[kCp437High[k]] = static_cast<char>(0x80 + k);
        return m;
    }();
    std::string result;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!NextCodePoint(utf8, &i, &cp)) {
            *error = "malformed UTF-8 in '" + utf8 + "'";
            return false;
        }
        if (cp < 0x80) {
            result.push_back(static_cast<char>(cp));
            continue;
        }
        auto it = high.find(cp);
        if (it == high.end()) {
            *error = "'" + utf8 + "' has a character outside code page 437";
            return false;
        }
        result.push_back(it->second);
    }
    *out = result;
    return true;
}

}  // namespace mkworld
