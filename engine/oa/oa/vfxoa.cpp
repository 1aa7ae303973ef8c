/*
 * Draws world objects that share model data: references, one per object, point at records, one per
 * object ID, and both kinds sit in singly linked lists headed by VFXOA's statics. In a frame
 * ObjectsPreRender must come first: it sets up render_view, tests each visible reference against
 * the camera's cone, works out its depth and puts it on list1. The camera then calls
 * DrawFrontToBack, which picks the level of detail and draws the object with its children.
 * ObjectsPostRender last drops data by age when memory is low or the frame's abort flag is set.
 */
#include "engine/oa/oa/vfxoa.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/oa/iff/iff.h"
#include "engine/oa/iff/mdf.h"
#include "engine/oa/oa/appearance.h"
#include "engine/oa/oa/modeldraw.h"
#include "engine/render/errors.h"
#include "engine/render/rendersys.h"
#include "engine/render/systems.h"
#include "engine/render/view.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "host/host.h"
#include "platform/ferror.h"
#include "platform/profile.h"

namespace {

// The stops name this file within the source tree.
constexpr const char* kSource = __FILE__;
// Free-memory limits in bytes, tested by PostRender after the frame; the two heaps have separate
// limits.
constexpr uint32_t kStdMemLow = 200000;
constexpr uint32_t kStdMemVeryLow = 50000;
constexpr int32_t kHeapLow = 200000;

// Shared by ObjectsPreRender, which hands it to RenderViewFromCamera, and DrawFrontToBack, which
// hands it to DrawList, so the pre-render pass has to run before any draw.
DrawRecord draw_target{};

void Fail(const char* expr, int line) { EngineAssertFailed("", expr, line, kSource); }

// The record's name as a C string (it is NUL-filled, not terminated).
struct Name9 {
    char text[9];
    explicit Name9(const Appearance* a) {
        std::memcpy(text, a->name, 8);
        text[8] = '\0';
    }
};

// The callback list takes a function without arguments, and Init finds an earlier registration by
// comparing this address.
void PurgeAtAge1() { VFXOA::Purge(1); }

// The height look-up left out for a shadow out of reach would have set the
// height fields' level on the way.
void SetFieldLevelAsHeightWould(const FixVector& p) {
    if (TMap::blocks && p.x >= 0 && p.y >= 0 && p.x < TMap::extent_x && p.y < TMap::extent_y) TMap::BringFieldLevelUp();
}

// Sort keys and depths stay in 32 bits; a radius near the top of its range
// must not wrap a key to the near side.
int32_t Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

// The table follows the sort key, not the raw depth. Without haze the result is null, which
// DrawFrontToBack passes on to SetObjectColourTable.
const uint8_t* HazeTableFor(int32_t key) {
    const HazeTables* h = render_system.haze;
    if (!h || h->count < 1 || !h->tables) return nullptr;
    return h->Table(h->IndexForDepth(key));
}

}  // namespace

// Newest record first, as FindOrCreate pushes at the head.
VFX_OA* VFXOA::records = nullptr;
int32_t VFXOA::record_count = 0;
VFX_OA_Ref* VFXOA::references = nullptr;
int32_t VFXOA::reference_count = 0;
int32_t VFXOA::lod_count = 1;
// N bands need only N - 1 end depths, since the last band is open. They have to ascend:
// UpdateLevel stops at the first one the depth has not reached.
int32_t VFXOA::lod_depths[VFXOA::kMaxLODs - 1] = {};
int32_t VFXOA::level_floor = 0;
uint8_t VFXOA::flags = 1;
uint8_t VFXOA::aborted_frame = 0;
RenderCamera* VFXOA::camera = nullptr;

// ---------------------------------------------------------------- VFX_OA

namespace {
// A missing appearance is often a damaged name in the file that names it.
std::string appearance_source;

std::string NamedBy() { return appearance_source.empty() ? std::string() : " (named by " + appearance_source + ")"; }
}  // namespace

void RendPub_SetAppearanceSource(const char* source) { appearance_source = source ? source : ""; }

