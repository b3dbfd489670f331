// The sums that fit a message and its buttons to a layout of the dialog: plain functions that
// need no dialog window, so that tests call them directly.

#include "search/cool_dialog.h"

#include <QPainter>

#include <array>

namespace {

const std::array<const char*, 4> kStateNames = {"up", "mvup", "mvdn", "dn"};

} // namespace

int MessageWidening(int textWidth, int areaWidth) { return textWidth > areaWidth ? textWidth - areaWidth : 0; }

QImage WidenPicture(const QImage& background, int extra)
{
    if (background.isNull() || extra <= 0) return background;
    const int width = background.width();
    const int height = background.height();
    const int middle = width / 2;
    QImage wide(width + extra, height, background.format());
    if (wide.isNull()) return background;
    QPainter painter(&wide);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), background, QRect(0, 0, middle, height));
    painter.drawImage(QPoint(middle + extra, 0), background, QRect(middle, 0, width - middle, height));
    const QImage column = background.copy(middle, 0, 1, height);
    for (int x = middle; x < middle + extra; ++x) painter.drawImage(x, 0, column);
    return wide;
}

int AlignShift(const std::string& align, int extra)
{
    if (align == "left") return 0;
    if (align == "middle") return extra / 2;
    return extra;
}

int SwitchStateOf(const std::string& name)
{
    for (std::size_t i = 0; i < kStateNames.size(); ++i)
        if (name == kStateNames[i]) return static_cast<int>(i);
    return -1;
}
