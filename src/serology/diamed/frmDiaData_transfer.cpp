// frmDiaData: the correction cycles of the entry boxes and the transfer of the shown patient's
// cards: archived and removed in one unit of work, then the readings posted in the order of the
// screening, the blood-group check, the details, the findings print and the master data.
#include "serology/diamed/frmDiaData.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxKT_Detail.h"
#include "core/MainMenu.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "serology/Module10.h"
#include "serology/ReactionEntry.h"
#include "serology/frmAkScree.h"

using namespace hemora;
using hemora::vb::trim;
using serology::ClickEntryBox;

namespace diamed_transfer {

// The transfer stamp: date "yyyy.mm.dd" directly followed by the time "hh:mm:ss".
QString stamp() { return clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")); }

// The shown cards are no longer all waiting: another workstation transferred them meanwhile.
struct CardsGone {};

}  // namespace diamed_transfer

std::function<void(db::Database&)>& frmDiaData::insideArchiveForTest()
{
    static std::function<void(db::Database&)> hook;
    return hook;
}

// ---- corrections -------------------------------------------------------------------------------

void frmDiaData::cycle(ClickEntryBox* box)
{
    if (box == Text1) text1_click();
    else if (box == Text2) Text2_Click();
    else if (box == txtc) txtc_Click();
    else if (box == txtd) txtd_Click();
    else if (box == txte) txte_Click();
    else if (box == txtkell) txtkell_Click();
    else if (box == txtak) txtak_Click();
}

void frmDiaData::KeyPress(ClickEntryBox* box, int& keyascii)
{
    // Every key that yields a character (Enter, Backspace and Esc too) is one click.
    const char* names[] = {"Text1", "Text2", "txtc", "txtd", "txte", "txtkell", "txtak"};
    const ClickEntryBox* boxes[] = {Text1, Text2, txtc, txtd, txte, txtkell, txtak};
    QByteArray signature("[frmDiaData] Private Sub ");
    for (int i = 0; i < 7; ++i)
        if (boxes[i] == box) signature += names[i];
    signature += "_KeyPress(keyascii As Integer)";
    Proc p(signature.constData(), {{"keyascii", keyascii}});
    p(1, [&] { cycle(box); });
    keyascii = 0;
}

void frmDiaData::text1_click()
{
    Proc p("[frmDiaData] Private Sub text1_click()");
    p(1, [&] {
        bgr_ok = -1;
        bgr = diamed::nextCycleValue(QStringLiteral("Text1"), bgr, bgr_ok);
        Text1->setText(bgr);
    });
    p(2, [&] { ergebnis_check(); });
}

void frmDiaData::Text2_Click()
{
    Proc p("[frmDiaData] Private Sub Text2_Click()");
    p(1, [&] {
        rh_ok = -1;
        rh = diamed::nextCycleValue(QStringLiteral("Text2"), rh, rh_ok);
        if (rh == QLatin1String("-")) {
            rhformel_d = QStringLiteral("dd");
            txtd->setEnabled(true);
        } else if (rh == QLatin1String("+")) {
            rhformel_d = QStringLiteral("D.");
            txtd->setEnabled(false);
        } else if (rh == QLatin1String(" ")) {
            rhformel_d = QStringLiteral("  ");
            txtd->setEnabled(false);
        } else {
            rhformel_d.clear();
        }
        Text2->setText(rh);
        txtd->setText(rhformel_d);
    });
    p(2, [&] { ergebnis_check(); });
}

#define HEMORA_DIAMED_CYCLE(handler, box, field, variable)                                   \
    void frmDiaData::handler()                                                               \
    {                                                                                        \
        Proc p("[frmDiaData] Private Sub " #handler "()");                                  \
        p(1, [&] {                                                                           \
            short unused = 0;                                                                \
            variable = diamed::nextCycleValue(QStringLiteral(field), variable, unused);      \
            box->setText(variable);                                                          \
        });                                                                                  \
        p(2, [&] { ergebnis_check(); });                                                     \
    }

HEMORA_DIAMED_CYCLE(txtc_Click, txtc, "txtc", rhformel_c)
HEMORA_DIAMED_CYCLE(txtd_Click, txtd, "txtd", rhformel_d)
HEMORA_DIAMED_CYCLE(txte_Click, txte, "txte", rhformel_e)
#undef HEMORA_DIAMED_CYCLE

void frmDiaData::txtkell_Click()
{
    Proc p("[frmDiaData] Private Sub txtkell_Click()");
    p(1, [&] {
        kell = diamed::nextCycleValue(QStringLiteral("txtkell"), kell, kell_ok);
        txtkell->setText(kell);
    });
    p(2, [&] { ergebnis_check(); });
}

void frmDiaData::txtak_Click()
{
    Proc p("[frmDiaData] Private Sub txtak_Click()");
    p(1, [&] {
        ak = diamed::nextCycleValue(QStringLiteral("txtak"), ak, ak_ok);
        txtak->setText(ak);
    });
    p(2, [&] { ergebnis_check(); });
}

// ---- transfer ----------------------------------------------------------------------------------

// The cards' archive rows, in the open unit of work. Each card read again under its lock: one that
// another workstation transferred meanwhile throws CardsGone, so no reading is posted twice.
namespace {
// What a card row holds that its reading stands on, compared as the list showed it.
constexpr const char* kCardHeld[] = {"test", "bezeichnun", "e1", "e2", "e3", "e4", "e5", "e6", "ergebnis", "wannerg2"};
}  // namespace

void frmDiaData::archiveCardsIn(db::Database& db, const QList<ListedCard>& cards, const QString& pnr, const QString& aufnahme,
                                const QString& reason)
{
    const QString now = diamed_transfer::stamp();
    // Only the rows listed, by key: a row of the same card number another workstation holds (another
    // reading, another patient) is none of this transfer's.
    const QString rowKey = QStringLiteral("kartennr = ? AND TRIM(COALESCE(intdia, '')) = ? AND TRIM(pnr) = ? AND TRIM(aufnahme) = ? "
                                          "AND aktiv = -1 AND transmit = 0");
    for (const ListedCard& card : cards) {
        const db::Params key{card.kartennr, card.intdia, pnr, aufnahme};
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT test, bezeichnun, pnr, aufnahme, e1, e2, e3, e4, e5, e6, ergebnis, kartennr, wannerg2 "
                           "FROM DiaErg WHERE ") + rowKey + db.forUpdate(),
            key);
        // NULL becomes "" (a well the card did not store is archived as an empty text).
        const auto t = [&](const char* c) {
            const QString v = trim(rs.text(QString::fromLatin1(c)));
            return v.isNull() ? QStringLiteral("") : v;
        };
        QStringList held;
        if (!rs.isEOF())
            for (const char* c : kCardHeld) held << t(c);
        if (rs.isEOF() || held.join(QLatin1Char('|')) != card.held) throw diamed_transfer::CardsGone{};
        db.execute(QStringLiteral("INSERT INTO DIAE1OLD (INTDIA, TEST, BEZEICHNUN, PNR, AUFNAHME, E1, E2, E3, E4, E5, E6, "
                                  "wannerg, WERERG, ERGEBNIS, AKTIV, KARTENNR, WANNERG2, GRUND) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?, ?, ?)"),
                   {t("kartennr") + now, t("test"), t("bezeichnun"), t("pnr"), t("aufnahme"), t("e1"), t("e2"), t("e3"),
                    t("e4"), t("e5"), t("e6"), now, trim(gUserCode), t("ergebnis"), t("kartennr"), t("wannerg2"),
                    reason.isEmpty() ? QVariant() : QVariant(reason.left(100))});
        if (db.execute(QStringLiteral("DELETE FROM DiaErg WHERE ") + rowKey, key) != 1) throw diamed_transfer::CardsGone{};
    }
    if (insideArchiveForTest()) insideArchiveForTest()(db);
}

