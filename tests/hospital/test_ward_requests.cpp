// The ward request workbench against the stand-in PCS database, opened from the real admission
// screen: the overview, the detail view and the positions.
#include "WardRequestsFixture.h"

namespace hemora::test {
namespace {

// ---- window and overview

TEST_P(WardRequests, OpensFromTheAdmissionScreenListsTheOpenRequestsAndClosesAgain)
{
    // A1 has a case and a patient row, so both requests of 4711 resolve to a name. They differ in
    // doctor, ward and time.
    pcsCase(4711, QStringLiteral("A1"));
    patient(QStringLiteral("A1"), QStringLiteral("Muster"));
    // The doctor is looked up by a four-digit number, so 12345 finds 2345, Dr. Kurz. The ward K2
    // is found despite the blanks around it.
    request(QStringLiteral("4711"), 2, {{"in_arzt", 12345}, {"in_von_kost", " K2 "}});
    // Doctor 0 and a missing time both show as empty cells, not as 0 or as an error.
    request(QStringLiteral("4711"), 1, {{"in_arzt", 0}, {"in_ordertime", QVariant()}});
    request(QStringLiteral("4700"), 1, {{"in_arzt", QVariant()}, {"in_von_kost", QVariant()}});
    // Neither this request nor the next is listed: one has the status ZU, the other the cost
    // centre 501 while the own one is 500.
    request(QStringLiteral("4701"), 1, {{"ch_status", "ZU"}});
    request(QStringLiteral("4702"), 1, {{"in_kostnum", 501}});
    // The text number loses its decimals in the list and shows as 12345678. Doctor 99 has no row,
    // so that cell stays empty.
    request(QStringLiteral("12345678.00"), 1, {{"in_arzt", 99}});
    // A case without a patient row: the message is spread over both name cells. Without a usable
    // case the first cell already holds the whole message, as in the rows of 4700 and 4801.
    pcsCase(4800, QStringLiteral("A2"));
    // This case carries A1, a known patient, yet 4801 is listed like a request without a case.
    pcs("ka_fall", {"fall_zahl", "i_nummer", "kf_aktiv", "kf_status", "pcs_mand"}, {4801, QStringLiteral("A1"), 1, QStringLiteral("A"), 0});
    request(QStringLiteral("4800"), 1);
    request(QStringLiteral("4801"), 1);
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    doctor(QStringLiteral("2345"), QStringLiteral("Dr. Kurz"));

    frmAnforderungen& w = openWorkbench();
    EXPECT_EQ(w.windowTitle(), "Anforderungen zuteilen/erledigen/abweisen");
    EXPECT_FALSE(screen()->isButtonEnabled(S::Button::pbAnforderungen));
    EXPECT_TRUE(w.hasConnection('W') && w.hasConnection('L') && w.hasConnection('P'));
    EXPECT_EQ(w.OwnKostnum(), 500);
    EXPECT_TRUE(wb<QGroupBox>("frAuswahl")->isVisible());
    EXPECT_FALSE(wb<QGroupBox>("frDetailansicht")->isVisible());
    for (const char* b : {"pbUebersichtButton_0", "pbUebersichtButton_1", "pbUebersichtButton_2"}) {
        EXPECT_FALSE(wb<QPushButton>(b)->isVisible()) << b;
        EXPECT_FALSE(wb<QPushButton>(b)->isEnabled()) << b;
    }
    const QStringList keys{"medi_zahl", "in_lfdnr", "in_dringlich", "Name", "Vorname", "Geb.dat.", "ch_status",
                           "in_von_kost", "da_orderdate", "in_arzt", "in_ordertime", "in_kost_num"};
    // The rows are ordered by the number as text, which puts 12345678 before 4700, and then by the
    // running number.
    EXPECT_EQ(gridRows(grid("gridMAIN"), keys),
              (QStringList{"12345678|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA|ST1|15.03.2024||1422|500",
                           "4700|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA||15.03.2024||1422|500",
                           "4711|1|2|Muster| anna |01.02.1960|WA|ST1|15.03.2024|||500",
                           "4711|2|2|Muster| anna |01.02.1960|WA|ST2|15.03.2024|Dr. Kurz|1422|500",
                           "4800|1|2|FEHLER: UNBEKANNTER|PATIENT||WA|ST1|15.03.2024|Dr. Sieben|1422|500",
                           "4801|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA|ST1|15.03.2024|Dr. Sieben|1422|500"}));

    // Closing enables the button again; opening again reads anew.
    w.close();
    // close() leaves the deletion to a posted event, which has to be delivered by hand here; until
    // then workbench() would still find the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workbench(), nullptr);
    EXPECT_TRUE(screen()->isButtonEnabled(S::Button::pbAnforderungen));
    request(QStringLiteral("1000"), 1);
    frmAnforderungen& again = openWorkbench();
    EXPECT_EQ(grid("gridMAIN").rowCount(), 7);
    EXPECT_EQ(grid("gridMAIN").cell(0, QStringLiteral("medi_zahl")), "1000");
    // The closing sequence can run twice.
    again.Form_Unload(0);
    // Both calls happen while the object still exists, since its deletion waits for the events
    // sent below.
    again.Form_Unload(0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workbench(), nullptr);
    EXPECT_TRUE(screen()->isButtonEnabled(S::Button::pbAnforderungen));
}

TEST_P(WardRequests, CostCentreFromWhoamiAndTheConnectionRows)
{
    struct Case {
        const char* name;
        QVariant rpktonr;  // invalid: no whoami row
        // Wider than 16 bits because 40000 would turn into -25536 there.
        qint32 kostnum;
    };
    // Text that is no number, an empty text and a missing row give cost centre 0, and 0 then
    // selects requests like any other value.
    const Case cases[] = {{"no row", QVariant(), 0}, {"above 16 bits", QStringLiteral("40000"), 40000}, {"text", QStringLiteral("x1"), 0},
                          {"empty", QString(), 0}};
    standardRequest();
    // One request each for 40000 and 0, beside the standard one, so the single row expected per
    // case shows that the cost centre filters.
    request(QStringLiteral("5000"), 1, {{"in_kostnum", 40000}});
    request(QStringLiteral("5001"), 1, {{"in_kostnum", 0}});
    pcsCase(5000, QStringLiteral("A0000001"));
    position(5000, 1, 1, QStringLiteral("EK"), 1);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM whoami"));
        // An invalid QVariant means no row, while a QVariant made from a null QString is valid and
        // does get its row.
        if (c.rpktonr.isValid()) row("whoami", {"INSTNAME", "aktiv", "RPKTONR"}, {QStringLiteral("KH"), -1, c.rpktonr});
        frmAnforderungen& w = openWorkbench();
        EXPECT_EQ(w.OwnKostnum(), c.kostnum) << c.name;
        ASSERT_EQ(grid("gridMAIN").rowCount(), 1) << c.name;
        EXPECT_EQ(grid("gridMAIN").cell(0, QStringLiteral("in_kost_num")), QString::number(c.kostnum)) << c.name;
        if (c.kostnum == 40000) {
            // The request of cost centre 40000 opens in the detail view.
            openRequest(0);
            EXPECT_EQ(w.AnzahlRec(), 1);
            EXPECT_EQ(w.RecAnforderung().at(0).in_kost_num, 40000);
            EXPECT_EQ(label("stName"), "Muster");
        }
        w.close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(ept().contains("Form_Load")) << ept().toStdString();
}

TEST_P(WardRequests, OnlyAReadConnectionAndTheFirstRowByPos)
{
    // Two 'W' rows: pos 1 names the stand-in, pos 2 a data source that does not exist.
    db().execute(QStringLiteral("DELETE FROM landxrb WHERE hemora_duko <> 'P'"));
    // Pos 2 is inserted first, so taking the rows in order of insertion would reach the missing
    // source.
    connection(QStringLiteral("W"), 2, QStringLiteral("NOSUCHDSN"), QStringLiteral("KH Fern"));
    connection(QStringLiteral("W"), 1, QStringLiteral("PCSTEST"), QStringLiteral("KH Mitte"));
    // The lab row names a data source that does not exist: the opening reports it and goes on.
    connection(QStringLiteral("L"), 1, QStringLiteral("NOSUCHDSN"), QStringLiteral("KH Mitte"));
    standardRequest();
    // One answer for the one error the opening reports; it has to be queued before the window
    // opens.
    ErrDesk::instance().scriptChoices({1});
    frmAnforderungen& w = openWorkbench();
    EXPECT_TRUE(w.hasConnection('W'));
    EXPECT_FALSE(w.hasConnection('L'));
    EXPECT_TRUE(w.hasConnection('P'));
    EXPECT_EQ(grid("gridMAIN").rowCount(), 1);
    EXPECT_TRUE(ept().contains("Form_Load"));
    EXPECT_FALSE(ept().contains("geheim")) << ept().toStdString();
    // Without the lab connection the lab values fail through the error handler; the rest is shown.
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    openRequest(0);
    EXPECT_TRUE(ept().contains("AusfuellenBefunddaten"));
    EXPECT_EQ(label("stName"), "Muster");
    EXPECT_EQ(grid("gridAnforderungen_0").rowCount(), 1);
    w.close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Only 'P': the overview is filled, an answer cannot be written.
    db().execute(QStringLiteral("DELETE FROM landxrb WHERE hemora_duko <> 'P'"));
    openWorkbench();
    EXPECT_FALSE(workbench()->hasConnection('W'));
    EXPECT_EQ(grid("gridMAIN").rowCount(), 1);
    openRequest(0);
    ErrDesk::instance().scriptChoices({1, 1, 1, 1, 1, 1, 1, 1});
    workbench()->pbZuteilen_Click();
    // Both the check for an existing order and the insertion report their own error, and
    // order_main stays empty.
    EXPECT_TRUE(ept().contains("PruefeorderExistenz"));
    EXPECT_TRUE(ept().contains("InsertorderLeist"));
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
    for (const QString& f : {traceFile(), logFile()}) EXPECT_FALSE(fileText(f).contains("geheim"));
    EXPECT_FALSE(ept().contains("geheim"));
}

TEST_P(WardRequests, ClientConditionAndTraceOfTheOverview)
{
    struct Case {
        const char* mandant;
        bool condition;
    };
    // Empty and -1 switch the condition off. 0 is a client like 7 and must not be mistaken for
    // unset.
    const Case cases[] = {{"", false}, {"-1", false}, {"0", true}, {"7", true}};
    // The same case number exists for two clients with different patients, so a lookup without
    // pcs_mand can meet the wrong one.
    pcsCase(4711, QStringLiteral("A1"), 0);
    pcsCase(4711, QStringLiteral("A7"), 7);
    patient(QStringLiteral("A1"), QStringLiteral("Null"));
    patient(QStringLiteral("A7"), QStringLiteral("Sieben"), {{"pcs_mand", 7}});
    request(QStringLiteral("4711"), 1);
    request(QStringLiteral("4711"), 1, {{"pcs_mand", 7}});
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    for (const Case& c : cases) {
        // Removed before the window opens so that the lines counted below come from this round
        // alone.
        QFile::remove(traceFile());
        setSetting(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        frmAnforderungen& w = openWorkbench();
        // The lines end in CRLF; the empty part after the last one is dropped so that it does not
        // count.
        const QStringList lines = fileText(traceFile()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // With the condition one request is left, otherwise both, which makes 5 or 9 trace lines.
        const int requests = c.condition ? 1 : 2;
        EXPECT_EQ(grid("gridMAIN").rowCount(), requests) << c.mandant;
        // Overview, then per request case, patient, ward and doctor.
        ASSERT_EQ(lines.size(), 1 + 4 * requests) << c.mandant;
        // Index 0 is the overview; 1 to 4 are case, patient, ward and doctor of the first request,
        // and a second one fills 5 to 8.
        EXPECT_TRUE(lines.at(0).startsWith("DataGrids_Fuellen -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(1).startsWith("FuelleMainGrid_PCS -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(3).startsWith("FuelleMainGrid_PCS  - konten -  -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(4).contains("arzt_num = '0007'")) << c.mandant;
        // The ward is looked up without a client condition, so index 3 is left out of the loop
        // below.
        EXPECT_FALSE(lines.at(3).contains("pcs_mand")) << c.mandant;
        for (int i : {0, 1, 2, 4}) EXPECT_EQ(lines.at(i).contains("pcs_mand = " + QString::fromLatin1(c.mandant)), c.condition) << c.mandant << i;
        if (QByteArray(c.mandant) == "7") {
            EXPECT_TRUE(lines.at(0).contains("in_kostnum, pcs_mand FROM ordmain"));
            EXPECT_EQ(grid("gridMAIN").cell(0, QStringLiteral("Name")), "Sieben");
        }
        EXPECT_FALSE(fileText(traceFile()).contains("geheim"));
        w.close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    for (const char* off : {"0", "2"}) {
        QFile::remove(traceFile());
        setSetting(QStringLiteral("TRACE_PCS"), QString::fromLatin1(off).toInt());
        openWorkbench().close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(QFile::exists(traceFile())) << off;
    }
}

// ---- selection and detail view

TEST_P(WardRequests, MarkedRequestsOpenInTheDetailViewWithPatientPositionsAndButtons)
{
    standardRequest(4711);
    pcsCase(4712, QStringLiteral("B1"));
    // The h in p_anr turns into the sex M in the detail view, while p_gname and p_vernum fill
    // stPrename and stSvnr.
    patient(QStringLiteral("B1"), QStringLiteral("Zweit"), {{"p_anr", "h"}, {"p_gname", "Geb"}, {"p_vernum", "123"}});
    request(QStringLiteral("4712"), 1, {{"ch_status", "WA"}});
    // The code is matched without regard to case and outer blanks, while the cell keeps the stored
    // text.
    position(4712, 1, 1, QStringLiteral(" ek "), 3, QStringLiteral("WA"), QStringLiteral("dringend"));
    position(4712, 1, 2, QStringLiteral("XYZ"), 1);
    // A position with the status OK is left out of gridLEIST but loaded and shown in the detail
    // view.
    position(4712, 1, 3, QStringLiteral("BGR"), 1, QStringLiteral("OK"));
    request(QStringLiteral("4713"), 1);  // no active case
    position(4713, 1, 1, QStringLiteral("EK"), 1);
    // A code in both tables is a product.
    row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("EK"), QStringLiteral("Leistung EK"), -1});
    openWorkbench();
    DataGrid& main = grid("gridMAIN");
    ASSERT_EQ(main.rowCount(), 3);

    // A click lists the open positions of the request.
    userClickRow(main, 1);
    EXPECT_EQ(gridRows(grid("gridLEIST"), {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info"}),
              (QStringList{"4712|1|1| ek |3|WA|dringend", "4712|1|2|XYZ|1|WA|"}));

    // Three marked rows in the order of marking: the first shown, the positions of all three loaded.
    userClickRow(main, 2, Qt::ControlModifier);
    userClickRow(main, 0, Qt::ControlModifier);
    press("pbBearbeiten");
    frmAnforderungen& w = *workbench();
    EXPECT_EQ(w.AnzahlRec(), 3);
    // Marked in the order 4712, 4713, 4711, so record 0 is not the topmost row of the list.
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4712");
    EXPECT_EQ(w.RecAnforderung().at(1).medi_zahl, "4713");
    // Three positions of 4712, one of 4713 and two of 4711.
    EXPECT_EQ(w.anzLeist(), 6);
    EXPECT_TRUE(wb<QGroupBox>("frDetailansicht")->isVisible());
    EXPECT_EQ(wb<QGroupBox>("frDetailansicht")->title(), "Detailansicht - Satz 1/3");
    EXPECT_EQ(label("stKisnr"), "B1");
    EXPECT_EQ(label("stName"), "Zweit");
    EXPECT_EQ(label("stGeschlecht"), "M");
    EXPECT_EQ(label("stPrename"), "Geb");
    EXPECT_EQ(label("stSvnr"), "123");
    EXPECT_EQ(label("stDringlich"), "2");
    const QStringList cols{"RecNum", "in_lfdnrleist", "ch_kmlcode", "bezeichnung", "in_kmlanz", "ch_status", "ch_info"};
    // RecNum is the index into the loaded positions and runs on across both grids: 0 stands in the
    // first, 1 and 2 in the second.
    EXPECT_EQ(gridRows(grid("gridAnforderungen_0"), cols), QStringList{"0|1| ek |Erythrozytenkonzentrat|3|WA|dringend"});
    EXPECT_EQ(gridRows(grid("gridAnforderungen_1"), cols), (QStringList{"1|2|XYZ||1|WA|", "2|3|BGR|Blutgruppe|1|OK|"}));
    // The three codes are listed even when the patient has no result.
    EXPECT_EQ(gridRows(grid("gridBefund"), {"Analysecode", "Wert"}), (QStringList{"RBC|", "HCT|", "HGB|"}));
    EXPECT_TRUE(wb<QPushButton>("pbAbweisen")->isEnabled());
    EXPECT_FALSE(wb<QPushButton>("pbZuteilen")->isVisible());

    // Back to the overview: selection and positions emptied; gridLEIST stays for the current row.
    press("pbDetailAbbrechen");
    EXPECT_EQ(w.AnzahlRec(), 0);
    EXPECT_EQ(w.anzLeist(), 0);
    EXPECT_TRUE(wb<QGroupBox>("frAuswahl")->isVisible());

    // A double click takes only its row; a request without an active case empties what was shown.
    userDoubleClickRow(main, 2);
    EXPECT_EQ(w.AnzahlRec(), 1);
    EXPECT_EQ(wb<QGroupBox>("frDetailansicht")->title(), "Detailansicht - Satz 1/1");
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4713");
    EXPECT_EQ(label("stName"), "");
    EXPECT_EQ(label("stDringlich"), "");
    EXPECT_EQ(grid("gridAnforderungen_0").rowCount(), 0);
    EXPECT_EQ(grid("gridAnforderungen_1").rowCount(), 0);
    EXPECT_EQ(grid("gridBefund").rowCount(), 0);
    EXPECT_FALSE(ept().contains("frmAnforderungen")) << ept().toStdString();
}

// Checks which actions the status of the request head allows: WA all three, ZU no further
// assignment, OK none. The status is set in memory, so one loaded request serves for the three
// cases.
TEST_P(WardRequests, ButtonsByHeadStatus)
{
    struct Case {
        const char* status;
        bool zuteilen, erledigen, abweisen;
    };
    const Case cases[] = {{"WA", true, true, true}, {"ZU", false, true, true}, {"OK", false, false, false}};
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    for (const Case& c : cases) {
        // RecAnforderung() gives read access only, hence the cast. DetailansichtAnzeigen then
        // derives the buttons from the changed record, not from the status stored in the database.
        const_cast<AnforderungsKopf&>(w.RecAnforderung().at(0)).ch_status = QString::fromLatin1(c.status);
        w.DetailansichtAnzeigen();
        EXPECT_EQ(wb<QPushButton>("pbZuteilen")->isEnabled(), c.zuteilen) << c.status;
        EXPECT_EQ(wb<QPushButton>("pbErledigen")->isEnabled(), c.erledigen) << c.status;
        EXPECT_EQ(wb<QPushButton>("pbAbweisen")->isEnabled(), c.abweisen) << c.status;
    }
}

// The three lab codes share one latest date and time, so a value older than the newest result of
// another code is not shown. Each case gets its own patient and request, and the window is opened
// once after the data of the five cases is stored.
TEST_P(WardRequests, LabValuesShareOneLatestTimeMarker)
{
    struct Result {
        const char* order;
        const char* code;
        const char* dat;
        const char* zeit;
        QVariant wert;
        int lfd;
    };
    struct Case {
        const char* name;
        std::vector<Result> results;
        const char* expected;  // RBC|HCT|HGB
    };
    // With RBC at 12.01.2020 0930 and HGB at 10.01.2020 0800 the HGB stays empty. On equal times
    // the later lfd_nr wins, 41 over 40. A NULL moves the marker too: it hides the older 4.1 and
    // shows nothing itself. The codes rbc and RBC with a trailing blank match none of the three.
    const Case cases[] = {
        {"two orders: the later RBC",
         {{"O1", "RBC", "10.01.2020", "0800", "4.1", 1}, {"O2", "RBC", "12.01.2020", "0930", "4.5", 1}},
         "4.5||"},
        {"an earlier HGB hidden by a later RBC",
         {{"O1", "RBC", "12.01.2020", "0930", "4.5", 1}, {"O2", "HGB", "10.01.2020", "0800", "13", 1}},
         "4.5||"},
        {"equal keys: the higher lfd_nr",
         {{"O1", "HCT", "10.01.2020", "0800", "40", 1}, {"O1", "HCT", "10.01.2020", "0800", "41", 2}},
         "|41|"},
        {"a NULL first value with the latest key",
         {{"O1", "RBC", "12.01.2020", "0930", QVariant(), 1}, {"O1", "RBC", "10.01.2020", "0800", "4.1", 2}},
         "||"},
        {"lower case and trailing blank codes",
         {{"O1", "rbc", "10.01.2020", "0800", "4.1", 1}, {"O1", "RBC ", "10.01.2020", "0800", "4.2", 2}},
         "||"},
    };
    int fall = 6000;
    for (const Case& c : cases) {
        // The numbers start at 6001 and have equal length, so the list shows the requests in the
        // order of the cases and openRequest(i) opens case i.
        ++fall;
        const QString id = QStringLiteral("L%1").arg(fall);
        pcsCase(fall, id);
        patient(id, QStringLiteral("Labor"));
        request(QString::number(fall), 1);
        QSet<QString> orders;
        for (const Result& r : c.results) {
            // O1 becomes O16001 in the first case, which keeps the orders of different cases
            // apart.
            const QString order = QString::fromLatin1(r.order) + QString::number(fall);
            // An order gets one head row, however many results it has: both results of the third
            // case hang on a single O1.
            if (!orders.contains(order)) {
                orders.insert(order);
                pcs("la_bkopf", {"auftragsnummer", "i_nummer", "fall_zahl", "pcs_mand"}, {order, id, fall, 0});
            }
            pcs("la_befun", {"auftragsnummer", "analysecode_kis", "uebertrag_dat", "uebertrag_zeit", "wert", "lfd_nr", "pcs_mand"},
                {order, QString::fromLatin1(r.code), QString::fromLatin1(r.dat), QString::fromLatin1(r.zeit), r.wert, r.lfd, 0});
        }
    }
    openWorkbench();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        openRequest(i);
        const QStringList rows = gridRows(grid("gridBefund"), {"Analysecode", "Wert"});
        ASSERT_EQ(rows.size(), 3) << cases[i].name;
        QStringList values;
        // Cuts off the code: RBC|4.5 leaves 4.5, and the three values joined give 4.5||.
        for (const QString& r : rows) values << r.section(QLatin1Char('|'), 1);
        EXPECT_EQ(values.join(QLatin1Char('|')), cases[i].expected) << cases[i].name;
        press("pbDetailAbbrechen");
    }
}

// A local patient matches by surname and birth date together. Outer blanks and lower case in the
// surname do not matter; the date must come as 1970/05/31 or 31.05.1970, while dashes or a
// one-digit month find nobody.
TEST_P(WardRequests, MatchingLocalPatientsByNameAndBirthDate)
{
    struct Case {
        const char* gebdat;
        int rows;
    };
    const Case cases[] = {{"1970/05/31", 1}, {"31.05.1970", 1}, {"31-05-1970", 0}, {"31.5.1970", 0}};
    master(QStringLiteral("P1"), QVariant(), QVariant(), QStringLiteral("MUSTER"), QStringLiteral("31.05.1970"));
    int fall = 7000;
    for (const Case& c : cases) {
        ++fall;
        const QString id = QStringLiteral("M%1").arg(fall);
        pcsCase(fall, id);
        patient(id, QStringLiteral(" muster "), {{"p_gebdat", QString::fromLatin1(c.gebdat)}});
        request(QString::number(fall), 1);
    }
    openWorkbench();
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        openRequest(i);
        EXPECT_EQ(grid("gridPatient").rowCount(), cases[i].rows) << cases[i].gebdat;
        EXPECT_EQ(wb<QPushButton>("pbNeuaufnahme")->text(), cases[i].rows ? "Mehrfachaufnahme" : "Neuaufnahme") << cases[i].gebdat;
        EXPECT_EQ(wb<QPushButton>("pbBGR")->isVisibleTo(workbench()), cases[i].rows > 0) << cases[i].gebdat;
        if (cases[i].rows) {
            EXPECT_EQ(grid("gridPatient").cell(0, QStringLiteral("pnr")), "P1");
        }
        press("pbDetailAbbrechen");
    }
}

// Follows the patient info button through no selection, a program that starts without answering
// and one that cannot start; only the second shows a message. The print at the end uses the row
// selected on the way.
TEST_P(WardRequests, PatientInfoWithoutThePatientDataProgram)
{
    standardRequest();
    master(QStringLiteral("P1"), QVariant(), QVariant());
    openWorkbench();
    openRequest(0);
    ASSERT_EQ(grid("gridPatient").rowCount(), 1);
    // No row selected: nothing happens.
    platform::script::clearShown();
    setSetting(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("/bin/true"));
    press("pbPatienteninfo");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString() << grid("gridPatient").selectedCount();
    // The program starts but no partner answers, twice: one message.
    workbench()->findChild<QTabWidget*>(QStringLiteral("tabAnforderungen"))->setCurrentIndex(2);
    // Selected on the tab brought forward above; the later clicks and the print work on this row.
    userClickRow(grid("gridPatient"), 0);
    // Emptied so that the two starts counted below belong to this click.
    platform::clearShellCalls();
    press("pbPatienteninfo");
    EXPECT_EQ(prompts(), QStringList{"Kann leider keine Verbindung aufbauen!"});
    EXPECT_EQ(platform::shellCalls().size(), 2);
    EXPECT_EQ(wb<QLabel>("LPNR")->text(), "P1");
    // A program that does not start: the click ends silently.
    platform::script::clearShown();
    setSetting(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("/nonexistent/pat_data"));
    // Shared test state, so it is switched back right after the click.
    platform::setStartProgramsForTest(true);
    press("pbPatienteninfo");
    platform::setStartProgramsForTest(false);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char(10)).toStdString();
    // The duplicate print of the selected patient: the findings print's own check answers.
    printers->clear();
    press("pbBGR");
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(printers->jobs().at(0).document, "bgrbef1.rpt");
    EXPECT_TRUE(printers->jobs().at(0).text.join(QLatin1Char(10)).contains("MUSTER"));
    EXPECT_TRUE(wb<QGroupBox>("frDetailansicht")->isEnabled());
}

// ---- positions

TEST_P(WardRequests, CountKeysAndMarkingPositions)
{
    standardRequest();
    // This is row 1 of the product grid but record 2 of recLeist(), because the BGR position of
    // the standard request lies between them.
    position(4711, 1, 3, QStringLiteral("EK"), 3, QStringLiteral("OK"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    auto* tab = wb<QTabWidget>("tabAnforderungen");
    DataGrid& products = grid("gridAnforderungen_0");
    tab->setCurrentIndex(0);
    ASSERT_EQ(products.rowCount(), 2);
    // Keys on an open row: "+" and "-" change the count and are dropped.
    userClickRow(products, 0);
    userKey(products, '+');
    userKey(products, '+');
    // The standard position starts with a count of 2, so two plus keys give 4.
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "4");
    press("pbMinus");
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "3");
    // On an "OK" row nothing changes.
    userClickRow(products, 1);
    userKey(products, '+');
    press("pbPlus");
    EXPECT_EQ(products.cell(1, QStringLiteral("in_kmlanz")), "3");
    // "Mark. Anford. abweisen": "OK" with count 0 in row and record.
    userClickRow(products, 0);
    press("pbDetailAbweisen");
    EXPECT_EQ(products.cell(0, QStringLiteral("ch_status")), "OK");
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "0");
    // Grid and record each hold the position's status and count, so both have to change.
    EXPECT_EQ(w.recLeist().at(0).ch_status, "OK");
    EXPECT_EQ(w.recLeist().at(0).in_kmlanz, 0);
    // "-" at 0 stays 0... on an OK row nothing at all; "ZU" after "+" keeps the count.
    userClickRow(products, 1);
    // ZU reopens the finished row, and pbPlus can count it from 3 to 4. Setting ZU a second time
    // keeps the 4, unlike a rejection, which sets 0.
    w.SetzePositionsstatus(QStringLiteral("ZU"));
    press("pbPlus");
    w.SetzePositionsstatus(QStringLiteral("ZU"));
    EXPECT_EQ(w.recLeist().at(2).ch_status, "ZU");
    EXPECT_EQ(w.recLeist().at(2).in_kmlanz, 4);
    // The "Patienteninfo" tab disables the position buttons; nothing is marked there.
    tab->setCurrentIndex(2);
    EXPECT_FALSE(wb<QPushButton>("pbDetailAbweisen")->isEnabled());
    press("pbPlus");
    tab->setCurrentIndex(1);
    EXPECT_TRUE(wb<QPushButton>("pbDetailAbweisen")->isEnabled());
    EXPECT_FALSE(wb<QPushButton>("pbDetailHinzufuegen")->isVisible());
}

TEST_P(WardRequests, PositionRecordsOfTheSelection)
{
    standardRequest(4711);
    position(4711, 1, 3, QStringLiteral("EK"), 1, QStringLiteral("OK"), QStringLiteral("Grund"));
    pcsCase(4712, QStringLiteral("B1"));
    patient(QStringLiteral("B1"), QStringLiteral("Zweit"));
    request(QStringLiteral("4712"), 1);
    // A NULL code and a NULL status are tolerated and become empty texts, as in 4712/1/1//1//.
    pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
        {4712, 1, 1, QVariant(), 1, QVariant(), QStringLiteral("x"), 0});
    position(4712, 1, 2, QStringLiteral("BGR"), 1, QStringLiteral("WA"), QStringLiteral("y"));
    request(QStringLiteral("4713"), 1);  // without positions
    // With 0 the info text is empty in the loaded records, although Grund, x and y are stored.
    setSetting(QStringLiteral("PCS_SHOW_CHINFO"), 0);
    frmAnforderungen& w = openWorkbench();
    DataGrid& main = grid("gridMAIN");
    for (int r = 0; r < 3; ++r) userClickRow(main, r, r ? Qt::ControlModifier : Qt::NoModifier);
    press("pbBearbeiten");
    // Three positions of 4711, two of 4712, none of 4713.
    ASSERT_EQ(w.anzLeist(), 5);
    QStringList records;
    // The last arg() takes two texts at once, so a percent sign in the status could not be taken
    // for a placeholder.
    for (const LeistRec& l : w.recLeist())
        records << QStringLiteral("%1/%2/%3/%4/%5/%6/%7").arg(l.medi_zahl).arg(l.in_lfdnrord).arg(l.in_lfdnrleist).arg(l.ch_kmlcode)
                       .arg(l.in_kmlanz).arg(l.ch_status, l.ch_info);
    EXPECT_EQ(records, (QStringList{"4711/1/1/EK/2/WA/", "4711/1/2/BGR/1/WA/", "4711/1/3/EK/1/OK/", "4712/1/1//1//",
                                    "4712/1/2/BGR/1/WA/"}));
    // Only the first request is shown, with its own positions.
    EXPECT_EQ(grid("gridAnforderungen_0").rowCount() + grid("gridAnforderungen_1").rowCount(), 3);
}

// A position the hospital left incomplete is reported; the request's other positions still load.
TEST_P(WardRequests, ABadPositionRowHidesOnlyItself)
{
    pcsCase(4711, QStringLiteral("A0000001"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Muster"));
    request(QStringLiteral("4711"), 1);
    // The count is NULL, which a position cannot do without, unlike the code or the status.
    pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
        {4711, 1, 1, QStringLiteral("EK"), QVariant(), QStringLiteral("WA"), QVariant(), 0});
    position(4711, 1, 2, QStringLiteral("EK"), 2);
    position(4711, 1, 3, QStringLiteral("BGR"), 1);
    frmAnforderungen& w = openWorkbench();
    // One answer for the one bad row, queued before the request is opened.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    openRequest(0);
    EXPECT_TRUE(ept().contains("FuelleRecLeist")) << ept().toStdString();
    ASSERT_EQ(w.anzLeist(), 2);
    // The bad position leaves no gap: record 0 is already position 2.
    EXPECT_EQ(w.recLeist().at(0).in_lfdnrleist, 2);
    EXPECT_EQ(w.recLeist().at(1).in_lfdnrleist, 3);
    EXPECT_EQ(grid("gridAnforderungen_0").rowCount() + grid("gridAnforderungen_1").rowCount(), 2);
}

HEMORA_DB_TEST_SUITE(WardRequests);

}  // namespace
}  // namespace hemora::test
