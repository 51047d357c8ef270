// The issue screen's fixture: the prepared units, patients, wards and houses of the issue suites,
// the screen opened as the list-mode menu item opens it, its documents recorded.
#pragma once
#include "units/UnitsFixture.h"

#include "core/MDIForm1_menus.h"
#include "core/Proc.h"
#include "data/LookupServices.h"
#include "data/Module9.h"
#include "units/IssueTables.h"
#include "units/frmKonsAusgabe.h"

#include <QGroupBox>

namespace hemora::test {

// The single delivery notes the issue printed, one line per call: origin, unit, product, patient,
// admission, ward, house by TAB.
inline QStringList& issueRecord()
{
    static QStringList r;
    return r;
}

struct UnitIssue : UnitsTest {
    void addTables(schema::Catalog& c) override
    {
        UnitsTest::addTables(c);
        schema::addIssueTables(c);
    }
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        issueRecord().clear();
        // The delivery note is the report module's; the issue's tests follow its calls.
        savedDelivery_ = issueDocuments().LS_EINZEL_DRUCK_START;
        issueDocuments().LS_EINZEL_DRUCK_START = [](const QString& origin, const QString& knr, const QString& bart,
                                                    const QString& pnr, const QString& aufnahme, const QString& station,
                                                    const QString& extKurz, db::Database&) {
            issueRecord() << QStringList{origin, knr, bart, pnr, aufnahme, station, extKurz}.join(QLatin1Char('\t'));
        };
        savedNote_ = Module9::statusServices().konsbegleitschein_bar;
        Module9::statusServices().konsbegleitschein_bar = [this](const QString& knr, const QString& bart, const QString& pnr,
                                                                const QString& auf, const QString&, short, db::Database&) {
            notes_ << knr + QLatin1Char(' ') + bart + QLatin1Char(' ') + pnr + QLatin1Char(' ') + auf;
        };
        product("APO1", "Apothekenprodukt", 100, 3, "APO", 0, 0);
        product("EB", "Eigenblut", 42, 4, "", -1, 0);
        ward("S1");
        ward("EXT1", "H1", -1);
        ward("EXT2", "H2", -1);
        house("H1");
        house("H2");
        patient("100", "Alpha", "Anna");
        admission("100", "0001", "2026.04.02", "S1");
        patient("200", "Beta", "Bert");
        admission("200", "0001", "-", "EXT1");
    }
    void TearDown() override
    {
        issue_.reset();
        Module9::statusServices().konsbegleitschein_bar = savedNote_;
        issueDocuments().LS_EINZEL_DRUCK_START = savedDelivery_;
        lookupServices().EigenblutVorhanden4Patient = nullptr;
        gIssueTakenOverBy.clear();
        gIssueByBarcode = 0;
        gIssueEntryMode.clear();
        UnitsTest::TearDown();
    }

