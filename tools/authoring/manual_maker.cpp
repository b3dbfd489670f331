#include "manual_maker.h"

#include "authoring/bundle_writer.h"
#include "authoring/cfs_writer.h"
#include "authoring/contents_tree.h"
#include "authoring/default_skin_text.h"
#include "authoring/file_input.h"
#include "authoring/index_builder.h"
#include "authoring/page_convert.h"
#include "authoring/pack_writer.h"
#include "authoring/skin_pictures.h"
#include "data/pack_container.h"
#include "data/text.h"

#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// UTF-8 text for the manual, with "?" for what the code page lacks.
std::string Cp1251Lossy(std::string_view utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t u = cp1251::NextUtf8(utf8, i);
        // NextUtf8 moves i forward itself, which is why the loop has no step of its own;
        // 0xFFFFFFFF is its answer for bytes that are not UTF-8, and becomes "?" too.
        const int b = u == 0xFFFFFFFF ? -1 : cp1251::FromUnicode(u);
        // Byte 0x98 has no character in Windows-1251 and a zero byte would end a C string, so both
        // are replaced as well.
        out += b > 0 && b != 0x98 ? static_cast<char>(b) : '?';
    }
    return out;
}

// The suffixes must be given in lower case, since just the name is lowered before the comparison.
bool HasSuffix(const std::string& name, std::initializer_list<const char*> suffixes)
{
    const std::string lower = AsciiLower(name);
    for (const char* s : suffixes) {
        const std::string suffix = s;
        // Strictly longer, so a name that is nothing but the suffix, such as ".htm", does not
        // match; "a.HTM" does.
        if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

bool IsPage(const std::string& name) { return HasSuffix(name, {".htm", ".html"}); }
bool IsPicture(const std::string& name)
{
    return HasSuffix(name, {".bmp", ".gif", ".jpg", ".jpeg", ".png", ".ico", ".svg", ".webp", ".tif", ".tiff"});
}

// One file of the source folder.
struct RSourceFile {
    std::string rel;         // below srcDir, "/" between pieces, UTF-8
    std::optional<std::string> relW; // the same in Windows-1251, when it has one
    std::string bytes;       // as written to run/html, kept for a page or a sitemap until indexed
    // Stays false for a page whose conversion was refused; such a file is still copied and packed,
    // but is kept out of the trees and the index.
    bool page = false;       // a page that converted
    bool picture = false;
    std::string title;       // of a page, Windows-1251
};

// The slash is kept so that a name can be appended directly: "ru/a/toc.htm" gives "ru/a/", and
// "toc.htm" gives an empty string.
std::string FolderOf(const std::string& rel)
{
    const std::size_t slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
}

std::string Backslashed(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The form used as a key wherever names are compared or stored, so that lookups here and the
// container agree on what counts as the same name.
std::string Normalised(std::string s)
{
    PackNormalise(s);
    return s;
}

// A folder of the container being put together, children keyed by their stored names, files by
// the native paths they are read from when packed.
struct RPackFolder {
    std::map<std::string, RPackFolder> folders;
    std::map<std::string, std::string> files;
};

RPackNode ToNode(const RPackFolder& folder, const std::string& name)
{
    RPackNode node;
    node.name = name;
    node.isDir = true;
    // Stored names in byte order, files and folders together, as the folder writer lays them out.
    std::map<std::string, RPackNode> children;
    for (const auto& [n, f] : folder.folders) children.emplace(n, ToNode(f, n));
    for (const auto& [n, source] : folder.files) {
        RPackNode file;
        file.name = n;
        file.source = source;
        children.emplace(n, std::move(file));
    }
    for (auto& [n, child] : children) node.children.push_back(std::move(child));
    return node;
}

// Writes the whole file, replacing an old one and making its folders; throws on failure, which
// MakeManual turns into the report's error.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::error_code ec;
    // The error is not looked at here, because a folder that could not be made shows up as a
    // failed open below.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, since buffered bytes may reach the disk only now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": cannot be written");
}

// Copies the open file in (closing it) to path; the bytes copied.
std::uint64_t CopyInto(int in, const std::string& from, const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::uint64_t copied = 0;
    std::string error = out < 0 ? std::strerror(errno) : std::string();
    bool ok = out >= 0 && CopyToEnd(in, out, copied, error);
    if (out >= 0 && ::close(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    ::close(in);
    if (!ok) throw std::runtime_error(path.string() + ": cannot be written from " + from + ": " + error);
    return copied;
}

// True when inner is outer or lies below it.
bool Within(const fs::path& inner, const fs::path& outer)
{
    // Compares piece by piece and not as text, so "/a/bc" does not count as lying below "/a/b".
    // Equal paths count as within.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

// The folder being made, removed when the run does not get to rename it into place.
class TStage {
public:
    explicit TStage(fs::path path) : m_path(std::move(path)) {}
    ~TStage()
    {
        // A destructor must not throw, so a folder that cannot be removed is simply left behind.
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }
    // To be called once the folder has been renamed: with an empty path the destructor removes
    // nothing.
    void Release() { m_path.clear(); }

private:
    fs::path m_path;
};

// Makes a new empty folder next to the given one, as "/m/.book.making-Ab12Cd" for "/m/book".
// Having the same parent keeps both on one file system in the usual case, which the later rename
// needs.
fs::path UniqueSibling(const fs::path& of, const std::string& tag)
{
    const std::string pattern = (of.parent_path() / ("." + of.filename().string() + "." + tag + "-XXXXXX")).string();
    std::string buffer = pattern;
    // mkdtemp writes the six chosen characters over the X's in the buffer, so the buffer is then
    // the real path.
    if (!mkdtemp(buffer.data())) throw std::runtime_error(of.parent_path().string() + ": cannot make a folder beside " +
                                                          of.filename().string());
    return buffer;
}

// %NOVIEWER% has no line end of its own: its replacement either brings one or is empty, in which
// case the line vanishes altogether.
const char* const kReadme =
    "Электронное руководство «%TITLE%»\n"
    "\n"
    "Как запустить: откройте папку run и запустите в ней программу просмотра manual-viewer\n"
    "(из терминала: cd run && ./manual-viewer). Программа просмотра берёт руководство из папки,\n"
    "в которой её запустили: Mev.dhl (оформление, оглавления), interface.dat (страницы и рисунки),\n"
    "keywords.idx, index.idx, files.idx (указатель слов для поиска).\n"
    "%NOVIEWER%"
    "\n"
    "Страницы лежат и в папке run/html; файлы, которые не поместились в interface.dat, программа\n"
    "просмотра находит там.\n";

// The files that hold the word index, in the run folder and in the container's RUN folder.
const char* const kIndexFiles[] = {"keywords.idx", "index.idx", "files.idx"};

// Where a make reads and where its result goes.
struct RMakePlaces {
    fs::path src;
    fs::path out;
    bool outExists = false;
};

// The pages the viewer can name and their titles.
struct RPageNames {
    std::map<std::string, const RSourceFile*> byName; // by the normalised Windows-1251 path
    std::vector<RTitledPage> titled;
};

// The contents by sections, for tree1.cfs, and the pages by their titles, for tree2.cfs.
struct RContentTrees {
    std::vector<RTreeEntry> tree1;
    std::vector<RTreeEntry> tree2;
};

// Files by their stored paths below RUN\HTML\ in the container; more than one when only letter case
// tells their names apart.
using TStoredPaths = std::map<std::string, std::vector<const RSourceFile*>>;

// Why nothing can be made from the source folder into the folder to make, empty when it can.
std::string CheckPlaces(const RMakeOptions& options, RMakePlaces& places)
{
    std::error_code ec;
    if (!fs::is_directory(options.srcDir, ec)) return options.srcDir + ": no such folder";
    places.src = fs::weakly_canonical(options.srcDir, ec);
    places.out = fs::weakly_canonical(fs::absolute(options.outDir, ec), ec);
    const fs::path& src = places.src;
    const fs::path& out = places.out;
    if (out.filename().empty() || !out.has_parent_path()) return options.outDir + ": not a folder to make";
    if (Within(out, src) || Within(src, out))
        return options.outDir + ": the manual cannot be made inside its source folder or around it";
    places.outExists = fs::exists(fs::symlink_status(out, ec));
    if (places.outExists) {
        if (!fs::is_directory(fs::symlink_status(out, ec))) return options.outDir + ": is not a folder";
        if (!fs::is_empty(out, ec) && !options.force)
            return options.outDir + ": is not empty; give --force to replace it";
    }
    return {};
}

// Every file of the source, in byte order of its path; why it cannot be listed, empty when it can.
std::string ListSource(const fs::path& src, const std::string& srcDir, std::vector<RSourceFile>& files,
                       std::vector<std::string>& problems)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path path = it->path();
        const std::string rel = fs::relative(path, src, ec).generic_string();
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            problems.push_back(rel + ": is not a regular file; left out");
            continue;
        }
        RSourceFile file;
        file.rel = rel;
        files.push_back(std::move(file));
    }
    if (ec) return srcDir + ": cannot be listed: " + ec.message();
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.rel < b.rel; });
    return {};
}

