// The ward request workbench against the stand-in PCS database, opened from the real admission
// screen: the overview, the detail view, the positions, saving into the answer tables and the
// admission from a request.
#include "PcsFixture.h"

#include "controls/DataGrid.h"
#include "core/StartupTables.h"
#include "hospital/frmAnforderungen.h"
#include "hospital/frmAuswahlLeist.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "../controls/UserActions.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

namespace hemora::test {
namespace {

struct WardRequests : PcsTest {
    void addTables(schema::Catalog& c) override
    {
        PcsTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        for (const char* t : {"whoami", "pcode"})
            if (!c.table(QString::fromLatin1(t))) c.add(*startup.table(QString::fromLatin1(t)));
    }
    void SetUp() override
    {
        PcsTest::SetUp();
        if (IsSkipped()) return;
        registerWardRequestWorkbench();
        connection(QStringLiteral("W"));
        connection(QStringLiteral("L"));
        row("whoami", {"INSTNAME", "aktiv", "RPKTONR"}, {QStringLiteral("KH"), -1, QStringLiteral("500")});
        setSetting(QStringLiteral("PCS_ANFORDERUNG"), 1);
        QFile::remove(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT")));
        account(QStringLiteral("K1"), QStringLiteral("ST1"));
        account(QStringLiteral("K2"), QStringLiteral("ST2"));
        product(QStringLiteral("EK"), 1, -1, -1, QStringLiteral("Erythrozytenkonzentrat"));
        row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("BGR"), QStringLiteral("Blutgruppe"), -1});
        row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), -1});
    }
    void TearDown() override
    {
        if (frmAnforderungen* w = workbench()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PcsTest::TearDown();
    }

    frmAnforderungen* workbench() const
    {
        return static_cast<frmAnforderungen*>(screens::instance(QString::fromLatin1(frmAnforderungen::Name)));
    }
    // Opens the admission screen (when it is not open) and the workbench through its button.
    frmAnforderungen& openWorkbench()
    {
        if (!screen()) open();
        QPushButton* b = child<QPushButton>("pbAnforderungen");
        if (!b || !b->isEnabled()) throw std::runtime_error("pbAnforderungen not enabled");
        QTest::mouseClick(b, Qt::LeftButton);
        frmAnforderungen* w = workbench();
        if (!w) throw std::runtime_error("workbench did not open");
        return *w;
    }
    template <class T>
    T* wb(const char* name) const
    {
        return workbench()->findChild<T*>(QString::fromLatin1(name));
    }
    DataGrid& grid(const char* name) const { return *wb<DataGrid>(name); }
    QString label(const char* name) const { return wb<QLabel>(name)->text(); }
    void press(const char* name) const { QTest::mouseClick(wb<QPushButton>(name), Qt::LeftButton); }

    // A request head; `cols` override or add columns.
    void request(const QString& fall, int lfdnr, QMap<QString, QVariant> cols = {})
    {
        QMap<QString, QVariant> v{{"medi_zahl", fall},       {"in_lfdnr", lfdnr},         {"in_dringlich", 2},
                                  {"ch_status", "WA"},       {"da_orderdate", "15.03.2024"}, {"in_von_kost", "K1"},
                                  {"in_arzt", 7},            {"in_ordertime", 1422},      {"in_kostnum", 500},
                                  {"pcs_mand", 0}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        pcs("ordmain", v);
    }
    void position(qlonglong fall, int ord, int nr, const QString& code, int count, const QString& status = QStringLiteral("WA"),
                  const QVariant& info = QVariant(), int mand = 0)
    {
        pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
            {fall, ord, nr, code, count, status, info, mand});
    }
    void doctor(const QString& num, const QString& name) { pcs("pat_arzt", {"arzt_num", "arzt_nam", "pcs_mand"}, {num, name, 0}); }
    // A case with its patient and a request of one product and one service.
    void standardRequest(qlonglong fall = 4711, const QString& id = QStringLiteral("A0000001"))
    {
        pcsCase(fall, id);
        patient(id, QStringLiteral("Muster"));
        request(QString::number(fall), 1);
        position(fall, 1, 1, QStringLiteral("EK"), 2);
        position(fall, 1, 2, QStringLiteral("BGR"), 1);
    }
    // Rows of a stand-in table, each as "col=value;..." in column order, sorted.
    QStringList pcsRows(const QString& sql)
    {
        db::Database d = pcsDb();
        const db::Recordset rs = d.query(sql);
        QStringList out;
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << rs.columns().at(i) + QLatin1Char('=') + (r.at(i).isNull() ? QStringLiteral("NULL") : r.at(i).toString());
            out << cells.join(QLatin1Char(';'));
        }
        return out;
    }
    QStringList gridRows(DataGrid& g, const QStringList& keys)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r) {
            QStringList cells;
            for (const QString& k : keys) cells << g.cell(r, k);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Opens the request on overview row `row` in the detail view by a double click.
    void openRequest(int row)
    {
        userClickRow(grid("gridMAIN"), row);
        userDoubleClickRow(grid("gridMAIN"), row);
    }
    QString ept() const { return fileText(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"))); }
};

// ---- window and overview

TEST_P(WardRequests, OpensFromTheAdmissionScreenListsTheOpenRequestsAndClosesAgain)
{
    pcsCase(4711, QStringLiteral("A1"));
    patient(QStringLiteral("A1"), QStringLiteral("Muster"));
    request(QStringLiteral("4711"), 2, {{"in_arzt", 12345}, {"in_von_kost", " K2 "}});
    request(QStringLiteral("4711"), 1, {{"in_arzt", 0}, {"in_ordertime", QVariant()}});
    request(QStringLiteral("4700"), 1, {{"in_arzt", QVariant()}, {"in_von_kost", QVariant()}});
    request(QStringLiteral("4701"), 1, {{"ch_status", "ZU"}});
    request(QStringLiteral("4702"), 1, {{"in_kostnum", 501}});
    request(QStringLiteral("12345678.00"), 1, {{"in_arzt", 99}});
    pcsCase(4800, QStringLiteral("A2"));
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
    EXPECT_EQ(gridRows(grid("gridMAIN"), keys),
              (QStringList{"12345678|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA|ST1|15.03.2024||1422|500",
                           "4700|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA||15.03.2024||1422|500",
                           "4711|1|2|Muster| anna |01.02.1960|WA|ST1|15.03.2024|||500",
                           "4711|2|2|Muster| anna |01.02.1960|WA|ST2|15.03.2024|Dr. Kurz|1422|500",
                           "4800|1|2|FEHLER: UNBEKANNTER|PATIENT||WA|ST1|15.03.2024|Dr. Sieben|1422|500",
                           "4801|1|2|FEHLER: UNBEKANNTER PATIENT|PATIENT||WA|ST1|15.03.2024|Dr. Sieben|1422|500"}));

    // Closing enables the button again; opening again reads anew.
    w.close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(workbench(), nullptr);
    EXPECT_TRUE(screen()->isButtonEnabled(S::Button::pbAnforderungen));
    request(QStringLiteral("1000"), 1);
    frmAnforderungen& again = openWorkbench();
    EXPECT_EQ(grid("gridMAIN").rowCount(), 7);
    EXPECT_EQ(grid("gridMAIN").cell(0, QStringLiteral("medi_zahl")), "1000");
    // The closing sequence can run twice.
    again.Form_Unload(0);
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
        qint32 kostnum;
    };
    const Case cases[] = {{"no row", QVariant(), 0}, {"above 16 bits", QStringLiteral("40000"), 40000}, {"text", QStringLiteral("x1"), 0},
                          {"empty", QString(), 0}};
    standardRequest();
    request(QStringLiteral("5000"), 1, {{"in_kostnum", 40000}});
    request(QStringLiteral("5001"), 1, {{"in_kostnum", 0}});
    pcsCase(5000, QStringLiteral("A0000001"));
    position(5000, 1, 1, QStringLiteral("EK"), 1);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM whoami"));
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
    connection(QStringLiteral("W"), 2, QStringLiteral("NOSUCHDSN"), QStringLiteral("KH Fern"));
    connection(QStringLiteral("W"), 1, QStringLiteral("PCSTEST"), QStringLiteral("KH Mitte"));
    // The lab row names a data source that does not exist: the opening reports it and goes on.
    connection(QStringLiteral("L"), 1, QStringLiteral("NOSUCHDSN"), QStringLiteral("KH Mitte"));
    standardRequest();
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
    const Case cases[] = {{"", false}, {"-1", false}, {"0", true}, {"7", true}};
    pcsCase(4711, QStringLiteral("A1"), 0);
    pcsCase(4711, QStringLiteral("A7"), 7);
    patient(QStringLiteral("A1"), QStringLiteral("Null"));
    patient(QStringLiteral("A7"), QStringLiteral("Sieben"), {{"pcs_mand", 7}});
    request(QStringLiteral("4711"), 1);
    request(QStringLiteral("4711"), 1, {{"pcs_mand", 7}});
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    for (const Case& c : cases) {
        QFile::remove(traceFile());
        setSetting(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        frmAnforderungen& w = openWorkbench();
        const QStringList lines = fileText(traceFile()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        const int requests = c.condition ? 1 : 2;
        EXPECT_EQ(grid("gridMAIN").rowCount(), requests) << c.mandant;
        // Overview, then per request case, patient, ward and doctor.
        ASSERT_EQ(lines.size(), 1 + 4 * requests) << c.mandant;
        EXPECT_TRUE(lines.at(0).startsWith("DataGrids_Fuellen -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(1).startsWith("FuelleMainGrid_PCS -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(3).startsWith("FuelleMainGrid_PCS  - konten -  -- ")) << c.mandant;
        EXPECT_TRUE(lines.at(4).contains("arzt_num = '0007'")) << c.mandant;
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
    patient(QStringLiteral("B1"), QStringLiteral("Zweit"), {{"p_anr", "h"}, {"p_gname", "Geb"}, {"p_vernum", "123"}});
    request(QStringLiteral("4712"), 1, {{"ch_status", "WA"}});
    position(4712, 1, 1, QStringLiteral(" ek "), 3, QStringLiteral("WA"), QStringLiteral("dringend"));
    position(4712, 1, 2, QStringLiteral("XYZ"), 1);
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
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4712");
    EXPECT_EQ(w.RecAnforderung().at(1).medi_zahl, "4713");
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
    EXPECT_EQ(gridRows(grid("gridAnforderungen_0"), cols), QStringList{"0|1| ek |Erythrozytenkonzentrat|3|WA|dringend"});
    EXPECT_EQ(gridRows(grid("gridAnforderungen_1"), cols), (QStringList{"1|2|XYZ||1|WA|", "2|3|BGR|Blutgruppe|1|OK|"}));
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
        const_cast<AnforderungsKopf&>(w.RecAnforderung().at(0)).ch_status = QString::fromLatin1(c.status);
        w.DetailansichtAnzeigen();
        EXPECT_EQ(wb<QPushButton>("pbZuteilen")->isEnabled(), c.zuteilen) << c.status;
        EXPECT_EQ(wb<QPushButton>("pbErledigen")->isEnabled(), c.erledigen) << c.status;
        EXPECT_EQ(wb<QPushButton>("pbAbweisen")->isEnabled(), c.abweisen) << c.status;
    }
}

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
        ++fall;
        const QString id = QStringLiteral("L%1").arg(fall);
        pcsCase(fall, id);
        patient(id, QStringLiteral("Labor"));
        request(QString::number(fall), 1);
        QSet<QString> orders;
        for (const Result& r : c.results) {
            const QString order = QString::fromLatin1(r.order) + QString::number(fall);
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
        for (const QString& r : rows) values << r.section(QLatin1Char('|'), 1);
        EXPECT_EQ(values.join(QLatin1Char('|')), cases[i].expected) << cases[i].name;
        press("pbDetailAbbrechen");
    }
}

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
    userClickRow(grid("gridPatient"), 0);
    platform::clearShellCalls();
    press("pbPatienteninfo");
    EXPECT_EQ(prompts(), QStringList{"Kann leider keine Verbindung aufbauen!"});
    EXPECT_EQ(platform::shellCalls().size(), 2);
    EXPECT_EQ(wb<QLabel>("LPNR")->text(), "P1");
    // A program that does not start: the click ends silently.
    platform::script::clearShown();
    setSetting(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("/nonexistent/pat_data"));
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
    EXPECT_EQ(w.recLeist().at(0).ch_status, "OK");
    EXPECT_EQ(w.recLeist().at(0).in_kmlanz, 0);
    // "-" at 0 stays 0... on an OK row nothing at all; "ZU" after "+" keeps the count.
    userClickRow(products, 1);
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
    pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
        {4712, 1, 1, QVariant(), 1, QVariant(), QStringLiteral("x"), 0});
    position(4712, 1, 2, QStringLiteral("BGR"), 1, QStringLiteral("WA"), QStringLiteral("y"));
    request(QStringLiteral("4713"), 1);  // without positions
    setSetting(QStringLiteral("PCS_SHOW_CHINFO"), 0);
    frmAnforderungen& w = openWorkbench();
    DataGrid& main = grid("gridMAIN");
    for (int r = 0; r < 3; ++r) userClickRow(main, r, r ? Qt::ControlModifier : Qt::NoModifier);
    press("pbBearbeiten");
    ASSERT_EQ(w.anzLeist(), 5);
    QStringList records;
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
    pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
        {4711, 1, 1, QStringLiteral("EK"), QVariant(), QStringLiteral("WA"), QVariant(), 0});
    position(4711, 1, 2, QStringLiteral("EK"), 2);
    position(4711, 1, 3, QStringLiteral("BGR"), 1);
    frmAnforderungen& w = openWorkbench();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    openRequest(0);
    EXPECT_TRUE(ept().contains("FuelleRecLeist")) << ept().toStdString();
    ASSERT_EQ(w.anzLeist(), 2);
    EXPECT_EQ(w.recLeist().at(0).in_lfdnrleist, 2);
    EXPECT_EQ(w.recLeist().at(1).in_lfdnrleist, 3);
    EXPECT_EQ(grid("gridAnforderungen_0").rowCount() + grid("gridAnforderungen_1").rowCount(), 2);
}