QList<frmDiaData::ListedCard> frmDiaData::listedCards() const
{
    QList<ListedCard> cards;
    // Both grids show the same rows: the card's names in one, its wells and key in the other.
    for (int r = 0; r < SSDBGrid1->rowCount(); ++r) {
        QStringList held;
        for (const char* c : kCardHeld) {
            const QString key = QString::fromLatin1(c);
            held << trim(SSDBGrid1->column(key) >= 0 ? SSDBGrid1->cell(r, key) : SSDBGrid3->cell(r, key));
        }
        cards.append({SSDBGrid1->cell(r, QStringLiteral("kartennr")), trim(SSDBGrid3->cell(r, QStringLiteral("intdia"))),
                      held.join(QLatin1Char('|'))});
    }
    return cards;
}

QString frmDiaData::cardsGoneText(const QString& pnr, const QString& aufnahme)
{
    return QStringLiteral("Die Karten des Patienten ") + pnr + QLatin1Char(' ') + aufnahme +
           QStringLiteral(" wurden inzwischen an einem anderen Arbeitsplatz übernommen.");
}

bool frmDiaData::archiveCards(const QString& pnr, const QString& aufnahme, const QString& reason)
{
    const QList<ListedCard> cards = listedCards();
    try {
        db1.transaction([&] { archiveCardsIn(db1, cards, pnr, aufnahme, reason); });
    } catch (const diamed_transfer::CardsGone&) {
        return false;
    }
    return true;
}

