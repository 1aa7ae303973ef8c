// The benchmark flight: a fixed camera path over the demo world with its
// objects, shadows and sky, rendered headless on one core at 320x240 and
// 640x480, beside the limit of a loop that only clears and presents a frame;
// then the demo mission itself run with its simulation. It reports figures and
// checks every frame's CRC against a stored list; it never judges the speed.
//
//   flybench TREE [--frames N] [--sizes 320,640] [--crcs FILE]
//                 [--write-crcs FILE] [--sim-frames N]
//
// TREE is a demo tree written by mkworld. Each size runs in a child process of
// its own, so a frame's pixels depend only on the frames of that size before
// it, and a shorter run's CRCs are the first entries of a longer run's. Each
// size is flown twice, in fresh processes: once for the frame rates, once
// with every stage and draw timed for the breakdown.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/errors.h"
#include "engine/render/profile.h"
#include "engine/rendpub.h"
#include "engine/terrain/tmap.h"
#include "engine/terrain/tmesh.h"
#include "host/host.h"
#include "host/video.h"
#include "platform/fixmath.h"
#include "platform/random.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLapFrames = 600;
constexpr int kColdFrames = 10;          // the first frames fill the caches
constexpr int kLimitFrames = 2000;
constexpr int32_t kHeapBudget = 7770000;  // the game's figure on the default machine
constexpr const char* kEngineIni = "DEMO.ini";

struct Options {
    std::string tree;
    int frames = 600;
    std::vector<int> sizes{320, 640};
    std::string crcs;
    std::string writeCrcs;
    int simFrames = 600;
    std::string dump;   // every 100th frame as a PPM picture into this directory
};

// ---------------------------------------------------------------- small helpers

uint32_t Crc32(const uint8_t* data, size_t n) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

double Fps(double nanos) { return nanos > 0 ? 1e9 / nanos : 0; }

RenderStageTimes StageDelta(const RenderStageTimes& a, const RenderStageTimes& b) {
    RenderStageTimes d{};
    d.pre_count = b.pre_count;
    for (int i = 0; i < kMaxProfiledSystems; ++i) d.pre[i] = b.pre[i] - a.pre[i];
    d.sort = b.sort - a.sort;
    for (int c = 0; c < kRenderClasses; ++c) d.draw[c] = b.draw[c] - a.draw[c];
    d.post = b.post - a.post;
    d.compact = b.compact - a.compact;
    return d;
}

// The host's present: every 8-bit pixel through the DAC to a 32-bit pixel.
struct Presenter {
    explicit Presenter(size_t pixels) : out(pixels) {}
    // As the window presents: the palette's colours, then every pixel through them.
    void Present(const uint8_t* frame, const uint8_t* palette768) {
        host::video::Rgb6 dac[256];
        for (int i = 0; i < 256; ++i) dac[i] = {palette768[3 * i], palette768[3 * i + 1], palette768[3 * i + 2]};
        uint32_t lut[256];
        host::video::ColourTable(dac, false, lut);
        host::video::ExpandPixels(frame, out.size(), lut, out.data());
    }
    std::vector<uint32_t> out;
};

