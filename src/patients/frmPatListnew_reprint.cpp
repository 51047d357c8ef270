// The reprints of the patient data window: the patient's blood-group card, and again the
// autologous-blood, day-number and DiaMed labels that other workflows print first.
#include "patients/frmPatListnew.h"

#include "controls/ListView.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "patients/FrmEigenblut.h"
#include "reports/FindingHead.h"
#include "reports/HMLOCREP_1_findings.h"
#include "reports/HMLOCREP_1_labels.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

#include <algorithm>
#include <vector>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

// Checks the list first and the marked row second, and shows the message itself, so a caller only
// has to stop on false. CSuchen_Click hides the list until it has results, so a hidden list means
// there is nothing to choose from, whatever row was marked in it before.
bool frmPatListnew::rowChosen()
{
    if (patdat_->isHidden()) {
        platform::MsgBox(QStringLiteral("sie müssen zuerst Patienten suchen !"), platform::vbOKOnly | platform::vbCritical);
        return false;
    }
    if (ListView1_->selectedRow() < 0) {
        platform::MsgBox(QStringLiteral("Sie müssen ganz links eine Zeile markieren!"), platform::vbOKOnly | platform::vbCritical);
        return false;
    }
    return true;
}

// Sub-item 0 is the row's own text, which the handlers here use as the patient number; higher
// numbers are the columns beside it. Without a marked row it throws instead of returning an empty
// text, so the calling step fails before anything is read or printed for an empty number.
QString frmPatListnew::rowValue(int sub) const
{
    const int r = ListView1_->selectedRow();
    if (r < 0) throw hemora::HemoraError(hemora::err::ObjectNotSet, hemora::err::text(hemora::err::ObjectNotSet));
    return sub == 0 ? ListView1_->itemText(r) : ListView1_->subItem(r, sub);
}

