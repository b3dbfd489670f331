/*
 * Turns the references, names and attributes found in a page into Windows paths, extensions and
 * decoded text. ExpandWinPath picks the root a reference is taken against, and FoldPath then folds
 * and joins the pieces. AttributeOf finds a value by pattern and passes it through DecodeEntities,
 * keeping the compiled patterns as the one state that lasts between calls. DeclaresUtf8 looks at
 * raw bytes, before any text has been decoded.
 */
#include "platform/html/html_names.h"

#include "data/paths.h"
#include "data/text.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

bool HasDrive(std::string_view s)
{
    // isalpha is not defined for negative values other than EOF, so a byte above 127 is cast
    // first.
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

bool IsNetworkPath(std::string_view s) { return s.size() >= 2 && IsSep(s[0]) && IsSep(s[1]); }

// Folds "." and ".." of a whole path and joins its pieces with "\".
std::string FoldPath(std::string_view path)
{
    std::string root;
    // With a network path the first two pieces stay: "\\srv\share\..\..\a" folds to
    // "\\srv\share\a".
    std::size_t keep = 0; // pieces ".." may not remove
    std::string_view rest = path;
    if (HasDrive(path)) {
        // A drive is rooted even with no separator after it, so "c:a" becomes "c:\a".
        root = std::string(path.substr(0, 2)) + "\\";
        rest = path.substr(2);
    } else if (IsNetworkPath(path)) {
        root = "\\\\";
        keep = 2; // server and share
    } else if (!path.empty() && IsSep(path[0])) {
        root = "\\";
    }
    std::vector<std::string> pieces;
    std::size_t i = 0;
    // A trailing separator gives one last empty piece, which is dropped: "a\b\" and "a\b" fold
    // alike.
    while (i <= rest.size()) {
        std::size_t j = i;
        while (j < rest.size() && !IsSep(rest[j])) ++j;
        const std::string_view piece = rest.substr(i, j - i);
        if (piece == "..") {
            // With nothing left to remove ".." is dropped, also in a path without a root: "..\a"
            // gives "a".
            if (pieces.size() > keep) pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.emplace_back(piece);
        }
        i = j + 1;
    }
    std::string out = root;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k) out += '\\';
        out += pieces[k];
    }
    return out;
}

} // namespace

bool IsPictureExt(const std::string& ext)
{
    return ext == ".bmp" || ext == ".gif" || ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

bool IsPlainTextExt(const std::string& ext) { return ext == ".txt" || ext == ".inf" || ext == ".diz"; }

std::string ExtensionOf(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("\\/");
    // A dot ahead of the last separator belongs to a folder, so "c:\v1.2\readme" has no extension.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return AsciiLower(std::string_view(path).substr(dot));
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

bool HasScheme(std::string_view href)
{
    std::size_t i = 0;
    while (i < href.size() && (std::isalnum(static_cast<unsigned char>(href[i])) || href[i] == '+' ||
                               href[i] == '-' || href[i] == '.'))
        ++i;
    // On "c:\a" the scan stops at 1, too short for a scheme; on "http:" it stops at 4.
    return i >= 2 && i < href.size() && href[i] == ':';
}

QString DecodeEntities(QString s)
{
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // The ampersand comes last: "&amp;lt;" has to end as the text "&lt;", not as a less-than sign.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

QString AttributeOf(const QString& tag, const QString& name)
{
    // Compiled once per name: a page may hold thousands of tags.
    static QHash<QString, QRegularExpression> compiled;
    auto re = compiled.constFind(name);
    if (re == compiled.cend())
        re = compiled.insert(name, QRegularExpression(
                                       QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))").arg(name),
                                       QRegularExpression::CaseInsensitiveOption));
    const QRegularExpressionMatch m = re->match(tag);
    if (!m.hasMatch()) return {};
    // One group matches per form of quoting, and capturedStart is -1 for the other two. Testing
    // the start rather than the text lets an empty value be taken.
    for (int g = 1; g <= 3; ++g)
        if (m.capturedStart(g) >= 0) return DecodeEntities(m.captured(g));
    return {};
}

std::string ExpandWinPath(std::string_view documentPath, std::string_view reference)
{
    if (HasDrive(reference) || IsNetworkPath(reference)) return FoldPath(reference);
    std::string base(documentPath);
    if (base.empty()) base = ExeDir;
    if (!reference.empty() && IsSep(reference[0])) {
        // The document lends its drive: from "d:\help\x.htm", "\img\a.png" becomes "d:\img\a.png".
        if (HasDrive(base)) return FoldPath(base.substr(0, 2) + std::string(reference));
        return FoldPath(reference);
    }
    // The folder keeps its separator: "d:\help\x.htm" and "..\a.htm" join to "d:\help\..\a.htm",
    // which folds to "d:\a.htm".
    const std::size_t sep = base.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : base.substr(0, sep + 1);
    return FoldPath(folder + std::string(reference));
}

// As the viewer decides: a byte-order mark, or a charset of UTF-8 declared in the first 4 KB.
bool DeclaresUtf8(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return true;
    const std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096));
    const auto lower = [&](std::size_t i) { return AsciiLower(head[i]); };
    const auto is = [&](std::size_t at, std::string_view word) {
        if (at + word.size() > head.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lower(at + k) != word[k]) return false;
        return true;
    };
    // The "s" of "charset", either letter case, is where a look begins.
    for (const char s : {'s', 'S'}) {
        for (const char* hit = static_cast<const char*>(std::memchr(head.data(), s, head.size())); hit;
             hit = static_cast<const char*>(std::memchr(hit + 1, s, head.size() - static_cast<std::size_t>(hit + 1 - head.data())))) {
            const std::size_t sAt = static_cast<std::size_t>(hit - head.data());
            // The "s" is the fifth letter, so the word starts four bytes earlier; the first test
            // also keeps the subtraction from wrapping.
            if (sAt < 4 || !is(sAt - 4, "charset")) continue;
            std::size_t i = sAt + 3;
            while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\'')) ++i;
            if (is(i, "utf-8") || is(i, "utf8")) return true;
        }
    }
    return false;
}
