// The patient search statement, the local-match grid, the ward preselection and the emergency
// blood-group entry of the admission screen.
#include "controls/ResultPreset.h"
#include "patients/Module6_admission.h"

#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;

// Builds a prefix search over the active rows. The text goes to sqlstmt and the values to params,
// and the two belong together in one query. An empty criterion adds no condition, so with all of
// them empty every active row except the newborn placeholders is found. columns becomes statement
// text as it stands, so it has to be a column list written in the code.
void pat_such_string(QString& sqlstmt, QVariantList& params, const QString& Tabelle, const QString& nname,
                     const QString& vorname, const QString& Pnr, const QString& gdat, const QString& svnr,
                     QLatin1StringView columns)
{
    Proc p("[Module6] Sub pat_such_string(sqlstmt As String, Tabelle As String, nname As String, vorname As String, "
           "Pnr As String, gdat As String)",
           {{"sqlstmt", sqlstmt}, {"Tabelle", Tabelle}, {"nname", nname}, {"vorname", vorname}, {"Pnr", Pnr},
            {"gdat", gdat}});
    QString table;
    // Only the two tables of the callers become statement text.
    p.guard(1, [&] {
        // The comparison ignores case, and the name put into the statement is the literal here,
        // not the caller's spelling. Any other table name ends in an exception.
        if (Tabelle.compare(QLatin1String("PATEIN"), Qt::CaseInsensitive) == 0) table = QStringLiteral("patein");
        else if (Tabelle.compare(QLatin1String("PATSTAMM"), Qt::CaseInsensitive) == 0) table = QStringLiteral("patstamm");
        else throw HemoraError(err::InternalError, QStringLiteral("Suchtabelle nicht zulässig: ") + Tabelle);
    });
    p(2, [&] {
        const QString wildcard = settings::text(QStringLiteral("SQL_DELI1"));
        // A row without first name is no newborn placeholder and stays findable.
        QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table +
                      QStringLiteral(" WHERE aktiv = -1 AND (vorname IS NULL OR vorname NOT IN ('@K1', '@K2', '@K3', '@K4'))");
        // Placeholders are matched by position, so values left from an earlier search would shift
        // every pair.
        params.clear();
        // Condition and value are added together, which keeps the nth question mark with the nth
        // value. With a wildcard of %, the number 123 adds "pnr LIKE ?" and the value 123%.
        const auto begins = [&](const char* column, const QString& value) {
            if (value.isEmpty()) return;
            sql += QStringLiteral(" AND ") + QLatin1String(column) + QStringLiteral(" LIKE ?");
            params << value + wildcard;
        };
        // "ß" and "SS" both: she is found whichever road stored her name.
        const auto named = [&](const char* column, const QString& value) {
            // nameBegins is given params as well, so that the values of its condition join the
            // same list, in step with the text.
            if (!value.isEmpty()) sql += QStringLiteral(" AND ") + hemora::lookups::nameBegins(QLatin1String(column), value, wildcard, params);
        };
        named("name", nname);
        named("vorname", vorname);
        begins("pnr", Pnr);
        begins("gdat", gdat);
        // Trailing blanks are cut first, so a number field holding only blanks counts as empty and
        // does not narrow the search.
        begins("SVNR", vb::rtrim(svnr));
        sqlstmt = sql + QStringLiteral(" ORDER BY name, vorname");
    });
}