// ---- saving

TEST_P(WardRequests, RejectingARequest)
{
    standardRequest();
    pcsCase(4800, QStringLiteral("B1"));
    patient(QStringLiteral("B1"), QStringLiteral("Ohne"));
    request(QStringLiteral("4800"), 1);
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    w.HinzufuegenLeistung(QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), 1);
    EXPECT_EQ(grid("gridAnforderungen_1").rowCount(), 2);

    platform::script::answer(platform::vbCancel);
    press("pbAbweisen");
    EXPECT_EQ(prompts(), QStringList{"Wollen Sie diese Anforderung als ABGEWIESEN kennzeichnen?"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKCancel);
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
    EXPECT_EQ(w.recLeist().at(0).ch_status, "WA");

    platform::script::answer(platform::vbOK);
    press("pbAbweisen");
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
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status, erledigt_am FROM order_main WHERE medi_zahl = 4800")),
              QStringList{"ch_status=OK;erledigt_am=03.15.2024"});
    EXPECT_FALSE(ept().contains("frmAnforderungen")) << ept().toStdString();
}

TEST_P(WardRequests, AssigningWritesTheAnswerRows)
{
    standardRequest();
    position(4711, 1, 5, QStringLiteral("EK"), 3, QStringLiteral("OK"), QStringLiteral("schon"));
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    setSetting(QStringLiteral("PCS_MANDANT"), QStringLiteral("0"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // The grid shows other values for the "OK" position: it is left alone.
    DataGrid& products = grid("gridAnforderungen_0");
    products.setCell(1, QStringLiteral("in_kmlanz"), QStringLiteral("9"));
    products.setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("4"));
    w.HinzufuegenLeistung(QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), 1);
    w.HinzufuegenLeistung(QStringLiteral("AKST"), QString(), 1);
    QFile::remove(traceFile());
    w.pbZuteilen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_lfdnr, ch_status, pcs_mand, erledigt FROM order_main")),
              QStringList{"medi_zahl=4711;in_lfdnr=1;ch_status=ZU;pcs_mand=0;erledigt=0"});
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
    for (const QString& l : trace.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) labels << l.section(QStringLiteral(" -- "), 0, 0);
    EXPECT_EQ(labels.mid(0, 4), (QStringList{"PruefeFallzahl", "PruefeorderExistenz", "Insertorder", "PruefeorderLeistExistenz"}));
    EXPECT_TRUE(trace.contains("INSERT INTO order_main (medi_zahl, in_lfdnr, ch_status, pcs_mand, erledigt) VALUES (4711, 1, 'ZU', 0, 0)"));

    // Saved again: the rows are found and updated; Updateorder traces update then check, and skips an identical head.
    QFile::remove(traceFile());
    w.pbSichern_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT count(*) FROM order_leist")), QStringList{"count(*)=5"});
    const QString again = fileText(traceFile());
    const int update = again.indexOf("UPDATE order_main"), check = again.indexOf("SELECT * FROM order_main WHERE medi_zahl = 4711 AND ch_status");
    EXPECT_TRUE(update >= 0 && check > update);
    EXPECT_FALSE(again.contains("geheim"));
}

