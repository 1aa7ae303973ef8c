// The demo tree builder's frame. The tree is <root>/bin, the programs' working
// directory, and <root>/data, which they reach as ..\data\... through the
// [Path] directories of the settings files. Each family of data files (the
// settings, the error messages, the texts, the input file, ...) is one source
// file that registers one writer here; adding a family is adding a file.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace mkworld {

// The data directories of the settings' [Path] sections, as the programs see
// them from bin. The first twelve are the [Path] set of each build's own
// settings file; Script, Wart and Movies complete zq.ini's second set.
enum class DataDir {
    Campaign, Font, Flyart, Data, Appearance, Palette, Terrain, Sfx, Speech, Tutorial, System, Recorder,
    Script, Wart, Movies,
};

struct DataPath {
    DataDir dir;
    const char* key;    // [Path] key
    const char* path;   // DOS path from bin, without the trailing '\'
};

// In the order the programs read them.
const std::vector<DataPath>& DataPaths();
constexpr size_t kOwnPathCount = 12;   // the first entries of DataPaths()
const char* DataDirPath(DataDir dir);
// A file in a data directory, as a DOS path from bin.
std::string DataFile(DataDir dir, const std::string& name);

class Tree {
public:
    explicit Tree(std::string root);
    // Written at root, named in messages as if at shownRoot (a tree written
    // aside before it is moved into place).
    Tree(std::string root, std::string shownRoot);
    // The Linux path of a DOS path taken from bin ("error.iff", ".\zq.ini",
    // "..\data\iff\input.iff"); empty when it would leave the tree.
    std::string HostPath(const std::string& dosPath) const;
    // Writes a whole file, making its folders. False with the reason.
    bool Write(const std::string& dosPath, const std::string& bytes, std::string* error) const;
    bool MakeDir(const std::string& dosPath, std::string* error) const;

private:
    std::string Shown(const std::string& hostPath) const;
    std::string root_, shown_;
};

using FamilyWriter = bool (*)(const Tree& tree, std::string* error);

struct Family {
    const char* name;
    FamilyWriter write;
};

// Registered at start-up by each family's source file.
struct RegisterFamily {
    RegisterFamily(const char* name, FamilyWriter write);
};

// All families, by name.
std::vector<Family> Families();
// Runs every family into the tree at root. False with the failing family's
// reason.
bool WriteWorld(const std::string& root, std::string* error);
// The same for the mkworld command: the tree is written aside, beside root,
// and moved into place only once it is whole, so that a full disk, the
// file-size limit or a kill never leaves a half-written tree at root (nor
// damages the tree there before). False with the reason in words.
bool WriteWorldWhole(const std::string& root, std::string* error);
// After a run of WriteWorldWhole in process pid ended by a signal: its tree
// written aside is removed (an old tree it stepped aside goes back to root)
// and so are its speech files in the temporary folder.
void CleanUpAfter(const std::string& root, long pid);
// The speech files of a run in process pid: /tmp/mkworld-speech-PID-XXXXXX.
std::string SpeechFilePrefix(long pid);
// The signal the worker writing the tree gets when mkworld dies (a kill -9
// included): it stops the synthesiser it runs (SpeakerProcess, 0 when none)
// and cleans up after itself.
constexpr int kParentGoneSignal = SIGUSR1;
extern volatile sig_atomic_t SpeakerProcess;

// Texts are kept as UTF-8 in the sources and stored in code page 437, the
// character set of the program's fonts and of its DOS-era data. False for a
// character the code page lacks.
// The loading pictures in the Wart directory, one for each screen width.
extern const char* const kSplash320;
extern const char* const kSplash640;
// The navigation map's theatre picture in the Flyart directory (".RAW" added),
// named by the missions' GMST chunk.
extern const char* const kTheatrePicture;

bool ToCp437(const std::string& utf8, std::string* out, std::string* error);

}  // namespace mkworld
