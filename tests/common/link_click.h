#pragma once

// A click on a link of a page viewer with the pointer, as a reader makes it.

#include "data/qt_text.h"
#include "platform/html/html_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <string>

// Clicks the first link to href in the middle of its text, between its first and last edge (a
// picture link is one character wide); fails the test when the page has no such link.
inline void ClickLink(THTMLViewer* viewer, const std::string& href)
{
    ASSERT_TRUE(viewer);
    const QString wanted = ToQString(href);
    QTextDocument* document = viewer->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != wanted) continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            viewer->setTextCursor(cursor);
            viewer->ensureCursorVisible();
            const QRect first = viewer->cursorRect(cursor);
            cursor.setPosition(fragment.position() + fragment.length());
            const QRect last = viewer->cursorRect(cursor);
            const QPoint at((first.left() + last.left()) / 2, (first.top() + first.bottom()) / 2);
            ASSERT_EQ(viewer->anchorAt(at), wanted);
            QTest::mouseClick(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
            return;
        }
    FAIL() << "no link " << href;
}
