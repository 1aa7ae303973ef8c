// The start-up steps that read and write the settings files.
#include "platform/ferror.h"
#include "platform/profile.h"
#include "platform/stream.h"
#include "sound/sound.h"
#include "sound/speech.h"

void SoundInit(const char* /*driverName*/) {
    BGMusic_Updatep = SoundPollIdle;
    CacheInMemLimit = GetPrivateProfileSize("Init", "CacheInMemLimit", 3500000, 0, INT32_MAX, "zq.ini");
    // Only a dig.ini that is not there means no sound: one that is there but
    // no plain file (a pipe, a device) is named by the driver's start.
    if (!FileTroubleOf("dig.ini").present) {
        SoundInitOff();
        // Without sound the speech is shown as text, in both builds.
        WritePrivateProfileString("SOUND", "TextSpeechOn", "1", "zq.ini");
        WritePrivateProfileString("SOUND", "TextSpeechOn", "1", "tut.ini");
        return;
    }
    SoundInitDevice();
}

void SpeedyTimerStart() {
    if (GetPrivateProfileInt("Init", "UseSpeedyTimer", 0, "zq.ini") != 0) SpeedyTimerInstall();
}
