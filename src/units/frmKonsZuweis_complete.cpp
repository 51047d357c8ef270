// Completing an assignment ("Weiter") and the clean-up of stale reservations when the screen
// closes.
#include "units/frmKonsZuweis.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/HeldPatientRow.h"
#include "data/KonsStat.h"
#include "data/Module5.h"
#include "data/Module5_Assignment.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/SqlDialect.h"
#include "data/UnitGate.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <optional>

using namespace hemora;

void frmKonsZuweis::Command3_Click()
{
    completion([](const Released& own) { return &own; });
}

void frmKonsZuweis::Command3_Click(const Released* road)
{
    completion([road](const Released&) { return road; });
}

void frmKonsZuweis::completeAfter(Proc& road, int step)
{
    if (road.releasable()) {
        road.release(step, [&](const Released& r) { Command3_Click(&r); });
        return;
    }
    // After a failed step of the road the completion stands apart: its movements and their
    // documents stand on its own reads; the work sheet, vouching for the road too, waits.
    road(step, [&] { Proc::apart([&] { Command3_Click(nullptr); }); });
}

void frmKonsZuweis::completion(const std::function<const Released*(const Released& own)>& vouching)
{
    Proc p("[frmKonsZuweis] Private Sub Command3_Click()");
    KonsZuweisServices& svc = konsZuweisServices();
    const QString flag = QString::fromLatin1(Module5::konszuFlagColumn());
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
        Command3->setEnabled(false);
    });
    // One current movement for a unit and admission: another workstation completing at the same
    // time passes over this one's new rows too, and the issue marks every current movement.
    // The movement is of a unit still reserved: one that another workstation issued (the issue
    // found no movement to mark and its closing sweep writes the issue's own) or released since the
    // rows were read gets none, or it would stand as issued without its issue booking.
    // The movement's foreign-crossmatch mark as committed, or none when no movement was written.
    const auto writeMovement = [&](const QString& pnr, const QString& auf, const QString& knr, const QString& bart, short krTest,
                                   short fk) -> std::optional<short> {
        std::optional<short> written;
        Module9::frame::atomically(db1, [&] {
            written.reset();
            // A unit the gate is asked for is locked and read by the gate first; it tells what it
            // read of the stock row and her movements, and nothing of either is read again here.
            const bool gated = krTest == -1 || (krTest == 0 && fk == 1);
            std::optional<unitgate::Decision> gate;
            std::optional<QString> stockStat;
            if (gated) {
                gate.emplace(unitgate::decide(db1, {knr, bart, pnr, auf, unitgate::Road::Assignment}));
                stockStat = gate->seen.stat;
            } else {
                const db::Recordset unit = db1.query(
                    QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db1.forUpdate(), {knr, bart});
                if (!unit.isEOF()) stockStat = unit.isNull(QStringLiteral("stat")) ? QString() : unit.text(QStringLiteral("stat"));
            }
            // A unit no longer in stock (deleted, moved out) gets none either.
            if (!stockStat) return;
            const KonsStat stat = kons::fromStored(*stockStat);
            if (stat != KonsStat::RES && !kons::isReady(stat)) return;
            // Found by the unit's index: RTRIM alone would read every assignment the site ever made.
            QString assigned = QStringLiteral("SELECT 1 FROM konszu WHERE RTRIM(pnr) = ? AND RTRIM(Aufnahme) = ? AND RTRIM(KNR) = ? "
                                              "AND RTRIM(bart) = ? AND aktiv = -1");
            db::Params keys{vb::trim(pnr), vb::trim(auf), knr, bart};
            sqldialect::rtrimKeyRange(db1, assigned, keys, QStringLiteral("konszu"), QStringLiteral("knr"), knr);
            if (!db1.scalar(assigned, keys)) return;
            // A movement that lets the issue go without our crossmatch only as the issue gate lets
            // the unit be made ready for her; refused, the issue asks for the crossmatch.
            short stored = fk;
            if (krTest == 0 && stored == 1 && !*gate) stored = 0;
            // A crossmatch's validity the issue reads is written only as the gate lets the unit be
            // assigned to her; refused, she gets no movement and the issue asks for the crossmatch.
            if (krTest == -1 && !*gate) return;
            // The stock row stands locked by this unit's first read: the movement is read after it,
            // by the gate where it read her movements.
            if (gate && gate->seen.movement) {
                if (*gate->seen.movement) return;
                Module5::write_to_konsbew(pnr, auf, knr, bart, krTest, QStringLiteral("MANUKONS"), stored, db1);
                written = stored;
                return;
            }
            if (Module5::write_to_konsbew_once(pnr, auf, knr, bart, krTest, QStringLiteral("MANUKONS"), stored, db1, true)) written = stored;
        });
        return written;
    };
    db::Recordset rs;
    p(2, [&] {
        rs = db1.query(QStringLiteral("SELECT pnr, Aufnahme, KNR, bart, konsbgr, abldat FROM konszu WHERE %1 = -1 AND aktiv = -1")
                           .arg(flag));
        // Said before the documents print, which add their own notes: this admission's units among
        // the rows just read, compared as the stored keys without their trailing blanks.
        const QString pnr = vb::trim(sPnr), auf = vb::trim(sAufnahme);
        int n = 0;
        for (const QVariantList& r : rs.rows())
            if (!r.at(0).isNull() && !r.at(1).isNull() && vb::rtrim(r.at(0).toString()) == pnr && vb::rtrim(r.at(1).toString()) == auf)
                ++n;
        if (n > 0)
            menus::say(QStringLiteral("Zuweisung gespeichert: ") + QString::number(n) +
                       (n == 1 ? QStringLiteral(" Konserve") : QStringLiteral(" Konserven")) + QStringLiteral(" für Patient ") + pnr +
                       QStringLiteral(", Aufnahme ") + auf);
    });
    // Only the rows read here whose movement was judged lose their mark at the end: a unit another
    // workstation assigns in the meantime, or one after a failed movement step answered "go on",
    // keeps it, so that a completion still writes its movement.
    std::vector<db::Params> judged;
    // The documents of the completion print the patient as the first of them read the master: one
    // read, where the first note read it, for every unit; nothing of the completion writes the master.
    std::optional<HeldPatientRow> heldPatient;
    std::vector<std::function<void(const Released&)>> documents;
    const auto holdPatient = [&](const QString& pnr) {
        // Held only under the key the documents read it by; another text reads for itself.
        if (!heldPatient && pnr == vb::trim(pnr) && pnr == vb::trim(sPnr)) heldPatient.emplace(pnr, readPatientMasterRow(pnr, db1));
    };
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            const db::Params key{rs.field(QStringLiteral("pnr")), rs.field(QStringLiteral("Aufnahme")), rs.field(QStringLiteral("KNR")),
                                 rs.field(QStringLiteral("bart"))};
            const QString pnr = rs.text(QStringLiteral("pnr")), auf = rs.text(QStringLiteral("Aufnahme"));
            const QString knr = vb::trim(rs.text(QStringLiteral("KNR"))), bart = vb::trim(rs.text(QStringLiteral("bart")));
            const QString konsbgr = rs.text(QStringLiteral("konsbgr")), abldat = rs.text(QStringLiteral("abldat"));
            if (vb::trim(pnr) != vb::trim(sPnr) || vb::trim(auf) != vb::trim(sAufnahme)) {
                // A row of another admission (a repair or an automatic assignment): no documents, and a
                // movement under its own admission only when the unit has none there.
                writeMovement(pnr, auf, knr, bart, productKrTest(bart).value_or(-1), 0);
                judged.push_back(key);
                continue;
            }
            // A row of this admission but of another product (left by a completion that never ran)
            // is judged by its own product: the screen's crossmatch need and box are the opened one's,
            // and would book a unit that must be crossmatched as one that needs none.
            const bool opened = bart == vb::trim(sBart);
            short krTest = 0, fkWanted = 0;
            if (opened) {
                fkFromBox();
                if (bKrTest == 0) iFK = chkFK->isChecked() ? 1 : 0;
                krTest = bKrTest;
                fkWanted = iFK;
            } else {
                krTest = productKrTest(bart).value_or(-1);
            }
            // Read before the movement: a failed read fails this step, and the release prints nothing.
            QString station, ext;
            if (krTest == 0 && settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1) {
                const db::Recordset st =
                    db1.query(QStringLiteral("SELECT stat FROM Pat_stat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {pnr, auf});
                station = st.isEOF() ? QString() : vb::trim(st.text(QStringLiteral("stat")));
                Module7::get_station_extern(station, ext, db1);
            }
            const std::optional<short> stored = writeMovement(sPnr, sAufnahme, knr, bart, krTest, fkWanted);
            judged.push_back(key);
            // The documents tell what was stored: none for a unit that got no movement, and the
            // foreign-crossmatch papers only where the gate let the movement carry the mark.
            if (!stored) continue;
            const short fk = *stored;
            if (krTest == 0) {
                if (fk == 0) {
                    if (settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") == 0) {
                        holdPatient(pnr);
                        documents.push_back([&svc, this, knr, bart, pnr, auf](const Released&) {
                            svc.konsbegleitschein_bar(knr, bart, pnr, auf, QStringLiteral("JA"), 0, db1);
                        });
                    }
                } else {
                    if (settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") == 0 &&
                        settings::integer("KONSBEGL_FK_NUR_BEI_ZUWEISUNG") == 1) {
                        holdPatient(pnr);
                        documents.push_back([&svc, this, knr, bart, pnr, auf](const Released&) {
                            svc.konsbegleitschein_bar(knr, bart, pnr, auf, QStringLiteral("JA"), 1, db1);
                        });
                    }
                    if (settings::integer("KONSBEF_FK_JA") == 1) {
                        holdPatient(pnr);
                        documents.push_back([&svc, this, knr, bart, abldat, konsbgr, gebdat = Label8->text()](const Released& r) {
                            svc.PrintKonsBefFK(r, knr, sPnr, bart, sAufnahme, abldat, konsbgr, gebdat, QStringLiteral("JA"), db1);
                        });
                    }
                }
                if (!vb::trim(ext).isEmpty() && settings::integer("LS_EINZEL_DRUCK") == 1)
                    documents.push_back([&svc, this, knr, bart, pnr, auf, station, ext](const Released&) {
                        svc.LS_EINZEL_DRUCK_START(QStringLiteral("KONSZU"), knr, bart, pnr, auf, station, ext, db1);
                    });
            }
            if (settings::integer("KONSETIK_BEI_KONSZUWEIS") == 1)
                documents.push_back([&svc, knr, bart, konsbgr, abldat](const Released&) { svc.kons_ein_etikette(knr, bart, konsbgr, abldat); });
        }
    });
    // The documents only once every movement of the completion stands: a failed read or write
    // before them prints none of them.
    p.release(4, [&](const Released& r) {
        for (const auto& document : documents) document(r);
    });
    heldPatient.reset();
    p(41, [&] { platform::DoEvents(); });
    // The work sheet too vouches for the movements above and for the road that led here: after a
    // failed step of either, whatever the answer, it waits for the next completion.
    p.release(5, [&](const Released& own) {
        const Released* road = vouching(own);
        if (!road) return;
        road->require();
        svc.kreuz_dru(db1, sPnr);
    });
    p(6, [&] { svc.pause(2000); });
    // Only a completion the user starts hands the units to the analysers.
    if (bManuellWeiter == -1) analyserStep(p);
    p(8, [&] {
        Module9::frame::atomically(db1, [&] {
            for (const db::Params& key : judged)
                Module2::DBExecute(QStringLiteral("UPDATE konszu SET %1 = 0 WHERE %1 = -1 AND aktiv = -1 AND pnr = ? AND Aufnahme = ? "
                                                  "AND KNR = ? AND bart = ?")
                                       .arg(flag),
                                   db1, key);
        });
    });
    p(9, [&] {
        Module2::ResetHourglass(this);
        Command3->setEnabled(true);
        ssdbgrid1_fill();
        Frame2->hide();
        Frame1->show();
    });
}

