/*
 * Decodes a page to Unicode text, makes its charset declaration say windows-1251 and encodes the
 * text again byte by byte. ConvertPageToCp1251 drives the steps: byte order mark or declaration,
 * decoding, rewriting, encoding. The declaration is looked for twice, first in the raw head to
 * choose the decoder and then in the decoded text, because the replacement needs text positions.
 * An unknown charset or undecodable bytes end in a problem message with ok left false.
 */
#include "page_convert.h"

#include "data/text.h"

#include <QString>
#include <QList>
#include <QStringDecoder>

#include <optional>

namespace {

constexpr std::size_t kHeadScan = 8192;

struct RDeclaration {
    qsizetype valueBegin = -1; // where the charset's value stands in the text
    qsizetype valueEnd = -1;
    QString value;
};

bool IsValueEnd(QChar c)
{
    return c == u'"' || c == u'\'' || c == u';' || c == u'>' || c == u'/' || c.isSpace();
}

// The charset of the first <meta> that names one, found in the (ASCII) head of a text.
std::optional<RDeclaration> FindDeclaration(const QString& text)
{
    const QString head = text.left(static_cast<qsizetype>(kHeadScan)).toLower();
    for (qsizetype meta = head.indexOf(u"<meta"); meta >= 0; meta = head.indexOf(u"<meta", meta + 5)) {
        const qsizetype end = head.indexOf(u'>', meta);
        if (end < 0) break;
        const qsizetype at = head.indexOf(u"charset", meta);
        // A match past the closing bracket belongs to later text, so this tag names no charset and
        // the search moves to the next one.
        if (at < 0 || at > end) continue;
        qsizetype i = at + 7;
        while (i < end && head[i].isSpace()) ++i;
        if (i >= end || head[i] != u'=') continue;
        ++i;
        while (i < end && (head[i].isSpace() || head[i] == u'"' || head[i] == u'\'')) ++i;
        // In content="text/html; charset=KOI8-R" the scan stops at the quote and yields koi8-r,
        // lowered with the head.
        qsizetype j = i;
        while (j < end && !IsValueEnd(head[j])) ++j;
        if (j == i) continue;
        return RDeclaration{i, j, head.mid(i, j - i)};
    }
    return std::nullopt;
}

QString Latin1Head(std::string_view html)
{
    return QString::fromLatin1(html.data(), static_cast<qsizetype>(std::min(html.size(), kHeadScan)));
}

// The byte order mark's charset and its length.
std::pair<std::string, std::size_t> ByteOrderMark(std::string_view html)
{
    if (html.starts_with("\xEF\xBB\xBF")) return {"utf-8", 3};
    if (html.starts_with("\xFF\xFE")) return {"utf-16le", 2};
    if (html.starts_with("\xFE\xFF")) return {"utf-16be", 2};
    return {{}, 0};
}

// UTF-8 is checked by the code page's own rules, which refuse overlong forms and surrogates.
std::optional<QString> DecodeUtf8(std::string_view bytes)
{
    std::u32string points;
    points.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const char32_t u = cp1251::NextUtf8(bytes, i);
        if (u == 0xFFFFFFFF) return std::nullopt;
        points.push_back(u);
    }
    return QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
}

std::string EncodeWithReferences(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // toUcs4 joins surrogate pairs, so U+1F600 becomes the single reference &#128512; and not two
    // halves.
    for (const char32_t u : text.toUcs4()) {
        const int b = cp1251::FromUnicode(u);
        // The one byte the code page leaves undefined reads back as nothing, so it is a reference too.
        if (b >= 0 && b != 0x98) out += static_cast<char>(b);
        else out += "&#" + std::to_string(static_cast<std::uint32_t>(u)) + ";";
    }
    return out;
}

} // namespace

std::string DeclaredCharset(std::string_view html)
{
    if (auto [bom, length] = ByteOrderMark(html); length) return bom;
    const auto declaration = FindDeclaration(Latin1Head(html));
    return declaration ? declaration->value.toStdString() : std::string();
}

RConvertedPage ConvertPageToCp1251(std::string_view html)
{
    RConvertedPage result;
    const auto [bom, bomLength] = ByteOrderMark(html);
    // A byte order mark wins over a meta tag, and a page with neither is taken as UTF-8.
    std::string charset = bom.empty() ? DeclaredCharset(html) : bom;
    if (charset.empty()) charset = "utf-8";
    result.charset = charset;
    // The mark is cut off, or it would be decoded as a character and written out as a reference at
    // the page's start.
    const std::string_view body = html.substr(bomLength);

    std::optional<QString> text;
    if (charset == "utf-8" || charset == "utf8") {
        text = DecodeUtf8(body);
    } else {
        QStringDecoder decoder(charset.c_str(), QStringDecoder::Flag::Stateless);
        if (!decoder.isValid()) {
            result.problem = "declares the charset \"" + charset + "\", which the tool does not know";
            return result;
        }
        QString decoded = decoder.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
        if (!decoder.hasError()) text = std::move(decoded);
    }
    if (!text) {
        result.problem = "is not valid " + charset + " text";
        return result;
    }

    static const QString kCharset = QStringLiteral("windows-1251");
    // A page in UTF-16 can show its meta tag here although the byte scan could not see it.
    if (const auto declaration = FindDeclaration(*text)) {
        text->replace(declaration->valueBegin, declaration->valueEnd - declaration->valueBegin, kCharset);
    } else {
        const QString meta =
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
        const QString lower = text->left(static_cast<qsizetype>(kHeadScan)).toLower();
        qsizetype at = lower.indexOf(u"<head");
        // The character after "<head" must be a bracket or a space, so "<header>" does not match.
        // When the tag has no closing bracket, indexOf gives -1 and the insertion falls to
        // position 0, the same place as for a page without a head.
        if (at >= 0 && (at + 5 >= lower.size() || lower[at + 5] == u'>' || lower[at + 5].isSpace()))
            at = lower.indexOf(u'>', at) + 1;
        else at = 0;
        text->insert(at, meta);
    }
    result.bytes = EncodeWithReferences(*text);
    result.ok = true;
    return result;
}
