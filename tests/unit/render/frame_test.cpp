// One screen frame: the main camera set up for the screen and the cockpit
// panel, the simulation's random sequence kept whatever the engine draws, the
// status line of the outside views and the developer frame-rate extremes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/rendpub.h"
#include "god/camera.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "graphics/video.h"
#include "host/video.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/detect/plyrdtct.h"
#include "legos/mcontrol/mislmcon.h"
#include "navmap/popup.h"
#include "objects/objects.h"
#include "platform/gvector.h"
#include "platform/iffwrite.h"
#include "platform/random.h"
#include "platform/utils.h"
#include "render/frame.h"
#include "render/rndrcpit.h"
#include "god/recorder.h"
#include "god/tracer.h"
#include "legos/mcontrol/cmsrmcon.h"
#include "graphics/font.h"
#include "graphics/screen.h"
#include "platform/utils.h"
#include "tests/support/canvas.h"
#include "tests/support/demotree.h"
#include "tests/support/tempdir.h"

namespace {

// What the camera held when the engine rendered it.
struct Seen {
    int renders = 0;
    int32_t width = 0, height = 0, windowBottom = 0, windowRight = 0, centreX = 0, centreY = 0, shift = 0;
    uint8_t* pixels = nullptr;
};
Seen g_seen;
// How many random numbers Record draws per render, in place of an engine that uses the game's
// generator while drawing.
int g_engineDraws = 0;

// Installed as the camera's first callback. It copies the fields while the frame is being
// rendered, so the tests see what the engine would have been given, and then draws g_engineDraws
// numbers to disturb the random sequence.
void Record(RenderCamera* c) {
    ++g_seen.renders;
    g_seen.width = c->buffer_width;
    g_seen.height = c->buffer_height;
    g_seen.windowBottom = c->window_y1;
    g_seen.windowRight = c->window_x1;
    g_seen.centreX = c->centre_x;
    g_seen.centreY = c->centre_y;
    g_seen.shift = c->focal_shift;
    g_seen.pixels = c->pixels;
    for (int i = 0; i < g_engineDraws; ++i) GameRand();
}
void Nothing(RenderCamera*) {}

// Gives the frame code a camera that records instead of drawing, and a canvas as its screen. The
// code under test works on globals, so SetUp saves those it replaces and TearDown puts them back.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Graphics;
        savedCamera_ = MainCamera;
        CameraBlock b{};
        b.near_clip = 64;
        b.far_clip = 400000;
        b.focal_shift = 8;
        // An equal diagonal with zeros elsewhere means the camera is not rotated.
        b.matrix[0] = b.matrix[4] = b.matrix[8] = 4096;
        camera_ = RendPub_CreateCamera(&b);
        camera_->AddCallbacks(Record, Nothing);
        MainCamera = camera_;
        g_seen = Seen{};
        g_engineDraws = 0;
        // The frame places the shots' and decoys' render objects: none an
        // earlier mission left, whose engine is gone.
        for (TracerRecord& t : Tracers) t = TracerRecord{};
        cmsrmcon_Init();
        View = ViewState{};
        // The panel switch and the cockpit's view centres set below are
        // put back after.
        savedGmst_ = Gmst;
        savedFullCentre_ = CockpitRender.fullViewCentre;
        savedPanelCentre_ = CockpitRender.panelViewCentre;
        Gmst.displayFlag = 0;
        PauseFlag = 0;
        // Both centres are in 320 by 240 coordinates, whatever the screen size; they differ in
        // height, 120 against 80, so a test can tell which one the frame used.
        CockpitRender.fullViewCentre = CockpitXY{160, 120};
        CockpitRender.panelViewCentre = CockpitXY{160, 80};
        Screen(320, 240);
    }
    void TearDown() override {
        // MainCamera is pointed back before the test camera is destroyed, so the global does not
        // refer to a dead camera. Graphics is restored as well, since it holds pointers into
        // canvas_, which goes away with the fixture.
        MainCamera = savedCamera_;
        RendPub_DestroyCamera(camera_);
        Graphics = saved_;
        View = ViewState{};
        ResetFrameRenderer();
        Gmst = savedGmst_;
        CockpitRender.fullViewCentre = savedFullCentre_;
        CockpitRender.panelViewCentre = savedPanelCentre_;
    }
    // Swaps in a canvas of the given size. Replacing canvas_ frees the old one, so the window,
    // pane and draw buffer in Graphics all have to be set again before the next frame.
    void Screen(int32_t w, int32_t h) {
        canvas_ = std::make_unique<Canvas>(w, h);
        Graphics.window = &canvas_->window;
        Graphics.pane = &canvas_->pane;
        Graphics.drawBuffer = canvas_->window.pixels;
        Graphics.direct = 0;
        Graphics.pageCount = 1;
        Graphics.mode.width = w;
        Graphics.mode.height = h;
        Graphics.mode.kind = 0;
    }
    GraphicsState saved_{};
    RenderCamera* savedCamera_ = nullptr;
    RenderCamera* camera_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
    MissionGmst savedGmst_{};
    CockpitXY savedFullCentre_{}, savedPanelCentre_{};
};

