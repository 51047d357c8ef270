// The remark dialog: length check, public or internal remark, and staying open until stored.
#include "controls/frmAnmerkung.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace hemora;

namespace {

// Drives the remark dialog through its save handler against a real test database and judges it by
// saved(), the stored rows and the recorded prompts. SetUp fills the global connection values
// first and then builds a dialog for patient 4711, admission 3. Tests that need other settings or
// a second remark build their own dialog on top of that.
struct Anmerkung : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addWriterTables(c); }
    void SetUp() override
    {
        test::DbTest::SetUp();
        if (IsSkipped()) return;
        // ErrDesk is one instance for the whole process, so choices left over from another test
        // would otherwise answer the errors of this one.
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        dlg = std::make_unique<frmAnmerkung>();
        // Both numbers are padded on purpose; the stored row is later looked up as '4711' and '3'.
        dlg->setPatient(QStringLiteral("4711 "), QStringLiteral(" 3"));
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is torn down. The built-in settings are applied
        // again because one test lowers ANM1_MAX_LEN, which would shorten remarks elsewhere.
        dlg.reset();
        settings::applyBuiltIns();
        test::DbTest::TearDown();
    }
    int rows(const char* table) { return db().scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table))->toInt(); }

    std::unique_ptr<frmAnmerkung> dlg;
    platform::ScriptedDialogs dialogs;
};

TEST_P(Anmerkung, OpensPublicWithAnEmptyInfoAndRefusesShortRemarks)
{
    EXPECT_EQ(dlg->windowTitle(), "Anmerkung");
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("oOeffentlich")->isChecked());
    EXPECT_TRUE(dlg->findChild<QLabel*>("lInfo")->text().isEmpty());
    // Nine characters, but trailing blanks do not count, which leaves four and misses the minimum
    // of five.
    dlg->text1()->setPlainText(QStringLiteral("abcd     "));
    dlg->pbSave_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Min. 5 Zeichen sind bei Anmerkung einzugeben"});
    EXPECT_EQ(platform::script::shown()[0].buttons, platform::vbInformation);
    EXPECT_FALSE(dlg->saved());
    EXPECT_EQ(dlg->text1()->toPlainText(), "abcd     ");
    EXPECT_EQ(rows("Dat_An"), 0);
}

TEST_P(Anmerkung, PublicAndInternalRemarksGoToTheirTables)
{
    // Four blanks and "x's" make seven characters; trimmed on both sides it would be three and
    // refused. The apostrophe must also reach the table unharmed.
    dlg->text1()->setPlainText(QStringLiteral("    x's  "));  // blanks in front count and stay
    dlg->pbSave_Click();
    EXPECT_TRUE(dlg->saved());
    EXPECT_EQ(db().scalar(QStringLiteral("select Anm1 from Dat_An where Pnr = '4711' and Aufnahme = '3' and aktiv = -1"))->toString(),
              "    x's");

    frmAnmerkung internal;
    internal.setPatient(QStringLiteral("4711"), QStringLiteral("3"));
    internal.findChild<QRadioButton*>("oIntAnm")->setChecked(true);
    internal.text1()->setPlainText(QStringLiteral("Diskrepanz abgeklärt"));
    internal.pbSave_Click();
    EXPECT_TRUE(internal.saved());
    EXPECT_EQ(db().scalar(QStringLiteral("select Anm from IntAnm"))->toString(), QStringLiteral("Diskrepanz abgeklärt"));
    // Still the one public remark from above, so the internal one went to IntAnm alone.
    EXPECT_EQ(rows("Dat_An"), 1);
}

TEST_P(Anmerkung, StaysOpenWhenTheRowWasNotStored)
{
    // Without its table the insert must fail, while the dialog itself knows nothing of it until it
    // saves.
    hemora::test::pastTheLayer(db(), QStringLiteral("drop table Dat_An"));
    // The writer reports its error; whether the user goes on or leaves it, nothing was stored.
    for (int choice : {1, 2}) {
        ErrDesk::instance().scriptChoices({choice});
        dlg->text1()->setPlainText(QStringLiteral("Grund der Übermittlung"));
        dlg->pbSave_Click();
        EXPECT_FALSE(dlg->saved()) << choice;
        EXPECT_EQ(dlg->text1()->toPlainText(), QStringLiteral("Grund der Übermittlung"));
        // Prompts add up over both rounds, so the last one is the one that belongs to this save.
        EXPECT_TRUE(platform::script::shownPrompts().last().startsWith("Die Anmerkung wurde nicht gespeichert")) << choice;
    }
    // QWidget::close returns false when the dialog ignores the close event.
    EXPECT_FALSE(dlg->close());  // no other way out
}

TEST_P(Anmerkung, FieldTakesAtMostTheSetLength)
{
    // The limit is set before a new dialog is built, as the fixture's dialog already exists by
    // then. Fifteen characters put in by code are cut to the first ten.
    settings::setInteger(QStringLiteral("ANM1_MAX_LEN"), 10);
    frmAnmerkung d;
    d.text1()->setPlainText(QStringLiteral("123456789012345"));
    EXPECT_EQ(d.text1()->toPlainText(), "1234567890");
}

}  // namespace

HEMORA_DB_TEST_SUITE(Anmerkung);
