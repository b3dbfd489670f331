#include "search/page_scan_text.h"
#include "search/page_text.h"

#include "data/text.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>
#include <string>
#include <vector>

namespace {

// Whether one of the paragraphs holds the query as the viewer's find compares: letter by letter,
// folded unless case matters.
bool ParagraphsHold(const std::vector<std::u16string>& paragraphs, const std::string& query, bool matchCase)
{
    const QString wanted = QString::fromStdU16String(DecodePageBytes(query));
    for (const std::u16string& paragraph : paragraphs)
        if (QString::fromStdU16String(paragraph).contains(wanted, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive))
            return true;
    return false;
}

// Pages made of random pieces of markup: the look at a page's bytes before it is taken apart must
// never rule out a page whose paragraphs hold the query, and never find one they do not hold.
TEST(PageTextQuickLook, AgreesWithThePagesParagraphsOnRandomMarkup)
{
    const std::vector<std::string> pieces = {
        "<p>", "</p>", "<b>", "</b>", "<table>", "<tr>", "<td>", "</td>", "</tr>", "</table>", "<br>", "<img src=x>",
        "<pre>", "</pre>", "\n", "\r", " ", "&nbsp;", "&#1076;", "&#x432;", "&", "<!--", "-->", "<script>", "</script>",
        "<ul>", "<li>", "<div>", "</div>", "<", ">", "'", "\"", "=", "/", "<p style='white-space:pre'>", "<head>",
        "</head>", "x", "дв", "игатель", "Дв", "ИГА", "<!DOCTYPE>", "<hr>", "<h1>", "</h1>", "<o:p>", "</o:p>", "&amp",
        "<span class='a'>", "<span title=\"a>b\">", "</span>", "<td", "< /td>", "</ td>", "<>", "</>", "<!---->",
        "<p/>", "<b/>", "\t", "<pre>дв", "\rигатель", "&laquo;", "«", "a", "b", "ab", "&#97;", "<i>", "</i>", "т", "ель", "<FRAMESET>"};
    const std::vector<std::string> queries = {"двигатель", "ДВИГАТЕЛЬ", "игатель", "дв", "ab", "a b", "«дв", "xдв",
                                              "двx", "b a", "тель", "дви", "аб", "&дв", "a&b"};
    std::mt19937 random(2026);
    int positives = 0;
    for (int page = 0; page < 3000; ++page) {
        std::string utf8;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) utf8 += pieces[random() % pieces.size()];
        const std::string bytes = *Utf8ToCp1251(utf8);
        // A frame set shows another page: only the reader of files follows it.
        if (utf8.find("FRAMESET") != std::string::npos) {
            EXPECT_FALSE(PageBytesHoldText(bytes, "x", false)) << utf8;
            continue;
        }
        const std::vector<std::u16string> paragraphs = PageParagraphs(DecodePageBytes(bytes));
        for (const std::string& query : queries)
            for (const bool matchCase : {false, true}) {
                const std::string q = *Utf8ToCp1251(query);
                const bool expected = ParagraphsHold(paragraphs, q, matchCase);
                positives += expected;
                ASSERT_EQ(PageBytesHoldText(bytes, q, matchCase), expected)
                    << query << (matchCase ? " (case) in " : " in ") << utf8;
            }
    }
    EXPECT_GT(positives, 1000);
}

} // namespace
