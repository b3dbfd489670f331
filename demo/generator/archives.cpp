// The archives of archives.h and what they hold.

#include "archives.h"

#include "clips.h"
#include "media_tools.h"
#include "rar_writer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace demo_media {
namespace {

// A ZIP archive of stored entries; names are UTF-8 (flagged so), folders end in "/".
QByteArray WriteZipArchive(const std::vector<std::pair<QString, QByteArray>>& entries, std::uint32_t dosTime)
{
    // Two buffers grow side by side: out takes each entry's local header, name and data, while
    // directory takes the matching central record. The directory is appended once all entries are
    // written, as the format wants it behind them. Sizes and offsets have 32-bit fields, name
    // lengths and the entry count 16-bit ones, so the archive must stay below 4 GiB and 65,536
    // entries.
    QByteArray out, directory;
    // ZIP fields are little-endian, so the low byte goes first: the signature 0x04034B50 comes out
    // as the bytes 50 4B 03 04, which begin with "PK".
    auto put16 = [](QByteArray& b, std::uint16_t v) {
        b.append(static_cast<char>(v & 0xFF));
        b.append(static_cast<char>(v >> 8));
    };
    auto put32 = [&](QByteArray& b, std::uint32_t v) {
        put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
        put16(b, static_cast<std::uint16_t>(v >> 16));
    };
    for (const auto& [name, data] : entries) {
        const QByteArray utf8 = name.toUtf8();
        const bool folder = name.endsWith(QLatin1Char('/'));
        // The inner call gives the checksum's starting value, and the outer one runs over the
        // data. An entry without data, such as a folder, gets 0.
        const auto crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size())));
        // Taken before anything of this entry is appended, because the central record must point
        // at the start of the local header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        // The two lengths are equal only for a pure ASCII name, as other characters take more
        // UTF-8 bytes than UTF-16 units. Seven Cyrillic letters make 14 bytes against 7 units,
        // which sets bit 11, the mark of a UTF-8 name. The catalog's names are ASCII and leave it
        // clear.
        const std::uint16_t flags = utf8.size() != name.size() ? 0x0800 : 0;
        // These 24 bytes stand in the same order in the local header and in the central record, so
        // they are built once and appended to both, which keeps the two in agreement.
        QByteArray common;
        put16(common, flags);
        put16(common, 0); // stored
        put32(common, dosTime);
        put32(common, crc);
        // The compressed and the plain size are the same number, since the data is stored as it
        // is.
        put32(common, static_cast<std::uint32_t>(data.size()));
        put32(common, static_cast<std::uint32_t>(data.size()));
        put16(common, static_cast<std::uint16_t>(utf8.size()));
        put16(common, 0); // no extra field

        // The local header is 30 bytes: signature, version needed (20 means 2.0) and the common
        // part. The name and the data must follow it directly, because a reader finds the data by
        // adding the lengths.
        put32(out, 0x04034B50);
        put16(out, 20);
        out.append(common);
        out.append(utf8);
        out.append(data);

        // The central record is 46 bytes before its name. It repeats the common part and adds the
        // attributes and the offset of the local header.
        put32(directory, 0x02014B50);
        put16(directory, 20); // made by: MS-DOS file system, version 2.0
        put16(directory, 20);
        directory.append(common);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, folder ? 0 : 1); // text
        // MS-DOS attributes: 0x10 marks a directory, 0x20 an ordinary file with its archive bit.
        // They match the "made by" field above, which tells a reader how to understand them.
        put32(directory, folder ? 0x10 : 0x20);
        put32(directory, offset);
        directory.append(utf8);
    }
    // The end record needs the place where the directory starts, so the size of out is noted
    // before the directory is added.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.append(directory);
    // The end record is 22 bytes. Its two zeros are disk numbers, the entry count is given twice
    // (for this disk and for the whole archive), and the last zero is the length of an absent
    // comment.
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace

