// Mission identifiers and the mission file they name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/iffpc.h"

constexpr int32_t kMissionTypeMask = 0xF000;
constexpr int32_t kMissionTutorial = 0x1000;
constexpr int32_t kMissionHistoric = 0x2000;
constexpr int32_t kMissionCampaign = 0x3000;
constexpr int32_t kMissionQuick = 0x5000;
constexpr int32_t kMissionRandom = 0x6000;

constexpr size_t kMissionPathMax = 128;

// The directory MakeFilePath puts plain names into; null or "" for none.
void SetFilePathDir(const char* directory);
const char* FilePathDir();
// A name with a drive (':') or "randmisn.iff" stays as it is; otherwise the
// directory, a '\' when it lacks one, and the name. Static buffer.
char* MakeFilePath(const char* name);

// The mission file's path for an identifier, upper-cased, in the Campaign
// directory; empty for a quick mission without a QuickID. An unknown type is
// the assertion "Unknown Mission Type".
char* MissionFileName(char* out, int32_t identifier);

// The mission file loaded whole; the caller frees form.buffer with FreeNamed
// (label: the path). A missing file is the assertion "Unable to Open Mission
// File - %s".
IffForm MissionLoad(int32_t identifier);
void MissionUnload(IffForm* form);

// 0 campaign, 1 historic number 100 and up, 2 other historic, -1 otherwise;
// from the control record's mission type word.
int32_t GetMissionType();
int32_t MissionTypeOfWord(uint16_t typeWord);