// The folder the manual is made in, beside its place.
fs::path MakeStageFolder(const fs::path& out)
{
    std::error_code ec;
    fs::create_directories(out.parent_path(), ec);
    const fs::path stage = UniqueSibling(out, "making");
    // mkdtemp makes the folder private; the manual is as open as any folder the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    fs::permissions(stage, static_cast<fs::perms>(0777 & ~mask), ec);
    return stage;
}

// Why the folder cannot be made, empty when it is there.
std::string MakeFolder(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    return ec ? path.string() + ": cannot be made: " + ec.message() : std::string();
}

// Convert and copy; a file that cannot be read is reported and dropped from the list.
void ConvertFiles(const fs::path& src, const fs::path& html, std::vector<RSourceFile>& files, RMakeReport& report,
                  const TMakeProgress& progress)
{
    std::size_t done = 0;
    for (RSourceFile& file : files) {
        std::string bytes;
        std::string error;
        // Only pages and a sitemap are read into memory; the rest is copied in pieces and the
        // container takes it from run/html, so pictures and clips are never held together.
        const bool sitemap = file.rel.find('/') == std::string::npos && HasSuffix(file.rel, {".hhc"});
        if (!IsPage(file.rel) && !sitemap) {
            const int in = OpenRegularFile((src / file.rel).string(), error);
            if (in < 0) {
                report.problems.push_back(file.rel + ": cannot be read: " + error);
                file.rel.clear();
                continue;
            }
            file.relW = Utf8ToCp1251(file.rel);
            file.picture = IsPicture(file.rel);
            ++(file.picture ? report.pictures : report.otherFiles);
            report.bytes += CopyInto(in, (src / file.rel).string(), html / fs::path(file.rel));
            if (progress) progress("converted", ++done, files.size());
            continue;
        }
        if (!ReadRegularFile((src / file.rel).string(), bytes, error)) {
            report.problems.push_back(file.rel + ": cannot be read: " + error);
            file.rel.clear();
            continue;
        }
        file.relW = Utf8ToCp1251(file.rel);
        if (IsPage(file.rel)) {
            RConvertedPage page = ConvertPageToCp1251(bytes);
            if (page.ok) {
                file.bytes = std::move(page.bytes);
                file.page = true;
                file.title = ExtractPageText(file.bytes).title;
                ++report.pages;
            } else {
                report.problems.push_back(file.rel + ": " + page.problem + "; copied unchanged, left out of the "
                                                                         "contents and the search");
                file.bytes = std::move(bytes);
                ++report.otherFiles;
            }
        } else {
            file.picture = IsPicture(file.rel);
            file.bytes = std::move(bytes);
            ++(file.picture ? report.pictures : report.otherFiles);
        }
        report.bytes += file.bytes.size();
        WriteFile(html / fs::path(file.rel), file.bytes);
        if (progress) progress("converted", ++done, files.size());
    }
    std::erase_if(files, [](const RSourceFile& f) { return f.rel.empty(); });
}

