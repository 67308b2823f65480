#pragma once

#include "themedwindow.h"

#include <QDialog>
#include <QMainWindow>

// The base of ordinary windows and dialogs. A dialog: every such window of
// the program is shown modally and closes with a result, and QDialog brings
// exec(), accept/reject and the Escape and default-button keys.
class TVekThemeForm : public ThemedWindow<QDialog>
{
    Q_OBJECT

public:
    explicit TVekThemeForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
};

// The base of the main window. It needs QMainWindow's menu, tool and status
// bars, so it shares the theme behaviour rather than deriving from the dialog
// base; like the dialog base it adds nothing else.
class TVekMainThemeForm : public ThemedWindow<QMainWindow>
{
    Q_OBJECT

public:
    explicit TVekMainThemeForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // The main window of the program, or null before it exists.
    static TVekMainThemeForm *current();
};

// The base of the windows shown before the main window (splash, login). They
// have no parent, so the desktop gives each a taskbar entry of its own.
class TVekStartupForm : public TVekThemeForm
{
    Q_OBJECT

public:
    explicit TVekStartupForm(Qt::WindowFlags flags = {});
};
