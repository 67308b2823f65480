#pragma once

#include "themesupport.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QEvent>
#include <QWidget>

// The theme behaviour shared by the window bases, over the Qt window class
// each of them needs. Every step is virtual so a window can change it.
template <class Base>
class ThemedWindow : public Base
{
public:
    using Base::Base;

    // The desktop's look changed.
    virtual void ThemeChange() { UpdateTheme(); }

protected:
    // The window takes the clamped message font; controls with fonts of their
    // own follow the change of face and size.
    virtual void UseSystemFont()
    {
        const QFont oldFont = this->font();
        const QFont newFont = ThemeSupport::clampedFont(ThemeSupport::messageFont());
        // The controls go first: once the window's font changes, Qt hands it
        // on to them and the sizes they had relative to it are lost.
        ReplaceFonts(this, oldFont, newFont);
        this->setFont(newFont);
    }

    virtual void ReplaceFonts(QWidget *container, const QFont &oldFont, const QFont &newFont)
    {
        ThemeSupport::replaceFonts(container, oldFont, newFont);
    }

    // Controls may be added after construction; each call covers those too.
    virtual void UpdateTheme()
    {
        const auto pickers = this->template findChildren<QDateTimeEdit *>();
        for (QDateTimeEdit *picker : pickers) {
            if (picker->calendarPopup())
                FixCalendarColors(picker->calendarWidget());
        }
        const auto calendars = this->template findChildren<QCalendarWidget *>();
        for (QCalendarWidget *calendar : calendars)
            FixCalendarColors(calendar);
    }

    virtual void FixCalendarColors(QCalendarWidget *calendar)
    {
        if (calendar)
            ThemeSupport::fixCalendarColors(calendar);
    }

    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            // Polished once, just before the window is first shown or measured,
            // when the derived constructors have made all the controls.
            UpdateTheme();
            UseSystemFont();
            break;
        case QEvent::Show:
            // Hidden windows are not told of font changes; catch up on showing.
            UpdateTheme();
            UseSystemFont();
            break;
        case QEvent::ApplicationFontChange:
            UseSystemFont();
            break;
        case QEvent::ThemeChange:
            ThemeChange();
            UseSystemFont();
            break;
        default:
            break;
        }
        return Base::event(event);
    }
};
