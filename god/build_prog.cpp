// What differs between the two programs built from this tree.
#include "god/build.h"

#ifdef KN_TUTOR
const bool kTutorBuild = true;
const char kBuildSettingsFile[] = "tut.ini";
const char kBuildTreeSection[] = "TutorialTree";
const char kProgramName[] = "tutor";
#else
const bool kTutorBuild = false;
const char kBuildSettingsFile[] = "zq.ini";
const char kBuildTreeSection[] = "FlightTree";
const char kProgramName[] = "flight";
#endif
