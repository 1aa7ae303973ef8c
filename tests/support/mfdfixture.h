// The demo cockpit loaded over a 320x240 screen window, with a player
// helicopter whose components the test owns: the fixture of the MFD page and
// cockpit input tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "god/camera.h"
#include "god/command.h"
#include "god/frameloop.h"
#include "god/mission.h"
#include "god/objmgr.h"
#include "god/startup.h"
#include "graphics/screen.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "legos/cockpit/plyrcpit.h"
#include "legos/damage/damg.h"
#include "legos/detect/plyrdtct.h"
#include "legos/lego.h"
#include "legos/mcontrol/plyrmcon.h"
#include "legos/wcontrol/heliwcon.h"
#include "objects/objects.h"
#include "render/rndrcpit.h"
#include "render/rndrmfd.h"
#include "tests/support/demotree.h"

constexpr int32_t kInverseInk = 7;

class MfdTest : public DemoTreeTest {
protected:
    void SetUp() override {
        DemoTreeTest::SetUp();
        std::snprintf(PathFont, sizeof PathFont, "..\\data\\fonts");
        std::snprintf(PathFlyart, sizeof PathFlyart, "..\\data\\art");
        LegoSetDataDirectory("..\\data\\iff\\");
        pixels_.assign(320 * 240, 0);
        window_ = Window{pixels_.data(), 319, 239, nullptr, 0};
        pane_ = Pane{&window_, 0, 0, 319, 239};
        savedWindow_ = Graphics.window;
        savedPane_ = Graphics.pane;
        Graphics.window = &window_;
        Graphics.pane = &pane_;
        Graphics.FixedColours[kFixedGreen] = 250;
        Graphics.FixedColours[kFixedDarkGreen] = 251;
        Graphics.FixedColours[kFixedBlack] = 0;
        // Highlighted text turns every inked pixel to one colour.
        for (int i = 0; i < 256; ++i) Graphics.TextColourTables[kTextInverse][i] = static_cast<uint8_t>(kInverseInk);
        // The cockpit loads the tree's fonts, art and text tables, not what
        // an earlier test's cockpit left loaded.
        ResetCockpitRender();
        Cockpit_Init();
        Cockpit_Load(&CockpitHelicopterPlayer, LegoKeyOf("PCPT"), 0, "PLYR");
        CockpitHelicopterPlayer.link.slotIndex = 0;
        CockpitHelicopterPlayer.link.owner = &ObjectList[0];
        CockpitCurrentShapes();
        slot_.cockpit = &CockpitHelicopterPlayer;
        slot_.weapons = &weapons_;
        slot_.damage = &damage_;
        slot_.movement = &movement_;
        slot_.detection = &detection_;
        slot_.object = &ObjectList[0];
        for (PlayerSystem& s : damage_.systems) s.maximum = 100;
        for (FixVector& w : movement_.waypoints) w = FixVector{-1, -1, -1};
        // The objects the tests use start empty, whatever an earlier test
        // left in them (a unit's record there gives a target its radius).
        for (int i = 0; i < 4; ++i) ObjectList[i] = WorldObject{};
        ObjectList[0].kind = KIND_PLAYER;
        ObjectList[0].kindSlot = &slot_.head;
        ObjectList[0].position = FixVector{100000, 100000, 500};
        View.followed = &ObjectList[0];
        View.view = 1;
        PlayerNav = PlayerNavigation{};
        TadsZoomLevel = 0;
    }
    void TearDown() override {
        ResetCockpitRender();
        for (int i = 0; i < 4; ++i) ObjectList[i] = WorldObject{};
        std::memset(apTargetsKestrin, 0, sizeof apTargetsKestrin);
        View.followed = nullptr;
        Graphics.window = savedWindow_;
        Graphics.pane = savedPane_;
        GunFiredIndicator = 0;
        DemoTreeTest::TearDown();
    }
    // Shows `page` on the first MFD (alone in the first variant).
    void Show(uint8_t page, int32_t variant = 1) {
        c_.CockpitVariant = variant;
        c_.mfds[0].page = page;
        c_.mfds[1].page = kMfdSys;
        RenderMFDs(&c_);
    }
    int32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * 320 + x]; }
    // At MFD 0's point (x, y).
    int32_t Mfd(int32_t x, int32_t y) const { return At(c_.mfds[0].x + x, c_.mfds[0].y + y); }
    int Ink(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        int n = 0;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) n += Mfd(x, y) != 0;
        return n;
    }
    std::vector<int32_t> Area(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
        std::vector<int32_t> v;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) v.push_back(Mfd(x, y));
        return v;
    }
    std::vector<uint8_t> pixels_;
    Window window_{};
    Pane pane_{};
    Window* savedWindow_ = nullptr;
    Pane* savedPane_ = nullptr;
    PlayerSlot slot_{};
    HeliWeaponControl weapons_{};
    PlayerDamage damage_{};
    PlayerMovement movement_{};
    PlayerDetection detection_{};
    PlayerCockpit& c_ = CockpitHelicopterPlayer;
};
