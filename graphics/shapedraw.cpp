/*
 * Decodes run-length shape records and draws them into panes, either straight or scaled and
 * rotated, and also measures their opaque extent and tests points against them. ShapeRecordGet
 * vets a record before WalkRow decodes its rows; rows carry no length, so they must be walked in
 * order from the top. A transformed draw first paints the shape upright into the caller's buffer,
 * then maps the four corners and fills the quadrilateral row by row from that buffer. Remapped
 * draws read the shared ShapeRemapTable at the moment a pixel is painted.
 */
#include "graphics/shapedraw.h"

#include <algorithm>
#include <cstring>

#include "graphics/fill.h"

// Covers a quarter turn with both ends included, so the sine of a can be read backwards as entry
// 900 - a. Entry 600, for 60 degrees, is 32768, or 0.5 in 16.16.
const int32_t CosineTenthsTable[901] = {
    65536, 65536, 65536, 65535, 65534, 65534, 65532, 65531, 65530, 65528,
    65526, 65524, 65522, 65519, 65516, 65514, 65510, 65507, 65504, 65500,
    65496, 65492, 65488, 65483, 65479, 65474, 65469, 65463, 65458, 65452,
    65446, 65440, 65434, 65427, 65421, 65414, 65407, 65399, 65392, 65384,
    65376, 65368, 65360, 65352, 65343, 65334, 65325, 65316, 65306, 65296,
    65287, 65277, 65266, 65256, 65245, 65234, 65223, 65212, 65201, 65189,
    65177, 65165, 65153, 65140, 65128, 65115, 65102, 65088, 65075, 65061,
    65048, 65033, 65019, 65005, 64990, 64975, 64960, 64945, 64930, 64914,
    64898, 64882, 64866, 64850, 64833, 64816, 64799, 64782, 64765, 64747,
    64729, 64711, 64693, 64675, 64656, 64637, 64618, 64599, 64580, 64560,
    64540, 64520, 64500, 64480, 64459, 64439, 64418, 64397, 64375, 64354,
    64332, 64310, 64288, 64266, 64243, 64220, 64197, 64174, 64151, 64128,
    64104, 64080, 64056, 64032, 64007, 63983, 63958, 63933, 63907, 63882,
    63856, 63830, 63804, 63778, 63752, 63725, 63698, 63671, 63644, 63617,
    63589, 63562, 63534, 63505, 63477, 63449, 63420, 63391, 63362, 63332,
    63303, 63273, 63243, 63213, 63183, 63152, 63122, 63091, 63060, 63029,
    62997, 62966, 62934, 62902, 62870, 62837, 62805, 62772, 62739, 62706,
    62672, 62639, 62605, 62571, 62537, 62503, 62468, 62434, 62399, 62364,
    62328, 62293, 62257, 62222, 62186, 62149, 62113, 62076, 62040, 62003,
    61966, 61928, 61891, 61853, 61815, 61777, 61739, 61700, 61662, 61623,
    61584, 61544, 61505, 61465, 61426, 61386, 61346, 61305, 61265, 61224,
    61183, 61142, 61101, 61059, 61018, 60976, 60934, 60892, 60849, 60807,
    60764, 60721, 60678, 60635, 60591, 60547, 60504, 60459, 60415, 60371,
    60326, 60281, 60236, 60191, 60146, 60100, 60055, 60009, 59963, 59917,
    59870, 59824, 59777, 59730, 59683, 59635, 59588, 59540, 59492, 59444,
    59396, 59347, 59299, 59250, 59201, 59152, 59102, 59053, 59003, 58953,
    58903, 58853, 58803, 58752, 58701, 58650, 58599, 58548, 58497, 58445,
    58393, 58341, 58289, 58236, 58184, 58131, 58078, 58025, 57972, 57918,
    57865, 57811, 57757, 57703, 57649, 57594, 57539, 57485, 57430, 57374,
    57319, 57264, 57208, 57152, 57096, 57040, 56983, 56927, 56870, 56813,
    56756, 56699, 56641, 56583, 56526, 56468, 56410, 56351, 56293, 56234,
    56175, 56116, 56057, 55998, 55938, 55879, 55819, 55759, 55699, 55638,
    55578, 55517, 55456, 55395, 55334, 55273, 55211, 55149, 55087, 55025,
    54963, 54901, 54838, 54775, 54713, 54650, 54586, 54523, 54459, 54396,
    54332, 54268, 54204, 54139, 54075, 54010, 53945, 53880, 53815, 53749,
    53684, 53618, 53552, 53486, 53420, 53354, 53287, 53221, 53154, 53087,
    53020, 52952, 52885, 52817, 52750, 52682, 52613, 52545, 52477, 52408,
    52339, 52270, 52201, 52132, 52063, 51993, 51923, 51854, 51784, 51713,
    51643, 51573, 51502, 51431, 51360, 51289, 51218, 51146, 51075, 51003,
    50931, 50859, 50787, 50714, 50642, 50569, 50496, 50423, 50350, 50277,
    50203, 50130, 50056, 49982, 49908, 49834, 49760, 49685, 49610, 49536,
    49461, 49386, 49310, 49235, 49159, 49084, 49008, 48932, 48856, 48779,
    48703, 48626, 48549, 48472, 48395, 48318, 48241, 48163, 48086, 48008,
    47930, 47852, 47774, 47695, 47617, 47538, 47459, 47380, 47301, 47222,
    47143, 47063, 46983, 46904, 46824, 46744, 46663, 46583, 46502, 46422,
    46341, 46260, 46179, 46098, 46016, 45935, 45853, 45771, 45689, 45607,
    45525, 45443, 45360, 45278, 45195, 45112, 45029, 44946, 44862, 44779,
    44695, 44612, 44528, 44444, 44360, 44275, 44191, 44107, 44022, 43937,
    43852, 43767, 43682, 43597, 43511, 43425, 43340, 43254, 43168, 43082,
    42995, 42909, 42823, 42736, 42649, 42562, 42475, 42388, 42301, 42213,
    42126, 42038, 41950, 41862, 41774, 41686, 41598, 41509, 41421, 41332,
    41243, 41154, 41065, 40976, 40887, 40797, 40708, 40618, 40528, 40438,
    40348, 40258, 40167, 40077, 39986, 39896, 39805, 39714, 39623, 39532,
    39441, 39349, 39258, 39166, 39074, 38982, 38890, 38798, 38706, 38614,
    38521, 38428, 38336, 38243, 38150, 38057, 37964, 37870, 37777, 37684,
    37590, 37496, 37402, 37308, 37214, 37120, 37026, 36931, 36837, 36742,
    36647, 36552, 36457, 36362, 36267, 36172, 36076, 35981, 35885, 35789,
    35693, 35597, 35501, 35405, 35309, 35212, 35116, 35019, 34923, 34826,
    34729, 34632, 34535, 34437, 34340, 34242, 34145, 34047, 33949, 33852,
    33754, 33655, 33557, 33459, 33361, 33262, 33163, 33065, 32966, 32867,
    32768, 32669, 32570, 32470, 32371, 32271, 32172, 32072, 31972, 31872,
    31772, 31672, 31572, 31472, 31372, 31271, 31171, 31070, 30969, 30868,
    30767, 30666, 30565, 30464, 30363, 30261, 30160, 30058, 29956, 29855,
    29753, 29651, 29549, 29447, 29344, 29242, 29140, 29037, 28935, 28832,
    28729, 28626, 28523, 28420, 28317, 28214, 28111, 28007, 27904, 27800,
    27697, 27593, 27489, 27385, 27281, 27177, 27073, 26969, 26865, 26760,
    26656, 26551, 26447, 26342, 26237, 26132, 26027, 25922, 25817, 25712,
    25607, 25502, 25396, 25291, 25185, 25080, 24974, 24868, 24762, 24656,
    24550, 24444, 24338, 24232, 24125, 24019, 23913, 23806, 23699, 23593,
    23486, 23379, 23272, 23165, 23058, 22951, 22844, 22737, 22629, 22522,
    22415, 22307, 22200, 22092, 21984, 21876, 21769, 21661, 21553, 21445,
    21336, 21228, 21120, 21012, 20903, 20795, 20686, 20578, 20469, 20360,
    20252, 20143, 20034, 19925, 19816, 19707, 19598, 19489, 19380, 19270,
    19161, 19051, 18942, 18832, 18723, 18613, 18504, 18394, 18284, 18174,
    18064, 17954, 17844, 17734, 17624, 17514, 17403, 17293, 17183, 17072,
    16962, 16851, 16741, 16630, 16520, 16409, 16298, 16187, 16076, 15966,
    15855, 15744, 15633, 15521, 15410, 15299, 15188, 15077, 14965, 14854,
    14742, 14631, 14519, 14408, 14296, 14185, 14073, 13961, 13849, 13738,
    13626, 13514, 13402, 13290, 13178, 13066, 12954, 12842, 12729, 12617,
    12505, 12393, 12280, 12168, 12055, 11943, 11831, 11718, 11605, 11493,
    11380, 11268, 11155, 11042, 10929, 10817, 10704, 10591, 10478, 10365,
    10252, 10139, 10026, 9913, 9800, 9687, 9574, 9461, 9347, 9234,
    9121, 9008, 8894, 8781, 8668, 8554, 8441, 8327, 8214, 8100,
    7987, 7873, 7760, 7646, 7533, 7419, 7305, 7192, 7078, 6964,
    6850, 6737, 6623, 6509, 6395, 6281, 6167, 6054, 5940, 5826,
    5712, 5598, 5484, 5370, 5256, 5142, 5028, 4914, 4800, 4686,
    4572, 4457, 4343, 4229, 4115, 4001, 3887, 3773, 3658, 3544,
    3430, 3316, 3201, 3087, 2973, 2859, 2744, 2630, 2516, 2401,
    2287, 2173, 2059, 1944, 1830, 1716, 1601, 1487, 1372, 1258,
    1144, 1029, 915, 801, 686, 572, 458, 343, 229, 114,
    0,
};

