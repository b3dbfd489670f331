#pragma once

// The names and small markup facts that both the page viewer and the reading of pages for
// searching take from a page: references made Windows paths, extensions, attributes of a tag and
// the page's declared text form. Core only, no widgets.

#include <QString>

#include <string>
#include <string_view>

// A reference resolved against a document's Windows path: both separators split pieces, "." and
// ".." are folded (".." stops at a drive or share root), the result is joined with "\". An
// absolute reference (a drive, a leading separator) ignores the document's folder; a relative
// one against an empty document path is taken against ExeDir.
std::string ExpandWinPath(std::string_view documentPath, std::string_view reference);

// True when a page's bytes declare UTF-8 (a byte-order mark or a meta charset of utf-8).
bool DeclaresUtf8(std::string_view bytes);

// Whether an extension (lower-cased, with its dot) names a picture / a plain-text page.
bool IsPictureExt(const std::string& ext);
bool IsPlainTextExt(const std::string& ext);
// The extension of the last piece, small ASCII letters, with its dot; empty when none.
std::string ExtensionOf(const std::string& path);
std::string FileNameOf(const std::string& path);
// A scheme of two or more letters (http:, copy:, rungame:); a drive letter is not one.
bool HasScheme(std::string_view href);

// The &quot; &lt; &gt; &amp; entities of an attribute value made characters.
QString DecodeEntities(QString s);
// The value of one attribute of a tag's text, entities decoded; null when absent.
QString AttributeOf(const QString& tag, const QString& name);