TEST_F(FrameTest, CameraTakesTheScreenAndStopsAboveThePanelInTheCockpitView) {
    // Just view 1 with the panel switched on gets the shorter window, ending at row 164, or twice
    // that at 640 by 480; the others end at the last row. The expected centre is the cockpit's
    // view centre shifted left by the focal shift: 80 becomes 80 * 256 = 20480 with shift 8, and
    // 80 * 512 = 40960 with shift 9.
    const struct {
        int32_t w, h;
        uint8_t view;
        int32_t panel;
        int32_t bottom, centreX, centreY, shift;
    } cases[] = {
        {320, 240, 1, 1, 164, 160 * 256, 80 * 256, 8},    // cockpit with the panel
        {640, 480, 1, 1, 328, 160 * 512, 80 * 512, 9},
        {320, 240, 1, 0, 239, 160 * 256, 120 * 256, 8},   // panel hidden: full view
        {640, 480, 2, 1, 479, 160 * 512, 120 * 512, 9},   // look ahead: no panel window
        {320, 240, 8, 1, 239, 160 * 256, 120 * 256, 8},   // outside view
    };
    for (const auto& c : cases) {
        Screen(c.w, c.h);
        View.view = c.view;
        Gmst.displayFlag = c.panel;
        // Cleared per case, so that the count of 1 below belongs to this frame alone.
        g_seen = Seen{};
        RenderFrame();
        SCOPED_TRACE(testing::Message() << c.w << " view " << int(c.view) << " panel " << c.panel);
        EXPECT_EQ(g_seen.renders, 1);
        EXPECT_EQ(g_seen.pixels, Graphics.drawBuffer);
        EXPECT_EQ(g_seen.width, c.w);
        EXPECT_EQ(g_seen.height, c.h);
        EXPECT_EQ(g_seen.windowRight, c.w - 1);
        EXPECT_EQ(g_seen.windowBottom, c.bottom);
        EXPECT_EQ(g_seen.centreX, c.centreX);
        EXPECT_EQ(g_seen.centreY, c.centreY);
        EXPECT_EQ(g_seen.shift, c.shift);
        EXPECT_TRUE(canvas_->GuardsIntact());
    }
}

TEST_F(FrameTest, EngineRandomDrawsLeaveTheSimulationSequenceAlone) {
    // Starts from the same seed each time, draws once, renders a frame and returns the next two
    // numbers. The draws argument is the sole difference between runs, so equal results show that
    // rendering left the sequence alone.
    auto nextAfterFrame = [](int draws) {
        g_engineDraws = draws;
        GameSeed(1234);
        DebugRandom(0, __FILE__, __LINE__);
        RenderFrame();
        return std::vector<int32_t>{DebugRandom(0, __FILE__, __LINE__), DebugRandom(100, __FILE__, __LINE__)};
    };
    const std::vector<int32_t> quiet = nextAfterFrame(0);
    EXPECT_EQ(nextAfterFrame(1), quiet);
    EXPECT_EQ(nextAfterFrame(37), quiet);
    // One render per call of the lambda proves that the camera callback, and so the extra draws,
    // really ran.
    EXPECT_EQ(g_seen.renders, 3);
}

