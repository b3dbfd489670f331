#include "search/page_text.h"

#include "data/pack_container.h"
#include "data/qt_text.h"
#include "platform/html/html_markup.h"

#include <QTextCursor>
#include <QTextDocument>

bool PageHoldsText(const std::string& winPath, const std::string& query, bool matchCase)
{
    if (query.empty()) return false;
    try {
        TComprStream stream(winPath, kFmOpenRead);
        QTextDocument document;
        document.setHtml(DecodeText(stream.View()));
        QTextDocument::FindFlags flags;
        if (matchCase) flags |= QTextDocument::FindCaseSensitively;
        return !document.find(ToQString(query), 0, flags).isNull();
    } catch (const std::exception&) {
        return false;
    }
}