// Writes the catalog of hand tools as a ZIP: one folder entry and four text files inside it. The
// folder comes first and has no data; its trailing slash is what makes WriteZipArchive treat it as
// a folder. A new file needs the "catalog/" prefix to land there, and the readme names the other
// files, so it has to change with them.
void MakeCatalogZip(const QString& path)
{
    const std::vector<std::pair<QString, QByteArray>> entries = {
        {U("catalog/"), {}},
        {U("catalog/readme.txt"),
         Utf8("Каталог инструмента к руководству «Автомобиль Демо»\n\n"
              "В каталоге перечислен инструмент, которого хватает для обслуживания\n"
              "и большей части ремонтных работ, описанных в руководстве. Файлы .csv\n"
              "открываются любой программой электронных таблиц; поля разделены\n"
              "точкой с запятой.\n\n"
              "hand_tools.csv    - ключи, головки и другой ручной инструмент;\n"
              "special_tools.csv - специальные приспособления с номерами по каталогу;\n"
              "road_kit.txt      - что возить с собой в багажнике.\n")},
        {U("catalog/hand_tools.csv"),
         Utf8("Инструмент;Размер;Где применяется\n"
              "Ключ накидной;10 x 13 мм;крышка головки блока, генератор\n"
              "Ключ рожковый;17 x 19 мм;датчик давления масла, тяги\n"
              "Головка торцевая;13 мм;крепление суппорта, стартер\n"
              "Головка свечная;21 мм;свечи зажигания\n"
              "Ключ баллонный;19 мм;гайки и болты колёс\n"
              "Ключ динамометрический;20-200 Н·м;головка блока, ступицы, колёса\n"
              "Щуп плоский;0,05-1,00 мм;зазоры клапанов и замков колец\n")},
        {U("catalog/special_tools.csv"),
         Utf8("Приспособление;Номер по каталогу;Назначение\n"
              "Оправка для установки поршня;ДМ 01.101;сжатие колец при установке поршня\n"
              "Фиксатор маховика;ДМ 01.102;стопорение коленчатого вала\n"
              "Съёмник шаровой опоры;ДМ 03.201;выпрессовка пальцев шаровых опор\n"
              "Ключ натяжного ролика;ДМ 01.105;натяжение ремня ГРМ\n"
              "Съёмник масляного фильтра;ДМ 02.110;снятие фильтра\n")},
        {U("catalog/road_kit.txt"),
         Utf8("Что возить с собой\n\n"
              "- баллонный ключ и домкрат (лежат в нише запасного колеса);\n"
              "- набор предохранителей и ламп;\n"
              "- буксировочный трос и знак аварийной остановки;\n"
              "- аптечку и огнетушитель;\n"
              "- литр моторного масла и бутылку охлаждающей жидкости.\n\n"
              "Зимой добавьте щётку, скребок для стёкол и провода для запуска\n"
              "двигателя от другого автомобиля.\n")},
    };
    // All five entries, the folder included, carry this one fixed time, so the time of generation
    // does not get into the archive.
    WriteFile(path, WriteZipArchive(entries, DosDateTime(2004, 3, 15, 10, 30, 0)));
}

