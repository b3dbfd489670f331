/*
 * Checks the text search's fast page reader against the HTML viewer, which serves as the
 * reference: what the viewer shows, finds and uses as a title is the expected value, so few
 * results are spelled out here. A page's Windows path comes either from the demo manual or from a
 * page written into a test folder, and the same path then goes to the viewer and to
 * PageParagraphsOf or PageHoldsText. Both sides depend on shared state, the open container and the
 * shared paths, which the fixtures set before a page is read. Tests that could pass by finding
 * nothing also count their hits or pages.
 */
#include "search/page_scan_text.h"
#include "search/page_text.h"

#include "common/test_env.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/qt_text.h"
#include "data/text.h"
#include "platform/html/html_viewer.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One bracketed line per paragraph, so that blanks at the ends of a paragraph and an empty
// paragraph can be seen in a failure: the paragraphs "a " and "" give "[a ]" and "[]".
std::string Shown(const std::vector<std::u16string>& paragraphs)
{
    std::string out;
    for (const std::u16string& p : paragraphs) out += "[" + QString::fromStdU16String(p).toStdString() + "]\n";
    return out;
}

// The paragraphs the viewer's search goes through once it has shown the page.
std::vector<std::u16string> ViewerParagraphs(THTMLViewer& viewer, const std::string& winPath)
{
    try {
        viewer.LoadFromFile(winPath);
    } catch (const std::exception&) {
        // A page the viewer can't load counts as one without paragraphs, which is what the page
        // reader is expected to return for a missing file.
        return {};
    }
    // The text is taken from the active viewer, not from the one that was asked to load, because
    // with a frame set the page on view belongs to a frame.
    THTMLViewer* reader = viewer.ActiveViewer();
    if (!reader) return {};
    std::vector<std::u16string> paragraphs;
    for (QString text : reader->PlainText().split(QLatin1Char('\n'))) {
        // The viewer keeps no-break spaces, while the reader's paragraphs are expected with plain
        // blanks, so they are replaced before the comparison.
        text.replace(QChar::Nbsp, QLatin1Char(' '));
        // Empty lines are dropped, so an empty paragraph from the page reader shows up as a
        // difference. A line holding nothing but blanks is not empty and stays.
        if (!text.isEmpty()) paragraphs.push_back(text.toStdU16String());
    }
    return paragraphs;
}

// Whether the viewer's own search, from the top of the page, finds the query.
bool ViewerFinds(THTMLViewer& viewer, const std::string& query, bool matchCase)
{
    // The viewer is reused for many queries. Without this step a query would begin with the caret
    // where the one before it left it, and the answer would depend on the order of the queries.
    if (THTMLViewer* reader = viewer.ActiveViewer()) reader->MoveCaretToStart();
    return viewer.FindText(query, matchCase);
}

// Every page of the demo manual: the pages on disk below the run folder and those the container holds.
std::vector<std::string> DemoPages()
{
    std::vector<std::string> pages;
    const std::string run = DEMO_RUN_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(run)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = AsciiLower(entry.path().extension().string());
        // The extension is compared in small letters and by its beginning, so ".HTM" and ".html"
        // both count as pages. The native path is turned into the Windows form that the viewer and
        // the page reader are given.
        if (ext.rfind(".htm", 0) == 0 || ext == ".txt" || ext == ".inf" || ext == ".diz") pages.push_back(NativeToWin(entry.path().string()));
    }
    TDynamicStringArray packed;
    ListPackFiles(packed);
    // Container entries are listed without their folder, so DataDir is put in front. Here ".htm"
    // may stand anywhere in the name, and the text formats taken from the disk are not looked for.
    for (const std::string& path : packed)
        if (AsciiLower(path).find(".htm") != std::string::npos) pages.push_back(DataDir + path);
    return pages;
}

// Runs on the demo manual with its container open. The container is state shared by the whole
// program, so it is closed again after each test.
class PageTextAgainstViewer : public ::testing::Test {
protected:
    void SetUp() override { OpenDemoManual(DEMO_RUN_DIR); }
    void TearDown() override { ClosePackFile(); }
};