// Reads only as far as the appearance object itself; the drawing data waits for Load. The ninth
// byte of the name stays NUL, so it also serves as a C string in the messages.
VFX_OA::VFX_OA(const char* id) {
    char name[9] = {};
    for (int i = 0; i < 8 && id && id[i]; ++i)
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[i])));
    IFFFile file;
    if (!OpenAppearanceFile(file, RendPub_AppearanceMDF(), name)) {
        // The assertion names no file: the line before it does. A folder that
        // is not there is the setting's fault, told with its key.
        const char* folder = RendPub_AppearancePath();
        std::string noFolder;
        if (!folder[0])
            noFolder = std::string(" (") + RendPub_AppearancePathSource() + " is empty)";
        else if (!host::IsDirectory(folder))
            noFolder = std::string(" (the folder ") + folder + ", named by " + RendPub_AppearancePathSource() +
                       ", does not exist)";
        const std::string path = AppearanceFilePath(name);
        std::fprintf(EngineErrorStream(),
                     "\nAppearance %s%s: the appearance MDF has no chunk of it and %s cannot be read (%s)%s\n", name,
                     NamedBy().c_str(), path.c_str(), FileTrouble(path.c_str()).c_str(), noFolder.c_str());
        Fail("iff.open(appspec) != NULL", __LINE__);
    }
    file.FirstChunk();
    appearance = CreateAppearance(file, name);
    file.Close();
    if (!appearance) {
        // Named as the missing one is: the file (or the MDF chunk) is there
        // but holds no appearance.
        MDF* mdf = RendPub_AppearanceMDF();
        // A chunk in the MDF means the data came from there, so the state of a loose file is asked
        // for only when there is no chunk.
        const bool chunk = mdf && mdf->ChunkSize(name) > 0;
        const std::string where = chunk ? std::string("its chunk in ") + mdf->Name() : AppearanceFilePath(name);
        const std::string what = chunk ? std::string() : " (" + FileTrouble(where.c_str()) + ")";
        std::fprintf(EngineErrorStream(), "\nAppearance %s%s: %s is empty or damaged (no appearance form in it)%s\n",
                     name, NamedBy().c_str(), where.c_str(), what.c_str());
        Fail("appearance != NULL", __LINE__);
    }
    flags = 0;
    // Negative means never used, which Age turns into the greatest age.
    last_used = -1;
    ++VFXOA::record_count;
}

VFX_OA::~VFX_OA() {
    flags &= static_cast<uint8_t>(~kInUse);
    if (appearance) {
        if (!IsPinned()) appearance->Unload();
        delete appearance;
        appearance = nullptr;
    }
    last_used = -2;
    --VFXOA::record_count;
}

// Loading counts as use: data loaded in this frame has age 0, and a Purge(1) in the same frame
// leaves it alone.
int VFX_OA::Load() {
    Name9 n(appearance);
    render_system.Log("VFX_OA::Load %s", n.text);
    if (!appearance->IsLoaded() && appearance->Load(RendPub_AppearanceMDF()) != 0)
        render_system.Log("    VFX_OA::Load failed");
    last_used = static_cast<int32_t>(render_system.frame_number);
    return appearance->IsLoaded() ? 0 : 1;
}

int VFX_OA::Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t drawWord) {
    // Needed although ObjectsPreRender loads too: UpdateLevel may have switched the reference to
    // another record since then, and children are not loaded there.
    if (!appearance->IsLoaded()) Load();
    if (!appearance->IsLoaded()) return 1;
    appearance->Draw(view, matrix, position, drawWord);
    last_used = static_cast<int32_t>(render_system.frame_number);
    return 0;
}

int64_t VFX_OA::Age() const {
    // With frame_number 120 and last_used 115 the age is 5; a record never loaded or drawn passes
    // every age limit.
    if (last_used < 0) return INT64_MAX;
    return static_cast<int64_t>(render_system.frame_number) - static_cast<uint32_t>(last_used);
}

// ---------------------------------------------------------------- VFXOA

void VFXOA::Init(const char* iniFile) {
    lod_count = GetPrivateProfileInt("VFXOASystem", "NumLODs", 1, iniFile);
    // The level table has room for two-digit keys only.
    if (lod_count < 1) lod_count = 1;
    if (lod_count > kMaxLODs) lod_count = kMaxLODs;
    // NumLODs=3 reads EndDepth00 and EndDepth01. A missing key gives 0, a band that any depth from
    // 0 up has already left.
    for (int32_t i = 0; i + 1 < lod_count; ++i) {
        char key[24];
        std::snprintf(key, sizeof key, "EndDepth%02d", static_cast<int>(i));
        lod_depths[i] = GetPrivateProfileInt("VFXOASystem", key, 0, iniFile);
    }
    const int32_t shadows = GetPrivateProfileInt("VFXOASystem", "UseShadows", 1, iniFile) ? 1 : 0;
    // Replaces bit 0 only and keeps the other bits.
    flags = static_cast<uint8_t>((flags & ~1) | shadows);
    Shadow::enabled = static_cast<uint8_t>(shadows);
    // Init may run again; a second registration would purge twice per call.
    for (int32_t i = 0; i < render_system.purge_count; ++i)
        if (render_system.purges[i] == PurgeAtAge1) return;
    render_system.AddPurgeCallback(PurgeAtAge1);
}

