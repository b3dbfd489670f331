// Style sheets and pages as exported manuals carry them, damaged: the cut-down of a sheet, its
// rules, the names a page carries, what the page keeps and what the layout engine is handed stay
// bounded and keep their promises.

#include "platform/html/html_markup.h"
#include "platform/html/page_sheets.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One input is both the sheet and the page, split at the first NUL when there is one.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype cut = bytes.indexOf('\0');
    const QString sheet = QString::fromLatin1(cut < 0 ? bytes : bytes.left(cut));
    const QString page = QString::fromLatin1(cut < 0 ? bytes : bytes.mid(cut + 1));

    const QString reduced = ReduceStyleSheet(sheet);
    // The cut-down goes into a style element: markup or an entity there would break the page.
    if (reduced.contains(QLatin1Char('<')) || reduced.contains(QLatin1Char('&'))) std::abort();
    const std::vector<RCssRule> rules = CssRulesOf(reduced);
    std::vector<const RCssRule*> kept;
    for (const RCssRule& rule : rules) kept.push_back(&rule);
    const RPageNames names = PageNamesOf(page);
    const RPageCss css = CssForPage(kept, names, [](const QString& text, const std::string&) { return text; });
    if (css.Css.contains(QLatin1Char('<'))) std::abort();
    (void)ReduceDeclarations(page);

    // What the layout engine is handed: readable, cut down to the page, and cut down again to
    // the same text, since a rule the cut keeps is one the page can match.
    const QString readable = ReadableSheet(sheet);
    const QString forPage = SheetForPage(readable, names.Names);
    if (SheetForPage(forPage, names.Names) != forPage) std::abort();
    (void)ReadableMarkup(page, &names.Names);
    return 0;
}
