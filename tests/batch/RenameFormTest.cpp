/*
 * Drives CRenameForm without a window: the tests store rename values in the profile, open the form
 * on a picture, make the user's edits and read back the fields, the built name or the verdict of
 * CheckCurrent. The profile has to be stored before Open, which takes the starting date, number
 * and summary from it. The pictures are real files in a temporary folder, since the form looks
 * there for numbers already taken. The profile and the remembered date check outlive a form, so a
 * later opening sees what an earlier one saved.
 */
#include "batch/RenameForm.h"
#include "platform/Profile.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* out);

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

void Touch(const TempDir& dir, const QString& name)
{
    WriteFile(dir.File(name), "x");
}

// A fixed clock for Open. No test stores or shoots this day, so finding it in a key means today
// was used.
const COleDateTime kNow(2026, 12, 13, 9, 30, 0);

// The rename values a user left in the profile.
void StoreRenameProfile(int dateChoice, int year, int month, int day, int sn,
                        const QString& lastSummary = {})
{
    // 0 is the manual date, made of the three values below; 1 is the shooting time.
    CProfile::WriteInt(QStringLiteral("RenameDateChoice"), dateChoice);
    CProfile::WriteInt(QStringLiteral("RenameYear"), year);
    CProfile::WriteInt(QStringLiteral("RenameMonth"), month);
    CProfile::WriteInt(QStringLiteral("RenameDay"), day);
    CProfile::WriteInt(QStringLiteral("RenameSn"), sn);
    // 3 is day precision, as in 2009-03-01; 2 is the month, as in 2009-03.
    CProfile::WriteInt(QStringLiteral("RenameTimeType"), 3);
    CProfile::WriteString(QStringLiteral("RenameLastSummary"), lastSummary);
    CProfile::WriteString(QStringLiteral("RenameLastDetail"), QString());
}

// Creates the .jpg as well as describing it. Without a shot the picture has no shooting time,
// which sends date choice 1 back to the manual date.
CRenameForm::Picture PictureIn(const TempDir& dir, const QString& title,
                               std::optional<COleDateTime> shot = std::nullopt)
{
    Touch(dir, title + QStringLiteral(".jpg"));
    CRenameForm::Picture p;
    p.folder = dir.Path();
    p.title = title;
    p.ext = QStringLiteral("jpg");
    p.shootingTime = shot;
    return p;
}

// SetUp turns the date check on again because the flag is static: after a test that left it off,
// the next one would open undated. Tests that need a second opening make their own form.
class RenameForm : public ::testing::Test
{
protected:
    void SetUp() override { CRenameForm::SetRememberedUseDate(true); }
    TempDir dir;
    CRenameForm form;
};

} // namespace

