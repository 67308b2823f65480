/*
 * Checks the theme support that the program's forms rely on. The message font is clamped to
 * between 8 and 9 points. A control's font follows a change of window font only when it shares the
 * window's old face. Themed windows apply this when polished and again whenever the desktop font
 * changes. Calendars whose colour is white are expected to take the desktop's colours. Fixtures
 * save the application font or palette and put it back in their destructors, so each test starts
 * from the desktop as it was.
 */
#include "gui/shell/themeforms.h"
#include "gui/shell/themesupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds a font with a fractional point size, so cases like 8.5 points keep their fraction.
QFont font(const QString &face, qreal points)
{
    QFont f(face);
    f.setPointSizeF(points);
    return f;
}

// The desktop's message font for the scope of a test.
class ScopedMessageFont
{
public:
    // Saves the application font before replacing it, and the destructor restores it, so a failing
    // assertion cannot leak the test's font into later tests.
    explicit ScopedMessageFont(const QFont &font) : m_saved(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~ScopedMessageFont() { QApplication::setFont(m_saved); }
    void change(const QFont &font)
    {
        QApplication::setFont(font);
        QApplication::processEvents();  // the windows hear of it through the event queue
    }

private:
    QFont m_saved;
};

struct ClampCase
{
    qreal points;
    qreal expected;
};

// Lets GoogleTest name a failing case by its input size.
void PrintTo(const ClampCase &c, std::ostream *os)
{
    *os << c.points << " pt";
}

class MessageFontClamp : public testing::TestWithParam<ClampCase>
{};

TEST_P(MessageFontClamp, KeepsTheSizeBetweenEightAndNinePoints)
{
    // The family is checked too, since only the size may change.
    const QFont clamped = ThemeSupport::clampedFont(font("DejaVu Sans", GetParam().points));
    EXPECT_DOUBLE_EQ(clamped.pointSizeF(), GetParam().expected);
    EXPECT_EQ(clamped.family(), "DejaVu Sans");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MessageFontClamp,
                         testing::Values(ClampCase{7, 8}, ClampCase{12, 9}, ClampCase{8, 8},
                                         ClampCase{9, 9}, ClampCase{8.5, 8.5},
                                         ClampCase{20, 9}, ClampCase{1, 8}));

TEST(MessageFontClamp, MeasuresPixelSizedFontsInPoints)
{
    QFont pixels("DejaVu Sans");
    pixels.setPixelSize(40);  // far above 9 points at any resolution
    // A pixel-sized font reports a pointSizeF of -1, so a plain comparison would treat it as tiny;
    // the expected 9 shows that the clamp first measures the pixels as points.
    EXPECT_DOUBLE_EQ(ThemeSupport::clampedFont(pixels).pointSizeF(), 9);
}

struct ReplaceCase
{
    const char *name;
    QFont control;
    QFont oldFont;
    QFont newFont;
    bool replaced;
    QString face;
    qreal points;
};

void PrintTo(const ReplaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class FontReplacement : public testing::TestWithParam<ReplaceCase>
{};

TEST_P(FontReplacement, FollowsTheWindowFontOnlyInItsFace)
{
    const ReplaceCase &c = GetParam();
    // Expects the control to keep its offset from the old window size. Tahoma 10 under old Tahoma
    // 8, with a new DejaVu Sans 9, gives 9 + (10 - 8) = 11; Tahoma 8 under old Tahoma 10 gives 9 -
    // 2 = 7.
    const auto result = ThemeSupport::replacedFont(c.control, c.oldFont, c.newFont);
    ASSERT_EQ(result.has_value(), c.replaced);
    if (!result)
        return;
    EXPECT_EQ(result->family(), c.face);
    EXPECT_DOUBLE_EQ(result->pointSizeF(), c.points);
    // Style other than face and size stays with the control, as the bold FaceComparedIgnoringCase
    // case checks.
    EXPECT_EQ(result->bold(), c.control.bold());
}

QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

// In NeverBelowOnePoint the offset would give 8 + (2 - 12) = -2, which is expected to stop at 1;
// each test is named from its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontReplacement,
    testing::Values(
        ReplaceCase{"SameFaceSameSize", font("Tahoma", 8), font("Tahoma", 8),
                    font("DejaVu Sans", 9), true, "DejaVu Sans", 9},
        ReplaceCase{"TwoPointsLargerStaysLarger", font("Tahoma", 10), font("Tahoma", 8),
                    font("DejaVu Sans", 9), true, "DejaVu Sans", 11},
        ReplaceCase{"FaceComparedIgnoringCase", bold(font("TAHOMA", 12)), font("tahoma", 8),
                    font("DejaVu Sans", 8), true, "DejaVu Sans", 12},
        ReplaceCase{"SmallerFollowsSmaller", font("Tahoma", 8), font("Tahoma", 10),
                    font("DejaVu Sans", 9), true, "DejaVu Sans", 7},
        ReplaceCase{"OtherFaceUntouched", font("Courier New", 10), font("Tahoma", 8),
                    font("DejaVu Sans", 9), false, "", 0},
        ReplaceCase{"EmptyFacesAreEqual", font("", 8), font("", 8), font("DejaVu Sans", 9),
                    true, "DejaVu Sans", 9},
        ReplaceCase{"NeverBelowOnePoint", font("Tahoma", 2), font("Tahoma", 12),
                    font("DejaVu Sans", 8), true, "DejaVu Sans", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A window designed in Tahoma 8 with controls that have fonts of their own.
template<class Window>
class ThemedWindowFonts : public testing::Test
{
protected:
    // The labels cover each rule: one inherits the window font, one is two points larger, one has
    // another face, a text editor shares the window's face, a nested bold label has a lower-case
    // face, and one label sets only boldness.
    ThemedWindowFonts()
    {
        QWidget *host = &window;
        // A main window takes its controls through a central widget, so for that base the controls
        // hang from a plain host widget instead of the window itself.
        if constexpr (std::is_base_of_v<QMainWindow, Window>) {
            host = new QWidget;
            window.setCentralWidget(host);
        }
        window.setFont(font("Tahoma", 8));
        auto *layout = new QVBoxLayout(host);
        follower = new QLabel("follows the window", host);
        larger = new QLabel("two points larger", host);
        larger->setFont(font("Tahoma", 10));
        otherFace = new QLabel("another face", host);
        otherFace->setFont(font("Courier New", 10));
        richText = new QTextEdit(host);
        richText->setFont(font("Tahoma", 12));
        auto *group = new QGroupBox("group", host);
        auto *groupLayout = new QVBoxLayout(group);
        nested = new QLabel("nested and bold", group);
        nested->setFont(bold(font("tahoma", 8)));
        groupLayout->addWidget(nested);
        QFont boldOnly;
        boldOnly.setBold(true);  // face and size still come from the window
        partial = new QLabel("bold only", group);
        partial->setFont(boldOnly);
        groupLayout->addWidget(partial);
        for (QWidget *w : {static_cast<QWidget *>(follower), static_cast<QWidget *>(larger),
                           static_cast<QWidget *>(otherFace), static_cast<QWidget *>(richText),
                           static_cast<QWidget *>(group)})
            layout->addWidget(w);
    }

    Window window;
    QLabel *follower;
    QLabel *larger;
    QLabel *otherFace;
    QTextEdit *richText;
    QLabel *nested;
    QLabel *partial;
};

using WindowBases = testing::Types<TVekThemeForm, TVekMainThemeForm, TVekStartupForm>;
TYPED_TEST_SUITE(ThemedWindowFonts, WindowBases);

TYPED_TEST(ThemedWindowFonts, TakeTheClampedMessageFontAndFollowItsChanges)
{
    ScopedMessageFont desktop(font("DejaVu Sans", 12));
    // Polishing is where the themed window first applies the desktop font: 12 points clamps to 9,
    // and the larger label keeps its two extra points for 11.
    this->window.ensurePolished();

    EXPECT_EQ(this->window.font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(this->window.font().pointSizeF(), 9);
    EXPECT_EQ(this->follower->font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(this->follower->font().pointSizeF(), 9);
    EXPECT_EQ(this->larger->font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(this->larger->font().pointSizeF(), 11);
    EXPECT_EQ(this->nested->font().family(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(this->nested->font().pointSizeF(), 9);
    EXPECT_TRUE(this->nested->font().bold());
    EXPECT_EQ(this->otherFace->font(), font("Courier New", 10));
    // The text editor is expected to keep Tahoma 12 even though its face matches the window's old
    // face.
    EXPECT_EQ(this->richText->font().family(), "Tahoma");
    EXPECT_DOUBLE_EQ(this->richText->font().pointSizeF(), 12);

    // The desktop's font changes while the window is open.
    this->window.show();
    // 7 points clamps to 8, and the larger label goes from 11 to 10, still two above the window.
    desktop.change(font("DejaVu Serif", 7));
    EXPECT_EQ(this->window.font().family(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(this->window.font().pointSizeF(), 8);
    EXPECT_EQ(this->larger->font().family(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(this->larger->font().pointSizeF(), 10);
    EXPECT_DOUBLE_EQ(this->follower->font().pointSizeF(), 8);
    EXPECT_EQ(this->otherFace->font(), font("Courier New", 10));
    EXPECT_DOUBLE_EQ(this->richText->font().pointSizeF(), 12);

    // ... and while it is hidden.
    this->window.hide();
    // The font changes while the window is hidden, so it must be applied by the time the window
    // shows again; 8.5 lies inside the range and stays.
    desktop.change(font("DejaVu Sans Mono", 8.5));
    this->window.show();
    EXPECT_EQ(this->window.font().family(), "DejaVu Sans Mono");
    EXPECT_DOUBLE_EQ(this->window.font().pointSizeF(), 8.5);
    EXPECT_DOUBLE_EQ(this->larger->font().pointSizeF(), 10.5);

    // Same face, other size: what followed the window still follows it.
    desktop.change(font("DejaVu Sans Mono", 20));
    // The face is the same as before, so only the size offset decides: 20 clamps to 9, the larger
    // label goes to 11, and the bold-only label follows the window to 9 while staying bold.
    EXPECT_DOUBLE_EQ(this->window.font().pointSizeF(), 9);
    EXPECT_DOUBLE_EQ(this->larger->font().pointSizeF(), 11);
    EXPECT_DOUBLE_EQ(this->partial->font().pointSizeF(), 9);
    EXPECT_TRUE(this->partial->font().bold());
    EXPECT_EQ(this->otherFace->font(), font("Courier New", 10));
}

// A desktop whose base colour is not white, so the fix shows.
class CalendarColours : public testing::Test
{
protected:
    // Changes only the base and highlighted-text roles of the application palette; the destructor
    // restores the saved palette.
    CalendarColours() : saved(QApplication::palette())
    {
        QPalette desktop = saved;
        desktop.setColor(QPalette::Base, QColor("#fdf6e3"));
        desktop.setColor(QPalette::HighlightedText, QColor("#eeeeee"));
        QApplication::setPalette(desktop);
    }
    ~CalendarColours() override { QApplication::setPalette(saved); }

    static void paint(QWidget *calendar, QPalette::ColorRole role, const QColor &colour)
    {
        QPalette palette = calendar->palette();
        palette.setColor(role, colour);
        calendar->setPalette(palette);
    }

    QPalette saved;
};

TEST_F(CalendarColours, WhiteBecomesTheSystemColourAndOtherColoursStay)
{
    TVekThemeForm form;
    auto *layout = new QVBoxLayout(&form);
    auto *calendar = new QCalendarWidget(&form);
    paint(calendar, QPalette::Base, Qt::white);
    paint(calendar, QPalette::HighlightedText, Qt::white);
    auto *red = new QCalendarWidget(&form);
    paint(red, QPalette::Base, Qt::red);
    auto *picker = new QDateTimeEdit(&form);
    picker->setCalendarPopup(true);
    paint(picker->calendarWidget(), QPalette::Base, Qt::white);
    layout->addWidget(calendar);
    layout->addWidget(red);
    layout->addWidget(picker);

    form.ensurePolished();

    // Both white roles are expected to become the desktop's, in the inactive group as well as the
    // active one. The red calendar keeps red, and the date editor's popup calendar is treated like
    // a direct child.
    EXPECT_EQ(calendar->palette().color(QPalette::Base), QColor("#fdf6e3"));
    EXPECT_EQ(calendar->palette().color(QPalette::Inactive, QPalette::Base),
              QColor("#fdf6e3"));
    EXPECT_EQ(calendar->palette().color(QPalette::HighlightedText), QColor("#eeeeee"));
    EXPECT_EQ(red->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(picker->calendarWidget()->palette().color(QPalette::Base), QColor("#fdf6e3"));
}

TEST_F(CalendarColours, CalendarsAddedLaterAreFixedWhenTheWindowShows)
{
    TVekThemeForm form;
    // The form is polished before the calendar exists, so only the show step can reach it.
    form.ensurePolished();
    auto *calendar = new QCalendarWidget(&form);
    paint(calendar, QPalette::Base, Qt::white);
    form.show();
    EXPECT_EQ(calendar->palette().color(QPalette::Base), QColor("#fdf6e3"));
}

} // namespace
