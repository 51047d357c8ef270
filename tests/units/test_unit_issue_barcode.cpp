// The issue screen in barcode mode: the panel, the lookup of a scanned unit with its patient
// choice, questions and last crossmatch, the issue of the shown unit through the list issue's one
// booking, and the take-back with its confirmation dialog and log.
#include "units/IssueFixture.h"

#include "core/StartupTables.h"
#include "core/modPWD.h"
#include "units/Frm_Att_Kons_Retour.h"
#include "units/frmKonsausPatienten.h"

#include <QComboBox>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

namespace hemora::test {
namespace {

// Drives the issue screen through its own widgets and checks what reaches the labels, the prompts,
// the tables and the two log files. A test writes its settings and rows first, then runs openBc,
// which puts the screen into issue_, and then scan and click, which work on that screen. A dialog
// runs inside the scan or click that opens it, so whenModal or confirm has to be armed beforehand.
// Scripted answers are queued ahead in the same way. Prompts collect until clearShown, so a test
// clears them before it compares the messages of a later step.
struct IssueBarcode : UnitIssue {
    void addTables(schema::Catalog& c) override
    {
        UnitIssue::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        // Only pcode is taken from the startup tables, because SetUp stores a user there. The
        // check avoids adding a second pcode when the base fixture already brings one.
        if (!c.table(QStringLiteral("pcode"))) c.add(*startup.table(QStringLiteral("pcode")));
    }
    void SetUp() override
    {
        UnitIssue::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would go on to write rows although the test is skipped.
        if (IsSkipped()) return;
        // The row holds the hash, while the dialog tests type the plain word "geheim". The plain
        // word must also never turn up in the take-back log.
        row("pcode", {"CODE", "NAME", "passwort", "PWDV", "aktiv"}, {12, QStringLiteral("HUBER"), modPWD::HashPassword("geheim"), "3", -1});
        // Both logs are files that outlast a test. Leftovers would break the checks that no log
        // exists and the comparisons of the whole log text.
        QFile::remove(logPath());
        // The accompanying note printed at the issue.
        settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
        settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
        // The name must stay the same as the file returnStatus opens, apart from the leading
        // backslash. With different names the status list would come back empty.
        gLogKonserven = QStringLiteral("\\BARCODE_KONS.LOG");
        QFile::remove(platform::ProgramFile(QStringLiteral("BARCODE_KONS.LOG")));
    }
    // The return status each take-back logged, in order.
    QStringList returnStatus() const
    {
        QFile f(platform::ProgramFile(QStringLiteral("BARCODE_KONS.LOG")));
        QStringList out;
        // No log file gives an empty list and no failure here. A test that expects entries then
        // fails on its own comparison.
        if (!f.open(QIODevice::ReadOnly)) return out;
        // The spelling follows the log text exactly and has to change together with it. The dot
        // does not match a line break, so a unit and its status come from the same line. A
        // take-back of U00001 that was BER gives "U00001|BER".
        static const QRegularExpression re(QStringLiteral("KONERVEN-Retour (\\S+) .* Aus Staus = (\\S+)"));
        for (auto it = re.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();) {
            const auto m = it.next();
            out << m.captured(1) + QLatin1Char('|') + m.captured(2);
        }
        return out;
    }
    // This log belongs to the confirmed take-backs. A take-back without confirmation, or a
    // confirmation that is not completed, must leave it missing.
    static QString logPath() { return platform::ProgramFile(QStringLiteral("RET_K.LOG")); }

