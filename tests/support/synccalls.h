// The calls that put a saved file on the disk (fsync and rename), recorded
// while a piece of the program runs: the unit-test program stands in for
// both (tests/unit/host/synccalls.cpp) and passes each on to the C library.
// Each call is one string: "fsync file LEAF SIZE", "fsync folder LEAF" or
// "rename FROM_LEAF TO_LEAF".
#pragma once

#include <functional>
#include <string>
#include <vector>

std::vector<std::string> RecordSyncCalls(const std::function<void()>& fn);
// A cut (a kill, a power loss) at a chosen moment: the process ends at once
// (_exit 0) right after the nth rename made while RecordSyncCalls runs; 0
// never ends it.
void EndAfterRename(int n);
// A file that cannot be replaced (made immutable, say): the nth rename made
// while RecordSyncCalls runs fails with EPERM and changes nothing; 0 never.
void FailRename(int n);
// The last part of a path.
std::string PathLeaf(const std::string& path);
