/*
 * Generates two throwaway manuals on disk for the viewer tests and returns the run folder of each.
 * Page texts and tree entries are held as UTF-8 literals and become Windows-1251 on the way out:
 * the pages as they are written below a pack folder, the captions as a tree list is built. The
 * pack folder is then turned into interface.dat and the tree lists into Mev.dhl, so pages and
 * pictures have to be written before the pack is built. The links manual also gets loose files,
 * among them a ZIP archive assembled byte by byte.
 */
#include "small_manual.h"

#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/contents_tree.h"
#include "authoring/pack_writer.h"
#include "common/audio_daemon.h"
#include "common/pictures.h"
#include "common/test_env.h"
#include "data/text.h"

#include <QColor>

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The pages and captions are written here in UTF-8; the manual holds them in Windows-1251.
std::string Cp1251(std::string_view utf8)
{
    // The conversion gives no value when the text cannot be held in the code page. Throwing here
    // stops the manual from being built, where a lost letter would surface later as a puzzling
    // mismatch in some caption or page.
    std::optional<std::string> text = Utf8ToCp1251(utf8);
    if (!text) throw std::invalid_argument("no Windows-1251 text: " + std::string(utf8));
    return *text;
}

// Title, stylesheet path and body go in exactly as given, so markup characters in them must
// already be escaped. The head declares windows-1251 while the string returned is still UTF-8: the
// declaration becomes true once Cp1251 has run over the whole page, which the writing functions
// see to.
std::string Html(const std::string& title, const std::string& stylesheet, const std::string& body)
{
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n<title>" +
           title + "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"" + stylesheet +
           "\">\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// Numbered paragraphs of running text: what makes a page reach past the viewer's height.
std::string Paragraphs(int count, const std::string& topic)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "<p>" + topic + ", пункт " + std::to_string(i) +
                ": осмотрите детали, очистите их от грязи и старой смазки, проверьте износ по таблице размеров "
                "и замените изношенные детали новыми.</p>\n";
    return text;
}

struct RSourcePage {
    std::string path; // below the html folder, "/" between pieces
    std::string utf8;
};