    // The screen as the barcode menu item opens it, active, its rebuild timer ticked once.
    frmKonsAusgabe& openBc()
    {
        // Both globals are set before the constructor and Form_Load run, so the screen starts in
        // barcode mode and needs no switch afterwards.
        gIssueByBarcode = 1;
        gIssueEntryMode = QStringLiteral("BC");
        // The new screen is built before the assignment destroys the one held so far. A loop that
        // calls openBc again without issue_.reset() therefore has two screens alive for a moment.
        issue_ = std::make_unique<frmKonsAusgabe>();
        issue_->resize(1280, 900);
        issue_->show();
        QApplication::setActiveWindow(issue_.get());
        issue_->activateWindow();
        // Focus checks and typed keys need an active window. The check is an EXPECT because an
        // ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(issue_.get()));
        issue_->Form_Load();
        // The tick is called by hand, so the rebuild is done before the first scan and no test has
        // to wait for the timer's interval.
        issue_->Timer1_Timer();
        return *issue_;
    }
    // A scan as the reader types it: the number and Enter into the unit-number field.
    void scan(const QString& knr, bool keepPreset = false)
    {
        // The screen active again, as after a closed dialog.
        if (!issue_->isActiveWindow()) {
            QApplication::setActiveWindow(issue_.get());
            issue_->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(issue_.get()));
        }
        auto* t = c<QLineEdit>("txt_knr");
        t->setFocus();
        // A test of the preset number keeps the field's content: "U" is already there, "00001" is
        // typed, and the lookup gets U00001. In the other scans the field starts empty, so an
        // empty knr means a bare Enter.
        if (!keepPreset) t->clear();
        QTest::keyClicks(t, knr);
        QTest::keyClick(t, Qt::Key_Return);
        // Work posted by the Enter has to run before the test reads the panel or the focus.
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    QString lbl(const char* name) const { return c<QLabel>(name)->text(); }
    // The order of the names is the order of the thirteen strings in the expected lists.
    // L_PATIENTENBLUTGRUPPE stands before L_Blutgruppe, so two equal groups in a row are the
    // patient's and then the unit's.
    QStringList panel() const
    {
        QStringList out;
        for (const char* n : {"L_NAME", "L_VORNAME", "L_GEBURTSDATUM", "L_GESCHLECHT", "L_KNR", "L_BLUTART", "L_PNR", "L_AUFNAHME",
                              "L_Ablaufdatum", "L_PATIENTENBLUTGRUPPE", "L_Blutgruppe", "L_OPDatum", "L_LastKreuzprobe"})
            out << lbl(n);
        return out;
    }
    // isHidden looks at the control's own flag. A button that was not hidden itself still counts
    // as shown when its parent is hidden, which isVisible would deny.
    bool shown(const char* name) const { return !c<QWidget>(name)->isHidden(); }
    // Works the next modal window of that kind once it is up.
    template <class T>
    void whenModal(std::function<void(T&)> user)
    {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, user] {
            if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget())) {
                // The timer stops before the callback runs. Clicks and keys in the callback can
                // process events, and another tick would then work the same dialog twice.
                timer->stop();
                timer->deleteLater();
                user(*w);
            }
        });
        timer->start();
    }
    template <class T = QWidget>
    static T* in(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    // The confirmation answered: reason, password, then the button ("" closes the window).
    void confirm(const QString& reason, const QString& password, const char* button, QStringList* seen = nullptr)
    {
        // The callback copies its values because confirm returns before the dialog exists. Of seen
        // and button only the pointers are copied, so what they point to must still be there when
        // the dialog opens.
        whenModal<Frm_Att_Kons_Retour>([=](Frm_Att_Kons_Retour& d) {
            // The texts are taken before anything is entered, so they show the dialog as it came
            // up. The last entry is the number of reasons on offer.
            if (seen)
                *seen = QStringList{d.windowTitle(), in<QLabel>(d, "Label2")->text(), in<QLabel>(d, "Label4")->text(),
                                    in<QLabel>(d, "Label6")->text(), QString::number(in<QComboBox>(d, "Combo1")->count())};
            // The reason goes in as free text and need not be one of the list's entries. "Patient
            // verlegt" is accepted this way.
            in<QComboBox>(d, "Combo1")->setEditText(reason);
            QTest::keyClicks(in<QLineEdit>(d, "Text1"), password);
            if (*button) in<QPushButton>(d, button)->click();
            else d.close();
        });
    }
    QString logText() const
    {
        QFile f(logPath());
        // A missing file and an empty one both read as an empty string. Tests that require no log
        // ask QFile::exists instead.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // Sums up one unit in four strings: status and patient of the active stock row, the number of
    // list rows, the patients still assigned, and the returns. A unit held by patient 100 and
    // taken back from 300 reads "BER|100", "blutaust=1", "konszu=100", "retour=300/0001". A free
    // unit's first string is just "|". The ORDER BY keeps the comparison stable when several
    // patients are joined.
    QStringList tables(const QString& knr)
    {
        return {stockStat(knr) + QLatin1Char('|') +
                    dbColumn(QStringLiteral("SELECT COALESCE(Pnr, '') FROM blutban1 WHERE KNR = ? AND aktiv = -1"), {knr}).join(QLatin1Char(',')),
                QStringLiteral("blutaust=") + QString::number(count(QStringLiteral("blutaust"), QStringLiteral("KNR = ?"), {knr})),
                QStringLiteral("konszu=") +
                    dbColumn(QStringLiteral("SELECT pnr FROM konszu WHERE knr = ? AND aktiv = -1 ORDER BY pnr"), {knr}).join(QLatin1Char(',')),
                QStringLiteral("retour=") +
                    dbColumn(QStringLiteral("SELECT pnr || '/' || aufnahme FROM retour WHERE knr = ? ORDER BY pnr"), {knr}).join(QLatin1Char(','))};
    }
};

// ---- the panel and the lookup

TEST_P(IssueBarcode, PanelAndLookupScenarios)
{
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00002"), "EK", "100", "0001");
    // U00002 stays prepared but loses its crossmatch row. That lets the later scan show whether
    // the date of U00001 is cleared from the label.
    db().execute(QStringLiteral("DELETE FROM kr_anal WHERE knr = 'U00002'"));
    openBc();
    EXPECT_TRUE(shown("Picture1"));
    EXPECT_TRUE(c<QFrame>("Frame1")->isHidden());
    // Nothing has been scanned yet, so there is no unit that the buttons could act on.
    for (const char* hidden : {"schliessen", "Command3", "CMD_Bestrahlt", "Cmd_ausgabe", "Cmd_retour", "chk_NotfallausgabeBC", "L_RETOUR", "HScroll1"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    auto* combo = c<QComboBox>("Combo1");
    QStringList products;
    for (int i = 0; i < combo->count(); ++i) products << combo->itemText(i);
    EXPECT_EQ(products, (QStringList{"EK", "TK", "APO1", "EB"}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("EK"));
    EXPECT_EQ(c<QGroupBox>("Frame5")->title(), QStringLiteral("Letzte Kreuzprobe wurde durchgeführt am:"));
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>("txt_knr"));

    scan(QStringLiteral("U00001"));
    // The expiry, birth and crossmatch dates stand day first, while L_OPDatum keeps the year-first
    // form.
    EXPECT_EQ(panel(), (QStringList{"Alpha", "Anna", "01.01.1950", "W", "U00001", "EK", "100", "0001", "20.04.2026", "A +", "A +",
                                    "2026.04.02", "30.03.2026  09:00:00"}));
    EXPECT_TRUE(shown("Cmd_ausgabe"));
    EXPECT_TRUE(shown("Cmd_retour"));
    EXPECT_FALSE(shown("chk_NotfallausgabeBC"));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();

    // A unit without crossmatch after one with: no date left over.
    scan(QStringLiteral("U00002"));
    EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00002"));
    EXPECT_EQ(lbl("L_LastKreuzprobe"), QString());

    // A crossmatch row without date: the time alone; of several rows the last entered counts.
    db().execute(QStringLiteral("UPDATE kr_anal SET anadat = NULL WHERE knr = 'U00001'"));
    scan(QStringLiteral("U00001"));
    // The two blanks between date and time remain even when the date is missing.
    EXPECT_EQ(lbl("L_LastKreuzprobe"), QStringLiteral("  09:00:00"));
    // The new row's time, 08:00:00, is earlier than the first row's 09:00:00. Choosing by the
    // clock time alone would bring up the wrong row. The time on the label is the end of wannein,
    // which joins date and time without a blank.
    row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadat", "wannein", "aktiv"},
        {"later", "100", "0001", "U00001", "EK", "JA", "31.03.2026", "2026.03.3108:00:00", -1});
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(lbl("L_LastKreuzprobe"), QStringLiteral("31.03.2026  08:00:00"));

    // Found nothing after a found unit: the message, and nothing left to press.
    scan(QStringLiteral("U00009"));
    EXPECT_EQ(prompts(), QStringList{"Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe"});
    // After an unknown number the focus is on the product list and not in the number field. The
    // next scan sets the focus back itself.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(combo));
    platform::script::clearShown();
    // Enter on an empty field also counts as found nothing, but without a message box. The text
    // goes into the name row, and the other twelve labels of the panel are emptied.
    scan(QString());
    EXPECT_EQ(panel(), (QStringList{"KEINE ENTSPRECHENDE KONSERVENNUMMER/BLUTGRUPPE GEFUNDEN", "", "", "", "", "", "", "", "", "", "", "", ""}));
    EXPECT_FALSE(shown("Cmd_ausgabe"));
    EXPECT_FALSE(shown("Cmd_retour"));
    EXPECT_TRUE(prompts().isEmpty());
    // A unit in stock but on no issue list: the refusal whole in the name row, where the unit stands
    // in the unit's frame, and no label of the panel moved or changed its size for them.
    db().execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U00002'"));
    // Pending layout work has to finish first, or the recorded positions would differ from the
    // later ones for reasons that have nothing to do with the scan.
    QApplication::processEvents();
    QMap<QLabel*, QRect> before;
    for (QLabel* l : c<QWidget>("Picture1")->findChildren<QLabel*>()) before[l] = l->geometry();
    // Returns the name and text of each label whose rectangle differs from the recorded one, so a
    // failed check prints which labels moved.
    const auto labelsMoved = [&] {
        QStringList moved;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (it.key()->geometry() != it.value()) moved << it.key()->objectName() + QLatin1Char('/') + it.key()->text();
        return moved;
    };
    scan(QStringLiteral("U00002"));
    QApplication::processEvents();
    EXPECT_EQ(lbl("L_NAME"), QStringLiteral("KEINE ENTSPRECHENDE KONSERVENNUMMER/BLUTGRUPPE GEFUNDEN"));
    EXPECT_EQ(lbl("L_Standing"), QStringLiteral("U00002 EK: Status ") + stockStat(QStringLiteral("U00002")));
    for (const char* whole : {"L_NAME", "L_Standing"}) {
        auto* l = c<QLabel>(whole);
        EXPECT_TRUE(l->wordWrap()) << whole;
        // The label must be at least as tall as its wrapped text needs at its present width.
        // Otherwise the end of the long refusal would be cut off.
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << whole;
    }
    EXPECT_TRUE(labelsMoved().isEmpty()) << labelsMoved().join(QLatin1Char(' ')).toStdString();
    // A stock row without status is a free unit, so the standing text changes from the status to
    // the wording for a free unit.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = NULL WHERE KNR = 'U00002' AND aktiv = -1"));
    scan(QStringLiteral("U00002"));
    QApplication::processEvents();
    EXPECT_EQ(lbl("L_Standing"), QStringLiteral("U00002 EK: frei, keinem Patienten bereitgestellt"));
    EXPECT_TRUE(labelsMoved().isEmpty()) << labelsMoved().join(QLatin1Char(' ')).toStdString();
    // The expiry is the stock row's, whatever the list's copy says.
    db().execute(QStringLiteral("UPDATE blutaust SET Abldatum = '2026.05.30' WHERE KNR = 'U00001'"));
    scan(QStringLiteral("U00001"));
    // Had the panel used the list's copy, the label would read 30.05.2026.
    EXPECT_EQ(lbl("L_Ablaufdatum"), QStringLiteral("20.04.2026"));

    // The preset number: every reset puts it in with the caret behind it, and the scan appends.
    settings::setText(QStringLiteral("KONSNR_VORGABE"), QStringLiteral("U"));
    issue_->reset_barcode();
    EXPECT_EQ(c<QLineEdit>("txt_knr")->text(), QStringLiteral("U"));
    EXPECT_EQ(c<QLineEdit>("txt_knr")->cursorPosition(), 1);
    scan(QStringLiteral("00001"), true);
    EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00001"));
}

// One scan with Enter is one lookup: the product question of a unit of another product comes once.
TEST_P(IssueBarcode, AnotherProductsNumberAsksOnceAndTakesItsProduct)
{
    prepared(QStringLiteral("T00001"), "TK", "100", "0001");
    openBc();
    // The question comes up inside the scan, so its answer has to be queued before it.
    platform::script::answer(platform::vbYes);
    scan(QStringLiteral("T00001"));
    // This is an ASSERT because the next line takes the first prompt. A second lookup for the same
    // Enter would show up here as a second question.
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("Es gibt eine Konserve mit dieser Konservennummer, jedoch einer anderen Produktart")));
    EXPECT_EQ(c<QComboBox>("Combo1")->currentText(), QStringLiteral("TK"));
    EXPECT_EQ(lbl("L_KNR"), QStringLiteral("T00001"));
    EXPECT_EQ(lbl("L_BLUTART"), QStringLiteral("TK"));
}

