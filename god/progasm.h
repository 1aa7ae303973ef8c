// The AI program assembler: readable unit-program source to the bytes of a
// mission's PROG chunk (the chunk's data, without its 8-byte header). The
// demo-data builder writes its missions' programs with it.
//
// One statement per line; '#' starts a comment (outside quotes). Opcode and
// directive names are case-insensitive.
//
//   program NAME            starts a program; NAME is 1..16 characters
//   define NAME VALUE       a named constant for value and ID operands
//   OPCODE [OPERAND]        one instruction of the current program
//   raw OPCODE [VALUE]      an instruction with any opcode and operand
//
// OPCODE is the instruction's name without its CMD_ prefix: CMD_LOADVAR is
// written loadvar, CMD_END end. The operand depends on the opcode:
//   value       a number (decimal, or 0x hexadecimal up to 0xFFFFFFFF), a
//               quoted four-character label 'ABCD', or a defined constant;
//               an ID (a mission ID) is written the same way
//   variable    A..Z
//   pos index   0, 1, 2 or x, y, z
//   label       four characters, bare (LOOP) or quoted ('AB C'); stored
//               with the first character in the lowest byte
//   program     the name of a program anywhere in the source, stored as
//               its byte offset in the bank (call and chain)
//
// A program's text ends at its first end instruction, so end must be the
// last instruction of a program (leave early with stop); the assembler adds
// it when it is missing. A program, its 16-byte name counted as two 8-byte
// slots, fills at most 500 slots: 498 instructions with the end. A branch
// must name a label of its own program; a subroutine that branches into its
// caller's labels writes that branch with raw.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Sets *bank to the whole bank and *offsets to every program's byte offset
// in it, by name. Returns false with "line N: ..." in *error, and changes
// neither output, when the source does not assemble.
bool ProgAssemble(const std::string& source, std::vector<uint8_t>* bank,
                  std::map<std::string, int32_t>* offsets, std::string* error);
