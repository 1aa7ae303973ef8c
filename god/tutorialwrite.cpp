#include "god/tutorialwrite.h"

#include "god/misswrite.h"

namespace {

// A language block: a text of at most one character stands alone (the
// reader then takes it for every language); longer texts carry all three.
void Block(ChunkImage& out, const TutorialText& t) {
    if (t.en.size() <= 1 && t.fr.empty() && t.de.empty()) {
        out.str(t.en);
        return;
    }
    out.str(t.en).str(t.fr.empty() ? t.en : t.fr).str(t.de.empty() ? t.en : t.de);
}

}  // namespace

std::vector<uint8_t> BuildTutorialChunk(const TutorialScriptDesc& script) {
    ChunkImage out;
    for (int i = 0; i < 6; ++i) out.i32(0);   // the two unused positions
    out.str("").str("");                      // the unused intro name and text
    out.str(script.endName).str(script.endText);
    out.i32(static_cast<int32_t>(script.steps.size()));
    for (const TutorialStepDesc& s : script.steps) {
        out.u8(s.type).i32(s.x).i32(s.y).i32(s.z);
        out.str(s.messageName);
        Block(out, s.message);
        out.str(s.completionName);
        Block(out, s.completion);
        out.i32(s.nag1Time).str(s.nag1Name);
        Block(out, s.nag1);
        out.i32(s.nag2Time).str(s.nag2Name);
        Block(out, s.nag2);
    }
    return out.image();
}
