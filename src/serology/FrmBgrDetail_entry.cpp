// FrmBgrDetail: the card layouts and the stored reactions loaded closed, the Rh and Kell entry with
// the result label, and storing the entries with their services and the completed blood group.
#include "serology/FrmBgrDetail.h"
#include "data/BloodGroupCheck.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/Clock.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "serology/Module10.h"
#include "serology/ReactionEntry.h"
#include "serology/frmBgranalyse.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

using namespace hemora;
using hemora::vb::trim;

namespace serology {

// Turns the label text into the stored form in three steps: shorten a written-out Kell result to
// its sign, split off formula and Kell, then close the gap after a two-letter C pair. Each of the
// three returned texts is trimmed, and formula or Kell comes back empty when the label has none.
StoredBloodGroup storedBloodGroup(const QString& label)
{
    QString r = trim(label);
    // The Kell text becomes the sign after the ten characters of group, sign and formula; without
    // a formula the formula's place stays blank, so the sign never lands inside "Kell".
    if (r.size() > 10 && (r.endsWith(QLatin1String("negativ")) || r.endsWith(QLatin1String("positiv"))))
        r = Module10::normaliseLabel(r, r);
    QString f, k;
    Module7::get_rh_and_kell(r, f, k);
    // The split may give "Cc D.ee" with a blank at index 2; the first two and the last four
    // characters make "CcD.ee" of it. A formula whose third character is not blank is left as it
    // is.
    if (f.size() >= 3 && f.at(2) == QLatin1Char(' ')) f = f.left(2) + f.right(4);
    // The blank after a C pair of two letters; the blank formula place of a group without formula stays.
    if (r.size() >= 6 && r.at(5) == QLatin1Char(' ') && r.at(3) != QLatin1Char(' ')) r = r.left(5) + r.mid(6);
    return {trim(r), trim(f), trim(k)};
}

}  // namespace serology

namespace {

// A card counts as used by its first cell alone: with that cell blank or "NAVI", erg_write skips
// the whole card, whatever the other cells hold.
bool used(const vlxBgrDetail* d)
{
    const QString r0 = trim(d->cellValue(0));
    return d->entryFlag() && !r0.isEmpty() && r0 != QLatin1String("NAVI");
}

QString setting(const char* key) { return settings::text(QString::fromLatin1(key)); }

}  // namespace

// ---- layouts and stored reactions ----------------------------------------------------------------

void FrmBgrDetail::resetKTDetails()
{
    // The order of the steps matters: plain layouts come first and the SGP_ART setting overrides
    // the serum cards last. fill_data2 finds its cells by these captions, so the layouts have to
    // stand before stored reactions are loaded.
    Proc p("[FrmBgrDetail] Public Sub resetKTDetails()");
    p(1, [&] {
        vlxKT_BGErg[0]->setTest(QStringLiteral("BGR"));
        vlxKT_BGErg[1]->setTest(QStringLiteral("BGR"));
    });
    p(2, [&] {
        vlxKT_SGPErg[0]->setTest(QStringLiteral("SGP"));
        vlxKT_SGPErg[1]->setTest(QStringLiteral("SGP"));
    });
    p(3, [&] {
        vlxKT_RhErg[0]->setCellCount(5);
        vlxKT_RhErg[1]->setCellCount(5);
    });
    // The two D cells carry the same caption on purpose, one for each reading; fill_data2 tells
    // them apart by occurrence 0 or 1. Only the control caption differs between the cards, "RhKo"
    // at index 0 and "Ctrl" at index 1.
    const auto rhRow = [](vlxBgrDetail* d, const QString& control) {
        d->setTitle(QStringLiteral("Rhesus"));
        const QStringList captions{QStringLiteral("D"), QStringLiteral("D"), QStringLiteral("CDE"), QStringLiteral("Du"), control};
        for (int i = 0; i < captions.size(); ++i) d->setCellLabel(i, captions.at(i));
    };
    p(4, [&] { rhRow(vlxKT_RhErg[0], QStringLiteral("RhKo")); });
    p(5, [&] { rhRow(vlxKT_RhErg[1], QStringLiteral("Ctrl")); });
    p(6, [&] {
        const QString art = setting("SGP_ART");
        if (art == QLatin1String("SGP") || art == QLatin1String("SGPII")) {
            vlxKT_SGPErg[1]->setTest(art);
            // With P1_UND_P2_NICHT_BEI_ROE set to 1 the ROE card keeps the plain SGP layout even
            // when the ID card takes SGPII. erg_write reads the same setting to choose the last
            // row it stores, so both places have to change together.
            vlxKT_SGPErg[0]->setTest(settings::readNumber(setting("P1_UND_P2_NICHT_BEI_ROE")) == 1 ? QStringLiteral("SGP") : art);
        } else if (art == QLatin1String("SGPAB") || art == QLatin1String("SGPAB0Z")) {
            // These two layouts apply to the ID card only; the ROE card stays on the SGP layout
            // given in step 2.
            vlxKT_SGPErg[1]->setTest(art);
        }
    });
}