// Pages by their Windows-1251 path, found without regard to letter case as the viewer does.
RPageNames NamePages(const std::vector<RSourceFile>& files, std::vector<std::string>& problems)
{
    RPageNames pages;
    for (const RSourceFile& f : files) {
        if (!f.page) continue;
        if (!f.relW) {
            problems.push_back(f.rel + ": the name cannot be written in Windows-1251; the viewer cannot name the page");
            continue;
        }
        pages.byName.emplace(Normalised(*f.relW), &f);
        pages.titled.push_back({*f.relW, f.title});
    }
    return pages;
}

const RSourceFile* FindPage(const RPageNames& pages, const std::string& relW)
{
    const auto it = pages.byName.find(Normalised(relW));
    return it == pages.byName.end() ? nullptr : it->second;
}

const RSourceFile* PageBelow(const RPageNames& pages, const fs::path& rel)
{
    const auto relW = Utf8ToCp1251(rel.lexically_normal().generic_string());
    return relW ? FindPage(pages, *relW) : nullptr;
}

// A page is named below the source folder, or by a path a shell completes: absolute or from
// the current folder, leading into the source folder, through links and ".." as the system
// resolves them. The file's own name is kept, so a linked page is found by its link.
std::string OptionPage(const RPageNames& pages, const fs::path& src, const std::string& srcDir,
                       const std::string& given, const char* what, const RSourceFile*& page)
{
    if (given.empty()) return {};
    const fs::path path(given);
    if (path.is_relative()) page = PageBelow(pages, path);
    if (page) return {};
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        const fs::path folder = fs::canonical(fs::absolute(path, error).parent_path(), error);
        if (!error && !Within(folder, src))
            return std::string(what) + " " + given + ": lies outside " + srcDir +
                   "; the page must be one of the source folder";
        const fs::path rel = error ? fs::path() : fs::relative(folder, src, error);
        if (!error) page = PageBelow(pages, rel / path.filename());
        if (page) return {};
    }
    return std::string(what) + " " + given + ": no such page in " + srcDir;
}

