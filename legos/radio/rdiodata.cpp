/*
 * Builds a radio entry as a writer without any field.
 */
#include "legos/radio/rdiodata.h"

LegoEntryWriter RadioEntry() { return LegoEntryWriter(); }