// Runs a statement with its own params, as pat_such_string builds them, and shows the matches.
// With no match the grid stays empty, as it is cleared before the query.
void pateinneu_ssdbgrid1_fill(const QString& sqlstmt, const QVariantList& params, Database& db1)
{
    Proc p("[Module6] Sub pateinneu_ssdbgrid1_fill(sqlstmt As String, db1 As Database)",
           {{"sqlstmt", sqlstmt}, {"db1", objParam}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] {
        s = &requireAdmissionScreen();
        s->clearGrid(S::Grid::SSDataGrid1);
    });
    db::Recordset rs;
    p(2, [&] { rs = db1.query(sqlstmt, params); });
    p(3, [&] {
        // This order is the column order of the grid. The cells are read by name, so the SELECT
        // may list its columns in another order but has to supply all eight.
        static const char* columns[] = {"Pnr", "Name", "vorname", "gdat", "BGR", "GESCHLECHT", "dvnr1", "SVNR"};
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            for (const char* c : columns) cells << vb::trim(rs.text(QString::fromLatin1(c)));
            s->addGridRow(S::Grid::SSDataGrid1, cells);
        }
    });
}

// Preselects the ward: the account in the Lkisstation caption is looked up in konten, and its STAT
// is chosen in ComboStat. An account without an active row, or with a blank STAT, falls back to
// the first entry.
void make_station(Database& db1)
{
    Proc p("[Module6] Sub make_station(db1 As Database)", {{"db1", objParam}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    QString konto;
    p(2, [&] { konto = vb::trim(s->caption(S::Caption::Lkisstation)); });
    // A blank caption leaves the present ward selection untouched, unlike an unknown account.
    if (p.left() || konto.isEmpty()) return;
    p(3, [&] {
        // Only the first eight characters form the account in this mode: 1234567890 is looked up
        // as 12345678, while a shorter text stays whole.
        if (settings::integer(QStringLiteral("GET_ANFORDERUNG_RFC")) == 1) konto = konto.left(8);
    });
    QString stat;
    p(4, [&] {
        const db::Recordset rs = db1.query(QStringLiteral("SELECT STAT FROM konten WHERE konto = ? AND aktiv = -1"), {konto});
        // Only the first row is read, even if several active rows carry the account.
        if (!rs.isEOF()) stat = vb::trim(rs.text(QStringLiteral("STAT")));
    });
    p(5, [&] {
        if (!stat.isEmpty()) s->chooseListEntry(S::List::ComboStat, stat);
        else if (!s->listEntries(S::List::ComboStat).isEmpty()) s->setListIndex(S::List::ComboStat, 0);
    });
}

namespace {

// The serum counter-check layout of the site, when SGP_ART names one (else the card keeps its own).
void chooseSerumCheckLayout(IAdmissionScreen& s)
{
    const QString art = settings::text(QStringLiteral("SGP_ART"));
    if (art == QLatin1String("SGP") || art == QLatin1String("SGPII")) {
        // With the flag at 1, SGPII is shown in the SGP layout; without it each of the two keeps
        // its own.
        const bool plainSgp = settings::readNumber(settings::text(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"))) == 1;
        s.setSerumCheckLayout(plainSgp ? QStringLiteral("SGP") : art);
    } else if (art == QLatin1String("SGPAB") || art == QLatin1String("SGPAB0Z")) {
        s.setSerumCheckLayout(art);
    }
    // The title is set in every case, also when SGP_ART names none of the four layouts.
    s.setSerumCheckTitle(QStringLiteral("Serum-GP"));
}

// Shared by reset_bgr_eingabe and akut_tab2. reset_patientendaten makes the same four calls
// itself, so a change here has to be made there too.
void presetKellAndScreening(IAdmissionScreen& s)
{
    s.setEmergencyKind(S::Emergency::vlxPosNegNT2, QStringLiteral("KELL"));
    s.setEmergencyHint(S::Emergency::vlxPosNegNT2, resultPreset::hint(QStringLiteral("KELL_BEI_AKUTEM_BLUTAUSGANG")));
    s.setEmergencyKind(S::Emergency::vlxPosNegNT1, QStringLiteral("AK-Suchtest"));
    s.setEmergencyHint(S::Emergency::vlxPosNegNT1, resultPreset::hint(QStringLiteral("AK_SCR_BEI_AKUTEM_BLUTAUSGANG")));
}

}  // namespace

// The layout is chosen only when the control is shown; a hidden one keeps the layout it had.
void showSerumCheck(IAdmissionScreen& s)
{
    if (settings::integer(QStringLiteral("AKUT_SGP")) == 1) {
        s.setEmergencyVisible(S::Emergency::vlxKT_SGPErg_1, true);
        chooseSerumCheckLayout(s);
    } else {
        s.setEmergencyVisible(S::Emergency::vlxKT_SGPErg_1, false);
    }
}

// Empties the whole emergency entry. It has no guarded steps of its own, so an exception goes to
// the caller; akut_tab2 runs it inside one of its steps.
void reset_bgr_eingabe()
{
    IAdmissionScreen& s = requireAdmissionScreen();
    s.clearEmergency(S::Emergency::vlxKT_SGPErg_1);
    s.setSerumCheckReadings(QStringLiteral(" "));
    s.clearEmergency(S::Emergency::vlxBlutgruppePlus1);
    s.clearEmergency(S::Emergency::vlxRhplus1);
    for (S::Emergency e : {S::Emergency::vlxRhC1, S::Emergency::vlxRhD_1_m1, S::Emergency::vlxRhE1}) s.clearEmergency(e);
    s.clearEmergency(S::Emergency::vlxPosNegNT1);
    s.clearEmergency(S::Emergency::vlxPosNegNT2);
    presetKellAndScreening(s);
    // This can only hide the screening control, never show it. A caller that wants it visible has
    // to show it itself, as akut_tab2 does.
    if (settings::integer(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG")) != 1)
        s.setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
}

// Switches between two views: exactly NEUAUFNAHME opens the emergency blood-group entry, any other
// value the analyses frame. bgr is emptied for the caller in both cases.
void akut_tab2(const QString& aufn, QString& bgr)
{
    Proc p("[Module6] Sub akut_tab2(aufn As String, bgr As String)", {{"aufn", aufn}, {"bgr", bgr}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    p(2, [&] { bgr.clear(); });
    if (aufn == QLatin1String("NEUAUFNAHME")) {
        p(3, [&] {
            s->setPanelVisible(S::Panel::FrameBgrAkut, true);
            s->setPanelVisible(S::Panel::FrameAnalysen, false);
            s->setEmergencyVisible(S::Emergency::vlxPosNegNT2, true);
        });
        p(4, [&] { reset_bgr_eingabe(); });
        p(5, [&] {
            presetKellAndScreening(*s);
            // Needed after the reset, which only hides: a control hidden earlier would otherwise
            // stay hidden even with the setting at 1.
            s->setEmergencyVisible(S::Emergency::vlxPosNegNT1, true);
            if (settings::integer(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG")) != 1)
                s->setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
        });
        p(6, [&] { showSerumCheck(*s); });
    } else {
        p(7, [&] {
            s->setPanelVisible(S::Panel::FrameBgrAkut, false);
            s->setPanelVisible(S::Panel::FrameAnalysen, true);
            s->setButtonVisible(S::Button::CBGRBest, true);
            // C_E_BLUT_SPENDE is hidden here whatever its settings say; a later
            // applyAutologousVisibility can show it again.
            for (S::Box b : {S::Box::ChBgrBest, S::Box::ChAKUnter, S::Box::CdirCoombs, S::Box::CMonoCoombs,
                             S::Box::C_E_BLUT_SPENDE})
                s->setBoxVisible(b, false);
        });
    }
    p(8, [&] {
        s->setBoxVisible(S::Box::ChKlasse, false);
        s->setFieldVisible(S::Field::TKlasse, false);
        // Runs for both views. The store methods read the tick and not whether the box is visible,
        // so a tick left in a hidden box would still be written as a request.
        s->setBoxState(S::Box::ChBgrBest, 0);
        s->setBoxState(S::Box::C_AK_scr, 0);
    });
}

}  // namespace Module6
