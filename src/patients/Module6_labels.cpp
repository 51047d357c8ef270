// What follows the commit of an admission, in the store's order: the day-number labels, the
// DiaMed work-list row of the workstation's file with the DiaMed labels, the antibody
// differentiation screen and the findings print of an acute issue, the unit-request labels and
// the Ortho orders for single tests.
#include "core/Globals.h"
#include "core/ErrDesk.h"
#include "core/MenuService.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/DiaMedNumber.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "patients/Module6_store.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_labels.h"

#include <QWidget>

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;
using vb::trim;

namespace {

bool labelTicked(const S& s, S::Box b) { return s.boxState(b) == 1; }

// The number a label carries in the place of the hospital-system number.
QString labelNumber(const AdmissionStore& st, const QString& kisnr, Database& db1)
{
    if (settings::integer("ASTM_ETIK_VERSION") != 1) return kisnr;
    return service(lookupServices().GetStandKst4Aufnahme, "GetStandKst4Aufnahme")(st.pnr, st.aufnahme, db1);
}

// Labels in the association numbering print only for a number this store created.
bool labelNumberNew(const AdmissionStore& st)
{
    return settings::integer("TAGESNUMMER_QRM") != 1 || st.neueQrmNummer == -1;
}

// The KIS number as the store held it when it came to the label: read again before the queue row.
QString laterKisnr(const AdmissionStore& st) { return st.kisnrReread ? st.kisnrQueue : st.kisnr; }

// The work-list row in the workstation's DiaMed file, numbered from that file.
void localWorkListRow(AdmissionStore& st, Database& db1)
{
    Database dia = Database::openSqlite(Module5::diamedDatabasePath(), false);
    dia.transaction([&] { st.diamedNr = Module5::nextDiaMedNumber(dia); });
    dia.close();
    if (st.diamedNr.isEmpty()) {
        st.diamedOverflow = true;
        return;
    }
    QString sequence = st.diamedNr.right(2);
    if (Proc::outcomeOf([&] {
            Module5::write_to_bgr_arbeitsplatzliste(st.pnr, st.aufnahme, st.name, st.vorname, st.gebdat, sequence,
                                                    st.diamedNr, db1);
        }) != Proc::Completed) {
        // No gel-card label for a row that is not in the work list.
        st.diamedNr.clear();
        return;
    }
    setDiaMedDayNumber(st, db1);
}

}  // namespace

void printDayNumberLabels(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    const long units = st.konsanzahl;
    const bool extension = trim(st.aufnahme) != QLatin1String("0001") && labelTicked(s, S::Box::C_auftrag) &&
                           !trim(s.caption(S::Caption::Label7)).isEmpty();
    int copies = 0;
    if (extension) copies = settings::integer("ANZ_PATETIK_B_AUFTR_ERW");
    else if (units > 0 && settings::integer("KEINE_ETIK_BEI_KONSERVEN") == 1) copies = 0;
    else copies = settings::integer("ANZAHL_TAGESETIKETTEN");
    if (copies < 1) return;
    const QString number = labelNumber(st, st.kisnr, db1);
    if (!labelNumberNew(st)) return;
    HMLOCREP_1::tagesnummer_etikette(st.tagesnummer, st.pnr, st.aufnahme, number, st.station, st.name, st.vorname,
                                     st.gebdat, st.geschlecht, static_cast<short>(copies));
}

void printDiaMedLabels(AdmissionStore& st, Database& db1)
{
    if (st.diamedLocal) localWorkListRow(st, db1);
    // The store stands; the day's numbers are used up, so this sample gets no gel-card number.
    if (st.diamedOverflow) throw HemoraError(err::Overflow);
    if (!st.diamedLabels || st.diamedNr.isEmpty()) return;
    QString number = st.diamedNr;
    if (settings::integer("TAGESNUMMER_QRM") == 1) Module7::get_patdat_tagesnummer(st.pnr, st.aufnahme, number, db1);
    const QString label = labelNumber(st, laterKisnr(st), db1);
    if (!labelNumberNew(st)) return;
    HMLOCREP_1::DiaMed_etikette(number, st.pnr, st.aufnahme, label, st.station, st.name, st.vorname, st.gebdat,
                                st.geschlecht);
}

void openAcuteDifferentiation(const AdmissionStore& st)
{
    if (!st.akDifferenzierung) return;
    const QString name = QStringLiteral("frmAntikUnt");
    screens::requireRegistered(name);
    gAkPnr.clear();
    menus::disable(QStringLiteral("AKSUCHE"), name);
    if (QWidget* w = screens::show(name)) {
        QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
        frame->move(0, 0);
    }
}

void printAcuteFindings(AdmissionStore& st, Database& db1)
{
    if (!st.akutBefund) return;
    QString aufnahme = st.aufnahme, jobnr;
    HMLOCREP_1::bgrbef_dru(st.pnr, aufnahme, jobnr, 0, 0, 1, db1);
}

void printUnitRequestLabels(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    if (settings::integer("KONS_ETIK_BEI_ANFORDERUNG") != 1 || st.konsanzahl <= 0) return;
    const auto type = db1.scalar(QStringLiteral("SELECT BARTTYP FROM blutart WHERE blutart = ? AND aktiv = -1"),
                                 {trim(s.listText(S::List::ComboBart))});
    // A product without an active row or type gets no labels, without a message.
    if (!type || type->isNull()) return;
    HMLOCREP_1::print_KONS_ETIK_BEI_ANFORDERUNG(gAdmPnr, gAdmAufnahme, static_cast<short>(st.konsanzahl), st.name,
                                                st.vorname, st.gebdat, st.geschlecht);
    if (trim(type->toString()) != QLatin1String("BT") || settings::integer("ANZAHL_TAGESETIKETTEN") <= 0 ||
        settings::integer("TAGETIK_FUER_KONSERVEN") != 1)
        return;
    const QString number = labelNumber(st, laterKisnr(st), db1);
    HMLOCREP_1::tagesnummer_etikette_konserve(st.tagesnummer, st.pnr, st.aufnahme, number, st.station, st.name,
                                              st.vorname, st.gebdat, st.geschlecht);
}

void sendOrthoOrders(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    if (trim(st.aufnahme) == QLatin1String("0001") || settings::integer("ORTHO_AUTOVIEW") != 1) return;
    const bool bgrBest = labelTicked(s, S::Box::ChBgrBest);
    // Order, test and the flag it sets (flags counted from 1).
    struct Order {
        bool due;
        int flag;
    };
    const Order orders[] = {
        {labelTicked(s, S::Box::C_AK_scr) && !bgrBest && settings::integer("ORTHO_AKS_ALLEINE") == 1, 2},
        {labelTicked(s, S::Box::C_AK_scr) && bgrBest && settings::integer("ORTHO_AKS_EXTRAPROFIL4BGKURZ") == 1, 2},
        {labelTicked(s, S::Box::CdirCoombs) && !bgrBest && settings::integer("ORTHO_DCT_ALLEINE") == 1, 7},
        {labelTicked(s, S::Box::Rhesus) && !bgrBest && settings::integer("ORTHO_RHFO_ALLEINE") == 1, 8},
    };
    for (const Order& o : orders) {
        if (!o.due) continue;
        std::vector<OrthoPatient> patients{{st.pnr, QString(""), st.aufnahme}};
        std::vector<OrthoTest> tests(1);
        tests[0].pnr = st.pnr;
        tests[0].text2 = QString("");
        tests[0].flags[o.flag - 1] = -1;
        service(lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, db1);
    }
}

}  // namespace Module6