TEST_F(PageTextAgainstViewer, EveryDemoPageHasTheViewersParagraphs)
{
    THTMLViewer viewer;
    viewer.resize(800, 600);
    const std::vector<std::string> pages = DemoPages();
    // An empty or shortened listing would let the loop below pass without comparing much, so more
    // than 60 pages are required first.
    ASSERT_GT(pages.size(), 60u);
    for (const std::string& page : pages) {
        SCOPED_TRACE(Cp1251ToUtf8(page));
        const std::vector<std::u16string> expected = ViewerParagraphs(viewer, page);
        const std::vector<std::u16string> read = PageParagraphsOf(page);
        EXPECT_EQ(Shown(read), Shown(expected));
    }
}

// Pages written into a manual of their own, each read by the viewer and by the page reader.
class PageTextFixtures : public ::testing::Test {
protected:
    // The order matters: a container left open is closed first, then the folder is made, then the
    // shared paths are pointed at it. WritePage relies on this, since it writes below m_root but
    // returns a path built from ExeDir, and the two must name the same folder.
    void SetUp() override
    {
        ClosePackFile();
        m_root = MakeTestFolder("page-text");
        fs::create_directories(m_root + "/manual/run/html");
        InitSharedPathsFrom(m_root + "/manual/run");
        // The sheets the fixtures link.
        WriteNativeFile(m_root + "/manual/run/html/ws.css",
                        "/* preformatted notes */ p.wrap { white-space: pre-wrap }\n@import url(\"more.css\");\n"
                        "@media print { div.box { white-space: pre } }\n#keep { white-space: pre; color: red }\n");
        // No fixture links this sheet directly; it is reached through the @import in ws.css, which
        // stands there after another rule. The span inside div.box in the style sheet fixture
        // shows whether both sides treat that import alike.
        WriteNativeFile(m_root + "/manual/run/html/more.css", "div.box span { white-space: pre }\n");
    }

    // The page's Windows path; utf8 pages are written as they are, others in Windows-1251.
    std::string WritePage(const std::string& name, const std::string& utf8Markup, bool asUtf8 = false)
    {
        // The result of the conversion is dereferenced directly, so markup must fit Windows-1251
        // unless asUtf8 is set. Characters outside that code page go in as references, such as
        // &#x2003;, or into a page written as UTF-8.
        WriteNativeFile(m_root + "/manual/run/html/" + name, asUtf8 ? utf8Markup : *Utf8ToCp1251(utf8Markup));
        return ExeDir + "html\\" + name;
    }

    std::string m_root;
};

// The name goes into the failure trace. The markup is UTF-8 as in this source and is converted
// when the page is written.
struct RFixture {
    const char* name;
    std::string markup;
};

