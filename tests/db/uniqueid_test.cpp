#include "db/uniqueid.h"

#include <gtest/gtest.h>

#include <QSet>

#include <string>

namespace {

const QString Alphabet =
    QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{|");

std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(UniqueId, KeysOfKnownGuids)
{
    const std::string allF = "3|" + std::string(20, '|');
    const struct
    {
        const char *guid;
        std::string key;
    } cases[] = {
        {"{00000000-0000-0000-0000-000000000000}", std::string(22, '0')},
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", allF},
        {"{ffffffff-ffff-ffff-ffff-ffffffffffff}", allF},
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", allF},
        {"{00000000-0000-0000-0000-000000000001}", std::string(21, '0') + "1"},
        // The left group has two digits, the other ten three.
        {"{01000000-0000-0000-0000-000000000FFF}", "01" + std::string(18, '0') + "||"},
        {"{0000F000-0000-0000-0000-000000000000}", "000F" + std::string(18, '0')},
        {"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}", "0|9GJWJuaHqveC0mNeB3C1"},
        {"7d444840-9dc0-11d1-b245-5ffdce74fad2", "1zH4X0dS0HqR95N|tETFhI"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.guid);
        EXPECT_EQ(s(UniqueKeyFromGuidText(QString::fromLatin1(c.guid))), c.key);
    }
}

TEST(UniqueId, InvalidGuidTextGivesEmptyKey)
{
    const char *cases[] = {
        "",
        "{}",
        "not a guid",
        "3F2504E04F8911D39A0C0305E82C3301",
        "{3F2504E0-4F89-11D3-9A0C-0305E82C3301",
        "3F2504E0-4F89-11D3-9A0C-0305E82C3301}",
        "{3F2504E0-4F89-11D3-9A0C-0305E82C330G}",
        "{3F2504E04-F89-11D3-9A0C-0305E82C3301}",
        "{3F2504E0-4F89-11D3-9A0C-0305E82C33011}",
        " 3F2504E0-4F89-11D3-9A0C-0305E82C3301",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(UniqueKeyFromGuidText(QString::fromLatin1(text)).isEmpty());
    }
}

TEST(UniqueId, KeyFromGuidMatchesItsText)
{
    const QUuid guid(QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}"));
    EXPECT_EQ(s(UniqueKeyFromGuid(guid)), "0|9GJWJuaHqveC0mNeB3C1");
    EXPECT_EQ(s(UniqueKeyFromGuid(QUuid())), std::string(22, '0'));
}

TEST(UniqueId, NewKeysAreWellFormedAndDistinct)
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString key = NewUniqueKey();
        ASSERT_EQ(key.size(), 22) << s(key);
        // The left group holds at most 0xFF, so its first digit is 0 to 3.
        ASSERT_TRUE(key.at(0) >= QLatin1Char('0') && key.at(0) <= QLatin1Char('3')) << s(key);
        for (const QChar c : key)
            ASSERT_TRUE(Alphabet.contains(c)) << s(key);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 1000);
}

} // namespace