// Prints the card from stored data: the marked row supplies only the patient number, and name,
// group and antibodies are read again in steps 3 to 5. The button stays disabled while this runs,
// so a second click cannot start another card, and it is enabled again on the last line.
void frmPatListnew::pbBGRAusweis_Click()
{
    Proc p("[frmPatListnew] Private Sub pbBGRAusweis_Click()");
    pbBGRAusweis_->setEnabled(false);
    db::Database db1;
    QString pnr, name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst;
    QString abo, rh, formel, kell, ak, journal;
    bool chosen = false;
    p(1, [&] { chosen = rowChosen(); });
    // rowChosen has already told the user what is missing, so without a row the whole block is
    // skipped, the closing message included.
    if (chosen) {
        p(2, [&] { db1 = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
        p(3, [&] {
            pnr = rowValue(0);
            // A number without a master row comes back as a flag, not as an error. It is turned
            // into an error here because name and blood group would otherwise stay empty and the
            // following steps would work on them.
            short notFound = 0;
            Module7::get_patstamm_info(pnr, name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst, db1, notFound);
            if (notFound != 0)
                throw hemora::HemoraError(hemora::err::NoCurrentRecord,
                                          QStringLiteral("Kein Patient ") + pnr + QStringLiteral(" gefunden: kein Blutgruppenausweis"));
        });
        // Splits the group read in step 3 into the parts the card prints separately, so it has to
        // follow that step.
        p(4, [&] { HMLOCREP_1::bgrausweisTeile(bgr, abo, rh, formel, kell); });
        p(5, [&] {
            if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) {
                // Not read: the release below is not reached.
                if (const std::optional<QString> text = HMLOCREP_1::AKText4BefundStandard(pnr)) ak = *text;
                return;
            }
            auto& services = hemora::lookupServices();
            // The day number is read only if both BEFUND_LINDGAU and TAGESNUMMER_QRM are 1. With 1
            // and 0, for example, the card gets the antibody text and an empty journal.
            const bool qrm = settings::integer(QStringLiteral("TAGESNUMMER_QRM")) == 1;
            QString second;
            hemora::service(services.AKStatus4Patient, "AKStatus4Patient")(pnr, ak, second, QString(), -1, db1);
            if (qrm) journal = hemora::service(services.LastTagesnummer4Patient, "LastTagesnummer4Patient")(pnr, db1);
        });
        // The card vouches for the group and the antibodies: it goes only after every read above.
        p.release(6, [&](const hemora::Released& r) {
            HMLOCREP_1::bgrausweis_druck(r, name, vorname, gebdat, abo, rh, formel, kell, ak, journal, svnr);
        });
        if (!p.whole())
            platform::MsgBox(QStringLiteral("Der Blutgruppenausweis für ") + pnr +
                                 QStringLiteral(" wurde nicht ausgegeben: nicht alle Daten des Patienten konnten gelesen werden."),
                             platform::vbOKOnly | platform::vbExclamation);
    }
    // The connection belongs to this handler alone. It is unset if no row was chosen or the open
    // failed, hence the test before closing.
    if (db1.isSet()) db1.close();
    pbBGRAusweis_->setEnabled(true);
}

// Prints autologous labels from the stored master and donation. rowChosen is not asked here:
// without a marked row rowValue throws inside step 1. The hourglass is reset in a step of its own
// after the printing.
void frmPatListnew::CmdDruck_Click()
{
    Proc p("[frmPatListnew] Private Sub CmdDruck_Click()");
    QString pnr;
    hemora::DonationLabelFacts facts;
    // No labels without her stored master: an autologous label must never go out blank, nor with a
    // list's copy of her.
    p.guard(1, [&] {
        pnr = rowValue(0);
        facts = hemora::readDonationLabelFacts(pnr, QString(), dbPatList_);
        if (!facts.patientFound)
            throw hemora::HemoraError(hemora::err::NoCurrentRecord,
                                      QStringLiteral("Kein Patient ") + pnr + QStringLiteral(" gefunden: keine Eigenblutetikette"));
        // Comes last in the step, so a missing row or master is reported before the pointer
        // changes.
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        gebdat_->setText(facts.gebdat);
        vorname_->setText(facts.vorname);
        name1_->setText(facts.name);
    });
    p.release(3, [&] {
        // The setting is the number of copies: 3 prints for i = 0, 1 and 2, while 0 or less prints
        // none. The unit labels further down do not depend on this number.
        const int n = settings::integer(QStringLiteral("EIGENBLUT_ETIKETTE"));
        for (int i = 0; i < n; ++i) HMLOCREP_1::EIGENBLUT_ETIKETTE(facts.name, facts.vorname, facts.gebdat, facts.bgr);
        // Her last donation's unit labels, as its row stands.
        if (settings::integer(QStringLiteral("EB_ETIK")) == 2 && facts.donationFound)
            HMLOCREP_1::EIGENBLUT_ETIKETTE_ERY_PLASMA(facts.name, facts.vorname, facts.gebdat, facts.bgr, facts.abnahmed, facts.knr);
    });
    p(4, [&] { Module2::ResetHourglass(this); });
}

// Reprints the day label: identity from the master, day number, case and admission from Patdat,
// then the ward for that admission. A missing row is reported by rowChosen; for another hospital's
// patient the handler ends without a message.
void frmPatListnew::pbNachdruckTagetik_Click()
{
    Proc p("[frmPatListnew] Private Sub pbNachdruckTagetik_Click()");
    bool chosen = false;
    p(1, [&] { chosen = rowChosen(); });
    // The day number, case and ward are the site's own: never printed for another hospital's patient.
    if (!chosen || !searchIsLocal()) return;
    QString pnr, name, vorname, gebdatum, sex, kisnr, tagesnummer, aufnahme, station;
    // Who she is as her master holds it, not as the list shows her.
    p.guard(2, [&] {
        pnr = rowValue(0);
        const HMLOCREP_1::finding::StoredPatient who = HMLOCREP_1::finding::readStoredPatient(pnr, dbPatList_);
        if (!who.found)
            throw hemora::HemoraError(hemora::err::NoCurrentRecord,
                                      QStringLiteral("Kein Patient ") + pnr + QStringLiteral(" gefunden: keine Tagesetikette"));
        name = who.name;
        vorname = who.vorname;
        gebdatum = who.gebDat;
        sex = who.geschlecht;
    });
    p(3, [&] {
        // The last admission's values stand, an empty day number included.
        const auto text = [](const QVariant& v) { return v.isNull() ? QString() : vb::rtrim(v.toString()); };
        // Each row overwrites the three variables, so the ascending order decides which admission
        // remains: rows with aufnahme 1 and 2 leave the values of 2. Without an active row all
        // three stay empty.
        dbPatList_.forEachRow(QStringLiteral("SELECT kisnr, tagesnumm, aufnahme FROM Patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                              {vb::rtrim(pnr)}, [&](const QVariantList& v) {
                                  kisnr = text(v.at(0));
                                  tagesnummer = text(v.at(1));
                                  aufnahme = text(v.at(2));
                              });
    });
    // The ward is looked up by the admission found in step 3, so the two steps cannot change
    // places.
    p(4, [&] { Module7::get_station(pnr, aufnahme, station, dbPatList_); });
    p(5, [&] {
        HMLOCREP_1::tagesnummer_etikette(tagesnummer, pnr, aufnahme, kisnr, station, name, vorname, gebdatum, sex, 1);
    });
}

// Takes the identity from the marked row and the numbers from the patient's work-list row, then
// prints the DiaMed label. haveRow and found carry the outcome of the steps: no row means no
// lookup and no message, and a row without a work-list entry leads to the message in step 7.
void frmPatListnew::Command2_Click()
{
    Proc p("[frmPatListnew] Private Sub Command2_Click()");
    // The work list is the site's own: never printed for another hospital's patient.
    if (!searchIsLocal()) return;
    Command2_->setEnabled(false);
    QString gebdatum, vorname, pnr, name, sex;
    bool haveRow = false;
    p(1, [&] {
        gebdatum = vb::trim(rowValue(kGebdatum));
        vorname = vb::trim(rowValue(kVorname));
        pnr = vb::trim(rowValue(0));
        name = vb::trim(rowValue(kName));
        sex = vb::trim(rowValue(kSex));
        // Set only after every column was read. If rowValue throws, it stays false and steps 3 and
        // 7 do nothing.
        haveRow = true;
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        vorname_->setText(vorname);
        name1_->setText(name);
    });
    const bool qrm = settings::integer(QStringLiteral("TAGESNUMMER_QRM")) == 1;
    const bool local = settings::integer(QStringLiteral("DIAMED_DATABASE_LOCAL")) == 1;
    db::Database workList;
    bool found = false;
    QString diamedNr, aufnahme, station, birth;
    p(3, [&] {
        if (!haveRow) return;
        // The workstation's own work-list file: no account, the file as the admission writes it.
        if (local) workList = db::Database::openSqlite(Module5::diamedDatabasePath());
        // Both sources answer the same query. Only workList is closed at the end, because
        // dbPatList_ is the window's own connection and is used by other handlers.
        db::Database& source = local ? workList : dbPatList_;
        struct Row {
            double key;
            QVariantList v;
        };
        // The rows are collected and sorted here because the query orders texts: as texts "10"
        // comes before "9", as numbers after it.
        std::vector<Row> rows;
        source.forEachRow(QStringLiteral("SELECT lfdnr, aufnahme, station, gebdat, tagesnumme FROM bgr_arbeitsplatzliste "
                                         "WHERE pnr = ? AND aktiv = -1 ORDER BY lfdnr, tagesnumme"),
                          {pnr}, [&](const QVariantList& v) {
                              // The numbers are texts: ordered by their value, as the work list counts them.
                              const QVariant& k = qrm ? v.at(0) : v.at(4);
                              rows.push_back({settings::readNumber(k.isNull() ? QString() : k.toString()), v});
                          });
        if (rows.empty()) return;
        // The last row of the order: lfdnr ascending, else the day number descending.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return qrm ? a.key < b.key : a.key > b.key; });
        // With keys 9, 10 and 11 the last row is 11 under TAGESNUMMER_QRM and 9 without it. The
        // sort is stable, so among equal keys the query's last row wins. The return on an empty
        // list above makes back() valid.
        const QVariantList& last = rows.back().v;
        const auto text = [](const QVariant& v) { return v.isNull() ? QString() : vb::trim(v.toString()); };
        found = true;
        diamedNr = text(last.at(0));
        aufnahme = text(last.at(1));
        station = text(last.at(2));
        birth = text(last.at(3));
    });
    if (found) {
        p(4, [&] {
            // Until here diamedNr holds the work list's lfdnr. Under TAGESNUMMER_QRM it goes
            // through this lookup, with patient and admission, before the label is printed.
            if (qrm) Module7::get_patdat_tagesnummer(pnr, aufnahme, diamedNr, dbPatList_);
        });
        QString hospitalNr;
        p(5, [&] {
            if (settings::integer(QStringLiteral("ASTM_ETIK_VERSION")) == 1)
                hospitalNr = hemora::service(hemora::lookupServices().GetStandKst4Aufnahme, "GetStandKst4Aufnahme")(pnr, aufnahme, dbPatList_);
        });
        p(6, [&] { HMLOCREP_1::DiaMed_etikette(diamedNr, pnr, aufnahme, hospitalNr, station, name, vorname, birth, sex); });
    } else if (haveRow) {
        p(7, [&] {
            platform::MsgBox(QStringLiteral("Patient ") + name + QLatin1Char(' ') + pnr +
                                 QStringLiteral(" in der Tabelle BGR_Arbeitsplatzliste nicht gefunden!"),
                             platform::vbOKOnly);
        });
    }
    // Also after an error the user chose to leave on.
    if (workList.isSet()) workList.close();
    Module2::ResetHourglass(this);
    Command2_->setEnabled(true);
}
