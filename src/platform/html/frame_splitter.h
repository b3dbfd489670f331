#pragma once

// The splitter of a frame set: lays its frames out by the set's rows or cols list until the
// reader moves a divider.

#include "platform/html/html_markup.h"

#include <QList>
#include <QResizeEvent>
#include <QSplitter>

#include <string>
#include <utility>
#include <vector>

class TFrameSplitter : public QSplitter {
public:
    TFrameSplitter(Qt::Orientation orientation, std::string sizes)
        : QSplitter(orientation)
        , m_sizes(std::move(sizes))
    {
        connect(this, &QSplitter::splitterMoved, this, [this] { m_moved = true; });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QSplitter::resizeEvent(event);
        if (!m_moved) ApplySizes();
    }

private:
    void ApplySizes()
    {
        const int n = count();
        if (n == 0) return;
        const int extent = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth() * (n - 1);
        const std::vector<int> extents = FrameSetExtents(m_sizes, std::max(0, extent));
        QList<int> list;
        for (int i = 0; i < n; ++i) list.append(i < static_cast<int>(extents.size()) ? extents[i] : 0);
        setSizes(list);
    }

    std::string m_sizes;
    bool m_moved = false;
};