void DumpFrame(const std::string& dir, int width, int height, int i, const std::vector<uint32_t>& rgb) {
    std::ofstream out(dir + "/flight-" + std::to_string(width) + "-" + std::to_string(i) + ".ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (uint32_t p : rgb) {
        const char c[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        out.write(c, 3);
    }
}

// ---------------------------------------------------------------- the flight

// The camera's place on the circuit for frame i, whatever the length of the
// run (a lap takes kLapFrames, so a short run flies the start of a long one):
// a circle around the map's middle, heading along it, a little nose down, height over the ground
// rising and falling twice per lap.
struct Pose {
    int32_t x, y, z;
    Angle16 heading, pitch;
};

Pose PathPose(int i, int32_t cx, int32_t cy, int32_t radius) {
    const uint32_t a = static_cast<uint32_t>((static_cast<uint64_t>(i) << 32) / kLapFrames);
    // The sine and cosine take an Angle16 (the low 16 bits): the lap's
    // fraction in its top 16 bits.
    const uint32_t turn = a >> 16;
    Pose p;
    p.x = cx + static_cast<int32_t>((static_cast<int64_t>(radius) * FixCos(turn)) >> 16);
    p.y = cy + static_cast<int32_t>((static_cast<int64_t>(radius) * FixSin(turn)) >> 16);
    const int32_t ground = RendPub_GetTerrainHeight(p.x, p.y);
    p.z = ground + 300 + static_cast<int32_t>((int64_t{400} * (FixSin(2 * turn) + 65536)) >> 16);
    // Along the circle (counter-clockwise): a heading of 0 looks along +y and
    // turns counter-clockwise, so the heading is the angle on the circle.
    p.heading = static_cast<Angle16>(turn);
    // The engine's pitch is the game's negated: this looks a little down.
    p.pitch = static_cast<Angle16>(0x0600);
    return p;
}

struct SizeResult {
    std::vector<double> frameNanos, presentNanos;
    // Each stage's time in each frame, for the medians: the means carry the
    // cold frames' texture decompressions.
    std::vector<RenderStageTimes> stageFrames;
    std::vector<uint32_t> crcs;
    RenderCounts counts{};
    RenderStageTimes stages{};
    double limitFps = 0;
    long peakKb = 0;
};

// Sprites loop for as long as any run lasts.
constexpr int32_t kSpriteLoops = 1 << 20;

// The objects beside the path: a few of each demo model, on the ground, with
// shadows on; every fourth one burns, with fire on it and smoke above.
void PlaceObjects(int32_t cx, int32_t cy, int32_t radius) {
    static const char* const kModels[] = {"TANKMBT0", "TRUCKCG0", "FLAKGUN0", "SAMLNCH0",
                                          "BNKRBLD0", "TOWERRD0", "EHGUNSH0", "AHBASIC0"};
    constexpr int kObjects = 32;
    for (int k = 0; k < kObjects; ++k) {
        const uint32_t a = static_cast<uint32_t>((static_cast<uint64_t>(k) << 32) / kObjects) + 0x01000000u;
        // Inside and outside the circuit, alternately, clear of the camera.
        const int32_t r = radius + (k % 2 ? 3000 : -3000);
        const int32_t x = cx + static_cast<int32_t>((static_cast<int64_t>(r) * FixCos(a >> 16)) >> 16);
        const int32_t y = cy + static_cast<int32_t>((static_cast<int64_t>(r) * FixSin(a >> 16)) >> 16);
        const char* id = kModels[k % (sizeof kModels / sizeof kModels[0])];
        const bool flying = id[0] == 'E' || id[0] == 'A';
        const int32_t z = RendPub_GetTerrainHeight(x, y) + (flying ? 2000 : 0);
        VFX_OA_Ref* o = RendPub_LoadObject(id, x, y, z, static_cast<Angle16>(a >> 16), 0, 0);
        if (o) RendPub_SetObjectShadow(o, 1);
        if (k % 4 == 0) {
            RendPub_CreateSuperBitmap("FIRE__01", x, y, z + 1000, 64 << 16, kSpriteLoops, nullptr);
            RendPub_CreateSuperBitmap("SMOKE_02", x, y, z + 3000, 128 << 16, kSpriteLoops, nullptr);
        }
    }
}

// One size: the engine started as the game starts it, the flight, then the
// limit. A profiled flight times every stage and every draw; the figures of
// frames per second come from a flight without those clock reads.
SizeResult RunSize(const Options& o, const std::string& palette, int width, bool profiled) {
    const int height = width * 3 / 4;
    SizeResult result;
    host::clock::UseVirtual(true);
    RendPub_LoadPalette(palette.c_str());
    if (RendPub_Init(kEngineIni, kHeapBudget) != 1) {
        std::fprintf(stderr, "flybench: the engine did not start from %s\n", kEngineIni);
        std::exit(2);
    }
    RendPub_InitTerrain(kEngineIni);
    RendPub_InitSky(kEngineIni);
    RendPub_InitObjectSystem(kEngineIni);
    RendPub_InitBitmaps(kEngineIni, 0);
    RendPub_SetObjectMode(0);

    std::vector<uint8_t> frame(static_cast<size_t>(width) * height, 0);
    CameraBlock b{};
    b.word0 = 5000;
    b.word1 = 50;
    b.buffer_x1 = width - 1;
    b.buffer_y1 = height - 1;
    b.row_pitch = width / 8;
    b.near_clip = 64;
    b.far_clip = 400000;
    b.focal_shift = width == 320 ? 8 : 9;
    // The middle of the screen, in 1/256 pixel.
    b.centre_x = width / 2 * 256;
    b.centre_y = height / 2 * 256;
    b.window_x1 = width - 1;
    b.window_y1 = height - 1;
    b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
    RenderCamera* camera = RendPub_CreateCamera(&b);
    RendPub_CameraAddTerrain(camera);
    RendPub_CameraAddObjects(camera);
    RendPub_CameraAddBitmaps(camera);
    RendPub_CameraAddSky(camera);
    // The game's graphics settings as the demo tree has them, with the sky
    // image and the shadows on.
    RendPub_SetCameraFarClip(camera, 400000);
    RendPub_SetCameraBuffer(camera, width, height, frame.data());
    RendPub_SetCameraWindow(camera, 0, 0, width - 1, height - 1);
    RendPub_SetCameraCentre(camera, b.centre_x, b.centre_y);
    RendPub_SetCameraFocalShift(camera, width == 320 ? 8 : 9);
    RendPub_SetTerrainDetail(15 - 0);
    RendPub_SetSkyFile("sky1.raw");   // the demo mission's sky, as the screen layer names it
    RendPub_SetSkyImage(1);
    RendPub_SetShadows(1);
    RendPub_SetPerspectiveDepth(1 * 60000);

    const int32_t cx = TMap::extent_x / 2, cy = TMap::extent_y / 2;
    const int32_t radius = std::min(cx, cy) / 2;
    PlaceObjects(cx, cy, radius);

    Presenter presenter(frame.size());
    render_profile_clock = profiled ? host::profile::RealNanos : nullptr;
    GameSeed(1);
    for (int i = 0; i < o.frames; ++i) {
        const Pose p = PathPose(i, cx, cy, radius);
        RendPub_SetCameraPosition(camera, p.x, p.y, p.z);
        RendPub_SetCameraOrientation(camera, p.heading, p.pitch, 0);
        RendPub_SetFrameNumber(static_cast<uint32_t>(i + 1));
        RendPub_SetCameraClock(camera, i * 12);
        const RenderStageTimes before = render_stage_times;
        const uint64_t t0 = host::profile::RealNanos();
        RendPub_RenderCamera(camera);
        const uint64_t t1 = host::profile::RealNanos();
        presenter.Present(frame.data(), RendPub_GetPalette());
        const uint64_t t2 = host::profile::RealNanos();
        // The bookkeeping is the benchmark's, not the flight's: outside the frame's time.
        result.stageFrames.push_back(StageDelta(before, render_stage_times));
        result.frameNanos.push_back(static_cast<double>(t2 - t0));
        result.presentNanos.push_back(static_cast<double>(t2 - t1));
        result.crcs.push_back(Crc32(frame.data(), frame.size()));
        if (!profiled && !o.dump.empty() && i % 100 == 0) DumpFrame(o.dump, width, height, i, presenter.out);
    }
    result.counts = render_counts;
    result.stages = render_stage_times;
    render_profile_clock = nullptr;
    if (profiled) return result;

    // The limit: clear the frame, present it; nothing else.
    std::vector<double> limit;
    for (int i = 0; i < kLimitFrames; ++i) {
        const uint64_t t0 = host::profile::RealNanos();
        std::memset(frame.data(), i & 0xFF, frame.size());
        presenter.Present(frame.data(), RendPub_GetPalette());
        limit.push_back(static_cast<double>(host::profile::RealNanos() - t0));
    }
    result.limitFps = Fps(Percentile(limit, 0.5));
    struct rusage use {};
    getrusage(RUSAGE_SELF, &use);
    result.peakKb = use.ru_maxrss;
    return result;
}

// ---------------------------------------------------------------- the CRC list

// Lines "WIDTHxHEIGHT FRAME CRC" (CRC in hex); '#' starts a comment.
std::map<int, std::vector<uint32_t>> ReadCrcs(const std::string& path, bool* ok) {
    std::map<int, std::vector<uint32_t>> list;
    std::ifstream in(path);
    *ok = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        int w = 0, h = 0, i = 0;
        unsigned crc = 0;
        if (std::sscanf(line.c_str(), "%dx%d %d %x", &w, &h, &i, &crc) != 4 || i < 0 || i > 1000000) continue;
        std::vector<uint32_t>& v = list[w];
        if (static_cast<size_t>(i) >= v.size()) v.resize(static_cast<size_t>(i) + 1, 0);
        v[static_cast<size_t>(i)] = crc;
    }
    return list;
}

