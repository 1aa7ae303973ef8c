/*
 * Keeps square 8-bit textures in slots carved from 64 KB-aligned pages, one pool of equal slots to
 * a page, and finds them again by key. A request looks for a slot already named with the key, then
 * takes an unused or long-released one; a slot that comes back with a null name must go through
 * Fill, which names it and loads its texels. Fill reads a raw chunk straight into the slot, or
 * decodes a packed one and keeps a copy so that a later fill can skip the decoding. Hold counts
 * and frame numbers, shared by pools and cache, decide which slot may be overwritten. Init must
 * run before any request, and running it again makes earlier slot pointers invalid.
 */
#include "engine/render/texcache.h"
#include "engine/render/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/chkfile/chkfile.h"
#include "engine/oa/iff/mdf.h"
#include "engine/render/errors.h"
#include "engine/render/renderlog.h"
#include "engine/render/texdecomp.h"
#include "engine/render/utils.h"
#include "platform/profile.h"

namespace {

// One row and one texel come to 257 bytes, which this covers.
constexpr size_t kPageReadSlack = 512;

// A slot whose square leaves its page would let a loader write over the
// neighbouring page; slots are carved so this never holds unless the record
// was damaged.
void CheckSlotFitsPage(const TextureSlot* slot) {
    // A null slot and an edge of no size class both give -1, so one assertion stops both.
    const int32_t k = slot ? SizeClassOfEdge(slot->edge) : -1;
    RENDERER_ASSERT(k >= 0 && slot->texels != nullptr);
    // Pages are 64 KB-aligned, so the low 16 bits are the position in the page and the low 8 of
    // those the column.
    const uintptr_t offset = reinterpret_cast<uintptr_t>(slot->texels) & 0xFFFF;
    const uintptr_t e = static_cast<uintptr_t>(slot->edge);
    // The first test is for the square's last byte, the second for its right edge. A 64-texel slot
    // at offset 0xC0C0 just passes: 49344 + 63 * 256 + 64 = 65536, and 192 + 64 = 256.
    RENDERER_ASSERT(offset + (e - 1) * 256 + e <= 65536 && (offset & 255) + e <= 256);
}

void ReadExact(FILE* stream, void* buffer, size_t n) {
    if (std::fread(buffer, 1, n, stream) != n) ChkFileError(3);
}

}  // namespace

// The inverse of SlotEdge: 256 gives 0 and 64 gives 2, while an edge between the classes gives -1.
int32_t SizeClassOfEdge(int32_t edge) {
    for (int32_t k = 0; k < kTextureClasses; ++k)
        if (SlotEdge(k) == edge) return k;
    return -1;
}

// The fourth character becomes '_', so names that differ only there share one key.
// TextureChunkName puts the size digit in that place.
void TextureKey(const char* name, char key9[9]) {
    ObjectID id(name);
    std::memcpy(key9, id.id, 9);
    key9[3] = '_';
}

// The digit stands for the size class, so the 64-texel version of a texture has '2' as its fourth
// character. The name is normalised again because it was changed after construction.
void TextureChunkName(const char* key, int32_t sizeClass, char name9[9]) {
    ObjectID id(key);
    id.id[3] = static_cast<char>('0' + sizeClass);
    ObjectID::Normalise(id.id);
    std::memcpy(name9, id.id, 9);
}

// ---- DecodedTextures ----

const uint8_t* DecodedTextures::Find(const char* chunk, int32_t edge) {
    for (Entry& e : entries_)
        if (e.edge == edge && std::memcmp(e.chunk, chunk, 9) == 0) {
            // A hit counts as a use, which is what Keep goes by when it drops entries. The texels
            // belong to the entry, so they should be copied before the next Keep or Clear.
            e.used = ++clock_;
            return e.texels.data();
        }
    return nullptr;
}