// The contents and start pages the options name; why one of them cannot be used, empty when both can.
std::string OptionPages(const RMakeOptions& options, const fs::path& src, const RPageNames& pages,
                        const RSourceFile*& contentsPage, const RSourceFile*& startPage)
{
    if (auto why = OptionPage(pages, src, options.srcDir, options.contents, "--contents", contentsPage); !why.empty())
        return why;
    return OptionPage(pages, src, options.srcDir, options.start, "--start", startPage);
}

// The entries of a tree that link to pages of the manual, their links spelled as the pages' names.
std::vector<RTreeEntry> EntriesOfPages(std::vector<RTreeEntry> tree, const RPageNames& pages,
                                       const std::string& treeSource, std::vector<std::string>& problems)
{
    std::vector<RTreeEntry> kept;
    for (RTreeEntry& e : tree) {
        const std::size_t hash = e.page.find('#');
        const RSourceFile* target = FindPage(pages, e.page.substr(0, hash));
        if (!target) {
            problems.push_back(treeSource + ": the entry \"" + Cp1251ToUtf8(e.caption) + "\" links to " +
                               Cp1251ToUtf8(e.page) + ", which is not a page of the manual; left out");
            continue;
        }
        e.page = *target->relW + (hash == std::string::npos ? std::string() : e.page.substr(hash));
        kept.push_back(std::move(e));
    }
    return kept;
}

RContentTrees ContentTrees(const std::vector<RSourceFile>& files, const RPageNames& pages,
                           const RSourceFile* contentsPage, RMakeReport& report)
{
    // The first tree: the contents page's lists, a sitemap, or the folders.
    std::vector<RTreeEntry> tree1;
    if (contentsPage) {
        tree1 = TreeFromLists(contentsPage->bytes, FolderOf(*contentsPage->relW));
        report.treeSource = "contents page";
    } else {
        for (const RSourceFile& f : files) {
            if (!f.relW || f.rel.find('/') != std::string::npos || !HasSuffix(f.rel, {".hhc"})) continue;
            RConvertedPage sitemap = ConvertPageToCp1251(f.bytes);
            tree1 = TreeFromSitemap(sitemap.ok ? sitemap.bytes : f.bytes, {});
            report.treeSource = "sitemap " + f.rel;
            break;
        }
    }
    tree1 = EntriesOfPages(std::move(tree1), pages, report.treeSource, report.problems);
    if (tree1.empty()) {
        if (!report.treeSource.empty())
            report.problems.push_back(report.treeSource + ": gives no entry; the contents follow the folders");
        tree1 = TreeFromFolders(pages.titled);
        report.treeSource = "folders";
    }
    RContentTrees trees{std::move(tree1), AlphabeticalTree(pages.titled)};
    report.tree1Entries = trees.tree1.size();
    report.tree2Entries = trees.tree2.size();
    return trees;
}