TEST_P(IssueBarcode, PatientChoiceOfAUnitPreparedForTwo)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    patient("300", "Gamma", "Gert");
    admission("300", "0001", "-", "S1");
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00001"), "EK", "300", "0001");
    openBc();
    QStringList seen;
    whenModal<frmKonsausPatienten>([&](frmKonsausPatienten& d) {
        DataGrid& g = *d.grPatienten();
        seen << d.windowTitle() << in<QGroupBox>(d, "frPatienten")->title() << g.caption();
        for (int r = 0; r < g.rowCount(); ++r) seen << g.row(r).cells.join(QLatin1Char('|'));
        // Rows count from zero, so row 1 is the second patient, 300. Choosing the first row would
        // not show whether the choice is used at all.
        userClickRow(g, 1);
        in<QPushButton>(d, "Command1")->click();
    });
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(seen, (QStringList{"Patienen für Konservenausgabe", "Auswahl Patienten: ", "Patienten", "100|0001|Alpha|Anna|01.01.1950",
                                 "300|0001|Gamma|Gert|01.01.1950"}));
    EXPECT_EQ(lbl("L_PNR"), QStringLiteral("300"));
    EXPECT_EQ(lbl("L_NAME"), QStringLiteral("Gamma"));
    EXPECT_EQ(gPickedPnr, QStringLiteral("300"));

    // Closed without its button: nothing picked, the lookup ends with the panel empty.
    whenModal<frmKonsausPatienten>([](frmKonsausPatienten& d) { d.close(); });
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(lbl("L_PNR"), QString());
    EXPECT_EQ(lbl("L_NAME"), QString());
    EXPECT_FALSE(shown("Cmd_ausgabe"));
    // The pick from the first scan was 300. It must be gone, or a dialog closed without a choice
    // would carry on with the earlier patient.
    EXPECT_TRUE(gPickedPnr.isEmpty());
}