TEST_F(FrameTest, NoCameraStillPresentsAndReseeds) {
    MainCamera = nullptr;
    GameSeed(99);
    DebugRandom(0, __FILE__, __LINE__);
    // The raw value of the latest DebugRandom call, which the frame is expected to seed the
    // generator with when it is done.
    const int32_t kept = LastRawRandom;
    RenderFrame();
    // Seeding with that value by hand gives the number that should follow a frame. The sequence is
    // then replayed from seed 99 with a real frame in place of the manual seeding.
    GameSeed(static_cast<uint32_t>(kept));
    const int32_t want = GameRand();
    GameSeed(99);
    DebugRandom(0, __FILE__, __LINE__);
    RenderFrame();
    EXPECT_EQ(GameRand(), want);
    // Without a camera the callback cannot run, yet the reseeding checked above still has to
    // happen.
    EXPECT_EQ(g_seen.renders, 0);
}

TEST_F(FrameTest, FrameRateExtremesAreKeptAndAnAbsurdMaximumDropped) {
    SetDebugSwitch(1);
    const Fixed savedRate = FrameRate;
    // The steps depend on their order, as the extremes carry over. The first rate sets both. 1500
    // is too high to believe and sets the maximum back to 0 while the minimum stays 12.5, so the
    // following 30 becomes the new maximum, not the earlier 40.
    const struct {
        double rate;
        float min, max;
    } steps[] = {{20.0, 20.0f, 20.0f}, {12.5, 12.5f, 20.0f}, {40.0, 12.5f, 40.0f}, {1500.0, 12.5f, 0.0f}, {30.0, 12.5f, 30.0f}};
    for (const auto& s : steps) {
        // FrameRate is fixed point with 16 fraction bits, so 12.5 is stored as 819200.
        FrameRate = static_cast<Fixed>(s.rate * 65536);
        UpdateDebugStats();
        EXPECT_FLOAT_EQ(FrameRateMin, s.min) << s.rate;
        EXPECT_FLOAT_EQ(FrameRateMax, s.max) << s.rate;
    }
    // With the debug switch off nothing is recorded: 5 is below the minimum, which still stays
    // 12.5.
    SetDebugSwitch(0);
    FrameRate = 5 * 65536;
    UpdateDebugStats();
    EXPECT_FLOAT_EQ(FrameRateMin, 12.5f);
    // The fixture does not save FrameRate, so the test restores it itself.
    FrameRate = savedRate;
}