// The page the reading screen opens: the one named, the contents page, a folder's usual first
// page, else the first tree's first entry.
const RSourceFile* StartPage(const RPageNames& pages, const RSourceFile* startPage, const RSourceFile* contentsPage,
                             const std::vector<RTreeEntry>& tree1)
{
    if (startPage) return startPage;
    if (contentsPage) return contentsPage;
    for (const char* name : {"index.htm", "index.html", "default.htm", "default.html"})
        if (const RSourceFile* page = FindPage(pages, name)) return page;
    return FindPage(pages, tree1.front().page.substr(0, tree1.front().page.find('#')));
}

// The manual's title in Windows-1251: the one given (UTF-8), the start page's, or the source
// folder's name.
std::string ManualTitle(const std::string& given, const RSourceFile& startPage, const fs::path& src)
{
    std::string title = given.empty() ? std::string() : Cp1251Lossy(given);
    if (title.empty()) title = TrimBlanks(PlainText(startPage.title));
    if (title.empty()) title = Cp1251Lossy(src.filename().string());
    for (char& c : title)
        if (c == ';' || c == '=' || c == '[' || c == ']' || c == '\\') c = ' ';
    return TrimBlanks(title);
}

// The word index, made from the pages' bytes, which it takes.
void WriteWordIndex(std::vector<RSourceFile>& files, const fs::path& run, std::vector<std::string>& problems,
                    const TMakeProgress& progress)
{
    std::vector<RIndexPage> indexPages;
    for (RSourceFile& f : files) {
        if (!f.page || !f.relW) continue;
        if (f.relW->find("#:#") != std::string::npos) {
            problems.push_back(f.rel + ": a path holding \"#:#\" cannot be listed in the word index");
            continue;
        }
        indexPages.push_back({"html\\" + Backslashed(*f.relW), std::move(f.bytes)});
    }
    const RWordIndex index = BuildWordIndex(indexPages);
    if (progress) progress("indexed", indexPages.size(), indexPages.size());
    WriteFile(run / kIndexFiles[0], index.keywords);
    WriteFile(run / kIndexFiles[1], index.index);
    WriteFile(run / kIndexFiles[2], index.files);
}

// The interface bundle, for a manual whose reading screen opens startW ("html\...").
void WriteBundle(const std::string& title, const std::string& startW, const RContentTrees& trees, const fs::path& run)
{
    std::vector<RBundleMember> members;
    for (RSkinFile& f : DrawDefaultSkin(QString::fromStdString(Cp1251ToUtf8(title))))
        members.push_back({f.name, std::string(f.bytes.constData(), static_cast<std::size_t>(f.bytes.size()))});
    members.push_back({"Struct.cfs", EncodeCfs(DefaultStructText(title, startW))});
    members.push_back({"Dialog.cfs", EncodeCfs(DefaultDialogText())});
    members.push_back({"tree1.cfs", EncodeCfsLines(TreeLines(trees.tree1))});
    members.push_back({"tree2.cfs", EncodeCfsLines(TreeLines(trees.tree2))});
    WriteFile(run / "Mev.dhl", BuildBundle(members));
}