std::vector<RSourcePage> Pages()
{
    // Six chapters of four paragraphs: several screens, so there is a place to come back to.
    std::string maintenance = "<h1>Регламент технического обслуживания</h1>\n"
                              "<p>Перед работой вернитесь к разделу <a href=\"../start.htm\">Содержание</a>.</p>\n";
    // Runs through 15, 30, 45, 60, 75 and 90. The link to the brake pads follows the paragraphs of
    // the third chapter, so it lies in the middle of the page, with text before and after it.
    for (int thousand = 15; thousand <= 90; thousand += 15) {
        maintenance += "<h2>Через " + std::to_string(thousand) + " тыс. км</h2>\n" + Paragraphs(4, "Осмотр");
        if (thousand == 45)
            maintenance += "<p>Проверьте толщину накладок: <a href=\"../brakes/pads.htm\">Колодки и диски</a>.</p>\n";
    }

    // The data table keeps the list of the engine's parts, and its link to pistons.htm, below the first screen.
    std::string engineData = "<table cellspacing=\"0\" cellpadding=\"3\">\n";
    // Twelve rows. A row starts with std::string because two character pointers cannot be added.
    // Shortening the table would draw the links under it up towards the first screen.
    for (const char* row : {"Число цилиндров", "Порядок работы цилиндров", "Диаметр цилиндра", "Ход поршня",
                            "Рабочий объём", "Степень сжатия", "Номинальная мощность", "Крутящий момент",
                            "Холостой ход", "Топливо", "Масса двигателя", "Объём масла"})
        engineData += std::string("<tr><td>") + row + "</td><td>по паспорту</td></tr>\n";
    engineData += "</table>\n";

    // The stylesheet path depends on the folder: start.htm stands at the html root, while the
    // pages one folder down climb out with ../ first. The paragraph counts decide how far an
    // anchor can scroll: 14 after crank leave room below that heading, a single line after relays
    // does not, so changing a count can break a test that goes to an anchor. The stylesheet itself
    // goes in without Html.
    return {
        {"start.htm", Html("Содержание руководства", "css/manual.css",
                           "<h1>Руководство по ремонту</h1>\n<p>Разделы руководства:</p>\n<ul>\n"
                           "<li><a href=\"Engine/engine.htm\">Двигатель</a></li>\n"
                           "<li><a href=\"brakes/brakes.htm\">Тормозная система</a></li>\n"
                           "<li><a href=\"Electrics/Fuses.htm\">Предохранители и реле</a></li>\n"
                           "<li><a href=\"Maintenance/maintenance.htm\">Техническое обслуживание</a></li>\n"
                           "</ul>\n")},
        {"Maintenance/maintenance.htm", Html("Техническое обслуживание", "../css/manual.css", maintenance)},
        {"brakes/brakes.htm", Html("Тормозная система", "../css/manual.css",
                                   "<h1>Тормозная система</h1>\n<p>Замена колодок описана на странице "
                                   "<a href=\"pads.htm\">Колодки и диски</a>.</p>\n")},
        {"brakes/pads.htm", Html("Колодки и диски", "../css/manual.css",
                                 "<h1>Замена тормозных колодок и дисков</h1>\n"
                                 "<p><img src=\"pads.png\" width=\"120\" height=\"80\" alt=\"Колодки\"></p>\n" +
                                     Paragraphs(3, "Колодки") +
                                     "<p><a href=\"brakes.htm\">Тормозная система</a> | "
                                     "<a href=\"../start.htm\">Содержание</a></p>\n")},
        {"Engine/engine.htm", Html("Двигатель", "../css/manual.css",
                                   "<h1>Двигатель: общее устройство</h1>\n" + Paragraphs(3, "Двигатель") +
                                       "<h2><a name=\"data\">Основные данные</a></h2>\n" + engineData +
                                       "<h2>Из чего состоит двигатель</h2>\n<ul>\n"
                                       "<li><a href=\"pistons.htm\">Кривошипно-шатунный механизм</a>: поршни, "
                                       "шатуны и коленчатый вал.</li>\n"
                                       "<li>Тормозной усилитель питается разрежением: "
                                       "<a href=\"../brakes/brakes.htm\">Тормозная система</a>.</li>\n</ul>\n"
                                       "<p><a href=\"../start.htm\">Содержание</a></p>\n")},
        {"Engine/pistons.htm",
         Html("Кривошипно-шатунный механизм", "../css/manual.css",
              "<h1>Кривошипно-шатунный механизм</h1>\n" + Paragraphs(2, "Механизм") +
                  "<h2><a name=\"rings\">Поршневые кольца</a></h2>\n" + Paragraphs(6, "Кольца") +
                  "<h2><a name=\"crank\">Коленчатый вал</a></h2>\n" + Paragraphs(14, "Коленчатый вал"))},
        {"Electrics/Fuses.htm", Html("Предохранители и реле", "../css/manual.css",
                                     "<h1>Предохранители и реле</h1>\n"
                                     "<h2><a name=\"table\">Назначение предохранителей</a></h2>\n" +
                                         Paragraphs(16, "Предохранитель") +
                                         "<h2><a name=\"relays\">Реле</a></h2>\n"
                                         "<p>Реле стоят в том же блоке.</p>\n")},
        {"css/manual.css", "body { font-family: sans-serif; font-size: 10pt; color: #1e2226; margin: 8px 14px; }\n"
                           "h1 { font-size: 15pt; color: #7a1f14; }\n"
                           "h2 { font-size: 12pt; color: #24415e; }\n"
                           "a { color: #1d4f91; }\n"},
    };
}