void frmKonsZuweis::check_on_exit_Zuweisung()
{
    Proc p("[frmKonsZuweis] Public Sub check_on_exit_Zuweisung()");
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
    });
    QStringList products;
    p(2, [&] {
        const db::Recordset rs = db1.query(QStringLiteral("SELECT blutart FROM blutart WHERE KR_TEST = -1 AND aktiv = -1"));
        for (db::Recordset r = rs; !r.isEOF(); r.MoveNext()) products << vb::trim(r.text(QStringLiteral("blutart")));
    });
    for (const QString& product : products) {
        if (p.left()) break;
        db::Recordset units;
        p(3, [&] {
            // Only the units the loop below may change: a reservation standing whole (her numbers,
            // her assignment, her master) is passed over there, and asking for each in a unit of work
            // of its own grows with every unit reserved in the depot.
            units = db1.query(QStringLiteral("SELECT Pnr, AUFNAHME, KNR, abldat, bart, BGR FROM blutban1 b WHERE bart = ? AND "
                                             "stat = 'RES' AND AKTIV = -1 AND NOT (LENGTH(TRIM(COALESCE(b.Pnr, ''))) = 8 "
                                             "AND LENGTH(TRIM(COALESCE(b.AUFNAHME, ''))) = 4 AND EXISTS (SELECT 1 FROM konszu z "
                                             "WHERE z.pnr = TRIM(b.Pnr) AND z.Aufnahme = TRIM(b.AUFNAHME) AND z.knr = TRIM(b.KNR) "
                                             "AND z.bart = b.bart AND z.stat = 'RES' AND z.aktiv = -1) AND EXISTS (SELECT 1 FROM "
                                             "patstamm s WHERE s.pnr = TRIM(b.Pnr) AND s.aktiv = -1)) ORDER BY bart, KNR"),
                              {product});
        });
        for (; !units.isEOF() && !p.left(); units.MoveNext()) {
            const QString pnr = vb::trim(units.text(QStringLiteral("Pnr"))), auf = vb::trim(units.text(QStringLiteral("AUFNAHME")));
            const QString knr = vb::trim(units.text(QStringLiteral("KNR"))), abldat = vb::trim(units.text(QStringLiteral("abldat")));
            const QString bart = units.text(QStringLiteral("bart")), bgr = units.text(QStringLiteral("BGR"));
            if (pnr.size() != 8 || auf.size() != 4) {
                p(4, [&] { DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(knr, bart, db1); });
                continue;
            }
            bool assigned = false, patient = false, gone = false;
            // Read again under lock and written in one unit of work: another workstation may have
            // released or given on the unit since the list was read.
            p(5, [&] {
                Module9::frame::atomically(db1, [&] {
                    gone = !db1.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = ? AND stat = 'RES' AND "
                                                      "RTRIM(Pnr) = ? AND RTRIM(AUFNAHME) = ? AND AKTIV = -1") +
                                           db1.forUpdate(),
                                       {knr, bart, pnr, auf})
                                .has_value();
                    if (gone) return;
                    assigned = !db1.query(QStringLiteral("SELECT 1 FROM konszu WHERE pnr = ? AND Aufnahme = ? AND knr = ? AND "
                                                         "bart = ? AND stat = 'RES' AND aktiv = -1"),
                                          {pnr, auf, knr, bart})
                                    .isEOF();
                    patient = !db1.query(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}).isEOF();
                    if (!assigned && patient) {
                        QString stat = QStringLiteral("RES");
                        // Rebuilt, not chosen: the request it serves is not guessed here (requests::served
                        // reads an ended row's, else the one request that accepts it).
                        Module5::write_to_konszu(pnr, auf, bart, knr, stat, abldat, bgr, QString(), db1);
                    }
                    if (patient) return;
                    // The patient is gone: the assignment rows, the movement and the unit's holder
                    // go together, on the unit as the locked read found it.
                    const QString mark = (QStringLiteral("CHK_EXIT") + QString(gUserCode).remove(QLatin1Char(' ')) +
                                          clock::now().time().toString(QStringLiteral("hh:mm:ss")))
                                             .left(20);
                    Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE pnr = ? AND Aufnahme = ? AND knr = ? AND "
                                                      "bart = ? AND stat = 'RES'"),
                                       db1, {pnr, auf, knr, bart});
                    Module2::DBExecute(QStringLiteral("UPDATE konsbew SET vonwo = ?, aktiv = 0 WHERE pnr = ? AND Aufnahme = ? "
                                                      "AND bart = ? AND knr = ? AND aktiv = -1"),
                                       db1, {mark, pnr, auf, bart, knr});
                    DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(knr, bart, db1);
                });
            });
            if (p.left()) break;
        }
    }
}