TEST_P(IssueBarcode, AutologousQuestions)
{
    // The patient has two active autologous units and one archived, and the lookup asks once for
    // each active one. A third question would mean that the row with AKTIV = 0 was counted.
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("E00001"), "EB", "100", "0001", "RES");
    prepared(QStringLiteral("E00002"), "EB", "100", "0001", "RES");
    // An archived row of an autologous unit is no unit in the refrigerator: no question for it.
    prepared(QStringLiteral("E00003"), "EB", "100", "0001", "RES");
    db().execute(QStringLiteral("UPDATE blutban1 SET AKTIV = 0 WHERE KNR = 'E00003'"));
    openBc();
    const QString question = QStringLiteral("In Ihrem Kühlschrank befinden sich noch autologe Konserven für Patient(in) Alpha Anna. "
                                            "Wollen Sie dennoch eine nicht Autologe-Konserve ausgeben?");
    // No to the first of two: the panel empties without the second question.
    platform::script::answer(platform::vbNo);
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(prompts(), QStringList{question});
    EXPECT_EQ(lbl("L_KNR"), QString());
    EXPECT_FALSE(shown("Cmd_ausgabe"));
    // Yes to both: two questions, the unit shown.
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbYes);
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(prompts(), (QStringList{question, question}));
    EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00001"));
    EXPECT_TRUE(shown("Cmd_ausgabe"));
    // The autologous product itself chosen: nothing to ask (the unit is reserved only: not listed).
    platform::script::clearShown();
    c<QComboBox>("Combo1")->setCurrentText(QStringLiteral("EB"));
    scan(QStringLiteral("E00001"));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();

    // The autologous module, with -1 as with 1: No empties the panel.
    c<QComboBox>("Combo1")->setCurrentText(QStringLiteral("EK"));
    // With the autologous stock rows gone, the refrigerator question cannot come. The one prompt
    // expected below is then the module's.
    db().execute(QStringLiteral("DELETE FROM blutban1 WHERE bart = 'EB'"));
    settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), -1);
    // Stands in for the autologous module and reports units for patient 100 alone, so the answer
    // depends on the patient number the lookup passes on.
    lookupServices().EigenblutVorhanden4Patient = [](const QString& pnr, db::Database&) { return pnr == QLatin1String("100"); };
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    scan(QStringLiteral("U00001"));
    EXPECT_EQ(prompts(), QStringList{"Für den Patienten sind bereits Eigenblut - Konserven im Eigenblutmodul vorhanden !!!!\r\n"
                                     "wollen Sie wirklich Fremdblutkonserven ausgeben ?"});
    EXPECT_EQ(platform::script::shown().first().title, QString::fromUtf8(frmKonsAusgabe::kCaption));
    EXPECT_EQ(lbl("L_KNR"), QString());
    // A lookup that ends with No must not leave the screen marked as issuing.
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

