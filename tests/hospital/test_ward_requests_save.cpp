// The ward request workbench's saving into the answer tables, the admission from a request, the
// service picker and the assigned requests.
#include "WardRequestsFixture.h"

namespace hemora::test {
namespace {

// Drives the ward request workbench through the fixture's helpers and checks what its actions
// leave behind in the PCS answer tables, the local tables, the admission screen, the SQL trace and
// the error protocol. A typical test seeds cases, patients, requests and positions, opens the
// workbench, opens a request by its overview row and then presses a button or calls its handler.
// Seeding comes before opening, because the view works on records it has already read; tests that
// change tables afterwards do so to create a mismatch. Questions, error dialogs and modal windows
// block their caller, so their answers are queued or installed as callbacks before the action. The
// derived struct adds nothing of its own and gives these parameterised tests a separate suite
// name.
struct WardRequestsSave : WardRequests {};

// ---- saving

TEST_P(WardRequestsSave, RejectingARequest)
{
    // Seeds case 4711 with request 1 and two waiting positions: 1 is EK with count 2, 2 is BGR
    // with count 1. Many expected rows below rest on these numbers.
    standardRequest();
    // Case 4800 gets a request but no position; it becomes overview row 1 and serves the second
    // half of the test.
    pcsCase(4800, QStringLiteral("B1"));
    patient(QStringLiteral("B1"), QStringLiteral("Ohne"));
    request(QStringLiteral("4800"), 1);
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // The added service becomes the third record, index 2, and joins BGR in the second grid, hence
    // two rows there.
    w.HinzufuegenLeistung(QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), 1);
    EXPECT_EQ(grid("gridAnforderungen_1").rowCount(), 2);

    // Cancel comes first to show that nothing is touched before the question is confirmed: no head
    // is written and the first record stays "WA".
    platform::script::answer(platform::vbCancel);
    press("pbAbweisen");
    EXPECT_EQ(prompts(), QStringList{"Wollen Sie diese Anforderung als ABGEWIESEN kennzeichnen?"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKCancel);
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
    EXPECT_EQ(w.recLeist().at(0).ch_status, "WA");

    platform::script::answer(platform::vbOK);
    press("pbAbweisen");
    // The head of a rejected request carries "ZU" and erledigt 0. The rejection shows in the
    // positions: mode 0, erledigt -1 and count 0 in place of the requested 2 and 1. The client
    // number is NULL because none is set here.
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_lfdnr, ch_status, pcs_mand, erledigt, erledigt_am FROM order_main")),
              QStringList{"medi_zahl=4711;in_lfdnr=1;ch_status=ZU;pcs_mand=NULL;erledigt=0;erledigt_am=NULL"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_code, kml_anz, erledigt, erstellt_am FROM order_leist "
                                     "ORDER BY in_lfdnrleist")),
              (QStringList{"in_lfdnrleist=1;in_mode=0;kml_code=EK;kml_anz=0;erledigt=-1;erstellt_am=NULL",
                           "in_lfdnrleist=2;in_mode=0;kml_code=BGR;kml_anz=0;erledigt=-1;erstellt_am=NULL"}));
    // The added position is dropped: out of its grid, not written, its record numbered -1.
    EXPECT_EQ(grid("gridAnforderungen_1").rowCount(), 1);
    EXPECT_EQ(w.recLeist().at(2).in_lfdnrleist, -1);
    EXPECT_EQ(wb<QTabWidget>("tabAnforderungen")->currentIndex(), 1);

    // A request without positions is answered "OK".
    press("pbDetailAbbrechen");
    openRequest(1);
    platform::script::answer(platform::vbOK);
    press("pbAbweisen");
    // The date is 15 March 2024 in month.day.year order, the text form the answer tables use;
    // erledigt_am stayed NULL for the rejected request with positions and is filled here.
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status, erledigt_am FROM order_main WHERE medi_zahl = 4800")),
              QStringList{"ch_status=OK;erledigt_am=03.15.2024"});
    EXPECT_FALSE(ept().contains("frmAnforderungen")) << ept().toStdString();
}