VFX_OA* VFXOA::Find(const char* id) {
    // Zero-filled to the full 8 bytes because memcmp compares all of them: a shorter ID matches
    // only a name padded with NULs.
    char key[8] = {};
    // Records are named in upper case, as the constructor stores them.
    for (int i = 0; i < 8 && id && id[i]; ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[i])));
    for (VFX_OA* r = records; r; r = r->next)
        if (std::memcmp(r->appearance->name, key, 8) == 0) return r;
    return nullptr;
}

VFX_OA* VFXOA::FindOrCreate(const char* id) {
    if (VFX_OA* r = Find(id)) return r;
    auto* r = new VFX_OA(id);
    r->next = records;
    records = r;
    return r;
}

// Walks the links rather than the nodes, so that the head needs no special case. No reference may
// still point at the record.
void VFXOA::Delete(VFX_OA* record) {
    VFX_OA** link = &records;
    while (*link && *link != record) link = &(*link)->next;
    if (!*link) Fail("dead_node != NULL", __LINE__);
    *link = record->next;
    delete record;
}

void VFXOA::Purge(int32_t age) {
    Dump();
    for (VFX_OA* r = records; r;) {
        // Delete frees r, so its successor is read first.
        VFX_OA* following = r->next;
        // Age 1 spares what was loaded or drawn in the current frame. Above that limit, a record
        // some reference still holds loses only its data, which the next Draw loads again; one
        // nobody holds goes altogether.
        if (!r->IsPinned() && r->Age() >= age) {
            Name9 n(r->appearance);
            if (!r->appearance->IsBusy()) {
                render_system.Log("VFXOA::Purge() -- Deleting %s", n.text);
                Delete(r);
            } else if (r->appearance->IsLoaded()) {
                render_system.Log("VFXOA::Purge() -- Freeing %s", n.text);
                r->appearance->Unload();
            }
        }
        r = following;
    }
    Dump();
}

void VFXOA::Dump() {
    if (!render_system.logging) return;
    render_system.Log("Loaded VFX_OAs:");
    render_system.Log("---------------");
    for (VFX_OA* r = records; r; r = r->next) {
        if (!r->appearance->IsLoaded()) continue;
        Name9 n(r->appearance);
        const int64_t age = r->Age();
        // INT64_MAX does not fit the %d, so it is logged as -1.
        render_system.Log("%s %d %d %d", n.text, age == INT64_MAX ? -1 : static_cast<int>(age), r->IsPinned(),
                          r->InUse());
    }
}

void VFXOA::PinUnused(int32_t flag) {
    for (VFX_OA* r = records; r; r = r->next) {
        // A record in the middle of being drawn keeps its pin as it is; DrawFrontToBack sets and
        // clears that mark.
        if (r->InUse()) continue;
        r->flags = static_cast<uint8_t>((r->flags & ~VFX_OA::kPinned) | (flag & 1));
    }
}

void VFXOA::AddReference(VFX_OA_Ref* reference) {
    reference->next = references;
    references = reference;
    ++reference_count;
}

void VFXOA::RemoveReference(VFX_OA_Ref* reference) {
    VFX_OA_Ref** link = &references;
    while (*link && *link != reference) link = &(*link)->next;
    if (!*link) Fail("dead_node != NULL", __LINE__);
    *link = reference->next;
    --reference_count;
}

bool VFXOA::WithinReach(const RenderCamera& cam, const FixVector& point) {
    // The cone test's distance without the height: the height's square only
    // adds to it, so a point beyond the far distance here (by a margin far
    // above any rounding of the sums) fails that test whatever its height.
    const double dx = static_cast<double>(point.x) - cam.position.x;
    const double dy = static_cast<double>(point.y) - cam.position.y;
    const double far = cam.far_clip;
    return !(far * far * (1 + 1e-6) < dx * dx + dy * dy);
}