// ---- the issue

TEST_P(IssueBarcode, IssueWithEmergencyMarkByTheSettingAndNoTaker)
{
    struct Case {
        int setting;
        bool ticked;
        const char* mark;
    };
    int n = 0;
    // The mark is written only when the setting is 1 and the box is ticked. In the first case the
    // box is ticked while it is hidden, and the mark must still be 0.
    for (const Case& k : {Case{0, true, "0"}, Case{1, false, "0"}, Case{1, true, "-1"}}) {
        // The trace shows n before it is raised, so trace 0 belongs to U00001 and trace 2 to
        // U00003.
        SCOPED_TRACE(n);
        const QString knr = QStringLiteral("U0000%1").arg(++n);
        settings::setInteger(QStringLiteral("KONSAUS_NOTFALL"), k.setting);
        prepared(knr, "EK", "100", "0001");
        // A list issue on this workstation named its taker before.
        gIssueTakenOverBy = QStringLiteral("SCHWESTER EVA");
        // The notes of the run before are dropped, so the check below sees exactly one note for
        // this unit.
        notes_.clear();
        openBc();
        scan(knr);
        EXPECT_EQ(shown("chk_NotfallausgabeBC"), k.setting == 1);
        // The list's box would mark nothing here: only the panel's is offered.
        EXPECT_FALSE(shown("chk_notfallausgabe"));
        c<QCheckBox>("chk_NotfallausgabeBC")->setChecked(k.ticked);
        click("Cmd_ausgabe");
        EXPECT_EQ(stockStat(knr), QStringLiteral("AUS"));
        // COALESCE keeps a NULL taker or mark from turning the whole joined text into NULL. The
        // empty part between the two bars proves that the stale name from above was not written.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo || '|' || COALESCE(UEBERNOMMEN, '') || '|' || COALESCE(NOTFALLAUSGABE, 0) "
                                          "FROM konsbew WHERE knr = ? AND aktiv = -1"),
                           {knr}),
                  QStringList{QStringLiteral("AUSGABE1210:15:00||") + QString::fromLatin1(k.mark)});
        EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = ?"), {knr}), 0);
        EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = ?"), {knr}), 0);
        EXPECT_EQ(notes_, QStringList{knr + QStringLiteral(" EK 100 0001")});
        EXPECT_TRUE(gIssueTakenOverBy.isEmpty());
        // The panel empty for the next unit.
        EXPECT_EQ(lbl("L_KNR"), QString());
        EXPECT_FALSE(shown("Cmd_ausgabe"));
        EXPECT_FALSE(c<QCheckBox>("chk_NotfallausgabeBC")->isChecked());
        // The button is usable again and the running mark is back at 0, so the next unit can be
        // issued without reopening the screen.
        EXPECT_TRUE(c<QPushButton>("Cmd_ausgabe")->isEnabled());
        EXPECT_EQ(issue_->mIssueRunning, 0);
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
        issue_.reset();
    }
}

TEST_P(IssueBarcode, RefusedIssuesWriteNothing)
{
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00005"), "EK", "200", "0001", "BEE");
    // Both units are checked after each refusal, so a booking that hit the other unit would show
    // as well. The two list rows must remain, and no movement may have an issue date.
    const auto unchanged = [&](const char* why) {
        EXPECT_EQ(stockStat(QStringLiteral("U00001")), QStringLiteral("BER")) << why;
        EXPECT_EQ(stockStat(QStringLiteral("U00005")), QStringLiteral("BEE")) << why;
        EXPECT_EQ(count(QStringLiteral("blutaust")), 2) << why;
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0) << why;
    };
    const QString caption = QString::fromUtf8(frmKonsAusgabe::kCaption);
    // The admission number as the panel holds it: four characters only.
    for (const char* auf : {"001", "00001", "", "0001 x"}) {
        openBc();
        scan(QStringLiteral("U00001"));
        // The label is overwritten after the lookup, because the issue takes the admission number
        // from the panel.
        c<QLabel>("L_AUFNAHME")->setText(QString::fromLatin1(auf));
        platform::script::clearShown();
        click("Cmd_ausgabe");
        EXPECT_EQ(prompts(), QStringList{"Hemora Aufnahme konnte nicht gelesen werden !! Bitte erneut mit Barcode bzw. Konservennummer "
                                         "versuchen"})
            << auf;
        // The refused unit stays on the panel, whereas a completed issue empties it.
        EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00001")) << auf;
        EXPECT_TRUE(c<QPushButton>("Cmd_ausgabe")->isEnabled());
        EXPECT_EQ(issue_->mIssueRunning, 0);
        unchanged(auf);
    }
    // An external house's ward with the association's findings: the delivery-note module.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    openBc();
    scan(QStringLiteral("U00005"));
    platform::script::clearShown();
    click("Cmd_ausgabe");
    EXPECT_EQ(prompts(), QStringList{"Die Ausgabe für EK U00005 muss mittels Lieferscheinmodul erfolgen, da es eine Konservenausgabe nach "
                                     "extern ist!!"});
    EXPECT_EQ(platform::script::shown().first().title, caption);
    EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00005"));
    unchanged("external");
    // The daily job not run today, by either check: the message, and the screen closes.
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 1);
    // The tests' day is 31.03.2026, so a stamp of 30.03.2026 means the job has not run today.
    row("heute", {"intheute", "datum", "lfdnr"}, {"1", "30.03.2026", 1});
    for (int lindgau : {1, 0}) {
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), lindgau);
        // The refusal starts the daily job, which stamps the day: not run yet again.
        db().execute(QStringLiteral("UPDATE heute SET datum = '30.03.2026'"));
        openBc();
        scan(QStringLiteral("U00001"));
        platform::script::clearShown();
        click("Cmd_ausgabe");
        EXPECT_EQ(prompts(), QStringList{"Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                         "Konserven können deswegen nicht ausgegeben werden !!"})
            << lindgau;
        EXPECT_EQ(platform::script::shown().first().title, caption);
        // This refusal closes the screen, unlike the two above, so each round opens a new one.
        EXPECT_TRUE(issue_->isHidden()) << lindgau;
        unchanged("daily");
    }
}

