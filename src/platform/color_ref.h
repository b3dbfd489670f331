#pragma once

// Colours as the data and the settings store them: a Windows colour value, red in the low byte,
// then green, then blue.

#include <QColor>

#include <cstdint>

inline QColor FromColorRef(std::int32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline std::int32_t ToColorRef(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}