// Stores a packed edge * edge copy of a square that lies at a 256-byte row stride, dropping the
// least recently used entries until it fits within kLimitBytes.
void DecodedTextures::Keep(const char* chunk, int32_t edge, const uint8_t* texels) {
    const size_t n = static_cast<size_t>(edge) * static_cast<size_t>(edge);
    // A square larger than the whole limit is turned away here, as the loop below would otherwise
    // empty the store and still not make room.
    if (edge <= 0 || n > kLimitBytes || Find(chunk, edge)) return;
    while (bytes_ + n > kLimitBytes && !entries_.empty()) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const Entry& a, const Entry& b) { return a.used < b.used; });
        // The size is subtracted first because the last entry is then moved over this one. The
        // order of entries does not matter, since Find scans them all and age is held in used.
        bytes_ -= oldest->texels.size();
        *oldest = std::move(entries_.back());
        entries_.pop_back();
    }
    Entry e;
    std::memcpy(e.chunk, chunk, 9);
    // Find compares all nine bytes, so a caller's name must also have a zero at index 8 to match.
    e.chunk[8] = 0;
    e.edge = edge;
    e.used = ++clock_;
    e.texels.resize(n);
    for (int32_t r = 0; r < edge; ++r)
        std::memcpy(e.texels.data() + static_cast<size_t>(r) * edge, texels + r * 256, static_cast<size_t>(edge));
    bytes_ += n;
    entries_.push_back(std::move(e));
}

void DecodedTextures::Clear() {
    entries_.clear();
    entries_.shrink_to_fit();
    bytes_ = 0;
}

// ---- TexturePool ----

TexturePool::~TexturePool() {
    if (ref_counts)
        for (int32_t i = 0; i < num_textures; ++i) ref_counts[i] = 0;
    num_allocated = 0;
    // free accepts null, so a pool whose Carve failed can be destroyed as well.
    std::free(slots);
    std::free(ref_counts);
    std::free(last_used);
    std::free(names_);
}

// Divides one page into 2^k by 2^k slots. The pool owns its four arrays but not the page, which
// belongs to the cache's block.
bool TexturePool::Carve(uint8_t* pagePointer, int32_t k) {
    const int32_t n = SlotsPerPage(k);
    slots = static_cast<TextureSlot*>(std::calloc(static_cast<size_t>(n), sizeof(TextureSlot)));
    ref_counts = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    last_used = static_cast<int32_t*>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    names_ = static_cast<char*>(std::calloc(static_cast<size_t>(n), 9));
    // Any failed allocation undoes the rest. Size class -1 makes Acquire return null, and zero
    // textures leave the scans nothing to visit.
    if (!slots || !ref_counts || !last_used || !names_) {
        std::free(slots);
        std::free(ref_counts);
        std::free(last_used);
        std::free(names_);
        slots = nullptr;
        ref_counts = last_used = nullptr;
        names_ = nullptr;
        page = nullptr;
        size_class = -1;
        num_textures = 0;
        return false;
    }
    page = pagePointer;
    size_class = k;
    num_textures = n;
    num_allocated = 0;
    highest_allocated = 0;
    const int32_t edge = SlotEdge(k);
    const int32_t across = 1 << k;
    for (int32_t i = 0; i < across; ++i)
        for (int32_t j = 0; j < across; ++j) {
            TextureSlot& s = slots[i * across + j];
            // With k = 2 the edge is 64 and four slots lie across, so slot 6 (i = 1, j = 2) starts
            // at 2 * 64 + 1 * 64 * 256 = 16512.
            s.texels = page + j * edge + i * edge * 256;
            s.edge = edge;
            s.name = nullptr;
        }
    // A count of -1 marks a slot never used, 0 one that was released and may still hold a texture.
    for (int32_t i = 0; i < n; ++i) ref_counts[i] = last_used[i] = -1;
    return true;
}

void TexturePool::CheckAllocated() const {
    ENGINE_ASSERT(num_allocated >= 0 && num_allocated <= num_textures);
}

// Gives the slot its first hold. The old name is left in place, so the caller has to clear it
// before the slot can be found under a wrong key.
TextureSlot* TexturePool::Take(int32_t i, int32_t frame) {
    ref_counts[i] = 1;
    last_used[i] = frame;
    ++num_allocated;
    CheckAllocated();
    if (num_allocated > highest_allocated) highest_allocated = num_allocated;
    return &slots[i];
}

