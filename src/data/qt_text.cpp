/*
 * Converts between Windows-1251 and Qt text one unit at a time, so the length never changes.
 */
#include "data/qt_text.h"

#include "data/text.h"

#include <QString>

QString ToQString(std::string_view cp1251Text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(cp1251Text.size()));
    for (char c : cp1251Text)
        out += QChar(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string FromQString(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const int b = cp1251::FromUnicode(ch.unicode());
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