// The timed flight: frames per second, cold and warm, and the limit.
void PrintTimed(int width, const SizeResult& r) {
    const int height = width * 3 / 4;
    const size_t n = r.frameNanos.size();
    std::vector<double> cold(r.frameNanos.begin(), r.frameNanos.begin() + std::min<size_t>(n, kColdFrames));
    std::vector<double> warm(r.frameNanos.begin() + std::min<size_t>(n, kColdFrames), r.frameNanos.end());
    const double median = Percentile(r.frameNanos, 0.5);
    std::printf("== %dx%d, %zu frames\n", width, height, n);
    std::printf("frames/s      median %9.1f   p95 %9.1f   worst %9.1f\n", Fps(median),
                Fps(Percentile(r.frameNanos, 0.95)), Fps(Percentile(r.frameNanos, 1.0)));
    std::printf("cold (first %d)  median %9.1f frames/s;  warm median %9.1f frames/s\n", kColdFrames,
                Fps(Percentile(cold, 0.5)), Fps(Percentile(warm, 0.5)));
    std::printf("limit (clear and present) %9.1f frames/s;  benchmark / limit = 1 : %.2f\n", r.limitFps,
                Fps(median) > 0 ? r.limitFps / Fps(median) : 0.0);
    std::printf("peak memory %.1f MB\n", static_cast<double>(r.peakKb) / 1024.0);
}

