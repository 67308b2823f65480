#include "themeforms.h"

#include <QApplication>

TVekThemeForm::TVekThemeForm(QWidget *parent, Qt::WindowFlags flags)
    : ThemedWindow<QDialog>(parent, flags)
{}

TVekMainThemeForm::TVekMainThemeForm(QWidget *parent, Qt::WindowFlags flags)
    : ThemedWindow<QMainWindow>(parent, flags)
{}

TVekMainThemeForm *TVekMainThemeForm::current()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *main = qobject_cast<TVekMainThemeForm *>(window))
            return main;
    }
    return nullptr;
}

TVekStartupForm::TVekStartupForm(Qt::WindowFlags flags)
    : TVekThemeForm(nullptr, flags)
{}
