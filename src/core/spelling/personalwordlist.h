#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The words an officer added to the dictionary, one file per login name in
// the officer's own configuration folder:
//   $XDG_CONFIG_HOME/Tessaryn.CFG/<login>.dic   (XDG default: ~/.config)
// UTF-8, one word a line. The login name is percent-encoded into the file
// name, so no name ("../x", "a/b", ".") can point outside that folder and two
// names never share a file.
class TPersonalWordList
{
public:
    // An empty login name has no list: words() is empty and add() refuses.
    explicit TPersonalWordList(const QString &loginName);

    static QString folder();
    // The file for a login name; empty when the name cannot make one.
    static QString fileFor(const QString &loginName);

    const QString &fileName() const { return m_fileName; }
    const QStringList &words() const { return m_words; }
    bool contains(const QString &word) const { return m_known.contains(word); }

    // Adds the word and writes the list at once. Throws EConfigurationError
    // naming the file when it cannot be written.
    void add(const QString &word);

private:
    void load();

    QString m_fileName;
    QStringList m_words;
    QSet<QString> m_known;
};