namespace {

// Keeps the low 32 bits, so a coordinate out of range wraps instead of being clamped: 2147483648
// becomes -2147483648.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// maxX is the last column, not the width, hence the + 1 in the row stride. Nothing is checked
// here: negative coordinates would turn into huge offsets, so callers limit the row to the clip
// rectangle first.
inline uint8_t* PixelAt(const Window* w, int64_t x, int64_t y) {
    return w->pixels + static_cast<size_t>(y) * (static_cast<size_t>(w->maxX) + 1) + static_cast<size_t>(x);
}

// Calls run(column, bytes, n, fill) for every fill or literal run of one
// row, column counting from `col`, and returns the byte after the row's end.
template <typename Run>
const uint8_t* WalkRow(const uint8_t* p, int64_t col, Run run) {
    // There is no end-of-data test; the walk relies on ShapeRecordGet having verified the codes.
    // From column 10, the bytes 1 3, 6 9, 5 a b, 0 skip to column 13, fill 13..15 with colour 9,
    // pass a and b for 16..17, then stop.
    for (uint8_t code; (code = *p++) != 0;) {
        // Must be tested before the odd case: 1 is odd too, and would pass as a literal run of
        // length 0, leaving its skip count to be read as a code.
        if (code == 1) {
            col += *p++;
        } else if (code & 1) {
            const int n = code >> 1;
            run(col, p, n, false);
            p += n;
            col += n;
        } else {
            const int n = code >> 1;
            // A fill hands over a pointer to its single colour byte, so a callback may read just
            // p[0], and the walk moves on by one byte whatever n is.
            run(col, p, n, true);
            ++p;
            col += n;
        }
    }
    return p;
}

// Finding where the next row starts takes a full decode of this one; the column is irrelevant, so
// 0 will do.
const uint8_t* SkipRow(const uint8_t* p) {
    return WalkRow(p, 0, [](int64_t, const uint8_t*, int, bool) {});
}

// Shared by the plain and remapped draws and by the scratch image of a transformed one. Results
// are decided in a fixed order: pane errors, bad shape, empty, outside.
int32_t DrawPlain(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y, bool remap) {
    ClipRect c;
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;
    ShapeRecord rec;
    if (ShapeRecordGet(&rec, table, n) != 0) return kBadShape;
    // The sums are made in 64 bits, so an x or y near the 32-bit limits cannot overflow and bring
    // a far-off shape into view.
    const int64_t left = int64_t{pane->x0} + x + rec.x0, top = int64_t{pane->y0} + y + rec.y0;
    const int64_t right = int64_t{pane->x0} + x + rec.x1, bottom = int64_t{pane->y0} + y + rec.y1;
    // Comes before the outside test because an empty record has inverted bounds, which describe no
    // rectangle.
    if (rec.empty) return kEmpty;
    if ((right < c.left) || (left > c.right) || (bottom < c.top) || (top > c.bottom)) return kOutside;
    const Window* w = pane->window;
    const uint8_t* p = rec.rows;
    for (int64_t wy = top; wy <= bottom && wy <= c.bottom; ++wy) {
        // Rows above the clip rectangle still have to be decoded to reach the visible ones; rows
        // below it are simply never read.
        if (wy < c.top) {
            p = SkipRow(p);
            continue;
        }
        uint8_t* row = PixelAt(w, 0, wy);
        p = WalkRow(p, left, [&](int64_t col, const uint8_t* src, int len, bool fill) {
            // Clips the run in window columns, while cx - col still indexes its own bytes. With a
            // run of 5 at column -2 and c.left 0, columns 0..2 take src[2..4]. A run wholly
            // outside gives from > to and paints nothing.
            const int64_t from = std::max<int64_t>(col, c.left), to = std::min<int64_t>(col + len - 1, c.right);
            for (int64_t cx = from; cx <= to; ++cx) {
                const uint8_t v = fill ? src[0] : src[cx - col];
                row[cx] = remap ? ShapeRemapTable[v] : v;
            }
        });
    }
    return 0;
}

// Ties a corner's place in the window to the image pixel it came from, so interpolating between
// two corners yields the edge and the texture position together.
struct Corner {
    int64_t x, y;  // window pixel
    int64_t u, v;  // scratch pixel
};

// One side of the quadrilateral from the top vertex to the bottom one.
struct Side {
    // Room for the top corner and the four steps the builder loop allows. The pointers refer to
    // the caller's corner array, which must outlive the side.
    const Corner* at[5];
    int count;
    // 16.16 x, u, v of the side on row y (the last segment also ends the
    // last row); false when no segment going down covers the row.
    bool At(int64_t y, int64_t bottomY, int64_t* x, int64_t* u, int64_t* v) const {
        const Corner* a = nullptr;
        const Corner* b = nullptr;
        for (int i = 0; i + 1 < count; ++i) {
            const Corner* p = at[i];
            const Corner* q = at[i + 1];
            // Flat and rising segments are passed over, which also keeps rows below above zero for
            // the divisions.
            if (q->y <= p->y || y < p->y || y > q->y) continue;
            a = p;
            b = q;
            // A row on a shared corner goes to the lower segment, except on the last row. With
            // corners at y 0, 4 and 10, row 4 first matches 0..4, then is replaced by 4..10 with k
            // = 0; row 10 stays with 4..10.
            if (y < q->y || q->y == bottomY) break;
        }
        if (!a) return false;
        const int64_t rows = b->y - a->y, k = y - a->y;
        *x = (a->x << 16) + 0x8000 + k * (((b->x - a->x) << 16) / rows);
        *u = (a->u << 16) + 0x8000 + k * (((b->u - a->u) << 16) / rows);
        *v = (a->v << 16) + 0x8000 + k * (((b->v - a->v) << 16) / rows);
        return true;
    }
};

}  // namespace