// The profiled flight (the same frames in a fresh process, every stage and
// draw timed): where the time goes, and the counters.
void PrintProfiled(int width, const SizeResult& r) {
    const int height = width * 3 / 4;
    const size_t n = r.frameNanos.size();
    const double per = n ? 1000.0 * static_cast<double>(n) : 1;   // nanoseconds to microseconds per frame
    static const char* const kSystems[] = {"sky", "bitmaps", "objects", "terrain"};   // the order they run
    // Mean (the whole run's time over the frames) and the median frame's.
    std::printf("microseconds per frame (a second flight with each stage and draw timed):\n"
                "                               mean    median\n");
    auto line = [&](const char* name, uint64_t total, uint64_t (*pick)(const RenderStageTimes&, int), int k) {
        std::vector<double> each;
        each.reserve(r.stageFrames.size());
        for (const RenderStageTimes& f : r.stageFrames) each.push_back(static_cast<double>(pick(f, k)));
        std::printf("  %-22s %9.2f %9.2f\n", name, static_cast<double>(total) / per, Percentile(each, 0.5) / 1000.0);
    };
    char name[40];
    for (int i = 0; i < r.stages.pre_count; ++i) {
        std::snprintf(name, sizeof name, "pre-render %s", i < 4 ? kSystems[i] : "other");
        line(name, r.stages.pre[i], [](const RenderStageTimes& f, int k) { return f.pre[k]; }, i);
    }
    line("sort", r.stages.sort, [](const RenderStageTimes& f, int) { return f.sort; }, 0);
    static const char* const kClasses[] = {"sky", "terrain", "object", "shadow", "bitmap"};
    for (int c = 0; c < kRenderClasses; ++c) {
        std::snprintf(name, sizeof name, "draw %s", kClasses[c]);
        line(name, r.stages.draw[c], [](const RenderStageTimes& f, int k) { return f.draw[k]; }, c);
    }
    line("post-render", r.stages.post, [](const RenderStageTimes& f, int) { return f.post; }, 0);
    line("heap compaction", r.stages.compact, [](const RenderStageTimes& f, int) { return f.compact; }, 0);
    double present = 0;
    for (double v : r.presentNanos) present += v;
    std::printf("  %-22s %9.2f %9.2f\n", "presentation", present / per, Percentile(r.presentNanos, 0.5) / 1000.0);
    const RenderCounts& c = r.counts;
    const double frames = n ? static_cast<double>(n) : 1;
    std::printf("per frame: polygons emitted %.1f, drawn %.1f; spans %.1f; pixels %.0f (overdraw %.2f)\n",
                static_cast<double>(c.polygons_emitted) / frames, static_cast<double>(c.polygons_drawn) / frames,
                static_cast<double>(c.spans) / frames, static_cast<double>(c.pixels) / frames,
                static_cast<double>(c.pixels) / frames / (width * height));
    std::printf("whole run: texture acquires %llu, fills %llu, decompressions %llu; mesh loads %llu (shapes decoded "
                "%llu), morphs %llu, purges %llu; appearance loads %llu\n",
                static_cast<unsigned long long>(c.texture_acquires), static_cast<unsigned long long>(c.texture_fills),
                static_cast<unsigned long long>(c.texture_decompressions),
                static_cast<unsigned long long>(c.mesh_loads), static_cast<unsigned long long>(TMesh::ShapesBuilt()),
                static_cast<unsigned long long>(c.morphs),
                static_cast<unsigned long long>(c.purges), static_cast<unsigned long long>(c.appearance_loads));
}