void frmDiaData::Command1_Click()
{
    Proc p("[frmDiaData] Private Sub Command1_Click()");
    QString PNR = trim(Label1->text()), AUFNAHME = trim(Label2->text());
    QString blutgruppe, eoz;
    short OK = 0;
    bool archived = false, skipReadings = false;
    p(1, [&] {
        Command1->setEnabled(false);
        SSDBGrid2->setEnabled(false);
    });
    // A group the card's wells contradict (one entered in a box too) is refused before anything is
    // archived: the cards wait for a reading that agrees, or for the group left open.
    std::optional<QString> refused;
    p.guard(2, [&] {
        const QString group = bgr.left(2).leftJustified(2, QLatin1Char(' ')) + rh;
        if (trim(group).size() > 2) refused = againstWells(group);
    });
    if (p.left()) return;
    if (refused) {
        platform::MsgBox(*refused, platform::vbCritical, windowTitle());
        Command1->setEnabled(true);
        SSDBGrid2->setEnabled(true);
        return;
    }
    p(4, [&] {
        blutgruppe = bgr.left(2).leftJustified(2, QLatin1Char(' ')) + rh;
        if (trim(blutgruppe).size() <= 2) skipReadings = true;
    });
    if (p.left()) return;
    // Without a group to read the cards go to the archive alone, whole or not at all.
    if (skipReadings) {
        p.guard(3, [&] { archived = archiveCards(PNR, AUFNAHME); });
        if (!archived && !p.left()) platform::MsgBox(cardsGoneText(PNR, AUFNAHME), platform::vbExclamation);
        if (p.left()) return;
    }
    if (!skipReadings) {
        p(5, [&] {
            const QString kellWord = kell == QLatin1String("-")   ? QStringLiteral("negativ")
                                     : kell == QLatin1String("+") ? QStringLiteral("positiv")
                                                                  : QString();
            Module10::make_bgr(rhformel_c, rhformel_d, rhformel_e, blutgruppe, kellWord, kell, rhformel, blutgruppe);
        });
        p(6, [&] {
            PNR = trim(Label1->text());
            AUFNAHME = trim(Label2->text());
        });
        const QList<ListedCard> cards = listedCards();
        p(8, [&] {
            // The reading is compared with the master's blood group as it stands now.
            QString master;
            if (const auto m = db1.scalar(QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {PNR}))
                master = m->isNull() ? QString() : trim(m->toString());
            gBgrFirstResultDone = 0;
            // The cards' archive and their reactions go in with the reading, in its unit of work: a
            // refused reading leaves the cards listed and no reactions behind, a failed reaction row
            // or a card another workstation transferred meanwhile no reading.
            const hemora::ReadingCells cells = [&](db::Database& db) {
                try {
                    archiveCardsIn(db, cards, PNR, AUFNAHME, QString());
                } catch (const diamed_transfer::CardsGone&) {
                    throw bloodgroup::Refused{cardsGoneText(PNR, AUFNAHME)};
                }
                QString pnr = PNR, auf = AUFNAHME;
                if (settings::integer("DETAIL_BEI_BLUTGRUPPE") == 1) bgr_detail_prepare1(pnr, auf, QStringLiteral("BGR1"));
                write_detail_bgr(PNR, AUFNAHME, QStringLiteral("BGR1"));
            };
            Module8::bgr_pruefung(blutgruppe, master, QString(), 0, 0, AUFNAHME, PNR, OK, QString(), this, db1, eoz, QString(),
                                  QString(), 0, 0, nullptr, cells);
        });
        // The screening of cards that went in with a reading; refused, they wait listed, and so does it.
        p(9, [&] {
            if (OK == 1) postScreening(PNR, AUFNAHME);
        });
        p(10, [&] {
            const short druck = settings::integer("BGR_KONTROLLE_DRUCK");
            if (eoz != QLatin1String("BGR1") || AUFNAHME == QLatin1String("0001") ||
                trim(settings::text("BGR_KONTROLLE_TEXTSEITE")).toInt() != 0 ||
                !(druck >= 1 || settings::integer("HL7_BEFUND_BEI_BGR_KONTROLLE") == 1))
                return;
            // HMLOCREP_1.bgrbef_dru with job number "" and 0, 0, as the screening screen prints it.
            serology::screeningPrints().bgrbef_dru(PNR, AUFNAHME, druck, db1);
        });
        p(11, [&] {
            if (OK != 1) return;
            if (settings::integer("KONS_AUSW_NACH_ERSTEINGABE") == 1) {
                db1 = db::Database::open(gDbArt, gDbNameCopy, gDbConnectCopy);
                if (const auto refusal = Module10::firstReadingToMaster(PNR, AUFNAHME, blutgruppe, db1)) {
                    platform::MsgBox(*refusal, platform::vbCritical);
                    return;
                }
            }
        });
        p(12, [&] {
            // An open analysis screen moves on to its next marked patient; one opened here starts at
            // its work list, which its own loader fills (it has no marked patient to move to yet).
            if (IBgrAnalysisScreen* s = bgrAnalysisScreen()) s->naechste_eintragung();
            else screens::show(QStringLiteral("frmBgranalyse"));
        });
    }
    p(13, [&] {
        SSDBGrid2->setEnabled(true);
        Data2->refresh();
        reset_variable();
        reset_picture();
        Data1->refresh();
    });
}

