/*
 * Mixes two 24-bit pictures row by row into a third: the area both cover is blended at the given
 * level, and the rest of the source is copied unchanged.
 */
#include "media/blend.h"

#include "platform/pixel_buffer.h"

#include <algorithm>
#include <cstring>

void Blend(const TFastBMP& source, const TFastBMP& target, int level, TFastBMP& output)
{
    level = std::clamp(level, 0, 255);
    if (source.IsEmpty()) {
        output.Clear();
        return;
    }
    // Copies keep the inputs intact when the output is one of them.
    const TFastBMP from = source;
    const TFastBMP to = target;
    if (output.Size() != from.Size()) output.SetSize(from.Width(), from.Height());
    if (output.IsEmpty()) return;

    const int width = from.Width();
    const int blendWidth = std::min(width, to.Width());
    const int blendHeight = std::min(from.Height(), to.Height());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t blendBytes = static_cast<std::size_t>(std::max(blendWidth, 0)) * 3;

    for (int y = 0; y < from.Height(); ++y) {
        const std::uint8_t* b = from.ScanLine(y);
        std::uint8_t* out = output.ScanLine(y);
        std::size_t x = 0;
        if (y < blendHeight) {
            const std::uint8_t* a = to.ScanLine(y);
            for (; x < blendBytes; ++x) out[x] = BlendByte(a[x], b[x], level);
        }
        // With a source 10 pixels wide and a target 6, bytes 0 to 17 are blended and 18 to 29
        // copied. In rows below the target x is still 0, so the whole source row is copied.
        if (x < rowBytes) std::memcpy(out + x, b + x, rowBytes - x);
    }
}
