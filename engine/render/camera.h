// Render objects, the cameras' depth lists and the cameras. A camera draws
// nothing by itself: the engine's systems register pre- and post-render
// callbacks with it, the pre-render callbacks put render objects into its
// lists, and the camera sorts the lists far first and draws them in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/vecmath.h"

class RenderCamera;

class RenderObject {
public:
    RenderObject() = default;
    virtual ~RenderObject() = default;
    virtual void DrawFrontToBack(RenderCamera* camera);
    virtual void DrawBackToFront(RenderCamera* camera);

    int32_t depthKey = 0;       // larger is farther
    int32_t depthBias = 0;
    const uint8_t* colourTable = nullptr;
    // Set by an object whose draw does all its float arithmetic rounded
    // toward zero and nothing else with floats: the camera's draw loop may
    // leave that rounding set from one such draw to the next.
    bool keeps_toward_zero = false;
};

struct VisObjectNode {
    RenderObject* object;
    VisObjectNode* next;
    int32_t key;   // the object's depth key when it was added: what the sort reads
};

class VisObjectList {
public:
    VisObjectList() = default;
    virtual ~VisObjectList();
    VisObjectList(const VisObjectList&) = delete;
    VisObjectList& operator=(const VisObjectList&) = delete;

    int Add(RenderObject* object);
    // 0 when removed, 1 when the object was not in the list.
    int Remove(RenderObject* object);
    void Clear();
    // Far first by bucket sort: keys closer than 1024 keep their list order.
    void SortDescending();
    // Near first, buckets of 512.
    void SortAscending();

    uint32_t count = 0;
    VisObjectNode* head = nullptr;
    int32_t min_key = INT32_MAX;
    int32_t max_key = INT32_MIN;

private:
    template <bool Descending>
    void BucketSort(int64_t width);

    // The nodes come from blocks kept from frame to frame and are taken in
    // address order: an Add stores into the next one without first loading
    // a free list's link, and a Clear hands them all back without walking
    // the list. A removed node stays taken until the Clear.
    static constexpr size_t kNodesPerBlock = 256;
    std::vector<VisObjectNode*> blocks_;
    size_t block_ = 0;   // the block next_node_ lies in, while there is one
    VisObjectNode* next_node_ = nullptr;
    VisObjectNode* block_end_ = nullptr;
    VisObjectNode* NextBlock();
    void KeepAddedOrder(VisObjectNode* node);

    // The nodes in the order they were added, while the list holds them in
    // that order (each Add puts its node at the head): the sort reads the
    // keys from here instead of walking the list node by node. An Add writes
    // its node here while the count fits `added_room_` (0 once the list
    // leaves that order), else through KeepAddedOrder.
    std::vector<VisObjectNode*> added_;
    uint32_t added_room_ = 0;
    bool in_add_order_ = true;
    // The sort's working arrays, kept from frame to frame.
    std::vector<VisObjectNode*> nodes_, sorted_nodes_;
    std::vector<int32_t> keys_;
    std::vector<uint64_t> ways_, sorted_ways_;
};

using CameraCallback = void (*)(RenderCamera* camera);

struct CameraCallbacks {
    CameraCallback pre;
    CameraCallback post;
    CameraCallbacks* next;
};

// The game's record for a new camera.
struct CameraBlock {
    int32_t word0, word1;
    int32_t buffer_x0, buffer_y0, buffer_x1, buffer_y1;
    int32_t row_pitch;
    uint8_t* pixels;
    int32_t near_clip, far_clip;
    int32_t focal_shift;
    int32_t centre_x, centre_y;
    int32_t unused;
    int32_t window_x0, window_y0, window_x1, window_y1;
    int32_t position_x, position_y, position_z;
    int32_t matrix[9];   // 20.12, rows
};

// A point projected by a camera: screen x, y in 1/256 pixel, and its depth.
struct ProjectedPoint {
    int32_t x, y, depth;
};

// Time spent in the engine's parts during the last render; nothing reads them.
struct RenderTimes {
    uint64_t sky, terrain, total;
};
extern RenderTimes render_times;

class RenderCamera {
public:
    RenderCamera() = default;
    explicit RenderCamera(const CameraBlock& block);
    virtual ~RenderCamera();
    RenderCamera(const RenderCamera&) = delete;
    RenderCamera& operator=(const RenderCamera&) = delete;

    void Setup(const CameraBlock& block);
    void AddCallbacks(CameraCallback pre, CameraCallback post);
    // One frame: pre-render (newest registration first), the abort retry, the
    // sort and draw of both lists, post-render and the heap compaction.
    void Render();
    void SetOrientation(Angle16 rz, Angle16 rx, Angle16 ry);
    void RotateZ(Angle16 a);
    void RotateX(Angle16 a);
    void RotateY(Angle16 a);
    void SetMatrix(const int32_t* nine);
    void ComputeCone();
    ProjectedPoint Project(const FixVector& p) const;
    ProjectedPoint ToCameraSpace(const FixVector& p) const;
    void SetWindow(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    uint32_t frame = 0;
    int32_t clock = 0, step = 0;   // 1/256 s
    uint8_t abort = 0;
    FixVector position{};
    FixMatrix matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}};   // 20.12
    int32_t focal_shift = 8;
    int32_t centre_x = 0, centre_y = 0, centre_z = 0;
    int32_t near_clip = 0, far_clip = 0;
    double cone_cosine = 0;
    int32_t buffer_width = 0, buffer_height = 0, row_pitch = 0;
    uint8_t* pixels = nullptr;
    int32_t window_x0 = 0, window_y0 = 0, window_x1 = 0, window_y1 = 0, window_width = 0, window_height = 0;
    VisObjectList list1, list2;
    int32_t near_clip_625 = 0, far_clip_625 = 0;
    int32_t word1 = 0, word0 = 0;
    uint8_t textures = 1;
    uint8_t flat_colour = 0;
    CameraCallbacks* callbacks = nullptr;

private:
    void RunPre();
    void RunPost();
    void DrawLists();
    void DrawListsProfiled();
};
