/*
 * Turns the folder and file records of an archive into page records, and those into HTML text; it
 * writes no file itself. The caller first completes the folder list with AddMissingFolders, then
 * passes it to BuildInfoFiles, which fixes the page names and the links between pages, and last
 * has each record rendered by FolderPageText. The order matters, because BuildInfoFiles puts a
 * file on no page when its folder is not in the list. Names stay unescaped in the records and are
 * escaped only while a page text is put together.
 */
#include "archive/rar_listing.h"

#include "archive/rar_library.h"

#include <ctime>
#include <unordered_map>

namespace {

constexpr const char* kCrLf = "\r\n";

// The short month names of the Russian system, as its dates show them.
const std::string& MonthName(unsigned month)
{
    static const std::string names[12] = {"янв"_w, "фев"_w, "мар"_w, "апр"_w, "май"_w, "июн"_w,
                                          "июл"_w, "авг"_w, "сен"_w, "окт"_w, "ноя"_w, "дек"_w};
    // Months count from 1 and are not checked here; TimeText turns away 0 and anything above 12
    // before it calls.
    return names[month - 1];
}

std::string TwoDigits(unsigned n)
{
    // Only the last two digits are kept, so 7 gives "07" and 105 gives "05".
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// Replaces the first occurrence of a placeholder word.
std::string ReplaceFirst(std::string text, std::string_view word, std::string_view by)
{
    const std::size_t at = text.find(word);
    // A text without the word comes back unchanged.
    if (at != std::string::npos) text.replace(at, word.size(), by);
    return text;
}

// The folders of a listing by their names in small ASCII letters, as they are compared.
class TFolderIndex {
public:
    explicit TFolderIndex(const TListDir& folders)
    {
        // emplace keeps the entry already there, so of two names that differ only in ASCII case
        // the earlier position wins.
        for (std::size_t i = 0; i < folders.size(); ++i) m_index.emplace(AsciiLower(folders[i].Name), static_cast<int>(i));
    }
    int Find(std::string_view name) const
    {
        const auto it = m_index.find(AsciiLower(name));
        return it == m_index.end() ? -1 : it->second;
    }
    // Appends the folder unless the list has it.
    void Add(TListDir& folders, const std::string& name, std::uint32_t time)
    {
        // The size before the push is the position the new folder will get. The index stays true
        // only while the list grows through this method.
        if (m_index.emplace(AsciiLower(name), static_cast<int>(folders.size())).second)
            folders.push_back({name, {}, 0, time});
    }

private:
    std::unordered_map<std::string, int> m_index;
};

std::string Title(const std::string& archivePath) { return "Содержимое архива: "_w + EscapeHtml(archivePath); }

const char kFrameSet[] =
    "<html> <head> <title>archivename</title> </head> <frameset rows=\"50,*\" frameborder=0> "
    "<frame src=\"as_bar.htm\" name=\"Top\"> <frame src=\"filename\" name=\"Bot\"> </frameset> </head> </html>";
const char kPageHead[] =
    "<html> <head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"> "
    "<title>archivename</title> </head> <body bgcolor=\"#FFFFFF\" text=\"#000000\"> "
    "<table border=\"0\" cellpadding=3 width=\"100%\" cols=\"3\">";
const char kRowStart[] = "<tr> <td width=\"50%\"><a href=\"reffile\">";
const char kRowName[] = "refname</a></td>";
const char kRowEnd[] = "<td align=\"right\" width=\"25%\">size</td> <td width=\"25%\">time</td> </tr>";
const char kClosing[] = "</table> </body> </html>";

const std::string& ColumnHeadings()
{
    static const std::string text =
        "<table border cellpadding=3 width=\"100%\" cols=\"3\" bordercolor=\"#37ffcd\"> <tr> "
        "<th align=\"left\" width=\"50%\" nowrap>Имя</th> <th align=\"right\" width=\"25%\" nowrap>Размер</th> "
        "<th align=\"left\" width=\"25%\" nowrap>Дата</th> </tr>"_w;
    return text;
}

// One row; without a target the name stands as plain text.
std::string Row(const std::string& target, const std::string& name, const std::string& size, const std::string& time)
{
    std::string row;
    if (target.empty()) {
        row = "<tr> <td width=\"50%\">" + EscapeHtml(name) + "</td>";
    } else {
        // Link and name are filled into separate fragments, so a path that itself holds the word
        // "refname" cannot take the place of the name.
        row = ReplaceFirst(kRowStart, "reffile", EscapeHtml(target));
        row += ReplaceFirst(kRowName, "refname", EscapeHtml(name));
    }
    // The size goes in first: SizeText yields only digits, spaces and a unit, so the word "time"
    // still finds its own cell afterwards.
    row += ReplaceFirst(ReplaceFirst(kRowEnd, "size", size), "time", time);
    return row + kCrLf;
}

} // namespace

std::string FlattenArchivePath(std::string_view path)
{
    // Only the last of these four characters is replaced by this search, so an earlier dot
    // survives: d:\docs.v1\manual becomes d__docs.v1_manual.
    std::string out(path);
    // "/" separates pieces as "\" does: either would make the name a path of folders.
    const std::size_t last = out.find_last_of("\\/:.");
    if (last != std::string::npos) out[last] = '_';
    for (char& c : out)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    return out;
}

std::string ParentOf(std::string_view path)
{
    // "a\b\c.txt" gives "a\b", and "c.txt" gives the empty name, which is the name of the top
    // level in the folder list.
    const std::size_t slash = path.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string LastPartOf(std::string_view path)
{
    const std::size_t slash = path.rfind('\\');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string SizeText(std::uint32_t size)
{
    if (size <= 999) return std::to_string(size) + " байт"_w;
    // Rounding to even: 1500 bytes are 1 and a rest of 500, and 1 is odd, so 2; 2500 stays at 2;
    // 2501 becomes 3.
    std::uint32_t kb = size / 1000;
    const std::uint32_t rest = size % 1000;
    if (rest > 500 || (rest == 500 && kb % 2 == 1)) ++kb;
    const std::string digits = std::to_string(kb);
    std::string grouped;
    // A separator goes before a digit when the digits left, itself included, are a multiple of
    // three: in "12345" that is at i = 2, giving 12 345.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The Russian system parts the thousands with a no-break space.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '\xA0';
        grouped += digits[i];
    }
    return grouped + " Кбайт"_w;
}

std::string TimeText(std::uint32_t dosTime)
{
    if (dosTime == 0) return {};
    // The high word packs years since 1980, month and day in 7, 4 and 5 bits, the low word hour,
    // minute and half seconds in 5, 6 and 5. For example, 0x58656B40 is 5 March 2024, 13:26.
    const unsigned date = dosTime >> 16;
    const unsigned day = date & 31;
    const unsigned month = (date >> 5) & 15;
    const unsigned year = 1980 + (date >> 9);
    const unsigned hour = (dosTime >> 11) & 31;
    const unsigned minute = (dosTime >> 5) & 63;
    // The bit fields can hold more than a calendar does, months up to 15, hours up to 31 and
    // minutes up to 63. The month check also keeps MonthName inside its array.
    if (day == 0 || month == 0 || month > 12 || hour > 23 || minute > 59) return {};
    return TwoDigits(day) + ' ' + MonthName(month) + ' ' + TwoDigits(year % 100) + ' ' + TwoDigits(hour) + ':' +
           TwoDigits(minute);
}

std::uint32_t DosTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // tm_year counts from 1900, so 80 is 1980, the first year the format can hold. An earlier one
    // would give a negative shift operand; 0 is what TimeText shows as no date.
    if (!localtime_r(&now, &tm) || tm.tm_year < 80) return 0;
    const unsigned date = ((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday;
    const unsigned time = (tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2);
    return (date << 16) | time;
}

void AddMissingFolders(TListDir& folders, const TListFiles& files)
{
    TFolderIndex index(folders);
    // For the file a\b\c.txt this adds a\b; the walk below then adds a, whose own parent is the
    // top level already listed.
    for (const RListFiles& file : files) index.Add(folders, ParentOf(file.Name), file.Time);
    // The list grows while it is walked: each parent added gets its own parent in turn.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].Name.empty()) continue;
        // A copy, because Add may make the vector move its records, which would leave a reference
        // dangling.
        const RListDir entry = folders[i];
        index.Add(folders, ParentOf(entry.Name), entry.Time);
    }
}

TInfoFiles BuildInfoFiles(const TListDir& folders, const TListFiles& files, std::uint32_t pageTime)
{
    // Position i here is position i in folders, and the passes below rely on it. All page names
    // are set before the first link is made, since a link copies the name of a page that may come
    // later in the list.
    TInfoFiles infos;
    for (std::size_t i = 0; i < folders.size(); ++i)
        infos.push_back({folders[i].Name, "as_" + std::to_string(i) + std::to_string(pageTime) + ".htm", {}, {}});
    const TFolderIndex index(folders);
    // Each file on the page of its folder, in archive order.
    for (const RListFiles& file : files)
        if (const int folder = index.Find(ParentOf(file.Name)); folder >= 0)
            infos[static_cast<std::size_t>(folder)].FileList.push_back(file);
    // A folder listed twice under two spellings has one page: the first.
    std::vector<bool> first(folders.size(), false);
    // With "Docs" at 1 and "DOCS" at 4, Find gives 1 for both, so first[4] is false. That record
    // stays to keep the positions equal, but no link leads down to it.
    for (std::size_t i = 0; i < folders.size(); ++i) first[i] = index.Find(folders[i].Name) == static_cast<int>(i);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].Name.empty()) continue;
        const int parent = index.Find(ParentOf(folders[i].Name));
        // Time 0 leaves the date cell of the ".." row empty.
        if (parent >= 0) infos[i].SubDirs.push_back({"..", infos[static_cast<std::size_t>(parent)].Page, 0, 0});
    }
    // The links down, in list order, after each page's "..".
    for (std::size_t j = 0; j < folders.size(); ++j) {
        const RListDir& other = folders[j];
        if (other.Name.empty() || !first[j]) continue;
        const int parent = index.Find(ParentOf(other.Name));
        if (parent >= 0 && parent != static_cast<int>(j))
            infos[static_cast<std::size_t>(parent)].SubDirs.push_back({LastPartOf(other.Name), infos[j].Page, 0, other.Time});
    }
    return infos;
}

