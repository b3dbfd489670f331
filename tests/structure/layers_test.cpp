// The code's layers, as the README tells them: every include from one folder to another runs down
// to a lower layer, and the includes of the files make no circle. A new folder has to be given its
// layer here before it builds into a passing tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// From the ground up. A folder may include its own files and those of a lower layer; never a
// folder of its own layer or of one above.
const std::vector<std::vector<std::string>> kLayers = {
    {"src/data", "src/components"},
    {"src/platform", "src/screen"},
    {"src/media"},
    {"src/settings"},
    {"src/viewer", "src/search", "src/archive"},
    {"src/print"},
    {"src/app"},
    {"tools/authoring"},
    {"tools/manual_tool"},
};

const fs::path kRoot = SOURCE_ROOT;

// A file's folder as the layers name it: the first two pieces of its path (src/platform/html is
// part of src/platform).
std::string FolderOf(const std::string& file)
{
    const std::size_t first = file.find('/');
    const std::size_t second = file.find('/', first + 1);
    return file.substr(0, second);
}

std::optional<int> LayerOf(const std::string& folder)
{
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        if (std::find(kLayers[i].begin(), kLayers[i].end(), folder) != kLayers[i].end()) return static_cast<int>(i);
    return std::nullopt;
}

// A source or header of the tree, by its path from the root, with the files of the tree it
// includes. An include names its file from src/ or tools/, or beside the file itself.
struct RSourceFile {
    std::string path;
    std::vector<std::string> includes;
};

std::vector<RSourceFile> ReadTree()
{
    std::vector<std::string> paths;
    for (const char* top : {"src", "tools"})
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / top)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
                paths.push_back(fs::relative(entry.path(), kRoot).generic_string());
        }
    std::sort(paths.begin(), paths.end());
    const std::set<std::string> known(paths.begin(), paths.end());
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<RSourceFile> files;
    for (const std::string& path : paths) {
        RSourceFile file{path, {}};
        std::ifstream in(kRoot / path);
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string named = match[1];
            const std::string beside = (fs::path(path).parent_path() / named).generic_string();
            for (const std::string& candidate : {"src/" + named, "tools/" + named, beside})
                if (known.count(candidate)) {
                    file.includes.push_back(candidate);
                    break;
                }
        }
        files.push_back(std::move(file));
    }
    return files;
}

// A source and its header are one unit: a.cpp including b.h and b.cpp including a.h is a circle.
std::string UnitOf(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }

// Walks the graph in depth; a node met again while it is still on the path closes a circle,
// given as its nodes in order.
std::vector<std::string> CirclesOf(const std::map<std::string, std::set<std::string>>& edges)
{
    enum class TMark { New, OnPath, Done };
    std::map<std::string, TMark> marks;
    std::vector<std::string> path;
    std::vector<std::string> circles;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        marks[node] = TMark::OnPath;
        path.push_back(node);
        if (const auto out = edges.find(node); out != edges.end())
            for (const std::string& next : out->second) {
                if (marks[next] == TMark::OnPath) {
                    std::string circle;
                    for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                        circle += *it + " -> ";
                    circles.push_back(circle + next);
                } else if (marks[next] == TMark::New) {
                    visit(next);
                }
            }
        path.pop_back();
        marks[node] = TMark::Done;
    };
    for (const auto& [node, out] : edges)
        if (marks[node] == TMark::New) visit(node);
    return circles;
}

std::string Listed(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += "  " + line + "\n";
    return out;
}

} // namespace

TEST(Layers, EveryFolderHasItsLayerAndEveryIncludeBetweenFoldersRunsDown)
{
    const std::vector<RSourceFile> files = ReadTree();
    ASSERT_GT(files.size(), 100u) << "the tree was not found at " << kRoot;
    std::vector<std::string> wrong;
    for (const RSourceFile& file : files) {
        const std::string from = FolderOf(file.path);
        const std::optional<int> fromLayer = LayerOf(from);
        if (!fromLayer) {
            wrong.push_back(file.path + ": its folder " + from + " has no layer");
            continue;
        }
        for (const std::string& target : file.includes) {
            const std::string to = FolderOf(target);
            if (to == from) continue;
            const std::optional<int> toLayer = LayerOf(to);
            if (!toLayer || *toLayer >= *fromLayer) wrong.push_back(file.path + " includes " + target);
        }
    }
    EXPECT_TRUE(wrong.empty()) << Listed(wrong);
}

TEST(Layers, TheIncludesOfTheFilesMakeNoCircle)
{
    const std::vector<RSourceFile> files = ReadTree();
    // File by file: a header that comes back to itself through its includes.
    std::map<std::string, std::set<std::string>> fileEdges;
    for (const RSourceFile& file : files) fileEdges[file.path].insert(file.includes.begin(), file.includes.end());
    const std::vector<std::string> fileCircles = CirclesOf(fileEdges);
    EXPECT_TRUE(fileCircles.empty()) << Listed(fileCircles);

    // Unit by unit: two compiled units that each need the other. A header with no source of its
    // own (a private header shared by the sources of one piece, say) compiles into nothing, so
    // it is looked through to the units it brings in.
    std::set<std::string> compiled;
    std::map<std::string, const RSourceFile*> byPath;
    for (const RSourceFile& file : files) {
        byPath[file.path] = &file;
        if (file.path.ends_with(".cpp")) compiled.insert(UnitOf(file.path));
    }
    std::map<std::string, std::set<std::string>> unitEdges;
    for (const RSourceFile& file : files) {
        const std::string unit = UnitOf(file.path);
        if (!compiled.count(unit)) continue;
        std::set<std::string> seen;
        std::vector<std::string> todo(file.includes.begin(), file.includes.end());
        while (!todo.empty()) {
            const std::string target = todo.back();
            todo.pop_back();
            if (!seen.insert(target).second) continue;
            const std::string targetUnit = UnitOf(target);
            if (compiled.count(targetUnit)) {
                if (targetUnit != unit) unitEdges[unit].insert(targetUnit);
            } else if (const auto it = byPath.find(target); it != byPath.end()) {
                todo.insert(todo.end(), it->second->includes.begin(), it->second->includes.end());
            }
        }
    }
    const std::vector<std::string> unitCircles = CirclesOf(unitEdges);
    EXPECT_TRUE(unitCircles.empty()) << Listed(unitCircles);
}
