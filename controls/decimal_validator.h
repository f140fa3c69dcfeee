#pragma once

#include <QValidator>

// Decimal numbers only: a text is accepted when it is empty, or when it is one
// decimal number with nothing after it ("12.5", "-3", ".5", "7."; leading blanks
// are skipped). A lone sign or point ("-", "+.", ".") is Intermediate, so a
// negative number can be typed from its first key; anything else (a letter, a
// second point, an exponent, blanks after the number) is rejected. The decimal
// mark may be a point or a comma, whatever the locale, so "12,5" is as good as
// "12.5" (readers: panelNumber() in adjust/panel). When editing ends on a lone
// sign or point, fixup() empties the field, so editingFinished() still comes and
// the field never keeps a text that is no number. One instance can serve every
// numeric field of the adjustment panel.
class DecimalNumberValidator : public QValidator {
    Q_OBJECT
public:
    explicit DecimalNumberValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};
