/*
 * Copies the member into memory and lets Qt recognise the picture format from the bytes; a failure
 * at any step ends in a null image.
 */
#include "platform/bundle_picture.h"

#include "data/bundle_reader.h"
#include "data/memory_stream.h"

QImage ReadSkinPicture(const TReadBin& bundle, const std::string& member)
{
    if (member.empty()) return {};
    TMemoryStream stream;
    if (!bundle.ReadToStream(member, stream)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(stream.Memory()), static_cast<int>(stream.Size()));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}
