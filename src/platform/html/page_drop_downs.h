#pragma once

// The drop-down lists of a page. The engine draws no form controls, so each list of the markup
// becomes a combo box of its own, laid over a placeholder picture of the box's size that the
// engine lays out in the list's place; the reader's choice is read back as a form control.

#include "platform/html/page_objects.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QWidget;
class TPageLayout;

class TPageDropDowns {
public:
    // The markup with each list replaced by its placeholder; the combo boxes are made hidden on
    // parent. Lists already held stay (a page is read once; Clear comes first).
    QString Replace(const QString& html, QWidget* parent);
    // Whether a picture source is a list's placeholder rather than a picture of the page.
    static bool IsPlaceholder(const std::string& source);
    // Puts each combo box over its placeholder on the page laid out, the view scrolled by scroll;
    // one whose placeholder is not laid out is hidden.
    void Place(const TPageLayout& page, QPoint scroll);
    void Clear();
    bool IsEmpty() const { return m_lists.empty(); }
    // The lists with the entries the reader chose.
    std::vector<RFormControl> Controls() const;

private:
    struct RList {
        QPointer<QComboBox> Combo;
        std::string Name;
        std::vector<std::string> Values;
    };
    std::vector<RList> m_lists;
};
