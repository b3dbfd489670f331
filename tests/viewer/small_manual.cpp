#include "small_manual.h"

#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/contents_tree.h"
#include "authoring/pack_writer.h"
#include "common/test_env.h"
#include "data/text.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The pages and captions are written here in UTF-8; the manual holds them in Windows-1251.
std::string Cp1251(std::string_view utf8)
{
    std::optional<std::string> text = Utf8ToCp1251(utf8);
    if (!text) throw std::invalid_argument("no Windows-1251 text: " + std::string(utf8));
    return *text;
}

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

std::string PngBytes(const QColor& color, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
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
    for (int thousand = 15; thousand <= 90; thousand += 15) {
        maintenance += "<h2>Через " + std::to_string(thousand) + " тыс. км</h2>\n" + Paragraphs(4, "Осмотр");
        if (thousand == 45)
            maintenance += "<p>Проверьте толщину накладок: <a href=\"../brakes/pads.htm\">Колодки и диски</a>.</p>\n";
    }

    // The data table keeps the list of the engine's parts, and its link to pistons.htm, below the first screen.
    std::string engineData = "<table cellspacing=\"0\" cellpadding=\"3\">\n";
    for (const char* row : {"Число цилиндров", "Порядок работы цилиндров", "Диаметр цилиндра", "Ход поршня",
                            "Рабочий объём", "Степень сжатия", "Номинальная мощность", "Крутящий момент",
                            "Холостой ход", "Топливо", "Масса двигателя", "Объём масла"})
        engineData += std::string("<tr><td>") + row + "</td><td>по паспорту</td></tr>\n";
    engineData += "</table>\n";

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
    std::vector<RTreeEntry> entries = utf8Entries;
    for (RTreeEntry& e : entries) e.caption = Cp1251(e.caption);
    return entries;
}

// The chapters with their sections, as the reading screen's tree shows them.
std::vector<RTreeEntry> ChapterTree()
{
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

} // namespace

std::string WriteSmallManual()
{
    const std::string folder = MakeTestFolder("small-manual");
    const std::string run = folder + "/manual/run";
    // The pages are packed from a folder outside the data root, so the viewer finds them only in the container.
    const std::string source = folder + "/pack";
    for (const RSourcePage& page : Pages()) WriteNativeFile(source + "/run/html/" + page.path, Cp1251(page.utf8));
    WriteNativeFile(source + "/run/html/brakes/pads.png", PngBytes(QColor(40, 60, 210), 120, 80));
    WriteNativeFile(run + "/interface.dat", BuildPackFromFolder(source));
    WriteNativeFile(run + "/Mev.dhl", BuildBundle({{"tree1.cfs", EncodeCfsLines(TreeLines(ChapterTree()))},
                                                   {"tree2.cfs", EncodeCfsLines(TreeLines(LetterTree()))}}));
    return run;
}
