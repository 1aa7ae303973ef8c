/*
 * Turns mission identifiers into file paths and loads the files whole into memory. The type bits
 * pick a name pattern and the remaining bits give the number; MakeFilePath then puts the campaign
 * directory in front, and MissionLoad wraps the loaded block as an IffForm. The directory and the
 * result paths live in static buffers, so a later call overwrites an earlier result.
 */
#include "god/missname.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "god/mission.h"
#include "platform/alloc.h"
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"

namespace {

char g_dir[kMissionPathMax];
char g_madePath[kMissionPathMax * 2];
char g_loadedPath[kMissionPathMax];

void CopyText(char* dest, size_t capacity, const char* src) {
    std::snprintf(dest, capacity, "%s", src ? src : "");
}

}  // namespace

void SetFilePathDir(const char* directory) { CopyText(g_dir, sizeof g_dir, directory); }

const char* FilePathDir() { return g_dir; }

char* MakeFilePath(const char* name) {
    if (!name) name = "";
    if (std::strchr(name, ':') || strcasecmp(name, "randmisn.iff") == 0 || g_dir[0] == '\0') {
        CopyText(g_madePath, sizeof g_madePath, name);
        return g_madePath;
    }
    const size_t n = std::strlen(g_dir);
    // The empty directory was handled above, so n is at least 1 and the last character can be
    // read.
    const char* separator = g_dir[n - 1] == '\\' ? "" : "\\";
    std::snprintf(g_madePath, sizeof g_madePath, "%s%s%s", g_dir, separator, name);
    return g_madePath;
}

char* MissionFileName(char* out, int32_t identifier) {
    out[0] = '\0';
    char saved[kMissionPathMax];
    // The directory is shared state: it is copied here and put back at the end, so callers keep
    // their own setting.
    CopyText(saved, sizeof saved, g_dir);
    SetFilePathDir(MissionDirs.campaign);

    const int32_t number = identifier & ~kMissionTypeMask;
    char name[48];
    switch (identifier & kMissionTypeMask) {
        case kMissionTutorial:
            std::snprintf(name, sizeof name, "TUT%02d.IFF", number);
            break;
        case kMissionHistoric:
            std::snprintf(name, sizeof name, "HIST%03d.IFF", number);
            break;
        case kMissionCampaign:
            // Number 0 stands for the first campaign mission: 0x3000 and 0x3001 both give
            // CAMP001.IFF.
            std::snprintf(name, sizeof name, "CAMP%03d.IFF", number == 0 ? 1 : number);
            break;
        case kMissionQuick:
            GetPrivateProfileString("CacheFile", "QuickID", "", name, 32, "terrain.ini");
            break;
        case kMissionRandom:
            CopyText(name, sizeof name, "RANDMISN.IFF");
            break;
        default:
            AssertFailed(0, __FILE__, __LINE__, "Unknown Mission Type");
    }
    if (name[0] != '\0') {
        CopyText(out, kMissionPathMax, MakeFilePath(name));
        for (char* p = out; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
    SetFilePathDir(saved);
    return out;
}

IffForm MissionLoad(int32_t identifier) {
    MissionFileName(g_loadedPath, identifier);
    void* block = nullptr;
    if (!LoadWholeFileAlloc(&block, g_loadedPath))
        AssertFailed(0, __FILE__, __LINE__, "Unable to Open Mission File - %s", g_loadedPath);
    MissionLog("MissionLoad: %s", g_loadedPath);
    return iffFormFromMemory(block, LastLoadedSize, g_loadedPath);
}

void MissionUnload(IffForm* form) {
    // The label is the path of the latest MissionLoad, so unload one mission before loading the
    // next.
    if (form->buffer) FreeNamed(form->buffer, g_loadedPath);
    form->buffer = nullptr;
    form->start = nullptr;
    form->length = 0;
}

int32_t MissionTypeOfWord(uint16_t typeWord) {
    switch (typeWord & kMissionTypeMask) {
        case kMissionCampaign:
            return 0;
        case kMissionHistoric:
            // The low byte is the number: 0x2064 is 100 and gives 1, 0x2063 is 99 and gives 2.
            return (typeWord & 0xFF) >= 100 ? 1 : 2;
        default:
            return -1;
    }
}

int32_t GetMissionType() { return MissionTypeOfWord(ControlMissionTypeWord()); }