bool VFXOA::InCone(const RenderCamera& cam, const FixVector& point, uint32_t radius) {
    const double dx = static_cast<double>(point.x) - cam.position.x;
    const double dy = static_cast<double>(point.y) - cam.position.y;
    const double dz = static_cast<double>(point.z) - cam.position.z;
    const double s = dx * dx + dy * dy + dz * dz;
    // With the camera exactly at the point all sums are 0 and the cosine below would be 0/0, which
    // compares false.
    if (s == 0) return true;
    const double far = cam.far_clip;
    // Measured to the centre: a sphere centred beyond the far distance fails even if its near edge
    // is closer.
    if (far * far < s) return false;
    // The matrix rows are scaled by 4096, so the radius is scaled alike; the factor then cancels
    // in the final ratio.
    const double r = static_cast<double>(radius) * 4096.0;
    double d[3];
    for (int i = 0; i < 3; ++i) {
        const FixVector& m = cam.matrix.row[i];
        d[i] = m.x * dx + m.y * dy + m.z * dz;
    }
    // Moves the point sideways towards the view axis by up to the radius, on each side axis. An
    // offset of 500 with radius 200 becomes 300; an offset of 50 stays 50, as 150 would be farther
    // out.
    const double l0 = std::fmin(std::fabs(d[0]), std::fabs(std::fabs(d[0]) - r));
    const double l2 = std::fmin(std::fabs(d[2]), std::fabs(std::fabs(d[2]) - r));
    // Row 1 is the depth axis, so this is the cosine of the angle off the axis. A larger cosine is
    // a smaller angle, and cone_cosine belongs to the window corner farthest from the centre.
    return std::fabs(d[1]) / std::sqrt(l0 * l0 + d[1] * d[1] + l2 * l2) > cam.cone_cosine;
}

// ---------------------------------------------------------------- VFX_OA_Ref

VFX_OA_Ref::VFX_OA_Ref() {
    shadow.SetOwner(this);
    // Listed before Init has given it a record. The flags are still 0 then, and ObjectsPreRender
    // skips a reference that is not visible before it touches oa.
    VFXOA::AddReference(this);
}

void VFX_OA_Ref::Init(const char* id, const FixVector& where, const FixMatrix& orientation, int32_t levels) {
    char copy[9] = {};
    size_t length = 0;
    if (id) length = std::strlen(id);
    if (length != 8) error_reporter.ReportText("Object ID must be 8 chars");
    for (size_t i = 0; i < 8 && i < length; ++i) copy[i] = id[i];
    if (levels < 1) levels = 1;
    if (levels > 10) levels = 10;   // one digit names the level
    // With 3 levels, TREE0010 becomes TREE0012: digits count from 0.
    copy[7] = static_cast<char>('0' + levels - 1);
    position = where;
    matrix = orientation;
    oa = VFXOA::FindOrCreate(copy);
    if (!oa) Fail("actual_oa != NULL", __LINE__);
    oa->appearance->AddRef();
    // Matches no real level, so the first UpdateLevel goes through SetLevel.
    level = -1;
    flags = kVisible | kCastsShadow;
    level_count = levels;
}

VFX_OA_Ref::~VFX_OA_Ref() {
    // Null when Init was never called.
    if (oa) {
        oa->appearance->Release();
        // The last user takes an unpinned record with it. Records of levels this reference used
        // earlier are not looked at here; Purge collects them.
        if (!oa->appearance->IsBusy() && !oa->IsPinned()) VFXOA::Delete(oa);
        oa = nullptr;
    }
    VFXOA::RemoveReference(this);
    flags &= static_cast<uint8_t>(~kVisible);
    level = -2;
    // A child destroyed while attached must not stay in its parent's list.
    if (parent) parent->Detach(this);
    // The children are not owned and live on. Clearing their parent pointer keeps their own
    // destructors from calling Detach on this object after it is gone.
    while (children) {
        ChildNode* n = children;
        children = n->next;
        n->child->parent = nullptr;
        std::free(n);
    }
    child_count = 0;
}

