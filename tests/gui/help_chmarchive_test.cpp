#include "gui/shell/helparchive.h"
#include "gui/shell/helpbrowser.h"
#include "gui/shell/helpchmarchive.h"
#include "gui/shell/helpwindow.h"

#include "db/errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A small compiled help file: start.htm (linking more.htm), more.htm and the
// sitemap toc.hhc (Start, with More below it); default topic start.htm, title
// "Tiny Help". Made with chmcmd (Debian package fp-utils) from a .hhp project,
// then qCompress'd and base64 encoded.
const char TinyChmBase64[] =
    "AAApsnja7Zp7NJTrGsDfGXLb7qLalUZyy2XMEIlyGeQ2yAzJzmWMjzHNhZmRhMK4nGjnlhq7LSKyXVKJopAUSUm5"
    "RClRLltOO5Jb4Xwu+5x99jpr7X3WWWets86a37ve9TzP91y+5535633WZ0skWAsAAHzgjYC3YJtZOiyA9Dwioii8"
    "Tea8OMhp3jo09nt7KX6J9avyyKokSq/IR6tyAbEir2mAf8KWSHBechHhLbb8QgCQqz0swvwat6SvlgDUNKSnjlKb"
    "TNbsSg/EVf+vOOP3OtyS+Efeci4aNkTQyraW7jaWLohMkLNsES3gBmCPKFqZQHSxddxLQFQBBOwhHCAQrfAgWuQC"
    "UhS9zcnCztaRQESADFMJtLeyt4uVuSXeClYAHCGKpjNZkA6FQ0ecUbMXQ7M5JBZn2cwwpYigOUyyDoVCRpxhxUiu"
    "3bXLksQhEYJIZAjtSKJDDoFsDsgVM1H/rYPAYbJIARAaT8Ax6UEsiM2G/NA4JoMDMTggz+aUotafimYxaUtRINd6"
    "k8YfJsAuhi3DnwlyfUXQfxhNZJEYbH8mi45eOQBV1fvfyAk3tMZhdxrp62obWephtDEYS1izwBpq6+qa6+KMMFZG"
    "OENcJNqWAf+SDDK0VHfp3wv8L7/CBWJDHCLJlwaBPOmdgA8fPnz48OHDhw8fPnz4/K+ihTgCtIEMIFIC2SgSi0wJ"
    "PAyhQklsFIPJQdFJfhDKNwzFoUAoPAFlQ8Q7oGwgWhBqP5N1iE1hBqmzNNQ5dA1UEIsZwCLRtVC+IZylBGsWBKGc"
    "SWwyiabGRpEpdBR8AT0E3z1RejpYeEmILd1AA2mQ31I0zgaPo/utuASWZxqCoMmsTVAUKAAbG3OUG8RiBzIZKH0d"
    "Q32dnYa6WNi/7U+dDgnX+vtoAQjAFjGQEbZ8hqXRBlidMwBhuOISEgBIE5UJeMTqNIUPHz58+PDhw4cPHz58+PDh"
    "8/+JIkACceAKGIAMmIAOggALQIANLwj4wX5xgAcEgPuXPiF4O3i445Bg5YsM5G/mCNGbVmQ4MATWcD4W7ARGQB/o"
    "Am1YWgI9gIE1DLws4We/ZovAW/032YrCq+Wiftf16nOR5W9HtgoEqIAgJ3B2sfYXFyEfyxOKBoG6TZLhEj3ZN0rI"
    "7SX7NWkbixKeTY64fvgsUKC9w94+v8cusrNVA7PR0U1tU0GGZnVm508MyPH2PiNkKwB6SH8z4CNgwKxpSsiqDbvr"
    "/GaNDqZF83LUvSB9XQ2x/JtmSiObv62Pi1eWTgsy4t0zyzk8KshbXIyKXeomQ9oZweF+FEevvyfHrK/rexMQB56z"
    "d/docgSdDTNaw+YL4tXmZ+St8k+o9U70moyPH59zrabLA9PBcq5PeaQ7slJ+63zb+/moKKrdzR8a5D01R8VyEtVF"
    "UEWJiaIX2zUOCqdTJcuabq8pazoiRFXMk69V/KRwZ4uA5JWmO0KHKivvNlp0k+8qTfG6UVPrr6bMWx8+udtfi2Js"
    "YHCLI1mOexw9tf5F4XzB4ZTd8Vo006ubXyYzEqbJvYj59aEPTFU3c5KffgMlayS8Yhw+V1DqsIeXGJMzndv7seb0"
    "gVa3gc0ziZNKrsRIyi6V0muT5sWPQo9oFkmxLhRGf8B/pi92CR/YESQ8NHdv/6xkuZ2507m+7GySeX9R4RFu5Fmi"
    "ScdmAYUftrBxLbwxkfG8SCPFSqlmMuXCIOZjW4SDYlGyDO6HjR9ieyOBZvsWQaswVJBVRU5E4XVUCUHH5dWeTcmz"
    "imtrN1DV1q0tfVHklpqWJHzZ06tLCtticAWyKf2uppLe84y07wYj6TurgJq/3q4ZKdXu+zLlGRbx9ODNNTpWUW+n"
    "bgbLnHm/kcv1ix7ft/9yquY+/+BjwcGjWh/Qjo55Vkhr9vCZKoUMhg7EyHvHEfCs7hJLPlsdYvcqvbdCc+yFxXeO"
    "zqdOBcWdsy0uZv7kHZiVlZil2fx6PvQXrNY37gP33T76nDBkNp9L8/eq31/WlvtO5Zbx51vWNm8Sioe2bLWK4/qp"
    "j+eUdHihgLA9/kT7kwGlSR5a3XYH1ya53ryx6Z0VtWkk91rTndxy8lTeDUzE01eYCJk3mEiZfl6t+kTjzEOTRvSo"
    "yRD6291Cutt3O2jZHVPV9TA28uo9pZzepihz+s0pvfQpxZkMv6avGfFNwP46GWn/mByjMoKZkO2UMFA6uaX1YZpw"
    "Ve5EittpE458hdT53Af95fVc3tc3B7jcyUuyyDTZ6pQ46SdxLcPi+XKqlfT12kEk7eoQGYloDQlPdVzUXxviDGJf"
    "WFn6eDiLkRq+VJ48LpU33C5TYIyJk0D6KWQQMWr6Qm9llCXbfHfuCX5Qf1PEu1amMDtVssraZrRxR4gpT9m9Ii/X"
    "wyZnbga768Tz+4k7qNny16xtbOztWW5+tNTU3NwU7du8bK8uJznKyQ0N03KG32/MzAxeHNQXnElLG+tOJwS2t1ST"
    "t3ZclVmYwSxOjH25Fd/lKUsmuEj0pfenKgc8YSQNqmUNZd/p5GUqQypzIdUTHmksjxtB9rmTLeGz9qqaKqHbHdIg"
    "hzisWkQu711ZZubQ4wcPTTK55w+aYRF2mUixbbMRnx68EJRW3VBQIKVqK15bhdq77ergQyNWo+wnOadPTqhW48BR"
    "7AVqT3SEmloY9iF2Mr1M3YHnVXvQy7L866fL81Ud/r6b9PZdFmQPPfI8qpq141Drj1GKtzMTXnta6CFaMwOjskTb"
    "W5t/NjbubDmaduxoxTHT8ad5AR3GN0ZObzScj1WVMEmVWsgW4v5czGU6UK0rqTmusbEppaGU2vBEf3mFTlM7++Tz"
    "1SGBQ18M/RfCzjreDk9wqqnFu/UVvp6u06fq+zjM0FSSY+7G4acE9p6P4l5yqs93vfTsbrFrf/rzkgN5P9Pnemm0"
    "V57FA/fVvjTkX+ofKJMLxnUTcUdphzwhnNu18Xqax4GJKPSzeOWtFZkJCemO8RJ0J1m5vvMJUsFO8vIWH7PynbL+"
    "wla7l1RdmDTwSiNY+Rc55cbXHY15zNG344bNTzEfL7pjZ9bKRo79iNmgMbP20ZG90Do5p6Tvky41vptLv6j/NpTy"
    "9srn8etH5Wab23lzIWOqe/GOPaZNyQ8v+T0w3a7NlLrfud9/tnRdV+nRqG7NMpdyUkyMbyL+rmgS8Xuvi9ATX6s6"
    "SvmwsGgdtsP0peawXZo17wm4P+Mx/5g12/j89TfaZ+f8Zx8Pxxyy1usp9+jqnippKC5ZNyi75wr9uXe0T4RfxaDY"
    "y+IN3uG6N65fNW3wi6hb8K/q/bHFXftlXVrtYgkVN18k7vmiqPZ4YdGuxc/MD8+PhR+MTKr4fL+F22WgfkRBYeiM"
    "Lq1La4+5T3ntQtWabtaYfN3ZO5XH0V0LX4eH4udevp82nk6Z7h+5etMr7Om84IkZ784BXBZVBzP93rXsC8tVos81"
    "u2J7TcAn70173qM4/sUssymlBQuRWGkRJWkLpdj/ROOJ/Q0lK7vk"
    ;

class RealChmFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QFile file(fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qUncompress(QByteArray::fromBase64(TinyChmBase64)));
    }

    QString fileName() const { return folder.filePath(QStringLiteral("tiny.chm")); }

    QTemporaryDir folder;
};

TEST_F(RealChmFile, ReadsPagesIgnoringLetterCase)
{
    ChmHelpArchive archive(fileName());

    const auto start = archive.read(QStringLiteral("/start.htm"));
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(start->contains("Start page"));
    const auto upper = archive.read(QStringLiteral("/MORE.HTM"));
    ASSERT_TRUE(upper.has_value());
    EXPECT_TRUE(upper->contains("More page"));
    EXPECT_FALSE(archive.read(QStringLiteral("/absent.htm")).has_value());
    const QStringList paths = archive.paths();
    for (const char *path : {"/start.htm", "/more.htm", "/toc.hhc"})
        EXPECT_TRUE(paths.contains(QLatin1String(path))) << path;
}

TEST_F(RealChmFile, OpensInTheHelpWindowWithItsContents)
{
    const HelpBook book = openHelpBook(fileName());
    EXPECT_EQ(book.contentsFile, "/toc.hhc");
    EXPECT_EQ(book.defaultTopic, "/start.htm");
    EXPECT_EQ(book.title, "Tiny Help");

    TfrmHelpViewer window(book);
    window.showContents();
    EXPECT_TRUE(window.browser()->toPlainText().contains("Start page"));
    ASSERT_EQ(window.contentsTree()->topLevelItemCount(), 1);
    QTreeWidgetItem *start = window.contentsTree()->topLevelItem(0);
    EXPECT_EQ(start->text(0), "Start");
    ASSERT_EQ(start->childCount(), 1);
    emit window.contentsTree()->itemClicked(start->child(0), 0);
    EXPECT_TRUE(window.browser()->toPlainText().contains("More page"));
}

TEST(ChmHelpArchive, AFileThatIsNoCompiledHelpIsAnError)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("plain.chm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html>not compiled</html>");
    file.close();
    EXPECT_THROW(ChmHelpArchive{file.fileName()}, EQvError);
}

} // namespace