// The status line of the outside views, read from a popup.iff of its own.
class StatusLineTest : public ::testing::Test {
protected:
    // Writes a message file, loads it, and builds three objects: the player in slot 0, a missile
    // in slot 5 and a ground object in slot 6. Their kind slots point at members of this fixture,
    // which the tests change to steer the text.
    void SetUp() override {
        IffData messages;
        const std::pair<int32_t, const char*> texts[] = {
            {400, "Chase view"}, {402, "%s target: "}, {403, "From the %s target: "}, {404, "Missile view"},
            {405, "Incoming missile"}, {407, "Object: "}, {408, "%s orbit: "}, {409, "Ground observer"},
            {410, "Free camera"}};
        for (const auto& [id, text] : texts) messages.i32(id).str(text);
        // An id of -1 ends the message list; the two other chunks consist of that end mark alone.
        messages.i32(-1);
        IffWriter w;
        w.chunk("PRMT", IffData().i32(-1)).chunk("TITL", IffData().i32(-1)).chunk("MESG", messages);
        w.chunk("END ", std::string());
        dir_.write("data/iff/popup.iff", w.image());
        dir_.mkdir("bin");
        // The file lies in data/iff and the program runs from the sibling directory bin, so it is
        // reached by a path that goes up one level.
        ASSERT_EQ(chdir((dir_ / "bin").c_str()), 0);
        // Messages loaded earlier are dropped first, so the texts come from the file just written.
        PopupUnload();
        PopupInit();

        ResetObjectLists();
        player_.head = {-1, nullptr};
        player_.cockpit = &cockpit_;
        player_.detection = &detection_;
        // -1 means that no fire zone is selected; the sensor test sets 3 to select one.
        cockpit_.pfzSelection = -1;
        ObjectList[0].kind = KIND_PLAYER;
        ObjectList[0].kindSlot = &player_.head;
        missile_.head = {-1, nullptr};
        missile_.movement = &guidance_;
        ObjectList[5].kind = KIND_MISSILE;
        ObjectList[5].kindSlot = &missile_.head;
        std::snprintf(ObjectList[5].name, sizeof ObjectList[5].name, "AGM-114");
        ObjectList[6].kind = KIND_MGOB;
        std::snprintf(ObjectList[6].name, sizeof ObjectList[6].name, "T-72 tank");
        View = ViewState{};
    }
    void TearDown() override {
        PopupUnload();
        // The object list still points at slots inside this fixture, so it is emptied before they
        // are destroyed.
        ResetObjectLists();
        View = ViewState{};
    }
    // Sets the view and the followed object, then returns the line as a string. The other inputs,
    // such as the camera switches and the sensor mode, must be set before the call.
    std::string Text(uint8_t view, WorldObject* followed) {
        View.view = view;
        View.followed = followed;
        char text[160];
        StatusLineText(text, sizeof text);
        return text;
    }
    TempDir dir_;
    PlayerSlot player_{};
    PlayerCockpit cockpit_{};
    PlayerDetection detection_{};
    MissileSlot missile_{};
    MissileGuidance guidance_{};
};

TEST_F(StatusLineTest, EachOutsideViewHasItsText) {
    WorldObject* tank = &ObjectList[6];
    // Views 14 to 16 join a sensor word, TADS by default here, with the object's name: message 408
    // gives the words TADS orbit, and the name follows. View 11 is left out because it depends on
    // the missile switches and has its own test.
    const struct {
        uint8_t view;
        std::string want;
    } cases[] = {{1, ""}, {7, ""}, {8, "Chase view"}, {9, "Ground observer"}, {10, ""}, {12, ""},
                 {13, "Object: T-72 tank"}, {14, "TADS orbit: T-72 tank"}, {15, "TADS target: T-72 tank"},
                 {16, "From the TADS target: T-72 tank"}, {17, "Free camera"}, {18, ""}};
    for (const auto& c : cases) EXPECT_EQ(Text(c.view, tank), c.want) << int(c.view);
    // No viewed object, or a free slot, shows nothing.
    EXPECT_EQ(Text(8, nullptr), "");
    // The followed pointer is valid here, but its slot holds no object, so it counts as nothing to
    // view.
    ObjectList[7].kind = KIND_FREE;
    EXPECT_EQ(Text(8, &ObjectList[7]), "");
}

TEST_F(StatusLineTest, SensorWordFollowsTheRadarAndTheFireZone) {
    WorldObject* tank = &ObjectList[6];
    // The words have an order of preference: with sensor mode 1 a selected fire zone gives PFZ,
    // otherwise FCR; with mode 0 it is TADS whatever the selection. Each check uses a different
    // view, so all three texts with a sensor word are covered.
    detection_.sensorMode = 1;
    EXPECT_EQ(Text(15, tank), "FCR target: T-72 tank");
    cockpit_.pfzSelection = 3;
    EXPECT_EQ(Text(14, tank), "PFZ orbit: T-72 tank");
    detection_.sensorMode = 0;   // a fire zone without the radar is the sight's
    EXPECT_EQ(Text(16, tank), "From the TADS target: T-72 tank");
}

