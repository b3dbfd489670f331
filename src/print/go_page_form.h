#pragma once

// The go-to-page window: asks for a page number. The field takes any text; leaving it clamps the
// number to its limits, but a number confirmed with Enter comes back as typed, so the caller
// clamps.

#include <QAbstractSpinBox>
#include <QDialog>

class QPushButton;

// A spin edit whose limits bind the arrows and leaving the field, not the typing.
class TPageSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TPageSpinEdit(QWidget* parent = nullptr);

    void SetMinValue(int value);
    void SetMaxValue(int value);
    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }
    void SetValue(int value);
    // The text read as an integer; a text that is not one reads as the lower limit.
    int Value() const;
    QString Text() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_min = 1;
    int m_max = 100;
};

class TGoPageForm : public QDialog {
    Q_OBJECT
public:
    explicit TGoPageForm(QWidget* parent = nullptr);

    TPageSpinEdit* PageNum;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
