#pragma once

#include <QApplication>

// The application object of the program (and of the window tests). An error
// that escapes an event handler or slot is handed to the error reporter where
// it happens, with its window still standing, and the program goes on: a
// lock or field-entry error shows as a plain message, anything else as a
// report whose dialog offers to end the program from the second error on.
// While it exists, the hourglass scopes of every layer change the cursor.
class TJailLogApplication : public QApplication
{
    Q_OBJECT

public:
    TJailLogApplication(int &argc, char **argv);
    ~TJailLogApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Errors that escaped a handler since the application started.
    int handlerErrorCount() const { return m_handlerErrors; }

private:
    int m_handlerErrors = 0;
};