TEST_F(RenameForm, CameraNameOnTheStoredDayFollowsTheLastNumber)
{
    // Manual date: the stored day is the picker's day, so the number goes on from RenameSn.
    StoreRenameProfile(0, 2009, 3, 1, 70, U("海边"));
    form.Open(PictureIn(dir, QStringLiteral("DSC_0012")), true, SCOPE_CURRENT, kNow);
    // The proposal is the stored number plus 50: 70 + 50 = 120. DSC_0012 counts as a camera's
    // name, so its own 0012 plays no part in this.
    EXPECT_EQ(form.Sequence(), 120u);
    EXPECT_EQ(form.Summary(), U("海边"));
    EXPECT_EQ(form.Detail(), QString());
    EXPECT_TRUE(form.DetailCleared());
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-03-01"));
    // The number is padded to four digits, and the full-width colon stays although the detail is
    // empty. With both texts empty the brackets go too, as in the next case.
    EXPECT_EQ(form.BuildFileName(), U("2009-03-01+0120（海边：）.jpg"));

    // Shooting time on another day: 100, day precision, the shooting day's key.
    StoreRenameProfile(1, 2009, 3, 1, 70);
    CRenameForm other;
    other.Open(PictureIn(dir, QStringLiteral("IMG_0005"), COleDateTime(2008, 5, 1, 10, 0, 0)), true,
               SCOPE_CURRENT, kNow);
    EXPECT_EQ(other.Sequence(), 100u);
    EXPECT_EQ(other.Precision(), 3);
    EXPECT_EQ(other.BuildFileName(), QStringLiteral("2008-05-01+0100.jpg"));

    // A name that is not camera-made stays as the detail.
    CRenameForm kept;
    kept.Open(PictureIn(dir, U("海边 日落")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(kept.Detail(), U("海边 日落"));
    EXPECT_FALSE(kept.DetailCleared());
}

TEST_F(RenameForm, FormattedNamesFillTheFields)
{
    StoreRenameProfile(1, 2009, 3, 1, 70);
    // The title splits into the key 2009-03-01, the number 120, the summary a and the detail b.
    form.Open(PictureIn(dir, U("2009-03-01+0120（a：b）")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(form.Precision(), 3);
    EXPECT_EQ(form.Sequence(), 120u);
    EXPECT_EQ(form.Summary(), QStringLiteral("a"));
    EXPECT_EQ(form.Detail(), QStringLiteral("b"));
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-03-01"));
    // Nothing changed: OK renames nothing.
    EXPECT_EQ(form.CheckCurrent().kind, RenameCheck::Unchanged);

    CRenameForm month;
    month.Open(PictureIn(dir, QStringLiteral("2009-03+0007")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(month.Precision(), 2);
    EXPECT_EQ(month.DateKey(), QStringLiteral("2009-03"));

    CRenameForm undated;
    // Without a date the number stands inside the brackets, after the detail, and the space within
    // the detail is kept.
    undated.Open(PictureIn(dir, U("（trip：day one+0003）")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(undated.Sequence(), 3u);
    EXPECT_EQ(undated.Summary(), QStringLiteral("trip"));
    EXPECT_EQ(undated.Detail(), QStringLiteral("day one"));

    // Formatted naming off: the old name is the free name.
    CRenameForm free;
    free.Open(PictureIn(dir, U("2009-03-01+0120（a：b）")), false, SCOPE_CURRENT, kNow);
    EXPECT_EQ(free.Detail(), U("2009-03-01+0120（a：b）"));
    EXPECT_EQ(free.Sequence(), 0u);
}

TEST_F(RenameForm, ShootingTimeMissingFallsBackToTheManualDate)
{
    StoreRenameProfile(1, 2009, 3, 1, 70);
    // At opening the fall-back is silent.
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(form.DateChoice(), 0);
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-03-01"));
    EXPECT_TRUE(form.Enables().precisionRadios);
    // Chosen by the user, it asks for the notice and falls back again.
    EXPECT_TRUE(form.ChooseDate(1));
    EXPECT_EQ(form.DateChoice(), 0);
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-03-01"));

    // With a shooting time the date follows it and the picker and precision are locked.
    CRenameForm shot;
    shot.Open(PictureIn(dir, QStringLiteral("DSC_0002"), COleDateTime(2008, 5, 1, 10, 0, 0)), true,
              SCOPE_CURRENT, kNow);
    EXPECT_FALSE(shot.ChooseDate(1));
    EXPECT_EQ(shot.DateKey(), QStringLiteral("2008-05-01"));
    EXPECT_FALSE(shot.Enables().datePicker);
    EXPECT_FALSE(shot.Enables().precisionRadios);

    // A stored day that is not a date gives today, never a name without a key.
    StoreRenameProfile(0, -1, -1, -1, 0);
    CRenameForm invalid;
    invalid.Open(PictureIn(dir, QStringLiteral("DSC_0003")), true, SCOPE_CURRENT, kNow);
    EXPECT_EQ(invalid.DateKey(), QStringLiteral("2026-12-13"));
}

TEST_F(RenameForm, ScopeSelectedWithEverythingSelectedIsScopeAll)
{
    // The arguments are the scope, the number selected and the total. SCOPE_SELECTED widens at 5
    // of 5 but not at 4 of 5, and the other scopes stay as they are.
    EXPECT_EQ(CRenameForm::EffectiveScope(SCOPE_SELECTED, 5, 5), SCOPE_ALL);
    EXPECT_EQ(CRenameForm::EffectiveScope(SCOPE_SELECTED, 4, 5), SCOPE_SELECTED);
    EXPECT_EQ(CRenameForm::EffectiveScope(SCOPE_CURRENT, 5, 5), SCOPE_CURRENT);
    EXPECT_EQ(CRenameForm::EffectiveScope(SCOPE_ALL, 0, 5), SCOPE_ALL);
}

TEST_F(RenameForm, ForbiddenCharactersAreRefused)
{
    StoreRenameProfile(0, 2009, 3, 1, 0);
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    // One forbidden character a round, so that no refusal can be owed to another one.
    for (const char* text : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"}) {
        form.EditSummary(U(text));
        const RenameCheck check = form.CheckCurrent();
        EXPECT_EQ(check.kind, RenameCheck::Forbidden) << text;
        EXPECT_EQ(check.caption, U("重命名错误"));
        EXPECT_EQ(check.text, U("文件名中不能包含以下字符串：\n\t\\ / : * ? \" < > |"));
    }
    // A line break typed into the detail is refused the same way.
    form.EditSummary(QStringLiteral("a"));
    form.EditDetail(QStringLiteral("one\ntwo"));
    EXPECT_EQ(form.CheckCurrent().kind, RenameCheck::Forbidden);
    // An empty free name would leave a hidden ".jpg".
    form.SetFormatted(false);
    form.EditDetail(QString());
    EXPECT_EQ(form.CheckCurrent().kind, RenameCheck::Forbidden);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("DSC_0001.jpg"))));
}

TEST_F(RenameForm, DatedClashAndUndatedWrap)
{
    StoreRenameProfile(0, 2009, 3, 1, 0);
    Touch(dir, U("2009-03-01+0050（x：y）.jpg"));
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    form.EditSequence(50);
    RenameCheck check = form.CheckCurrent();
    // For dated names the day and number together must be free, whatever the texts: the file above
    // differs in summary and detail, yet 2009-03-01 with 50 is taken.
    ASSERT_EQ(check.kind, RenameCheck::DatedClash);
    EXPECT_EQ(check.text, U("您命名的图片与以下图片具有相同的时间点！\n\t2009-03-01+0050（x：y）."
                            "jpg\n请重新选择图片时间或者序号！"));
    // Another extension is no clash; nor another number.
    form.EditSequence(60);
    check = form.CheckCurrent();
    EXPECT_EQ(check.kind, RenameCheck::Rename);
    EXPECT_EQ(QFileInfo(check.newPath).fileName(), QStringLiteral("2009-03-01+0060.jpg"));

    // Undated: 9999 taken wraps to 1.
    Touch(dir, U("（trip：day+9999）.jpg"));
    form.SetUseDate(false);
    EXPECT_EQ(form.Sequence(), 0u);
    form.EditSummary(QStringLiteral("trip"));
    form.EditDetail(QStringLiteral("day"));
    form.EditSequence(9999);
    // CheckCurrent changes the form here: it moves the number on and returns a rename, where a
    // dated clash is left for the user to solve. So Sequence is read after the check.
    check = form.CheckCurrent();
    ASSERT_EQ(check.kind, RenameCheck::Rename);
    EXPECT_EQ(form.Sequence(), 1u);
    EXPECT_EQ(QFileInfo(check.newPath).fileName(), U("（trip：day+0001）.jpg"));
}

TEST_F(RenameForm, TheDateProposesAFreeNumber)
{
    StoreRenameProfile(0, 2009, 3, 1, 0);
    Touch(dir, QStringLiteral("2009-03-02+0050.jpg"));
    Touch(dir, QStringLiteral("2009-03-02+0060.jpg"));
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    form.EditSequence(50);
    form.SetDate(COleDateTime(2009, 3, 2, 0, 0, 0));
    // 50 and 60 are taken on 2 March, which leaves 70.
    EXPECT_EQ(form.Sequence(), 70u);
    EXPECT_TRUE(form.TakeKeyChanged());
    form.SetDate(COleDateTime(2009, 3, 3, 0, 0, 0));
    // 3 March has no files, so the typed 50 returns. A proposal starts from the user's number, not
    // from the earlier proposal of 70.
    EXPECT_EQ(form.Sequence(), 50u);
    // Reset puts back the user's own number and date.
    form.Reset();
    EXPECT_EQ(form.Sequence(), 50u);
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-03-03"));
}

TEST_F(RenameForm, EnablingRule)
{
    StoreRenameProfile(0, 2009, 3, 1, 0);
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    RenameEnables e = form.Enables();
    EXPECT_TRUE(e.number && e.spin && e.datePicker && e.reference && e.timeRadios &&
                e.precisionRadios && e.summary && e.formattedCheck);
    EXPECT_TRUE(e.previews); // manual date choice turns the previews on
    EXPECT_EQ(e.shootingLabel, U("数码Exif时间"));

    form.SetScope(SCOPE_ALL);
    e = form.Enables();
    // For all pictures the number field closes, while its spin and the date picker stay open.
    EXPECT_FALSE(e.formattedCheck || e.reference || e.number || e.previews);
    EXPECT_TRUE(e.datePicker && e.spin);
    EXPECT_EQ(e.shootingLabel, U("Exif时间优先"));

    form.SetScope(SCOPE_CURRENT);
    form.SetUseDate(false);
    e = form.Enables();
    EXPECT_FALSE(e.datePicker || e.reference || e.timeRadios || e.precisionRadios);
    EXPECT_TRUE(e.number);

    form.SetWrongTextMode(true);
    e = form.Enables();
    EXPECT_TRUE(e.wrongTexts);
    EXPECT_FALSE(e.summary || e.number || e.spin || e.datePicker || e.reference || e.timeRadios ||
                 e.useDateCheck || e.formattedCheck);

    // Formatted naming off: only the free name.
    CRenameForm free;
    free.Open(PictureIn(dir, QStringLiteral("DSC_0002")), false, SCOPE_CURRENT, kNow);
    e = free.Enables();
    EXPECT_TRUE(e.detail);
    EXPECT_FALSE(e.summary || e.number || e.datePicker || e.reference || e.timeRadios);

    // A RAW picture never gets the previews.
    CRenameForm::Picture raw = PictureIn(dir, QStringLiteral("DSC_0003"));
    // The extension is still jpg, so this flag decides. The same stored profile opened reference
    // for the ordinary picture above.
    raw.raw = true;
    CRenameForm rawForm;
    rawForm.Open(raw, true, SCOPE_CURRENT, kNow);
    EXPECT_FALSE(rawForm.Enables().reference);
}

TEST_F(RenameForm, FormattedNamingToggles)
{
    StoreRenameProfile(0, 2009, 3, 1, 0);
    form.Open(PictureIn(dir, U("2009-03-01+0120（a：b）")), true, SCOPE_CURRENT, kNow);
    form.SetFormatted(false);
    EXPECT_EQ(form.Detail(), U("2009-03-01+0120（a：b）"));
    form.EditDetail(U("2009-04-02+0030（c：d）"));
    // Turning it on parses what the detail holds now, so the edited name replaces the date, number
    // and both texts.
    form.SetFormatted(true);
    EXPECT_EQ(form.DateKey(), QStringLiteral("2009-04-02"));
    EXPECT_EQ(form.Sequence(), 30u);
    EXPECT_EQ(form.Summary(), QStringLiteral("c"));
    EXPECT_EQ(form.Detail(), QStringLiteral("d"));
}

TEST_F(RenameForm, ReferenceNeighboursFitAndAdopt)
{
    // A row is the position, the picture count and the expected pair, counted from 1. The rows fit
    // one rule: second is the position held between 2 and the count, and first is one less, so 9
    // of 5 gives 4 and 5. A lone picture gives 1 and 1.
    const std::tuple<int, int, int, int> pairs[] = {{1, 1, 1, 1}, {1, 2, 1, 2}, {2, 2, 1, 2},
                                                    {1, 5, 1, 2}, {3, 5, 2, 3}, {9, 5, 4, 5}};
    for (const auto& [p, count, first, second] : pairs) {
        const NeighbourPair pair = CRenameForm::NeighboursAt(p, count);
        EXPECT_EQ(pair.first, first) << p << "/" << count;
        EXPECT_EQ(pair.second, second) << p << "/" << count;
    }

    StoreRenameProfile(0, 2009, 3, 1, 0);
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001")), true, SCOPE_CURRENT, kNow);
    form.EditSummary(QStringLiteral("mine"));
    // Same day: the midpoint; same summary kept, different details give the user's.
    ASSERT_TRUE(form.FitBetween(U("2009-05-01+0100（海：a）"), U("2009-05-01+0200（海：b）")));
    EXPECT_EQ(form.BuildTitle(), U("2009-05-01+0150（海：）"));
    // Different keys: the coarser precision, the earlier number + 50.
    ASSERT_TRUE(form.FitBetween(U("2009-05+0100（x：y）"), U("2009-06-01+0010（z：y）")));
    EXPECT_EQ(form.Precision(), 2);
    EXPECT_EQ(form.BuildTitle(), U("2009-05+0150（mine：y）"));
    EXPECT_FALSE(form.FitBetween(QStringLiteral("DSC_1"), U("2009-05+0100")));

    // Adopting: after a neighbour whose next picture has the same key, the midpoint.
    ASSERT_TRUE(form.Adopt(U("2009-05-01+0100（海：a）"), U("2009-05-01+0120（海：b）"), false));
    EXPECT_EQ(form.BuildTitle(), U("2009-05-01+0110（海：a）"));
    ASSERT_TRUE(form.Adopt(U("2009-05-01+0100（海：a）"), QString(), true));
    EXPECT_EQ(form.Sequence(), 50u);
    // DSC_9 has no key to compare, so it counts as nothing beyond: 100 + 50 = 150, as going before
    // gave 100 - 50.
    ASSERT_TRUE(form.Adopt(U("2009-05-01+0100（海：a）"), QStringLiteral("DSC_9"), false));
    EXPECT_EQ(form.Sequence(), 150u);
    // Before a number under 50 the number stops at 0.
    ASSERT_TRUE(form.Adopt(U("2009-05-01+0020"), QString(), true));
    EXPECT_EQ(form.Sequence(), 0u);
    EXPECT_FALSE(form.Adopt(QStringLiteral("DSC_1"), QString(), true));
}

TEST_F(RenameForm, OkWritesTheProfile)
{
    StoreRenameProfile(1, 2009, 3, 1, 0);
    form.Open(PictureIn(dir, QStringLiteral("DSC_0001"), COleDateTime(2008, 5, 1, 10, 0, 0)), true,
              SCOPE_CURRENT, kNow);
    form.EditSummary(QStringLiteral("s"));
    form.EditDetail(QStringLiteral("d"));
    form.SetUseDate(true);
    // Typed after SetUseDate, since that call can replace the number, as it does when the date
    // goes off.
    form.EditSequence(130);
    form.SaveProfile();
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameDateChoice"), -9), 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameSn"), -9), 130);
    // The day saved is the shooting day in use, 2008-05-01, which replaces the stored 2009-03-01.
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameYear"), -9), 2008);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameMonth"), -9), 5);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameDay"), -9), 1);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RenameLastSummary")), QStringLiteral("s"));
    EXPECT_EQ(CProfile::GetString(QStringLiteral("RenameLastDetail")), QStringLiteral("d"));

    // The date check is remembered for the next opening, not stored.
    form.SetUseDate(false);
    form.SaveProfile();
    EXPECT_FALSE(CRenameForm::RememberedUseDate());
    CRenameForm next;
    next.Open(PictureIn(dir, QStringLiteral("DSC_0002")), true, SCOPE_CURRENT, kNow);
    EXPECT_FALSE(next.UseDate());
    EXPECT_EQ(next.Sequence(), 0u);

    // With formatted naming off only the date choice is written.
    CProfile::WriteInt(QStringLiteral("RenameSn"), 7);
    CRenameForm free;
    free.Open(PictureIn(dir, QStringLiteral("DSC_0003")), false, SCOPE_CURRENT, kNow);
    free.EditDetail(QStringLiteral("anything"));
    free.SaveProfile();
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("RenameSn"), -9), 7);
}
