// The unit tests run the shared code as the flight program.
#include "god/build.h"

const bool kTutorBuild = false;
const char kBuildSettingsFile[] = "zq.ini";
const char kBuildTreeSection[] = "FlightTree";
const char kProgramName[] = "flight";