TEST_P(WardRequestsSave, AssigningWritesTheAnswerRows)
{
    standardRequest();
    // Position 5 is already "OK" and leaves a gap after 2. Added positions must therefore continue
    // at 6 and 7, from the highest number, and not at 4, from the number of records.
    position(4711, 1, 5, QStringLiteral("EK"), 3, QStringLiteral("OK"), QStringLiteral("schon"));
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    // With client number 0 in use, pcs_mand is written as 0 instead of being left NULL; 0 is a
    // real client number here, different from an empty setting.
    setSetting(QStringLiteral("PCS_MANDANT"), QStringLiteral("0"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // The grid shows other values for the "OK" position: it is left alone.
    DataGrid& products = grid("gridAnforderungen_0");
    // Row 1 of the products grid is the finished position 5. Its 9 must not reach the table, where
    // the stored count 3 is expected, while the 4 typed into row 0 replaces the requested 2.
    products.setCell(1, QStringLiteral("in_kmlanz"), QStringLiteral("9"));
    products.setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("4"));
    w.HinzufuegenLeistung(QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), 1);
    w.HinzufuegenLeistung(QStringLiteral("AKST"), QString(), 1);
    // Removed just before the action, so that the first trace line belongs to this save and the
    // labels can be compared from index 0.
    QFile::remove(traceFile());
    w.pbZuteilen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_lfdnr, ch_status, pcs_mand, erledigt FROM order_main")),
              QStringList{"medi_zahl=4711;in_lfdnr=1;ch_status=ZU;pcs_mand=0;erledigt=0"});
    // An assigned position is written with mode 1 and erledigt 0, the finished one with mode 2 and
    // erledigt 1. Both kinds carry the creation date, unlike the rejected and waiting positions in
    // the other tests.
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, kml_vzeit, kml_bzeit, befund, "
                                     "pcs_mand, erledigt, erstellt_am FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{
                  "in_lfdnrleist=1;in_mode=1;kml_code=EK;kml_anz=4;kml_datum=03.15.2024;kml_vzeit=1422;kml_bzeit=1422;befund=;pcs_mand=0;erledigt=0;erstellt_am=03.15.2024",
                  "in_lfdnrleist=2;in_mode=1;kml_code=BGR;kml_anz=1;kml_datum=03.15.2024;kml_vzeit=1422;kml_bzeit=1422;befund=;pcs_mand=0;erledigt=0;erstellt_am=03.15.2024",
                  "in_lfdnrleist=5;in_mode=2;kml_code=EK;kml_anz=3;kml_datum=03.15.2024;kml_vzeit=1422;kml_bzeit=1422;befund=;pcs_mand=0;erledigt=1;erstellt_am=03.15.2024",
                  "in_lfdnrleist=6;in_mode=1;kml_code=AGTD;kml_anz=1;kml_datum=03.15.2024;kml_vzeit=1422;kml_bzeit=1422;befund=;pcs_mand=0;erledigt=0;erstellt_am=03.15.2024",
                  "in_lfdnrleist=7;in_mode=1;kml_code=AKST;kml_anz=1;kml_datum=03.15.2024;kml_vzeit=1422;kml_bzeit=1422;befund=;pcs_mand=0;erledigt=0;erstellt_am=03.15.2024"}));
    EXPECT_EQ(w.recLeist().at(2).ch_info, "schon");
    // The trace in the order built: check, head check, head, per position its check and writer.
    const QString trace = fileText(traceFile());
    QStringList labels;
    // Trace lines end in CR LF and read "label -- statement"; the part before the first separator
    // names the routine that built the statement.
    for (const QString& l : trace.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) labels << l.section(QStringLiteral(" -- "), 0, 0);
    EXPECT_EQ(labels.mid(0, 4), (QStringList{"PruefeFallzahl", "PruefeorderExistenz", "Insertorder", "PruefeorderLeistExistenz"}));
    EXPECT_TRUE(trace.contains("INSERT INTO order_main (medi_zahl, in_lfdnr, ch_status, pcs_mand, erledigt) VALUES (4711, 1, 'ZU', 0, 0)"));

    // Saved again: the rows are found and updated; Updateorder traces update then check, and skips an identical head.
    QFile::remove(traceFile());
    // The count must stay 5: a second save that failed to find its own rows would insert them
    // again and double the answer.
    w.pbSichern_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT count(*) FROM order_leist")), QStringList{"count(*)=5"});
    const QString again = fileText(traceFile());
    const int update = again.indexOf("UPDATE order_main"), check = again.indexOf("SELECT * FROM order_main WHERE medi_zahl = 4711 AND ch_status");
    // indexOf gives -1 for text that is absent, so this condition demands both statements as well
    // as their order.
    EXPECT_TRUE(update >= 0 && check > update);
    EXPECT_FALSE(again.contains("geheim"));
}

TEST_P(WardRequestsSave, ACountThatIsNoNumberLeavesItsRecordAndTheSaveGoesOn)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    grid("gridAnforderungen_0").setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("x"));
    // The valid change sits behind the broken one on purpose: only if the save continues past the
    // failed position does the 3 reach its record and the table.
    grid("gridAnforderungen_1").setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("3"));
    // Queues one answer for the error dialog. With choice 1 the handler carries on, as the two
    // written rows below show.
    ErrDesk::instance().scriptChoices({1});
    w.pbZuteilen_Click();
    EXPECT_TRUE(ept().contains("pbZuteilen_Click"));
    // The text "x" cannot be converted, so the record keeps the count it was read with, and that 2
    // is what gets written.
    EXPECT_EQ(w.recLeist().at(0).in_kmlanz, 2);
    EXPECT_EQ(w.recLeist().at(1).in_kmlanz, 3);
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT kml_anz FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"kml_anz=2", "kml_anz=3"}));
}

TEST_P(WardRequestsSave, AlwaysOkAndSavingWithAWaitingPosition)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // "Daten sichern" with a waiting position leaves the head as it was.
    w.pbSichern_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status FROM order_main")), QStringList{"ch_status=WA"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_mode, erledigt FROM order_leist")),
              (QStringList{"in_mode=0;erledigt=-1", "in_mode=0;erledigt=-1"}));
    // With PCS_ALWAYS_OK 1 assigning completes everything.
    setSetting(QStringLiteral("PCS_ALWAYS_OK"), 1);
    // The same assigning that elsewhere gives head "ZU" and mode 1 now gives "OK" and mode 2. The
    // rows of the save before are updated, so there is still one head and two positions.
    w.pbZuteilen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status, erledigt FROM order_main")), QStringList{"ch_status=OK;erledigt=0"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_mode, erledigt FROM order_leist")), (QStringList{"in_mode=2;erledigt=1", "in_mode=2;erledigt=1"}));
    ASSERT_EQ(w.RecAnforderung().size(), 1);
    EXPECT_EQ(w.RecAnforderung().at(0).ch_status, "OK");
}

TEST_P(WardRequestsSave, ARequestMovedToASuccessorCase)
{
    standardRequest(4711, QStringLiteral("A0000001"));
    // The successor has two active cases; the one the server returns last does not hold the request.
    pcsCase(9000, QStringLiteral("B0000002"));
    pcsCase(9001, QStringLiteral("B0000002"));
    // The history text is what leads from the old patient number to the new one; the successor's
    // cases 9000 and 9001 are then candidates for the request.
    history(QStringLiteral("A0000001"), QStringLiteral("moved to B0000002"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // The request leaves ordmain under its old case number after it was read, for case 9000.
    pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
    // Same running number, and the same date and time as the seeded request since none is given.
    // That agreement identifies it as the moved request; the next test changes both and gets no
    // match.
    request(QStringLiteral("9000"), 1);
    // An answer head already written under the old number is found there.
    pcs("order_main", {"medi_zahl", "in_lfdnr", "ch_status", "erledigt"}, {4711, 1, QStringLiteral("WA"), 0});
    w.pbZuteilen_Click();
    ASSERT_EQ(w.RecAnforderung().size(), 1);
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "9000");
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, ch_status FROM order_main")), QStringList{"medi_zahl=9000;ch_status=ZU"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_lfdnrleist FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"medi_zahl=9000;in_lfdnrleist=1", "medi_zahl=9000;in_lfdnrleist=2"}));
    // A second save in the same view still finds its positions.
    EXPECT_EQ(w.recLeist().at(0).medi_zahl, "9000");
    grid("gridAnforderungen_0").setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("5"));
    // Completing sets head "OK" and mode 2. The changed count 5 arrives in the existing row of
    // position 1, and position 2 keeps its 1.
    w.pbErledigen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, ch_status FROM order_main")), QStringList{"medi_zahl=9000;ch_status=OK"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_mode, kml_anz FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"medi_zahl=9000;in_mode=2;kml_anz=5", "medi_zahl=9000;in_mode=2;kml_anz=1"}));
}