QString frmDiaData::openGroupReason() const
{
    QStringList open;
    if (!bgr_ok) open << QStringLiteral("AB0 nicht bestimmbar");
    if (!rh_ok) {
        const QString control = trim(vlxBgrDetail3->cellValue(3));
        QString rhText = QStringLiteral("Rh (D) nicht bestimmbar");
        if (control.isEmpty()) rhText += QStringLiteral(" (Kontrolle nicht abgelesen)");
        else if (control != QLatin1String("-")) rhText += QStringLiteral(" (Kontrolle ") + control + QLatin1Char(')');
        open << rhText;
    }
    return open.join(QStringLiteral(", "));
}

void frmDiaData::cmdOhneBlutgruppe_Click()
{
    Proc p("[frmDiaData] Private Sub cmdOhneBlutgruppe_Click()");
    const QString PNR = trim(Label1->text()), AUFNAHME = trim(Label2->text());
    if (PNR.isEmpty() || (bgr_ok && rh_ok)) return;
    const QString reason = openGroupReason();
    const QString whose = QStringLiteral("Patient ") + PNR + QStringLiteral(", Aufnahme ") + AUFNAHME;
    // Asked before anything is written; the determination stays open for a new reading.
    if (platform::MsgBox(QStringLiteral("Die Karten von ") + whose + QStringLiteral(" werden ohne Blutgruppe archiviert: ") + reason +
                             QStringLiteral(". Es wird keine Blutgruppe übernommen; die Blutgruppe muss neu bestimmt werden. Fortfahren?"),
                         platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2, windowTitle()) != platform::vbYes)
        return;
    bool archived = false;
    p(1, [&] {
        Command1->setEnabled(false);
        cmdOhneBlutgruppe->setEnabled(false);
        SSDBGrid2->setEnabled(false);
    });
    p.guard(2, [&] { archived = archiveCards(PNR, AUFNAHME, reason); });
    if (p.left()) return;
    if (!archived) {
        platform::MsgBox(QStringLiteral("Die Karten des Patienten ") + PNR + QLatin1Char(' ') + AUFNAHME +
                             QStringLiteral(" wurden inzwischen an einem anderen Arbeitsplatz übernommen."),
                         platform::vbExclamation);
    } else {
        p(3, [&] { postScreening(PNR, AUFNAHME); });
        p(4, [&] {
            const QString line = QStringLiteral("Karten von ") + whose + QStringLiteral(" ohne Blutgruppe archiviert (") + reason + QLatin1Char(')');
            menus::say(line);
            platform::MsgBox(line + QStringLiteral(". Bitte die Blutgruppe neu bestimmen."), platform::vbInformation, windowTitle());
        });
    }
    p(5, [&] {
        SSDBGrid2->setEnabled(true);
        Data2->refresh();
        reset_variable();
        reset_picture();
        Data1->refresh();
    });
}

