/*
 * Looks a scan code up in a short table and falls back to the caller's own name: 12 and 74 both
 * give MINUS, while an unlisted code returns the name pointer unchanged.
 */
#include "god/tutorkeys.h"

namespace {

struct Word {
    int32_t scan;
    const char* word;
};

constexpr Word kWords[] = {
    {12, "MINUS"}, {74, "MINUS"}, {13, "PLUS"},  {78, "PLUS"},  {14, "BSPAC"}, {15, "TAB"},  {26, "LBRK"},
    {27, "RBRK"},  {28, "ENTER"}, {39, "SEMI"},  {40, "QUOTE"}, {41, "TILDE"}, {43, "BSLAS"}, {51, "COMMA"},
    {52, "PERD"},  {53, "SLASH"}, {71, "HOME"},  {72, "UP"},    {73, "PGUP"},  {75, "LEFT"}, {77, "RIGHT"},
    {79, "END"},   {80, "DOWN"},  {81, "PGDN"},  {82, "INS"},   {83, "DEL"}};

}  // namespace

const char* SpokenKeyWord(int32_t scan, const char* name) {
    for (const Word& w : kWords)
        if (w.scan == scan) return w.word;
    return name;
}
