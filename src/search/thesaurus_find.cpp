/*
 * Reads the first line of the thesaurus index and takes from it the place where the thesaurus
 * opens. The folder has to be set before the lookup, which joins it to the file name, and the
 * caller's string is written only on success.
 */
#include "search/thesaurus_find.h"

#include "data/memory_stream.h"
#include "data/pack_container.h"
#include "data/text.h"
#include "search/make_find.h"

#include <exception>
#include <memory>

void TMakeTesaurusFind::SetIndexPath(const std::string& folder)
{
    m_indexPath = folder;
    if (!m_indexPath.empty() && m_indexPath.back() == '\\') m_indexPath.pop_back();
}

bool TMakeTesaurusFind::FindTarget(std::string& target) const
{
    const std::string index = m_indexPath + "\\tezaurus.idx";
    if (!PackFileExists(index)) return false;
    std::unique_ptr<TComprStream> stream;
    try {
        stream = std::make_unique<TComprStream>(index, kFmOpenRead);
    } catch (const std::exception&) {
        if (m_warning) m_warning("Индексный файл не найден (tezaurus.idx)"_w);
        return false;
    }
    std::string line;
    ReadTextLine(*stream, line);
    const std::size_t separator = line.find('~');
    if (separator == std::string::npos) return false;
    // The term before the separator is dropped by the split when it is blank, so the target is
    // the piece that follows it either way.
    const MyArray pieces = SplitText("~", line);
    const bool noTerm = TrimBlanks(line.substr(0, separator)).empty();
    // "term~page.htm" splits into two pieces and the target is piece 1; "~page.htm" leaves one
    // piece, so the target is piece 0.
    const std::size_t at = noTerm ? 0 : 1;
    if (pieces.size() <= at) return false;
    const std::string found = TrimBlanks(pieces[at]);
    if (found.empty()) return false;
    target = found;
    return true;
}