int32_t ShapeDraw(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y) {
    return DrawPlain(pane, table, n, x, y, false);
}

int32_t ShapeDrawRemapped(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y) {
    return DrawPlain(pane, table, n, x, y, true);
}

int32_t ShapeDrawTransformed(const Pane* pane, const ShapeTable* table, int32_t n, int32_t x, int32_t y,
                             uint8_t* buffer, int32_t angle, Fixed xScale, Fixed yScale, int32_t flags) {
    // The identity case bypasses the buffer, so the buffer may be null here and is left unfilled:
    // a later call with kShapeBuffered cannot count on this one having prepared it. DrawPlain's
    // result is passed on unchanged, kOutside and kEmpty included, where the path below returns 0.
    if (xScale == kFixOne && yScale == kFixOne && angle == 0)
        return DrawPlain(pane, table, n, x, y, (flags & kShapeRemapped) != 0);
    ShapeRecord rec;
    if (ShapeRecordGet(&rec, table, n) != 0) return kBadShape;
    if (!buffer) return kBadWindow;
    ClipRect c;
    // Nothing to paint, but a pane error is still reported.
    if (rec.empty) {
        const int32_t r = PaneClip(pane, &c);
        return r < 0 ? r : 0;
    }
    // Bounds lie within +/-32767, so the sizes and products stay small.
    const int32_t w = rec.x1 - rec.x0 + 1, h = rec.y1 - rec.y0 + 1;
    // The scratch window is exactly w wide, so its row stride agrees with the buffer[tv * w + tu]
    // lookup below.
    Window scratch{buffer, w - 1, h - 1, nullptr, 0};
    Pane scratchPane{&scratch, 0, 0, w - 1, h - 1};
    // Remapping happens while the buffer is filled, so with kShapeBuffered the kShapeRemapped flag
    // has no effect and the colours are those of the earlier fill. A reused buffer must come from
    // the same shape, since w and h are taken from this record.
    if (!(flags & kShapeBuffered)) {
        PaneWipe(&scratchPane, 255);
        // Offsetting by -x0, -y0 puts the corner of the bounds at scratch pixel (0, 0), whatever
        // the shape's origin.
        DrawPlain(&scratchPane, table, n, -rec.x0, -rec.y0, (flags & kShapeRemapped) != 0);
    }
    if (int32_t r = PaneClip(pane, &c); r < 0) return r;

    // The shape's origin in scratch coordinates. It is the fixed point of the transform, so after
    // x + rec.x0 is added back it lands on pane-relative x: -x0 + x + x0 = x.
    const Point centre{-rec.x0, -rec.y0};
    const Point src[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
    Corner q[4];
    for (int i = 0; i < 4; ++i) {
        const Point t = TransformPoint(&src[i], nullptr, &centre, angle, xScale, yScale);
        q[i] = Corner{int64_t{t.x} + x + rec.x0 + pane->x0, int64_t{t.y} + y + rec.y0 + pane->y0, src[i].x, src[i].y};
    }
    // Rejects the shape only when all four corners lie beyond the same edge. Corners beyond
    // different edges may still enclose visible pixels, so those cases go on to the row loop.
    bool allLeft = true, allRight = true, allAbove = true, allBelow = true;
    int64_t minY = q[0].y, maxY = q[0].y;
    for (const Corner& k : q) {
        allLeft &= k.x < c.left;
        allRight &= k.x > c.right;
        allAbove &= k.y < c.top;
        allBelow &= k.y > c.bottom;
        minY = std::min(minY, k.y);
        maxY = std::max(maxY, k.y);
    }
    if (allLeft || allRight || allAbove || allBelow || minY == maxY) return 0;

    // On a tie the last corner wins. Either would do: one side then begins with a flat segment,
    // which Side::At passes over.
    int topIndex = 0;
    for (int i = 0; i < 4; ++i)
        if (q[i].y == minY) topIndex = i;
    // The left side walks the corner list backwards, the right side forwards,
    // each until the first corner on the bottom row.
    Side sides[2];
    for (int s = 0; s < 2; ++s) {
        Side& side = sides[s];
        int i = topIndex;
        side.count = 0;
        side.at[side.count++] = &q[i];
        for (int steps = 0; steps < 4 && q[i].y != maxY; ++steps) {
            i = s == 0 ? (i + 3) % 4 : (i + 1) % 4;
            side.at[side.count++] = &q[i];
        }
    }

    // Clipping the row range here keeps PixelAt within the clip rectangle's rows; Side::At works
    // from the row number itself, so starting part way down needs no catching up.
    const Window* dw = pane->window;
    const int64_t first = std::max<int64_t>(minY, c.top), last = std::min<int64_t>(maxY, c.bottom);
    for (int64_t row = first; row <= last; ++row) {
        int64_t xa, ua, va, xb, ub, vb;
        if (!sides[0].At(row, maxY, &xa, &ua, &va) || !sides[1].At(row, maxY, &xb, &ub, &vb)) continue;
        int64_t l = xa >> 16, r = xb >> 16;
        // The texture runs from the side that lies left on this row.
        if (l > r) {
            std::swap(l, r);
            std::swap(ua, ub);
            std::swap(va, vb);
        }
        // Counts the steps between the end pixels, not the pixels, so both ends hit their own
        // texel: u from 0.5 to 9.5 over width 3 steps by 3 and takes texels 0, 3, 6, 9. A
        // one-pixel span has width 0 and must not divide.
        const int64_t width = r - l;
        const int64_t du = width ? (ub - ua) / width : 0, dv = width ? (vb - va) / width : 0;
        const int64_t from = std::max<int64_t>(l, c.left), to = std::min<int64_t>(r, c.right);
        uint8_t* out = PixelAt(dw, 0, row);
        // Advances the texture past the columns cut off at the left; without this the image would
        // slide as it crosses the clip edge.
        int64_t u = ua + (from - l) * du, v = va + (from - l) * dv;
        for (int64_t px = from; px <= to; ++px, u += du, v += dv) {
            const int64_t tu = u >> 16, tv = v >> 16;
            // Steps rounded towards zero can carry a span's far end just past
            // the image; such texels are not there to take.
            if (tu < 0 || tu >= w || tv < 0 || tv >= h) continue;
            const uint8_t texel = buffer[tv * w + tu];
            if (texel != 255) out[px] = texel;
        }
    }
    return 0;
}

// Measures the runs themselves, since the bounds in the record are only limits the rows must stay
// within. The output is cleared first, so a bad or empty shape leaves four zeros.
int32_t ShapeBounds(const ShapeTable* table, int32_t n, int32_t x, int32_t y, int32_t flags, int32_t out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    ShapeRecord rec;
    if (ShapeRecordGet(&rec, table, n) != 0) return kBadShape;
    if (rec.empty) return 0;
    int64_t left = 2147483647, top = 2147483647, right = -2147483648LL, bottom = -2147483648LL;
    const uint8_t* p = rec.rows;
    for (int64_t row = rec.y0; row <= rec.y1; ++row) {
        const int64_t wy = int64_t{y} + row;
        p = WalkRow(p, int64_t{x} + rec.x0, [&](int64_t col, const uint8_t*, int len, bool) {
            left = std::min(left, col);
            right = std::max(right, col + len - 1);
            // Rows come in ascending order, so the first row holding a run fixes top and the
            // latest one seen is bottom.
            if (top == 2147483647) top = wy;
            bottom = wy;
        });
    }
    if (flags & kShapeMirrorX) {
        // Mirroring sends column c to 2x - c, which swaps the two edges. With x = 100, the range
        // 97..110 becomes 90..103, and the origin column stays put.
        const int64_t l = 2 * int64_t{x} - right, r = 2 * int64_t{x} - left;
        left = l;
        right = r;
    }
    if (flags & kShapeMirrorY) {
        const int64_t t = 2 * int64_t{y} - bottom, b = 2 * int64_t{y} - top;
        top = t;
        bottom = b;
    }
    out[0] = Wrap32(left);
    out[1] = Wrap32(top);
    out[2] = Wrap32(right);
    out[3] = Wrap32(bottom);
    return 0;
}

// Goes through ShapeEntry first, which demands the "1.1" tag, so a table with another tag gives 0
// here although the draw functions would accept it. The point comes before the origin in the
// arguments, the reverse of ShapeHandleHitTest.
int32_t ShapeHitTest(const ShapeTable* table, int32_t n, int32_t px, int32_t py, int32_t ox, int32_t oy) {
    uint8_t* colours;
    uint8_t* record;
    ShapeEntry(&colours, &record, table, n);
    ShapeRecord rec;
    if (!record || ShapeRecordGet(&rec, table, n) != 0 || rec.empty) return 0;
    const int64_t left = int64_t{ox} + rec.x0, top = int64_t{oy} + rec.y0;
    // Besides being a quick rejection, this guarantees that py is one of the record's rows, so the
    // skipping loop below cannot run past the last one.
    if (px < left || px > int64_t{ox} + rec.x1 || py < top || py > int64_t{oy} + rec.y1) return 0;
    const uint8_t* p = rec.rows;
    for (int64_t row = top; row < py; ++row) p = SkipRow(p);
    bool hit = false;
    // WalkRow cannot be stopped early, so the result is accumulated over the whole row. Skipped
    // pixels never reach the callback, so a hole in the shape is a miss.
    WalkRow(p, left, [&](int64_t col, const uint8_t*, int len, bool) { hit |= px >= col && px < col + len; });
    return hit ? 1 : 0;
}

int32_t ShapeHandleHitTest(const ShapeHandle* handle, int32_t ox, int32_t oy, int32_t px, int32_t py) {
    if (!handle || handle->found != 1) return 0;
    return ShapeHitTest(handle->table, handle->index, px, py, ox, oy);
}

// Tests the handle's own placement point against the shape. The null check is needed here because
// the handle is read before ShapeHandleHitTest can check it.
int32_t ShapeHandleHitTestOwn(const ShapeHandle* handle, int32_t ox, int32_t oy) {
    if (!handle) return 0;
    return ShapeHandleHitTest(handle, ox, oy, handle->placeX, handle->placeY);
}

// Folds any angle into the quarter-turn table by reflection and sign. For 1200, cosine is -T[600]
// = -32768 and sine is T[300] = 56756. Either output pointer may be null.
void CosSinTenths(int32_t angle, Fixed* cosine, Fixed* sine) {
    // Into 0..3600, 3600 itself staying: what adding or subtracting whole
    // turns one at a time gives.
    int32_t a = angle;
    if (a < 0)
        a = (a % 3600 + 3600) % 3600;
    else if (a > 3600)
        a = a % 3600 == 0 ? 3600 : a % 3600;
    const int32_t* T = CosineTenthsTable;
    Fixed c, s;
    // The limits keep both indices of each branch within 0..900. Exactly 2700 falls to the last
    // branch, giving cosine T[900] = 0 and sine -T[0] = -65536.
    if (a <= 900) {
        c = T[a];
        s = T[900 - a];
    } else if (a <= 1800) {
        c = -T[1800 - a];
        s = T[a - 900];
    } else if (a < 2700) {
        c = -T[a - 1800];
        s = -T[2700 - a];
    } else {
        c = T[3600 - a];
        s = -T[a - 2700];
    }
    if (cosine) *cosine = c;
    if (sine) *sine = s;
}

namespace {

// The high 32 bits of ((d << 16) x scale + 0x8000), wrapping as a 64-bit
// product does.
int32_t ScaleOffset(int32_t d, Fixed scale) {
    // The arithmetic is unsigned because overflow there is defined to wrap. The result is a
    // whole-pixel offset, rounded down: at scale 0.5, an offset of 3 gives 1 and -3 gives -2.
    const uint64_t product = (static_cast<uint64_t>(int64_t{d}) << 16) * static_cast<uint64_t>(int64_t{scale}) + 0x8000;
    return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

// Halves go upwards: 1.5 becomes 2, while -1.5 becomes -1.
int64_t Round16(int64_t v) { return (v + 0x8000) >> 16; }

}  // namespace

// Scales the offset from the centre, then rotates it, then adds the centre back, so scaling
// follows the unrotated axes. At 900 with unit scales, (10, 0) about (0, 0) becomes (0, 10), which
// is clockwise with y running down.
Point TransformPoint(const Point* point, Point* out, const Point* centre, int32_t angle, Fixed xScale, Fixed yScale) {
    const int32_t sx = ScaleOffset(Wrap32(int64_t{point->x} - centre->x), xScale);
    const int32_t sy = ScaleOffset(Wrap32(int64_t{point->y} - centre->y), yScale);
    Fixed c, s;
    CosSinTenths(angle, &c, &s);
    // The four products are rounded one by one before being summed; rounding the sums instead
    // could move a corner by a pixel. The result is complete before out is written, so out may be
    // the same object as point.
    const Point r{Wrap32(Round16(int64_t{sx} * c) - Round16(int64_t{sy} * s) + centre->x),
                  Wrap32(Round16(int64_t{sy} * c) + Round16(int64_t{sx} * s) + centre->y)};
    if (out) *out = r;
    return r;
}

// Multiplies 16.16 values: 1.5 x 1.5 is 98304 x 98304, which shifts down to 147456, or 2.25. A
// product too large for 16.16 wraps.
Fixed FixMulRound(Fixed a, Fixed b) { return Wrap32((int64_t{a} * b + 0x8000) >> 16); }
