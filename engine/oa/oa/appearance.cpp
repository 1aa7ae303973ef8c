/*
 * Finds, loads and culls the looks of objects, each either one mesh or a set of meshes for growing
 * depth. CreateAppearance picks the type from the form and reads just the header, which is enough
 * for IsVisible; the model data comes later through Load, which opens the chunk or file and hands
 * it to LoadFrom. With levels of detail the header pass must come first, because it creates the
 * level objects that LoadData fills. Unloading drops the model data but keeps header and levels,
 * so the appearance can be loaded again.
 */
#include "engine/oa/oa/appearance.h"
#include "engine/render/profile.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "engine/oa/iff/iff.h"
#include "engine/oa/iff/mdf.h"
#include "engine/oa/oa/fatalexit.h"
#include "engine/oa/oa/modeldraw.h"
#include "platform/ferror.h"
#include "engine/render/rendersys.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "platform/bytes.h"

namespace {

constexpr int32_t kTooManyLevels = 200;

// Chunks are padded to an even length, so a 5-byte EXTE takes up 6 bytes behind its 8-byte header.
int64_t EvenUp(int64_t v) { return (v + 1) & ~int64_t{1}; }

}  // namespace

Appearance::Appearance(const char* id) {
    if (!id) return;
    // An ID of 8 characters fills the array with no terminator, so name must not be used as a C
    // string; shorter IDs leave NULs behind them.
    for (int i = 0; i < 8 && id[i]; ++i) name[i] = id[i];
}

int32_t Appearance::current_near_clip = 0;

int Appearance::IsVisible(const RenderView& view, const FixVector& point, int32_t* distance) const {
    FixVector d{point.x - view.viewer.x, point.y - view.viewer.y, point.z - view.viewer.z};
    const int32_t length = FixVecLength(&d);
    if (distance) *distance = length;
    // A viewer exactly at the point counts as not visible, which also keeps the division by length
    // below away from zero.
    if (length <= 0) return 0;
    // The radius is an unsigned 32-bit value; 64 bits keep the sums and differences with it from
    // overflowing.
    const int64_t r = radius;
    // Measured to the near side of the sphere: length 100 and radius 10 give 90, which a depth
    // range of 90 already rejects.
    if (static_cast<int64_t>(length) - r >= view.depth_range) return 0;
    FixVector c{};
    FixMatMulVec(&view.matrix, &c, &d);
    // Camera space: y runs into the screen.
    if (static_cast<int64_t>(c.y) + r <= current_near_clip) return 0;
    Fixed cosine = FixDiv(c.y, length);
    // Rounding in the fixed-point length can push the quotient slightly above one, outside the
    // range of a cosine.
    if (cosine > kFixOne) cosine = kFixOne;
    const uint32_t angle = FixACos2(cosine);
    const int32_t capped = r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
    const uint32_t half = FixATan2(length, capped);
    // The cone is widened by the angle the sphere covers from the viewer, so an object whose
    // centre lies outside still shows while its edge reaches in.
    return view.view_angle + half > angle ? 1 : 0;
}

int Appearance::ReadHeader(IFFFile& file) {
    if (!file.FindChunk("EXTE", 0) || file.ChunkSize() < 5) return 1;
    uint8_t b[5];
    if (file.Read(b, 5) != 5) return 1;
    radius = Le32(b);
    extent = b[4];
    // Leaves the reader right behind the padded chunk, whatever its size beyond the 5 bytes used.
    file.Seek(file.ChunkStart() + 8 + EvenUp(file.ChunkSize()));
    return 0;
}

int Appearance::LoadFrom(IFFFile& file) {
    file.EnterForm();
    const int r = LoadData(file);
    file.LeaveForm();
    if (r == 0) {
        flags |= kLoaded;
    } else {
        flags &= static_cast<uint8_t>(~kLoaded);
        // A load that failed halfway may have filled some parts; they are freed so that a cleared
        // kLoaded means no data is held.
        UnloadData();
    }
    return r;
}

bool OpenAppearanceFile(IFFFile& file, MDF* mdf, const char* id) {
    // An empty chunk counts as absent, and a failed seek or attach also falls through to the
    // single file.
    if (mdf && mdf->ChunkSize(id) > 0) {
        FILE* stream = mdf->SeekChunk(id, 0);
        if (stream && file.Attach(stream, mdf->ChunkSize(id), BaseFile::READ)) return true;
    }
    return file.Open(AppearanceFilePath(id).c_str(), BaseFile::READ, 0) != 0;
}

std::string AppearanceFilePath(const char* id) {
    std::string path = RendPub_AppearancePath();
    // The name is blank-padded; the file is named without the blanks.
    std::string base(id);
    // For a name of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    return path + "\\" + base + ".iff";
}

// Failures before LoadFrom return 1 and leave the flags untouched; from there on LoadFrom sets or
// clears kLoaded.
int Appearance::Load(MDF* mdf) {
    ++render_counts.appearance_loads;
    char id[9];
    std::memcpy(id, name, 8);
    id[8] = '\0';
    render_system.Log("Appearance::Load() %s", id);
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The upper-case form replaces the stored name, so the lookup below and later loads use the
    // same spelling.
    std::memcpy(name, id, 8);
    IFFFile file;
    if (!OpenAppearanceFile(file, mdf, id)) return 1;
    if (file.Size() >= static_cast<int64_t>(render_system.GetFreeMemory())) {
        render_system.Log("Appearance::load() -- Main heap free < .iff file size, aborting");
        return 1;
    }
    file.FirstChunk();
    const int r = LoadFrom(file);
    file.Close();
    return r;
}

