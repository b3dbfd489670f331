/*
 * Asks for a page number in a small dialog with a lenient spin field. The field's text is its only
 * record of the value: Value parses it on request, and stepping or leaving the field writes a
 * clamped number back. The dialog filters the field's key presses to turn Enter and Escape into
 * its own answers, and the caller reads PageNum afterwards.
 */
#include "go_page_form.h"

#include "data/qt_text.h"
#include "data/text.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TPageSpinEdit::TPageSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    SetValue(1);
}

void TPageSpinEdit::SetMinValue(int value)
{
    // Raising the lower limit past the upper one pulls the upper one along, since std::clamp needs
    // min <= max.
    m_min = value;
    if (m_max < m_min) m_max = m_min;
}

void TPageSpinEdit::SetMaxValue(int value)
{
    // A value below the lower limit is raised to it, so set the minimum first when changing both.
    m_max = std::max(value, m_min);
}

// Writes the number unclamped; callers that need the limits clamp first.
void TPageSpinEdit::SetValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

int TPageSpinEdit::Value() const
{
    bool ok = false;
    const int value = Text().trimmed().toInt(&ok);
    return ok ? value : m_min;
}

QString TPageSpinEdit::Text() const { return lineEdit()->text(); }

void TPageSpinEdit::stepBy(int steps)
{
    // A typed number may lie outside the limits: with a maximum of 100, one step down from 500
    // gives 499, which is clamped to 100.
    SetValue(std::clamp(Value() + steps, m_min, m_max));
    selectAll();
}

// Accepts any text, so typing is not blocked; Value deals with what is not a number.
QValidator::State TPageSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

QAbstractSpinBox::StepEnabled TPageSpinEdit::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (Value() < m_max) enabled |= StepUpEnabled;
    if (Value() > m_min) enabled |= StepDownEnabled;
    return enabled;
}

void TPageSpinEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    selectAll();
}

void TPageSpinEdit::focusOutEvent(QFocusEvent* event)
{
    // Clamps before the base class handles the event, because that emits editingFinished and its
    // listeners should find the corrected number.
    SetValue(std::clamp(Value(), m_min, m_max));
    QAbstractSpinBox::focusOutEvent(event);
}

TGoPageForm::TGoPageForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(ToQString("Переход на страницу"_w));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    setFont(bold);
    setFixedSize(248, 76);

    PageNum = new TPageSpinEdit(this);
    PageNum->SetMinValue(1);
    PageNum->installEventFilter(this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(ToQString("Отмена"_w), this);
    // Without auto-default neither button reacts to Enter by itself; the event filter handles it
    // for the field.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageNum);
    layout->addLayout(buttons);
}

bool TGoPageForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PageNum && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OKBtn->click();
            // Returning true keeps the key from the spin box and from the dialog's own handling,
            // so it is answered once.
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TGoPageForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Subtracting the form's own centre gives its top-left corner: the 248 by 76 form has its
    // centre at (123, 37), so a screen centre of (959, 539) places it at (836, 502).
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Taking the focus also selects the text through focusInEvent, so typing replaces the old
    // number.
    PageNum->setFocus(Qt::OtherFocusReason);
}