// The mislabelled tube: the A unit crossmatched "JA" from her mistyped "A +", her stored group
// corrected to "0 +" since; and a fitting unit whose crossmatch lapsed on 27.03. The panel shows
// the stored group and the booking refuses both, writing nothing.
TEST_P(IssueBarcode, TheGateRefusesAWrongGroupAndALapsedCrossmatch)
{
    db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EK'"));
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    // The last argument gives the unit the group "0 +", which fits the corrected patient. Only the
    // lapsed date is then left as a reason to refuse it.
    prepared(QStringLiteral("U00002"), "EK", "100", "0001", "BER", QStringLiteral("0 +"));
    // The expiry is held in two columns, one day first and one year first, and both are changed
    // together. The refusal text shows the day-first form.
    db().execute(QStringLiteral("UPDATE konsbew SET aladatum = '27.03.2026', aladat = '2026.03.27' WHERE knr = 'U00002'"));
    // The group is corrected after both units were prepared, so the crossmatch rows of U00001
    // still say "JA" for a group that no longer applies.
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = '100'"));
    const struct {
        const char* knr;
        const char* refusal;
    } cases[] = {
        {"U00001", "Die Konserve U00001 EK (A +) passt nicht zur Blutgruppe 0 + des Patienten 100 und wurde nicht ausgegeben."},
        {"U00002", "Die Kreuzprobe der Konserve U00002 EK für den Patienten 100 (Aufnahme 0001) ist seit 27.03.2026 abgelaufen, "
                   "bitte erneut kreuzen."},
    };
    // The loop variable c hides the fixture's c<T>() lookup inside this body, so the controls are
    // reached through lbl and click.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr);
        openBc();
        scan(knr);
        EXPECT_EQ(lbl("L_PATIENTENBLUTGRUPPE"), QStringLiteral("0 +"));
        platform::script::clearShown();
        click("Cmd_ausgabe");
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.refusal)});
        EXPECT_EQ(stockStat(knr), QStringLiteral("BER"));
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = ? AND (ausdat IS NOT NULL OR vonwo IS NOT NULL)"), {knr}), 0);
        // The assignment to the patient survives the refusal, so the unit can be issued once the
        // cause is settled.
        EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = ?"), {knr}), 1);
        EXPECT_TRUE(notes_.isEmpty());
        EXPECT_EQ(issue_->mIssueRunning, 0);
        issue_.reset();
    }
}

// After the lookup another workstation issued the unit: the booking reads it again under its lock
// and refuses it; nothing is written and the list is rebuilt.
TEST_P(IssueBarcode, AUnitIssuedElsewhereAfterTheLookupIsRefused)
{
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    openBc();
    scan(QStringLiteral("U00001"));
    // The change goes through a second connection, so the screen knows nothing of it. The
    // connection is closed before the click and can hold nothing that the booking waits for.
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'U00001'"));
    other.close();
    // The refusal goes through ErrDesk, which needs a choice. With it scripted beforehand, the
    // click returns without anybody answering.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    click("Cmd_ausgabe");
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("ausdat IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("vonwo LIKE 'AUSGABE%'")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U00001'")), 1);
    EXPECT_TRUE(notes_.isEmpty());
    // Here the panel is emptied, since what it showed no longer matches the stock.
    EXPECT_EQ(lbl("L_KNR"), QString());
    EXPECT_EQ(issue_->mIssueRunning, 0);
}

TEST_P(IssueBarcode, ClosingIsRefusedWhileTheIssueRuns)
{
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    openBc();
    scan(QStringLiteral("U00001"));
    // Starts as true, so the test also fails if the note is never printed and the closing is never
    // tried.
    bool closed = true;
    // The accompanying note is printed while the issue is still running, which makes this hook the
    // place to try closing from inside it.
    Module9::statusServices().konsbegleitschein_bar = [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                          short, db::Database&) { closed = issue_->Form_Unload(); };
    click("Cmd_ausgabe");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(prompts().first().startsWith(QStringLiteral("Fenster kann nicht geschlossen werden,")));
    // The refused closing must not disturb the issue around it, which still completes. Once it has
    // ended, the same call succeeds.
    EXPECT_EQ(stockStat(QStringLiteral("U00001")), QStringLiteral("AUS"));
    EXPECT_TRUE(issue_->Form_Unload());
}