void frmDiaData::postScreening(const QString& pnr, const QString& aufnahme)
{
    if (trim(ak).isEmpty()) return;
    const QString result = ak == QLatin1String("-") ? QStringLiteral("negativ") : QStringLiteral("positiv");
    // The result and the month's count of it stand or fall together.
    bool stored = false;
    const bool failed = Proc::outcomeOf([&] {
                            Module9::frame::atomically(db1, [&] {
                                stored = Module9::edit_to_ak_scree_erg(pnr, aufnahme, result, db1);
                                if (!stored) return;
                                QString station, auf = aufnahme;
                                Module7::get_station(pnr, auf, station, db1);
                                Module10::ana_anz(QStringLiteral("AKSCR"), result == QLatin1String("positiv") ? -1 : 0, station, db1);
                            });
                        }) != Proc::Completed;
    if (failed) return;
    if (!stored) {
        // Resulted or withdrawn elsewhere meanwhile: nothing of this screening is filed or counted.
        platform::MsgBox(Module9::screeningNotStoredText(pnr, aufnahme), platform::vbExclamation);
        return;
    }
    if (result == QLatin1String("positiv")) {
        if (Module5::ak_anforderung(pnr, aufnahme, -1, db1, true) == Module5::AkRequest::Found)
            menus::sayToo(Module5::akRequestStandsText());
        if (settings::integer("AKSTPOS_TO_AKB_DCT_MCT") == 1) {
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("MCoombs"), db1);
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("dCoombs"), db1);
        }
    }
    if (settings::integer("AK_SCR_DETAIL_BGRANALYSE") != 1) return;
    for (int m = 0; m < ak_methoden; ++m)
        for (int c = 0; c < ak_zellen; ++c) {
            const QString reaction = vlxKT_Detail1->cellText(m + 5 * c);
            if (trim(reaction).isEmpty()) continue;
            const QString method = vlxKT_Detail1->methodCaption(m), cell = vlxKT_Detail1->lineCaption(c);
            QString key = pnr + aufnahme + QStringLiteral("AKSCREE") + trim(method) + trim(cell) + diamed_transfer::stamp();
            Module5::write_to_rohdata(key, pnr, aufnahme, QStringLiteral("AKSCREE"), QStringLiteral("IDCOOMBS"), method,
                                      cell, reaction, db1);
        }
}