TEST_P(WardRequests, ACountThatIsNoNumberLeavesItsRecordAndTheSaveGoesOn)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    grid("gridAnforderungen_0").setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("x"));
    grid("gridAnforderungen_1").setCell(0, QStringLiteral("in_kmlanz"), QStringLiteral("3"));
    ErrDesk::instance().scriptChoices({1});
    w.pbZuteilen_Click();
    EXPECT_TRUE(ept().contains("pbZuteilen_Click"));
    EXPECT_EQ(w.recLeist().at(0).in_kmlanz, 2);
    EXPECT_EQ(w.recLeist().at(1).in_kmlanz, 3);
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT kml_anz FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"kml_anz=2", "kml_anz=3"}));
}

TEST_P(WardRequests, AlwaysOkAndSavingWithAWaitingPosition)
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
    w.pbZuteilen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status, erledigt FROM order_main")), QStringList{"ch_status=OK;erledigt=0"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_mode, erledigt FROM order_leist")), (QStringList{"in_mode=2;erledigt=1", "in_mode=2;erledigt=1"}));
    ASSERT_EQ(w.RecAnforderung().size(), 1);
    EXPECT_EQ(w.RecAnforderung().at(0).ch_status, "OK");
}

TEST_P(WardRequests, ARequestMovedToASuccessorCase)
{
    standardRequest(4711, QStringLiteral("A0000001"));
    pcsCase(9000, QStringLiteral("B0000002"));
    history(QStringLiteral("A0000001"), QStringLiteral("moved to B0000002"));
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // The request leaves ordmain under its old case number after it was read.
    pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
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
    w.pbErledigen_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, ch_status FROM order_main")), QStringList{"medi_zahl=9000;ch_status=OK"});
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl, in_mode, kml_anz FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"medi_zahl=9000;in_mode=2;kml_anz=5", "medi_zahl=9000;in_mode=2;kml_anz=1"}));
}