// Entries written with UTF-8 captions, given the Windows-1251 captions of a tree file.
std::vector<RTreeEntry> Tree(const std::vector<RTreeEntry>& utf8Entries)
{
    // Works on a copy, so the list passed in stays UTF-8. Only captions are converted; the page
    // paths given here are plain ASCII, which has the same bytes in both encodings.
    std::vector<RTreeEntry> entries = utf8Entries;
    for (RTreeEntry& e : entries) e.caption = Cp1251(e.caption);
    return entries;
}

// The chapters with their sections, as the reading screen's tree shows them.
std::vector<RTreeEntry> ChapterTree()
{
    // The first number is the depth: an entry belongs to the nearest one above it whose depth is
    // one less. Поршневые кольца at 2 thus hangs under Кривошипно-шатунный механизм at 1, and that
    // under Двигатель at 0, so moving a line can change its parent.
    return Tree({
        {0, "start.htm", "Содержание"},
        {0, "Engine/engine.htm", "Двигатель"},
        {1, "Engine/engine.htm#data", "Основные данные"},
        {1, "Engine/pistons.htm", "Кривошипно-шатунный механизм"},
        {2, "Engine/pistons.htm#rings", "Поршневые кольца"},
        {2, "Engine/pistons.htm#crank", "Коленчатый вал"},
        {0, "brakes/brakes.htm", "Тормозная система"},
        {1, "brakes/pads.htm", "Колодки и диски"},
        {0, "Electrics/Fuses.htm", "Предохранители и реле"},
        {1, "Electrics/Fuses.htm#relays", "Реле"},
        {0, "Maintenance/maintenance.htm", "Техническое обслуживание"},
    });
}

// The same pages by the first letters of their subjects.
std::vector<RTreeEntry> LetterTree()
{
    // A letter entry carries the page of the first entry below it, so К and Коленчатый вал both
    // lead to pistons.htm#crank. Neighbours that share a page are therefore normal in this tree.
    // start.htm has no entry here.
    return Tree({
        {0, "Engine/engine.htm", "Д"},
        {1, "Engine/engine.htm", "Двигатель"},
        {0, "Engine/pistons.htm#crank", "К"},
        {1, "Engine/pistons.htm#crank", "Коленчатый вал"},
        {1, "brakes/pads.htm", "Колодки и диски"},
        {0, "Electrics/Fuses.htm", "П"},
        {1, "Electrics/Fuses.htm", "Предохранители"},
        {1, "Electrics/Fuses.htm#relays", "Реле"},
        {0, "Maintenance/maintenance.htm", "Т"},
        {1, "Maintenance/maintenance.htm", "Техническое обслуживание"},
    });
}

// Little-endian, as ZIP stores its numbers.
void PutLe(std::string& out, std::uint32_t value, int bytes)
{
    // The lowest byte goes first: 0x04034B50 in 4 bytes is appended as 50 4B 03 04. With 2 bytes
    // the upper half of the value is dropped, so the value must fit; more than 4 would shift a
    // 32-bit number by its full width, which C++ leaves undefined.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct RZipFile {
    std::string name; // ASCII, "/" between pieces
    std::string bytes;
};