void frmDiaData::write_detail_bgr(const QString& Pnr, const QString& aufnahme, const QString& test)
{
    Proc p("[frmDiaData] Public Sub write_detail_bgr(Pnr As String, aufnahme As String, test As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"test", test}});
    struct Pass {
        vlxBgrDetail* detail;
        const char* gruppe;
        int wells;
    };
    const Pass passes[] = {{vlxBgrDetail1, "SGP", 4}, {vlxBgrDetail2, "BGR", 3}, {vlxBgrDetail3, "RH", 5}};
    bool rhWritten = false;
    p(1, [&] {
        for (const Pass& pass : passes)
            for (int w = 0; w < pass.wells; ++w) {
                const QString reaction = pass.detail->cellValue(w);
                if (trim(reaction).isEmpty()) continue;
                const QString gruppe = QString::fromLatin1(pass.gruppe), caption = pass.detail->cellLabel(w);
                QString key = Pnr + aufnahme + QStringLiteral("ID") + test + gruppe + caption + QString::number(w) + diamed_transfer::stamp();
                Module5::write_to_rohdata(key, Pnr, aufnahme, test, QStringLiteral("ID"), gruppe, caption, reaction, db1);
                if (gruppe == QLatin1String("RH")) rhWritten = true;
            }
    });
    const auto book = [&](const char* setting) {
        const QString kurz = trim(settings::text(QString::fromLatin1(setting)));
        if (!kurz.isEmpty() && Module5::services().Write_Leistung) Module5::services().Write_Leistung(Pnr, aufnahme, kurz, 1, db1);
    };
    p(2, [&] {
        if (rhWritten) book("LEISTUNG_RH_ID");
    });
    p(3, [&] {
        for (const Pass& pass : passes) {
            const QString result = pass.detail->resultText();
            if (trim(result).isEmpty()) continue;
            const QString gruppe = QString::fromLatin1(pass.gruppe);
            const auto existing = db1.scalar(
                QStringLiteral("SELECT pnr FROM rohdata WHERE TRIM(pnr) = ? AND TRIM(aufnahme) = ? AND TRIM(bereich) = ? AND "
                               "TRIM(gruppe) = ? AND art = 'ERGEBNIS' AND aktiv = -1"),
                {trim(Pnr), trim(aufnahme), trim(test), gruppe});
            if (existing) continue;
            QString key = Pnr + aufnahme + QStringLiteral("ID") + test + gruppe + QStringLiteral("ERGEBNIS") + diamed_transfer::stamp();
            Module5::write_to_rohdata(key, Pnr, aufnahme, test, QStringLiteral("ID"), gruppe, QStringLiteral("ERGEBNIS"), result, db1);
            if (gruppe == QLatin1String("SGP")) book("LEISTUNG_SGP_ID");
            else if (gruppe == QLatin1String("BGR")) book("LEISTUNG_BGR_ID");
        }
    });
}

void frmDiaData::bgr_detail_prepare1(QString& Pnr, QString& aufnahme, const QString& Bgr_one_two)
{
    Proc p("[frmDiaData] Public Sub bgr_detail_prepare1(Pnr As String, aufnahme As String, Bgr_one_two As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Bgr_one_two", Bgr_one_two}});
    p(1, [&] {
        Pnr = trim(Pnr);
        aufnahme = trim(aufnahme);
    });
    p(2, [&] {
        Write_spec_for_hemora::write_detail(Pnr, aufnahme, Bgr_one_two, QStringLiteral("Blutgruppe"), QStringLiteral("ID"), 2,
                                            *vlxBgrDetail2, db1);
    });
    p(3, [&] {
        Write_spec_for_hemora::write_detail(Pnr, aufnahme, Bgr_one_two, QStringLiteral("Serum-GP"), QStringLiteral("ID"), 3,
                                            *vlxBgrDetail1, db1);
    });
    p(4, [&] {
        Write_spec_for_hemora::write_detail(Pnr, aufnahme, Bgr_one_two, QStringLiteral("Rhesus"), QStringLiteral("ID"), 4,
                                            *vlxBgrDetail3, db1);
    });
}
