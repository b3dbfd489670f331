#include "app/caption.h"

#include "data/qt_text.h"
#include "platform/color_ref.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont MakeFont(const RCaptionFont& f, bool bold)
{
    QFont font(ToQString(f.name));
    // Point sizes of the data are meant at 96 pixels to the inch, whatever the screen says; a
    // caption without a size keeps the default size, as a zero font height does on Windows.
    if (f.size > 0) {
        constexpr long long kLargestFontPixels = 2048;
        font.setPixelSize(static_cast<int>(
            std::clamp(std::llround(f.size * 96.0 / 72.0), 1LL, kLargestFontPixels)));
    }
    font.setBold(bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeout);
    return font;
}

} // namespace

void DrawCaption(QImage& picture, const QRect& rect, const std::string& text, const RCaptionFont& font)
{
    if (picture.isNull() || text.empty()) return;
    const QFont styled = MakeFont(font, font.bold);
    const QFontMetrics boldMetrics(MakeFont(font, true));
    QPainter painter(&picture);
    painter.setClipRect(rect);
    painter.setFont(styled);
    painter.setPen(FromColorRef(font.color));
    int left = rect.left();
    for (const QChar ch : ToQString(text)) {
        const int advance = boldMetrics.horizontalAdvance(ch);
        painter.drawText(QRect(left, rect.top(), std::max(advance, 1) + 2, rect.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString(ch));
        left += advance + LetterSpacing;
    }
}
