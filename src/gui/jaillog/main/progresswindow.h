#pragma once

#include "gui/shell/themeforms.h"

#include <QPointer>

class QProgressBar;

// A small window with one progress bar, shown while a long step runs on the
// user interface thread. It is not modal and cannot be closed by the user.
class TfrmJail_Progress : public TVekThemeForm
{
    Q_OBJECT

public:
    // The window is centred on that widget's window, or on the screen.
    explicit TfrmJail_Progress(QWidget *centredOn = nullptr);

    // Sets the caption and the bar, centres the window, shows it and paints it
    // at once (the event loop may not run until the step is over).
    void start(const QString &caption, int position, int maximum, int step);
    // Moves the bar on by one step, never past its maximum.
    void StepIt();

    QProgressBar *progressBar() const { return ProgressBar1; }
    int step() const { return m_step; }

    // Esc does not close it either; its owner frees it when the work is done.
    void reject() override {}

private:
    void centre();

    QPointer<QWidget> m_centredOn;
    QProgressBar *ProgressBar1 = nullptr;
    int m_step = 10;
};
