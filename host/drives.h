// Drive letters standing for directories (the emulated CD drives).
#pragma once

namespace host {

// Maps the letter to the directory that a DOS name gives; a relative name
// counts from the working directory at the time of the call, so the mapping
// survives a later change of directory. False (and nothing mapped) when the
// name is no existing directory.
bool MapDriveToDosDirectory(char letter, const char* dosDirectory);

}  // namespace host
