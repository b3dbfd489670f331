/*
 * Reads a bundle member into memory and decodes it as a picture or an icon; an empty name, a
 * failed read or undecodable data gives a null result.
 */
#include "platform/bundle_picture.h"

#include "data/bundle_reader.h"
#include "data/memory_stream.h"

#include <QPixmap>

QImage ReadSkinPicture(const TReadBin& bundle, const std::string& member)
{
    if (member.empty()) return {};
    TMemoryStream stream;
    if (!bundle.ReadToStream(member, stream)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(stream.Memory()), static_cast<int>(stream.Size()));
    // RGB32 has no alpha channel, so transparency is lost here, unlike in ReadBundleIcon.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QIcon ReadBundleIcon(const TReadBin& bundle, const std::string& member)
{
    if (member.empty()) return {};
    TMemoryStream stream;
    QPixmap pixmap;
    if (!bundle.ReadToStream(member, stream) ||
        !pixmap.loadFromData(reinterpret_cast<const uchar*>(stream.Memory()), static_cast<uint>(stream.Size())))
        return {};
    return QIcon(pixmap);
}