// Released slots are found too, as they keep their names; the caller must take a hold before
// relying on the texels. Slots without a name are skipped.
TextureSlot* TexturePool::FindNamed(const char* key) const {
    // The first letters compared in line; most names differ there.
    for (int32_t i = 0; i < num_textures; ++i)
        if (const char* name = slots[i].name; name && name[0] == key[0] && std::strncmp(name, key, 8) == 0)
            return &slots[i];
    return nullptr;
}

void TexturePool::Counted() {
    ++num_allocated;
    CheckAllocated();
    if (num_allocated > highest_allocated) highest_allocated = num_allocated;
}

void TexturePool::Uncounted() {
    --num_allocated;
    CheckAllocated();
}

// Prefers a slot with this name, then a never-used one, then the one released longest ago, so
// loaded textures are overwritten as late as possible. Null means that every slot is held or was
// used this frame.
TextureSlot* TexturePool::Acquire(const char* key, int32_t frame) {
    if (size_class < 0) return nullptr;
    if (TextureSlot* s = FindNamed(key)) return Hold(s, frame);
    for (int32_t i = 0; i < num_textures; ++i)
        if (ref_counts[i] == -1) return Take(i, frame);
    int32_t best = -1;
    int32_t bestAge = 0;
    for (int32_t i = 0; i < num_textures; ++i) {
        if (ref_counts[i] != 0) continue;
        const int32_t age = frame - last_used[i];
        // A slot used this frame has age 0 and is passed over even if released. At frame 10,
        // released slots last used at 9, 6, 6 and 10 have ages 1, 4, 4 and 0; the second wins, as
        // a tie keeps the lower index.
        if (age >= 1 && age > bestAge) {
            best = i;
            bestAge = age;
        }
    }
    return best >= 0 ? Take(best, frame) : nullptr;
}

// Never-used slots keep their negative counts. The counts are clamped
// without a branch (whether a slot was held goes either way from one slot
// to the next) and with the pool's fields read once, so the loop vectorises.
void TexturePool::ReleaseAll() {
    // Names and last-used frames stay, so a released texture can be held again without loading.
    int32_t* counts = ref_counts;
    const int32_t n = num_textures;
    for (int32_t i = 0; i < n; ++i) counts[i] = std::min(counts[i], 0);
    num_allocated = 0;
}

// ---- TextureCache ----

TextureCache::~TextureCache() {
    delete[] pools;
    EngineFree(buffer);
}

void TextureCache::Init(const char* iniFile, MDF* resources) {
    // A second set-up replaces the first one's pages.
    delete[] pools;
    pools = nullptr;
    EngineFree(buffer);
    buffer = nullptr;
    static const char* const keys[kTextureClasses] = {"Num256Buffers", "Num128Buffers", "Num64Buffers",
                                                      "Num32Buffers"};
    mdf = resources;
    decoded.Clear();
    int32_t perClass[kTextureClasses];
    page_count = 0;
    for (int32_t k = 0; k < kTextureClasses; ++k) {
        perClass[k] = EngineIniSize("RENDERER ", "CTS", keys[k], 1, 0, kMaxTexturePages, iniFile);
        page_count += perClass[k];
    }
    // The limit applies to the four classes together, so the sum needs its own test.
    if (page_count > kMaxTexturePages) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "[CTS] Num256Buffers+Num128Buffers+Num64Buffers+Num32Buffers=%d of %s must be at most %d",
                      static_cast<int>(page_count), iniFile ? iniFile : "", static_cast<int>(kMaxTexturePages));
        EngineDataErrorExit("RENDERER ", why);
    }

    // The extra page pays for the alignment, which can move the start up by as much as 65535
    // bytes.
    const int32_t bytes = (page_count + 1) * kTexturePageBytes;
    // The slack past the last page keeps a dithered read one row and one
    // texel beyond a page inside the block however the block is aligned.
    buffer = static_cast<uint8_t*>(
        EngineCharge(EngineAllocOrDie(static_cast<size_t>(bytes) + kPageReadSlack, "RTexture buffers", bytes)));
    // Rounds up to a 64 KB boundary: 0x12345 becomes 0x20000. The unrounded pointer stays in
    // buffer because that is the one to free.
    pages = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buffer) + 0xFFFF) & ~uintptr_t{0xFFFF});
    // Fresh pages read as colour 0 rather than whatever the heap held.
    std::memset(pages, 0, static_cast<size_t>(page_count) * kTexturePageBytes);

    pools = new (std::nothrow) TexturePool[static_cast<size_t>(page_count)];
    if (!pools) {
        ReportAllocFailure("RTexture buffers", page_count * 32);
        EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
    }
    // Pool i always gets page i, and the pools lie grouped by class from the largest edge to the
    // smallest.
    int32_t next = 0;
    for (int32_t k = 0; k < kTextureClasses; ++k)
        for (int32_t p = 0; p < perClass[k]; ++p, ++next)
            if (!pools[next].Carve(Page(next), k)) {
                ReportAllocFailure("unknown", 0);
                EngineErrorExit("RENDERER ", "out of memory", __LINE__, __FILE__);
            }

    Compressed = GetPrivateProfileInt("CTS", "Compressed", 0, iniFile);
    DetailLevelling = GetPrivateProfileInt("CTS", "DetailLevelling", 0, iniFile);
    // The defaults double from one level to the next: 50000, 100000, 200000, 400000.
    int32_t depth = 50000;
    for (int32_t i = 0; i < 4; ++i, depth *= 2) {
        char key[] = "TextureDLDepth0";
        key[14] = static_cast<char>('0' + i);
        TextureDLDepth[i] = GetPrivateProfileInt("CTS", key, depth, iniFile);
    }
    // Compressed chunks decode through the colour table; read it before the
    // first texture needs it.
    if (Compressed && mdf) {
        FILE* stream = mdf->SeekChunk(kYuvTableChunk, 1);
        if (mdf->ChunkSize(kYuvTableChunk) < sizeof YuvToIndexTable) ChkFileError(3);
        LoadYuvTable(stream);
    }
}

