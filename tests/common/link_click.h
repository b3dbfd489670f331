#pragma once

// A click on a link of a page viewer with the pointer, as a reader makes it.

#include "data/qt_text.h"
#include "platform/html/html_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>

// Clicks the first link to href in the middle of its first word, scrolled into view first; fails
// the test when the page has no such link.
inline void ClickLink(THTMLViewer* viewer, const std::string& href)
{
    ASSERT_TRUE(viewer);
    QRect area = viewer->LinkRect(href);
    if (area.isEmpty()) FAIL() << "no link " << href;
    if (area.top() < 0 || area.bottom() >= viewer->viewport()->height()) {
        viewer->SetVScrollPos(viewer->VScrollPos() + area.top() - viewer->viewport()->height() / 2);
        area = viewer->LinkRect(href);
    }
    QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, area.center());
    QApplication::processEvents();
}
