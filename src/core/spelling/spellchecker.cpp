#include "spellchecker.h"

#include <hunspell.hxx>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringConverter>

#include <optional>

namespace {

// Typing caches every prefix of a word; a day's typing stays far below this.
constexpr qsizetype kMaximumCachedWords = 200000;

const QString kDebianDictionary = QStringLiteral("/usr/share/hunspell/en_US");

// Hunspell writes "ISO8859-1" where Qt knows "ISO-8859-1".
std::optional<QStringConverter::Encoding> encodingNamed(QString name)
{
    name = name.trimmed().toUpper();
    if (name == u"ISO8859-1")
        name = QStringLiteral("ISO-8859-1");
    return QStringConverter::encodingForName(name.toLatin1().constData());
}

} // namespace

TSpellChecker::TSpellChecker(const QString &loginName, const QString &dictionary,
                             QObject *parent)
    : QObject(parent)
    , m_personal(loginName)
{
    const QString base = dictionary.isEmpty() ? defaultDictionary() : dictionary;
    const QString aff = base + QStringLiteral(".aff");
    const QString dic = base + QStringLiteral(".dic");
    if (!QFileInfo(aff).isReadable() || !QFileInfo(dic).isReadable()) {
        m_unavailableMessage = QStringLiteral(
            "Spell checking is not available: no dictionary is installed (hunspell-en-us).");
        return;
    }
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                               QFile::encodeName(dic).constData());
    const QString encodingName = QString::fromStdString(hunspell->get_dict_encoding());
    const auto encoding = encodingNamed(encodingName);
    if (!encoding) {
        m_unavailableMessage = QStringLiteral(
            "Spell checking is not available: the dictionary's character set %1 "
            "is not supported.").arg(encodingName);
        return;
    }
    m_encoding = *encoding;
    m_hunspell = std::move(hunspell);
    for (const QString &word : m_personal.words())
        accept(word);
}

void TSpellChecker::accept(const QString &word)
{
    // A word the dictionary cannot write is accepted for the session instead.
    bool ok = false;
    const QByteArray encoded = encode(word, &ok);
    if (ok)
        m_hunspell->add(encoded.toStdString());
    else
        m_ignored.insert(word);
}

TSpellChecker::~TSpellChecker() = default;

QString TSpellChecker::defaultDictionary()
{
    const QString configured = qEnvironmentVariable("JL_SPELL_DICTIONARY");
    return configured.isEmpty() ? kDebianDictionary : configured;
}

std::shared_ptr<TSpellChecker> TSpellChecker::shared(const QString &loginName)
{
    static QMap<QString, std::shared_ptr<TSpellChecker>> checkers;
    const QString key = TPersonalWordList::fileFor(loginName) + u'\n' + defaultDictionary();
    auto &checker = checkers[key];
    if (!checker)
        checker = std::make_shared<TSpellChecker>(loginName);
    return checker;
}

QByteArray TSpellChecker::encode(const QString &word, bool *ok)
{
    QStringEncoder encoder(m_encoding);
    const QByteArray bytes = encoder.encode(word);
    *ok = !encoder.hasError();
    return bytes;
}

QString TSpellChecker::decode(const std::string &word)
{
    QStringDecoder decoder(m_encoding);
    return decoder.decode(QByteArrayView(word.data(), qsizetype(word.size())));
}

bool TSpellChecker::lookUp(const QString &word)
{
    if (m_ignored.contains(word))
        return true;
    bool ok = false;
    const QByteArray encoded = encode(word, &ok);
    // A letter the dictionary cannot write is in none of its words.
    return ok && m_hunspell->spell(encoded.toStdString());
}

bool TSpellChecker::isCorrect(const QString &word)
{
    if (!m_hunspell || word.isEmpty())
        return true;
    const auto cached = m_cache.constFind(word);
    if (cached != m_cache.cend())
        return *cached;
    const bool correct = lookUp(word);
    if (m_cache.size() >= kMaximumCachedWords)
        m_cache.clear();
    m_cache.insert(word, correct);
    return correct;
}

QStringList TSpellChecker::suggestions(const QString &word)
{
    if (!m_hunspell || word.isEmpty())
        return {};
    bool ok = false;
    const QByteArray encoded = encode(word, &ok);
    if (!ok)
        return {};
    QStringList result;
    for (const std::string &suggestion : m_hunspell->suggest(encoded.toStdString()))
        result.append(decode(suggestion));
    return result;
}

void TSpellChecker::ignoreForSession(const QString &word)
{
    if (word.isEmpty() || m_ignored.contains(word))
        return;
    m_ignored.insert(word);
    m_cache.insert(word, true);
    emit wordsAccepted();
}

void TSpellChecker::addToPersonal(const QString &word)
{
    if (word.isEmpty())
        return;
    m_personal.add(word);
    if (m_hunspell)
        accept(word);
    // Hunspell also takes the capitalised forms of an added word.
    m_cache.clear();
    emit wordsAccepted();
}