void Appearance::Unload() {
    UnloadData();
    // Radius and extent stay, so IsVisible still works on an unloaded appearance.
    flags &= static_cast<uint8_t>(~kLoaded);
}

// ---------------------------------------------------------------- MeshAppearance

int MeshAppearance::LoadData(IFFFile& file) { return model.Load(file); }

void MeshAppearance::Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t) {
    DrawModel(model, view, matrix, position);
}

// ---------------------------------------------------------------- MultiAppearance

MultiAppearance::~MultiAppearance() { DropLevels(); }

// Walks every slot instead of level_count, because ReadHeader stores a new level before it counts
// it; a level whose header failed is freed here too.
void MultiAppearance::DropLevels() {
    for (MeshAppearance*& level : levels) {
        delete level;
        level = nullptr;
    }
    level_count = 0;
}

int MultiAppearance::ReadHeader(IFFFile& file) {
    DropLevels();
    if (Appearance::ReadHeader(file)) return 1;
    if (!file.FindChunk("DLVL", 0)) return 1;
    const uint32_t size = file.ChunkSize();
    // A size of 12 gives 12 / 4 + 1 = 4 levels and passes; 16 gives 5 and goes to FatalExit.
    if (size / 4 + 1 > static_cast<uint32_t>(kMaxLevels)) FatalExit(kTooManyLevels, SourcePlace(__FILE__));
    if (size % 4 != 0) return 1;
    uint8_t b[4 * (kMaxLevels - 1)] = {};
    if (size > 0 && file.Read(b, size) != static_cast<int64_t>(size)) return 1;
    // The last level has no limit, so there is one level more than limits: 8 bytes hold two limits
    // for three levels, and an empty DLVL means a single level.
    const int count = static_cast<int>(size / 4) + 1;
    for (int k = 0; k + 1 < count; ++k) distances[k] = static_cast<int32_t>(Le32(b + 4 * k));
    file.Seek(file.ChunkStart() + 8 + EvenUp(size));
    for (int k = 0; k < count; ++k) {
        // A level missing at the form's end leaves the last header standing:
        // it must not count as the level.
        if (file.AtLevelEnd()) {
            DropLevels();
            return 1;
        }
        file.ReadHeader();
        if (!file.IsForm() || std::memcmp(file.FormType(), "SPLY", 4) != 0) {
            DropLevels();
            return 1;
        }
        levels[k] = new MeshAppearance(name);
        file.EnterForm();
        const int bad = levels[k]->ReadHeader(file);
        file.LeaveForm();
        if (bad) {
            DropLevels();
            return 1;
        }
        level_count = static_cast<uint8_t>(k + 1);
    }
    return 0;
}

// Walks the same layout as ReadHeader and relies on the levels made there. The early returns leave
// earlier levels loaded; LoadFrom unloads them when it sees the failure.
int MultiAppearance::LoadData(IFFFile& file) {
    if (level_count == 0 || !file.FindChunk("DLVL", 0)) return 1;
    file.Seek(file.ChunkStart() + 8 + EvenUp(file.ChunkSize()));
    int r = 0;
    for (int k = 0; k < level_count; ++k) {
        if (file.AtLevelEnd()) return 1;
        file.ReadHeader();
        if (!file.IsForm() || std::memcmp(file.FormType(), "SPLY", 4) != 0) return 1;
        file.EnterForm();
        r |= levels[k]->LoadData(file);
        file.LeaveForm();
    }
    return r;
}

void MultiAppearance::UnloadData() {
    for (int k = 0; k < level_count; ++k) levels[k]->UnloadData();
}

// With three levels and limits 100 and 200, depth 100 gives level 0, 150 gives level 1 and 500
// gives level 2. The limits are taken in stored order, so they need to ascend.
int MultiAppearance::LevelForDepth(int32_t depth) const {
    int k = 0;
    while (k < level_count - 1 && depth > distances[k]) ++k;
    return k;
}

void MultiAppearance::Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position,
                           int32_t depth) {
    if (level_count == 0) return;
    levels[LevelForDepth(depth)]->Draw(view, matrix, position, depth);
}

// ---------------------------------------------------------------- creation

Appearance* CreateAppearance(IFFFile& file, const char* id) {
    if (!file.IsForm()) return nullptr;
    Appearance* a = nullptr;
    if (std::memcmp(file.FormType(), "SPLY", 4) == 0) a = new MeshAppearance(id);
    else if (std::memcmp(file.FormType(), "MPLY", 4) == 0) a = new MultiAppearance(id);
    if (!a) return nullptr;
    // The header pass moves the reader, so the form's place is kept and its header read again
    // afterwards; the caller can then go straight on to LoadFrom.
    const int64_t at = file.ChunkStart();
    file.EnterForm();
    const int bad = a->ReadHeader(file);
    file.LeaveForm();
    file.Seek(at);
    file.ReadHeader();
    if (bad) {
        delete a;
        return nullptr;
    }
    return a;
}