TEST_P(WardRequests, NoSuccessorAndAnUnsafeHistoryTable)
{
    standardRequest();
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    pcsDb().execute(QStringLiteral("DELETE FROM ordmain"));
    // No successor: the head is updated under the old number, without an insert.
    w.pbZuteilen_Click();
    EXPECT_TRUE(pcsRows(QStringLiteral("SELECT * FROM order_main")).isEmpty());
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT medi_zahl FROM order_leist")), (QStringList{"medi_zahl=4711", "medi_zahl=4711"}));
    // A history table setting that is no plain name is refused through the error handler.
    setSetting(QStringLiteral("HIST_MAIN_PCS"), QStringLiteral("x;y"));
    ErrDesk::instance().scriptChoices({1});
    w.pbZuteilen_Click();
    EXPECT_TRUE(ept().contains("HIST_MAIN_PCS ist kein Tabellenname: x;y"));
    ASSERT_EQ(w.RecAnforderung().size(), 1);
    EXPECT_EQ(w.RecAnforderung().at(0).medi_zahl, "4711");
}

// ---- admission

TEST_P(WardRequests, FurtherAdmissionFromARequest)
{
    pcsCase(4711, QStringLiteral("A0000001"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Muster"), {{"p_gebdat", QStringLiteral("01.02.1960")}});
    request(QStringLiteral("4711"), 1);
    position(4711, 1, 1, QStringLiteral("EK"), 2);
    position(4711, 1, 2, QStringLiteral("EK"), 5);
    position(4711, 1, 3, QStringLiteral(" bgr "), 1);
    position(4711, 1, 4, QStringLiteral("AGTD"), 1);
    position(4711, 1, 5, QStringLiteral("BGR"), 0);
    master(QStringLiteral("P1"), QStringLiteral("A0000001"), QVariant());
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    ASSERT_EQ(grid("gridPatient").rowCount(), 1);
    QFile::remove(Mod_Write_and_Check_Leistung::serviceLogPath());
    w.pbNeuaufnahme_Click();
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
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT ch_status FROM order_main")), QStringList{"ch_status=ZU"});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patend"))->toInt(), 0);
    EXPECT_EQ(fileText(Mod_Write_and_Check_Leistung::serviceLogPath()).count("insert patend - Anzahl = 0"), 1);
}

