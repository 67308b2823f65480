#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TFilterList;
class TQvCustomMSQuery;

// The generic search panel: a filter list bound to the dataset that shows
// the results, the Search / Save Search / Clear commands, the result
// counter, simple and advanced modes, and the search string that saved
// searches store. A derived frame adds its pages and creates its filters.
class TfraRMSSearch : public QFrame
{
    Q_OBJECT

public:
    using TQvSaveSearchEvent =
        std::function<void(const QString &searchState, const QString &searchSummary)>;
    using TNotifyEvent = std::function<void(TfraRMSSearch *sender)>;

    explicit TfraRMSSearch(QWidget *parent = nullptr);
    ~TfraRMSSearch() override;

    TQvCustomMSQuery *DataSet() const;
    void setDataSet(TQvCustomMSQuery *value);
    TFilterList &FilterList() const { return *FFilterList; }

    TQvSaveSearchEvent OnSaveSearch;
    TNotifyEvent OnSearchComplete;

    // Active page digit, advanced flag "1"/"0", then the list's state string.
    // Reading rebuilds SearchSummary().
    QString SearchString();
    // Clears, restores page, mode and values, then searches. What cannot be
    // read is skipped and listed in RestoreNotes(): an unknown tab or mode
    // (the first tab, simple mode), a field the frame lacks. Throws
    // EConvertError for a string too short to hold a search, or after
    // restoring the rest, for an unreadable value (nothing is searched then).
    void setSearchString(const QString &value);
    const QStringList &RestoreNotes() const { return m_restoreNotes; }
    // Opens a saved search: writes SearchString and tells the user what was
    // skipped, or why nothing was searched.
    void OpenSearchString(const QString &value);
    QString SearchSummary() const { return sSearchSummary; }

    bool AdvancedSearchEnabled() const { return FAdvancedSearchEnabled; }
    virtual void setAdvancedSearchEnabled(bool value);

    virtual void ClearSearchResults();
    void ClearAll();
    void FocusFirstSearchField();
    void UpdateResultCountDisplay(bool showWarning);

    // The Search command: commits the field being edited, then searches.
    void Search();
    // The Save Search command.
    void SaveSearch();

    virtual void ExecuteSearch();

    // Controls, for the host and the tests.
    QTabWidget *pcSearch = nullptr;
    QWidget *tsAdvancedSearch = nullptr;
    QPlainTextEdit *mmSummary = nullptr;
    QWidget *Panel2 = nullptr;
    QCheckBox *ckAdvancedSearchEnabled = nullptr;
    QLabel *lblCount = nullptr;
    QLabel *lblResultCount = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClearAll = nullptr;
    QAction *actApply = nullptr;
    QAction *actSave = nullptr;
    QAction *actClearAll = nullptr;

    // Whether a server message reports a fault in a full-text condition
    // (server errors 7630, 7632 and 7645).
    static bool IsFullTextSearchError(const QString &message);

protected:
    virtual void InitializeFilters(TFilterList &filterList) = 0;
    virtual void BeforeSearch() {}
    virtual void DoSearchComplete();

    // Inserts a search page in front of the advanced page.
    void addSearchPage(QWidget *page, const QString &caption);
    // Changes the page without running the page change handler.
    void setActivePage(int index);
    virtual void pcSearchChange();
    void RefreshSummary();
    // Child widgets stop calling the frame before its members go.
    void disconnectChildren();

private:
    void buildControls();
    void showAdvancedPage(bool visible);

    std::unique_ptr<TFilterList> FFilterList;
    QString sSearchSummary;
    QStringList m_restoreNotes;
    bool FAdvancedSearchEnabled = false;
};
