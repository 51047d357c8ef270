// Fixture of the antigen-typing suites: the unit assignment fixture's site with red cells "EKA" (crossmatch,
// slen 10) and plasma "FFP" (no crossmatch, slen 2), the daily-job check off, the antigen tables,
// the services booked and the Ortho orders recorded, and helpers for requests, units and screens.
#pragma once
#include "units/KonsZuweisFixture.h"

#include "data/LookupServices.h"
#include "data/Module5.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "serology/AntigenTables.h"
#include "serology/frmAK4KonsZuweis.h"
#include "serology/frmAnaAK4Kons.h"

#include <QLabel>
#include <QRegularExpression>

namespace hemora::test {

class AntigenTest : public KonsZuweisTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        KonsZuweisTest::addTables(c);
        schema::addAntigenTables(c);
    }
    void SetUp() override
    {
        KonsZuweisTest::SetUp();
        if (IsSkipped()) return;
        savedWriters_ = Module5::services();
        savedLookups_ = lookupServices();
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n, db::Database&) {
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
        };
        lookupServices().Ortho_Export = [this](std::vector<OrthoPatient>& p, std::vector<OrthoTest>& t, db::Database&) {
            for (const OrthoPatient& x : p) ortho << QStringLiteral("PATIENT|%1|%2|%3").arg(x.pnr, x.field11, x.aufnahme);
            for (const OrthoTest& x : t) ortho << QStringLiteral("TEST|%1|%2|%3").arg(x.pnr, x.text2).arg(x.flags[8]);
            return short(0);
        };
        blutart("EKA", -1, 10);  // red cells, matched on group and Rh
        db().execute(QStringLiteral("UPDATE blutart SET bezeichnun = 'Erythrozyten' WHERE blutart = 'EKA'"));
    }
    void TearDown() override
    {
        as_.reset();
        rs_.reset();
        Module5::services() = savedWriters_;
        lookupServices() = savedLookups_;
        KonsZuweisTest::TearDown();
    }

    // An admission's antigen-typing request (aktiv -2) beside its ordinary request (aktiv -1).
    void typingRequest(const QString& pnr, const QString& auf, const char* bart, int kanz, int typingRest = -9999,
                       const QVariant& ordinaryRest = QVariant())
    {
        request(pnr, auf, bart, kanz, ordinaryRest.isNull() ? kanz : ordinaryRest.toInt());
        row("Patkr_a", {"pnr", "aufnahme", "BART", "Kanz", "K_rest", "bgrMuster", "autosearch", "aktiv"},
            {pnr, auf, QString::fromLatin1(bart), kanz, typingRest, QStringLiteral("A +"), 0, -2});
    }
    // A unit assigned for typing (ak4kons).
    void assigned(const QString& pnr, const QString& auf, const QString& knr, const char* bart = "EKA",
                  const QString& stat = QStringLiteral("ANA"), int flag = -1, const QString& konsbgr = QStringLiteral("A +"))
    {
        row("ak4kons", {"INTKZU", "pnr", "Aufnahme", "bart", "bgr", "konsbgr", "knr", "stat", "name", "vorname", "abldat",
                        "geschlecht", "gebdat", "new", "aktiv"},
            {pnr + auf + knr, pnr, auf, QString::fromLatin1(bart), QStringLiteral("A +"), konsbgr, knr, stat,
             QStringLiteral("Huber"), QStringLiteral("Eva"), QStringLiteral("20.04.2026"), QStringLiteral("W"),
             QStringLiteral("14.07.1980"), flag, -1});
    }

    frmAK4KonsZuweis& assignScreen()
    {
        as_.reset(new frmAK4KonsZuweis);
        as_->show();
        return *as_;
    }
    frmAnaAK4Kons& resultScreen()
    {
        rs_.reset(new frmAnaAK4Kons);
        rs_->show();
        return *rs_;
    }
    // Opens the request of the admission (the first row without one) from the assignment screen's list.
    void openTyping(const QString& pnr = QString(), const QString& auf = QStringLiteral("1"))
    {
        int row = 0;
        for (int r = 0; !pnr.isNull() && r < as_->SSDBGrid1->rowCount(); ++r)
            if (as_->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && as_->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME")) == auf) row = r;
        as_->SSDBGrid1->setCurrentRow(row);
        as_->ssdbgrid1_dblclick();
    }
    QStringList freeUnits() { return cells(as_->SSDBGrid3, "KNR"); }
    void selectFree(const QString& knr)
    {
        const int r = static_cast<int>(freeUnits().indexOf(knr));
        ASSERT_GE(r, 0) << knr.toStdString();
        as_->SSDBGrid3->addToSelection(as_->SSDBGrid3->bookmark(r));
        as_->ssdbgrid3_Click();
    }
    void selectAssigned(const QString& knr)
    {
        const int r = static_cast<int>(cells(as_->SSDBGrid2, "KNR").indexOf(knr));
        ASSERT_GE(r, 0) << knr.toStdString();
        as_->SSDBGrid2->addToSelection(as_->SSDBGrid2->bookmark(r));
        as_->SSDBGRID2_Click();
    }
    // Marks the work-list rows of the given patients, in this order.
    void mark(const QStringList& pnrs)
    {
        for (const QString& p : pnrs) {
            const int r = static_cast<int>(cells(rs_->SSDataGrid1, "PNR").indexOf(p));
            ASSERT_GE(r, 0) << p.toStdString();
            rs_->SSDataGrid1->addToSelection(rs_->SSDataGrid1->bookmark(r));
        }
    }
    int unitRow(const QString& knr) { return static_cast<int>(cells(rs_->grAnaKons, "KNR").indexOf(knr)); }
    void setCell(const QString& knr, const char* key, const QString& text)
    {
        rs_->grAnaKons->setCell(unitRow(knr), QString::fromLatin1(key), text);
    }
    QString typingCount(const QString& pnr, const QString& auf = QStringLiteral("1"))
    {
        return rowOf(QStringLiteral("SELECT Kanz, K_rest FROM Patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -2"), {pnr, auf});
    }
    QString ordinaryCount(const QString& pnr, const QString& auf = QStringLiteral("1"))
    {
        return rowOf(QStringLiteral("SELECT Kanz, K_rest FROM Patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
    }
    QString typing(const QString& knr)
    {
        return rowOf(QStringLiteral("SELECT stat, new, aktiv FROM ak4kons WHERE knr = ?"), {knr});
    }
    QStringList remarks(const QString& knr, const char* bart = "EKA")
    {
        QStringList out;
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT a.anmerkung FROM kons_anmerkung a, blutban1 b WHERE a.intb1Old = b.INTB1OLD AND b.KNR = ? "
                           "AND b.bart = ? AND b.AKTIV = -1 AND a.aktiv = -1 ORDER BY a.wannein"),
            {knr, QString::fromLatin1(bart)});
        for (const auto& r : rs.rows()) out << r.at(0).toString();
        return out;
    }
    QString stock(const QString& knr, const char* bart = "EKA") { return KonsZuweisTest::stock(knr, bart); }
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const db::Recordset rs = db().query(sql, params);
        for (const auto& r : rs.rows()) out << (r.at(0).isNull() ? QStringLiteral("<NULL>") : vb::trim(r.at(0).toString()));
        return out;
    }
    QStringList documents() const
    {
        QStringList out;
        for (const auto& j : printers_->jobs()) out << j.document;
        return out;
    }
    // The antigen-typing lists printed: "antigen_konserven_druck|<patient>|<admission>" as each shows them.
    QStringList antigenLists() const
    {
        QStringList out;
        static const QRegularExpression head(QStringLiteral("PNR (\\S+)\\s+Aufnahme (\\S+)"));
        for (const auto& j : printers_->jobs()) {
            if (j.document != QLatin1String("antigen_konserven.rpt")) continue;
            const QRegularExpressionMatch m = head.match(j.text.join(QLatin1Char('\n')));
            out << QStringLiteral("antigen_konserven_druck|%1|%2").arg(m.captured(1), m.captured(2));
        }
        return out;
    }

    std::unique_ptr<frmAK4KonsZuweis> as_;
    std::unique_ptr<frmAnaAK4Kons> rs_;
    QStringList booked, ortho;
    Module5::Services savedWriters_;
    LookupServices savedLookups_;
};

}  // namespace hemora::test