// 0 when every frame matches the list (or no list was given), 1 otherwise.
int CheckCrcs(int width, const SizeResult& r, const Options& o, const char* label) {
    if (o.crcs.empty()) return 0;
    bool ok = false;
    const auto list = ReadCrcs(o.crcs, &ok);
    if (!ok) {
        std::printf("%s: cannot read %s\n", label, o.crcs.c_str());
        return 1;
    }
    const auto it = list.find(width);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t>& want = it == list.end() ? none : it->second;
    int bad = 0, first = -1;
    for (size_t i = 0; i < r.crcs.size(); ++i)
        if (i >= want.size() || want[i] != r.crcs[i]) {
            if (first < 0) first = static_cast<int>(i);
            ++bad;
        }
    if (!bad) {
        std::printf("%s: all %zu frames match\n", label, r.crcs.size());
        return 0;
    }
    std::printf("%s: %d of %zu frames differ, the first is frame %d (%08x, the list has %08x)\n", label, bad,
                r.crcs.size(), first, r.crcs[static_cast<size_t>(first)],
                static_cast<size_t>(first) < want.size() ? want[static_cast<size_t>(first)] : 0u);
    std::printf("  When the pixels changed on purpose, write the list anew: flybench TREE --write-crcs FILE\n");
    return 1;
}

// ---------------------------------------------------------------- the whole simulation

std::string SelfDir() {
    std::error_code e;
    const fs::path self = fs::read_symlink("/proc/self/exe", e);
    return e ? std::string(".") : self.parent_path().string();
}