// A ZIP archive of stored files: any archiver opens it, and the links that save or copy it hand
// its bytes on whole, so a copy cut short or altered shows.
std::string ZipBytes(const std::vector<RZipFile>& files)
{
    // The date fills the upper 16 bits and the time the lower 16. The year counts from 1980, so
    // 2003 is 23; month 4 sits at bit 21, day 17 at bit 16 and hour 10 at bit 11. A fixed stamp
    // also keeps the archive's bytes the same from run to run.
    constexpr std::uint32_t kDosTime = (23u << 25 | 4u << 21 | 17u << 16) | 10u << 11; // 17.04.2003 10:00
    std::string archive;
    std::string directory;
    for (const RZipFile& file : files) {
        // From the version needed to the extra field's length, the local and the central header agree.
        std::string common;
        PutLe(common, 20, 2);
        PutLe(common, 0, 2); // no flags
        PutLe(common, 0, 2); // stored
        PutLe(common, kDosTime, 4);
        const auto* data = reinterpret_cast<const Bytef*>(file.bytes.data());
        // The checksum is taken over the stored bytes, which are the original ones because nothing
        // is compressed. For the same reason the compressed and the plain size that follow are one
        // number.
        PutLe(common, static_cast<std::uint32_t>(crc32(0L, data, static_cast<uInt>(file.bytes.size()))), 4);
        PutLe(common, static_cast<std::uint32_t>(file.bytes.size()), 4);
        PutLe(common, static_cast<std::uint32_t>(file.bytes.size()), 4);
        PutLe(common, static_cast<std::uint32_t>(file.name.size()), 2);
        PutLe(common, 0, 2);
        // Taken before the local header is appended, since the central entry has to point at that
        // header's first byte. In catalog.zip the first file starts at 0; its 30 bytes of header,
        // 11 of name and 55 of text put the second at 96.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        PutLe(archive, 0x04034B50, 4);
        archive += common + file.name + file.bytes;
        // The central entries gather in a string of their own because they must follow the data of
        // the last file. The 20 ahead of the shared part is the version that made the archive, a
        // field the local header lacks.
        PutLe(directory, 0x02014B50, 4);
        PutLe(directory, 20, 2);
        directory += common;
        PutLe(directory, 0, 2); // no comment
        PutLe(directory, 0, 2); // first disk
        PutLe(directory, 1, 2); // text
        PutLe(directory, 0x20, 4);
        PutLe(directory, offset, 4);
        directory += file.name;
    }
    // Read before the directory is appended, while the archive's length is still the place where
    // the directory begins. The end record gives this offset and the directory's length, from
    // which a reader finds the entries.
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    PutLe(archive, 0x06054B50, 4);
    PutLe(archive, 0, 2);
    PutLe(archive, 0, 2);
    // The count appears twice, for this disk and for the whole archive, and the two agree because
    // there is one disk. Two bytes hold up to 65535 files. An empty list leaves the 22-byte end
    // record alone, which is still an archive.
    PutLe(archive, static_cast<std::uint32_t>(files.size()), 2);
    PutLe(archive, static_cast<std::uint32_t>(files.size()), 2);
    PutLe(archive, static_cast<std::uint32_t>(directory.size()), 4);
    PutLe(archive, directoryOffset, 4);
    PutLe(archive, 0, 2);
    return archive;
}