TEST_P(IssueBarcode, SerumFreezingOffersTheIssuedPatientAndReturnsToThePanel)
{
    settings::setInteger(QStringLiteral("PAT_S_FRIEREN"), 1);
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    request("100", "EK", 1, 0, -1);
    openBc();
    scan(QStringLiteral("U00001"));
    click("Cmd_ausgabe");
    auto* list1 = c<QListWidget>("List1");
    // This is an ASSERT because item(0) would be null for an empty list. The entry joins patient,
    // admission and names with tabs.
    ASSERT_EQ(list1->count(), 1);
    EXPECT_EQ(list1->item(0)->text(), QStringLiteral("100\t0001\tAlpha\tAnna"));
    EXPECT_FALSE(c<QFrame>("PictFrieren")->isHidden());
    EXPECT_TRUE(c<QFrame>("Picture1")->isHidden());
    EXPECT_EQ(c<QLabel>("Lknr")->text(), QStringLiteral("U00001"));
    c<QLineEdit>("TxtRack")->setText(QStringLiteral("R1"));
    c<QLineEdit>("TxtRPos")->setText(QStringLiteral("4"));
    click("Command4");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT racknr || '|' || rackpos FROM Patkr_a WHERE pnr = '100'")), QStringList{"R1|4"});
    EXPECT_FALSE(c<QFrame>("Picture1")->isHidden());
    // Storing the rack position leads back to the barcode panel and not to Frame1, which stays
    // hidden in this mode.
    EXPECT_TRUE(c<QFrame>("Frame1")->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), c<QWidget>("txt_knr"));
}

// ---- the take-back

