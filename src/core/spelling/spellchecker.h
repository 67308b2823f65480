#pragma once

#include "personalwordlist.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <memory>

class Hunspell;

// Spelling against a hunspell dictionary plus the officer's personal word
// list. Answers are cached per word, so checking a text again costs a hash
// look-up per word. Without a dictionary the checker is not available: every
// word passes and unavailableMessage() says why.
class TSpellChecker : public QObject
{
    Q_OBJECT

public:
    // dictionary: the path of the .aff/.dic pair without its extension;
    // empty takes defaultDictionary().
    explicit TSpellChecker(const QString &loginName, const QString &dictionary = QString(),
                           QObject *parent = nullptr);
    ~TSpellChecker() override;

    // $JL_SPELL_DICTIONARY when set, else Debian's hunspell-en-us.
    static QString defaultDictionary();
    // One checker per login name and dictionary for the life of the program,
    // so its cache outlives the editor windows.
    static std::shared_ptr<TSpellChecker> shared(const QString &loginName);

    bool available() const { return m_hunspell != nullptr; }
    const QString &unavailableMessage() const { return m_unavailableMessage; }

    bool isCorrect(const QString &word);
    QStringList suggestions(const QString &word);

    // Passes the word until the program ends.
    void ignoreForSession(const QString &word);
    // Passes the word from now on and in later sessions. Throws
    // EConfigurationError when the personal list cannot be written.
    void addToPersonal(const QString &word);

    const TPersonalWordList &personalList() const { return m_personal; }
    qsizetype cachedWords() const { return m_cache.size(); }

signals:
    // A word that was wrong may now pass: marks should be drawn again.
    void wordsAccepted();

private:
    QByteArray encode(const QString &word, bool *ok);
    // Adds the word to hunspell's run-time dictionary.
    void accept(const QString &word);
    QString decode(const std::string &word);
    bool lookUp(const QString &word);

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_unavailableMessage;
    QStringConverter::Encoding m_encoding = QStringConverter::Utf8;
    TPersonalWordList m_personal;
    QSet<QString> m_ignored;
    QHash<QString, bool> m_cache;
};
