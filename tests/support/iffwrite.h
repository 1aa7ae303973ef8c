// The chunk writer lives with the reader now; tests keep this include.
#pragma once

#include "platform/iffwrite.h"
