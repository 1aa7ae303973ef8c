#include "graphics/polygon.h"

#include <algorithm>
#include <cstring>

uint8_t TextureRemapTable[256];

void SetTextureRemap(const uint8_t table[256]) {
    if (table) std::memcpy(TextureRemapTable, table, sizeof TextureRemapTable);
}

namespace {

// What an edge or a span carries besides x: the Gouraud colour and the
// texture coordinates, all 16.16.
struct Carried {
    int32_t c, u, v;
};

Carried Add(Carried a, Carried b) {
    return {int32_t(uint32_t(a.c) + uint32_t(b.c)), int32_t(uint32_t(a.u) + uint32_t(b.u)),
            int32_t(uint32_t(a.v) + uint32_t(b.v))};
}
Carried Scale(Carried a, int64_t k) {
    return {int32_t(uint32_t(int64_t(a.c) * k)), int32_t(uint32_t(int64_t(a.u) * k)), int32_t(uint32_t(int64_t(a.v) * k))};
}
// (b - a) / d per component, d > 0; the differences are formed in 64 bits.
Carried Slope(const PolyVertex& a, const PolyVertex& b, int64_t d) {
    return {int32_t((int64_t(b.c) - a.c) / d), int32_t((int64_t(b.u) - a.u) / d), int32_t((int64_t(b.v) - a.v) / d)};
}

struct Edge {
    int32_t x;       // 16.16 with a half-pixel start
    int32_t step;
    int32_t count;   // rows left on this edge
    Carried q, dq;
    int32_t vertex;  // index of the edge's end vertex
};

// Starts the edge from vertex a to vertex b. An edge without downward
// height (a horizontal one, or one past the bottom) counts as one row.
void EdgeStart(Edge& e, const PolyVertex* p, int32_t a, int32_t b) {
    const int64_t dy = int64_t(p[b].y) - p[a].y;
    e.x = int32_t(uint32_t(p[a].x) << 16) + 0x8000;
    e.q = {int32_t(uint32_t(p[a].c) + 0x8000), int32_t(uint32_t(p[a].u) + 0x8000), int32_t(uint32_t(p[a].v) + 0x8000)};
    e.vertex = b;
    if (dy > 0) {
        // The x difference is taken as a 16-bit value, as the unrolled original does.
        const int64_t dx = int16_t(uint16_t(uint32_t(p[b].x) - uint32_t(p[a].x)));
        e.step = int32_t((dx * 65536) / dy);
        e.count = dy > INT32_MAX ? INT32_MAX : int32_t(dy);
        e.dq = Slope(p[a], p[b], dy);
    } else {
        e.step = 0;
        e.count = 1;
        e.dq = {0, 0, 0};
    }
}

int32_t Next(int32_t i, int32_t dir, int32_t n) { return (i + dir + n) % n; }

// One span: columns from..to of the row, both already within the clip
// rectangle; q is the carried value at column `from`, dq its step per column.
template <typename Writer>
void Scan(const Pane* pane, int32_t n, const PolyVertex* p, Writer&& write) {
    if (!pane || n < 3 || !p) return;
    ClipRect clip;
    if (PaneClip(pane, &clip) < 0) return;
    const int64_t W = int64_t(clip.right) - clip.left, H = int64_t(clip.bottom) - clip.top;

    uint32_t all = 0xF;
    int32_t top = 0, maxY = p[0].y;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t code = (p[i].x < 0 ? 1u : 0u) | (p[i].x > W ? 2u : 0u) | (p[i].y < 0 ? 4u : 0u) | (p[i].y > H ? 8u : 0u);
        all &= code;
        if (p[i].y <= p[top].y) top = i;
        maxY = std::max(maxY, p[i].y);
    }
    // Spans are always cut to the rectangle; the outcodes only reject.
    if (all) return;
    if (p[top].y == maxY) return;

    // The left chain walks backwards through the array, the right forwards;
    // both pass over horizontal edges and edges wholly above row 0.
    Edge chain[2];
    const int32_t dirs[2] = {-1, +1};
    for (int k = 0; k < 2; ++k) {
        int32_t a = top;
        for (int32_t guard = 0; guard < n; ++guard) {
            const int32_t b = Next(a, dirs[k], n);
            const bool flat = p[b].y == p[a].y;
            const bool above = p[a].y < 0 && p[b].y <= 0;
            if (!flat && !above) break;
            a = b;
        }
        EdgeStart(chain[k], p, a, Next(a, dirs[k], n));
        // Rows of this edge above row 0 are skipped.
        if (p[a].y < 0 && p[chain[k].vertex].y > p[a].y) {
            const int64_t skip = -int64_t(p[a].y);
            chain[k].x = int32_t(uint32_t(chain[k].x) + uint32_t(int64_t(chain[k].step) * skip));
            chain[k].q = Add(chain[k].q, Scale(chain[k].dq, skip));
            chain[k].count = int32_t(std::max<int64_t>(chain[k].count - skip, 1));
        }
    }

