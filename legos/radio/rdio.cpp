#include "legos/radio/rdio.h"

PlayerRadio aPlayerRadio;

namespace {
void PlayerRadioUpdate(void* slot) { plyrrdio_Update(static_cast<PlayerRadio*>(slot)); }
}  // namespace

void rdio_Init() {}

LegoKey rdio_Create(IffChunk* record) { return LegoReadKey(record); }

void plyrrdio_Init() {
    aPlayerRadio = PlayerRadio{};
    aPlayerRadio.link.slotIndex = -1;
}

PlayerRadio* plyrrdio_Create(IffChunk* record, int32_t recordNumber, const char* kindTag, WorldObject* owner) {
    const LegoKey key = LegoReadKey(record);
    if (aPlayerRadio.link.slotIndex != -1) return nullptr;
    aPlayerRadio.link = LegoLink{owner, 0, PlayerRadioUpdate};
    plyrrdio_Load(&aPlayerRadio, key, recordNumber, kindTag);
    return &aPlayerRadio;
}

void plyrrdio_Load(PlayerRadio* slot, LegoKey key, int32_t recordNumber, const char* kindTag) {
    // Only the entry's presence matters; its data is not read.
    LegoEntry entry;
    LegoOpenEntry(&entry, nullptr, "plyrrdio", key, kindTag, recordNumber);
    slot->words[1] = -1;
    LegoCloseEntry(&entry);
}

void plyrrdio_Update(PlayerRadio*) {}

void plyrrdio_Free(PlayerRadio* slot) {
    if (!slot) return;
    slot->link.slotIndex = -1;
    slot->link.update = nullptr;
    slot->link.owner = nullptr;
}