int RunSimulation(const Options& o) {
    const fs::path work = fs::temp_directory_path() / ("flybench-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string script = (work / "fly.kin").string(), profile = (work / "profile.txt").string();
    {
        std::ofstream s(script);
        // Engines on, then quit.
        s << "frame 5 key tap E\nframe " << o.simFrames << " quit\n";
    }
    const std::string kn = SelfDir() + "/kn";
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("KN_HOST", "headless", 1);
        setenv("KN_INPUT", script.c_str(), 1);
        setenv("KN_PROFILE", profile.c_str(), 1);
        unsetenv("KN_FRAMES");
        unsetenv("KN_TRACE");
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execl(kn.c_str(), kn.c_str(), "--tree", o.tree.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(profile);
    std::vector<double> sim, render;
    double first = 0;
    std::string word;
    while (in >> word) {
        if (word == "first-frame") {
            in >> first;
        } else if (word == "frame") {
            double s = 0, r = 0;
            in >> s >> r;
            sim.push_back(s);
            render.push_back(r);
        }
    }
    fs::remove_all(work);
    std::printf("== the demo mission with its simulation (headless, no frame pacing), %zu frames\n", sim.size());
    if (sim.empty()) {
        std::printf("the mission ran no frame (kn exit status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 1;
    }
    std::printf("microseconds per frame: simulation median %.1f p95 %.1f; rendering median %.1f p95 %.1f\n",
                Percentile(sim, 0.5) / 1000, Percentile(sim, 0.95) / 1000, Percentile(render, 0.5) / 1000,
                Percentile(render, 0.95) / 1000);
    std::printf("frames/s (simulation and rendering) median %.1f\n",
                Fps(Percentile(sim, 0.5) + Percentile(render, 0.5)));
    std::printf("start to the first frame of the mission: %.1f ms\n", first / 1e6);
    return 0;
}

// ---------------------------------------------------------------- main

// The tree's world palette, relative to its bin directory: the first .pal of
// its palette directory.
std::string WorldPalette() {
    std::vector<std::string> found;
    std::error_code e;
    for (const auto& d : fs::directory_iterator("../data", e)) {
        std::string name = d.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "palette") continue;
        for (const auto& f : fs::directory_iterator(d.path(), e)) {
            std::string ext = f.path().extension().string();
            for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (ext == ".pal") found.push_back(fs::relative(f.path(), ".", e).string());
        }
    }
    std::sort(found.begin(), found.end());
    if (found.empty()) {
        std::fprintf(stderr, "flybench: no palette under ../data/palette\n");
        std::exit(2);
    }
    return found.front();
}

bool ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--frames" && (v = value())) {
            o->frames = std::atoi(v);
        } else if (a == "--sim-frames" && (v = value())) {
            o->simFrames = std::atoi(v);
        } else if (a == "--crcs" && (v = value())) {
            o->crcs = v;
        } else if (a == "--write-crcs" && (v = value())) {
            o->writeCrcs = v;
        } else if (a == "--dump" && (v = value())) {
            o->dump = fs::absolute(v).string();
        } else if (a == "--sizes" && (v = value())) {
            o->sizes.clear();
            std::stringstream s(v);
            std::string part;
            while (std::getline(s, part, ',')) o->sizes.push_back(std::atoi(part.c_str()));
        } else if (!a.empty() && a[0] != '-' && o->tree.empty()) {
            o->tree = a;
        } else {
            return false;
        }
    }
    if (o->tree.empty() || o->frames < 1 || o->frames > 100000 || o->simFrames < 0) return false;
    for (int w : o->sizes)
        if (w != 320 && w != 640) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: flybench TREE [--frames N] [--sizes 320,640] [--crcs FILE] [--write-crcs FILE] "
                     "[--sim-frames N] [--dump DIR]\n  TREE is a demo tree written by mkworld; --sim-frames 0 skips the "
                     "mission run.\n");
        return 2;
    }
    o.tree = fs::absolute(o.tree).string();
    const fs::path bin = fs::path(o.tree) / "bin";
    const std::string crcList = o.crcs.empty() ? "" : fs::absolute(o.crcs).string();
    const std::string crcOut = o.writeCrcs.empty() ? "" : fs::absolute(o.writeCrcs).string();
    o.crcs = crcList;
    if (!crcOut.empty()) std::ofstream(crcOut, std::ios::trunc) << "# flybench frame CRCs: WIDTHxHEIGHT FRAME CRC\n";
    std::fflush(stdout);

    int failures = 0;
    for (int width : o.sizes)
        for (bool profiled : {false, true}) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::error_code e;
                fs::current_path(bin, e);
                if (e) {
                    std::fprintf(stderr, "flybench: no demo tree at %s\n", o.tree.c_str());
                    _exit(2);
                }
                const std::string palette = WorldPalette();
                const SizeResult r = RunSize(o, palette, width, profiled);
                if (profiled) {
                    PrintProfiled(width, r);
                    const int rc = CheckCrcs(width, r, o, "CRC check of the profiled flight");
                    std::fflush(stdout);
                    _exit(rc);
                }
                PrintTimed(width, r);
                int rc = CheckCrcs(width, r, o, "CRC check");
                if (!crcOut.empty()) {
                    std::ofstream out(crcOut, std::ios::app);
                    for (size_t i = 0; i < r.crcs.size(); ++i) {
                        char line[48];
                        std::snprintf(line, sizeof line, "%dx%d %zu %08x\n", width, width * 3 / 4, i, r.crcs[i]);
                        out << line;
                    }
                    if (!out) rc = 1;
                }
                std::fflush(stdout);
                _exit(rc);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
        }
    if (o.simFrames > 0) failures += RunSimulation(o);
    return failures ? 1 : 0;
}
