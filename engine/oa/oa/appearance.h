// Object appearances: the look of one kind of object, shared by every object
// with the same 8-character ID and loaded when it is about to be drawn. A
// MeshAppearance is one object model (FORM SPLY); a MultiAppearance holds up
// to four models as levels of detail (FORM MPLY), chosen by the object's
// depth.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/vecmath.h"
#include "engine/oa/oa/model.h"

class IFFFile;
class MDF;
class RenderView;

class Appearance {
public:
    enum : uint8_t { kLoaded = 0x01, kHeld = 0x02 };

    explicit Appearance(const char* id);
    virtual ~Appearance() = default;
    Appearance(const Appearance&) = delete;
    Appearance& operator=(const Appearance&) = delete;

    virtual int Query() { return 0; }
    // Reads the data of the appearance's form (the reader stands in it);
    // 0 on success.
    virtual int LoadData(IFFFile& file) = 0;
    // The header of the form: the EXTE radius and extent byte. 0 when the
    // header is usable.
    virtual int ReadHeader(IFFFile& file);
    virtual void UnloadData() {}
    // Whether the sphere of the appearance around `point` can show in the
    // view: within its depth range, beyond the near clip and inside its
    // view cone. `distance` gets the viewer-to-point length.
    virtual int IsVisible(const RenderView& view, const FixVector& point, int32_t* distance) const;
    // Queues the items of the appearance for the object at `position` with
    // `matrix`, whose camera depth is `depth`.
    virtual void Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t depth) = 0;

    void AddRef() { ++refcount; }
    void Release() { --refcount; }
    int IsBusy() const { return (flags & kHeld) || refcount != 0 ? 1 : 0; }
    int IsLoaded() const { return flags & kLoaded; }
    // Opens the appearance's form (its chunk in the appearance MDF, else
    // <appearance path>\<name>.iff), loads the data and closes it; 0 on
    // success. A file not below the free-memory figure is not loaded.
    int Load(MDF* mdf);
    // Loads from a reader standing at the appearance's FORM.
    int LoadFrom(IFFFile& file);
    void Unload();

    // The near clip of the camera of the last objects' pre-render pass.
    static int32_t current_near_clip;

    int32_t refcount = 0;
    uint32_t radius = 0;
    uint8_t extent = 0;
    uint8_t flags = 0;
    char name[8] = {};
};

class MeshAppearance : public Appearance {
public:
    explicit MeshAppearance(const char* id) : Appearance(id) {}
    ~MeshAppearance() override { model.Unload(); }

    int LoadData(IFFFile& file) override;
    void UnloadData() override { model.Unload(); }
    void Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t depth) override;

    Model model;
};

class MultiAppearance : public Appearance {
public:
    static constexpr int kMaxLevels = 4;

    explicit MultiAppearance(const char* id) : Appearance(id) {}
    ~MultiAppearance() override;

    // EXTE, DLVL and one FORM SPLY per level right behind DLVL. A DLVL whose
    // size is not a multiple of 4, or a level that is not a FORM SPLY, fails
    // the header (no levels); more than four levels end the program (fatal
    // exit 200).
    int ReadHeader(IFFFile& file) override;
    int LoadData(IFFFile& file) override;
    void UnloadData() override;
    void Draw(const RenderView& view, const FixMatrix& matrix, const FixVector& position, int32_t depth) override;
    // The level drawn at a camera depth: the first whose limit the depth does
    // not exceed.
    int LevelForDepth(int32_t depth) const;

    MeshAppearance* levels[kMaxLevels] = {};
    int32_t distances[kMaxLevels - 1] = {};
    uint8_t level_count = 0;

private:
    void DropLevels();
};

// Opens the form of appearance `id`: its chunk in the appearance MDF when
// there is one, else <appearance path>\<id>.iff. False when neither opens.
bool OpenAppearanceFile(IFFFile& file, MDF* mdf, const char* id);
// The file an appearance is read from when the MDF holds no chunk of it.
std::string AppearanceFilePath(const char* id);

// The appearance a form holds (SPLY or MPLY) with its header read; the reader
// stands at the FORM. Null for another form or a header that fails.
Appearance* CreateAppearance(IFFFile& file, const char* id);