// Two local patients of the case patient's name and birth date: the one carrying the case's
// hospital number is admitted; when none does, nothing starts and the user chooses.
TEST_P(WardRequests, AFurtherAdmissionTakesThePatientOfTheCasesHospitalNumber)
{
    setSetting(QStringLiteral("PATEIN_SHOWALLPAT"), 1);  // both rows stay listed
    struct Case {
        const char* name;
        const char* lic1;
        const char* lic2;
        const char* admitted;  // "" when nothing starts
    } cases[] = {{"no row carries it", "B0000009", "C0000003", ""}, {"second row carries it", "B0000009", "A0000001", "P2"}};
    int fall = 4710;
    for (const Case& c : cases) {
        ++fall;
        const QString id = QStringLiteral("A0000001");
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
        master(QStringLiteral("P2"), QString::fromLatin1(c.lic2), QVariant());
        openWorkbench();
        userClickRow(grid("gridMAIN"), 0);
        userDoubleClickRow(grid("gridMAIN"), 0);
        ASSERT_EQ(grid("gridPatient").rowCount(), 2) << c.name;
        // No master is changed by the look-up's questions.
        for (int i = 0; i < 8; ++i) platform::script::answer(platform::vbNo);
        platform::script::clearShown();
        workbench()->pbNeuaufnahme_Click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(workbench(), nullptr) << c.name;
        S& s = *screen();
        EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), c.admitted) << c.name;
        const bool asked = platform::script::shownPrompts().join('\n').contains("Bitte den Patienten in der Patientenaufnahme auswählen");
        EXPECT_EQ(asked, !*c.admitted) << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patstamm WHERE aktiv = -1 AND dvnr1 = 'A0000001'"))->toInt(),
                  *c.admitted ? 1 : 0)
            << c.name;
        s.cancel();
    }
}

