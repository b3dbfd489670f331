// Speed of the search of all pages: the word index (TMakeFind::Find) and the page scan
// (PageHoldsText over every page), on the demo manual and on 2,000 generated pages of the size
// and markup of an exported manual (5 to 40 KB of Russian text with its word index), against a
// plain byte search (memmem) of the same pages' bytes held in memory. The scan reads each page
// through the container layer as the search does; the in-memory scan shows the reader alone.
// A damaged index pair (3 MB: one index line of 150,000 page numbers past the end of a files.idx
// of 50,000 lines) shows that a lookup stays one pass over each file.

#include "search/make_find.h"
#include "search/page_text.h"

#include "authoring/index_builder.h"
#include "data/pack_container.h"
#include "data/paths.h"
#include "data/text.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct RPageSet {
    std::string runDir;                   // native
    std::vector<std::string> paths;       // Windows paths, as the page list names them
    std::vector<std::string> bytes;       // the same pages held in memory
    std::size_t totalBytes = 0;
};

// A word absent from every page makes every page read to its end; a frequent one is found early.
const std::string& AbsentWord()
{
    static const std::string word = "квазитурбина"_w;
    return word;
}
const std::string& CommonWord()
{
    static const std::string word = "двигатель"_w;
    return word;
}

void ReadPages(RPageSet& set)
{
    for (const std::string& path : set.paths) {
        const TComprStream stream(path, kFmOpenRead);
        set.bytes.emplace_back(stream.View());
        set.totalBytes += set.bytes.back().size();
    }
}

const char* const kWords[] = {
    "двигатель", "масло", "фильтр", "замена", "проверка", "тормозной", "диск", "колодки", "давление", "насос",
    "ремень", "ролик", "натяжитель", "свеча", "зажигания", "катушка", "датчик", "температуры", "охлаждающей",
    "жидкости", "радиатор", "термостат", "снимите", "установите", "затяните", "момент", "болт", "гайка", "шайба",
    "кронштейн", "крышка", "головки", "блока", "цилиндров", "поршень", "кольцо", "шатун", "коленчатый", "вал",
    "распределительный", "клапан", "зазор", "регулировка", "сцепление", "коробка", "передач", "привод", "шарнир",
    "подвеска", "амортизатор", "пружина", "рычаг", "стабилизатор", "рулевой", "механизм", "тяга", "наконечник",
    "аккумуляторная", "батарея", "генератор", "стартер", "предохранитель", "реле", "провод", "разъём", "лампа",
    "фара", "указатель", "поворота", "кузов", "дверь", "стекло", "замок", "после", "перед", "затем", "если",
    "необходимо", "следует", "нельзя", "можно", "рекомендуется", "обязательно", "осторожно", "внимание",
};

std::string Sentence(std::mt19937& random, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        const char* word = kWords[random() % std::size(kWords)];
        std::string w = *Utf8ToCp1251(word);
        if (i == 0) w = LocaleUpper(w.substr(0, 1)) + w.substr(1);
        if (i) s += random() % 9 == 0 ? "&nbsp;" : " ";
        if (random() % 13 == 0) s += "<b>" + w + "</b>";
        else if (random() % 17 == 0) s += "<span style='font-size:10.0pt'>" + w + "</span>";
        else s += w;
    }
    return s + ".";
}

// An exported page: a head with a commented style sheet, then headings, paragraphs, note boxes
// made of tables, lists and line breaks, until it reaches its size.
std::string GeneratedPage(std::mt19937& random, int number, std::size_t size)
{
    std::string html = "<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">"
                       "<title>" + "Раздел "_w + std::to_string(number) + "</title>\n<style><!--\n"
                       "/* Style Definitions */\np.MsoNormal, li.MsoNormal {margin:0cm; font-size:12.0pt;}\n"
                       ".note {border:1px solid #999; background:#ffe}\n@page Section1 {size:595.3pt 841.9pt;}\n--></style>"
                       "<script>function show(id) { if (a < b) document.all[id].style.display = ''; }</script>"
                       "</head>\n<body lang=RU><div class=Section1>\n";
    while (html.size() < size) {
        switch (random() % 6) {
        case 0: html += "<h2>" + Sentence(random, 3) + "</h2>\n"; break;
        case 1:
            html += "<table class=note border=1 cellpadding=4><tr><td><b>" + "Внимание:"_w + "</b></td><td>" +
                    Sentence(random, 12) + "</td></tr></table>\n";
            break;
        case 2:
            html += "<ul>";
            for (int i = 0; i < 4; ++i) html += "<li>" + Sentence(random, 6) + "</li>";
            html += "</ul>\n";
            break;
        case 3: html += "<p class=MsoNormal>" + Sentence(random, 10) + "<br>\n" + Sentence(random, 10) + "</p>\n"; break;
        default: html += "<p class=MsoNormal>" + Sentence(random, 25) + "</p>\n"; break;
        }
    }
    return html + "</div></body></html>\n";
}

// The generated manual's run folder, written once: 2,000 pages and their word index.
const std::string& GeneratedRunDir()
{
    static const std::string runDir = [] {
        const fs::path root = fs::temp_directory_path() / ("search-bench-" + std::to_string(::getpid()));
        const std::string run = (root / "manual" / "run").string();
        fs::create_directories(fs::path(run) / "html");
        std::mt19937 random(2026);
        std::vector<RIndexPage> pages;
        for (int i = 0; i < 2000; ++i) {
            const std::string name = "p" + std::to_string(i) + ".htm";
            const std::string html = GeneratedPage(random, i, 5 * 1024 + random() % (35 * 1024));
            std::ofstream(fs::path(run) / "html" / name, std::ios::binary) << html;
            pages.push_back({"html\\" + name, html});
        }
        const RWordIndex index = BuildWordIndex(pages);
        std::ofstream(fs::path(run) / "keywords.idx", std::ios::binary) << index.keywords;
        std::ofstream(fs::path(run) / "index.idx", std::ios::binary) << index.index;
        std::ofstream(fs::path(run) / "files.idx", std::ios::binary) << index.files;
        return run;
    }();
    return runDir;
}

