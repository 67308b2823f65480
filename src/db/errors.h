#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>

// Every failure of the program is an exception carrying the text the user sees.
class EQvError : public std::exception
{
public:
    explicit EQvError(const QString &message) { setMessage(message); }

    const QString &message() const { return m_message; }
    void setMessage(const QString &message)
    {
        m_message = message;
        m_utf8 = message.toUtf8();
    }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text a user sees for any exception: the message of the program's own
// errors, the description of the others.
inline QString errorMessage(const std::exception &error)
{
    if (const auto *qv = dynamic_cast<const EQvError *>(&error))
        return qv->message();
    return QString::fromLocal8Bit(error.what());
}

// The installation or what it runs on is not as the program needs it: a settings
// or database file missing, unreadable or not one of ours, a folder that cannot be
// written, a full disk. The site can put it right and the program is not at fault,
// so the user gets the plain message, never a crash report.
class EConfigurationError : public EQvError
{
public:
    using EQvError::EQvError;
};

// The settings file could not be found or lacks what the program needs.
class ESettingsFileError : public EConfigurationError
{
public:
    using EConfigurationError::EConfigurationError;
};

// A failure reported by the database layer (connect, statement, procedure).
class EDatabaseError : public EQvError
{
public:
    using EQvError::EQvError;
};

// A statement ran past the time limit its connection sets and was stopped.
class EStatementTimeout : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// A value that does not fit the field it is entered into.
class EDBEditError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// A statement uses a construct the dialect of the backend cannot express.
class ETranslationError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// Another holder has the row; the details describe that holder.
class EQvDBLockError : public EDatabaseError
{
public:
    EQvDBLockError(const QString &AMessage, const QString &ADatabaseName = {},
                   const QString &ATableName = {}, const QString &AUniqueKey = {},
                   const QString &AComputerName = {}, const QString &AUserName = {},
                   const QString &AProgramName = {}, const QDateTime &ATimeLocked = {})
        : EDatabaseError(AMessage)
        , DatabaseName(ADatabaseName)
        , TableName(ATableName)
        , UniqueKey(AUniqueKey)
        , ComputerName(AComputerName)
        , UserName(AUserName)
        , ProgramName(AProgramName)
        , TimeLocked(ATimeLocked)
    {}

    QString DatabaseName;
    QString TableName;
    QString UniqueKey;
    QString ComputerName;
    QString UserName;
    QString ProgramName;
    QDateTime TimeLocked;
};
