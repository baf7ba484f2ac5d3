// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// The x87 control word the program runs with: all six exceptions masked,
// 64-bit significand, round to nearest.
inline constexpr unsigned short kStartupControlWord = 0x133F;

// Sets the floating-point control word (x87 layout). On x86-64 the SSE unit,
// which does the float and double arithmetic there, gets the same exception
// masks and rounding mode in MXCSR. On other architectures the masks and
// rounding mode are applied through <fenv.h>.
void SetFpuControlWord(unsigned short controlWord);

// The x87 control word as the unit reports it. Bit 6 is reserved and always
// reads as 1 on x86, so 0x133F reads back as 0x137F. Elsewhere this is the
// last word set (0x037F, the x87 default, before any).
unsigned short GetFpuControlWord();

} // namespace platform