// The pages of the links manual: one kind of link beside another, as the tests click them.
std::vector<RSourcePage> LinkPages()
{
    // Links climb from the page that holds them. Info/downloads.htm lies in run/html/Info, so
    // ../../files/catalog.zip leads to run/files/catalog.zip, where WriteLinksManual puts it. The
    // img tags likewise have to agree with the pictures written there: torques.png at 260 by 180,
    // piston.jpg at 240 by 190.
    return {
        {"start.htm", Html("Содержание руководства", "css/manual.css",
                           "<h1>Руководство по ремонту</h1>\n<ul>\n"
                           "<li><a href=\"Engine/pistons.htm\">Кривошипно-шатунный механизм</a></li>\n"
                           "<li><a href=\"Maintenance/torques.htm\">Моменты затяжки</a></li>\n"
                           "<li><a href=\"Info/links.html\">Связь с редакцией</a></li>\n"
                           "<li><a href=\"Info/downloads.htm\">Файлы и программы</a></li>\n</ul>\n")},
        {"Info/links.html", Html("Связь с редакцией", "../css/manual.css",
                                 "<h1>Адреса и связь с редакцией</h1>\n<table cellspacing=\"0\" cellpadding=\"4\">\n"
                                 "<tr><td>Сайт</td><td><a href=\"http://www.example.com/demo/\">www.example.com</a>"
                                 "</td></tr>\n"
                                 "<tr><td>Письмо</td><td><a href=\"mailto:editor@example.com?subject=Demo\">"
                                 "editor@example.com</a></td></tr>\n"
                                 "<tr><td>Форум</td><td><a href=\"https://forum.example.com/demo/\">"
                                 "forum.example.com</a></td></tr>\n</table>\n"
                                 "<p><a href=\"../start.htm\">Содержание</a></p>\n")},
        {"Maintenance/torques.htm", Html("Моменты затяжки", "../css/manual.css",
                                         "<h1>Моменты затяжки резьбовых соединений</h1>\n"
                                         "<p><img src=\"torques.png\" width=\"260\" height=\"180\" "
                                         "alt=\"Таблица моментов затяжки\"></p>\n"
                                         "<p>Таблицу можно взять с собой "
                                         "(<a href=\"printhtml:torques.png\">напечатать памятку</a>).</p>\n")},
        {"Info/downloads.htm",
         Html("Файлы и программы", "../css/manual.css",
              "<h1>Файлы и программы на диске</h1>\n<table cellspacing=\"0\" cellpadding=\"4\">\n"
              "<tr><td>parts.rar</td><td><a href=\"../../files/parts.rar\">Просмотреть архив</a></td></tr>\n"
              "<tr><td>catalog.zip</td><td><a href=\"../../files/catalog.zip\">Сохранить на диск</a> или "
              "<a href=\"copy:../../files/catalog.zip\">скопировать в папку из поля пути</a></td></tr>\n"
              "<tr><td>horn.wav</td><td><a href=\"../../files/horn.wav\">Прослушать</a></td></tr>\n"
              // Written on the author's drive: the viewer looks it up on the drive it runs from.
              "<tr><td>engine.wav</td><td><a href=\"e:\\Manual\\run\\media\\engine.wav\">Прослушать</a></td></tr>\n"
              "<tr><td>song1.mp3</td><td><a href=\"../../music/song1.mp3\">Открыть в проигрывателе</a></td></tr>\n"
              "<tr><td>Тетра</td><td><a href=\"games.htm\">Страница игры</a></td></tr>\n</table>\n"
              "<p><a href=\"../start.htm\">Содержание</a></p>\n")},
        // The serial chosen is not the list's first, so a copy of the wrong one shows.
        {"Info/games.htm", Html("Игра «Тетра»", "../css/manual.css",
                                "<h1>Игра &laquo;Тетра&raquo;</h1>\n"
                                "<p><a href=\"rungame:=games\\Tetra\\tetra.exe=Tetra\">Играть</a> | "
                                "<a href=\"delgame:=Tetra\">Удалить игру</a></p>\n"
                                "<form action=\"#\" name=\"register\">\n<p><select name=\"serial\" size=\"1\">\n"
                                "<option>TETRA-0417-2003-NET5</option>\n"
                                "<option selected>TETRA-0417-2003-DEMO</option>\n</select>\n"
                                "&nbsp;<a href=\"copylist:Serial\">Скопировать номер</a></p>\n</form>\n"
                                "<p><a href=\"downloads.htm\">Файлы и программы</a></p>\n")},
        {"Engine/pistons.htm", Html("Кривошипно-шатунный механизм", "../css/manual.css",
                                    "<h1>Поршень с шатуном</h1>\n"
                                    "<p><a href=\"piston.jpg\" target=\"_blank\"><img src=\"piston.jpg\" "
                                    "width=\"240\" height=\"190\" alt=\"Поршень с шатуном\"></a></p>\n" +
                                        Paragraphs(2, "Поршень"))},
        {"css/manual.css", "body { font-family: sans-serif; font-size: 10pt; margin: 8px 14px; }\n"
                           "a { color: #1d4f91; }\n"},
    };
}

std::vector<RTreeEntry> LinksChapterTree()
{
    return Tree({
        {0, "start.htm", "Содержание"},
        {0, "Engine/pistons.htm", "Кривошипно-шатунный механизм"},
        {0, "Maintenance/torques.htm", "Моменты затяжки"},
        {0, "Info/links.html", "Связь с редакцией"},
        {0, "Info/downloads.htm", "Файлы и программы"},
        {1, "Info/games.htm", "Игра «Тетра»"},
    });
}

