// "Analyse zurückweisen" on the blood-group screen: which determination row is withdrawn in each
// mode and row state, the questions and their answers, the first admission's patient, the list.
#include "serology/BgranalyseFixture.h"
#include "core/MainMenu.h"
#include "hospital/Module7_hospital.h"

#include <QFile>

namespace hemora::test {
namespace {

// Fixture for withdrawing a determination: it reads the active marks straight from the tables and
// presses the button with scripted answers. In these tables -1 means active and 0 means withdrawn.
struct BgrReject : BgrScreenTest {
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        setSetting(QStringLiteral("RHFORMEL"), 1);  // both menu items come back after closing
    }
    static void closeScreen(frmBgranalyse* s)
    {
        // The screen sits inside an MDI subwindow, and it is that window which gets closed.
        // Pending deletions are then carried out at once, so the pointer must not be used after
        // this call.
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // One admission can have two rows, the blood-group row with AB0D3 Null and the Rh-formula row
    // with 'RH'. The condition picks one of them. IS NULL is needed, since a comparison with =
    // never matches Null.
    QString aktiv(const QString& pnr, const QString& auf, bool rhRow = false)
    {
        return value(QStringLiteral("SELECT aktiv FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND ") +
                         (rhRow ? QStringLiteral("AB0D3 = 'RH'") : QStringLiteral("AB0D3 IS NULL")),
                     {pnr, auf});
    }
    QString masterAktiv(const QString& pnr) { return value(QStringLiteral("SELECT aktiv FROM patstamm WHERE pnr = ?"), {pnr}); }
    static QString patientLog()
    {
        // Leading backslashes are taken off so that the name is resolved as relative to the
        // program directory. A file that cannot be opened gives an empty text, which the tests
        // read as "nothing logged".
        QString name = gLogPatstamm;
        while (name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
        QFile f(platform::ProgramFile(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Marks the row of `pnr`, answers the script and presses the button as the user would.
    void reject(frmBgranalyse* s, const QString& pnr, std::initializer_list<int> answers)
    {
        // Only the row of pnr shall be marked. If the number is not in the list nothing gets
        // marked, and the press runs into the message about the missing mark instead of the
        // question.
        s->gridPatienten->clearSelection();
        for (int r = 0; r < s->gridPatienten->rowCount(); ++r)
            if (s->gridPatienten->cell(r, QStringLiteral("PNR")) == pnr) mark(s, {r});
        // The record of shown boxes is cleared first, so that shown() counts from this press. The
        // answers are used up in the order in which the boxes appear.
        platform::script::clearShown();
        for (int a : answers) platform::script::answer(a);
        // QTest sends real mouse events, and a disabled or hidden button does not react to them.
        // The button is therefore switched on by hand, whatever the marking did to it.
        s->Cmd_Analyse_Retour->setEnabled(true);
        s->Cmd_Analyse_Retour->setVisible(true);
        QTest::mouseClick(s->Cmd_Analyse_Retour, Qt::LeftButton);
    }
};

// Yes/No with No as the default button, so pressing Enter without reading the question withdraws
// nothing.
constexpr int kQuestion = platform::vbYesNo | platform::vbDefaultButton2;

TEST_P(BgrReject, WhichRowLeavesTheListByModeAndRowState)
{
    // Each case opens the list first and changes the row afterwards. The screen still shows an
    // open determination, so the outcome depends on the row's state in the database at the moment
    // of the press.
    struct Case {
        const char* what;
        const char* mode;
        const char* changedMeanwhile;  // another workstation's change after the list was read
        bool withdrawn;
        const char* why;  // said when nothing was withdrawn
    } cases[] = {
        {"open determination", "BGR", "", true, ""},
        {"first reading by this user", "BGR", "UPDATE patbgr_a SET code1 = 12 WHERE pnr = ?", false, "die Ersteingabe ist Ihre eigene."},
        {"second reading done", "BGR", "UPDATE patbgr_a SET code2 = 7 WHERE pnr = ?", false, "die Zweiteingabe ist inzwischen erfolgt."},
        {"internal print marker set", "BGR", "UPDATE patbgr_a SET intdruck = 1 WHERE pnr = ?", false, "der Befund ist inzwischen gedruckt."},
        {"withdrawn elsewhere", "BGR", "UPDATE patbgr_a SET aktiv = 0 WHERE pnr = ?", false, "keine offene Bestimmung mehr vorhanden."},
        {"Rh-formula request", "rhesus", "UPDATE patbgr_a SET code2 = 7, intdruck = 1 WHERE pnr = ?", true, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a patient of its own, 101 to 106, so rows left by one case cannot decide
        // the next.
        const QString pnr = QString::number(100 + ++n);
        const bool rh = QByteArray(c.mode) == "rhesus";
        patient(pnr, QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("A+"));
        analysis(pnr, QStringLiteral("0002"), rh ? 5 : 0, 0, 0, pnr);  // the admission's blood-group row
        // In Rh mode the admission has both rows, and the blood-group row must survive. The
        // blood-group row's first reader is then 5, not 0.
        if (rh) analysis(pnr, QStringLiteral("0002"), -9999, -9999, 0, pnr + QStringLiteral("R"), QStringLiteral("A +"), QStringLiteral("RH"));
        // The raw cells of the group's reading and of the Rh formula.
        for (const char* area : {"BGR1", "RHFORMEL"})
            row("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "aktiv"},
                {pnr + QString::fromLatin1(area), pnr, QStringLiteral("0002"), QString::fromLatin1(area), QStringLiteral("ID"),
                 QStringLiteral("Rhesus"), QStringLiteral("D"), QStringLiteral("++++"), -1});
        // The mode is a global and outlives the screen. It is reset before each opening and again
        // at the end, so that a Rh-formula case does not colour what follows.
        gRhFormulaMode = 0;
        frmBgranalyse* s = open(c.mode);
        ASSERT_TRUE(s) << c.what;
        // The statement filters by patient only, so in the Rh case it also marks the formula row
        // as read a second time and printed. The formula is withdrawn all the same: these two
        // marks stop a blood-group determination only.
        if (*c.changedMeanwhile) db().execute(QString::fromLatin1(c.changedMeanwhile), {pnr});
        reject(s, pnr, {platform::vbYes});
        // One box is the question alone. A second one is the refusal with its reason, which comes
        // after the Yes, because the row is checked again when the withdrawal is carried out.
        ASSERT_EQ(platform::script::shown().size(), c.withdrawn ? 1 : 2) << c.what;
        EXPECT_EQ(platform::script::shown().at(0).prompt,
                  rh ? QStringLiteral("Wollen Sie die Rhesusformelbestimmung für Adam Eva wirklich löschen?")
                     : QStringLiteral("Wollen Sie die Blutgruppenbestimmung für Adam Eva wirklich löschen?"))
            << c.what;
        EXPECT_EQ(platform::script::shown().at(0).buttons, kQuestion);
        // The status line names whom and how many rows; nothing withdrawn is said, with why.
        const QString whom = (rh ? QStringLiteral("Rhesusformelbestimmung") : QStringLiteral("Blutgruppenbestimmung")) +
                             QStringLiteral(" für Adam Eva (") + pnr + QStringLiteral(", Aufnahme 0002)");
        if (c.withdrawn) {
            EXPECT_EQ(menus::said(), whom + QStringLiteral(" zurückgewiesen: 1 Zeile")) << c.what;
        } else {
            const QString said = QStringLiteral("Die ") + whom + QStringLiteral(" wurde NICHT zurückgewiesen: ") + QString::fromUtf8(c.why);
            // The refusal has to read the same in the box and in the status line, so the reason
            // can still be seen after the box is closed.
            EXPECT_EQ(platform::script::shown().at(1).prompt, said) << c.what;
            EXPECT_EQ(menus::said(), said) << c.what;
        }
        // Here the test itself has set aktiv to 0, so the check below, which expects -1 after a
        // refusal, would not fit. The case ends with its message.
        if (QByteArray(c.changedMeanwhile).contains("aktiv = 0")) {
            closeScreen(s);
            continue;
        }
        EXPECT_EQ(aktiv(pnr, QStringLiteral("0002"), rh), c.withdrawn ? QStringLiteral("0") : QStringLiteral("-1")) << c.what;
        // The withdrawn determination's cells go with it; the group's stay under a withdrawn formula.
        const auto cell = [&](const char* area) {
            return value(QStringLiteral("SELECT aktiv FROM rohdata WHERE pnr = ? AND bereich = ?"), {pnr, QString::fromLatin1(area)});
        };
        // A withdrawn blood-group row takes both areas with it, a withdrawn formula only RHFORMEL,
        // and a refusal neither.
        EXPECT_EQ(cell("RHFORMEL"), c.withdrawn ? QStringLiteral("0") : QStringLiteral("-1")) << c.what;
        EXPECT_EQ(cell("BGR1"), c.withdrawn && !rh ? QStringLiteral("0") : QStringLiteral("-1")) << c.what;
        if (rh) {
            EXPECT_EQ(aktiv(pnr, QStringLiteral("0002")), QStringLiteral("-1")) << "the blood-group row stays";
        }
        EXPECT_EQ(masterAktiv(pnr), QStringLiteral("-1"));
        // Back on the refilled list, nothing marked, the rejected analysis gone.
        EXPECT_EQ(page(s), QStringLiteral("list")) << c.what;
        EXPECT_EQ(s->gridPatienten->selectedCount(), 0);
        EXPECT_FALSE(s->Cmd_Analyse_Retour->isEnabled());
        // This holds for the refused cases too. The row is still active there, but the refilled
        // list sees the change made meanwhile and no longer offers it.
        EXPECT_FALSE(listed(s).contains(pnr + QStringLiteral("/0002"))) << c.what;
        closeScreen(s);
        gRhFormulaMode = 0;
    }
}

// A site choosing units on the first reading put another person's first reading into an empty
// master: rejecting that analysis empties the master in the same unit, then warns of held units.
// A master confirmed by another determination of hers stays.
TEST_P(BgrReject, ARejectedFirstReadingLeavesNothingOfItInTheMaster)
{
    Module7::installHospitalServices();  // the master's emptying
    setSetting(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    // The two cases differ only in a second determination at admission 0001. It decides whether
    // the master's "B +" rests on the rejected reading alone.
    struct Case {
        const char* what;
        bool confirmedElsewhere;
        const char* masterAfter;
    } cases[] = {{"rests on the first reading", false, ""}, {"confirmed at another admission", true, "B +"}};
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QString::number(700 + ++n);
        patient(pnr, QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("B +"));
        analysis(pnr, QStringLiteral("0002"), 7, 0, 0, pnr, QStringLiteral("B +"));
        // Two different readers, 5 and 6, make this determination a confirmed one. It carries the
        // same group, so the master must keep "B +" after the other reading is gone.
        if (c.confirmedElsewhere) analysis(pnr, QStringLiteral("0001"), 5, 6, 0, pnr, QStringLiteral("B +"));
        // A unit is held for the patient in both cases. The warning must still appear only when
        // the master is emptied, which shows that it depends on the emptying and not on the unit
        // alone.
        row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"}, {pnr + "K", pnr, "0002", "EK", pnr + "U", "RES", -1});
        frmBgranalyse* s = open();
        ASSERT_TRUE(s) << c.what;
        reject(s, pnr, {platform::vbYes});
        EXPECT_EQ(aktiv(pnr, QStringLiteral("0002")), QStringLiteral("0")) << c.what;
        // COALESCE and trimmed() make Null, an empty text and blanks from a padded column compare
        // alike, so the check does not depend on how the database stores an emptied group.
        EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(Bgr, '') FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).trimmed(),
                  QString::fromLatin1(c.masterAfter))
            << c.what;
        QStringList expected{QStringLiteral("Wollen Sie die Blutgruppenbestimmung für Adam Eva wirklich löschen?")};
        // The warning comes second, after the question, since the master is emptied only once the
        // withdrawal has been agreed to.
        if (!c.confirmedElsewhere)
            expected << QStringLiteral("Achtung für den Patient(in) wurden bereits Konserven zugewiesen, reserviert oder ausgegeben !!!!!");
        EXPECT_EQ(platform::script::shownPrompts(), expected) << c.what;
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << c.what;
        closeScreen(s);
    }
}

// A first reading whose second reader is Null (nobody, as the gate reads it) is withdrawn by
// "Analyse zurückweisen", and its group leaves the master on a first-reading site.
TEST_P(BgrReject, AFirstReadingWithoutSecondReaderIsRejectedToo)
{
    Module7::installHospitalServices();
    setSetting(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    const QString pnr = QStringLiteral("801");
    patient(pnr, QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("B +"));
    analysis(pnr, QStringLiteral("0002"), 7, 0, 0, pnr, QStringLiteral("B +"));
    // The second reader is set to Null after the row was written with 0. In SQL a comparison of
    // Null with 0 is not true, so a condition that only tests for 0 would pass this row by.
    db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = NULL WHERE pnr = ?"), {pnr});
    frmBgranalyse* s = open();
    ASSERT_TRUE(s);
    reject(s, pnr, {platform::vbYes, platform::vbOK});
    EXPECT_EQ(aktiv(pnr, QStringLiteral("0002")), QStringLiteral("0"));
    // The master held "B +" before the press. Empty here means that the reading without a second
    // reader was recognised as the group's only source.
    EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(Bgr, '') FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).trimmed(), QString());
    closeScreen(s);
}

// A first reading whose second reader is Null is on the list for another person's second reading.
TEST_P(BgrReject, AFirstReadingWithoutSecondReaderIsListed)
{
    const QString pnr = QStringLiteral("802");
    patient(pnr, QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QString());
    // The first reader is 7, while the screen's user is 12, as the "first reading by this user"
    // case above shows. The row is therefore open to this user for the second reading.
    analysis(pnr, QStringLiteral("0002"), 7, 0, 0, pnr, QStringLiteral("B +"));
    db().execute(QStringLiteral("UPDATE patbgr_a SET code2 = NULL WHERE pnr = ?"), {pnr});
    frmBgranalyse* s = open();
    ASSERT_TRUE(s);
    EXPECT_TRUE(listed(s).contains(pnr + QStringLiteral("/0002")));
    closeScreen(s);
}

TEST_P(BgrReject, NothingMarkedOrNoMeansNothingWritten)
{
    patient("100", "Adam");
    analysis("100", "0002", 0, 0, 0, "A");
    // Both modes run on the same patient. In the second round the formula row joins the
    // blood-group row left from the first.
    for (const char* mode : {"BGR", "rhesus"}) {
        if (QByteArray(mode) == "rhesus") analysis("100", "0002", -9999, -9999, 0, "R", QStringLiteral("A +"), QStringLiteral("RH"));
        frmBgranalyse* s = open(mode);
        ASSERT_TRUE(s);
        // The list is remembered before patient 200 arrives. Any later refill would add 200 and
        // make the comparison fail, so equality proves that the list was not read again.
        const QStringList before = listed(s);
        // Arrives meanwhile: a refill would show it.
        patient("200", "Berg");
        if (QByteArray(mode) == "rhesus") analysis("200", "0002", -9999, -9999, 0, "S", QStringLiteral("B +"), QStringLiteral("RH"));
        else analysis("200", "0002", 0, 0, 0, "B");
        platform::script::clearShown();
        s->Cmd_Analyse_Retour->setEnabled(true);
        s->Cmd_Analyse_Retour->setVisible(true);
        QTest::mouseClick(s->Cmd_Analyse_Retour, Qt::LeftButton);
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().at(0).prompt,
                  QByteArray(mode) == "rhesus" ? QStringLiteral("Es ist kein Patient zur Rhesusformel-Zurückweisung markiert!")
                                               : QStringLiteral("Es ist kein Patient zur Blutgruppen-Zurückweisung markiert!"));
        // A plain notice without a question: nothing was scripted to answer it, and nothing may
        // follow it.
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbExclamation);
        EXPECT_EQ(listed(s), before);

        // The question declined: nothing written, the panels as they were.
        reject(s, QStringLiteral("100"), {platform::vbNo});
        EXPECT_EQ(platform::script::shown().size(), 1);
        // Counts over the whole table, so a withdrawal of any other patient's row would be found
        // as well.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aktiv = 0")), QStringLiteral("0"));
        EXPECT_EQ(s->stPatNr->text(), QStringLiteral("100"));
        // After a No the mark and the patient in the header stay, so the user can go on with the
        // same row.
        EXPECT_EQ(s->gridPatienten->selectedCount(), 1);
        EXPECT_EQ(listed(s), before);
        closeScreen(s);
        // Patient 200 is removed again. Otherwise the second round would begin with 200 already
        // present, its late arrival would be no arrival, and the master row would be inserted
        // twice.
        db().execute(QStringLiteral("DELETE FROM patbgr_a WHERE pnr = '200'"));
        db().execute(QStringLiteral("DELETE FROM patstamm WHERE pnr = '200'"));
    }
}

TEST_P(BgrReject, OnlyTheFirstMarkedRowIsRejected)
{
    for (const char* p : {"100", "200", "300"}) {
        patient(p, QStringLiteral("P") + p);
        analysis(p, "0002", 0, 0, 0, p);
    }
    frmBgranalyse* s = open();
    ASSERT_EQ(listed(s), (QStringList{"100/0002", "200/0002", "300/0002"}));
    // The marking order differs from the list order on purpose: 200 is marked first but stands
    // second. The question below names P200, so it is the first mark that counts, not the topmost
    // row.
    mark(s, {1, 0, 2});  // marking order: 200 first
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    // Pressed without enabling the button by hand, so this also shows that marking rows is enough
    // to make it usable.
    QTest::mouseClick(s->Cmd_Analyse_Retour, Qt::LeftButton);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, QStringLiteral("Wollen Sie die Blutgruppenbestimmung für P200 Eva wirklich löschen?"));
    EXPECT_EQ(listed(s), (QStringList{"100/0002", "300/0002"}));
    EXPECT_EQ(s->gridPatienten->selectedCount(), 0);
}

TEST_P(BgrReject, FirstAdmissionOffersToDeactivateThePatient)
{
    // The patient question needs three things together: the first admission "0001", the setting
    // switched on and an active master row. The last three cases each take one of them away.
    struct Case {
        const char* what;
        const char* auf;
        int setting;
        bool master;
        int answer;  // to the patient question, 0: no question expected
        const char* masterAfter;
    } cases[] = {
        {"first admission, yes", "0001", 1, true, platform::vbYes, "0"},
        {"first admission, no", "0001", 1, true, platform::vbNo, "-1"},
        {"further admission", "0002", 1, true, 0, "-1"},
        {"switched off", "0001", 0, true, 0, "-1"},
        {"no active master row", "0001", 1, false, 0, "<none>"},
    };
    // The text goes into the question word for word, which is why the prompt expected below
    // contains "entfernen" in front of "werden".
    setSetting(QStringLiteral("DELETE_PATIENT_TEXT"), QStringLiteral("entfernen"));
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QString::number(500 + ++n);
        patient(pnr, QStringLiteral("Zeh"), QStringLiteral("Ida"));
        analysis(pnr, QString::fromLatin1(c.auf), 0, 0, 0, pnr);
        setSetting(QStringLiteral("DELETE_PATIENT_BEI_BGR"), c.setting);
        frmBgranalyse* s = open();
        ASSERT_TRUE(listed(s).contains(pnr + QLatin1Char('/') + QString::fromLatin1(c.auf))) << c.what;
        // The master row goes after the list was read (the list needs it).
        if (!c.master) db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = ?"), {pnr});
        // The log is removed before each press, so a matching entry found afterwards can only come
        // from this case and not from an earlier Yes.
        QFile::remove(platform::ProgramFile(QStringLiteral("TEST_PATSTAMM.LOG")));
        // The second answer is Yes even where no patient question is expected. If one came up
        // after all, the patient would be deactivated and the master check would notice it.
        reject(s, pnr, {platform::vbYes, c.answer ? c.answer : platform::vbYes});
        QStringList expected{QStringLiteral("Wollen Sie die Blutgruppenbestimmung für Zeh Ida wirklich löschen?")};
        if (c.answer) expected << QStringLiteral("Soll auch der Patient Zeh Ida im Patientenstamm entfernen werden?");
        EXPECT_EQ(platform::script::shownPrompts(), expected) << c.what;
        if (c.answer) {
            EXPECT_EQ(platform::script::shown().at(1).buttons, kQuestion);
        }
        if (c.master) {
            EXPECT_EQ(masterAktiv(pnr), QString::fromLatin1(c.masterAfter)) << c.what;
        }
        // The log entry must be there after a Yes to the patient question and missing in every
        // other case, including a No.
        EXPECT_EQ(patientLog().contains(QStringLiteral("cmd_Analyse_retour_50330")), c.answer == platform::vbYes) << c.what;
        // The determination is withdrawn in all five cases. The answer about the patient, or the
        // lack of that question, has no influence on it.
        EXPECT_EQ(aktiv(pnr, QString::fromLatin1(c.auf)), QStringLiteral("0")) << c.what;
        EXPECT_EQ(page(s), QStringLiteral("list")) << c.what;
        closeScreen(s);
    }
}

HEMORA_DB_TEST_SUITE(BgrReject);

}  // namespace
}  // namespace hemora::test