// A successor whose cases do not hold the request gets nothing: the answer stays under the old
// number and the user is told. A case check that failed writes nothing of the request.
TEST_P(WardRequestsSave, NoSuccessorCaseHoldingTheRequestAndAFailedCaseCheck)
{
    standardRequest(4711, QStringLiteral("A0000001"));
    pcsCase(9000, QStringLiteral("B0000002"));
    history(QStringLiteral("A0000001"), QStringLiteral("moved to B0000002"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
    // The successor's case has a request 1 of its own (running numbers count per case): another
    // date and time, so another request.
    request(QStringLiteral("9000"), 1, {{"da_orderdate", "02.01.2024"}, {"in_ordertime", 900}});
    // Drops prompts shown while the workbench was opened, so the text searched below comes from
    // this save.
    platform::script::clearShown();
    w.pbZuteilen_Click();
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4711");
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl FROM order_leist")), (QStringList{"medi_zahl=4711", "medi_zahl=4711"}));
    EXPECT_TRUE(platform::script::shownPrompts().join('\n').contains(
        "Kein Folgefall des Patienten B0000002 enthält die Anforderung 1 eindeutig.\r\nDie Antwort wird unter der Fallzahl 4711 gespeichert."))
        << platform::script::shownPrompts().join('\n').toStdString();

    // Emptied so that a row found after the second save could only come from that save. The head
    // table needs no clearing: without a successor the first save inserts no head.
    pcsDb().execute(QStringLiteral("DELETE FROM order_leist"));
    // With ordmain gone the case check itself fails, which must differ from a check that finds
    // nothing: finding nothing saves under the old number, failing writes neither head nor
    // positions.
    hemora::test::pastTheLayer(pcsDb(), QStringLiteral("DROP TABLE ordmain"));
    ErrDesk::instance().scriptChoices({1, 1, 1, 1, 1, 1});
    w.pbZuteilen_Click();
    EXPECT_TRUE(ept().contains("PruefeFallzahl"));
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_leist")).isEmpty());
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
}

TEST_P(WardRequestsSave, NoSuccessorAndAnUnsafeHistoryTable)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
    // No successor: the head is updated under the old number, without an insert.
    w.pbZuteilen_Click();
    // The update finds no head to change and none is inserted, so order_main stays empty although
    // both positions are stored.
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl FROM order_leist")), (QStringList{"medi_zahl=4711", "medi_zahl=4711"}));
    // A history table setting that is no plain name is refused through the error handler.
    setSetting(QStringLiteral("HIST_MAIN_PCS"), QStringLiteral("x;y"));
    ErrDesk::instance().scriptChoices({1});
    w.pbZuteilen_Click();
    EXPECT_TRUE(ept().contains("HIST_MAIN_PCS ist kein Tabellenname: x;y"));
    // The refused setting must not cost the user the open request: it is still loaded, under its
    // old number.
    ASSERT_EQ(w.RecAnforderung().size(), 1);
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4711");
}

// ---- admission

TEST_P(WardRequestsSave, FurtherAdmissionFromARequest)
{
    pcsCase(4711, QStringLiteral("A0000001"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Muster"), {{"p_gebdat", QStringLiteral("01.02.1960")}});
    request(QStringLiteral("4711"), 1);
    // Two EK positions, a code with blanks and in lower case, and a BGR with count 0 make up a
    // mixed request. The unit field below expects "2", the count of the first EK position, not the
    // sum 7 or the later 5.
    position(4711, 1, 1, QStringLiteral("EK"), 2);
    position(4711, 1, 2, QStringLiteral("EK"), 5);
    position(4711, 1, 3, QStringLiteral(" bgr "), 1);
    position(4711, 1, 4, QStringLiteral("AGTD"), 1);
    position(4711, 1, 5, QStringLiteral("BGR"), 0);
    // The local patient P1 carries the hospital number of the case, so the admission finds its
    // patient without asking.
    master(QStringLiteral("P1"), QStringLiteral("A0000001"), QVariant());
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    ASSERT_EQ(grid("gridPatient").rowCount(), 1);
    // The service log is a file that outlives the action; it is removed so that the count below
    // covers this admission alone.
    QFile::remove(Mod_Write_and_Check_Leistung::serviceLogPath());
    w.pbNeuaufnahme_Click();
    // The window is released with a deferred delete, which Qt carries out on returning to the
    // event loop. Sending these events here finishes it at once; the reference w must not be used
    // from this line on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workbench(), nullptr);
    S& s = *screen();
    EXPECT_TRUE(s.isButtonEnabled(S::Button::pbAnforderungen));
    EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "P1");
    EXPECT_EQ(s.boxState(S::Box::ChBgrBest), 1);
    EXPECT_EQ(s.boxState(S::Box::C_AK_scr), 1);
    EXPECT_EQ(s.boxState(S::Box::CdirCoombs), 1);
    EXPECT_EQ(s.listText(S::List::ComboBart).trimmed(), "EK");
    EXPECT_EQ(s.fieldText(S::Field::TKonsanzahl), "2");
    EXPECT_EQ(s.fieldText(S::Field::Arzt_0), "");
    EXPECT_EQ(s.listText(S::List::ComboStat), "ST1");
    // Starting the admission also answers the request: its head is in the answer table as "ZU".
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status FROM order_main")), QStringList{"ch_status=ZU"});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patend"))->toInt(), 0);
    // Two EK positions still give a single log line, and its count of 0 agrees with the empty
    // patend table: the admission is prepared, nothing is stored yet.
    EXPECT_EQ(fileText(Mod_Write_and_Check_Leistung::serviceLogPath()).count("insert patend - Anzahl = 0"), 1);
}