bool g_generated = false;

// The manual whose pages are searched: the demo with its container, or the generated pages on disk.
RPageSet& UseSet(int which)
{
    static RPageSet sets[2];
    RPageSet& set = sets[which];
    ClosePackFile();
    if (which == 0) {
        set.runDir = DEMO_RUN_DIR;
    } else {
        set.runDir = GeneratedRunDir();
        g_generated = true;
    }
    InitSharedPathsFrom(set.runDir);
    if (which == 0) {
        OpenPackFile(ExeDir + "interface.dat");
        SetPackBasePath(DataDir);
    }
    if (set.paths.empty()) {
        for (const auto& entry : fs::recursive_directory_iterator(set.runDir + "/html")) {
            const std::string ext = AsciiLower(entry.path().extension().string());
            if (entry.is_regular_file() && ext.rfind(".htm", 0) == 0) set.paths.push_back(NativeToWin(entry.path().string()));
        }
        ReadPages(set);
    }
    return set;
}

const char* SetName(int which) { return which == 0 ? "demo" : "2000 generated"; }

void IndexSearch(benchmark::State& state)
{
    RPageSet& set = UseSet(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        TMakeFind find;
        find.SetIndexPath(ExeDir);
        RFindResult result;
        find.Find(CommonWord(), result, false);
        found = result.Files.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::string(SetName(static_cast<int>(state.range(0)))) + ", " + std::to_string(found) + " pages found");
    benchmark::DoNotOptimize(set);
}
BENCHMARK(IndexSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Every page read through the container layer and scanned, as the search of all pages does.
void PageScan(benchmark::State& state)
{
    RPageSet& set = UseSet(static_cast<int>(state.range(0)));
    const std::string& word = state.range(1) ? CommonWord() : AbsentWord();
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& path : set.paths) found += PageHoldsText(path, word, false);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.totalBytes));
    state.SetLabel(std::string(SetName(static_cast<int>(state.range(0)))) + (state.range(1) ? ", common word, " : ", absent word, ") +
                   std::to_string(found) + " of " + std::to_string(set.paths.size()) + " pages hold it");
}
BENCHMARK(PageScan)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The reader alone: the same pages' bytes already in memory.
void PageScanInMemory(benchmark::State& state)
{
    RPageSet& set = UseSet(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& bytes : set.bytes) found += PageBytesHoldText(bytes, AbsentWord(), false);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.totalBytes));
    state.SetLabel(std::string(SetName(static_cast<int>(state.range(0)))) + ", absent word");
}
BENCHMARK(PageScanInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the search cost when each page was laid out in a document and searched there.
void LaidOutSearch(benchmark::State& state)
{
    RPageSet& set = UseSet(static_cast<int>(state.range(0)));
    const QString word = QString::fromStdU16String(u"квазитурбина");
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& bytes : set.bytes) {
            QTextDocument document;
            std::u16string html(bytes.size(), u'\0');
            for (std::size_t i = 0; i < bytes.size(); ++i) html[i] = static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(bytes[i])));
            document.setHtml(QString::fromStdU16String(html));
            found += !document.find(word).isNull();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.totalBytes));
    state.SetLabel(std::string(SetName(static_cast<int>(state.range(0)))) + ", absent word");
}
BENCHMARK(LaidOutSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: a plain byte search of the same pages' bytes held in memory.
void PlainByteSearch(benchmark::State& state)
{
    RPageSet& set = UseSet(static_cast<int>(state.range(0)));
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& bytes : set.bytes)
            found += memmem(bytes.data(), bytes.size(), AbsentWord().data(), AbsentWord().size()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.totalBytes));
    state.SetLabel(std::string(SetName(static_cast<int>(state.range(0)))) + ", absent word, " +
                   std::to_string(set.totalBytes / 1024) + " KB");
}
BENCHMARK(PlainByteSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The damaged pair's run folder, written once.
const std::string& DamagedRunDir()
{
    static const std::string runDir = [] {
        const fs::path run = fs::temp_directory_path() / ("search-bench-damaged-" + std::to_string(::getpid())) / "run";
        fs::create_directories(run);
        std::string index;
        for (int i = 0; i < 150000; ++i) index += (i ? ":" : "") + std::string("123456789");
        std::string files;
        for (int n = 1; n <= 50000; ++n) files += "html\\p" + std::to_string(n) + ".htm#:#T\r\n";
        std::ofstream(run / "keywords.idx", std::ios::binary) << "w";
        std::ofstream(run / "index.idx", std::ios::binary) << index + ":7:3";
        std::ofstream(run / "files.idx", std::ios::binary) << files;
        return run.string();
    }();
    return runDir;
}

void DamagedIndexSearch(benchmark::State& state)
{
    ClosePackFile();
    InitSharedPathsFrom(DamagedRunDir());
    std::size_t found = 0;
    for (auto _ : state) {
        TMakeFind find;
        find.SetIndexPath(ExeDir);
        RFindResult result;
        find.Find("w", result, false);
        found = result.Files.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(std::to_string(found) + " pages found");
}
BENCHMARK(DamagedIndexSearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Only the laid-out comparison needs it: documents make fonts.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ClosePackFile();
    std::error_code ignored;
    if (g_generated) fs::remove_all(fs::path(GeneratedRunDir()).parent_path().parent_path(), ignored);
    fs::remove_all(fs::path(DamagedRunDir()).parent_path(), ignored);
    return 0;
}