namespace {

// A drawing of a fixture in the manner of a workshop sheet: two views, sizes and a title block.
QImage FixtureDrawing()
{
    // Only the picture and its frame follow these two sizes. The coordinates below are fixed
    // pixels, so another size needs them moved by hand.
    constexpr int kW = 400, kH = 280;
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(QColor(252, 252, 246));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(20, 24, 40), 2), thin(QColor(20, 24, 40), 1), axis(QColor(120, 40, 40), 1, Qt::DashDotLine);
    p.setPen(thin);
    p.drawRect(QRectF(6, 6, kW - 12, kH - 12));
    // Section of the sleeve: a tapered ring.
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // The two walls mirror each other about x = 130, where the axis is drawn: 60 and 200 lie 70 to
    // either side, 86 and 174 lie 44. The opening narrows from 100 pixels at the top to 88 at the
    // bottom, which shows the taper.
    const QPolygonF left({QPointF(60, 50), QPointF(80, 50), QPointF(86, 190), QPointF(70, 190)});
    const QPolygonF right({QPointF(200, 50), QPointF(180, 50), QPointF(174, 190), QPointF(190, 190)});
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(QPen(QColor(20, 24, 40), 0.8));
    // Hatching of the cut walls: 14 strokes, 10 pixels apart, each rising 8 pixels. The shift of
    // 0.4 and 0.5 per step lets the strokes follow the slanting walls: the left ones start at x =
    // 62 and end up at 67.2. The right wall mirrors them about x = 130, as 198 = 260 - 62.
    for (int k = 0; k < 14; ++k) {
        p.drawLine(QPointF(62 + k * 0.4, 60 + k * 10), QPointF(78 + k * 0.5, 52 + k * 10));
        p.drawLine(QPointF(198 - k * 0.4, 60 + k * 10), QPointF(182 - k * 0.5, 52 + k * 10));
    }
    p.setPen(axis);
    p.drawLine(QPointF(130, 36), QPointF(130, 204));
    // Sizes.
    p.setPen(thin);
    p.setFont(Font(11));
    // Draws a size line from a to b with an open arrowhead at each end, and its text centred on
    // at. d points 6 pixels along the line and n is 3 pixels square to it: from (80, 36) to (180,
    // 36) they are (6, 0) and (0, 3), so the first arrowhead runs from (80, 36) to (86, 39) and
    // (86, 33). The points must differ, as their distance is a divisor.
    auto dimension = [&](QPointF a, QPointF b, const QString& text, QPointF at) {
        p.drawLine(a, b);
        const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y()) * 6.0;
        const QPointF n(-d.y() / 2, d.x() / 2);
        p.drawLine(a, a + d + n);
        p.drawLine(a, a + d - n);
        p.drawLine(b, b - d + n);
        p.drawLine(b, b - d - n);
        p.drawText(QRectF(at.x() - 40, at.y() - 9, 80, 18), Qt::AlignCenter, text);
    };
    // The texts are given, not measured: the inner width at the top is 100 pixels here and the
    // outer width at the bottom 120. A change of the outline therefore moves neither the size
    // lines nor their numbers.
    dimension({80, 36}, {180, 36}, U("Ø82,0"), {130, 26});
    dimension({70, 214}, {190, 214}, U("Ø86,5"), {130, 226});
    dimension({220, 50}, {220, 190}, U("60"), {236, 120});
    // Extension lines run from the outer corners of the right wall to 6 pixels past the height's
    // size line at x = 220.
    p.drawLine(QPointF(200, 50), QPointF(226, 50));
    p.drawLine(QPointF(190, 190), QPointF(226, 190));
    // The view from above: two circles.
    p.setPen(outline);
    // Both circles share the centre (318, 100), and the two axes cross there, passing the outer
    // circle by 10 pixels sideways and 8 up and down.
    p.drawEllipse(QPointF(318, 100), 52, 52);
    p.drawEllipse(QPointF(318, 100), 44, 44);
    p.setPen(axis);
    p.drawLine(QPointF(256, 100), QPointF(380, 100));
    p.drawLine(QPointF(318, 40), QPointF(318, 160));
    // Title block.
    p.setPen(thin);
    // The block sits in the corner of the frame: 170 + 224 = 394 and 236 + 38 = 274 are the
    // frame's right and bottom edges. The line at y = 256 splits it into a row of 20 pixels for
    // the name and one of 18 for the number, material and scale.
    p.drawRect(QRectF(170, 236, 224, 38));
    p.drawLine(QPointF(170, 256), QPointF(394, 256));
    p.setFont(Font(10, true));
    p.drawText(QRectF(176, 236, 216, 20), Qt::AlignVCenter | Qt::AlignLeft, U("Оправка для установки поршня"));
    p.setFont(Font(9));
    p.drawText(QRectF(176, 256, 216, 18), Qt::AlignVCenter | Qt::AlignLeft, U("ДМ 01.101   сталь 45   масштаб 1:1"));
    // The note is wrapped within 150 pixels, so it ends at x = 164, short of the title block at
    // 170.
    p.drawText(QRectF(14, 246, 150, 24), Qt::AlignLeft | Qt::TextWordWrap, U("Внутреннюю поверхность отполировать."));
    return img;
}

