#include "engine/shadow/shadow.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/errors.h"
#include "platform/profile.h"
#include "platform/random.h"

namespace {

// An edge from the .ini or the game beyond this would overflow the texture's
// byte count; no outline needs more texels than a screen has rows.
constexpr int32_t kMaxEdge = 4096;

int32_t SaneEdge(int32_t edge) { return edge < 0 ? 0 : edge > kMaxEdge ? kMaxEdge : edge; }

uint8_t* NewTexture(int32_t bytes) {
    if (bytes <= 0) return nullptr;
    auto* t = static_cast<uint8_t*>(EngineAllocOrDie(static_cast<size_t>(bytes), "Shadow::texture", bytes));
    std::memset(t, 0, static_cast<size_t>(bytes));
    return t;
}

}  // namespace

int32_t Shadow::default_edge = 1;
int32_t Shadow::default_rate = 1;
uint8_t Shadow::enabled = 1;

void Shadow::Configure(const char* iniFile) {
    default_edge = SaneEdge(GetPrivateProfileInt("VFXOASystem", "DefaultShadowWidth", 32, iniFile));
    default_rate = GetPrivateProfileInt("VFXOASystem", "DefaultShadowRecalcRate", 3, iniFile);
}

Shadow::Shadow() : edge(default_edge), size(default_edge * default_edge), rate(default_rate) {
    texture = NewTexture(size);
    RestartCountdown();
}

Shadow::~Shadow() { std::free(texture); }

void Shadow::SetSize(int32_t newEdge) {
    std::free(texture);
    texture = nullptr;
    edge = SaneEdge(newEdge);
    size = edge * edge;
    texture = NewTexture(size);
    recalc = 1;
    RestartCountdown();
}

void Shadow::SetRecalcRate(int32_t newRate) {
    rate = newRate;
    RestartCountdown();
}

void Shadow::RestartCountdown() { countdown = rate < 1 ? 0 : GameRand() % rate + 1; }