TextureSlot* TextureCache::Acquire(int32_t level, const char* key) {
    char k9[9];
    TextureKey(key, k9);
    return AcquireKey(level, k9);
}

// Starts at the wanted class and falls back to smaller edges when a class has no slot to give. The
// key must already be in TextureKey's form, as the names stored by Fill are. A negative level
// counts as 0, and null means no class from there down had a slot.
TextureSlot* TextureCache::AcquireKey(int32_t level, const char k9[9]) {
    ++render_counts.texture_acquires;
    for (int32_t c = level < 0 ? 0 : level; c < kTextureClasses; ++c) {
        // The whole class is searched by name before any slot is taken; otherwise a free slot in
        // an early pool would receive a second copy of a texture held in a later one.
        for (int32_t p = 0; p < page_count; ++p)
            if (pools[p].size_class == c)
                if (TextureSlot* s = pools[p].FindNamed(k9)) return pools[p].Hold(s, frame_number);
        for (int32_t p = 0; p < page_count; ++p) {
            if (pools[p].size_class != c) continue;
            if (TextureSlot* s = pools[p].Acquire(k9, frame_number)) {
                // The null name tells the caller to call Fill, and keeps the slot from being found
                // under its previous texture.
                s->name = nullptr;
                return s;
            }
        }
    }
    return nullptr;
}

void TextureCache::NoPool() { EngineAssertFailed("RENDERER ", "pool != nullptr", __LINE__, __FILE__); }

TexturePool* TextureCache::SearchPools(const TextureSlot* slot) const {
    for (int32_t p = 0; p < page_count; ++p)
        if (pools[p].Owns(slot)) return &pools[p];
    return nullptr;
}

void TextureCache::ReleaseAll() {
    for (int32_t p = 0; p < page_count; ++p) pools[p].ReleaseAll();
}

