// The FLOW assembler: readable mission-flow source to the words of a FLOW
// chunk (the chunk's data, little-endian, without its 8-byte header). The
// demo-data builder writes its missions' programs with it.
//
// One command group per statement; a statement may span lines; '#' starts a
// comment. Numbers are decimal or 0x hexadecimal, -32768..65535.
//
//   score      G when TEST add N
//   upkeep     G when TEST set SEL V
//   objective  G when TEST priority A required B value C
//   rank       G when TEST {and TEST} rank R points P
//   groupscore G when TEST {and TEST} [special S] value N
//   test       G when TEST
//   words      W {W}                      raw words, taken as they are
//
// G is the unit group 0..31. TEST is [SEL] COND [operands]: SEL is K (the
// default: K + X, or the special words of group 31), KXM, M or S; COND is EQ,
// NE, LT, GT, LE, GE, ANY (one operand), IN, OUT (low and high; one operand
// means both), ENDFLAG, CTRLWORD (one operand) or END (none). The rank and
// groupscore lists get their closing END command from the assembler unless
// the first test is END. S is -1 or 0x4000..0x4FFF; without it N must be
// neither, since the evaluator would take N for the special value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends nothing and returns false with "line N: ..." in *error when the
// source does not assemble.
bool FlowAssemble(const std::string& source, std::vector<uint8_t>* data, std::string* error);
