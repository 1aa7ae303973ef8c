/*
 * Walks a chunked file header by header, keeping the current chunk's ID, size, start and FORM
 * type. Entered FORMs form a stack in forms_, whose top sets the range that header reads and
 * searches stay in. Search steps from chunk to chunk on that level only; EnterForm goes one level
 * down, and LeaveForm comes back with the FORM itself as the current chunk.
 */
#include "engine/oa/iff/iff.h"

#include <algorithm>
#include <cstring>

namespace {

// Gives 6 for both 5 and 6. The 64-bit type keeps the largest 32-bit size from wrapping to 0.
int64_t EvenUp(int64_t v) { return (v + 1) & ~int64_t{1}; }

}  // namespace

// Close must run here, while the Reset of this class is still the one called. FreeForms covers a
// file that is not open, where Close returns at once.
IFFFile::~IFFFile() {
    Close();
    FreeForms();
}

void IFFFile::FreeForms() {
    while (forms_) {
        FormNode* n = forms_->next;
        delete forms_;
        forms_ = n;
    }
}

void IFFFile::Reset() {
    FreeForms();
    std::memset(chunk_id_, 0, 4);
    std::memset(form_type_, 0, 4);
    chunk_size_ = 0;
    chunk_start_ = -1;
}

bool IFFFile::IsForm() const { return std::memcmp(chunk_id_, "FORM", 4) == 0; }

int64_t IFFFile::LevelEnd() const { return forms_ ? forms_->end : Size(); }
int64_t IFFFile::LevelFirst() const { return forms_ ? forms_->start + 12 : 0; }

bool IFFFile::ReadHeaderAt(int64_t p) {
    int64_t levelEnd = LevelEnd();
    if (levelEnd > Size()) levelEnd = Size();  // a FORM's pad byte may be missing at the file's end
    chunk_start_ = p;
    std::memset(form_type_, 0, 4);
    uint8_t h[12] = {};
    Seek(p);
    // Twelve bytes bring a FORM's type along in the same read; near the level's end only the
    // 8-byte header is asked for.
    int64_t got = (p + 8 <= levelEnd) ? Read(h, p + 12 <= levelEnd ? 12 : 8) : 0;
    std::memcpy(chunk_id_, h, 4);
    chunk_size_ = (static_cast<uint32_t>(h[4]) << 24) | (static_cast<uint32_t>(h[5]) << 16) |
                  (static_cast<uint32_t>(h[6]) << 8) | h[7];
    bool form = IsForm();
    // The sum is taken in 64 bits, so a huge size cannot wrap and seem to fit. The size is
    // compared unpadded, which lets the last chunk lack its pad byte.
    bool fits = got >= 8 && p + 8 + static_cast<int64_t>(chunk_size_) <= levelEnd;
    if (fits && form) fits = got == 12 && chunk_size_ >= 4;
    if (!fits) {
        Complain("Bad chunk size in file: %s (a chunk runs past the end of its form or file: the file is cut short or damaged)");
        // When the reporter carries on, the chunk is cut to the level's end so
        // that every walk stops there.
        chunk_size_ = static_cast<uint32_t>(levelEnd - p - 8 > 0 ? levelEnd - p - 8 : 0);
        std::memset(chunk_id_, 0, 4);
        return false;
    }
    // A FORM leaves the position at p + 12, its first sub-chunk; any other chunk goes back to p +
    // 8, the start of its data.
    if (form)
        std::memcpy(form_type_, h + 8, 4);
    else
        Seek(p + 8);
    return true;
}

void IFFFile::ReadHeader() {
    if (Position() < LevelEnd()) ReadHeaderAt(Position());
}

void IFFFile::FirstChunk() {
    int64_t p = LevelFirst();
    if (p < LevelEnd()) ReadHeaderAt(p);
}

int IFFFile::Search(bool form, const char* target, int continueFlag) {
    int64_t savedPos = Position();
    char savedID[4], savedType[4];
    std::memcpy(savedID, chunk_id_, 4);
    std::memcpy(savedType, form_type_, 4);
    uint32_t savedSize = chunk_size_;
    int64_t savedStart = chunk_start_;

    int64_t end = LevelEnd();
    int64_t p = LevelFirst();
    // Right after EnterForm the current start is the FORM's own, which lies before p, so the
    // search begins at the first sub-chunk. Outside a FORM it begins at the level's start whatever
    // the flag.
    if (continueFlag && forms_ && chunk_start_ >= p) p = chunk_start_ + 8 + EvenUp(chunk_size_);
    bool found = false;
    while (p < end && ReadHeaderAt(p)) {
        // A chunk without a name of four characters is damage, not a chunk
        // to step over: a file of zeros (a huge or sparse one) would be
        // walked eight bytes at a time for minutes.
        if (!std::all_of(chunk_id_, chunk_id_ + 4, [](char c) { return c >= 0x20 && c < 0x7F; })) break;
        if (form ? (IsForm() && std::memcmp(form_type_, target, 4) == 0)
                 : (!IsForm() && std::memcmp(chunk_id_, target, 4) == 0)) {
            found = true;
            break;
        }
        // A chunk at 12 with size 5 is followed by one at 12 + 8 + 6 = 26. A nested FORM is
        // stepped over whole.
        p = chunk_start_ + 8 + EvenUp(chunk_size_);
    }
    if (found) {
        if (form) EnterForm();
        return 1;
    }
    // A failed search leaves the current chunk and position as they were, so callers can try
    // another name.
    std::memcpy(chunk_id_, savedID, 4);
    std::memcpy(form_type_, savedType, 4);
    chunk_size_ = savedSize;
    chunk_start_ = savedStart;
    if (IsOpen()) Seek(savedPos);
    return 0;
}

int IFFFile::FindForm(const char* formType, int continueFlag) {
    if (!formType) return 0;
    return Search(true, formType, continueFlag);
}

int IFFFile::FindChunk(const char* chunkID, int continueFlag) {
    if (!chunkID) return 0;
    return Search(false, chunkID, continueFlag);
}

// When the FORM is not found the result is 0 but the file stays open.
int IFFFile::OpenForm(const char* fileName, const char* formType) {
    if (!Open(fileName, READ, 1)) return 0;
    return FindForm(formType, 0);
}

void IFFFile::EnterForm() {
    if (Position() == 0 && chunk_start_ < 0 && Size() > 0) ReadHeaderAt(0);
    if (!IsForm()) return;
    if (forms_ && forms_->start == chunk_start_) return;
    FormNode* n = new FormNode;
    n->next = forms_;
    n->start = chunk_start_;
    n->size = chunk_size_;
    std::memcpy(n->type, form_type_, 4);
    n->end = chunk_start_ + 8 + EvenUp(chunk_size_);
    forms_ = n;
    // The chunk after the current one is now the FORM's first sub-chunk.
    chunk_size_ = 4;
}

// The position moves behind the FORM, so ReadHeader goes on with its next sibling, as does a
// continued search inside an outer FORM.
void IFFFile::LeaveForm() {
    if (!forms_) return;
    FormNode* n = forms_;
    forms_ = n->next;
    Seek(n->end);
    std::memcpy(chunk_id_, "FORM", 4);
    chunk_size_ = n->size;
    chunk_start_ = n->start;
    std::memcpy(form_type_, n->type, 4);
    delete n;
}