// With two requests in the detail view, the admission of the one shown takes its own doctor and
// ward, not those of the overview row that has the pointer.
TEST_P(WardRequests, TheAdmissionTakesDoctorAndWardOfItsOwnRequest)
{
    standardRequest(4711, QStringLiteral("A0000001"));
    pcsCase(4712, QStringLiteral("B0000002"));
    patient(QStringLiteral("B0000002"), QStringLiteral("Zweit"));
    request(QStringLiteral("4712"), 1, {{"in_von_kost", "K2"}, {"in_arzt", 8}});
    position(4712, 1, 1, QStringLiteral("EK"), 1);
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    doctor(QStringLiteral("0008"), QStringLiteral("Dr. Acht"));
    frmAnforderungen& w = openWorkbench();
    DataGrid& main = grid("gridMAIN");
    ASSERT_EQ(main.rowCount(), 2);
    userClickRow(main, 1);
    userClickRow(main, 0, Qt::ControlModifier);  // the pointer ends on case 4711
    press("pbBearbeiten");
    ASSERT_EQ(w.AnzahlRec(), 2);
    ASSERT_EQ(w.RecAnforderung().at(w.AktRec()).medi_zahl, "4712");
    ASSERT_EQ(main.cell(main.currentRow(), QStringLiteral("medi_zahl")), "4711");
    w.pbNeuaufnahme_Click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    S& s = *screen();
    EXPECT_EQ(s.fieldText(S::Field::Arzt_0), "Dr. Acht");
    EXPECT_EQ(s.listText(S::List::ComboStat), "ST2");
}

