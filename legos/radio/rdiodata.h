// Entries of rdio.iff and plyrrdio.iff. Neither radio module reads an entry's
// data: rdio never looks an entry up, plyrrdio only needs the player's key to
// be there. An entry is therefore empty.
#pragma once

#include "legos/legowrite.h"

LegoEntryWriter RadioEntry();