// Encodes in memory, as the archive writer takes an entry's data as bytes. The buffer writes
// straight into bytes, which must therefore outlive it. A failed save, for instance when Qt has no
// JPEG writer, ends in Throw rather than in an empty picture within the archive.
QByteArray JpegBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 85)) Throw(U("picture"), U("cannot be encoded as JPEG"));
    return bytes;
}

} // namespace

// Makes the parts archive in memory and writes it in one go. The brake picture is painted first,
// then every entry is listed with its name, data, folder mark and time.
void MakePartsRar(const QString& path)
{
    QImage scheme = ClipBackdrop(320, 240, U("Дисковый тормоз"));
    {
        // The block ends the painter before the picture is encoded below; a painter still active
        // on the image could hold it while it is read.
        QPainter p(&scheme);
        p.setRenderHint(QPainter::Antialiasing);
        DrawBrake(p, 0.3, 0.0, 1.0, 0.0, 0);
    }
    // Folders have entries of their own, with no data and true as the mark, and each stands before
    // what it holds. Paths are joined with a backslash here, unlike the slashes of the ZIP. The
    // folders share one time while the files have their own, so a listing shows varied dates. A
    // file added in a new folder needs that folder's entry ahead of it to keep this order.
    const std::vector<RRarEntry> entries = {
        {U("Прочтите.txt"),
         WindowsText("Архив запасных частей к руководству «Автомобиль Демо»\n\n"
                     "В архиве собраны справочные листы по деталям, которые чаще всего\n"
                     "меняют при ремонте: поршневая группа, ремень привода ГРМ, тормозные\n"
                     "колодки, а также чертёж оправки для установки поршня и таблица\n"
                     "моментов затяжки резьбовых соединений.\n\n"
                     "Листы удобно распечатать и взять с собой в гараж или в магазин\n"
                     "запчастей. Номера деталей приведены по каталогу завода-изготовителя;\n"
                     "перед покупкой сверьте их с табличкой на кузове и с VIN-кодом.\n"),
         false, DosDateTime(2004, 3, 12, 9, 15, 0)},
        {U("Двигатель"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Двигатель\\Ремень ГРМ.txt"),
         WindowsText("Ремень привода газораспределительного механизма\n\n"
                     "Ремень заменяют через каждые 60 000 км пробега или раз в четыре года,\n"
                     "смотря что наступит раньше. Обрыв ремня на этом двигателе приводит\n"
                     "к встрече клапанов с поршнями и к дорогому ремонту головки блока.\n\n"
                     "Вместе с ремнём меняют натяжной и опорный ролики. Перед снятием\n"
                     "старого ремня совместите метку на шкиве коленчатого вала и метку\n"
                     "на шкиве распределительного вала с метками на крышке, а после\n"
                     "установки нового ремня проверните коленчатый вал на два оборота\n"
                     "и убедитесь, что метки снова совпали.\n\n"
                     "Натяжение проверяют на середине длинной ветви: усилием большого\n"
                     "и указательного пальцев ремень должен поворачиваться не больше\n"
                     "чем на 90°.\n"),
         false, DosDateTime(2004, 2, 27, 14, 40, 0)},
        {U("Двигатель\\Поршневая группа"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Двигатель\\Поршневая группа\\Поршни.txt"),
         WindowsText("Поршни\n\n"
                     "Поршни отлиты из алюминиевого сплава и по наружному диаметру\n"
                     "разбиты на пять классов - A, B, C, D и E - через 0,01 мм. Класс\n"
                     "выбит на днище поршня; тот же класс обозначен на блоке цилиндров\n"
                     "рядом с каждым цилиндром.\n\n"
                     "Номинальный диаметр цилиндра      82,00 мм\n"
                     "Первый ремонтный размер           82,40 мм\n"
                     "Второй ремонтный размер           82,80 мм\n"
                     "Зазор между поршнем и цилиндром   0,025-0,045 мм\n\n"
                     "Поршни одного двигателя подбирают по массе: разница не должна\n"
                     "превышать 5 г. Стрелка на днище поршня при сборке направлена\n"
                     "в сторону привода распределительного вала.\n"),
         false, DosDateTime(2004, 2, 20, 11, 5, 0)},
        {U("Двигатель\\Поршневая группа\\Кольца.txt"),
         WindowsText("Поршневые кольца\n\n"
                     "На каждом поршне стоят два компрессионных кольца и одно\n"
                     "маслосъёмное. Верхнее компрессионное кольцо хромированное, нижнее\n"
                     "имеет проточку и ставится надписью «TOP» вверх.\n\n"
                     "Зазор в замке кольца, вставленного в цилиндр:\n"
                     "  компрессионные кольца   0,25-0,45 мм\n"
                     "  маслосъёмное кольцо     0,25-0,50 мм\n"
                     "Предельно допустимый зазор  1,0 мм\n\n"
                     "Замки соседних колец разводят под углом 120° друг к другу\n"
                     "и не располагают напротив поршневого пальца.\n"),
         false, DosDateTime(2004, 2, 20, 11, 20, 0)},
        {U("Тормоза"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Тормоза\\Колодки.txt"),
         WindowsText("Тормозные колодки передних колёс\n\n"
                     "Толщина новой накладки 12 мм. Колодки меняют, когда толщина\n"
                     "накладки уменьшилась до 2 мм, и всегда сразу на обоих колёсах\n"
                     "одной оси.\n\n"
                     "Порядок замены\n"
                     "1. Поднимите переднюю часть автомобиля и снимите колесо.\n"
                     "2. Отверните нижний болт направляющего пальца суппорта\n"
                     "   и поверните суппорт вверх.\n"
                     "3. Выньте изношенные колодки и утопите поршень в цилиндр,\n"
                     "   следя за уровнем жидкости в бачке.\n"
                     "4. Поставьте новые колодки, опустите суппорт и затяните болт\n"
                     "   моментом 30 Н·м.\n"
                     "5. Несколько раз нажмите на педаль тормоза, чтобы колодки\n"
                     "   встали на место.\n\n"
                     "Первые 200 км избегайте резких торможений: накладки\n"
                     "прирабатываются к диску.\n"),
         false, DosDateTime(2004, 3, 1, 16, 10, 0)},
        {U("Тормоза\\Схема.jpg"), JpegBytes(scheme), false, DosDateTime(2004, 3, 1, 16, 30, 0)},
        {U("Приспособления"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Приспособления\\Оправка для поршня.jpg"), JpegBytes(FixtureDrawing()), false, DosDateTime(2004, 3, 5, 13, 20, 0)},
        {U("Docs"), {}, true, DosDateTime(2004, 3, 12, 9, 0, 0)},
        {U("Docs\\Moments.txt"),
         WindowsText("Моменты затяжки основных резьбовых соединений, Н·м\n\n"
                     "Болты головки блока (в три приёма)        20 / 70 / +90°\n"
                     "Гайки выпускного коллектора                21\n"
                     "Болт шкива коленчатого вала                100\n"
                     "Свечи зажигания                            25\n"
                     "Болты крепления суппорта                   90\n"
                     "Болты крепления колёс                      90\n"
                     "Гайка ступицы переднего колеса             230\n"
                     "Сливная пробка картера                     35\n"),
         false, DosDateTime(2004, 1, 16, 8, 45, 0)},
    };
    WriteFile(path, WriteRarArchive(entries));
}

} // namespace demo_media