void TextureCache::Fill(TextureSlot* slot, const char* key) {
    ++render_counts.texture_fills;
    TexturePool* pool = PoolOf(slot);
    RENDERER_ASSERT(pool != nullptr && mdf != nullptr);
    char k9[9];
    TextureKey(key, k9);
    // The name is copied into the pool's own storage, so the caller's key need not outlive the
    // call.
    char* own = reinterpret_cast<char*>(pool->names_for(slot));
    std::memcpy(own, k9, 9);
    slot->name = own;

    // The chunk follows from the slot received, not the level asked for, since the request may
    // have fallen back to a smaller class.
    const int32_t k = SizeClassOfEdge(slot->edge);
    char chunk[9];
    TextureChunkName(k9, k, chunk);
    if (!Compressed) {
        const uint32_t size = mdf->ChunkSize(chunk);
        LoadRaw(slot, mdf->SeekChunk(chunk, 1), size);
        return;
    }
    const int32_t e = slot->edge;
    if (const uint8_t* kept = decoded.Find(chunk, e)) {
        CheckSlotFitsPage(slot);
        for (int32_t r = 0; r < e; ++r)
            std::memcpy(slot->texels + r * 256, kept + static_cast<size_t>(r) * e, static_cast<size_t>(e));
        return;
    }
    MDFChunkPlace place;
    // The chunk is read from the file that Locate names in place, which need not be mdf itself.
    mdf->Locate(chunk, &place, 1);
    // The buffer is reused between fills and holds at least one byte, so even an empty chunk has a
    // valid address.
    packed_.resize(std::max<size_t>(place.size, 1));
    place.mdf->ReadAt(place.position, packed_.data(), place.size);
    LoadCompressed(slot, packed_.data(), place.size, k, chunk);
    decoded.Keep(chunk, e, slot->texels);
}

void TextureCache::LoadRaw(TextureSlot* slot, FILE* stream) {
    CheckSlotFitsPage(slot);
    const int32_t e = slot->edge;
    // A 256-texel slot fills its page, so file rows and page rows coincide. Smaller squares are
    // packed in the file and have to be spread to the 256-byte stride; 128 is the largest edge
    // that goes through temp.
    if (e == 256) {
        ReadExact(stream, slot->texels, 65536);
    } else {
        uint8_t temp[128 * 128];
        ReadExact(stream, temp, static_cast<size_t>(e) * e);
        for (int32_t r = 0; r < e; ++r) std::memcpy(slot->texels + r * 256, temp + r * e, static_cast<size_t>(e));
    }
    RenderLogf("CachingTexture load pixels: %5d ticks: %8d", e * e, 0);
}

void TextureCache::LoadRaw(TextureSlot* slot, FILE* stream, uint32_t chunkSize) {
    CheckSlotFitsPage(slot);
    // A longer chunk is accepted and only its first edge * edge bytes are read, 4096 for a
    // 64-texel slot.
    if (chunkSize < static_cast<uint32_t>(slot->edge * slot->edge)) ChkFileError(3);
    LoadRaw(slot, stream);
}

void TextureCache::LoadCompressed(TextureSlot* slot, const uint8_t* packed, uint32_t size, int32_t k,
                                  const char* name) {
    CheckSlotFitsPage(slot);
    // The skip must give exactly the slot's edge, or the decoder would write
    // outside the slot's square.
    RENDERER_ASSERT(k >= 0 && k < kTextureClasses && SlotEdge(k) == slot->edge);
    // Takes characters 4 to 7 of the name for the log, or question marks when there is no name.
    char tag[5] = "????";
    if (name) std::memcpy(tag, name + 4, 4);
    RenderLogf("Texture disk ticks (T__0%c%c%c%c): %8d, size = %6d, ticks/byte = %lf", tag[0], tag[1], tag[2], tag[3],
               0, static_cast<int32_t>(size), 0.0);
    const int32_t e = slot->edge;
    // The decoder writes the (256 >> k)-square at a 256-byte row stride: the
    // slot's own square.
    TextureDecompress(packed, size, slot->texels, k, name);
    RenderLogf("Texture load ticks (T__0%c%c%c%c): %d %3d", tag[0], tag[1], tag[2], tag[3], 0, e);
}

void TextureCache::LogStatus() const {
    // Leaves before the line is built when logging is off. Each pool adds held/total, such as 3/16
    // for a page of 64-texel slots with three held.
    if (!RenderLogging()) return;
    std::string line = "CTS Status: ";
    char part[32];
    for (int32_t p = 0; p < page_count; ++p) {
        std::snprintf(part, sizeof part, "%d/%d ", pools[p].num_allocated, pools[p].num_textures);
        line += part;
    }
    RenderLogf("%s", line.c_str());
}
