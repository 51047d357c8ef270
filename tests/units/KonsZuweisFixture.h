// Fixture of the unit assignment suites: the receipt fixture's site, a crossmatch product "EK"
// (slen 3), a product without crossmatch "FFP" (slen 2), the daily-job check off, the stand-ins
// of the prints recording, and the pause after the work sheet counted instead of waited.
#pragma once
#include "units/UnitsFixture.h"
#include "units/frmKonsZuweis.h"
#include "core/Proc.h"

#include <QGroupBox>

// What the recorders were asked to do, one line per call ("kreuz_dru|<pnr>", ...).
inline QStringList& konsZuweisRecord()
{
    static QStringList r;
    return r;
}

namespace hemora::test {

class KonsZuweisTest : public UnitsTest {
protected:
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        resetKonsZuweisServices();
        konsZuweisRecord().clear();
        konsZuweisServices().pause = [this](int ms) { paused_ += ms; };
        // The documents are the report module's; the assignment's tests follow their calls.
        auto& d = konsZuweisServices();
        d.konsbegleitschein_bar = [](const QString& knr, const QString& bart, const QString& pnr, const QString& auf,
                                     const QString& erg, short fk, db::Database&) {
            konsZuweisRecord() << QStringLiteral("konsbegleitschein_bar|%1|%2|%3|%4|%5|%6").arg(knr, bart, pnr, auf, erg).arg(fk);
        };
        d.kreuz_dru = [](db::Database&, const QString& pnr) { konsZuweisRecord() << QStringLiteral("kreuz_dru|") + pnr; };
        d.PrintKonsBefFK = [](const Released& r, const QString& knr, const QString& pnr, const QString& bart, const QString& auf, const QString& abldat,
                              const QString& bgr, const QString& gebdat, const QString& erg, db::Database&) {
            r.require();
            konsZuweisRecord() << QStringLiteral("PrintKonsBefFK|%1|%2|%3|%4|%5|%6|%7|%8").arg(knr, pnr, bart, auf, abldat, bgr, gebdat, erg);
        };
        d.LS_EINZEL_DRUCK_START = [](const QString& vonWo, const QString& knr, const QString& bart, const QString& pnr,
                                     const QString& auf, const QString& station, const QString& ext, db::Database&) {
            konsZuweisRecord() << QStringLiteral("LS_EINZEL_DRUCK_START|%1|%2|%3|%4|%5|%6|%7").arg(vonWo, knr, bart, pnr, auf, station, ext);
        };
        d.kons_ein_etikette = [](const QString& knr, const QString& bart, const QString& bgr, const QString& abldat) {
            konsZuweisRecord() << QStringLiteral("kons_ein_etikette|%1|%2|%3|%4").arg(knr, bart, bgr, abldat);
        };
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        blutart("EK3", -1, 3);
        blutart("FFP", 0, 2);
    }
    void TearDown() override
    {
        zu_.reset();
        resetKonsZuweisServices();
        konsZuweisRecord().clear();
        UnitsTest::TearDown();
    }

