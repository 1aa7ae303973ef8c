/*
 * Keeps the player's single radio slot and makes sure that its entry can be opened. plyrrdio_Init
 * has to run before the first create, because a slotIndex of -1 is what marks the slot free and 0
 * counts as taken.
 */
#include "legos/radio/rdio.h"

PlayerRadio aPlayerRadio;

void rdio_Init() {}

LegoKey rdio_Create(IffChunk* record) { return LegoReadKey(record); }

void plyrrdio_Init() {
    aPlayerRadio = PlayerRadio{};
    aPlayerRadio.link.slotIndex = -1;
}

PlayerRadio* plyrrdio_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner) {
    if (aPlayerRadio.link.slotIndex != -1) return nullptr;
    aPlayerRadio.link = LegoLink{owner, 0, plyrrdio_Update};
    plyrrdio_Load(&aPlayerRadio, LegoReadKey(record), recordNumber, kindTag);
    return &aPlayerRadio;
}

void plyrrdio_Load(PlayerRadio* slot, LegoKey key, int32_t recordNumber, const char* kindTag) {
    // Only the entry's presence matters; its data is not read.
    LegoEntry entry;
    LegoOpenEntry(&entry, nullptr, "plyrrdio", key, kindTag, recordNumber);
    slot->message[1] = -1;
    LegoCloseEntry(&entry);
}

void plyrrdio_Update(void*) {}

void plyrrdio_Free(PlayerRadio* slot) {
    if (!slot) return;
    // Frees the slot for the next create; the message array keeps its values.
    slot->link.slotIndex = -1;
    slot->link.update = nullptr;
    slot->link.owner = nullptr;
}
