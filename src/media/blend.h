#pragma once

// The cross-fade of two pictures, byte by byte over whole 24-bit buffers.

#include <cstdint>

class TFastBMP;

// One byte of the blend: source + ((target - source) * level) >> 8, the shift arithmetic (a
// negative product rounds down). Level 0 gives the source; 255 comes within one of the target.
constexpr std::uint8_t BlendByte(std::uint8_t target, std::uint8_t source, int level)
{
    return static_cast<std::uint8_t>(source + (((target - source) * level) >> 8));
}

// Output takes the source's size; where the target covers it, each byte (blue, green, red) is
// BlendByte of the target over the source, elsewhere the source's own. Levels outside 0..255 are
// clamped. Output may be the source or the target itself.
void Blend(const TFastBMP& source, const TFastBMP& target, int level, TFastBMP& output);