TEST_P(WardRequests, NewAdmissionWhenThePcsPatientIsMissing)
{
    // The admission screen still holds an earlier search's patient.
    pcsCase(4711, QStringLiteral("A0000001"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Muster"));
    request(QStringLiteral("4711"), 1, {{"in_von_kost", "K9"}});
    position(4711, 1, 1, QStringLiteral("AGTD"), 1);
    master(QStringLiteral("P1"), QStringLiteral("A0000001"), QVariant());
    doctor(QStringLiteral("0007"), QStringLiteral("Dr. Sieben"));
    frmPateinneux1& adm = open();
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
    EXPECT_EQ(adm.boxState(S::Box::CdirCoombs), 0);
    EXPECT_EQ(adm.listIndex(S::List::ComboBart), -1);
    EXPECT_EQ(adm.fieldText(S::Field::TKonsanzahl), "");
    EXPECT_EQ(adm.fieldText(S::Field::Arzt_0), "Dr. Sieben");
}

TEST_P(WardRequests, ConvertedDatesAndTheWriteFormsByStatus)
{
    standardRequest();
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmAnforderungen& w = openWorkbench();
    openRequest(0);
    // A position of another status is written with mode 0; the converted date only with PCS_VERSION.
    userClickRow(grid("gridAnforderungen_0"), 0);
    wb<QTabWidget>("tabAnforderungen")->setCurrentIndex(0);
    userClickRow(grid("gridAnforderungen_0"), 0);
    w.SetzePositionsstatus(QStringLiteral("ZU"));
    setSetting(QStringLiteral("PCS_VERSION"), 1);
    QFile::remove(traceFile());
    // The stand-in knows no to_date: each converted statement fails through the error handler.
    ErrDesk::instance().scriptChoices({1, 1, 1, 1});
    w.pbSichern_Click();
    const QString trace = fileText(traceFile());
    EXPECT_TRUE(trace.contains("kml_datum, kml_vzeit, kml_bzeit, befund, erledigt, erstellt_am) VALUES (4711, 1, 1, 1, 'EK', 2, "
                               "to_date('15.03.2024', 'DD.MM.YYYY'), '1422', '1422', '', 0, '03.15.2024')"))
        << trace.toStdString();
    EXPECT_TRUE(trace.contains("befund, erledigt) VALUES (4711, 1, 2, 0, 'BGR', 1, to_date('15.03.2024', 'DD.MM.YYYY'), "
                               "'1422', '1422', '', 0)"))
        << trace.toStdString();
    if (isServer()) return;
    EXPECT_TRUE(ept().contains("InsertorderLeist"));
    // With the plain date both positions reach the answer table.
    setSetting(QStringLiteral("PCS_VERSION"), 0);
    w.pbSichern_Click();
    EXPECT_EQ(pcsRows(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_datum, erledigt, erstellt_am FROM order_leist ORDER BY in_lfdnrleist")),
              (QStringList{"in_lfdnrleist=1;in_mode=1;kml_datum=03.15.2024;erledigt=0;erstellt_am=03.15.2024",
                           "in_lfdnrleist=2;in_mode=0;kml_datum=03.15.2024;erledigt=-1;erstellt_am=NULL"}));
}

TEST_P(WardRequests, AdmissionProductsAndWards)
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
    product(QStringLiteral("TK"), 2);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        QFile::remove(Mod_Write_and_Check_Leistung::serviceLogPath());
        openWorkbench();
        openRequest(i);
        S& s = *screen();
        workbench()->pbNeuaufnahme_Click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(workbench(), nullptr) << c.name;
        if (c.comboBart != -2) {
            EXPECT_EQ(s.listIndex(S::List::ComboBart) >= 0 ? 0 : -1, c.comboBart) << c.name;
        }
        EXPECT_EQ(s.fieldText(S::Field::TKonsanzahl), c.units) << c.name;
        if (QByteArray(c.station) != "-") {
            EXPECT_EQ(s.listText(S::List::ComboStat), c.station) << c.name;
        }
        EXPECT_EQ(fileText(Mod_Write_and_Check_Leistung::serviceLogPath()).count("insert patend - Anzahl = 0"), c.logLines) << c.name;
        // The user abandons the prepared admission.
        s.cancel();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM patend"))->toInt(), 0);
}

TEST_P(WardRequests, ConvertedDateOnTheServer)
{
    if (!isServer()) GTEST_SKIP() << "runs with the server engine (HEMORA_TEST_ODBC)";
    // The stand-in PCS tables in the server's database "pathpt", the case number of a head numeric.
    const QString base = odbcBase();
    QString pathpt = base;
    pathpt.replace(QRegularExpression(QStringLiteral("DATABASE=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("DATABASE=pathpt"));
    {
        db::Database admin = db::Database::openOdbc(pathpt);
        schema::Catalog server;
        const schema::Catalog all = pcsCatalog();
        for (schema::Table t : all.tables()) {
            admin.executePassThrough(QStringLiteral("DROP TABLE IF EXISTS public.") + t.name);
            if (t.name == QLatin1String("ordmain")) t.columns[0] = schema::col("medi_zahl", schema::Type::Long);
            server.add(t);
        }
        admin.executePassThrough(QStringLiteral("DROP TABLE IF EXISTS public.hemora_schema"));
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
    const QRegularExpression uid(QStringLiteral("UID=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression pwd(QStringLiteral("PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    db().execute(QStringLiteral("DELETE FROM landxrb"));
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
    db::Database check = db::Database::openOdbc(pathpt);
    const db::Recordset rs = check.query(QStringLiteral("SELECT in_lfdnrleist, in_mode, kml_datum, erledigt, erstellt_am FROM order_leist "
                                                        "ORDER BY in_lfdnrleist"));
    QStringList rows;
    for (const QVariantList& r : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        rows << cells.join(QLatin1Char('|'));
    }
    // The converted date reaches the server as a date; erstellt_am stays the plain text.
    EXPECT_EQ(rows, (QStringList{"1|1|2024-03-15|0|03.15.2024", "2|0|2024-03-15|0|NULL"}));
    EXPECT_FALSE(ept().contains("frmAnforderungen")) << ept().toStdString();
}

// ---- service picker and the hidden "Neue Anforderung"

TEST_P(WardRequests, ServicePickerHandsBackTheRowOfTheTabInFront)
{
    product(QStringLiteral("TK"), 2, 0);  // inactive: not listed
    row("blutart", {"blutart", "BEZEICHNUN", "aktiv"}, {QVariant(), QStringLiteral("ohne Code"), -1});
    row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QVariant(), QStringLiteral("ohne Kurzbez"), -1});
    row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("KAE"), QVariant(), -1});
    struct Case {
        const char* name;
        std::function<void(frmAuswahlLeist&)> user;
        const char *code, *text;
        short tab;
    };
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
        gPickedServiceText = QStringLiteral("alt");
        gPickedServiceTab = 5;
        bool opened = false;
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
    frmAuswahlLeist::setUserForTest({});
}

TEST_P(WardRequests, TheHiddenNewRequestAddsThePickedPosition)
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
        add->click();
        if (!c.added) {
            EXPECT_EQ(grid(c.grid).rowCount(), before);
            EXPECT_EQ(w.recLeist().size(), records);
            continue;
        }
        ASSERT_EQ(grid(c.grid).rowCount(), before + 1);
        EXPECT_EQ(gridRows(grid(c.grid), {"ch_kmlcode", "bezeichnung", "in_kmlanz", "ch_status"}).last(), c.added);
        EXPECT_EQ(w.recLeist().last().in_lfdnrleist, 0);
    }
    frmAuswahlLeist::setUserForTest({});
}

// ---- assigned requests and the case-number search

TEST_P(WardRequests, AssignedListAndCaseNumberSearch)
{
    pcsCase(12345678, QStringLiteral("A1"));
    pcsCase(2012345678, QStringLiteral("A2"));
    patient(QStringLiteral("A1"), QStringLiteral("Acht"));
    patient(QStringLiteral("A2"), QStringLiteral("Zehn"));
    request(QStringLiteral("12345678"), 1);
    request(QStringLiteral("12345678"), 2, {{"ch_status", "ZU"}});
    request(QStringLiteral("12345678"), 3, {{"ch_status", "ZU"}, {"in_kostnum", 600}});
    request(QStringLiteral("2012345678"), 1);
    request(QStringLiteral("2012345678"), 2, {{"ch_status", "ZU"}, {"pcs_mand", 7}});
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmAnforderungen& w = openWorkbench();
    const auto shown = [&] { return gridRows(grid("gridMAIN"), {"medi_zahl", "in_lfdnr"}); };
    EXPECT_EQ(shown(), (QStringList{"12345678|1", "2012345678|1"}));
    // List 1: only the own cost centre's assigned requests, of the client number while in use.
    w.DataGrids_Fuellen(1);
    EXPECT_EQ(shown(), (QStringList{"12345678|2", "2012345678|2"}));
    setSetting(QStringLiteral("PCS_MANDANT"), QStringLiteral("0"));
    w.DataGrids_Fuellen(1);
    EXPECT_EQ(shown(), QStringList{"12345678|2"});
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
        w.DataGrids_Fuellen(0);
        QFile::remove(traceFile());
        frmSuche::setUserForTest(c.user);
        w.DataGrids_Fuellen(2);
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(gSucheAnzahl, c.rows.isEmpty() ? 0 : 1);
        const QString trace = fileText(traceFile());
        EXPECT_TRUE(trace.startsWith("DataGrids_Fuellen -- ")) << trace.toStdString();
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
    frmSuche::setUserForTest({});
    // No trace with TRACE_PCS 0.
    setSetting(QStringLiteral("TRACE_PCS"), 0);
    QFile::remove(traceFile());
    w.DataGrids_Fuellen(1);
    EXPECT_FALSE(QFile::exists(traceFile()));
}

HEMORA_DB_TEST_SUITE(WardRequests);

}  // namespace
}  // namespace hemora::test
