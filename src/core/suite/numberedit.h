#pragma once

#include <QString>

// The part of a one-line entry field that the record-number routines need;
// the user interface adapts its edit boxes to it.
class TNumberEdit
{
public:
    virtual ~TNumberEdit() = default;

    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    // start is 0-based.
    virtual void setSelection(int start, int length) = 0;
    // Places the caret there with nothing selected.
    virtual void setCursorPosition(int position) = 0;
};
