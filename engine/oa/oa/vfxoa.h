// Shared appearances and per-object references. One VFX_OA per 8-character
// object ID owns the Appearance that every object of that ID draws; each
// world object is a VFX_OA_Ref with its own position, orientation, flags,
// shadow and attached children. Appearance data is loaded the first time an
// object that uses it is about to be drawn and dropped again by age when
// memory runs short.
#pragma once

#include <cstdint>

#include "engine/math/vecmath.h"
#include "engine/render/camera.h"
#include "engine/shadow/shadow.h"

class Appearance;
class RenderView;

struct VFX_OA {
    enum : uint8_t { kPinned = 0x01, kInUse = 0x02 };

    // Creates the appearance of the ID (its first 8 characters, upper case)
    // from the appearance MDF, else <appearance path>\<ID>.iff, and reads its
    // header. A missing file or a form that is no appearance ends the program.
    explicit VFX_OA(const char* id);
    virtual ~VFX_OA();
    VFX_OA(const VFX_OA&) = delete;
    VFX_OA& operator=(const VFX_OA&) = delete;

    // Loads the appearance data when it is not loaded; 0 when loaded.
    int Load();
    // 0 drawn, 1 the data could not be loaded.
    int Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t drawWord);
    // Frames since it was last drawn or loaded; a record never drawn is
    // older than any age.
    int64_t Age() const;
    int IsPinned() const { return flags & kPinned; }
    int InUse() const { return flags & kInUse ? 1 : 0; }

    Appearance* appearance = nullptr;
    int32_t last_used = -1;
    uint8_t flags = 0;
    VFX_OA* next = nullptr;
};

struct VFX_OA_Ref : RenderObject {
    enum : uint8_t { kVisible = 0x01, kAttached = 0x02, kCastsShadow = 0x04 };

    struct ChildNode {
        VFX_OA_Ref* child;
        ChildNode* next;
    };

    VFX_OA_Ref();
    ~VFX_OA_Ref() override;
    VFX_OA_Ref(const VFX_OA_Ref&) = delete;
    VFX_OA_Ref& operator=(const VFX_OA_Ref&) = delete;

    // The ID must have 8 characters; the shared record is that of the ID
    // with its 8th character set to the top level ('0' + levels - 1). The
    // caller's string is not written.
    virtual void Init(const char* id, const FixVector& where, const FixMatrix& orientation, int32_t levels);
    void DrawFrontToBack(RenderCamera* camera) override;
    // Level-of-detail choice from the camera depth, for the reference and its
    // children.
    void UpdateLevel();
    // 0 attached, 1 refused (the parent is attached itself, or the child is).
    int Attach(VFX_OA_Ref* child);
    // 0 detached, 1 not a child of this reference.
    int Detach(VFX_OA_Ref* child);
    // Switches the shared record to the ID of `level` (the present name with
    // its 8th character '0' + level).
    void SetLevel(int32_t newLevel);

    // Unloads the data of every unpinned shared record; the records and
    // every reference stay.
    static void FreeAllObjects();
    static void PostRender(RenderCamera* camera);

    VFX_OA* oa = nullptr;
    Shadow shadow;
    uint8_t flags = 0;
    int32_t level_count = 1;
    int32_t level = -1;
    FixVector position{};
    FixMatrix matrix = kFixIdentity;
    // Handed to the appearance's draw: the camera depth of this frame, by
    // which a multi-level appearance picks its level.
    int32_t draw_word = 0;
    int32_t child_count = 0;
    ChildNode* children = nullptr;
    VFX_OA_Ref* parent = nullptr;
    FixVector camera_position{};
    VFX_OA_Ref* next = nullptr;
};

// The object system: every shared record and every reference, the level
// table and the switches.
struct VFXOA {
    static constexpr int32_t kMaxLODs = 100;

    // [VFXOASystem] NumLODs, EndDepthNN and UseShadows; registers the age-1
    // purge with the render system.
    static void Init(const char* iniFile);
    static VFX_OA* FindOrCreate(const char* id);
    static VFX_OA* Find(const char* id);
    // Deletes unpinned records at least `age` frames old that no reference
    // uses, and unloads the data of those still used.
    static void Purge(int32_t age);
    static void Dump();
    static void PinUnused(int32_t flag);
    // Takes a record out of the list and deletes it.
    static void Delete(VFX_OA* record);
    static void AddReference(VFX_OA_Ref* reference);
    static void RemoveReference(VFX_OA_Ref* reference);
    // Whether a sphere at `point` can show in the camera (double precision).
    static bool InCone(const RenderCamera& camera, const FixVector& point, uint32_t radius);
    // False where InCone fails for the point whatever its height.
    static bool WithinReach(const RenderCamera& camera, const FixVector& point);

    static VFX_OA* records;
    static int32_t record_count;
    static VFX_OA_Ref* references;
    static int32_t reference_count;
    static int32_t lod_count;
    static int32_t lod_depths[kMaxLODs - 1];
    static int32_t level_floor;
    static uint8_t flags;   // bit 0 shadows on
    static uint8_t aborted_frame;
    static RenderCamera* camera;
};