// Each letter has exactly one entry below it, on the same page as the letter itself. Alphabetical
// order puts the game page first here, although it comes last in the chapter tree.
std::vector<RTreeEntry> LinksLetterTree()
{
    return Tree({
        {0, "Info/games.htm", "И"},
        {1, "Info/games.htm", "Игра «Тетра»"},
        {0, "Engine/pistons.htm", "К"},
        {1, "Engine/pistons.htm", "Кривошипно-шатунный механизм"},
        {0, "Maintenance/torques.htm", "М"},
        {1, "Maintenance/torques.htm", "Моменты затяжки"},
        {0, "Info/links.html", "С"},
        {1, "Info/links.html", "Связь с редакцией"},
        {0, "Info/downloads.htm", "Ф"},
        {1, "Info/downloads.htm", "Файлы и программы"},
    });
}

} // namespace

// The run folder receives just the container and the bundle; the loose pages stay in the pack
// folder beside the manual folder. BuildPackFromFolder has to come after the writes, because a
// page written later would be absent from the container.
std::string WriteSmallManual()
{
    const std::string folder = MakeTestFolder("small-manual");
    const std::string run = folder + "/manual/run";
    // The pages are packed from a folder outside the data root, so the viewer finds them only in the container.
    const std::string source = folder + "/pack";
    for (const RSourcePage& page : Pages()) WriteNativeFile(source + "/run/html/" + page.path, Cp1251(page.utf8));
    WriteNativeFile(source + "/run/html/brakes/pads.png", PictureBytes(QColor(40, 60, 210), 120, 80));
    // Packing from source, not from source/run, makes the names in the container begin with run/,
    // which matches a data root one level above the run folder.
    WriteNativeFile(run + "/interface.dat", BuildPackFromFolder(source));
    WriteNativeFile(run + "/Mev.dhl", BuildBundle({{"tree1.cfs", EncodeCfsLines(TreeLines(ChapterTree()))},
                                                   {"tree2.cfs", EncodeCfsLines(TreeLines(LetterTree()))}}));
    return run;
}

// Takes the same steps as WriteSmallManual, then adds the loose files. The test folder has another
// name, so both manuals can exist in one test run with the same layout below it.
std::string WriteLinksManual()
{
    const std::string folder = MakeTestFolder("links-manual");
    const std::string run = folder + "/manual/run";
    const std::string source = folder + "/pack";
    for (const RSourcePage& page : LinkPages()) WriteNativeFile(source + "/run/html/" + page.path, Cp1251(page.utf8));
    WriteNativeFile(source + "/run/html/Maintenance/torques.png", PictureBytes(QColor(230, 230, 210), 260, 180));
    // The format is named because a .jpg has to hold JPEG data. JPEG is lossy, so a test cannot
    // count on getting exactly this grey back.
    WriteNativeFile(source + "/run/html/Engine/piston.jpg", PictureBytes(QColor(150, 150, 160), 240, 190, "JPG"));
    WriteNativeFile(run + "/interface.dat", BuildPackFromFolder(source));
    WriteNativeFile(run + "/Mev.dhl", BuildBundle({{"tree1.cfs", EncodeCfsLines(TreeLines(LinksChapterTree()))},
                                                   {"tree2.cfs", EncodeCfsLines(TreeLines(LinksLetterTree()))}}));

    // The files the links name lie on disk beside the container, as a manual's disc holds them.
    WriteNativeFile(run + "/files/catalog.zip",
                    ZipBytes({{"catalog.txt", Cp1251("Каталог инструмента\r\nКлюч динамометрический 10-60 Н·м\r\n")},
                              {"tools/pullers.txt", Cp1251("Съёмник шаровых опор\r\nСъёмник подшипников\r\n")}}));
    WriteNativeFile(run + "/files/horn.wav", ToneWav(200));
    WriteNativeFile(run + "/media/engine.wav", ToneWav(300));
    // Only the desktop's handler would read the song, and the tests put their own in its place.
    WriteNativeFile(run + "/music/song1.mp3", "a song's stand-in");
    return run;
}