// Local patients of the case patient's name and birth date: the one carrying the case's hospital
// number is admitted; when none does, nothing starts and the user chooses. A single namesake with
// another number is another person: no question offers him the case's number, nothing starts.
TEST_P(WardRequestsSave, AFurtherAdmissionTakesThePatientOfTheCasesHospitalNumber)
{
    setSetting(QStringLiteral("PATEIN_SHOWALLPAT"), 1);  // both rows stay listed
    // lic1 and lic2 are the hospital numbers given to the local patients P1 and P2; a null lic2
    // means there is no P2. Both have the same name and birth date as the case patient, so the
    // number alone can tell them apart.
    struct Case {
        const char* name;
        const char* lic1;
        const char* lic2;
        const char* admitted;  // "" when nothing starts
        int answer;            // to every question of the look-up
    } cases[] = {{"no row carries it", "B0000009", "C0000003", "", platform::vbNo},
                 {"one namesake with another number", "Z9999999", nullptr, "", platform::vbYes},
                 {"second row carries it", "B0000009", "A0000001", "P2", platform::vbNo}};
    // Incremented before use, so the three passes run with cases 4711, 4712 and 4713.
    int fall = 4710;
    for (const Case& c : cases) {
        ++fall;
        const QString id = QStringLiteral("A0000001");
        // The passes share one database. Patients, cases and requests of the previous pass are
        // removed so that overview row 0 is always the request of the current one.
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        pcsDb().execute(QStringLiteral("DELETE FROM ka_fall"));
        pcsDb().execute(QStringLiteral("DELETE FROM pat_dat"));
        pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
        pcsDb().execute(QStringLiteral("DELETE FROM ordleist"));
        pcsCase(fall, id);
        patient(id, QStringLiteral("Muster"));
        request(QString::number(fall), 1);
        position(fall, 1, 1, QStringLiteral("EK"), 1);
        master(QStringLiteral("P1"), QString::fromLatin1(c.lic1), QVariant());
        if (c.lic2) master(QStringLiteral("P2"), QString::fromLatin1(c.lic2), QVariant());
        openWorkbench();
        userClickRow(grid("gridMAIN"), 0);
        userDoubleClickRow(grid("gridMAIN"), 0);
        ASSERT_EQ(grid("gridPatient").rowCount(), c.lic2 ? 2 : 1) << c.name;
        platform::script::end();  // no answer of the last case is left over
        platform::script::begin();
        // The same reply is queued for whatever questions come up. In the single-namesake case it
        // is Yes, so that an offer to give him the case's number would be accepted and show up in
        // the checks below.
        for (int i = 0; i < 8; ++i) platform::script::answer(c.answer);
        platform::script::clearShown();
        workbench()->pbNeuaufnahme_Click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(workbench(), nullptr) << c.name;
        S& s = *screen();
        EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), c.admitted) << c.name;
        const QString shown = platform::script::shownPrompts().join('\n');
        const bool asked = shown.contains("Bitte den Patienten in der Patientenaufnahme auswählen");
        // An empty string stands for "nothing starts"; its first character is the terminator, so
        // the negation is true exactly when the user must be asked to choose.
        EXPECT_EQ(asked, !*c.admitted) << c.name;
        if (!c.lic2) {
            EXPECT_TRUE(shown.contains("Kein lokaler Patient trägt die KIS-Patientennummer A0000001; gefunden: P1 (Z9999999)"))
                << shown.toStdString();
            EXPECT_FALSE(shown.contains("stimmen NICHT überein!")) << shown.toStdString();
        }
        // Counts active local patients carrying the case's number. It is 1 where P2 was seeded
        // with it and 0 otherwise, which proves that no admission wrote the number onto a
        // namesake.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patstamm WHERE aktiv = -1 AND dvnr1 = 'A0000001'"))->toInt(),
                  *c.admitted ? 1 : 0)
            << c.name;
        // Discards the prepared admission so that the next pass does not start with this patient
        // in the screen.
        s.cancel();
    }
}

// With two requests in the detail view, the admission of the one shown takes its own doctor and
// ward, not those of the overview row that has the pointer.
TEST_P(WardRequestsSave, TheAdmissionTakesDoctorAndWardOfItsOwnRequest)
{
    standardRequest(4711, QStringLiteral("A0000001"));
    pcsCase(4712, QStringLiteral("B0000002"));
    patient(QStringLiteral("B0000002"), QStringLiteral("Zweit"));
    // Ward and doctor differ from those of the first request, otherwise a mix-up would go unseen.
    // The doctor number 8 has to find the local key "0008", and ward K2 leads to "ST2".
    request(QStringLiteral("4712"), 1, {{"in_von_kost", "K2"}, {"in_arzt", 8}});
    position(4712, 1, 1, QStringLiteral("EK"), 1);
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    doctor(QStringLiteral("0008"), QStringLiteral("Dr. Acht"));
    frmAnforderungen& w = openWorkbench();
    DataGrid& main = grid("gridMAIN");
    ASSERT_EQ(main.rowCount(), 2);
    // The order of the clicks matters: row 1 is selected first and becomes the record shown, then
    // the Ctrl click on row 0 moves the pointer while keeping both rows selected.
    userClickRow(main, 1);
    userClickRow(main, 0, Qt::ControlModifier);  // the pointer ends on case 4711
    press("pbBearbeiten");
    ASSERT_EQ(w.AnzahlRec(), 2);
    // This and the next assertion secure the premise that the record shown and the overview
    // pointer name different cases. Without that, the final checks would pass whichever source the
    // admission used.
    ASSERT_EQ(w.RecAnforderung().at(w.AktRec()).medi_zahl, "4712");
    ASSERT_EQ(main.cell(main.currentRow(), QStringLiteral("medi_zahl")), "4711");
    w.pbNeuaufnahme_Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    S& s = *screen();
    EXPECT_EQ(s.fieldText(S::Field::Arzt_0), "Dr. Acht");
    EXPECT_EQ(s.listText(S::List::ComboStat), "ST2");
}