    void blutart(const char* code, int krTest, int slen, const char* typ = "", int eigenblut = 0, int aktiv = -1)
    {
        row("blutart", {"blutart", "KR_TEST", "slen", "BARTTYP", "EIGENBLUT", "aktiv"},
            {QString::fromLatin1(code), krTest, slen, *typ ? QVariant(QString::fromLatin1(typ)) : QVariant(), eigenblut, aktiv});
    }
    void patient(const QString& pnr, const QString& bgr, const QString& gdat = QStringLiteral("14.07.1980"),
                 const QString& sex = QStringLiteral("M"), int aktiv = -1)
    {
        row("patstamm", {"pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "aktiv"},
            {pnr, QStringLiteral("Huber"), QStringLiteral("Eva"), gdat, QStringLiteral("1980.07.14"), bgr, sex, aktiv});
    }
    void request(const QString& pnr, const QString& auf, const char* bart, int kanz, int krest,
                 const QVariant& muster = QStringLiteral("A +"))
    {
        row("Patkr_a", {"pnr", "aufnahme", "BART", "Kanz", "K_rest", "bgrMuster", "autosearch", "aktiv"},
            {pnr, auf, QString::fromLatin1(bart), kanz, krest, muster, 0, -1});
    }
    void unit(const QString& knr, const char* bart, const QString& bgr, const QString& abldat = QStringLiteral("2026.04.20"),
              const QVariant& stat = QVariant(), const QString& pnr = QString(), const QString& auf = QString(),
              const QVariant& kell = QVariant(), const QVariant& rh = QVariant(), const QVariant& npnr = QVariant())
    {
        const QString b = QString::fromLatin1(bart);
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "ABLDATUM", "stat", "Pnr", "AUFNAHME", "KELL", "rh", "NPNR",
                         "druck", "status", "AKTIV"},
            {b + knr + QStringLiteral("2026.03.0109:00:00"), knr, b, bgr, abldat,
             abldat.mid(8, 2) + QLatin1Char('.') + abldat.mid(5, 2) + QLatin1Char('.') + abldat.left(4), stat,
             pnr.isNull() ? QVariant() : QVariant(pnr), auf.isNull() ? QVariant() : QVariant(auf), kell, rh, npnr, -1,
             QStringLiteral(" "), -1});
    }

    frmKonsZuweis& openScreen()
    {
        zu_.reset(new frmKonsZuweis);
        zu_->show();
        return *zu_;
    }
    // Opens the request in the given row of the list by double-click.
    void openRequest(int listRow = 0)
    {
        zu_->SSDBGrid1->setCurrentRow(listRow);
        zu_->SSdbGrid1_DblClick();
    }
    QStringList cells(DataGrid* g, const char* key)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->cell(r, QString::fromLatin1(key));
        return out;
    }
    QStringList candidates() { return cells(zu_->SSDBGrid3, "KNR"); }
    void selectCandidate(const QString& knr)
    {
        const int r = static_cast<int>(candidates().indexOf(knr));
        ASSERT_GE(r, 0) << knr.toStdString();
        zu_->SSDBGrid3->addToSelection(zu_->SSDBGrid3->bookmark(r));
        zu_->ssdbgrid3_Click();
    }
    void selectReserved(const QString& knr)
    {
        const int r = static_cast<int>(cells(zu_->SSDBGrid2, "KNR").indexOf(knr));
        ASSERT_GE(r, 0) << knr.toStdString();
        zu_->SSDBGrid2->addToSelection(zu_->SSDBGrid2->bookmark(r));
        zu_->SSDBGRID2_Click();
    }
    // One row of a table as "col=value|..." for the columns asked.
    QString rowOf(const QString& sql, const QVariantList& params = {})
    {
        const db::Recordset rs = db().query(sql, params);
        if (rs.isEOF()) return QStringLiteral("<none>");
        QStringList out;
        for (int i = 0; i < rs.columns().size(); ++i)
            out << (rs.field(i).isNull() ? QStringLiteral("<NULL>") : vb::trim(rs.field(i).toString()));
        return out.join(QLatin1Char('|'));
    }
    QString stock(const QString& knr, const char* bart = "EK3")
    {
        return rowOf(QStringLiteral("SELECT Pnr, AUFNAHME, stat, druck FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1"),
                     {knr, QString::fromLatin1(bart)});
    }
    QString counts(const QString& pnr, const char* bart = "EK3")
    {
        return rowOf(QStringLiteral("SELECT Kanz, K_rest FROM Patkr_a WHERE pnr = ? AND BART = ? AND aktiv = -1"),
                     {pnr, QString::fromLatin1(bart)});
    }

    std::unique_ptr<frmKonsZuweis> zu_;
    int paused_ = 0;
};

}  // namespace hemora::test