    const int64_t first = std::max<int64_t>(p[top].y, 0);
    const int64_t last = std::min<int64_t>(H, maxY);
    write.Begin(pane->window->pixels, (first - p[top].y) & 1);
    for (int64_t y = first; y <= last; ++y) {
        const Edge* l = &chain[0];
        const Edge* r = &chain[1];
        if ((r->x >> 16) < (l->x >> 16)) std::swap(l, r);
        const int64_t xl = l->x >> 16, xr = r->x >> 16;
        if (xr >= 0 && xl <= W) {
            const int64_t from = std::max<int64_t>(xl, 0), to = std::min<int64_t>(xr, W);
            Carried dq{0, 0, 0};
            if (xr > xl) {
                const int64_t w = xr - xl;
                dq = {int32_t((int64_t(r->q.c) - l->q.c) / w), int32_t((int64_t(r->q.u) - l->q.u) / w),
                      int32_t((int64_t(r->q.v) - l->q.v) / w)};
            }
            const Carried q = Add(l->q, Scale(dq, from - xl));
            uint8_t* row = pane->window->pixels + size_t(clip.top + y) * (size_t(pane->window->maxX) + 1) + clip.left;
            write.Span(row, int32_t(from), int32_t(to), q, dq);
        }
        write.EndRow();
        for (Edge& e : chain) {
            e.x = int32_t(uint32_t(e.x) + uint32_t(e.step));
            e.q = Add(e.q, e.dq);
            if (--e.count <= 0) {
                const int32_t k = &e == &chain[0] ? 0 : 1;
                EdgeStart(e, p, e.vertex, Next(e.vertex, dirs[k], n));
            }
        }
    }
}

struct RowNoState {
    void Begin(const uint8_t*, int64_t) {}
    void EndRow() {}
};

// The dither pair: exchanged for an odd number of skipped rows and after
// every row; within a row the parity of the pixel's place in the window
// buffer picks the offset (the window buffer starts on an even address).
struct DitherState {
    int32_t pair[2];
    const uint8_t* base = nullptr;
    void Begin(const uint8_t* windowPixels, int64_t oddSkip) {
        base = windowPixels;
        if (oddSkip) std::swap(pair[0], pair[1]);
    }
    void EndRow() { std::swap(pair[0], pair[1]); }
    int32_t Offset(const uint8_t* at) const { return pair[(at - base) & 1]; }
};

}  // namespace

void PolygonFill(const Pane* pane, int32_t n, const PolyVertex* vertices) {
    if (!vertices) return;
    struct : RowNoState {
        uint8_t colour;
        void Span(uint8_t* row, int32_t from, int32_t to, Carried, Carried) {
            std::memset(row + from, colour, size_t(to - from) + 1);
        }
    } w;
    w.colour = uint8_t(vertices[0].c);
    Scan(pane, n, vertices, w);
}

void PolygonFillShaded(const Pane* pane, int32_t n, const PolyVertex* vertices, const uint8_t* table) {
    if (!table) return;
    struct : RowNoState {
        const uint8_t* table;
        void Span(uint8_t* row, int32_t from, int32_t to, Carried, Carried) {
            for (int32_t x = from; x <= to; ++x) row[x] = table[row[x]];
        }
    } w;
    w.table = table;
    Scan(pane, n, vertices, w);
}

void PolygonFillGouraud(const Pane* pane, int32_t n, const PolyVertex* vertices) {
    struct : RowNoState {
        void Span(uint8_t* row, int32_t from, int32_t to, Carried q, Carried dq) {
            for (int32_t x = from; x <= to; ++x, q.c = int32_t(uint32_t(q.c) + uint32_t(dq.c))) row[x] = uint8_t(q.c >> 16);
        }
    } w;
    Scan(pane, n, vertices, w);
}

void PolygonFillDithered(const Pane* pane, int32_t dither, int32_t n, const PolyVertex* vertices) {
    struct : DitherState {
        void Span(uint8_t* row, int32_t from, int32_t to, Carried q, Carried dq) {
            for (int32_t x = from; x <= to; ++x, q.c = int32_t(uint32_t(q.c) + uint32_t(dq.c)))
                row[x] = uint8_t(int32_t(uint32_t(q.c) + uint32_t(Offset(row + x))) >> 16);
        }
    } w;
    w.pair[0] = dither;
    w.pair[1] = 0;
    Scan(pane, n, vertices, w);
}

void PolygonShadeAdd(const Pane* pane, int32_t dither, int32_t n, const PolyVertex* vertices) {
    struct : DitherState {
        void Span(uint8_t* row, int32_t from, int32_t to, Carried q, Carried dq) {
            for (int32_t x = from; x <= to; ++x, q.c = int32_t(uint32_t(q.c) + uint32_t(dq.c)))
                row[x] = uint8_t(row[x] + (int32_t(uint32_t(q.c) + uint32_t(Offset(row + x))) >> 16));
        }
    } w;
    w.pair[0] = dither;
    w.pair[1] = 0;
    Scan(pane, n, vertices, w);
}

void PolygonTexture(const Pane* pane, int32_t n, const PolyVertex* vertices, const Window* texture, int32_t mode) {
    if (!texture || !texture->pixels || texture->maxX < 0 || texture->maxY < 0) return;
    struct : RowNoState {
        const Window* t;
        int32_t mode;
        void Span(uint8_t* row, int32_t from, int32_t to, Carried q, Carried dq) {
            const size_t pitch = size_t(t->maxX) + 1;
            for (int32_t x = from; x <= to; ++x) {
                const int32_t u = std::clamp(q.u >> 16, 0, t->maxX), v = std::clamp(q.v >> 16, 0, t->maxY);
                uint8_t texel = t->pixels[size_t(v) * pitch + size_t(u)];
                if (mode & 1) texel = TextureRemapTable[texel];
                if (!(mode & 2) || texel != 255) row[x] = texel;
                q = Add(q, dq);
            }
        }
    } w;
    w.t = texture;
    w.mode = mode & 3;
    Scan(pane, n, vertices, w);
}
