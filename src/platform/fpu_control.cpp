// SPDX-License-Identifier: MIT
#include "platform/fpu_control.h"

#include <cfenv>

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#include <xmmintrin.h>
#endif

namespace platform {

namespace {

constexpr unsigned kExceptionMaskBits = 0x3F; // invalid ... precision
constexpr unsigned kRoundingShift = 10;
constexpr unsigned kRoundingBits = 0x3;

} // namespace

#if defined(__x86_64__) || defined(__i386__)

namespace {

// MXCSR keeps the same six masks in bits 7-12 and the same rounding field in
// bits 13-14 as the x87 word keeps in bits 0-5 and 10-11.
constexpr unsigned kMxcsrMaskShift = 7;
constexpr unsigned kMxcsrRoundingShift = 13;

unsigned MxcsrFor(unsigned current, unsigned controlWord)
{
    const unsigned masks = controlWord & kExceptionMaskBits;
    const unsigned rounding = (controlWord >> kRoundingShift) & kRoundingBits;
    const unsigned fieldBits = (kExceptionMaskBits << kMxcsrMaskShift) | (kRoundingBits << kMxcsrRoundingShift);
    return (current & ~fieldBits) | (masks << kMxcsrMaskShift) | (rounding << kMxcsrRoundingShift);
}

} // namespace

void SetFpuControlWord(unsigned short controlWord)
{
    // A pending flag would trap at the next instruction once its exception
    // is unmasked.
    std::feclearexcept(FE_ALL_EXCEPT);
    fpu_control_t x87 = controlWord;
    _FPU_SETCW(x87);
    _mm_setcsr(MxcsrFor(_mm_getcsr(), controlWord));
}

unsigned short GetFpuControlWord()
{
    fpu_control_t x87 = 0;
    _FPU_GETCW(x87);
    return static_cast<unsigned short>(x87);
}

#else

namespace {

unsigned short lastControlWord = 0x037F;

int FenvExceptions(unsigned bits)
{
    int result = 0;
#ifdef FE_INVALID
    if (bits & 0x01) result |= FE_INVALID;
#endif
#ifdef FE_DIVBYZERO
    if (bits & 0x04) result |= FE_DIVBYZERO;
#endif
#ifdef FE_OVERFLOW
    if (bits & 0x08) result |= FE_OVERFLOW;
#endif
#ifdef FE_UNDERFLOW
    if (bits & 0x10) result |= FE_UNDERFLOW;
#endif
#ifdef FE_INEXACT
    if (bits & 0x20) result |= FE_INEXACT;
#endif
    return result;
}

int FenvRounding(unsigned field)
{
    switch (field) {
#ifdef FE_DOWNWARD
    case 1: return FE_DOWNWARD;
#endif
#ifdef FE_UPWARD
    case 2: return FE_UPWARD;
#endif
#ifdef FE_TOWARDZERO
    case 3: return FE_TOWARDZERO;
#endif
    default: return FE_TONEAREST;
    }
}

} // namespace

void SetFpuControlWord(unsigned short controlWord)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    const unsigned masked = controlWord & kExceptionMaskBits;
#if defined(__GLIBC__)
    // Trapping is a glibc extension and many units have none; masking all
    // of them is what matters.
    fedisableexcept(FenvExceptions(masked));
    feenableexcept(FenvExceptions(~masked & kExceptionMaskBits));
#endif
    std::fesetround(FenvRounding((controlWord >> kRoundingShift) & kRoundingBits));
    lastControlWord = controlWord;
}

unsigned short GetFpuControlWord() { return lastControlWord; }

#endif

} // namespace platform