TEST_P(WardRequestsSave, NewAdmissionWhenThePcsPatientIsMissing)
{
    // The admission screen still holds an earlier search's patient.
    pcsCase(4711, QStringLiteral("A0000001"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Muster"));
    request(QStringLiteral("4711"), 1, {{"in_von_kost", "K9"}});
    position(4711, 1, 1, QStringLiteral("AGTD"), 1);
    master(QStringLiteral("P1"), QStringLiteral("A0000001"), QVariant());
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    frmPateinneux1& adm = open();
    // Leaves P1 in the screen's patient grid and an old name in its caption. A new admission must
    // not pick up either: the caption is expected to be empty afterwards.
    adm.addGridRow(S::Grid::SSDataGrid1, {QStringLiteral("P1"), QStringLiteral("MUSTER"), QStringLiteral("ANNA")});
    adm.setCaption(S::Caption::Lkisname, QStringLiteral("ALT"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    ASSERT_EQ(grid("gridPatient").rowCount(), 1);
    // The PCS patient is gone by the time of the admission.
    pcsDb().execute(QStringLiteral("DELETE FROM pat_dat"));
    w.pbNeuaufnahme_Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workbench(), nullptr);
    EXPECT_EQ(adm.caption(S::Caption::Lkisname), "");
    EXPECT_EQ(adm.caption(S::Caption::LAufnahme), "0001");
    EXPECT_EQ(adm.boxState(S::Box::ChBgrBest), 1);
    EXPECT_EQ(adm.boxState(S::Box::C_AK_scr), 1);
    // The request holds AGTD, yet the box stays unticked on this path, while the further admission
    // above ticks it for the same code.
    EXPECT_EQ(adm.boxState(S::Box::CdirCoombs), 0);
    EXPECT_EQ(adm.listIndex(S::List::ComboBart), -1);
    EXPECT_EQ(adm.fieldText(S::Field::TKonsanzahl), "");
    // The doctor comes from the request and not from the patient record, so the name is filled in
    // although the PCS patient is gone.
    EXPECT_EQ(adm.fieldText(S::Field::Arzt_0), "Dr. Sieben");
}

TEST_P(WardRequestsSave, ConvertedDatesAndTheWriteFormsByStatus)
{
    standardRequest();
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // A position of another status is written with mode 0; the converted date only with PCS_VERSION.
    userClickRow(grid("gridAnforderungen_0"), 0);
    wb<QTabWidget>("tabAnforderungen")->setCurrentIndex(0);
    // The row is clicked again once its tab is in front, because the status change works on the
    // current selection. Position 1 turns to "ZU" and position 2 stays "WA", which gives the two
    // statement forms checked below.
    userClickRow(grid("gridAnforderungen_0"), 0);
    w.SetzePositionsstatus(QStringLiteral("ZU"));
    setSetting(QStringLiteral("PCS_VERSION"), 1);
    QFile::remove(traceFile());
    // The stand-in knows no to_date: each converted statement fails through the error handler.
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    w.pbSichern_Click();
    const QString trace = fileText(traceFile());
    // The assigned position is inserted with mode 1 and an erstellt_am column. Only kml_datum is
    // converted; erstellt_am stays the text '03.15.2024' in the same statement.
    EXPECT_TRUE(trace.contains("kml_datum, kml_vzeit, kml_bzeit, befund, erledigt, erstellt_am) VALUES (4711, 1, 1, 1, 'EK', 2, "
                               "to_date('15.03.2024', 'DD.MM.YYYY'), '1422', '1422', '', 0, '03.15.2024')"))
        << trace.toStdString();
    // The waiting position is inserted with mode 0 and without an erstellt_am column, which is why
    // that column reads NULL later.
    EXPECT_TRUE(trace.contains("befund, erledigt) VALUES (4711, 1, 2, 0, 'BGR', 1, to_date('15.03.2024', 'DD.MM.YYYY'), "
                               "'1422', '1422', '', 0)"))
        << trace.toStdString();
    // The server engine understands to_date, so the failure and the repeated save below concern
    // the local engine alone.
    if (isServer()) return;
    EXPECT_TRUE(ept().contains("InsertorderLeist"));
    // With the plain date both positions reach the answer table.
    setSetting(QStringLiteral("PCS_VERSION"), 0);
    // The failed inserts left no rows, so this save writes both positions anew, with the status
    // change still held in the records.
    w.pbSichern_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_datum, erledigt, erstellt_am FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"in_lfdnrleist=1;in_mode=1;kml_datum=03.15.2024;erledigt=0;erstellt_am=03.15.2024",
                           "in_lfdnrleist=2;in_mode=0;kml_datum=03.15.2024;erledigt=-1;erstellt_am=NULL"}));
}