// The files the container can hold, by their stored paths; why each of the others stays on the
// disk only goes into diskOnly.
TStoredPaths StoredPaths(const std::vector<RSourceFile>& files, std::vector<std::string>& diskOnly)
{
    const std::string base = "RUN\\HTML\\";
    TStoredPaths byStoredPath;
    for (const RSourceFile& f : files) {
        if (!f.relW) {
            diskOnly.push_back(f.rel + ": the name cannot be written in Windows-1251");
            continue;
        }
        const std::string stored = Normalised(*f.relW);
        std::size_t start = 0;
        bool fits = true;
        for (std::size_t end = stored.find('\\'); fits; end = stored.find('\\', start)) {
            const std::size_t length = (end == std::string::npos ? stored.size() : end) - start;
            if (length > kPackMaxName) {
                diskOnly.push_back(f.rel + ": a piece of the name is over " + std::to_string(kPackMaxName) + " bytes");
                fits = false;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (fits && base.size() + stored.size() > kPackPathLimit) {
            diskOnly.push_back(f.rel + ": the path is over " + std::to_string(kPackPathLimit) + " characters");
            fits = false;
        }
        if (fits) byStoredPath[stored].push_back(&f);
    }
    return byStoredPath;
}

// A folder and a file, or two files, whose names differ only in letter case cannot both be
// stored: the container would give one of them for both. The number of files put in.
std::size_t AddStoredFiles(const TStoredPaths& byStoredPath, const fs::path& html, RPackFolder& htmlFolder,
                           std::vector<std::string>& diskOnly)
{
    std::set<std::string> storedFolders;
    for (const auto& [stored, list] : byStoredPath)
        for (std::size_t at = stored.find('\\'); at != std::string::npos; at = stored.find('\\', at + 1))
            storedFolders.insert(stored.substr(0, at));
    std::size_t packedFiles = 0;
    for (const auto& [stored, list] : byStoredPath) {
        if (list.size() > 1 || storedFolders.count(stored)) {
            for (const RSourceFile* f : list)
                diskOnly.push_back(f->rel + ": another name differs from it only in letter case");
            continue;
        }
        RPackFolder* at = &htmlFolder;
        std::size_t start = 0;
        for (std::size_t end = stored.find('\\'); end != std::string::npos; end = stored.find('\\', start)) {
            at = &at->folders[stored.substr(start, end - start)];
            start = end + 1;
        }
        at->files[stored.substr(start)] = (html / fs::path(list.front()->rel)).string();
        ++packedFiles;
    }
    return packedFiles;
}

void WritePack(const RPackFolder& root, const std::string& container, unsigned threads)
{
    RPackNode tree = ToNode(root, {});
    tree.name.clear();
    // zlib's middle level, as gzip's: the highest costs several times the time on pictures for a
    // few per cent of size.
    RPackWriteOptions packing;
    packing.level = 6;
    packing.threads = threads;
    const int fd = ::open(container.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error(container + ": cannot be written: " + std::strerror(errno));
    try {
        WritePackFile(tree, fd, container, packing);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw std::runtime_error(container + ": cannot be written: " + std::strerror(errno));
}

// The container: its root is the manual's data root, so a page is RUN\HTML\... in it.
void WriteContainer(const std::vector<RSourceFile>& files, const fs::path& run, const fs::path& html, unsigned threads,
                    std::vector<std::string>& diskOnly, const TMakeProgress& progress)
{
    RPackFolder root;
    RPackFolder& runFolder = root.folders["RUN"];
    for (const char* name : kIndexFiles) runFolder.files[Normalised(name)] = (run / name).string();
    const TStoredPaths byStoredPath = StoredPaths(files, diskOnly);
    const std::size_t packedFiles = AddStoredFiles(byStoredPath, html, runFolder.folders["HTML"], diskOnly);
    WritePack(root, (run / "interface.dat").string(), threads);
    if (progress) progress("packed", packedFiles, packedFiles);
}

// Whether the viewer, when one is given, is now linked into the run folder.
bool LinkViewer(const std::string& viewer, const fs::path& run)
{
    std::error_code ec;
    if (viewer.empty() || !fs::is_regular_file(viewer, ec)) return false;
    fs::create_symlink(fs::absolute(viewer), run / "manual-viewer", ec);
    return !ec;
}

void WriteReadme(const std::string& title, bool viewerLinked, const fs::path& path)
{
    std::string readme = kReadme;
    auto replace = [&](const std::string& key, const std::string& value) {
        const std::size_t at = readme.find(key);
        if (at != std::string::npos) readme.replace(at, key.size(), value);
    };
    replace("%TITLE%", Cp1251ToUtf8(title));
    replace("%NOVIEWER%", viewerLinked ? std::string()
                                       : "Программа просмотра не найдена рядом с manual-tool: положите "
                                         "manual-viewer (или ссылку на неё) в папку run.\n");
    WriteFile(path, readme);
}

// Into place: the old folder moves aside first and comes back when the new one cannot go in. Why
// it cannot, empty when it is in place.
std::string PlaceResult(TStage& stage, const RMakePlaces& places, const std::string& outDir)
{
    std::error_code ec;
    fs::path aside;
    if (places.outExists) {
        aside = UniqueSibling(places.out, "old");
        fs::remove(aside, ec);
        fs::rename(places.out, aside, ec);
        if (ec) return outDir + ": cannot be replaced: " + ec.message();
    }
    fs::rename(stage.Path(), places.out, ec);
    if (ec) {
        std::error_code back;
        if (!aside.empty()) fs::rename(aside, places.out, back);
        return outDir + ": cannot be made: " + ec.message();
    }
    stage.Release();
    if (!aside.empty()) fs::remove_all(aside, ec);
    return {};
}

RMakeReport MakeManualUnchecked(const RMakeOptions& options, const TMakeProgress& progress)
{
    const auto began = std::chrono::steady_clock::now();
    RMakeReport report;
    auto fail = [&](const std::string& why) {
        report.ok = false;
        report.error = why;
        return report;
    };
    RMakePlaces places;
    if (auto why = CheckPlaces(options, places); !why.empty()) return fail(why);
    if (!QGuiApplication::instance()) return fail("the skin cannot be drawn without the application's set-up");
    std::vector<RSourceFile> files;
    if (auto why = ListSource(places.src, options.srcDir, files, report.problems); !why.empty()) return fail(why);

    TStage stage(MakeStageFolder(places.out));
    const fs::path run = stage.Path() / "run";
    const fs::path html = run / "html";
    if (auto why = MakeFolder(html); !why.empty()) return fail(why);
    ConvertFiles(places.src, html, files, report, progress);

    const RPageNames pages = NamePages(files, report.problems);
    if (pages.titled.empty()) return fail(options.srcDir + ": holds no page the viewer can show");
    const RSourceFile* contentsPage = nullptr;
    const RSourceFile* startPage = nullptr;
    if (auto why = OptionPages(options, places.src, pages, contentsPage, startPage); !why.empty()) return fail(why);
    const RContentTrees trees = ContentTrees(files, pages, contentsPage, report);
    startPage = StartPage(pages, startPage, contentsPage, trees.tree1);
    const std::string title = ManualTitle(options.title, *startPage, places.src);

    WriteWordIndex(files, run, report.problems, progress);
    // The pages' bytes are not needed after the word index.
    for (RSourceFile& f : files) std::string().swap(f.bytes);
    WriteBundle(title, "html\\" + Backslashed(*startPage->relW), trees, run);
    WriteContainer(files, run, html, options.threads, report.diskOnly, progress);
    report.viewerLinked = LinkViewer(options.viewer, run);
    WriteReadme(title, report.viewerLinked, stage.Path() / "README.txt");

    if (auto why = PlaceResult(stage, places, options.outDir); !why.empty()) return fail(why);
    report.ok = true;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return report;
}

} // namespace

// Keeps exceptions from reaching the caller. The report made in the handler holds the error alone,
// without the problems noted before it; the staging folder is already gone by then, removed as the
// stack unwound.
RMakeReport MakeManual(const RMakeOptions& options, const TMakeProgress& progress)
{
    try {
        return MakeManualUnchecked(options, progress);
    } catch (const std::exception& e) {
        RMakeReport report;
        report.error = e.what();
        return report;
    }
}

TMakeCheck& MakeCheckHook()
{
    // One object for the whole process, made at the first call; since a reference is returned,
    // what one caller assigns is what later callers get.
    static TMakeCheck hook;
    return hook;
}