TEST_F(StatusLineTest, MissileViewNamesTheMissileCameraOrTheIncomingOne) {
    WorldObject* missile = &ObjectList[5];
    WorldObject* tank = &ObjectList[6];
    // The missile camera gives its text unless the target is the player; a missile without a
    // target counts as not aimed at the player. The incoming switch gives its own text, even for a
    // missile aimed at the tank, and with both switches off the line is empty.
    const struct {
        int32_t missileCam, incomingCam;
        WorldObject* target;
        std::string want;
    } cases[] = {
        {1, 0, tank, "Missile view"},
        {1, 0, nullptr, "Missile view"},
        {1, 0, &ObjectList[0], ""},   // aimed at the player: only the incoming switch names it
        {1, 1, &ObjectList[0], "Incoming missile"},
        {0, 1, tank, "Incoming missile"},
        {0, 0, tank, ""},
    };
    for (const auto& c : cases) {
        View.MissileCam = c.missileCam;
        View.IncomingMissileCam = c.incomingCam;
        // The target is reached from the followed object through its kind slot and the missile's
        // movement record, which SetUp linked to guidance_.
        guidance_.target = c.target;
        EXPECT_EQ(Text(11, missile), c.want) << c.missileCam << c.incomingCam;
    }
    // Following anything but a missile, view 11 says nothing.
    View.MissileCam = 1;
    EXPECT_EQ(Text(11, tank), "");
}

}  // namespace

namespace {

// The processor the host reports, read as the identification reads a real one.
TEST(ProcessorIdentification, FamiliesReadAsTheirFlagsAndCpuid) {
    struct Case {
        int family;
        uint8_t type, cpuid, intel, fpu;
    };
    // Families 3 and 4 are expected to lack CPUID, so their vendor and signature stay zero;
    // families 5 and 6 have both. Only family 3 reports coprocessor type 3, the others type 1.
    const Case cases[] = {{3, 3, 0, 0, 3}, {4, 4, 0, 0, 1}, {5, 5, 1, 1, 1}, {6, 6, 1, 1, 1}};
    for (const Case& c : cases) {
        // Starts from the card the environment describes and changes the family alone, leaving the
        // rest of the host set-up as it was.
        host::video::Card card = host::video::CardFromEnvironment();
        card.cpuFamily = c.family;
        host::video::Configure(card);
        // The record is cleared for each family, so that a vendor or signature from an earlier one
        // cannot remain.
        CpuInfo = CpuInfoRecord{};
        EXPECT_EQ(DetectCPU(), c.type) << c.family;
        DetectFPU();
        EXPECT_EQ(CpuInfo.cpuidPresent, c.cpuid) << c.family;
        EXPECT_EQ(CpuInfo.intel, c.intel) << c.family;
        EXPECT_EQ(CpuInfo.fpuType, c.fpu) << c.family;
        // The length of 12 is given explicitly so that zero bytes are compared too; read as a C
        // string, an unset vendor would merely be empty.
        EXPECT_EQ(std::string(CpuInfo.vendor, 12), c.cpuid ? "GenuineIntel" : std::string(12, '\0')) << c.family;
        // Bits 8 to 11 of the signature hold the family, so family 5 reads back as 5. The shift
        // binds tighter than the mask.
        EXPECT_EQ(CpuInfo.signature >> 8 & 0xF, c.cpuid ? static_cast<uint32_t>(c.family) : 0u) << c.family;
    }
    // Puts the host back, so later tests do not run on the last family configured here.
    host::video::Reset();
}

}  // namespace

