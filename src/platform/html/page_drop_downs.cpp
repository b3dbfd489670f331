/*
 * Swaps the select elements of a page's markup for img tags whose source is a made-up key, and
 * keeps a hidden combo box for each one. Replace works on the markup before the engine reads it.
 * After a layout, Place looks the keys up among the laid-out pictures and moves the combo boxes
 * there, and Controls reads the current choices. A list's index in m_lists is the tie between its
 * tag and its combo box, so entries are appended or cleared together, not taken out singly.
 */
#include "platform/html/page_drop_downs.h"

#include "platform/html/html_markup.h"
#include "platform/html/page_layout.h"

#include "data/qt_text.h"

#include <QComboBox>
#include <QRegularExpression>

#include <algorithm>

namespace {

QString PlaceholderKey(std::size_t index) { return QStringLiteral("ctl:%1").arg(index); }

} // namespace

QString TPageDropDowns::Replace(const QString& html, QWidget* parent)
{
    static const QRegularExpression optionRe(QStringLiteral("<option\\b[^>]{0,4096}>"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    qsizetype pos = 0;
    // With kMaxDropDowns lists held the loop ends, and the append after it copies the rest of the
    // markup through unchanged.
    while (static_cast<int>(m_lists.size()) < kMaxDropDowns) {
        const qsizetype open = html.indexOf(QLatin1String("<select"), pos, Qt::CaseInsensitive);
        if (open < 0) break;
        const qsizetype after = open + 7;
        // A longer tag name that begins with the same seven characters is no list; the search goes
        // on behind them.
        if (after < html.size() && !html[after].isSpace() && html[after] != QLatin1Char('>')) {
            pos = after;
            continue;
        }
        const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), open);
        if (tagEnd < 0) break;
        // A list never closed is left as it stands.
        const qsizetype close = html.indexOf(QLatin1String("</select"), tagEnd, Qt::CaseInsensitive);
        if (close < 0) break;
        const qsizetype closeTagEnd = html.indexOf(QLatin1Char('>'), close);
        const qsizetype end = closeTagEnd < 0 ? html.size() : closeTagEnd + 1;
        const QString tag = html.mid(open, tagEnd + 1 - open);
        const QString inner = html.mid(tagEnd + 1, close - tagEnd - 1);
        RList list;
        list.Name = FromQString(AttributeOf(tag, QStringLiteral("name")));
        auto* combo = new QComboBox(parent);
        combo->hide();
        int chosen = 0;
        int count = 0;
        for (auto it = optionRe.globalMatch(inner); it.hasNext() && count < kMaxOptions; ++count) {
            const QRegularExpressionMatch option = it.next();
            // The text of an entry runs to the next tag of whatever kind, so a left-out closing
            // tag does no harm: "<option>One<option>Two" gives One and Two.
            qsizetype textEnd = inner.indexOf(QLatin1Char('<'), option.capturedEnd(0));
            if (textEnd < 0) textEnd = inner.size();
            const QString text = OptionText(inner.mid(option.capturedEnd(0), textEnd - option.capturedEnd(0)));
            const QString value = AttributeOf(option.captured(0), QStringLiteral("value"));
            // With several entries marked the last one wins; with none the first stays chosen.
            if (IsSelectedOption(option.captured(0))) chosen = count;
            combo->addItem(text);
            // Values runs parallel to the items of the combo box, as Controls uses one index for
            // both. A null value falls back to the text, an empty one is kept.
            list.Values.push_back(FromQString(value.isNull() ? text : value));
        }
        combo->setCurrentIndex(combo->count() > 0 ? chosen : -1);
        QSize size = combo->sizeHint();
        size.setWidth(std::min(size.width(), kMaxDropDownWidth));
        list.Combo = combo;
        // The list keeps its place in the page as a box of its size that the combo box covers.
        out += QStringView(html).mid(last, open - last);
        // The key takes the size of m_lists before the push below, so the first list becomes
        // ctl:0, the index Place asks for.
        out += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\" style=\"vertical-align: middle\">")
                   .arg(PlaceholderKey(m_lists.size()))
                   .arg(size.width())
                   .arg(size.height());
        m_lists.push_back(std::move(list));
        last = end;
        pos = end;
    }
    out += QStringView(html).mid(last);
    return out;
}

bool TPageDropDowns::IsPlaceholder(const std::string& source) { return ToQString(source).startsWith(QLatin1String("ctl:")); }

void TPageDropDowns::Place(const TPageLayout& page, QPoint scroll)
{
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        RList& list = m_lists[i];
        if (!list.Combo) continue;
        const QRect box = page.PictureBox(PlaceholderKey(i));
        if (box.isEmpty()) {
            list.Combo->hide();
            continue;
        }
        // A box at y 500 with the view scrolled by 480 lands at y 20 of the parent.
        list.Combo->setGeometry(box.translated(-scroll));
        list.Combo->show();
    }
}

void TPageDropDowns::Clear()
{
    for (RList& list : m_lists)
        if (list.Combo) {
            list.Combo->hide();
            list.Combo->deleteLater();
        }
    m_lists.clear();
}

std::vector<RFormControl> TPageDropDowns::Controls() const
{
    std::vector<RFormControl> controls;
    for (const RList& list : m_lists) {
        RFormControl control;
        control.Name = list.Name;
        // A combo box destroyed along with its parent reads as null here; its control is still
        // listed, with a name and no value.
        const int chosen = list.Combo ? list.Combo->currentIndex() : -1;
        if (chosen >= 0 && chosen < static_cast<int>(list.Values.size())) {
            control.Value = list.Values[chosen];
            control.Text = FromQString(list.Combo->itemText(chosen));
        }
        controls.push_back(std::move(control));
    }
    return controls;
}