TEST_P(IssueBarcode, TakeBackAtOnceWithoutConfirmationAndItsReturnStatus)
{
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00005"), "EK", "200", "0001", "BEE");
    openBc();
    for (const char* knr : {"U00001", "U00005"}) {
        scan(QString::fromLatin1(knr));
        click("Cmd_retour");
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
        EXPECT_EQ(lbl("L_KNR"), QString()) << knr;
    }
    EXPECT_EQ(tables(QStringLiteral("U00001")), (QStringList{"|", "blutaust=0", "konszu=", "retour=100/0001"}));
    // The log holds the status each unit had before the take-back. The stock row itself is already
    // empty by then, as the "|" above shows.
    EXPECT_EQ(returnStatus(), (QStringList{"U00001|BER", "U00005|BEE"}));
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_P(IssueBarcode, ConfirmationDialogCases)
{
    settings::setInteger(QStringLiteral("RETOURNAHME_CHECK"), 1);
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    openBc();
    struct Case {
        const char *reason, *password, *button;
    };
    // The first two cases back out, by Command1 and by closing the window. The other three press
    // Command2 without a reason, without a password and with a wrong one. All five must end alike,
    // with nothing changed.
    for (const Case& k : {Case{"Notfall", "geheim", "Command1"}, Case{"Notfall", "geheim", ""}, Case{"", "geheim", "Command2"},
                          Case{"Notfall", "", "Command2"}, Case{"Notfall", "falsch", "Command2"}}) {
        SCOPED_TRACE(std::string(k.reason) + "/" + k.password + "/" + k.button);
        scan(QStringLiteral("U00001"));
        QStringList seen;
        confirm(QString::fromUtf8(k.reason), QString::fromLatin1(k.password), k.button, &seen);
        click("Cmd_retour");
        EXPECT_EQ(seen, (QStringList{"Achtung Konserven Retournahme", "U00001", "EK", "Alpha", "2"}));
        // L_RETOUR carries the outcome of the dialog to the take-back: "0" stops it.
        EXPECT_EQ(lbl("L_RETOUR"), QStringLiteral("0"));
        EXPECT_EQ(tables(QStringLiteral("U00001")), (QStringList{"BER|100", "blutaust=1", "konszu=100", "retour="}));
        EXPECT_EQ(lbl("L_KNR"), QStringLiteral("U00001"));
        EXPECT_FALSE(QFile::exists(logPath()));
    }
    // A typed reason and the user's password: taken back, logged without the password.
    confirm(QStringLiteral("Patient verlegt"), QStringLiteral("geheim"), "Command2");
    click("Cmd_retour");
    EXPECT_EQ(tables(QStringLiteral("U00001")), (QStringList{"|", "blutaust=0", "konszu=", "retour=100/0001"}));
    EXPECT_EQ(logText(), QStringLiteral("2026.03.31  10:15:00\r\nU00001 EK Alpha Patient verlegt\r\n"));
    EXPECT_FALSE(logText().contains(QStringLiteral("geheim")));
    EXPECT_EQ(lbl("L_KNR"), QString());
}

// While the dialog is open the issue screen takes no input, and whatever the panel holds when it
// closes, the take-back acts on the unit the dialog showed.
TEST_P(IssueBarcode, TheTakeBackActsOnTheUnitTheDialogShowed)
{
    settings::setInteger(QStringLiteral("RETOURNAHME_CHECK"), 1);
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00002"), "EK", "100", "0001");
    openBc();
    scan(QStringLiteral("U00001"));
    // Starts as false, so a dialog that never opens fails the test too.
    bool blocked = false;
    whenModal<Frm_Att_Kons_Retour>([&](Frm_Att_Kons_Retour& d) {
        blocked = QApplication::activeModalWidget() == &d && d.isModal() && QGuiApplication::modalWindow() == d.windowHandle();
        // U00002 is prepared for the same patient and could be taken back just as well. Reading
        // the panel again after the dialog would therefore return the wrong unit without any
        // error.
        c<QLabel>("L_KNR")->setText(QStringLiteral("U00002"));
        // Picks the second reason offered, whose text the log line below must carry.
        in<QComboBox>(d, "Combo1")->setCurrentIndex(1);
        QTest::keyClicks(in<QLineEdit>(d, "Text1"), QStringLiteral("geheim"));
        in<QPushButton>(d, "Command2")->click();
    });
    click("Cmd_retour");
    EXPECT_TRUE(blocked);
    EXPECT_EQ(tables(QStringLiteral("U00001")).last(), QStringLiteral("retour=100/0001"));
    EXPECT_EQ(tables(QStringLiteral("U00002")), (QStringList{"BER|100", "blutaust=1", "konszu=100", "retour="}));
    EXPECT_EQ(logText(), QStringLiteral("2026.03.31  10:15:00\r\nU00001 EK Alpha Retournahme da nicht benötigt\r\n"));
}

TEST_P(IssueBarcode, TakeBackAdmissionFallbacksAndEmptyCaptions)
{
    // The patient gets a second admission that neither unit uses, so 0002 in a return can only
    // come from the highest-admission fallback.
    admission("100", "0002", "-", "S1");
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00002"), "EK", "100", "0001");
    db().execute(QStringLiteral("UPDATE kr_anal SET KR_OK = 'NEIN' WHERE knr = 'U00002'"));
    openBc();
    // The list row without admission: a compatible crossmatch names it; with only an incompatible
    // one, the patient's highest admission.
    for (const char* knr : {"U00001", "U00002"}) {
        // U00001 has a crossmatch marked "JA", which names 0001. The one of U00002 is "NEIN" and
        // is passed over, which leaves 0002.
        db().execute(QStringLiteral("UPDATE blutaust SET Aufnahme = NULL WHERE KNR = ?"), {QString::fromLatin1(knr)});
        scan(QString::fromLatin1(knr));
        EXPECT_EQ(lbl("L_AUFNAHME"), QString());
        issue_->Cmd_retour_Click();
    }
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || aufnahme FROM retour ORDER BY knr")), (QStringList{"U00001|0001", "U00002|0002"}));
    // Nothing on the panel: nothing taken back, nothing written.
    const int returns = count(QStringLiteral("retour"));
    // The label is set as if the take-back had been confirmed. What stops it is then the empty
    // panel and not a missing consent.
    c<QLabel>("L_RETOUR")->setText(QStringLiteral("1"));
    issue_->retour_on_barcode();
    EXPECT_EQ(count(QStringLiteral("retour")), returns);
}

// ---- the unit's journey

TEST_P(IssueBarcode, JourneyOfAnIssuedAndATakenBackUnit)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    settings::setInteger(QStringLiteral("KONSAUS_NOTFALL"), 1);
    settings::setInteger(QStringLiteral("RETOURNAHME_CHECK"), 1);
    patient("300", "Gamma", "Gert");
    admission("300", "0001", "-", "S1");
    prepared(QStringLiteral("U00001"), "EK", "100", "0001");
    prepared(QStringLiteral("U00007"), "EK", "100", "0001");
    prepared(QStringLiteral("U00007"), "EK", "300", "0001");
    request("100", "EK", 2, 0, -1);
    request("300", "EK", 1, 0, -1);
    openBc();
    // One list row stands for U00001 and two for U00007, one for each of its patients. The issue
    // below removes one and leaves two.
    EXPECT_EQ(count(QStringLiteral("blutaust")), 3);

    // U00001, prepared for one patient: issued as an emergency.
    scan(QStringLiteral("U00001"));
    c<QCheckBox>("chk_NotfallausgabeBC")->setChecked(true);
    click("Cmd_ausgabe");
    EXPECT_EQ(tables(QStringLiteral("U00001")), (QStringList{"AUS|100", "blutaust=0", "konszu=", "retour="}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo || '|' || COALESCE(UEBERNOMMEN, '') || '|' || NOTFALLAUSGABE || '|' || ausdatum "
                                      "FROM konsbew WHERE knr = 'U00001' AND aktiv = -1")),
              QStringList{"AUSGABE1210:15:00||-1|31.03.2026"});
    EXPECT_EQ(notes_, QStringList{"U00001 EK 100 0001"});
    EXPECT_EQ(count(QStringLiteral("blutaust")), 2);

    // U00007, prepared for two: the second patient chosen, then taken back through the confirmation.
    whenModal<frmKonsausPatienten>([](frmKonsausPatienten& d) {
        userClickRow(*d.grPatienten(), 1);
        in<QPushButton>(d, "Command1")->click();
    });
    scan(QStringLiteral("U00007"));
    EXPECT_EQ(lbl("L_PNR"), QStringLiteral("300"));
    confirm(QStringLiteral("Notfall"), QStringLiteral("geheim"), "Command2");
    click("Cmd_retour");
    // Taken back from 300 alone: 100 still holds it.
    EXPECT_EQ(tables(QStringLiteral("U00007")), (QStringList{"BER|100", "blutaust=1", "konszu=100", "retour=300/0001"}));
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U00007' AND pnr = '300' AND aktiv = -1")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U00007' AND pnr = '100' AND aktiv = -1")), 1);
    // Only the unit taken back appears in this list. The issue of U00001 adds no return entry.
    EXPECT_EQ(returnStatus(), QStringList{"U00007|BER"});
    EXPECT_EQ(logText(), QStringLiteral("2026.03.31  10:15:00\r\nU00007 EK Gamma Notfall\r\n"));
    EXPECT_EQ(lbl("L_KNR"), QString());

    // Closing: the sweep finds nothing to repair.
    const int movements = count(QStringLiteral("konsbew"));
    EXPECT_TRUE(issue_->Form_Unload());
    EXPECT_EQ(count(QStringLiteral("konsbew")), movements);
}

// The TEST_P bodies run only for a suite that has been instantiated with parameters, so this line
// is needed for the tests above to run.
HEMORA_DB_TEST_SUITE(IssueBarcode);

}  // namespace
}  // namespace hemora::test
