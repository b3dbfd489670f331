/*
 * Writes a small source manual to disk for the tests of "make" and returns a description of it to
 * compare the result with. WriteMakeFixture fills the lists of pictures, pages and tree entries
 * first, then writes the files from them, drawing each picture with SolidBmp. The contents page is
 * written out by hand, so its nested lists and the tree list have to be changed together.
 */
#include "make_fixture.h"

#include "common/test_env.h"

namespace {

// Appends the value with its lowest byte first, as BMP headers need: 54 in four bytes becomes 36
// 00 00 00 in hexadecimal. More than four bytes would shift a 32-bit value too far.
void Le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string SolidBmp(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // BMP rows are padded to a multiple of four bytes. A width of 2 needs 6 bytes and gives (6 +
    // 3) / 4 * 4 = 8; a width of 48 needs 144 and gets no padding.
    const int row = (width * 3 + 3) / 4 * 4;
    const auto size = static_cast<std::uint32_t>(row * height);
    std::string out = "BM";
    // The pixels follow 54 bytes of headers, 14 for the file and 40 for the picture, so the file
    // is 54 bytes longer than its pixel data.
    Le(out, 54 + size, 4);
    Le(out, 0, 4);
    Le(out, 54, 4);
    Le(out, 40, 4);
    Le(out, static_cast<std::uint32_t>(width), 4);
    Le(out, static_cast<std::uint32_t>(height), 4);
    Le(out, 1, 2);
    Le(out, 24, 2);
    Le(out, 0, 4);
    Le(out, size, 4);
    Le(out, 2835, 4);
    Le(out, 2835, 4);
    Le(out, 0, 4);
    Le(out, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores a pixel as blue, green, red, the reverse of the parameter order.
            out += static_cast<char>(blue);
            out += static_cast<char>(green);
            out += static_cast<char>(red);
        }
        out.append(static_cast<std::size_t>(row - width * 3), '\0');
    }
    return out;
}

RMakeFixture WriteMakeFixture(const std::string& dir)
{
    RMakeFixture f;
    // The prefix "piston_ring_" has 12 bytes, so it is filled up to 66 with x, and ".bmp" brings
    // the name to 70.
    f.longPicture = "pictures/piston_ring_" + std::string(66 - 12, 'x') + ".bmp";
    f.pictures = {
        {"pictures/engine.bmp", 200, 30, 30},
        {f.longPicture, 30, 160, 40},
        {"brakes/pads/pad picture.bmp", 40, 60, 210},
    };
    // The numbers at the end are positions in the picture list above, so reordering the pictures
    // changes which page shows what.
    f.pages = {
        {"index.htm", "Руководство по ремонту «Пробник»", "оглавление", {}},
        {"engine/engine.htm", "Двигатель", "картер", {0}},
        {"engine/parts/pistons.htm", "Поршни и кольца", "компрессионные", {1}},
        {"engine/parts/valves.htm", "Клапаны", "толкатель", {}},
        {"brakes/brakes.htm", "Тормоза", "суппорт", {}},
        {"brakes/pads/pads.htm", "Колодки", "накладки", {2}},
    };
    // Must match the lists in the contents page below in order, depth and caption. Captions are
    // plain text here, so "&" stands for the "&amp;" of the page. The link after the lists has no
    // entry.
    f.tree = {
        {0, "html\\engine\\engine.htm", "Двигатель"},
        {1, "html\\engine\\parts\\pistons.htm#rings", "Поршневые кольца"},
        {1, "html\\engine\\parts\\valves.htm", "Клапаны & толкатели"},
        {0, "html\\brakes\\brakes.htm", "Тормоза"},
        {1, "html\\brakes\\pads\\pads.htm", "Колодки"},
        {2, "html\\brakes\\pads\\pads.htm#wear", "Износ"},
    };
    for (const RFixturePicture& p : f.pictures)
        WriteNativeFile(dir + "/" + p.path, SolidBmp(48, 32, p.red, p.green, p.blue));
    // Each page reaches its pictures by a path relative to its own folder.
    auto relative = [](const std::string& from, const std::string& to) {
        // One step up for each slash in the page's path: engine/parts/pistons.htm has two, so its
        // picture is reached by "../../pictures/...".
        std::string up;
        for (const char c : from)
            if (c == '/') up += "../";
        return up + to;
    };
    for (const RFixturePage& p : f.pages) {
        std::string body;
        if (p.path == f.contents) {
            body = "<h1>Оглавление</h1>\n<ul>\n"
                   " <li><a href=\"engine/engine.htm\">Двигатель</a>\n"
                   "  <ul><li><a href=\"engine/parts/pistons.htm#rings\">Поршневые кольца</a></li>\n"
                   "      <li><a href='./engine/parts/valves.htm'>Клапаны &amp; толкатели</a></li></ul></li>\n"
                   " <li><a href=\"brakes/brakes.htm\">Тормоза</a>\n"
                   "  <ol><li><a href=\"brakes/pads/pads.htm\">Колодки</a>\n"
                   "   <dl><dt><a href=\"brakes/pads/pads.htm#wear\">Износ</a></dt></dl></li></ol></li>\n"
                   "</ul>\n<p><a href=\"https://example.org/\">Сайт издателя</a></p>\n";
        } else {
            // Each ordinary page carries both anchors, "rings" and "wear", so the links with a
            // fragment have a target. The page's own word goes into the visible text, where the
            // word index can find it.
            body = "<h1>" + p.title + "</h1>\n<p><a name=\"rings\"></a>Страница о теме «" + p.title + "»: " + p.word +
                   ".</p>\n";
            for (const std::size_t i : p.pictures)
                body += "<p><img src=\"" + relative(p.path, f.pictures[i].path) + "\" width=\"48\" height=\"32\"></p>\n";
            body += "<p><a name=\"wear\"></a>Конец страницы.</p>\n";
        }
        WriteNativeFile(dir + "/" + p.path, "<html><head><meta charset=\"utf-8\"><title>" + p.title +
                                                "</title></head>\n<body>\n" + body + "</body></html>\n");
    }
    WriteNativeFile(dir + "/style/site.css", "body { font-family: serif; }\n");
    return f;
}
