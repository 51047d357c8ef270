// Fixture of the admission commit suites: the admission screen fixture with the archive's day-number
// tables, slots and window wired as at start-up, a ward and a product to choose, and the new or
// known patient prepared on the screen. The clock stands on 15 March 2024 14:22:01.
#pragma once
#include "archive/frmShowQRMTagesnummer.h"
#include "archive/mod_ldgaqrm.h"
#include "core/ErrDesk.h"
#include "patients/AdmissionFixture.h"
#include "patients/Module6_store.h"

#include <QPointer>

namespace hemora::test {

class CommitTest : public AdmissionTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addDayNumberTables(c);
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        lookupServices().AskQRMTagesnummer = &mod_ldgaqrm::AskQRMTagesnummer;
        lookupServices().DrawQRMTagesnummer = &mod_ldgaqrm::DrawQRMTagesnummer;
        lookupServices().GetStandKst4Tagesnummer = &mod_ldgaqrm::GetStandKst4Tagesnummer;
        lookupServices().GetStandKst4Aufnahme = &mod_ldgaqrm::GetStandKst4Aufnahme;
        // The day-number window as registered at start-up; the test keeps what it showed.
        registerDayNumberWindow();
        screens::ScreenHooks h;
        h.create = [] { return static_cast<QWidget*>(new frmShowQRMTagesnummer); };
        h.topLevel = true;
        h.opened = [this](QWidget* w) { window_ = w; };
        h.closed = [this] {
            if (!window_) return;
            shownDayNumbers << window_->findChild<QLabel*>(QStringLiteral("lQRMTagesnummer"))->text() + QLatin1Char('|') +
                                   window_->findChild<QLabel*>(QStringLiteral("lPatient"))->text();
        };
        screens::registerScreen(frmShowQRMTagesnummer::Name, h);
        setSetting(QStringLiteral("ZEIT4ANZEIGE_QRMTAGESNUMMER"), 0);
        setSetting(QStringLiteral("PATAUF_ABDATUM_ENABLED"), 1);
        setSetting(QStringLiteral("PATAUF_ABZEIT_ENABLED"), 1);
        // The unit request's follow-up (the assignment screen) only where a case asks for it.
        setSetting(QStringLiteral("K_AUSWAHL"), 0);
        account(QStringLiteral("K1"), QStringLiteral("STAT1"));
        product(QStringLiteral("EK"), 1);
        gAdmPnr.clear();
        gAdmAufnahme.clear();
        gLogPatdat = QStringLiteral("\\TEST_PATDAT.LOG");
    }
    void TearDown() override
    {
        gAdmEmergency = 0;
        gPatIsChild = 0;
        gLogPatdat.clear();
        AdmissionTest::TearDown();
    }

    // A new patient started from the search fields, with first name, birth date, sex and ward.
    frmPateinneux1& newPatient()
    {
        frmPateinneux1& s = screen() ? *screen() : open();
        s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
        s.CNeuaufnahme_Click();
        s.setFieldText(S::Field::vorname, QStringLiteral("EVA"));
        s.setFieldText(S::Field::TGebdat, QStringLiteral("07.03.1961"));
        s.setBoxState(S::Box::OptionGeschlecht_1, 1);
        s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
        return s;
    }
    // The known patient M2403001 (admitted once before) taken over for a further admission "0002".
    // Without rows: the patient of the fixture taken over once more.
    frmPateinneux1& knownPatient(bool addRows = true)
    {
        if (addRows) {
            patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
            row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "aktiv"},
                {QStringLiteral("OLD1"), QStringLiteral("M2403001"), QStringLiteral("0001"), QStringLiteral("AZ77"), -1});
        }
        frmPateinneux1& s = screen() ? *screen() : open();
        s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
        s.search();
        s.selectGridRow(S::Grid::PatDat, 0);
        s.CAufnehmen_Click();
        s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
        return s;
    }
    // Rows of the admission (patient number) in every table the store writes.
    int admissionRows(const QString& pnr)
    {
        int n = 0;
        for (const char* t : {"Pat_stat", "Dat_An", "IntAnm", "anf_pers", "abn_pers", "Diagnose"})
            n += count(QString::fromLatin1(t), QStringLiteral("pnr = ?"), {pnr});
        n += count(QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND intPd <> 'OLD1'"), {pnr});
        n += count(QStringLiteral("patstamm"), QStringLiteral("pnr = ? AND intPST <> ?"), {pnr, pnr + QStringLiteral("MUSTER")});
        n += count(QStringLiteral("QRMTagesnummer"), QStringLiteral("PNR = ?"), {pnr});
        n += count(QStringLiteral("titel")) + count(QStringLiteral("prename")) + count(QStringLiteral("LFDNR4DATAVUE"));
        return n;
    }

    QStringList shownDayNumbers;

private:
    QPointer<QWidget> window_;
};

}  // namespace hemora::test