int VFX_OA_Ref::Attach(VFX_OA_Ref* child) {
    if (!child || child == this || (flags & kAttached) || (child->flags & kAttached)) return 1;
    auto* n = static_cast<ChildNode*>(std::malloc(sizeof(ChildNode)));
    if (!n) return 1;
    n->child = child;
    n->next = children;
    children = n;
    ++child_count;
    // kAttached keeps ObjectsPreRender from listing the child by itself, as the parent draws it;
    // without kCastsShadow it is passed over for shadows too.
    child->flags = static_cast<uint8_t>((child->flags | kAttached) & ~kCastsShadow);
    child->parent = this;
    return 0;
}

int VFX_OA_Ref::Detach(VFX_OA_Ref* child) {
    for (ChildNode** link = &children; *link; link = &(*link)->next) {
        if ((*link)->child != child) continue;
        ChildNode* n = *link;
        *link = n->next;
        std::free(n);
        --child_count;
        child->flags &= static_cast<uint8_t>(~kAttached);
        child->parent = nullptr;
        return 0;
    }
    return 1;
}

void VFX_OA_Ref::SetLevel(int32_t newLevel) {
    char id[9];
    // The name is copied first because it belongs to the record about to be let go.
    std::memcpy(id, oa->appearance->name, 8);
    id[8] = '\0';
    id[7] = static_cast<char>('0' + newLevel);
    // The old record stays in the list even when nobody else holds it, ready for a switch back
    // until Purge removes it.
    oa->appearance->Release();
    level = newLevel;
    oa = VFXOA::FindOrCreate(id);
    oa->appearance->AddRef();
    shadow.MarkForRecalc();
}

void VFX_OA_Ref::UpdateLevel() {
    int32_t band = 0;
    while (band < VFXOA::lod_count - 1 && camera_position.y >= VFXOA::lod_depths[band]) ++band;
    // Lines the bands up at the far end, so the last band gives the last level. With 4 bands and 2
    // levels, bands 0 to 3 give -2, -1, 0 and 1, and the floor of 0 lifts the first two to 0.
    int32_t l = band - VFXOA::lod_count + level_count;
    if (l < VFXOA::level_floor) l = VFXOA::level_floor;
    // Comes after the floor, so a floor above the object's last level cannot select a level it
    // does not have.
    if (l > level_count - 1) l = level_count - 1;
    if (l != level) SetLevel(l);
    for (ChildNode* n = children; n; n = n->next) n->child->UpdateLevel();
}

void VFX_OA_Ref::DrawFrontToBack(RenderCamera* cam) {
    // Both pools start afresh for each listed object: whatever the draws take from them has to be
    // finished with by the DrawList below.
    frame_arena.Reset();
    ItemVertexPoolReset();
    // Has to precede the marking, since it may replace oa; otherwise the mark would land on a
    // record that is not drawn.
    UpdateLevel();
    SetObjectColourTable(HazeTableFor(depthKey));
    oa->flags |= VFX_OA::kInUse;
    // Too late to restart the frame; the flag makes PostRender purge, so that more memory is free
    // for the next one.
    if (oa->Draw(render_view, matrix, position, draw_word)) cam->abort = 1;
    for (ChildNode* n = children; n; n = n->next) {
        VFX_OA_Ref* c = n->child;
        if (!(c->flags & kVisible)) continue;
        SetObjectColourTable(HazeTableFor(c->depthKey));
        c->oa->flags |= VFX_OA::kInUse;
        if (c->oa->Draw(render_view, c->matrix, c->position, c->draw_word)) cam->abort = 1;
    }
    // One call after the parent and all its visible children have been handed to the view.
    render_view.DrawList(&draw_target);
    oa->flags &= static_cast<uint8_t>(~VFX_OA::kInUse);
    for (ChildNode* n = children; n; n = n->next) n->child->oa->flags &= static_cast<uint8_t>(~VFX_OA::kInUse);
}

void VFX_OA_Ref::FreeAllObjects() {
    VFXOA::Dump();
    for (VFX_OA* r = VFXOA::records; r; r = r->next) {
        if (!r->appearance->IsLoaded()) continue;
        if (!r->IsPinned()) r->appearance->Unload();
        Name9 n(r->appearance);
        render_system.Log("VFX_OA_Ref::FreeAllObjects() -- Freeing %s", n.text);
    }
    VFXOA::Dump();
}