// Markup as exported manuals have it, and the places where the importer's rules are easy to miss.
const std::vector<RFixture>& Fixtures()
{
    // Built once and shared by the tests for finds, titles and paragraphs. An entry carries no
    // expected result, because the viewer supplies it, so a new case needs no more than a name and
    // markup that fits Windows-1251.
    static const std::vector<RFixture> fixtures = {
        {"word split by markup", "<p><b>Дв</b>игатель и <i>ко</i><u>роб</u>ка</p>"},
        {"paragraphs and line breaks", "<p>Снять<br>колесо</p><p>Затем <br> диск</p>текст после"},
        {"division without elements", "<div>abc</div>def<div><b>x</b></div>y"},
        {"inline after a paragraph", "<p>a</p><b>x<i>y</i></b>z"},
        {"blanks collapse", "<p>  Масло \t\r\n  моторное   </p>\n\n<p>\n второе</p>"},
        {"comments", "<p>a <!-- c --> b a<!-- -->  b<!-- never closed"},
        {"entities", "<p>&#1044;&#x432;&#X438;гатель &nbsp;x&nbsp;&nbsp;y &amp &ampx; &#151; &unknown; &thetasym; "
                     "a&ensp;&emsp;b &shy;c &lt;p&gt; &AMP; &#0065;&#x;&#; &#12345678901; a&amp;b&#</p>"},
        {"scripts and styles", "<head><title>T</title><style>p { color: red }</style><script>var s = '<p>скрыто</p>';"
                               "</script></head><body><p>виден<script>if (a < b) document.write('x')</script>текст</p>"
                               "<style type=text/css>/* двигатель */ p {}</style><p>конец</p></body>"},
        {"script closing an outer element", "<p>до<script>document.write('</p>')</script>после</p>"},
        {"unknown elements show their text", "<noscript>Включите</noscript><form><textarea>поле</textarea>"
                                             "<button>кнопка</button></form><o:p>word</o:p><xml>данные</xml>"},
        {"drop-down lists", "<p>Выберите <select name=a><option>Первый<option selected>Второй</select> узел</p>"},
        {"tables as note boxes", "<table border=1><tr><td><b>Внимание:</b></td><td>Не&nbsp;откручивать</td></tr>"
                                 "<tr><td colspan=2>второй ряд</td></tr></table>после таблицы"
                                 "<table><tr><td>внешняя<table><tr><td>внутренняя</td></tr></table>хвост</td></tr></table>"},
        {"cells without a table", "<td>x</td><td>y</td><tr><td>z</td></tr>w"},
        {"empty tables", "<p>a<table></table>b<table><p>c</p></table>d</p>"},
        {"lists", "<ul><li>один<ul><li>два</li></ul>три</li><li>четыре</ul>пять<ol>шесть<li>семь</ol>"
                  "<li>вне списка<dl><dt>термин<dd>определение</dl>"},
        {"preformatted", "<pre>\nстрока 1\n\tстрока  2\r\nстрока 3\n</pre>после<pre>a\n\nb</pre>"},
        {"white-space in style attributes", "<p style=\"white-space: pre\">a  b\nc</p><p style='white-space:pre-wrap'>d  e\r\nf</p>"
                                            "<p style=\"white-space: pre-line\">g  h\ni</p><p style=\"white-space:nowrap\">j   k</p>"},
        {"headings and blocks", "<h1>Заголовок</h1>текст<center>центр</center><blockquote>цитата</blockquote>"
                                "<h2>a<b>b</b></h2>c<hr>после линии<hr>"},
        {"unclosed and stray tags", "<p>a<p>b</p></p></b>c<li>d<p><b>e<p>f</b>g</i>h"},
        {"pictures", "Дв<img src=x.gif>игатель <img src=y.gif> рядом<img src=z.gif/>дальше"},
        {"word processor export",
         "<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"><head><meta http-equiv=Content-Type "
         "content=\"text/html; charset=windows-1251\"><title>Экспорт</title><style><!-- /* Style Definitions */ "
         "p.MsoNormal, li.MsoNormal { margin:0cm; font-size:12.0pt; } @page Section1 {size:595.3pt 841.9pt;} --></style>"
         "<!--[if gte mso 9]><xml><w:WordDocument><w:View>Print</w:View></w:WordDocument></xml><![endif]--></head>"
         "<body lang=RU><div class=Section1><p class=MsoNormal><span lang=RU style='font-size:10.0pt'>Двига<o:p></o:p>"
         "</span>тель</p><p class=MsoNormal><![if !supportLists]>1.<![endif]>Снять&nbsp;крышку</p></div></body></html>"},
        {"a fragment of a copied page", "<p>вне</p><!--StartFragment--><p>внутри</p><!--EndFragment--><p>после</p>"},
        {"text after the head", "<html><head><title>x</title> </head><foo>виден ли</foo><body>тело</body></html>"},
        {"tags with odd attributes", "<p title=\"a > b\">один</p><p class='it\\'s'>два</p><a href=x/y>три</a>"
                                     "< p>четыре<p/>пять<>шесть"},
        {"a long style sheet with comments",
         "<head><style type=\"text/css\">\n/* Двигатель: стили */\n" + std::string(3000, ' ') +
             "body { font: 10pt Arial } /* <p>не текст</p> */ .note { border: 1px solid }\n</style>"
             "<link rel=stylesheet href=manual.css></head><body><div class=note>Примечание</div></body>"},
        {"frames without a frame set", "<frameset cols=\"*\"><frame src=\"\"></frameset>"},
        {"stray text in tables", "<p>до</p><table>мусор<tr>ряд<td>x</td> между <td>y</td></tr></table>"
                                 "<table><tbody>тело<tr><td>z</td></tr></tbody></table>"
                                 "<table><tr><td>a</td></tr>&nbsp;<tr><td><table>внутри<tr><td>b</td></tr> и </table>c</td></tr></table>"},
        {"separator characters", "<p>a&#8232;b c&#8233;d e&#xFDD0;f g&#x2003;h&#x200B;i</p><pre>j&#8233;k\rl</pre>"},
        {"blank lines between blocks", "<p>a</p>  <p>b</p> \n <div> c </div> d <span> </span> e"},
        {"white-space from style sheets",
         "<head><style type=\"text/css\"><!-- .code { white-space: pre } pre.flat, x { white-space: normal } "
         "td.k { white-space: nowrap } /* b { white-space: pre } */ --></style>"
         "<link rel=\"stylesheet\" href=\"ws.css\"><link rel=\"alternate stylesheet\" href=\"none.css\"></head>"
         "<body><div class=code>a\n b  c</div><pre class=flat>d\n  e</pre><p class=\"wrap note\">f  g\nh</p>"
         "<div class=box>i  j<span>k  l\nm</span></div><p id=keep>n  o\np</p><b>q  r</b>"
         "<table><tr><td class=k>s   t</td></tr></table><p class=Code>u  v</p></body>"},
        {"letters of every kind", "<p>Ёлка ЁЖ µм &mu;м &#383;top &#8490;elvin №5 «кавычки» x&nbsp;y Ђђ Ѓѓ Її Ўў Ґґ</p>"},
        {"an XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"no\"?>\n"
                               "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"xhtml1-strict.dtd\">"
                               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Снятие колеса</p></body></html>"},
        {"elements inside words", "<p>Дв<code>игатель</code> <acronym>ABS</acronym>ing ма<blink>сл</blink>о "
                                  "<abbr>Nm</abbr>x <kbd>Сня</kbd><tt>ть</tt> <ins>ко</ins><del>ле</del>со</p>"},
        {"definition lists and captions", "<table><caption>Подпись</caption><tr><th>Заг</th><td>знач</td></tr></table>"
                                          "<dl><dd>без термина<dt>термин</dl>"},
    };
    return fixtures;
}

// Queries as the search field hands them over: Russian and Latin words in either letter case,
// words with blanks between them, a word the markup splits, words across a line break or the end
// of a paragraph, and characters the letter case rules treat specially.
const std::vector<std::string>& Queries()
{
    // Converted to Windows-1251 once, on the first call, since the list is gone through twice for
    // every page. Each query must be representable in that code page, as the conversion's result
    // is dereferenced directly.
    static const std::vector<std::string> queries = [] {
        std::vector<std::string> q;
        for (const char* utf8 :
             {"двигатель", "ДВИГАТЕЛЬ", "Двигатель", "масло", "Масло моторное", "тормозной жидкости", "колодки", "Внимание",
              "Внимание: Не", "Не откручивать", "свечи зажигания", "ABS", "abs", "Dexron", "Nm", "°C", "№", "Снять колесо",
              "Снять", "колесо", "Затем диск", "abc", "abcdef", "xy", "x y", "Двига тель", "скрыто", "виден текст",
              "Включите", "Второй", "Выберите узел", "Первый", "внешняя", "хвост", "строка  2", "строка 1", "a  b", "g h",
              "j k", "ёлка", "ЁЖ", "µм", "stop", "kelvin", "№5", "«кавычки»", "ђЂ", "ЇЇ", "ґґ", "один", "три",
              "пять", "определение", "внутри", "вне", "виден ли", "b c", "d e", "Подпись", "е", "и"})
            q.push_back(*Utf8ToCp1251(utf8));
        // Appended after the loop because it is already a Windows-1251 byte and must not be
        // converted again. The hex escape ends before the y, which is not a hex digit.
        q.push_back("x\xA0y"); // a no-break space typed into the query
        return q;
    }();
    return queries;
}

// Every query in both letter-case modes against the viewer's own search; mismatches are listed.
void ExpectSameFinds(THTMLViewer& viewer, const std::string& page)
{
    // Mismatches are gathered into one text, so a single failure for the page lists every query
    // that differs and which side found it.
    std::string mismatches;
    try {
        viewer.LoadFromFile(page);
    } catch (const std::exception&) {
        // If the page can't be loaded, the viewer is emptied. Otherwise it might still hold the
        // page before it, and its finds would be compared with the wrong text.
        viewer.LoadFromString({});
    }
    for (const std::string& query : Queries())
        for (const bool matchCase : {false, true}) {
            const bool expected = ViewerFinds(viewer, query, matchCase);
            // The viewer keeps the page loaded for all queries, while the page reader is handed
            // the path again each time, so no answer can lean on the query before it.
            if (PageHoldsText(page, query, matchCase) != expected)
                mismatches += Cp1251ToUtf8(query) + (matchCase ? " (case)" : "") + (expected ? ": viewer finds it\n" : ": viewer does not\n");
        }
    EXPECT_EQ(mismatches, "");
}

TEST_F(PageTextAgainstViewer, EveryDemoPageFindsWhatTheViewerFinds)
{
    THTMLViewer viewer;
    viewer.resize(800, 600);
    int found = 0;
    for (const std::string& page : DemoPages()) {
        SCOPED_TRACE(Cp1251ToUtf8(page));
        ExpectSameFinds(viewer, page);
        // The bool adds 1 for a page that holds the word and 0 for one that doesn't.
        found += PageHoldsText(page, "двигатель"_w, false);
    }
    // The demo shows the word on many pages, so the agreement is not one of finding nothing.
    EXPECT_GT(found, 10);
}

TEST_F(PageTextFixtures, ExportedLookingPagesFindWhatTheViewerFinds)
{
    THTMLViewer viewer;
    viewer.resize(800, 600);
    int n = 0;
    for (const RFixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        // The running number gives each fixture a file and path of its own, q0.htm, q1.htm and so
        // on, so no page overwrites another during the test.
        ExpectSameFinds(viewer, WritePage("q" + std::to_string(n++) + ".htm", fixture.markup));
    }
}

// The title the viewer gives a page is the one the page reader reads.
TEST_F(PageTextFixtures, PagesHaveTheViewersTitle)
{
    std::vector<RFixture> pages = {
        {"blanks and references", "<head><title> Тормоза\n и  &amp; &laquo;диски&raquo; </title></head><p>x</p>"},
        {"markup inside", "<head><title>Масло <b>и</b> фильтр</title></head><p>x</p>"},
        {"two titles", "<head><title>первый</title><title>второй</title></head><p>x</p>"},
        {"a title in the body", "<body><p>x</p><title>поздний</title></body>"},
        {"a fragment", "<head><title>вне</title></head><!--StartFragment--><p>x</p><!--EndFragment-->"},
        {"none", "<p>без заголовка</p>"},
    };
    // The shared fixtures are added to the title cases, so pages written for other reasons, such
    // as the one with a title inside a fuller head, are compared here as well.
    for (const RFixture& fixture : Fixtures()) pages.push_back(fixture);
    THTMLViewer viewer;
    viewer.resize(800, 600);
    int n = 0;
    for (const RFixture& page : pages) {
        SCOPED_TRACE(page.name);
        const std::string path = WritePage("t" + std::to_string(n++) + ".htm", page.markup);
        viewer.LoadFromFile(path);
        // The reader gets the bytes directly instead of the path. They are converted just as
        // WritePage converts them, so both sides start from the same Windows-1251 page.
        const std::u16string title = ReadPageBytes(*Utf8ToCp1251(page.markup)).Title;
        // The viewer's title is in Windows-1251, so the reader's UTF-16 title is taken through
        // that code page too. Both are then turned into UTF-8 to be readable in a failure.
        EXPECT_EQ(Cp1251ToUtf8(FromQString(QString::fromStdU16String(title))), Cp1251ToUtf8(viewer.DocumentTitle()));
    }
}

// Pages that form the word "двигатель" (or fail to) in every way its bytes can be split: the
// look at the bytes must leave each one that shows it to the reader.
TEST_F(PageTextFixtures, AWordSplitInItsBytesIsStillFound)
{
    struct RCase {
        const char* name;
        std::string markup;
    };
    // In some cases the word never stands in the file as one run of bytes: in "&#1076;вигатель"
    // the reference 1076 is the letter д, so a plain byte search would miss a word the reader
    // sees. Others put a line break, a picture or a paragraph between the halves, and there the
    // viewer decides whether it still counts as one word.
    const std::vector<RCase> cases = {
        {"as it stands", "<p>двигатель</p>"},
        {"capitals", "<p>ДВИГАТЕЛЬ</p>"},
        {"inline tags", "<p>дв<b>иг</b>а<span>т</span>ель</p>"},
        {"tags with quoted attributes", "<p>дви<span style='color:red' title=\"a > b\">гатель</span></p>"},
        {"a comment and blanks after it", "<p>двиг<!-- note -->   атель</p>"},
        {"a declaration", "<p>двига<!DOCTYPE x>тель</p>"},
        {"a reference first", "<p>&#1076;вигатель</p>"},
        {"references inside", "<p>дв&#x438;г&#1072;тель</p>"},
        {"a carriage return in preformatted text", "<pre>двига\rтель</pre>"},
        {"a removed style element", "<p>двиг<style>p {}</style>атель</p>"},
        {"a removed link", "<p>двигат<link rel=stylesheet href=a.css>ель</p>"},
        {"a hidden script", "<p>двига<script>x</script>тель</p>"},
        {"a line break between", "<p>двига<br>тель</p>"},
        {"a picture between", "<p>двига<img src=a.gif>тель</p>"},
        {"a paragraph between", "<p>двига<p>тель</p>"},
        {"a blank between", "<p>двига тель</p>"},
        {"a no-break space between", "<p>двига&nbsp;тель</p>"},
        {"an unknown element", "<p>двиг<o:p></o:p>атель</p>"},
        {"a tag never closed", "<p>двига<b"},
        {"a comment never closed", "<p>двига<!-- тель"},
        {"named references", "<p>&laquo;двигатель&raquo; &amp;двигатель</p>"},
        {"a word of the query in another word", "<p>электродвигатели</p>"},
    };
    THTMLViewer viewer;
    viewer.resize(800, 600);
    int n = 0;
    int found = 0;
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = WritePage("s" + std::to_string(n++) + ".htm", c.markup);
        ExpectSameFinds(viewer, page);
        // The queries with quotation marks and an ampersand are meant for the page with named
        // references, where those characters exist only as &laquo;, &raquo; and &amp;. The last
        // query is the tail of the word, which begins inside a run of letters.
        for (const char* query : {"двигатель", "ДВИГАТЕЛЬ", "«двигатель»", "&двигатель", "гатель"}) {
            viewer.LoadFromFile(page);
            const std::string q = *Utf8ToCp1251(query);
            for (const bool matchCase : {false, true}) {
                const bool expected = ViewerFinds(viewer, q, matchCase);
                EXPECT_EQ(PageHoldsText(page, q, matchCase), expected) << query << (matchCase ? " (case)" : "");
                // A page that simply shows the word in small letters gives 5 hits: two for
                // "двигатель", one for the capitals when case is ignored, and two for "гатель".
                // Passing 20 therefore takes more than four such pages.
                found += expected;
            }
        }
    }
    EXPECT_GT(found, 20);
}

