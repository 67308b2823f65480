#pragma once

#include "core/jaillog/editor/inmatelinks.h"
#include "gui/shell/themeforms.h"

#include <QList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TdtmJailLog;
class TdtmMastCfg;
class TNumberLineEdit;

// The inmates booked in the officer's facility as a check tree, by dorm or
// by dorm and cell; OK links the checked ones not yet linked to the entry
// xsSelectedJailLogNo. Runs inside the caller's transaction and never ends it.
class TfrmLinkInmates : public TVekThemeForm
{
    Q_OBJECT

public:
    // Builds the tree of the first tab; throws when the inmates cannot be read.
    TfrmLinkInmates(TdtmJailLog &jailLog, TdtmMastCfg &mastCfg, QWidget *parent = nullptr);
    ~TfrmLinkInmates() override;

    // Set by the caller before showing the dialog.
    int RunningCount = 0;
    bool DecrementCount = false;
    // Links inserted on OK.
    int InmatesAdded = 0;

    int selectedCount() const { return FSelectedCount; }
    // The inmate a node stands for; null for a dorm or cell node.
    const TInmateInfo *inmateInfo(const QTreeWidgetItem *item) const;

    QTreeWidget *tree() const { return chklstInmatesToLink; }
    QTabBar *tabs() const { return tcGrouping; }
    QLabel *counterLabel() const { return lblSelectedInmates; }
    QLineEdit *lastNameEdit() const { return edtLastName; }
    QLineEdit *firstNameEdit() const { return edtFirstName; }
    QLineEdit *middleNameEdit() const { return edtMiddleName; }
    QLineEdit *bookNoEdit() const;
    QCheckBox *soundexBox() const { return chkSoundex; }
    QCheckBox *disableFormattingBox() const { return chkDisableFormatting; }
    QPushButton *okButton() const { return btnOK; }
    QPushButton *closeButton() const { return btnClose; }
    QPushButton *clearSelectedButton() const { return btnClearSelected; }
    QAction *searchAction() const { return actApply; }
    QAction *clearAction() const { return actClearAll; }
    QAction *findAction() const { return actFind; }

private:
    void buildTree();
    void tabChanged(int index);
    void itemChanged(QTreeWidgetItem *item);
    void recount();
    void showCount();
    void uncheckAll();
    void actApplyExecute();
    void actClearAllExecute();
    void btnClearSelectedClick();
    void btnOKClick();
    void bookNoEntered();
    void bookNoLeft();

    TdtmJailLog &m_jailLog;
    TdtmMastCfg &m_mastCfg;
    int FSelectedCount = 0;
    int FOldIndex = 0;
    QList<TInmateInfo> m_inmates;
    QList<QTreeWidgetItem *> m_inmateItems;  // in tree order

    QLineEdit *edtLastName = nullptr;
    QLineEdit *edtFirstName = nullptr;
    QLineEdit *edtMiddleName = nullptr;
    TNumberLineEdit *edtBookNo = nullptr;
    QCheckBox *chkSoundex = nullptr;
    QCheckBox *chkDisableFormatting = nullptr;
    QTabBar *tcGrouping = nullptr;
    QTreeWidget *chklstInmatesToLink = nullptr;
    QLabel *lblSelectedInmates = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnClearSelected = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
    QAction *actApply = nullptr;
    QAction *actClearAll = nullptr;
    QAction *actFind = nullptr;
    QAction *actOK = nullptr;
};

// Shows the dialog modally for the entry xsSelectedJailLogNo, whose count is
// runningCount and whose code lowers it when decrement is set. Answers the
// number of links inserted when closed with OK, else 0.
int LinkInmatesToLogRecord(QWidget *owner, TdtmJailLog &jailLog, TdtmMastCfg &mastCfg,
                           int runningCount, bool decrement);