    void ward(const char* stat, const char* extKurz = "", int ext = 0)
    {
        row("konten", {"stat", "konto", "ext_kurz", "extern", "aktiv"},
            {QString::fromLatin1(stat), QStringLiteral("K") + QString::fromLatin1(stat), QString::fromLatin1(extKurz), ext, -1});
    }
    void house(const char* code)
    {
        row("ext_haus", {"ext_kurz", "ext_lang", "AKTIV"}, {QString::fromLatin1(code), QStringLiteral("Haus ") + QString::fromLatin1(code), -1});
    }
    void patient(const char* pnr, const char* name, const char* vorname)
    {
        row("patstamm", {"pnr", "Name", "Vorname", "Gebdat", "Gdat", "Bgr", "Geschlecht", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromLatin1(name), QString::fromLatin1(vorname), "1950.01.01", "1950.01.01",
             "A +", "W", -1});
    }
    void admission(const char* pnr, const char* auf, const char* opdatum, const char* stat)
    {
        row("patdat", {"pnr", "Aufnahme", "opdatum", "kisnr", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(opdatum), "K1", -1});
        row("pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(stat), -1});
    }
    // A unit in stock, prepared (or reserved) for the patient admission.
    void prepared(const QString& knr, const char* bart, const char* pnr, const char* auf, const char* stat = "BER",
                  const QVariant& bgr = QStringLiteral("A +"))
    {
        const QString b = QString::fromLatin1(bart), p = QString::fromLatin1(pnr), a = QString::fromLatin1(auf);
        if (count(QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = ?"), {knr, b}) == 0)
            row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "ABLDATUM", "stat", "Pnr", "AUFNAHME", "AKTIV", "druck"},
                {b + knr, knr, b, bgr, "2026.04.20", "20.04.2026", QString::fromLatin1(stat), p, a, -1, 0});
        addAssignment(knr, bart, pnr, auf, stat, bgr);
        // Crossmatched on 30.03. and valid for the alarm days the assignment gives it.
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "was", "aladatum", "aladat", "aktiv"},
            {p + a + knr, p, a, knr, b, "KT", "03.04.2026", "2026.04.03", -1});
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "wannein", "aktiv"},
            {p + a + knr, p, a, knr, b, "JA", "2026.03.30", "30.03.2026", "2026.03.3009:00:00", -1});
    }
    void addAssignment(const QString& knr, const char* bart, const char* pnr, const char* auf, const char* stat,
                       const QVariant& bgr = QStringLiteral("A +"), const char* suffix = "")
    {
        const QString p = QString::fromLatin1(pnr);
        const db::Recordset pat = db().query(QStringLiteral("SELECT Name, Vorname FROM patstamm WHERE pnr = ?"), {p});
        row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "bgr", "konsbgr", "knr", "stat", "name", "vorname", "abldat",
                       "geschlecht", "gebdat", "aktiv"},
            {p + QString::fromLatin1(auf) + knr + QString::fromLatin1(suffix), p, QString::fromLatin1(auf), QString::fromLatin1(bart),
             "A +", bgr, knr, QString::fromLatin1(stat), pat.text(QStringLiteral("Name")), pat.text(QStringLiteral("Vorname")),
             "2026.04.20", "W", "1950.01.01", -1});
    }
    void request(const char* pnr, const char* bart, int kanz, int krest, int aktiv)
    {
        row("Patkr_a", {"pnr", "Aufnahme", "BART", "Kanz", "K_rest", "aktiv"},
            {QString::fromLatin1(pnr), "0001", QString::fromLatin1(bart), kanz, krest, aktiv});
    }

    // The screen as the list-mode menu item opens it, its rebuild timer ticked once.
    frmKonsAusgabe& open()
    {
        gIssueByBarcode = 0;
        gIssueEntryMode = QStringLiteral("LISTE");
        issue_ = std::make_unique<frmKonsAusgabe>();
        issue_->resize(1280, 900);
        issue_->show();
        issue_->Form_Load();
        EXPECT_TRUE(issue_->Timer1()->isActive());
        issue_->Timer1_Timer();
        return *issue_;
    }
    template <class T = QWidget>
    T* c(const char* name) const
    {
        T* found = issue_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    DataGrid& list() { return *issue_->SSDBGrid1(); }
    // Marks the rows of these units as the user does (Ctrl+click), in this order.
    void mark(const QStringList& knrs)
    {
        for (const QString& knr : knrs) {
            int at = -1;
            for (int r = 0; r < list().rowCount(); ++r)
                if (list().cell(r, QStringLiteral("KNR")) == knr) at = r;
            ASSERT_GE(at, 0) << knr.toStdString();
            userClickRow(list(), at, Qt::ControlModifier);
        }
    }
    void click(const char* name) { c<QPushButton>(name)->click(); }
    QStringList listColumn(const char* key)
    {
        QStringList out;
        for (int r = 0; r < list().rowCount(); ++r) out << list().cell(r, QString::fromLatin1(key));
        return out;
    }
    QString stockStat(const QString& knr)
    {
        const QStringList s = dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ? AND aktiv = -1"), {knr});
        return s.isEmpty() ? QStringLiteral("<none>") : s.first();
    }

    // One prepared unit for a ward of the house and one for an external house, issued through the
    // taker dialog, then the screen closed: every table at each step.
    void journey(int verbund)
    {
        settings::setInteger(QStringLiteral("VERBUND_IN_ONE_DB"), verbund);
        settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
        settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
        settings::setInteger(QStringLiteral("WER_UEBERNOMMEN"), 1);
        settings::setInteger(QStringLiteral("LS_EINZEL_DRUCK"), 1);
        settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
        settings::setInteger(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"), 1);
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        prepared(QStringLiteral("U5"), "EK", "200", "0001", "BEE");
        prepared(QStringLiteral("U6"), "EK", "200", "0001", "BEE");
        open();
        EXPECT_EQ(listColumn("KNR"), (QStringList{"U1", "U5", "U6"}));
        EXPECT_EQ(count(QStringLiteral("blutaust")), 3);

        // The ward unit.
        mark({QStringLiteral("U1")});
        click("schliessen");
        EXPECT_TRUE(c<QGroupBox>("Frame4")->isHidden());
        c<QLineEdit>("Text1")->setText(QStringLiteral("Schwester Eva"));
        click("Command1");
        EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("AUS"));
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT vonwo || '|' || UEBERNOMMEN || '|' || ausdatum FROM konsbew WHERE knr = 'U1' AND aktiv = -1")),
                  QStringList{"AUSGABE1210:15:00|SCHWESTER EVA|31.03.2026"});
        EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 0);
        EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 0);
        EXPECT_EQ(count(QStringLiteral("kons_subdepot")), 0);
        EXPECT_EQ(count(QStringLiteral("liefer_daten")), 0);
        EXPECT_EQ(notes_, QStringList{"U1 EK 100 0001"});
        EXPECT_EQ(listColumn("KNR"), (QStringList{"U5", "U6"}));

        // Both units of the external house in one run: one delivery-note number, two lines, two notes.
        mark({QStringLiteral("U5"), QStringLiteral("U6")});
        click("schliessen");
        EXPECT_FALSE(c<QGroupBox>("Frame4")->isHidden());
        EXPECT_EQ(issue_->mLocationKind, QStringLiteral("EXTERN"));
        c<QLineEdit>("Txt_Kontaktperson")->setText(QStringLiteral("Dr. Weg"));
        c<QLineEdit>("Txt_Transportmittel")->setText(QStringLiteral("Taxi"));
        c<QLineEdit>("Txt_TT_Nr")->setText(QStringLiteral(" TT7 "));
        click("Command1");
        const QString expectedStat = verbund ? QStringLiteral("AUE") : QStringLiteral("<none>");
        EXPECT_EQ(stockStat(QStringLiteral("U5")), expectedStat);
        EXPECT_EQ(stockStat(QStringLiteral("U6")), expectedStat);
        EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("stat = 'WTG'")), verbund ? 0 : 2);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT STAT || '|' || subdepot || '|' || EXT_KURZ FROM kons_subdepot ORDER BY KNR")),
                  verbund ? (QStringList{"AUE|EXTERN|H1", "AUE|EXTERN|H1"}) : QStringList{});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT lsnr || '|' || KNR || '|' || PERSON || '|' || Transportmittel || '|' || TempTale_nr "
                                            "FROM liefer_daten ORDER BY KNR")),
                  (QStringList{"2026/00001|U5|Dr. Weg|Taxi|TT7", "2026/00001|U6|Dr. Weg|Taxi|TT7"}));
        EXPECT_EQ(issueRecord(), (QStringList{"AUSGABE\tU5\tEK\t200\t0001\tEXT1\tH1", "AUSGABE\tU6\tEK\t200\t0001\tEXT1\tH1"}));
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("pnr = '200' AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'")), 2);
        EXPECT_EQ(count(QStringLiteral("blutaust")), 0);
        EXPECT_EQ(count(QStringLiteral("konszu")), 0);
        EXPECT_EQ(issue_->mLocationKind, QStringLiteral("EXTERN"));  // option 0's tag again

        // Closing: the sweep finds nothing to repair.
        const int movements = count(QStringLiteral("konsbew"));
        EXPECT_TRUE(issue_->Form_Unload());
        EXPECT_EQ(count(QStringLiteral("konsbew")), movements);
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("was = 'MANUKONS'")), 0);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("druck = 0 AND aktiv = -1")), 0);
    }

    std::unique_ptr<frmKonsAusgabe> issue_;
    QStringList notes_;
    decltype(Module9::StatusServices::konsbegleitschein_bar) savedNote_;
    decltype(IssueDocuments::LS_EINZEL_DRUCK_START) savedDelivery_;
};

}  // namespace hemora::test