void VFX_OA_Ref::PostRender(RenderCamera* cam) {
    // Without a heap the figure is the largest possible, so the low-heap test cannot fire. It is
    // read once, before any purge, whereas the standard memory is asked for anew before each test.
    const int32_t heapFree = render_system.heap ? render_system.heap->FreeBytes() : INT32_MAX;
    render_system.Log("VFX_OA_Ref::PostRender() -- main heap: %u, texture heap: %d", render_system.GetFreeMemory(),
                      heapFree);
    // Render clears the flag after its pre callbacks, so one found here was raised later, as by a
    // draw whose data would not load.
    if (cam->abort) {
        render_system.Log("VFX_OA_Ref::PostRender() -- Aborted frame, purging at 1");
        VFXOA::Purge(1);
        VFXOA::aborted_frame = 1;
    }
    // With 150000 bytes free this purges at 5; only if less than 50000 are free afterwards does
    // the harsher purge follow.
    if (render_system.GetFreeMemory() < kStdMemLow) {
        render_system.Log("VFX_OA_Ref::PostRender() -- Std mem moderately low, purging at 5");
        VFXOA::Purge(5);
    }
    if (render_system.GetFreeMemory() < kStdMemVeryLow) {
        render_system.Log("VFX_OA_Ref::PostRender() -- Std mem very low, purging at 1");
        VFXOA::Purge(1);
    }
    if (heapFree < kHeapLow) {
        render_system.Log("VFX_OA_Ref::PostRender() -- Heap:: mem low, purging at 1");
        VFXOA::Purge(1);
    }
}

// ---------------------------------------------------------------- the camera's objects system

void ObjectSystemInit(const char* iniFile) {
    VFXOA::Init(iniFile);
    Shadow::Configure(iniFile);
}

void SharedAppearancesFreeUnused() {
    // Takes the pins off first, because FreeAllObjects passes over pinned records.
    // RenderCamera::Render calls this after a second abort, and the draws then load what they need
    // one by one.
    VFXOA::PinUnused(0);
    VFX_OA_Ref::FreeAllObjects();
}

void ObjectsPreRender(RenderCamera* cam) {
    VFXOA::camera = cam;
    RenderViewFromCamera(render_view, *cam, &draw_target);
    Appearance::current_near_clip = cam->near_clip;
    for (VFX_OA_Ref* r = VFXOA::references; r; r = r->next) {
        if (!(r->flags & VFX_OA_Ref::kVisible)) continue;
        const uint32_t radius = r->oa->appearance->radius;
        if (VFXOA::InCone(*cam, r->position, radius)) {
            // Safe in 32 bits only after InCone, which has limited each difference to the far
            // distance.
            const FixVector d{r->position.x - cam->position.x, r->position.y - cam->position.y,
                              r->position.z - cam->position.z};
            FixMatMulVec(&render_view.matrix, &r->camera_position, &d);
            r->draw_word = r->camera_position.y;
            // Stands for the near edge of the object, not its centre: depth 10000, bias 0 and
            // radius 300 give 9188. The camera draws list1 from the largest key down.
            r->depthKey = Saturate(static_cast<int64_t>(r->camera_position.y) + r->depthBias -
                                   static_cast<int64_t>(radius) - 512);
            if (!(r->flags & VFX_OA_Ref::kAttached)) {
                // Loading now rather than at the draw lets a failure abort the frame while Render
                // can still compact the heap and run this pass again.
                if (!r->oa->appearance->IsLoaded()) r->oa->Load();
                if (!r->oa->appearance->IsLoaded()) cam->abort = 1;
                // Added even when the load failed: after a first abort Render empties the list,
                // and after a second it draws it anyway, with Draw trying the load once more.
                cam->list1.Add(r);
            }
        }
        // Separate from the test above, because an object out of view can throw a shadow into it.
        if ((VFXOA::flags & 1) && (r->flags & VFX_OA_Ref::kCastsShadow)) {
            if (VFXOA::WithinReach(*cam, r->position)) {
                // The shadow lies on the terrain, so the cone is tried at ground height below the
                // object, not at the object itself.
                const FixVector ground{r->position.x, r->position.y, TMap::GetHeight(r->position.x, r->position.y)};
                if (VFXOA::InCone(*cam, ground, radius)) r->shadow.AddToCamera(cam);
            } else {
                SetFieldLevelAsHeightWould(r->position);
            }
        }
    }
}

void ObjectsPostRender(RenderCamera* cam) { VFX_OA_Ref::PostRender(cam); }
