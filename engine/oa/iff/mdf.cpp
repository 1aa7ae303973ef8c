/*
 * Reads and edits a container file: a 12-byte header with the magic and the directory's offset,
 * then the chunk data, then the directory. MDF holds the stream and dir_offset, while MDFDirectory
 * holds the entries in file order plus a sorted index for lookup by name. ReadDirectory has to run
 * before chunks are looked up or changed. An edit first moves bytes in the file, then updates the
 * header and the directory's position, and last the entries. Lookups by name try the MDF's own
 * directory and then the chain in next. Stored offsets count from start, so an MDF may lie inside
 * a larger stream.
 */
#include "engine/oa/iff/mdf.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <new>

#include "engine/chkfile/chkfile.h"
#include "engine/render/errors.h"
#include "engine/render/utils.h"
#include "host/host.h"
#include "host/stream.h"
#include "platform/bytes.h"
#include "platform/ferror.h"

namespace {

const char kMagic[8] = {'M', 'D', 'F', '_', 'F', 'I', 'L', 'E'};
// In memory a name is 8 characters and a terminator; the file holds only the 8 characters.
const char kEndName[9] = "ENDOFDIR";
const char kNoName[] = "<MDF name not available>";
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kEntrySize = 12;

// A directory's entries and sorted order count against the free-memory budget.
MDFEntry* NewEntries(uint32_t n) { return static_cast<MDFEntry*>(EngineCharge(std::malloc(sizeof(MDFEntry) * n))); }
// Two bytes for each index are enough: the count is 16-bit in the file, so the closing entry's
// index is at most 65535.
uint16_t* NewOrder(uint32_t n) { return static_cast<uint16_t*>(EngineCharge(std::malloc(sizeof(uint16_t) * n))); }

void SeekTo(FILE* f, int64_t pos) {
    if (pos < 0 || std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) ChkFileError(5);
}
void ReadExact(FILE* f, void* buf, size_t n) {
    if (std::fread(buf, 1, n, f) != n) ChkFileError(3);
}
void WriteExact(FILE* f, const void* buf, size_t n) {
    if (std::fwrite(buf, 1, n, f) != n) ChkFileError(4);
}
// Values are put together byte by byte, so the result does not depend on the host's byte order.
uint16_t ReadLE16(FILE* f) {
    uint8_t b[2];
    ReadExact(f, b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
uint32_t ReadLE32(FILE* f) {
    uint8_t b[4];
    ReadExact(f, b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}
void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void WriteLE16(FILE* f, uint16_t v) {
    uint8_t b[2];
    PutLE16(b, v);
    WriteExact(f, b, 2);
}
void WriteLE32(FILE* f, uint32_t v) {
    uint8_t b[4];
    PutLE32(b, v);
    WriteExact(f, b, 4);
}

// The shared search key: a name blank-filled like every directory name (as
// ObjectID makes it: up to 8 characters, blanks from the first below 32).
void MakeKey(const char* name, char key[9]) {
    // "abc" becomes "abc" and five blanks; case is kept. A NUL is below 32 and ends the name, and
    // a null name gives eight blanks. Making a key from a key changes nothing, so keys can be
    // handed on to the next MDF.
    int i = 0;
    if (name)
        for (; i < 8 && static_cast<unsigned char>(name[i]) >= 32; ++i) key[i] = name[i];
    for (; i < 8; ++i) key[i] = ' ';
    key[8] = 0;
}

// memcmp compares unsigned bytes, the same order NameKey gives. AddEntry merges by this order into
// keys sorted by the other, so the two must agree.
int CompareNames(const char* a, const char* b) { return std::memcmp(a, b, 8); }

uint64_t Le64(const uint8_t* p) {
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 | uint64_t{p[4]} << 32 |
           uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 | uint64_t{p[7]} << 56;
}

// A name's eight bytes as a big-endian integer: integers order as the names'
// bytes do (unsigned, first byte most significant).
uint64_t NameKey(const char* name) {
    // The first character lands in the top byte, so "B" and blanks is greater than "AZ" and
    // blanks, as in a byte-wise comparison.
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    return uint64_t{p[0]} << 56 | uint64_t{p[1]} << 48 | uint64_t{p[2]} << 40 | uint64_t{p[3]} << 32 |
           uint64_t{p[4]} << 24 | uint64_t{p[5]} << 16 | uint64_t{p[6]} << 8 | uint64_t{p[7]};
}

// Eight name bytes from the file into a directory name as ObjectID::Normalise
// leaves them (the first byte below 32 and every byte after it blanked), all
// eight at once in a little-endian word.
void NormaliseInto(const uint8_t* raw, char name[9]) {
    constexpr uint64_t kBlanks = 0x2020202020202020u, kHighBits = 0x8080808080808080u;
    uint64_t w = Le64(raw);
    // The high bit of each byte below 32; exact for the first such byte, as
    // the borrows only run towards later bytes.
    const uint64_t below = (w - kBlanks) & ~w & kHighBits;
    if (below != 0) {
        // Example: for 'A', 'B', 0, 'X' the lowest mark is bit 23, rounded down to 16. From byte 2
        // on everything becomes blanks, the 'X' included, which leaves "AB" and six blanks.
        const uint64_t rest = ~uint64_t{0} << (std::countr_zero(below) & ~7);
        w = (w & ~rest) | (kBlanks & rest);
    }
    for (int i = 0; i < 8; ++i) name[i] = static_cast<char>(w >> (8 * i));
    name[8] = 0;
}

// Entry k of a directory being sorted: its name's key and file index.
struct KeyedIndex {
    uint64_t key;
    uint32_t index;
};

// Sorts by key, equal keys keeping their order: a least-significant-byte-first
// radix sort, skipping the bytes every key shares.
void SortKeys(std::vector<KeyedIndex>& items) {
    const size_t n = items.size();
    // One pass counts the values of all eight byte positions. The counts stay valid through the
    // passes, because sorting moves items but does not change them.
    std::vector<uint32_t> counts(8 * 256, 0);
    for (const KeyedIndex& e : items)
        for (int b = 0; b < 8; ++b) ++counts[b * 256 + ((e.key >> (8 * b)) & 0xFF)];
    std::vector<KeyedIndex> other(n);
    for (int b = 0; b < 8; ++b) {
        uint32_t* count = &counts[b * 256];
        // If the first item's value occurs n times, the whole list shares this byte and the pass
        // would change nothing. The test for n == 0 keeps items[0] from being read in an empty
        // list.
        if (n == 0 || count[(items[0].key >> (8 * b)) & 0xFF] == n) continue;
        // Turns counts into starting places: counts 2, 0, 3 become 0, 2, 2.
        uint32_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            const uint32_t c = count[v];
            count[v] = sum;
            sum += c;
        }
        // Going through the items in order keeps those with the same byte in their earlier order,
        // which the following passes depend on.
        for (const KeyedIndex& e : items) other[count[(e.key >> (8 * b)) & 0xFF]++] = e;
        items.swap(other);
    }
}

void CheckDirectoryRead(const MDFDirectory& d) {
    if (!d.dir_entries) EngineAssertLine("MDF ", "dir_entries != NULL", __LINE__, "mdf");
}

}  // namespace

// Does not return: callers go on as if the failed condition cannot hold, as RemoveBytes does when
// it uses the index after its check. What a and b mean depends on the code.
void MDFFileError(int code, const char* a, const char* b) {
    FILE* out = EngineErrorStream();
    std::fputs("\nFILE ERROR -- ", out);
    switch (code) {
    case 6:
        // Said with what the file is (empty, a folder, its size), so that a
        // file cut short is not taken for one of another kind.
        {
            const FileTroubleWords trouble = FileTroubleOf(a);
            std::fprintf(out, "Specified file %s is not in MDF format (%s)\n", a ? a : "",
                         (trouble.present ? trouble.shown : trouble.log).c_str());
        }
        break;
    case 7: std::fprintf(out, "Couldn't find requested chunk %s in %s\n", a ? a : "", b ? b : ""); break;
    case 9: std::fprintf(out, "Can't remove \"END_OF_DIR\" chunk (%s)\n", a ? a : ""); break;
    default: break;
    }
    std::fprintf(out, "Last opened file: %s\n", last_opened_file ? last_opened_file : "");
    std::fflush(out);
    std::exit(1);
}

// ---------------------------------------------------------------- directory

MDFDirectory::~MDFDirectory() { Drop(); }

// The null dir_entries is what Find and the other lookups take as a directory not read. num_chunks
// is left alone, so the caller has to set it.
void MDFDirectory::Drop() {
    EngineFree(dir_entries);
    EngineFree(order);
    dir_entries = nullptr;
    order = nullptr;
    sorted_keys_.clear();
}

void MDFDirectory::Read() {
    if (!dir_file) {
        EngineAssertLine("MDF ", "dir_file != NULL", __LINE__, "mdf");
        return;
    }
    const char* mdfName = owner ? owner->name : kNoName;
    // FileEnd moves the stream to its end, so it has to come before the seek to the directory.
    int64_t fileEnd = owner ? owner->FileEnd() : 0;
    SeekTo(dir_file, position);
    uint32_t n = ReadLE16(dir_file);
    // The closing entry is stored but not counted: n = 2 needs 2 + 12 * 3 = 38 bytes.
    if (owner && position + 2 + int64_t{kEntrySize} * (n + 1) > fileEnd) MDFFileError(6, mdfName, nullptr);

    Drop();
    // Stays 0 until the entries have passed the checks below.
    num_chunks = 0;
    dir_entries = NewEntries(n + 1);
    order = NewOrder(n + 1);
    if (!dir_entries || !order) {
        Drop();
        ChkFileError(1);
    }
    // The entries with one read, their names blank-filled and keyed as they
    // come; the sort is skipped when the file lists them in order already.
    std::vector<uint8_t> raw(size_t{kEntrySize} * (n + 1));
    ReadExact(dir_file, raw.data(), raw.size());
    // Only the n real chunks are keyed, so a lookup cannot return the closing entry.
    std::vector<KeyedIndex> items(n);
    bool ascending = true;
    for (uint32_t i = 0; i <= n; ++i) {
        const uint8_t* e = raw.data() + size_t{kEntrySize} * i;
        NormaliseInto(e, dir_entries[i].name);
        dir_entries[i].offset = Le32(e + 8);
        order[i] = static_cast<uint16_t>(i);
        if (i < n) {
            items[i] = {NameKey(dir_entries[i].name), i};
            if (i > 0 && items[i].key < items[i - 1].key) ascending = false;
        }
    }
    // Chunk sizes come from neighbouring offsets, so they must ascend inside
    // the chunk data; anything else would hand callers sizes past the file.
    if (owner) {
        // Data begins behind the 12-byte header and ends at the directory. Equal neighbours are
        // allowed and mean an empty chunk: offsets 12, 40, 40 and a closing 100 give sizes 28, 0
        // and 60.
        uint32_t prev = kHeaderSize;
        for (uint32_t i = 0; i <= n; ++i) {
            uint32_t off = dir_entries[i].offset;
            if (off < prev || off > owner->dir_offset) MDFFileError(6, mdfName, nullptr);
            prev = off;
        }
    }
    num_chunks = n;
    if (!ascending) SortKeys(items);
    // sorted_keys_[k] belongs to the entry order[k]. Find searches the keys alone and uses order
    // for the result, so the two must change together.
    sorted_keys_.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        order[k] = static_cast<uint16_t>(items[k].index);
        sorted_keys_[k] = items[k].key;
    }
}

// The key must be blank-filled to 8 bytes, as MakeKey leaves it. The result is the entry's index
// in file order, not its sorted place, or -1.
int MDFDirectory::Find(const char* key) const {
    if (!dir_entries) {
        CheckDirectoryRead(*this);
        return -1;
    }
    if (num_chunks == 0) return -1;
    const uint64_t k = NameKey(key);
    const uint64_t* keys = sorted_keys_.data();
    // hi never drops below lo: it moves only to below a mid above lo.
    uint32_t lo = 0, hi = num_chunks - 1;
    for (;;) {
        if (lo == hi) return keys[lo] == k ? order[lo] : -1;
        const uint32_t mid = (lo + hi) / 2;
        const uint64_t m = keys[mid];
        if (k == m) return order[mid];
        if (k < m) {
            // Nothing is left below mid here. Without this return, lo and mid both 0 would make
            // mid - 1 wrap to the largest unsigned value.
            if (lo >= mid) return -1;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
}

// 0 can stand for a missing name, since offset 0 is inside the header and not chunk data.
uint32_t MDFDirectory::OffsetOf(const char* key) const {
    int i = Find(key);
    return i < 0 ? 0 : dir_entries[i].offset;
}

// 0 means either an empty chunk or a missing one; Find tells them apart.
uint32_t MDFDirectory::SizeOf(const char* key) const {
    int i = Find(key);
    return i < 0 ? 0 : SizeAt(i);
}

// A chunk ends where the next entry's begins. The closing entry serves as the next one for the
// last chunk, so index + 1 exists for each valid index.
uint32_t MDFDirectory::SizeAt(int index) const {
    if (!dir_entries || index < 0 || static_cast<uint32_t>(index) >= num_chunks) return 0;
    return dir_entries[index + 1].offset - dir_entries[index].offset;
}

// Changes memory and file together. The 2 skips the count and the 8 the entry's name: for index 3
// the offset lies at position + 2 + 36 + 8.
void MDFDirectory::SetOffset(int index, uint32_t offset) {
    dir_entries[index].offset = offset;
    SeekTo(dir_file, position + 2 + int64_t{kEntrySize} * index + 8);
    WriteLE32(dir_file, offset);
}

void MDFDirectory::SeekEntry(int index) { SeekTo(dir_file, position + 2 + int64_t{kEntrySize} * index); }

// Entries go out in file order with the closing one last; the sorted order is not stored, and Read
// builds it again.
void MDFDirectory::WriteAll() {
    SeekTo(dir_file, position);
    WriteLE16(dir_file, static_cast<uint16_t>(num_chunks));
    for (uint32_t i = 0; i <= num_chunks; ++i) {
        WriteExact(dir_file, dir_entries[i].name, 8);
        WriteLE32(dir_file, dir_entries[i].offset);
    }
}

// The new entry takes the closing entry's slot, and the closing one moves up by one. The key needs
// its terminator, as nine bytes are copied.
void MDFDirectory::AddEntry(const char* key, uint32_t offset, int duplicateCheck) {
    if (duplicateCheck && Find(key) >= 0) std::exit(-1);
    uint32_t n = num_chunks + 1;
    MDFEntry* entries = NewEntries(n + 1);
    uint16_t* ord = NewOrder(n + 1);
    if (!entries || !ord) {
        EngineFree(entries);
        EngineFree(ord);
        ChkFileError(1);
    }
    for (uint32_t i = 0; i < num_chunks; ++i) entries[i] = dir_entries[i];
    std::memcpy(entries[num_chunks].name, key, 9);
    entries[num_chunks].offset = offset;
    std::memcpy(entries[n].name, kEndName, 9);
    // The owner's dir_offset must already include the new data, because the new chunk's size is
    // this value minus its offset.
    entries[n].offset = owner ? owner->dir_offset : offset;
    // The old order is sorted already: merge the new index in.
    uint32_t k = 0, out = 0;
    while (k < num_chunks && CompareNames(dir_entries[order[k]].name, key) < 0) ord[out++] = order[k++];
    // Taken out before Drop clears it. The new key goes in at out, the same place its index gets
    // in ord, which is before entries of equal name.
    std::vector<uint64_t> keys = std::move(sorted_keys_);
    keys.insert(keys.begin() + out, NameKey(key));
    ord[out++] = static_cast<uint16_t>(num_chunks);
    while (k < num_chunks) ord[out++] = order[k++];
    ord[n] = static_cast<uint16_t>(n);
    // The directory gains one slot; opening it rather than writing past the
    // old end keeps whatever follows an attached MDF.
    SeekTo(dir_file, position + 2 + int64_t{kEntrySize} * (num_chunks + 1));
    // The gap needs no contents, since WriteAll below rewrites the whole directory over it.
    FileInsertGap(nullptr, kEntrySize, dir_file);
    // Must wait until here: the merge above still reads the old entries and order.
    Drop();
    dir_entries = entries;
    order = ord;
    sorted_keys_ = std::move(keys);
    num_chunks = n;
    WriteAll();
}

// Runs up to num_chunks inclusive, so the closing entry moves too and the last size stays right. A
// negative delta works through unsigned wrap-around: 100 with delta -20 gives 80. The directory's
// position must be up to date first, as SetOffset writes through it.
void MDFDirectory::ShiftFollowing(int index, int32_t delta) {
    for (uint32_t j = static_cast<uint32_t>(index) + 1; j <= num_chunks; ++j)
        SetOffset(static_cast<int>(j), dir_entries[j].offset + static_cast<uint32_t>(delta));
}

// The chunk's data must be gone already. Sizes are differences between neighbours, so bytes left
// behind would be counted to the chunk before it.
void MDFDirectory::RemoveEntry(int index) {
    SeekEntry(index);
    FileRemoveGap(kEntrySize, dir_file);
    SeekTo(dir_file, position);
    WriteLE16(dir_file, static_cast<uint16_t>(num_chunks - 1));
    num_chunks -= 1;
    Read();
}

// Writes where the stream stands; the caller has to seek there first.
void MDFDirectory::WriteEndEntry(uint32_t offset) {
    WriteExact(dir_file, kEndName, 8);
    WriteLE32(dir_file, offset);
}

void MDFDirectory::CreateEmpty(uint32_t dataEnd) {
    // Inserted rather than written, so that whatever follows an attached MDF
    // moves up instead of being overwritten.
    uint8_t bytes[2 + kEntrySize];
    // The 14 bytes are a count of 0, the closing name from byte 2 and its offset from byte 10.
    // Nothing is loaded into memory here; Create calls ReadDirectory for that.
    PutLE16(bytes, 0);
    std::memcpy(bytes + 2, kEndName, 8);
    PutLE32(bytes + 10, dataEnd);
    SeekTo(dir_file, position);
    FileInsertGap(bytes, sizeof bytes, dir_file);
}

// With brief set, only the names are printed, one to a line.
void MDFDirectory::Dump(int brief, uint32_t directoryOffset) const {
    if (!brief) {
        std::printf("Directory offset: %08lX\n\n", static_cast<unsigned long>(directoryOffset));
        std::printf("Description   Offset  Size hex  Size dec\n");
        std::printf("----------------------------------------\n");
    }
    long total = 0;
    for (uint32_t i = 0; dir_entries && i < num_chunks; ++i) {
        uint32_t size = SizeAt(static_cast<int>(i));
        total += size;
        std::printf("%s", dir_entries[i].name);
        if (!brief)
            std::printf("    %08lX  %08lX %9ld", static_cast<unsigned long>(dir_entries[i].offset),
                        static_cast<unsigned long>(size), static_cast<long>(size));
        std::printf("\n");
    }
    if (!brief)
        std::printf("\n      Num chunks: %d\nTotal chunk size: %09lx %9ld\n\n", static_cast<int>(num_chunks),
                    static_cast<unsigned long>(total), total);
}

// ---------------------------------------------------------------- MDF

MDF::MDF() { directory.owner = this; }

// Checks the magic only; ReadDirectory must follow before chunks are looked up.
MDF::MDF(const char* fileName) {
    directory.owner = this;
    OpenByName(fileName, "r+b");
    start = 0;
    CheckMagic();
}

MDF::MDF(FILE* stream) {
    directory.owner = this;
    Attach(stream);
}

MDF::~MDF() {
    CloseOwnStream();
    std::free(name);
}

// The old name is freed before the copy, so text must not point into it.
void MDF::SetOwnName(const char* text) {
    std::free(name);
    size_t len = std::strlen(text) + 1;
    name = static_cast<char*>(std::malloc(len));
    if (!name) ChkFileError(1);
    std::memcpy(name, text, len);
}

// A stream handed in through Attach belongs to the caller and is left open.
void MDF::CloseOwnStream() {
    if (opened_by_name && file) std::fclose(file);
    if (opened_by_name) file = nullptr;
    opened_by_name = 0;
}

void MDF::OpenByName(const char* fileName, const char* mode) {
    const char* n = fileName ? fileName : "";
    // Recorded before the open is tried, so that an error message can name the file that failed.
    SetLastOpenedFile(n);
    CloseOwnStream();
    // Cleared so that a value left from an earlier call cannot set off the read-only retry below.
    errno = 0;
    file = host::OpenFile(n, mode);
    // A data tree the player may not write (a read-only install or disc)
    // still reads: the game only reads its resource files, and a write to a
    // file opened this way fails as a write error.
    if (!file && std::strcmp(mode, "r+b") == 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        file = host::OpenFile(n, "rb");
    if (!file) ChkFileError(2);
    opened_by_name = 1;
    SetOwnName(n);
    directory.dir_file = file;
}

// Leaves the stream at its end, so callers have to seek before they read or write again.
int64_t MDF::FileEnd() {
    if (std::fseek(file, 0, SEEK_END) != 0) ChkFileError(5);
    long e = std::ftell(file);
    if (e < 0) ChkFileError(5);
    return e;
}

// The MDF is taken to begin where the stream stands, and that place becomes start for later
// positions.
int MDF::Attach(FILE* stream) {
    if (!stream) {
        // Nothing sensible can follow without a stream.
        EngineAssertLine("MDF ", "file != NULL", __LINE__, "mdf");
        std::exit(-1);
    }
    CloseOwnStream();
    long here = std::ftell(stream);
    if (here < 0) ChkFileError(5);
    file = stream;
    start = here;
    opened_by_name = 0;
    SetOwnName(kNoName);
    directory.dir_file = file;
    CheckMagic();
    return 0;
}

// Neither the magic nor the directory is read here; ReadDirectory does both.
FILE* MDF::Reopen(const char* fileName) {
    OpenByName(fileName, "r+b");
    start = 0;
    return file;
}

int MDF::CheckMagic() {
    char magic[8];
    SeekTo(file, start);
    // A file too short for the magic is no MDF either.
    if (std::fread(magic, 1, 8, file) != 8 || std::memcmp(magic, kMagic, 8) != 0) MDFFileError(6, name, nullptr);
    return 0;
}

void MDF::ReadDirectory() {
    CheckMagic();
    SeekTo(file, start + 8);
    dir_offset = ReadLE32(file);
    // The smallest directory is a count and the closing entry, 14 bytes, and it must lie behind
    // the header and inside the file.
    if (dir_offset < kHeaderSize || start + int64_t{dir_offset} + 2 + kEntrySize > FileEnd())
        MDFFileError(6, name, nullptr);
    directory.dir_file = file;
    directory.position = start + dir_offset;
    directory.Read();
}

void MDF::WriteDirectoryOffset() {
    SeekTo(file, start + 8);
    WriteLE32(file, dir_offset);
}

// With a name, "wb" creates or empties the file, which is then opened again for both reading and
// writing. Without one, the MDF is inserted at start in the current stream. Either way the new MDF
// takes 12 + 14 = 26 bytes.
FILE* MDF::Create(const char* fileName) {
    if (fileName) {
        SetLastOpenedFile(fileName);
        FILE* f = host::OpenFile(fileName, "wb");
        if (!f) ChkFileError(2);
        std::fclose(f);
        OpenByName(fileName, "r+b");
        start = 0;
    } else if (!file) {
        EngineAssertLine("MDF ", "file != NULL", __LINE__, "mdf");
        std::exit(-1);
    }
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, 8);
    PutLE32(header + 8, kHeaderSize);
    SeekTo(file, start);
    FileInsertGap(header, sizeof header, file);
    dir_offset = kHeaderSize;
    directory.dir_file = file;
    directory.position = start + kHeaderSize;
    directory.CreateEmpty(kHeaderSize);
    ReadDirectory();
    return file;
}

// The stream returned may belong to an MDF further down the chain, so the caller must read from it
// and not from file. The chain is asked with required 0, so that only the MDF first called reports
// a missing chunk, under its own name.
FILE* MDF::SeekChunk(const char* chunkName, int required) {
    char key[9];
    MakeKey(chunkName, key);
    int i = directory.Find(key);
    if (i >= 0 && directory.dir_entries[i].offset != 0) {
        SeekTo(file, start + directory.dir_entries[i].offset);
        return file;
    }
    if (has_next && next) {
        if (FILE* f = next->SeekChunk(key, 0)) return f;
    }
    if (required) MDFFileError(7, key, name);
    return nullptr;
}

// The index is the place in this directory's file order; the chain in next is not tried.
FILE* MDF::SeekChunkByIndex(int index, int required) {
    CheckDirectoryRead(directory);
    if (!directory.dir_entries || index < 0 || static_cast<uint32_t>(index) >= directory.num_chunks) {
        if (required) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", index);
            MDFFileError(7, text, name);
        }
        return nullptr;
    }
    SeekTo(file, start + directory.dir_entries[index].offset);
    return file;
}

// Searches as SeekChunk does but does not move the stream.
FILE* MDF::FindChunkFile(const char* chunkName, int required) {
    char key[9];
    MakeKey(chunkName, key);
    int i = directory.Find(key);
    if (i >= 0 && directory.dir_entries[i].offset != 0) return file;
    if (has_next && next) {
        if (FILE* f = next->FindChunkFile(key, 0)) return f;
    }
    if (required) MDFFileError(7, key, name);
    return nullptr;
}

// Gives the position in the stream, with start added in, ready for ReadAt of place->mdf. On
// failure place is left as it was.
bool MDF::Locate(const char* chunkName, MDFChunkPlace* place, int required) {
    char key[9];
    MakeKey(chunkName, key);
    const int i = directory.Find(key);
    if (i >= 0 && directory.dir_entries[i].offset != 0) {
        place->mdf = this;
        place->position = start + directory.dir_entries[i].offset;
        place->size = directory.SizeAt(i);
        return true;
    }
    if (has_next && next && next->Locate(key, place, 0)) return true;
    if (required) MDFFileError(7, key, name);
    return false;
}

void MDF::ReadAt(int64_t position, void* buffer, size_t n) {
    if (n == 0) return;
    if (position < 0) ChkFileError(5);
    if (!host::ReadStreamAt(file, static_cast<uint64_t>(position), buffer, n)) ChkFileError(3);
}

// Own directory first, like the seeks, so that a size always belongs to the
// chunk a seek of the same name positions at.
uint32_t MDF::ChunkOffset(const char* chunkName) {
    // The offset counts from the start of the MDF that holds the chunk, unlike the position from
    // Locate. 0 means the chunk is not found.
    char key[9];
    MakeKey(chunkName, key);
    int i = directory.Find(key);
    if (i >= 0) return directory.dir_entries[i].offset;
    return (has_next && next) ? next->ChunkOffset(key) : 0;
}

uint32_t MDF::ChunkSize(const char* chunkName) {
    char key[9];
    MakeKey(chunkName, key);
    int i = directory.Find(key);
    if (i >= 0) return directory.SizeAt(i);
    return (has_next && next) ? next->ChunkSize(key) : 0;
}

FILE* MDF::AddChunk(const char* chunkName, uint32_t size, const void* data, int duplicateCheck) {
    if (!directory.dir_entries) {
        CheckDirectoryRead(directory);
        return nullptr;
    }
    // The count is stored in 16 bits, so 65535 chunks are the limit.
    if (directory.num_chunks >= 65535) {
        EngineAssertLine("MDF ", "num_chunks < 65536", __LINE__, "mdf");
        std::exit(-1);
    }
    char key[9];
    MakeKey(chunkName, key);
    // Refused before anything moves, so that the file stays a valid MDF.
    if (duplicateCheck && directory.Find(key) >= 0) std::exit(-1);
    // Offsets are 32-bit. The limit keeps 65536 * 12 = 786432 bytes free for the directory behind
    // the data, and the sum is taken in 64 bits so it cannot wrap.
    if (uint64_t{dir_offset} + size > 0xFFFFFFFFu - 65536u * kEntrySize) ChkFileError(4);
    if (size > 0) {
        // The data goes in where the directory begins and pushes it up. With dir_offset 100 and
        // size 20, the chunk lies at 100, the directory moves to 120, and the new and closing
        // entries get 100 and 120.
        SeekTo(file, start + dir_offset);
        FileInsertGap(data, size, file);
        dir_offset += size;
        WriteDirectoryOffset();
        // Has to come before AddEntry, which seeks and writes through the directory's position.
        directory.AddToPosition(size);
    }
    directory.AddEntry(key, dir_offset - size, 0);
    // The stream is left at the first byte of the new chunk.
    SeekTo(file, start + dir_offset - size);
    return file;
}

// Works on this MDF's own directory only and returns -1 for an unknown name. The chunk keeps its
// offset and grows because the later ones move: offsets 12, 40 and a closing 100 become 12, 48 and
// 108 when 8 bytes are added to the first.
int MDF::AppendToChunk(const char* chunkName, uint32_t length, const void* data) {
    char key[9];
    MakeKey(chunkName, key);
    int i = directory.Find(key);
    if (i < 0) return -1;
    if (uint64_t{dir_offset} + length > 0xFFFFFFFFu - 65536u * kEntrySize) ChkFileError(4);
    SeekTo(file, start + directory.dir_entries[i].offset + directory.SizeAt(i));
    FileInsertGap(data, length, file);
    dir_offset += length;
    WriteDirectoryOffset();
    directory.AddToPosition(length);
    directory.ShiftFollowing(i, static_cast<int32_t>(length));
    return 0;
}

// Takes out a chunk's data but keeps its entry, now of size 0, and returns its index for
// RemoveEntry. The key must be blank-filled already.
int MDF::RemoveBytes(const char* key) {
    int i = directory.Find(key);
    if (i < 0) MDFFileError(7, key, name);
    // Read before the offsets change, as the size comes from them and is needed in each step
    // below.
    uint32_t size = directory.SizeAt(i);
    SeekTo(file, start + directory.dir_entries[i].offset);
    FileRemoveGap(size, file);
    dir_offset -= size;
    WriteDirectoryOffset();
    directory.AddToPosition(-int64_t{size});
    directory.ShiftFollowing(i, -static_cast<int32_t>(size));
    return i;
}

void MDF::RemoveChunk(const char* chunkName) {
    char key[9];
    MakeKey(chunkName, key);
    // The closing entry marks where the last chunk ends, so its name is refused.
    if (std::memcmp(key, kEndName, 8) == 0) MDFFileError(9, name, nullptr);
    int i = RemoveBytes(key);
    directory.RemoveEntry(i);
}

// The name stays in the directory with size 0, so AppendToChunk can fill the chunk again.
void MDF::ClearChunk(const char* chunkName) {
    char key[9];
    MakeKey(chunkName, key);
    RemoveBytes(key);
}

// Updates only the header field and the directory's position; the caller must move the directory's
// bytes itself.
void MDF::MoveDirectory(int32_t delta) {
    dir_offset += static_cast<uint32_t>(delta);
    WriteDirectoryOffset();
    directory.AddToPosition(delta);
}

void MDF::Dump(int brief) { directory.Dump(brief, dir_offset); }