void FrmBgrDetail::SetErgebnis(vlxBgrDetail* test, int n, const QString& ergebnis)
{
    Proc p("[FrmBgrDetail] Public Sub SetErgebnis(test As Object, n As Integer, ergebnis As String)",
           {{"n", n}, {"ergebnis", ergebnis}});
    p(1, [&] { test->setCellValue(n, ergebnis); });
    // A cell with a stored value is closed and a blank one stays open. erg_write relies on this to
    // tell Rh reactions entered now from those loaded earlier, so setting a value without this
    // line would have stored Rh reactions counted and booked again.
    p(2, [&] { test->setCellOpen(n, trim(ergebnis).isEmpty()); });
}

void FrmBgrDetail::fill_data2()
{
    Proc p("[FrmBgrDetail] Private Sub fill_data2()");
    db::Recordset rs;
    p(1, [&] {
        // Only rows marked active (-1) for the patient and admission now on the labels are read,
        // so Label1 and Label4 have to be filled before this call.
        rs = dbDetail.query(QStringLiteral("SELECT * FROM rohdata WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {trim(Label1->text()), trim(Label4->text())});
    });
    p(2, [&] {
        const bool p1p2 = setting("SGP_ART") == QLatin1String("SGPII");
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext()) {
            const QVariant gruppe = rs.field(QStringLiteral("Gruppe"));
            const QVariant ergebnis = rs.field(QStringLiteral("Ergebnis"));
            const QVariant art = rs.field(QStringLiteral("Art"));
            // Rows without group or result are passed over, leaving their cells as they were. A
            // null Art is let through here; it becomes an empty caption, which matches no cell.
            if (gruppe.isNull() || ergebnis.isNull()) continue;
            const QString g = trim(gruppe.toString());
            const QString a = trim(art.toString());
            const QString e = trim(ergebnis.toString());
            const QString best = trim(rs.text(QStringLiteral("bestimmung")));
            // The method picks the card: "ID" gives 1, "ROE" in any letter case gives 0. Anything
            // else gives -1, which shuts out the three card groups but not the Rh formula, whose
            // single row does not depend on the method.
            const int i = best == QLatin1String("ID") ? 1 : best.toUpper() == QLatin1String("ROE") ? 0 : -1;
            // Rows are placed by the caption they were stored under, so every layout finds its own.
            vlxBgrDetail* target = nullptr;
            int cell = -1;
            if (i >= 0 && g == QLatin1String("Blutgruppe")) {
                target = vlxKT_BGErg[size_t(i)];
                if (a == QLatin1String("A") || a == QLatin1String("B") || a == QLatin1String("AB")) cell = target->cellIndexOf(a);
            } else if (i >= 0 && g == QLatin1String("Serum-GP")) {
                target = vlxKT_SGPErg[size_t(i)];
                static const QStringList plain{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("0")};
                // P1 and P2 are accepted only under SGPII; with another setting such rows keep
                // cell -1 and are not shown.
                if (plain.contains(a) || (p1p2 && (a == QLatin1String("P1") || a == QLatin1String("P2")))) cell = target->cellIndexOf(a);
            } else if (i >= 0 && g == QLatin1String("Rhesus")) {
                target = vlxKT_RhErg[size_t(i)];
                if (a == QLatin1String("D")) {
                    // The two D readings differ only by the row number in the key.
                    const QString key = trim(rs.text(QStringLiteral("introhdata")));
                    // The row digit stands at index 21 of the key for ID and at index 22 for ROE.
                    // These are fixed offsets, so a change in the length of any key part before
                    // the digit would put D readings in the wrong cell or drop them. A digit other
                    // than 0 or 1 leaves the row unplaced.
                    const QString c = key.mid(i == 1 ? 21 : 22, 1);
                    if (c == QLatin1String("0")) cell = target->cellIndexOf(a, 0);
                    else if (c == QLatin1String("1")) cell = target->cellIndexOf(a, 1);
                } else if (a == QLatin1String("CDE") || a == QLatin1String("Du") || (i == 1 && a == QLatin1String("Ctrl")) ||
                           (i == 0 && a == QLatin1String("RhKo"))) {
                    cell = target->cellIndexOf(a);
                }
            } else if (!art.isNull() && (g == QLatin1String("Rh-Fomel") || g == QLatin1String("Rh-Formel"))) {
                // Both spellings of the group name are read; erg_write stores new rows as
                // "Rh-Formel".
                target = vlxBgrDetail1;
                static const QStringList captions{QStringLiteral("C"), QStringLiteral("Cw"), QStringLiteral("c"),
                                                  QStringLiteral("E"), QStringLiteral("e"), QStringLiteral("Kell")};
                // The comparison is case-sensitive, as it has to be here: "C" and "c", "E" and "e"
                // are different antigens with their own cells.
                if (captions.contains(a)) cell = target->cellIndexOf(a);
            }
            // A group without a card or a caption outside the lists ends here without effect.
            if (target && cell >= 0) SetErgebnis(target, cell, e);
        }
    });
    p(3, [&] {
        SSIndexTab1->setVisible(true);
        platform::DoEvents();
    });
}

// ---- entry ---------------------------------------------------------------------------------------

void FrmBgrDetail::vlxRhC1_Click()
{
    // The three Rh handlers work alike: each keeps its own part of the formula in a member and has
    // rh_len_test compose the whole label again, so the parts can be chosen in any order.
    Proc p("[FrmBgrDetail] Private Sub vlxRhC1_Click()");
    p(1, [&] { sRhC = vlxRhC1->value(); });
    p(2, [&] { rh_len_test(); });
}

void FrmBgrDetail::vlxRhD_1_m1_Click()
{
    Proc p("[FrmBgrDetail] Private Sub vlxRhD_1_m1_Click()");
    p(1, [&] { sRhD = vlxRhD_1_m1->value(); });
    p(2, [&] { rh_len_test(); });
}

void FrmBgrDetail::vlxRhE1_Click()
{
    Proc p("[FrmBgrDetail] Private Sub vlxRhE1_Click()");
    p(1, [&] { sRhE = vlxRhE1->value(); });
    p(2, [&] { rh_len_test(); });
}

void FrmBgrDetail::rh_len_test()
{
    // The result label is both input and output: group and sign are read back from its first three
    // characters, joined with the Rh parts and Kell, and the composed text goes to the label
    // again. For "A +CcD.ee" that gives "A " and "+". The label therefore needs the two-character
    // group and the sign in front before any part is chosen.
    Proc p("[FrmBgrDetail] Private Sub rh_len_test()");
    QString text;
    p(1, [&] {
        sErgAB0 = L_erg->text().left(2);
        sErgRh = L_erg->text().mid(2, 1);
    });
    p(2, [&] { Module8::bgr_ergebnis_check(sErgAB0, sErgRh, sRhC, sRhD, sRhE, sKell, text); });
    p(3, [&] { l_erg_check(text); });
}

void FrmBgrDetail::TextKell_Click()
{
    Proc p("[FrmBgrDetail] Private Sub TextKell_Click()");
    p(1, [&] {
        QString t = Textkell->text();
        // The check may change the text it is given, so sKell and the field both take the value
        // left in t and stay equal.
        Module8::textkell_check(t);
        sKell = t;
        Textkell->setText(t);
    });
    p(2, [&] {
        const QString listed = Label8->text();
        const QString u = trim(listed);
        // A listed group with C or c as its fourth character already has a formula. Its parts then
        // replace those held from the Rh controls, so a Kell entered alone is composed with the
        // known formula. Otherwise the parts chosen so far stay.
        if (u.size() > 3 && (u.at(3) == QLatin1Char('C') || u.at(3) == QLatin1Char('c'))) {
            sRhC = listed.mid(3, 3);
            sRhD = listed.mid(6, 2);
            sRhE = listed.mid(8, 2);
        }
    });
    p(3, [&] { rh_len_test(); });
}

void FrmBgrDetail::TextKell_KeyPress(int& keyascii)
{
    Proc p("[FrmBgrDetail] Private Sub TextKell_KeyPress(keyascii As Integer)", {{"keyascii", keyascii}});
    // Control keys below 31 and codes above 127 are left alone, so a key such as Backspace or
    // Enter keeps its normal handling.
    if (keyascii < 31 || keyascii > 127) return;
    p(1, [&] {
        // A printable key acts like a click: the key is cleared through the reference, the field
        // gets the last accepted Kell text back, and TextKell_Click does the rest. What was typed
        // never becomes the Kell value itself.
        keyascii = 0;
        Textkell->setText(sKell);
    });
    p(2, [&] { TextKell_Click(); });
}

void FrmBgrDetail::l_erg_check(const QString& teststr)
{
    Proc p("[FrmBgrDetail] Private Sub l_erg_check(teststr As String)", {{"teststr", teststr}});
    p(1, [&] {
        // The validity of the text is decided first and handed over with it, so what the label
        // shows depends on both. erg_write later stores from this label, not from the single
        // parts.
        L_erg->setText(serology::resultLabelText(teststr, serology::detailResultValid(teststr)));
    });
    p(2, [&] { platform::DoEvents(); });
}

// ---- storing -------------------------------------------------------------------------------------

namespace {
// Undoes the entries' unit of work when the determination's group changed since it was listed.
struct DeterminationChanged {};
// Group texts compared without their blanks: "A +CcD.ee-" and "A +CcD.ee -" are one group.
QString compact(QString s) { return s.remove(QLatin1Char(' ')); }
}  // namespace

void FrmBgrDetail::storeAndMoveOn(bool finish)
{
    // Patient and admission are read once, before the transaction, so the lock and the finishing
    // refer to the same determination.
    const QString pnr = trim(Label1->text()), auf = trim(Label4->text());
    Proc p(finish ? "[FrmBgrDetail] Private Sub Command4_Click()" : "[FrmBgrDetail] Private Sub Command5_Click()");
    bool changed = false;
    // The reactions, services, blood group and the finishing stand or fall together.
    p(1, [&] {
        try {
            dbDetail.transaction([&] {
                // Both members are left over from the previous attempt; without the reset an
                // earlier refusal would undo this entry too and show its old text.
                bDeterminationChanged = false;
                sGroupRefusal.clear();
                // Her master and the determination before the reactions and services below: every
                // road deciding her group takes them in this order.
                bloodgroup::lockMasterAndDetermination(dbDetail, pnr, auf);
                // The outcome of the steps inside erg_write and erg_beenden is gathered here and
                // turned into an exception below. Without that, a failed step could leave the
                // transaction to commit only part of the entry.
                const Proc::Outcome o = Proc::outcomeOf([&] {
                    erg_write();
                    // Finishing comes after the writing and is left out when the group was refused
                    // or had changed, since everything is undone then anyway.
                    if (finish && !bDeterminationChanged) erg_beenden(pnr, auf);
                });
                // This is tested before the outcome, so a refused or changed group is reported as
                // such even if another step failed as well.
                if (bDeterminationChanged) throw DeterminationChanged{};
                if (o != Proc::Completed)
                    throw HemoraError(err::InternalError,
                                      QStringLiteral("Detailergebnisse nicht gespeichert: ein Teilschritt ist fehlgeschlagen"));
            });
        } catch (const DeterminationChanged&) {
            // The exception only has to leave the transaction; the message follows outside it, so
            // no lock is held while the user reads the box.
            changed = true;
        }
    });
    if (changed) {
        p(2, [&] {
            // A refusal sets bDeterminationChanged too, so its own text has to be preferred; the
            // general text is for a group changed elsewhere.
            const QString text = !sGroupRefusal.isEmpty()
                                     ? sGroupRefusal
                                     : QStringLiteral("Die Blutgruppe dieser Bestimmung wurde inzwischen an einem anderen Arbeitsplatz "
                                                      "geändert, die Eingaben werden NICHT gespeichert !\r\nDie Liste wird neu gelesen.");
            platform::MsgBox(text, platform::vbCritical, windowTitle());
            command6_click();
        });
        // The walk does not go on to the next selected determination, because the list has just
        // been read again.
        return;
    }
    p(2, [&] { count_next(); });
}

void FrmBgrDetail::Command5_Click() { storeAndMoveOn(false); }

void FrmBgrDetail::Command4_Click() { storeAndMoveOn(true); }

void FrmBgrDetail::erg_write()
{
    // Runs inside the transaction of storeAndMoveOn, which holds the locks and undoes all steps
    // when bDeterminationChanged is set. The helpers capture pnr and auf by reference and see the
    // values that step 1 fills in, so step 1 has to stay ahead of the others.
    Proc p("[FrmBgrDetail] Private Sub erg_write()");
    QString pnr, auf;
    const auto book = [&](const QString& kurzbez, long anzahl) {
        // Booking goes through an optional hook; when none is installed the reactions are stored
        // without a service.
        if (auto& hook = Module5::services().Write_Leistung) hook(pnr, auf, kurzbez, anzahl, dbDetail);
    };
    const auto write = [&](const QString& test, const QString& bestimmung, short last, const vlxBgrDetail* d) {
        Write_spec_for_hemora::write_detail(pnr, auf, QStringLiteral("BGRN"), test, bestimmung, last, *d, dbDetail);
    };
    const auto p1p2Booking = [&](short n) {
        // A last row of 3 means a card without the P1 and P2 rows, so nothing is booked for it.
        // With 5, the setting has to be 1 and a service code has to be given.
        if (n != 5 || settings::integer("P1P2_VERRECHNUNG") != 1) return;
        const QString code = trim(setting("P1P2_NUR_EINE_LEISTUNG"));
        if (code.isEmpty()) return;
        bool any = false;
        // One filled cell in row 4 or 5 of either serum card is enough, and the quantity is 1
        // however many are filled.
        for (const vlxBgrDetail* d : vlxKT_SGPErg)
            for (int r : {4, 5}) any = any || !trim(d->cellValue(r)).isEmpty();
        if (any) book(code, 1);
    };
    p(1, [&] {
        pnr = trim(Label1->text());
        auf = trim(Label4->text());
    });
    p(2, [&] {
        if (used(vlxKT_BGErg[1])) write(QStringLiteral("Blutgruppe"), QStringLiteral("ID"), 2, vlxKT_BGErg[1]);
    });
    p(3, [&] {
        if (used(vlxKT_BGErg[0])) write(QStringLiteral("Blutgruppe"), QStringLiteral("ROE"), 2, vlxKT_BGErg[0]);
    });
    p(4, [&] {
        // The ID serum card must also be visible; the ROE card in step 5 has no such condition.
        if (!used(vlxKT_SGPErg[1]) || !vlxKT_SGPErg[1]->visibleFlag()) return;
        const short n = setting("SGP_ART") == QLatin1String("SGP") ? 3 : 5;
        write(QStringLiteral("Serum-GP"), QStringLiteral("ID"), n, vlxKT_SGPErg[1]);
        // ISO is booked for the ID card only; the ROE card in step 5 is stored without it.
        book(QStringLiteral("ISO"), 1);
        p1p2Booking(n);
    });
    p(5, [&] {
        if (!used(vlxKT_SGPErg[0])) return;
        const short n = settings::readNumber(setting("P1_UND_P2_NICHT_BEI_ROE")) == 1 || setting("SGP_ART") == QLatin1String("SGP") ? 3 : 5;
        write(QStringLiteral("Serum-GP"), QStringLiteral("ROE"), n, vlxKT_SGPErg[0]);
        p1p2Booking(n);
    });
    p(6, [&] {
        int count = 0;
        bool entries[2] = {false, false};
        // Rows 0 to 3 are D, D, CDE and Du; the control in row 4 is not counted, so a control
        // entered alone neither stores the card nor books a service. Two new D readings on ID and
        // one on ROE give a count of 3: both cards are written and RH is booked three times.
        for (int row = 0; row <= 3; ++row)
            for (int i : {1, 0}) {
                const vlxBgrDetail* d = vlxKT_RhErg[size_t(i)];
                // Only open cells count, because closed ones hold reactions loaded from the
                // database.
                if (d->isCellOpen(row) && !trim(d->cellValue(row)).isEmpty()) {
                    ++count;
                    entries[i] = true;
                }
            }
        if (entries[1]) write(QStringLiteral("Rhesus"), QStringLiteral("ID"), 5, vlxKT_RhErg[1]);
        if (entries[0]) write(QStringLiteral("Rhesus"), QStringLiteral("ROE"), 5, vlxKT_RhErg[0]);
        if (count > 0) book(QStringLiteral("RH"), std::min(count, 8));
    });
    p(7, [&] {
        // Also with the formula known and its frame hidden: a Kell entered alone is a new group too.
        if (trim(L_erg->text()).isEmpty()) return;
        const serology::StoredBloodGroup s = serology::storedBloodGroup(L_erg->text());
        // If the composed group equals the listed one apart from blanks, there is nothing new to
        // store and the group, Kell and formula rows are left alone. The reactions of the earlier
        // steps are kept.
        if (compact(s.bgr) == compact(Label8->text())) return;
        // A new entry of the row: a confirmed ABO or sign stays, its formula and Kell only where the
        // master lacks them; an unconfirmed row is a first reading against the stored group.
        const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(dbDetail, {pnr, auf, bloodgroup::Road::Reentry, s.bgr});
        if (verdict) {
            sGroupRefusal = *verdict;
            // The same flag as for a changed determination is used so that storeAndMoveOn also
            // undoes the reactions and services written in steps 2 to 6. The return ends only this
            // step; step 8 still runs, and its rows are undone with the rest.
            bDeterminationChanged = true;
            return;
        }
        // Only while the determination still holds the group listed: a change made on another
        // workstation since the list was read is never overwritten.
        if (bloodgroup::reenter(dbDetail, verdict.checked(), s.rh, s.kell, Label8->text()) == 0) {
            bDeterminationChanged = true;
            return;
        }
        // The time is taken once, so the Kell and formula rows of one entry carry the same stamp
        // in their keys.
        const QDateTime now = clock::now();
        const QString stamp = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("hh:mm:ss"));
        // Each part gets its own raw-data row only if the label holds it: a group with Kell but no
        // formula writes the KELL row alone.
        if (!s.kell.isEmpty()) {
            QString key = pnr + auf + QStringLiteral("KELLKELLKELLKELL") + stamp;
            Module5::write_to_rohdata(key, pnr, auf, QStringLiteral("KELL"), QStringLiteral("KELL"), QStringLiteral("KELL"),
                                      QStringLiteral("KELL"), s.kell, dbDetail);
        }
        if (!s.rh.isEmpty()) {
            QString key = pnr + auf + QStringLiteral("RHFORMRHFORMRHFORMRHFORM") + stamp;
            Module5::write_to_rohdata(key, pnr, auf, QStringLiteral("RHFORM"), QStringLiteral("RHFORM"), QStringLiteral("RHFORM"),
                                      QStringLiteral("RHFORM"), s.rh, dbDetail);
        }
    });
    p(8, [&] {
        // Visibility alone decides here; unlike the cards above, the formula row is not tested for
        // a first entry. The last index 5 covers its six cells, C to Kell.
        if (vlxBgrDetail1->visibleFlag()) write(QStringLiteral("Rh-Formel"), QStringLiteral("ID"), 5, vlxBgrDetail1);
    });
}
