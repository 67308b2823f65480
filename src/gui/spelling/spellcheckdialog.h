#pragma once

#include "gui/shell/themeforms.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSpellCheckRun;

// "Spelling": shows each unknown word of the run in its sentence with the
// dictionary's suggestions, and acts on the officer's decision. Accepted when
// the walk reached the end of the text, rejected on Close.
class TfrmSpellCheck : public TVekThemeForm
{
    Q_OBJECT

public:
    // The run must stand on its first unknown word. readOnly: the text may
    // not be changed, so Replace is disabled.
    TfrmSpellCheck(TSpellCheckRun &run, bool readOnly, QWidget *parent = nullptr);

    QLabel *lblContext;
    QLineEdit *edtChangeTo;
    QListWidget *lstSuggestions;
    QPushButton *btnReplace;
    QPushButton *btnIgnore;
    QPushButton *btnIgnoreAll;
    QPushButton *btnAdd;
    QPushButton *btnClose;

public slots:
    void replaceWord();
    void ignoreWord();
    void ignoreAll();
    void addWord();

private:
    void showWord();
    void next();

    TSpellCheckRun &m_run;
    bool m_readOnly;
};
