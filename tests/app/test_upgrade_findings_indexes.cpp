// A patient's findings print, the crossmatch commit and the screens read a patient's remarks,
// results, findings and donations by patient, a unit's verdict by its unpadded key, the receipt a
// current unit by its identity, an order's positions by its number, a queued patient's row by
// patient, the assignment list its outstanding requests and the archive findings a document's rows
// by its trimmed id, an analyser's correction by its run's keys, through an index on an upgraded site and on a new one, on both engines; the
// rows stay.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

using namespace hemora;

namespace {

class UpgradeFindingsIndexes : public test::OldSiteTest {
protected:
    UpgradeFindingsIndexes() : OldSiteTest(QStringLiteral("upfidx"), QStringLiteral("upfidxnew")) {}

    // The plan of a statement with its values written out; the server told to prefer an index
    // where one serves (its tables here are small).
    static QString plan(db::Database& db, const QString& sql)
    {
        QStringList lines;
        db.transaction([&] {
            if (db.isServer()) db.executePassThrough(QStringLiteral("SET LOCAL enable_seqscan = off"));
            db::Recordset rs = db.query((db.isServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql);
            for (; !rs.isEOF(); rs.MoveNext()) lines << rs.field(rs.columns().size() - 1).toString();
        });
        return lines.join(QLatin1Char('\n'));
    }
};

struct Read {
    const char* index;
    const char* sql;
};
const Read kReads[] = {
    {"dat_an_pnr", "SELECT aufnahme, anm1, intpd FROM dat_an WHERE pnr = 'P1' AND aktiv = -1 ORDER BY intpd"},
    {"dcoombs_pnr", "SELECT aufnahme, erg, wannein FROM dCoombs WHERE pnr = 'P1' AND aktiv = -1 ORDER BY aufnahme"},
    {"mcoombs_pnr", "SELECT aufnahme, erg, wannein FROM MCoombs WHERE pnr = 'P1' AND aktiv = -1 ORDER BY aufnahme"},
    {"coombs_pnr", "SELECT aufnahme, erg, wannein FROM Coombs WHERE pnr = 'P1' AND aktiv = -1 ORDER BY aufnahme"},
    {"kt_bef_a_pnr", "SELECT anm FROM KT_BEF_A WHERE pnr = 'P1' AND aufnahme = 'A1' AND knr = 'K1' AND bart = 'EK' AND aktiv = -1"},
    {"ktstbef_pnr", "UPDATE ktstbef SET DRUCK = -1 WHERE DRUCK = 0 AND pnr = 'P1'"},
    {"intanm_pnr", "SELECT anm, intpd FROM intanm WHERE pnr = 'P1' AND aktiv = -1 ORDER BY intpd"},
    {"ak_anm_pnr", "SELECT anm FROM ak_anm WHERE pnr = 'P1' AND aufnahme = 'A1' AND aktiv = -1"},
    {"anaerg_pnr", "SELECT * FROM anaerg WHERE pnr = 'P1' AND aufnahme = 'A1' AND aktiv = -1"},
    {"diagnose_pnr", "SELECT diagnose FROM diagnose WHERE pnr = 'P1' AND aufnahme = 'A1'"},
    {"thr_befun_pnr", "SELECT * FROM thr_befun WHERE pnr = 'P1' AND aufnahme = 'A1' AND aktiv = -1"},
    {"du_such_pnr", "SELECT erg FROM du_such WHERE pnr = 'P1' AND Aufnahme = 'A1' AND aktiv = -1"},
    {"eigzw_pnr", "SELECT descr FROM eigzw WHERE pnr = 'P1' AND aufnahme = 'A1' AND aktiv = -1"},
    {"eigblut_pnr", "SELECT * FROM eigblut WHERE pnr = 'P1' AND knr = 'K1' AND aktiv = -1"},
    {"eigspend_pnr", "SELECT * FROM eigspend WHERE pnr = 'P1' AND aufnahme = 'A1' AND aktiv = -1"},
    {"b_pos_bnr", "SELECT bnr, posnr, anz FROM b_pos WHERE bnr = 1 AND aktiv = -1 ORDER BY posnr"},
    {"patein_pnr", "DELETE FROM patein WHERE pnr = 'P1' AND AUFNAHME = 'A1' AND Name IS NULL"},
    // A verdict of the unit found by its unpadded key.
    {"kr_anal_knr_rtrim", "SELECT KR_OK FROM kr_anal WHERE RTRIM(pnr) = 'P1' AND RTRIM(aufnahme) = 'A1' AND RTRIM(knr) = 'K1' "
                          "AND RTRIM(bart) = 'EK' AND aktiv = -1"},
    // The receipt's question for each unit: a current row holding the bag, with or without a group.
    {"blutban1_unit_held", "SELECT 1 FROM blutban1 WHERE AKTIV = -1 AND UPPER(REPLACE(KNR, ' ', '')) = 'K1' AND TRIM(bart) = 'EK'"},
    // An archive document's running number, its claim, its admission's count of headers and the archive's
    // answer, by trimmed keys.
    {"lindgaubefdetail_id_rtrim", "SELECT MAX(LFDNR) FROM LINDGAUBefundDetail WHERE RTRIM(BEFUNDID) = 'B1'"},
    {"lindgaubefheader_id_rtrim", "SELECT 1 FROM LINDGAUBefundHeader WHERE RTRIM(BefundId) = 'B1'"},
    {"lindgaubefheader_adm_rtrim", "SELECT COUNT(*) FROM LINDGAUBefundHeader WHERE RTRIM(PNR) = 'P1' AND RTRIM(AUFNAHME) = 'A1'"},
    {"lindgaubefkomm_id_rtrim", "SELECT BGROK FROM LINDGAUBefundKommunikation WHERE RTRIM(BefundId) = 'B1' AND RTRIM(AZ) = 'K1'"},
    // An analyser's correction of a run, by the run's trimmed keys.
    {"astmsampledetail_korr", "SELECT ASTMR FROM ASTMSampleDetail WHERE TRIM(PNR) = 'P1' AND TRIM(HEMORATEST) = 'DC' AND TRIM(KISNR) = 'S1' "
                              "AND TRIM(WANNEIN) = 'W1' AND COALESCE(TRIM(KNR), '') = '' AND DETAILSTATUS = 'KORR' ORDER BY WannEinErg DESC"},
    // The assignment list's requests with units outstanding, read after every completion.
    {"patkr_a_open", "SELECT p.pnr, b.BARTTYP FROM Patkr_a p, patstamm s, blutart b WHERE p.aktiv = -1 AND s.pnr = p.pnr AND "
                     "s.aktiv = -1 AND b.blutart = p.BART AND b.aktiv = -1 AND b.EIGENBLUT = 0 AND p.K_rest > 0"},
};

TEST_P(UpgradeFindingsIndexes, UpgradedAndNewSitesReadByPatientThroughTheirIndexes)
{
    db::Database old = makeFirstVersion();
    old.execute(QStringLiteral("INSERT INTO Coombs (INTDC, pnr, Aufnahme, aktiv) VALUES ('C1', 'P1', 'A1', -1)"));
    old.execute(QStringLiteral("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES ('D1', 'P1', 'A1', 'Bemerkung', -1)"));
    setup::upgradeSite(old);
    ASSERT_EQ(old.schemaVersion(), schema::site().version());
    db::Database fresh = openFresh();
    ASSERT_TRUE(setup::createSite(fresh));
    for (db::Database* db : {&old, &fresh})
        for (const Read& r : kReads) {
            const QString p = plan(*db, QString::fromLatin1(r.sql));
            EXPECT_TRUE(p.contains(QString::fromLatin1(r.index))) << (db == &old ? "upgraded: " : "new: ") << p.toStdString();
        }
    EXPECT_EQ(old.query(QStringLiteral("SELECT INTDC FROM Coombs WHERE pnr = ? AND aktiv = -1"), {QStringLiteral("P1")}).text(QStringLiteral("INTDC")),
              "C1");
    EXPECT_EQ(old.query(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE Pnr = ? AND aktiv = -1"), {QStringLiteral("P1")}).text(QStringLiteral("Anm1")),
              "Bemerkung");
}

INSTANTIATE_TEST_SUITE_P(Engines, UpgradeFindingsIndexes, testing::ValuesIn(hemora::test::engines()), hemora::test::engineName);

}  // namespace
