#pragma once

#include "core/search/savedsearches.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class TdtmAccess;
class TQvSQLDatabase;

// The list of the user's saved searches for this program: Save Search of the
// search frame adds one under a generated name and starts renaming it in
// place; opening one hands its search string back to the host.
class TfraSavedSearches : public QFrame
{
    Q_OBJECT

public:
    using TQvOpenSearchEvent = std::function<void(const QString &ASearchState)>;
    using TNotifyEvent = std::function<void()>;

    // With the access module, the list follows whoever logs in there; without
    // one (the mobile product) it stays unconnected and empty.
    explicit TfraSavedSearches(QWidget *parent = nullptr, TdtmAccess *access = nullptr);
    ~TfraSavedSearches() override;

    // The group box, the splitter and the menu item's caption follow.
    void setVisible(bool visible) override;

    TQvOpenSearchEvent OnOpenSearch;
    // Called when a new search is to be named: the host opens the pane.
    TNotifyEvent OnMakeVisible;

    QAction *ShowHideSavedSearchesMenuItem() const { return FShowHideSavedSearchesMenuItem; }
    // Its click toggles the frame.
    void setShowHideSavedSearchesMenuItem(QAction *item);
    QWidget *SavedSearchesSplitter() const { return FSavedSearchesSplitter; }
    void setSavedSearchesSplitter(QWidget *splitter) { FSavedSearchesSplitter = splitter; }
    TQvSQLDatabase *Connection() const { return m_searches.Connection(); }
    void setConnection(TQvSQLDatabase *connection) { m_searches.setConnection(connection); }
    QString ProgramName() const { return m_searches.ProgramName(); }
    // Both store the value and reload the list.
    void setProgramName(const QString &value);
    QString PerNo() const { return m_searches.PerNo(); }
    void setPerNo(const QString &value);
    bool UseWindowsFontsAndColors() const { return FUseWindowsFontsAndColors; }
    void setUseWindowsFontsAndColors(bool value);

    void SaveSearch(const QString &ASearchState, const QString &ASearchSummary);
    void LoadSearchList();
    void RefreshSavedList();

    // The menu's commands on the selected item.
    void OpenSelected();
    void DeleteSelected();
    void RenameSelected();
    // The end of in-place editing: renames the item with that key.
    void RenameSearch(const QString &uniqueKey, const QString &newName);

    TSavedSearchList &Searches() { return m_searches; }
    QTimer &MakeVisibleTimer() { return FMakeVisibleTimer; }
    // The make-visible timer's work: scrolls the selected item into view.
    void MakeVisibleTimerTimer();

    // A summary as the item's tooltip shows it: fixed pitch, so its aligned
    // lines line up.
    static QString FixedPitchToolTip(const QString &summary);

    QGroupBox *gbSavedSearches = nullptr;
    QListWidget *lvSavedSearches = nullptr;
    QMenu *pmSavedSearches = nullptr;
    QAction *miSavedSearchOpen = nullptr;
    QAction *miSavedSearchDelete = nullptr;
    QAction *miSavedSearchRename = nullptr;
    QAction *miRefreshSearches = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void applyColours();
    // Shows the list's items; selects the one at the index (-1: none).
    void showItems(int selectedIndex);
    QString selectedKey() const;
    void itemEdited(QListWidgetItem *item);
    void editorClosed();
    void reportGone(const QString &name);

    QAction *FShowHideSavedSearchesMenuItem = nullptr;
    QPointer<QWidget> FSavedSearchesSplitter;
    bool FUseWindowsFontsAndColors = false;
    QTimer FMakeVisibleTimer;
    TSavedSearchList m_searches;
    bool m_showingItems = false;
    // A name typed in place, stored once its editor has closed.
    std::optional<std::pair<QString, QString>> m_pendingRename;
};
