/*
 * Checks the pieces that turn an archive's list of folders and files into a set of linked HTML
 * pages. The small text helpers are tested on tables of input and expected output, then the
 * two-step build: AddMissingFolders completes the folder list, and BuildInfoFiles gives the
 * folders page names, links and files. That order matters, because a file's folder must be in the
 * list to have a page. The last tests compare rendered pages byte for byte and check which names
 * may become links, using Hrefs to read the targets back out of the HTML.
 */
#include "archive/rar_listing.h"

#include "data/text.h"
#include "generator/rar_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

// The targets of the links of a page, in order.
std::vector<std::string> Hrefs(const std::string& page)
{
    // Targets are returned as they stand in the HTML, with entities not decoded, so an ampersand
    // comes back as &amp;. The search covers the whole page and not just real tags, so an
    // unescaped href=" in visible text would show up as an extra entry.
    std::vector<std::string> out;
    static const std::regex href("href=\"([^\"]*)\"", std::regex::icase);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

const RInfoFiles& Folder(const TInfoFiles& infos, const std::string& name)
{
    // The name must match exactly, including case. EXPECT_NE records a failure without stopping
    // the test, so the first element stands in for a missing folder; infos must therefore not be
    // empty. The reference is valid only as long as infos is.
    const auto it = std::find_if(infos.begin(), infos.end(), [&](const RInfoFiles& i) { return i.Name == name; });
    EXPECT_NE(it, infos.end()) << name;
    return it == infos.end() ? infos.front() : *it;
}

std::vector<std::pair<std::string, std::string>> Links(const RInfoFiles& info)
{
    // Times are dropped so that a test can compare names and pages in order as one value.
    std::vector<std::pair<std::string, std::string>> out;
    for (const RListDir& d : info.SubDirs) out.emplace_back(d.Name, d.Page);
    return out;
}

TEST(RarListing, FlattensTheArchivePathIntoOneName)
{
    // Both slashes and the colon become underscores, so "c:\" yields two. The dot before the
    // extension is replaced too, but a dot in a folder name stays: "c:\my.docs\set" keeps
    // "my.docs".
    const std::pair<std::string, std::string> cases[] = {
        {"D:\\docs\\manual.rar", "D__docs_manual_rar"},
        {"c:\\my.docs\\set", "c__my.docs_set"},
        {"d:x.rar", "d_x_rar"},
        {"plain", "plain"},
        {"c:/home/u/x.rar", "c__home_u_x_rar"},
        {"c:\\a/b", "c__a_b"},
    };
    for (const auto& [path, flat] : cases) EXPECT_EQ(FlattenArchivePath(path), flat) << path;
}

TEST(RarListing, SizesInBytesAndKilobytes)
{
    // The no-break space that groups thousands, as a single windows-1251 byte.
    const std::string nb = "\xA0";
    // Below 1000 the size is shown in bytes; from there it is divided by 1000, not 1024, and
    // rounded. 999500 is 999.5, whose even neighbour is 1000, so it already needs the group
    // separator. The last case is the largest 32-bit size.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, "0 байт"_w},
        {999, "999 байт"_w},
        {1000, "1 Кбайт"_w},
        {1499, "1 Кбайт"_w},
        {1500, "2 Кбайт"_w}, // halves go to the even neighbour
        {2500, "2 Кбайт"_w},
        {3500, "4 Кбайт"_w},
        {2501, "3 Кбайт"_w},
        {999499, "999 Кбайт"_w},
        {999500, "1" + nb + "000 Кбайт"_w},
        {2500000, "2" + nb + "500 Кбайт"_w},
        {4294967295u, "4" + nb + "294" + nb + "967 Кбайт"_w},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(SizeText(size), text) << size;
}

TEST(RarListing, DosTimesAsDayMonthYearHoursMinutes)
{
    // Zero means no time and gives empty text. Seconds are not shown: 09:05:58 stays 09:05 and is
    // not rounded up. Day, hour, minute and two-digit year keep their leading zeros.
    const std::pair<std::uint32_t, std::string> cases[] = {
        {0, ""},
        {DosDateTime(2004, 3, 12, 9, 5, 58), "12 мар 04 09:05"_w},
        {DosDateTime(1999, 12, 31, 23, 59, 0), "31 дек 99 23:59"_w},
        {DosDateTime(1980, 1, 1, 0, 0, 0), "01 янв 80 00:00"_w},
        {DosDateTime(2010, 5, 1, 12, 0, 0), "01 май 10 12:00"_w},
        // Thirteenth month, day 0: a damaged header names no day.
        {DosDateTime(2004, 13, 1, 0, 0, 0), ""},
        {DosDateTime(2004, 3, 0, 0, 0, 0), ""},
    };
    for (const auto& [time, text] : cases) EXPECT_EQ(TimeText(time), text) << time;
}

TEST(RarListing, FoldersWithoutEntriesOfTheirOwnGetPagesWithTheirLinks)
{
    const std::uint32_t t1 = DosDateTime(2001, 1, 1, 1, 1, 0);
    const std::uint32_t t2 = DosDateTime(2002, 2, 2, 2, 2, 0);
    const TListFiles files = {{"a\\b\\deep.txt", 999, t1}, {"top.txt", 1000, t2}, {"A\\B\\other.txt", 5, t2}};
    // The root folder has the empty name and is put in by the caller before the missing ones are
    // added.
    TListDir folders{{"", "", 0, 0}};
    AddMissingFolders(folders, files);
    std::vector<std::string> names;
    for (const RListDir& d : folders) names.push_back(d.Name);
    // Letter case does not make another folder; the parent comes after the folder that needed it.
    EXPECT_EQ(names, (std::vector<std::string>{"", "a\\b", "a"}));
    // Added folders take the time of the file that first needed them. The later "A\B\other.txt"
    // finds them present and does not change t1 to t2.
    EXPECT_EQ(folders[1].Time, t1);
    EXPECT_EQ(folders[2].Time, t1);

    const TInfoFiles infos = BuildInfoFiles(folders, files, 1234);
    // Stops the test here on a wrong count, since the next lines index into infos.
    ASSERT_EQ(infos.size(), 3u);
    // The page name is "as_", the folder's index, then the number passed in: index 1 with 1234
    // gives "as_11234.htm".
    EXPECT_EQ(infos[0].Page, "as_01234.htm");
    EXPECT_EQ(infos[1].Page, "as_11234.htm");
    const RInfoFiles& top = Folder(infos, "");
    const RInfoFiles& a = Folder(infos, "a");
    const RInfoFiles& ab = Folder(infos, "a\\b");
    using L = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(Links(top), (L{{"a", a.Page}})) << "no \"..\" and not itself";
    // The parent link comes first, followed by direct children under their last name part, "b" and
    // not "a\b".
    EXPECT_EQ(Links(a), (L{{"..", top.Page}, {"b", ab.Page}}));
    EXPECT_EQ(Links(ab), (L{{"..", a.Page}}));
    EXPECT_EQ(a.SubDirs[1].Time, t1);
    // The ".." link carries no time, so its cell on the page stays empty.
    EXPECT_EQ(a.SubDirs[0].Time, 0u);
    ASSERT_EQ(top.FileList.size(), 1u);
    EXPECT_EQ(top.FileList[0].Name, "top.txt");
    EXPECT_TRUE(a.FileList.empty());
    ASSERT_EQ(ab.FileList.size(), 2u);
    // Files keep their full path in its original case, although both were matched to one folder
    // regardless of case.
    EXPECT_EQ(ab.FileList[0].Name, "a\\b\\deep.txt");
    EXPECT_EQ(ab.FileList[1].Name, "A\\B\\other.txt");
}

TEST(RarListing, FolderEntriesKeepTheirOrderAndTimesAndMissingOnesAreAdded)
{
    const std::uint32_t t = DosDateTime(2003, 3, 3, 3, 3, 0);
    TListDir folders{{"", "", 0, 0}, {"docs", "", 0, t}, {"docs\\old", "", 0, t}};
    // A file in a folder the archive does not list would have no page to stand on.
    const TListFiles files = {{"docs\\old\\x.txt", 1, 0}, {"extra\\y.txt", 2, 0}};
    AddMissingFolders(folders, files);
    // "docs" and "docs\old" are already listed, so just "extra" is appended, after the existing
    // entries.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[3].Name, "extra");
    const TInfoFiles infos = BuildInfoFiles(folders, files, 7);
    // The root links to "docs" and "extra"; "docs\old" belongs to the page of "docs".
    EXPECT_EQ(Links(infos[0]).size(), 2u);
    EXPECT_EQ(infos[0].SubDirs[0].Time, t);
    EXPECT_EQ(Folder(infos, "extra").FileList.size(), 1u);
}

TEST(RarListing, PagesFollowTheTemplatesInLinesEndedWithCrLf)
{
    const std::string arc = "d:\\files\\Детали.rar"_w;
    const std::string frameSet = FrameSetPageText(arc, "as_012.htm");
    EXPECT_EQ(frameSet, "<html> <head> <title>Содержимое архива: d:\\files\\Детали.rar</title> </head> "
                        "<frameset rows=\"50,*\" frameborder=0> <frame src=\"as_bar.htm\" name=\"Top\"> "
                        "<frame src=\"as_012.htm\" name=\"Bot\"> </frameset> </head> </html>\r\n"_w);
    // The word of a placeholder in the archive's own path stays as it is.
    EXPECT_NE(FrameSetPageText("d:\\filename.rar", "as_0.htm").find("<title>Содержимое архива: d:\\filename.rar</title>"_w),
              std::string::npos);

    const std::string bar = BarPageText();
    EXPECT_NE(bar.find("<th align=\"left\" width=\"50%\" nowrap>Имя</th>"_w), std::string::npos);
    EXPECT_NE(bar.find("<title>archivename</title>"), std::string::npos) << "the bar keeps the head unchanged";

    // The file's link target is its whole path, while the visible text is the last part. Folder
    // rows leave the size cell empty.
    RInfoFiles folder{"a", "as_11.htm", {{"..", "as_01.htm", 0, 0}, {"b", "as_21.htm", 0, DosDateTime(2004, 3, 12, 9, 0, 0)}},
                      {{"a\\Поршни.txt"_w, 2500000, DosDateTime(2004, 2, 20, 11, 5, 0)}}};
    const std::string page = FolderPageText(arc, folder);
    const std::string expected =
        "<html> <head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"> "
        "<title>Содержимое архива: d:\\files\\Детали.rar</title> </head> <body bgcolor=\"#FFFFFF\" text=\"#000000\"> "
        "<table border=\"0\" cellpadding=3 width=\"100%\" cols=\"3\">\r\n"
        "<tr> <td width=\"50%\"><a href=\"as_01.htm\">..</a></td><td align=\"right\" width=\"25%\"></td> "
        "<td width=\"25%\"></td> </tr>\r\n"
        "<tr> <td width=\"50%\"><a href=\"as_21.htm\">b</a></td><td align=\"right\" width=\"25%\"></td> "
        "<td width=\"25%\">12 мар 04 09:00</td> </tr>\r\n"
        "<tr> <td width=\"50%\"><a href=\"a\\Поршни.txt\">Поршни.txt</a></td><td align=\"right\" width=\"25%\">2\u00A0"
        "500 Кбайт</td> <td width=\"25%\">20 фев 04 11:05</td> </tr>\r\n"
        "</table> </body> </html>\r\n"_w;
    EXPECT_EQ(page, expected);
    for (const std::string& text : {frameSet, bar, page}) {
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            EXPECT_EQ(text[at - 1], '\r');
    }
}

TEST(RarListing, HostileNamesPlantNoLinksOfTheirOwn)
{
    // The folder's name carries a quotation mark and a tag, but its link target is Page, so the
    // name must appear as escaped text alone.
    RInfoFiles folder{"", "as_01.htm", {{"x\"><a href=\"evil.htm", "as_11.htm", 0, 0}},
                      {{"q\"><a href=\"evil.htm\">click</a>.txt", 1, 0},
                       {"<script>.txt", 1, 0},
                       {"fine & good.txt", 1, 0},
                       {"..\\..\\up.txt", 1, 0},
                       {"c:\\evil.txt", 1, 0},
                       {"part#2.txt", 1, 0}}};
    const std::string page = FolderPageText("d:\\<b>.rar", folder);
    // One link for the folder and one for the only file whose name extraction keeps.
    EXPECT_EQ(Hrefs(page), (std::vector<std::string>{"as_11.htm", "fine &amp; good.txt"}));
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;.txt"), std::string::npos);
    // The name is followed directly by the end of the cell, with no closing link tag between, and
    // the leading "..\..\" is not shown.
    EXPECT_NE(page.find(">up.txt</td>"), std::string::npos) << "shown, without a link";
}

TEST(RarListing, OnlyNamesExtractionKeepsAreLinked)
{
    // Every part of the path counts, not just the start: "a\..\b.txt" is refused although it would
    // resolve to a plain "b.txt". An empty part, as in a doubled backslash, is refused too. A "#"
    // in a link would begin a fragment, so the browser would look for "part".
    const std::pair<std::string, bool> cases[] = {
        {"a\\b\\c.txt", true},
        {"Папка\\файл.txt"_w, true},
        {"fine & good.txt", true},
        {"..\\up.txt", false},
        {"a\\..\\b.txt", false},
        {"\\abs.txt", false},
        {"c:\\evil.txt", false},
        {"what?.txt", false},
        {"q\".txt", false},
        {"lt<.txt", false},
        {"trailing.", false},
        {" lead.txt", false},
        {"part#2.txt", false},
        {"a\\\\b.txt", false},
        {"", false},
    };
    for (const auto& [name, linked] : cases) EXPECT_EQ(CanLinkEntry(name), linked) << name;
}

} // namespace
