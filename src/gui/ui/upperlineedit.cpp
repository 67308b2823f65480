#include "upperlineedit.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// A validator may rewrite what the user enters; this one only raises the case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
    void fixup(QString &input) const override { input = input.toUpper(); }
};

} // namespace

void makeUpperCase(QLineEdit *edit)
{
    edit->setValidator(new UpperCaseValidator(edit));
}

void makePasswordEdit(QLineEdit *edit)
{
    makeUpperCase(edit);
    edit->setEchoMode(QLineEdit::Password);
}