namespace {

// The recorder pane of a played recording over the developer statistics:
// the demo tree's pane picture and screen font, the pane placed where the
// statistics are written (the top left corner).
class RecorderPaneFrame : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        saved_ = Graphics;
        savedCamera_ = MainCamera;
        savedRecorder_ = Recorder;
        // Without a camera the frame draws no scene, which leaves the statistics and the pane as
        // the things to compare.
        MainCamera = nullptr;
        View = ViewState{};
        Gmst = MissionGmst{};
        PauseFlag = 0;
        canvas_ = std::make_unique<Canvas>(320, 240);
        Graphics.window = &canvas_->window;
        Graphics.pane = &canvas_->pane;
        Graphics.drawBuffer = canvas_->window.pixels;
        Graphics.direct = 0;
        Graphics.pageCount = 1;
        Graphics.mode.width = 320;
        Graphics.mode.height = 240;
        Graphics.mode.kind = 0;
        // Every font colour but 0 becomes 200, so the test can recognise statistics text by that
        // single pixel value.
        for (int i = 0; i < 256; ++i) Graphics.TextColourTables[kTextScreenFont][i] = static_cast<uint8_t>(i ? 200 : 0);
        font_ = FontLoad("..\\data\\fonts\\std8.fnt");
        ASSERT_NE(font_, nullptr);
        Graphics.font = font_;
        std::snprintf(MissionDirs.flyart, sizeof MissionDirs.flyart, "..\\data\\art\\");
        PlaybackFlag = 1;
        Recorder.paneShown = 1;
        // Corners are inclusive, so this is 120 by 40 pixels, the same area that PaneArea reads.
        Recorder.layout[0] = RecorderRect{0, 0, 119, 39};
        Recorder.layout[7] = RecorderRect{32, 3, 96, 11};
        // The pane is created last, once the graphics state, the picture directory and the layout
        // are in place.
        CreateRecorderPane();
    }
    void TearDown() override {
        SetDebugSwitch(0);
        Gmst = MissionGmst{};
        PlaybackFlag = 0;
        // The reset acts on the test's own recorder state and so has to come before the saved copy
        // is put back.
        RecorderReset();
        Recorder = savedRecorder_;
        Graphics = saved_;
        MainCamera = savedCamera_;
        // FontLoad may have failed, and TearDown runs even then. The font is freed after Graphics
        // is restored, so Graphics.font no longer refers to it.
        if (font_) FontFree(font_);
        ResetFrameRenderer();
        DemoTreeTest::TearDown();
    }
    std::vector<uint8_t> PaneArea() {
        std::vector<uint8_t> v;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 120; ++x) v.push_back(canvas_->At(x, y));
        return v;
    }
    GraphicsState saved_{};
    RenderCamera* savedCamera_ = nullptr;
    RecorderState savedRecorder_{};
    std::unique_ptr<Canvas> canvas_;
    void* font_ = nullptr;
};

TEST_F(RecorderPaneFrame, ThePaneIsDrawnOverTheDeveloperStatistics) {
    // The pane alone.
    DrawRecorderPane();
    const std::vector<uint8_t> pane = PaneArea();
    int face = 0;
    for (uint8_t p : pane) face += p != 0;
    // Guards the final comparison: an empty pane would make it meaningless.
    ASSERT_GT(face, 1000) << "the pane's picture";
    // The statistics alone write their lines at the top left.
    canvas_->Fill(0);
    // Playback off hides the pane, while the debug switch and developerDisplay turn the statistics
    // on.
    PlaybackFlag = 0;
    SetDebugSwitch(1);
    Gmst.developerDisplay = 1;
    RenderFrame();
    int text = 0;
    for (uint8_t p : PaneArea()) text += p == 200;
    // Shows that the statistics really write inside the pane's area; otherwise the last check
    // could pass without any overlap.
    ASSERT_GT(text, 20) << "the statistics' text under the pane";
    // Both: the pane covers the statistics.
    canvas_->Fill(0);
    PlaybackFlag = 1;
    RenderFrame();
    // The statistics are still switched on, so the area can match the pane alone only if the pane
    // is drawn after them and hides their text completely.
    EXPECT_EQ(PaneArea(), pane);
}

}  // namespace