std::string EscapeHtml(std::string_view text)
{
    // One pass over the source text, so the "&" of an entity just written is not escaped again.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The first character is compared as unsigned: where char is signed, Cyrillic letters in
// Windows-1251 are negative and would count as blanks.
bool CanLinkEntry(std::string_view name)
{
    // "#" would start an anchor; a leading blank would be trimmed off the link.
    if (name.empty() || static_cast<unsigned char>(name.front()) <= 0x20 || name.find('#') != std::string_view::npos)
        return false;
    // The name with its separators turned is compared with what SafeEntryPath makes of it. Any
    // difference means the link would name another file than the entry's, so FolderPageText then
    // shows plain text.
    std::string expected = Cp1251ToUtf8(name);
    for (char& c : expected)
        if (c == '\\') c = '/';
    return SafeEntryPath(Cp1251ToUtf8(name)) == expected;
}

std::string FrameSetPageText(const std::string& archivePath, const std::string& topPage)
{
    // The page name first: an archive path may itself hold the word "filename".
    return ReplaceFirst(ReplaceFirst(kFrameSet, "filename", topPage), "archivename", Title(archivePath)) + kCrLf;
}

std::string BarPageText()
{
    return std::string(kPageHead) + kCrLf + ColumnHeadings() + kCrLf + kClosing + kCrLf;
}

std::string FolderPageText(const std::string& archivePath, const RInfoFiles& folder)
{
    std::string text = ReplaceFirst(kPageHead, "archivename", Title(archivePath)) + kCrLf;
    // Folders come before files. A file's link keeps the whole path within the archive, relative
    // to the page, so it works once the archive is unpacked straight into the listing folder; the
    // row shows only the last part.
    for (const RListDir& dir : folder.SubDirs) text += Row(dir.Page, dir.Name, {}, TimeText(dir.Time));
    for (const RListFiles& file : folder.FileList)
        text += Row(CanLinkEntry(file.Name) ? file.Name : std::string(), LastPartOf(file.Name), SizeText(file.Size),
                    TimeText(file.Time));
    return text + kClosing + kCrLf;
}