TEST_F(PageTextFixtures, PagesThatAreNotPlainHtml)
{
    THTMLViewer viewer;
    viewer.resize(800, 600);
    // Begins with the UTF-8 byte order mark and holds characters that Windows-1251 lacks, so it
    // has to be written unconverted. The next two pages have no mark and name their encoding in a
    // meta element, the second in capitals, with inner quotes and without the hyphen.
    const std::string utf8 = WritePage("utf8.htm", "\xEF\xBB\xBF<p>Двигатель в UTF-8 &#x2014; 漢字</p>", true);
    const std::string declared = WritePage("declared.htm",
                                           "<head><meta charset=\"utf-8\"></head><p>Масло</p>", true);
    const std::string capitals = WritePage("capitals.htm", "<HEAD><META CONTENT=\"text/html; CHARSET='UTF8'\"></HEAD><P>Масло</P>", true);
    // In a text file the angle brackets and the ampersand are plain characters. The query "один"
    // checks this, as the word would be lost if "<один>" were read as a tag.
    const std::string text = WritePage("notes.txt", "Строка <один>\r\nстрока & два\r\n");
    const std::string toc = WritePage("toc.htm", "<p>Оглавление</p>");
    const std::string frames = WritePage("frames.htm", "<frameset cols=\"20%,*\"><frame src=toc.htm name=toc>"
                                                       "<frame src=\"utf8.htm\"><noframes>Без кадров</noframes></frameset>");
    // A frame set inside a frame set, whose frame holds yet another frame set page, so the page to
    // be read is reached by following frames.htm on to toc.htm.
    const std::string nested = WritePage("nested.htm", "<frameset rows=\"*\"><frameset cols=\"*\"><frame src=\"frames.htm\">"
                                                       "</frameset></frameset>");
    // No file has this name; the part from # on has to be taken off before toc.htm can be opened.
    const std::string anchor = ExeDir + "html\\toc.htm#part";
    for (const std::string& page : {utf8, declared, capitals, text, frames, nested, anchor, ExeDir + "html\\none.htm"}) {
        SCOPED_TRACE(Cp1251ToUtf8(page));
        EXPECT_EQ(Shown(PageParagraphsOf(page)), Shown(ViewerParagraphs(viewer, page)));
        for (const char* query : {"Двигатель", "масло", "один", "строка & два", "Оглавление", "Без кадров", "—"}) {
            // The last page, none.htm, is never written, and a failed load would throw out of the
            // test here. The viewer gets toc.htm instead, and the page reader alone is asked: it
            // must answer false for the missing file, not throw.
            viewer.LoadFromFile(page.find("none") == std::string::npos ? page : toc);
            if (page.find("none") != std::string::npos) {
                EXPECT_FALSE(PageHoldsText(page, *Utf8ToCp1251(query), false));
                continue;
            }
            EXPECT_EQ(PageHoldsText(page, *Utf8ToCp1251(query), false), ViewerFinds(viewer, *Utf8ToCp1251(query), false)) << query;
        }
    }
    // The frame set shows its first frame's page, the table of contents.
    EXPECT_TRUE(PageHoldsText(frames, "оглавление"_w, false));
    EXPECT_FALSE(PageHoldsText(frames, "Без кадров"_w, false));
}

TEST_F(PageTextFixtures, ExportedLookingPagesHaveTheViewersParagraphs)
{
    THTMLViewer viewer;
    viewer.resize(800, 600);
    int n = 0;
    for (const RFixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        // The same fixtures as in the search test, now compared paragraph by paragraph. This
        // catches text that is joined or divided differently even where none of the queries would
        // notice.
        const std::string page = WritePage("f" + std::to_string(n++) + ".htm", fixture.markup);
        EXPECT_EQ(Shown(PageParagraphsOf(page)), Shown(ViewerParagraphs(viewer, page)));
    }
}

} // namespace
