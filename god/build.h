// Build identity: flight and tutor are one program apart from these values.
#pragma once

extern const bool kTutorBuild;
extern const char kBuildSettingsFile[];   // the build's own settings file
extern const char kBuildTreeSection[];    // zq.ini section listing its archive trees
extern const char kProgramName[];