TEST_P(WardRequestsSave, AdmissionProductsAndWards)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> products;
        QVariant ward;  // in_von_kost
        int comboBart;  // -1: none selected; -2: as the set-up left it
        const char* units;
        const char* station;  // "-": as the set-up left it
        int logLines;
    };
    const Case cases[] = {
        {"two products, ward equal", {{"EK", 2}, {"EK", 5}}, QStringLiteral("K1"), 0, "2", "ST1", 1},
        {"no products, ward 0", {}, QStringLiteral("0"), -1, "", "    ", 0},
        {"a product without list entry, unknown ward", {{"TK", 1}}, QStringLiteral("K9"), -2, "", "-", 0},
    };
    // The requests get cases 8001 to 8003, all seeded before the workbench opens. Their order in
    // the overview therefore follows the table above.
    int fall = 8000;
    for (const Case& c : cases) {
        ++fall;
        const QString id = QStringLiteral("N%1").arg(fall);
        pcsCase(fall, id);
        patient(id, QStringLiteral("Neu%1").arg(fall));
        request(QString::number(fall), 1, {{"in_von_kost", c.ward}});
        int nr = 0;
        for (const auto& [code, count] : c.products) position(fall, 1, ++nr, QString::fromLatin1(code), count);
    }
    // A product type that came after the admission screen filled its list: no list entry.
    open();
    // Added after open() on purpose: the screen has already filled its product list, so TK can be
    // requested but not selected there.
    product(QStringLiteral("TK"), 2);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        QFile::remove(Mod_Write_and_Check_Leistung::serviceLogPath());
        openWorkbench();
        // The index serves as case and as overview row alike. This holds because an admitted
        // request stays in the list; if it vanished, the later rows would move up.
        openRequest(i);
        S& s = *screen();
        workbench()->pbNeuaufnahme_Click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(workbench(), nullptr) << c.name;
        if (c.comboBart != -2) {
            // Any selected entry is folded to 0 and none to -1, so the 0 in the table means
            // "something is selected" and not the first list entry.
            EXPECT_EQ(s.listIndex(S::List::ComboBart) >= 0 ? 0 : -1, c.comboBart) << c.name;
        }
        EXPECT_EQ(s.fieldText(S::Field::TKonsanzahl), c.units) << c.name;
        // QByteArray compares the characters; comparing the two pointers with != would not.
        if (QByteArray(c.station) != "-") {
            EXPECT_EQ(s.listText(S::List::ComboStat), c.station) << c.name;
        }
        // The log line appears for the request whose product was found in the list, and neither
        // for an empty request nor for the product without a list entry.
        EXPECT_EQ(fileText(Mod_Write_and_Check_Leistung::serviceLogPath()).count("insert patend - Anzahl = 0"), c.logLines) << c.name;
        // The user abandons the prepared admission.
        s.cancel();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patend"))->toInt(), 0);
}

