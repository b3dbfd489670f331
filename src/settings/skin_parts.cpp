#include "settings/skin_parts.h"

#include "data/bundle_reader.h"
#include "data/memory_stream.h"
#include "data/qt_text.h"
#include "screen/key_scanner.h"

#include <algorithm>

QImage ReadSkinPicture(const TReadBin& bundle, const std::string& member)
{
    if (member.empty()) return {};
    TMemoryStream stream;
    if (!bundle.ReadToStream(member, stream)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(stream.Memory()), static_cast<int>(stream.Size()));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QFont SkinFont(const std::string& name, int points, const std::string& style)
{
    QFont font(ToQString(name));
    // Sizes of the data are points at 96 pixels to the inch, whatever the screen says.
    if (points > 0) font.setPixelSize(std::clamp(static_cast<int>(points * 96.0 / 72.0 + 0.5), 1, 2048));
    const TFontStyles styles = FontStylesFrom(style);
    font.setBold(styles.bold);
    font.setItalic(styles.italic);
    font.setUnderline(styles.underline);
    font.setStrikeOut(styles.strikeout);
    return font;
}