TEST_P(WardRequestsSave, ConvertedDateOnTheServer)
{
    if (!isServer()) GTEST_SKIP() << "runs with the server engine (HEMORA_TEST_ODBC)";
    // The stand-in PCS tables in the server's database "pathpt", the case number of a head numeric.
    const QString base = odbcBase();
    QString pathpt = base;
    // Only the DATABASE part of the connection string is exchanged, so server and login stay those
    // of the test run.
    pathpt.replace(QRegularExpression(QStringLiteral("DATABASE=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("DATABASE=pathpt"));
    {
        // The inner block ends the life of this set-up connection before the workbench opens its
        // own.
        db::Database admin = db::Database::openOdbc(pathpt);
        schema::Catalog server;
        const schema::Catalog all = pcsCatalog();
        for (schema::Table t : all.tables()) {
            hemora::test::pastTheLayer(admin, QStringLiteral("DROP TABLE IF EXISTS public.") + t.name);
            // The table is a copy, so the change does not reach the catalogue it came from. It
            // replaces the first column by position and relies on medi_zahl standing there.
            if (t.name == QLatin1String("ordmain")) t.columns[0] = schema::col("medi_zahl", schema::Type::Long);
            server.add(t);
        }
        hemora::test::pastTheLayer(admin, QStringLiteral("DROP TABLE IF EXISTS public.hemora_schema"));
        // createSchema and the inserts use unqualified names; the search path sends them to
        // public, where the old tables were just dropped.
        admin.executePassThrough(QStringLiteral("SET search_path TO public"));
        admin.createSchema(server);
        admin.execute(QStringLiteral("INSERT INTO ka_fall (fall_zahl, i_nummer, kf_aktiv, pcs_mand) VALUES (4711, 'A1', 0, 0)"));
        admin.execute(QStringLiteral("INSERT INTO pat_dat (i_nummer, p_name, p_vnam, p_gebdat, p_anr, pcs_mand) "
                                     "VALUES ('A1', 'Server', 'Eva', '03.04.1950', 'F', 0)"));
        admin.execute(QStringLiteral("INSERT INTO ordmain (medi_zahl, in_lfdnr, in_dringlich, ch_status, in_kostnum, pcs_mand) "
                                     "VALUES (4711, 1, 1, 'WA', 500, 0)"));
        admin.execute(QStringLiteral("INSERT INTO ordleist (medi_zahl, in_lfdnrord, in_lfdnrleist, ch_kmlcode, in_kmlanz, ch_status, pcs_mand) "
                                     "VALUES (4711, 1, 1, 'EK', 2, 'WA', 0), (4711, 1, 2, 'BGR', 1, 'WA', 0)"));
    }
    // The login is cut out of the connection string, up to the next semicolon, and placed in the
    // landxrb rows, from which the workbench is to reach the PCS database.
    const QRegularExpression uid(QStringLiteral("UID=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression pwd(QStringLiteral("PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    // The three kinds get identical rows pointing to the same data source, so the workbench finds
    // its tables whichever kind it asks for.
    for (const char* kind : {"P", "W", "L"})
        row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
            {1, QStringLiteral("KH"), QStringLiteral("1"), QString::fromLatin1(kind), QStringLiteral("PCSPATHPT"), QStringLiteral("x"),
             uid.match(base).captured(1), pwd.match(base).captured(1), QStringLiteral("tcp"), -1});
    setSetting(QStringLiteral("PCS_VERSION"), 1);
    frmAnforderungen& w = openWorkbench();
    ASSERT_EQ(grid("gridMAIN").rowCount(), 1);
    openRequest(0);
    EXPECT_EQ(label("stName"), "Server");
    wb<QTabWidget>("tabAnforderungen")->setCurrentIndex(0);
    userClickRow(grid("gridAnforderungen_0"), 0);
    w.SetzePositionsstatus(QStringLiteral("ZU"));
    w.pbSichern_Click();
    // Read through a separate connection, which sees what the server has committed and not merely
    // what the workbench's own connection holds.
    db::Database check = db::Database::openOdbc(pathpt);
    const db::Recordset rs = check.query(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_datum, erledigt, erstellt_am FROM order_leist "
                                                        "ORDER BY in_lfdnrleist"));
    QStringList rows;
    for (const QVariantList& r : rs.rows()) {
        QStringList cells;
        // A null value converts to an empty string, so it is spelled out to keep NULL and empty
        // text apart.
        for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        rows << cells.join(QLatin1Char('|'));
    }
    // The converted date reaches the server as a date; erstellt_am stays the plain text.
    EXPECT_EQ(rows, (QStringList{"1|1|2024-03-15|0|03.15.2024", "2|0|2024-03-15|0|NULL"}));
    EXPECT_FALSE(ept().contains("frmAnforderungen")) << ept().toStdString();
}

// ---- service picker and the hidden "Neue Anforderung"

TEST_P(WardRequestsSave, ServicePickerHandsBackTheRowOfTheTabInFront)
{
    product(QStringLiteral("TK"), 2, 0);  // inactive: not listed
    // Rows without a code are expected to be missing from both lists, since there would be nothing
    // to hand back. KAE, with a code but no name, is listed and returns an empty text.
    row("blutart", {"blutart", "BEZEICHNUN", "aktiv"}, {QVariant(), QStringLiteral("ohne Code"), -1});
    row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QVariant(), QStringLiteral("ohne Kurzbez"), -1});
    row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("KAE"), QVariant(), -1});
    struct Case {
        const char* name;
        std::function<void(frmAuswahlLeist&)> user;
        const char *code, *text;
        short tab;
    };
    // Builds a user action for the table below. The inner lambda copies tab, row and dbl because
    // it runs long after this call has returned.
    const auto take = [](int tab, int row, bool dbl) {
        return [=](frmAuswahlLeist& w) {
            w.tabLeistungen()->setCurrentIndex(tab);
            userClickRow(*w.gridLeistungen(tab), row);
            if (dbl) userDoubleClickRow(*w.gridLeistungen(tab), row);
            else QTest::mouseClick(w.pbAuswahl(), Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"cancel", [](frmAuswahlLeist& w) { QTest::mouseClick(w.pbAbbrechen(), Qt::LeftButton); }, "-1", "alt", 5},
        {"close box", [](frmAuswahlLeist& w) { w.close(); }, "-1", "alt", 5},
        {"product by button", take(0, 0, false), "EK", "Erythrozytenkonzentrat", 0},
        {"product by double click", take(0, 0, true), "EK", "Erythrozytenkonzentrat", 0},
        {"service by button", take(1, 1, false), "AGTD", "Coombs direkt", 1},
        {"null name", take(1, 2, true), "KAE", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marker values, 5 being no tab of the picker. Cancelling and closing set the code to "-1"
        // but must leave text and tab alone, so callers have to test the code first.
        gPickedServiceText = QStringLiteral("alt");
        gPickedServiceTab = 5;
        bool opened = false;
        // The callback runs while showModal blocks. Capturing by reference is fine because
        // showModal returns within the same pass.
        frmAuswahlLeist::setUserForTest([&](frmAuswahlLeist& w) {
            opened = true;
            // Every opening reads the lists anew and starts on "Leistungen".
            EXPECT_EQ(w.tabLeistungen()->currentIndex(), 1);
            EXPECT_EQ(w.windowTitle(), "Auswahl der Leistung");
            EXPECT_EQ(gridRows(*w.gridLeistungen(0), {"Code", "Bezeichnung"}), QStringList{"EK|Erythrozytenkonzentrat"});
            EXPECT_EQ(gridRows(*w.gridLeistungen(1), {"Code", "Bezeichnung"}),
                      (QStringList{"BGR|Blutgruppe", "AGTD|Coombs direkt", "KAE|"}));
            c.user(w);
            EXPECT_FALSE(w.isVisible());
        });
        frmAuswahlLeist::showModal();
        // The expectations inside the callback count only if it ran; this catches a picker that
        // never opened.
        EXPECT_TRUE(opened);
        EXPECT_EQ(gPickedServiceCode, QString::fromLatin1(c.code));
        EXPECT_EQ(gPickedServiceText, QString::fromLatin1(c.text));
        EXPECT_EQ(gPickedServiceTab, c.tab);
    }
    // "Auswählen" on an empty grid: the window stays open, nothing is handed back.
    db().execute(QStringLiteral("DELETE FROM blutart"));
    frmAuswahlLeist::setUserForTest([](frmAuswahlLeist& w) {
        w.tabLeistungen()->setCurrentIndex(0);
        QTest::mouseClick(w.pbAuswahl(), Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
    });
    frmAuswahlLeist::showModal();
    EXPECT_EQ(gPickedServiceCode, "-1");
    // The callback is held statically and would otherwise act in the next test that opens the
    // picker.
    frmAuswahlLeist::setUserForTest({});
}

TEST_P(WardRequestsSave, TheHiddenNewRequestAddsThePickedPosition)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    auto* add = wb<QPushButton>("pbDetailHinzufuegen");
    EXPECT_FALSE(add->isVisible());
    struct Case {
        int tab, row;  // -1: cancelled
        const char* grid;
        const char* added;
    };
    // The tab picked in decides the target grid: tab 0 feeds the products, tab 1 the services. The
    // cancelled entry names a grid just for comparing its row count.
    const Case cases[] = {{-1, 0, "gridAnforderungen_0", nullptr},
                          {0, 0, "gridAnforderungen_0", "EK|Erythrozytenkonzentrat|1|ZU"},
                          {1, 1, "gridAnforderungen_1", "AGTD|Coombs direkt|1|ZU"}};
    for (const Case& c : cases) {
        const int before = grid(c.grid).rowCount();
        const int records = w.recLeist().size();
        frmAuswahlLeist::setUserForTest([&](frmAuswahlLeist& p) {
            if (c.tab < 0) return QTest::mouseClick(p.pbAbbrechen(), Qt::LeftButton);
            p.tabLeistungen()->setCurrentIndex(c.tab);
            userClickRow(*p.gridLeistungen(c.tab), c.row);
            QTest::mouseClick(p.pbAuswahl(), Qt::LeftButton);
        });
        // click() fires an enabled button even while it is hidden, whereas a simulated mouse click
        // is meant for a visible one.
        add->click();
        if (!c.added) {
            EXPECT_EQ(grid(c.grid).rowCount(), before);
            EXPECT_EQ(w.recLeist().size(), records);
            continue;
        }
        ASSERT_EQ(grid(c.grid).rowCount(), before + 1);
        EXPECT_EQ(gridRows(grid(c.grid), {"ch_kmlcode", "bezeichnung", "in_kmlanz", "ch_status"}).last(), c.added);
        // A new record carries number 0 until it is saved. Saving then gives it the next free
        // number, and rejecting marks it -1.
        EXPECT_EQ(w.recLeist().last().in_lfdnrleist, 0);
    }
    frmAuswahlLeist::setUserForTest({});
}

// ---- assigned requests and the case-number search

TEST_P(WardRequestsSave, AssignedListAndCaseNumberSearch)
{
    pcsCase(12345678, QStringLiteral("A1"));
    // The ten-digit number ends in the eight digits of the other case, so a search for 12345678
    // that compared only the ending would list both.
    pcsCase(2012345678, QStringLiteral("A2"));
    patient(QStringLiteral("A1"), QStringLiteral("Acht"));
    patient(QStringLiteral("A2"), QStringLiteral("Zehn"));
    request(QStringLiteral("12345678"), 1);
    request(QStringLiteral("12345678"), 2, {{"ch_status", "ZU"}});
    // Assigned, but for cost centre 600, so it never shows in list 1. The request of client 7
    // below does show there until a client number is set.
    request(QStringLiteral("12345678"), 3, {{"ch_status", "ZU"}, {"in_kostnum", 600}});
    request(QStringLiteral("2012345678"), 1);
    request(QStringLiteral("2012345678"), 2, {{"ch_status", "ZU"}, {"pcs_mand", 7}});
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmAnforderungen& w = openWorkbench();
    // Reads the grid anew at each call, so the same lambda serves after every refill.
    const auto shown = [&] { return gridRows(grid("gridMAIN"), {"medi_zahl", "in_lfdnr"}); };
    EXPECT_EQ(shown(), (QStringList{"12345678|1", "2012345678|1"}));
    // List 1: only the own cost centre's assigned requests, of the client number while in use.
    w.DataGrids_Fuellen(1);
    EXPECT_EQ(shown(), (QStringList{"12345678|2", "2012345678|2"}));
    setSetting(QStringLiteral("PCS_MANDANT"), QStringLiteral("0"));
    w.DataGrids_Fuellen(1);
    EXPECT_EQ(shown(), QStringList{"12345678|2"});
    // Cleared again so that the searches below are not narrowed by the client number.
    setSetting(QStringLiteral("PCS_MANDANT"), QString());

    struct Case {
        const char* name;
        std::function<void(frmSuche&)> user;
        QStringList rows;
    };
    const auto typed = [](const char* text, bool enter) {
        return [=](frmSuche& s) {
            EXPECT_EQ(s.windowTitle(), "Suche nach Fallzahl");
            QTest::keyClicks(s.efINr(), QString::fromLatin1(text));
            if (enter) QTest::keyClick(s.efINr(), Qt::Key_Return);
            else QTest::mouseClick(s.pbOK(), Qt::LeftButton);
        };
    };
    const Case cases[] = {
        {"eight digits", typed("12345678", false), {"12345678|1"}},
        {"ten digits by Enter", typed("2012345678", true), {"2012345678|1"}},
        {"cancelled", [](frmSuche& s) { QTest::mouseClick(s.pbAbbrechen(), Qt::LeftButton); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refills the overview with both waiting requests, so that the result of the search cannot
        // be a leftover of the pass before.
        w.DataGrids_Fuellen(0);
        QFile::remove(traceFile());
        frmSuche::setUserForTest(c.user);
        w.DataGrids_Fuellen(2);
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(gSucheAnzahl, c.rows.isEmpty() ? 0 : 1);
        const QString trace = fileText(traceFile());
        EXPECT_TRUE(trace.startsWith("DataGrids_Fuellen -- ")) << trace.toStdString();
        // A cancelled search still runs its query, with case number -10, which no seeded case has.
        // The grid is thereby emptied instead of keeping its old rows.
        EXPECT_TRUE(trace.contains(c.rows.isEmpty() ? QStringLiteral("medi_zahl = -10") : QStringLiteral("AND (medi_zahl = ")))
            << trace.toStdString();
    }
    // A letter is accepted by the box and fails only at "OK", under the dialog's names.
    ErrDesk::instance().scriptChoices({2});
    bool stayed = false;
    frmSuche::setUserForTest([&](frmSuche& s) {
        QTest::keyClicks(s.efINr(), QStringLiteral("12a"));
        EXPECT_EQ(s.efINr()->text(), "12a");
        QTest::mouseClick(s.pbOK(), Qt::LeftButton);
        stayed = s.isVisible();
    });
    w.DataGrids_Fuellen(2);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("frmSuche")));
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("pbOK_Click")));
    EXPECT_EQ(grid("gridMAIN").rowCount(), 0);
    // The callback refers to the local variable "stayed" and must not survive this test.
    frmSuche::setUserForTest({});
    // No trace with TRACE_PCS 0.
    setSetting(QStringLiteral("TRACE_PCS"), 0);
    // Removed after tracing is switched off, so a file found below could only have been created by
    // the following fill.
    QFile::remove(traceFile());
    w.DataGrids_Fuellen(1);
    EXPECT_FALSE(QFile::exists(traceFile()));
}

// TEST_P bodies run only once their suite is instantiated, which this line does for all tests
// above; a new test in the suite needs no registration of its own.
HEMORA_DB_TEST_SUITE(WardRequestsSave);

}  // namespace
}  // namespace hemora::test
