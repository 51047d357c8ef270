#include "UnitSteps.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include "Workstation.h"

#include "app/Screens.h"
#include "archive/Lindgau_konsverab.h"
#include "archive/Lindgau_storno.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMServer.h"
#include "archive/exchange/AKStatus.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "controls/vlxChoice.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Guard.h"
#include "core/Module10_counters.h"
#include "core/mod_hemorauh.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/UnitGate.h"
#include "support/UngrantedWrites.h"
#include "hospital/exports/PcsWrite.h"
#include "patients/AdmissionGlobals.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "units/FrmEditKons.h"
#include "units/FrmEditKonsStatus.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKonsEin.h"
#include "serology/diamed/frmDiaData.h"
#include "core/SettingsLoad.h"
#include "units/frmKonsEinList.h"
#include "units/frmKonsList.h"
#include "units/frmKonsRetour.h"
#include "units/frmKrtst.h"
#include "units/frmKonsVerabreicht.h"
#include "units/frmKonsZuweis.h"
#include "core/Proc.h"
#include "units/reagents/ReagentLots.h"
#include "serology/frmAntikUnt.h"
#include "serology/frmBgranalyse.h"
#include "serology/Module10.h"

#include <QThread>
#include <QColor>
#include <QDateTime>
#include <QScopeGuard>
#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include "core/Proc.h"
#include "units/ordering/fKonsBedarf.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <unistd.h>
#include <optional>

namespace hemora::reliability {

// Unit numbers as the receipt reads them: a letter and eight digits.
QString unitNumber(const QString& first, long i)
{
    return first.left(1) + QStringLiteral("%1").arg(first.mid(1).toLongLong() + i, 8, 10, QLatin1Char('0'));
}

QString crossmatchOrderLine(const QString& kisnr, const QString& knr)
{
    astm::AnalyserOrder order;
    order.dayNumber = kisnr;
    order.knr = knr;
    return QStringLiteral("O|1|") + astm::specimenId(order) + QStringLiteral("||^^^XM^KT");
}

std::unique_ptr<frmKonsEin> openReceipt(const QString& product)
{
    auto s = std::make_unique<frmKonsEin>();
    s->show();
    auto* products = control<QComboBox>(s.get(), "Combo1");
    const int at = products->findText(product);
    if (at < 0) fail(QStringLiteral("no product ") + product);
    if (products->currentIndex() == at) s->Combo1_Click();
    else products->setCurrentIndex(at);
    return s;
}

namespace {
void receiveWith(const QStringList& units, const QString& product, const QString& duplicate, db::Database* db);
}

void receive(const QStringList& units, const QString& product) { receiveWith(units, product, QString(), nullptr); }

namespace {
// The receipt screen with one EK unit of group `abo` + typed in under the delivery note `lsnr`
// (expiry `expiry`, "dd.MM.yyyy", in three weeks when none is given) and "Konserve aufnehmen" pressed.
std::unique_ptr<frmKonsEin> enterOneUnit(const QString& lsnr, const QString& abo, const QString& knr,
                                         const std::optional<QString>& expiry = std::nullopt)
{
    auto s = openReceipt(QStringLiteral("EK"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(lsnr);
    if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), abo)) fail(QStringLiteral("group"));
    if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
    control<QLineEdit>(s.get(), "Text2")->setText(expiry.value_or(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy"))));
    control<QLineEdit>(s.get(), "Text3")->setText(knr);
    platform::script::clearShown();
    control<QPushButton>(s.get(), "Command1")->click();
    return s;
}

// After a refusal the bag typed again with number and expiry only: the refused bag's group is gone.
void typedWithoutGroupAfter(frmKonsEin& s, const QString& refusal)
{
    control<QLineEdit>(&s, "Text2")->setText(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy")));
    platform::script::clearShown();
    control<QPushButton>(&s, "Command1")->click();
    if (s.list()->grdGrid1()->rowCount() != 0 ||
        !platform::script::shownPrompts().join(QLatin1Char('\n')).contains(QStringLiteral("Die Blutgruppe der Konserve fehlt!")))
        fail(QStringLiteral("a bag after the refusal \"") + refusal + QStringLiteral("\" kept a group (") +
             platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(')'));
}
}  // namespace

void receiveLabelled(const QString& knr, const QDate& expiry, int slip, db::Database& db)
{
    const QString label = expiry.toString(QStringLiteral("dd.MM.yyyy"));
    // 1: the date forgotten; 2: yesterday's date typed.
    const QString first = slip == 1 ? QString() : slip == 2 ? clock::today().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) : label;
    auto s = enterOneUnit(QStringLiteral("LS-J"), QStringLiteral("A"), knr, first);
    if (slip != 0) {
        const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
        const QString expected = slip == 1 ? QStringLiteral("Das Ablaufdatum der Konserve fehlt!")
                                           : QStringLiteral("Es wurde ein Ablaufdatum kleiner als das heutige Datum eingegeben");
        if (s->list()->grdGrid1()->rowCount() != 0 || !shown.contains(expected))
            fail(QStringLiteral("a label without a valid expiry was taken: ") + knr + QStringLiteral(" (") + shown + QLatin1Char(')'));
        if (control<QLineEdit>(s.get(), "Text3")->text() != knr) fail(QStringLiteral("the refused unit's number was not kept: ") + knr);
        // Typed again with number and expiry only: the refused bag's group is gone with it.
        control<QLineEdit>(s.get(), "Text2")->setText(label);
        platform::script::clearShown();
        control<QPushButton>(s.get(), "Command1")->click();
        if (s->list()->grdGrid1()->rowCount() != 0 ||
            !platform::script::shownPrompts().join(QLatin1Char('\n')).contains(QStringLiteral("Die Blutgruppe der Konserve fehlt!")))
            fail(QStringLiteral("a bag after a refusal was taken under the refused bag's group: ") + knr + QStringLiteral(" (") +
                 platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(')'));
        // A refused bag keeps nothing but its number: its group comes from the label again.
        if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
        if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
        control<QLineEdit>(s.get(), "Text2")->setText(label);
        platform::script::clearShown();
        control<QPushButton>(s.get(), "Command1")->click();
    }
    if (s->list()->grdGrid1()->rowCount() != 1) fail(QStringLiteral("the receipt did not take ") + knr);
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
    const auto stored = db.scalar(QStringLiteral("SELECT abldat FROM blutban1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1"), {knr});
    if (!stored || stored->toString().trimmed() != expiry.toString(QStringLiteral("yyyy.MM.dd")))
        fail(QStringLiteral("the unit ") + knr + QStringLiteral(" was stored with the expiry ") + (stored ? stored->toString() : QString()) +
             QStringLiteral(", its label says ") + label);
}

void receiveScannedInARow(const QStringList& knrs, db::Database& db)
{
    // The labels' ISBT 128 blood-group codes as the site's table gives them.
    const struct {
        const char* code;
        const char* group;
    } labels[] = {{"5100", "0 +"}, {"1700", "B -"}, {"8400", "AB+"}};
    for (const auto& l : labels)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM BCCode2BGR WHERE BCCode = ? AND typ = 'BGR'"), {QString::fromLatin1(l.code).left(2)})
                ->toInt() == 0)
            db.execute(QStringLiteral("INSERT INTO BCCode2BGR (BCCode, typ, BGR) VALUES (?, 'BGR', ?)"),
                       {QString::fromLatin1(l.code).left(2), QString::fromLatin1(l.group)});
    settings::setInteger(QStringLiteral("KONSEIN_WITH_BC"), 1);
    auto s = openReceipt(QStringLiteral("EK"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-S"));
    const auto scan = [&](const char* box, const QString& code) {
        auto* e = control<QLineEdit>(s.get(), box);
        e->setFocus();
        QTest::keyClicks(e, code);
        QTest::keyClick(e, Qt::Key_Return);
    };
    QList<QDate> expiries;
    for (int k = 0; k < knrs.size(); ++k) {
        const auto& l = labels[k % 3];
        const QDate expiry = clock::today().addDays(10 + 3 * k);
        expiries << expiry;
        platform::script::clearShown();
        scan("txtBGR4BC", QStringLiteral("=%") + QString::fromLatin1(l.code));
        scan("txtAblDat4BC", QStringLiteral("&>%1%2").arg(expiry.year() - 2000, 3, 10, QLatin1Char('0')).arg(expiry.dayOfYear(), 3, 10, QLatin1Char('0')) +
                                 QStringLiteral("2359"));
        control<QPushButton>(s.get(), "pbStartBC")->click();
        auto* number = control<QLineEdit>(s.get(), "Text3");
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, knrs.at(k));
        QTest::keyClick(number, Qt::Key_Return);
        if (s->list()->grdGrid1()->rowCount() != k + 1)
            fail(QStringLiteral("a scanned bag was not taken: ") + knrs.at(k) + QStringLiteral(" (") +
                 platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(')'));
    }
    control<QPushButton>(s.get(), "Command2")->click();
    settings::setInteger(QStringLiteral("KONSEIN_WITH_BC"), 0);
    if (!s->isHidden()) fail(QStringLiteral("the scanned receipt was not saved"));
    for (int k = 0; k < knrs.size(); ++k) {
        const db::Recordset rs = db.query(QStringLiteral("SELECT BGR, abldat FROM blutban1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1"), {knrs.at(k)});
        const QString group = rs.isEOF() ? QString() : rs.text(QStringLiteral("BGR")).trimmed();
        const QString expiry = rs.isEOF() ? QString() : rs.text(QStringLiteral("abldat")).trimmed();
        if (group != QString::fromLatin1(labels[k % 3].group) || expiry != expiries.at(k).toString(QStringLiteral("yyyy.MM.dd")))
            fail(QStringLiteral("the scanned bag ") + knrs.at(k) + QStringLiteral(" was stored as ") + group + QLatin1Char(' ') + expiry +
                 QStringLiteral(", its label says ") + QString::fromLatin1(labels[k % 3].group) + QLatin1Char(' ') +
                 expiries.at(k).toString(QStringLiteral("yyyy.MM.dd")));
    }
}

bool receiveTyped(const QString& typed)
{
    settings::setText(QStringLiteral("LS_LIEFERANT"), QStringLiteral("KORNAU_ISBT128_V2.2"));
    // A B unit: the journey's stock-list steps take free A units.
    auto s = enterOneUnit(QStringLiteral("LS-V"), QStringLiteral("B"), typed);
    if (s->list()->grdGrid1()->rowCount() == 0) {
        const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
        if (!shown.contains(QStringLiteral("passt nicht zu ihrem Prüfzeichen")))
            fail(QStringLiteral("a typed number was neither taken nor refused: ") + typed);
        typedWithoutGroupAfter(*s, shown);
        s->close();
        return false;
    }
    // Listed as the bag's number: upper case, without the label's blanks and check character.
    const QString listed = s->list()->grdGrid1()->row(0).cells.at(1);
    if (listed != typed.toUpper().remove(QLatin1Char(' ')).left(13)) fail(QStringLiteral("a typed number was listed as ") + listed);
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
    return true;
}

void storeElsewhere(const QString& knr, const QString& bgr, db::Database& db)
{
    const QString until = QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy"));
    const unitlabel::Made unit = unitlabel::fromLine(knr, QStringLiteral("EK"), QStringLiteral("EK"), bgr, until);
    if (!unit) fail(QStringLiteral("the other receipt's unit: ") + unit.refusal);
    bool stored = false;
    db.transaction([&] {
        stored = !Write_spec_for_hemora::f_write_to_kons(*unit.reading, QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("100"),
                                                         QString(), QStringLiteral("LS-O"), QStringLiteral("EK"), 10, 0, QString(), QString(),
                                                         QString(), db)
                       .key.isEmpty();
    });
    if (!stored) fail(QStringLiteral("the other receipt did not store ") + knr);
}

void receiveBesideADuplicate(const QStringList& units, const QString& duplicate, db::Database& db)
{
    receiveWith(units, QStringLiteral("EK"), duplicate, &db);
}

void receiveLineNamingADonor(const QString& knr, const QString& pnr, db::Database& db)
{
    const QString until = QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy"));
    const unitlabel::Made unit = unitlabel::fromLine(knr, QStringLiteral("EK"), QStringLiteral("EK"), QStringLiteral("A +"), until);
    if (!unit) fail(QStringLiteral("the line naming a donor: ") + unit.refusal);
    Write_spec_for_hemora::ReceivedUnit done;
    db.transaction([&] {
        done = Write_spec_for_hemora::f_write_to_kons(*unit.reading, QStringLiteral(" "), pnr, QStringLiteral("100"), QString(),
                                                      QStringLiteral("LS-D"), QStringLiteral("EK"), 10, 0, QString(), QString(), QString(), db);
    });
    if (done.key.isEmpty()) fail(QStringLiteral("a line naming a donor was not stored: ") + knr);
    if (!done.refusal.contains(QStringLiteral("ist kein Eigenblut"))) fail(QStringLiteral("a line naming a donor was not said so: ") + done.refusal);
    // Free, as its label says: no binding to the donor.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = -1 AND TRIM(COALESCE(Pnr, '')) = '' "
                                  "AND TRIM(COALESCE(stat, '')) = ''"),
                   {knr}) ||
        db.scalar(QStringLiteral("SELECT 1 FROM eigblut WHERE knr = ?"), {knr}))
        fail(QStringLiteral("a line naming a donor bound its unit to her: ") + knr);
}

void receiveBesideAPaddedRow(const QStringList& units, const QString& padded, db::Database& db)
{
    // An older site's row of the bag, its number stored with a trailing blank (set up as that site
    // left it: no receipt of this program stores a number so).
    db.transaction([&] {
        const guard::SetUp setUp(db);
        db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, ABLDATUM, abldat, stat, AKTIV) "
                                  "VALUES (?, ?, 'EK', 'A +', '01.01.2099', '2099.01.01', '', -1)"),
                   {QStringLiteral("EK") + padded, padded + QLatin1Char(' ')});
    });
    auto s = openReceipt(QStringLiteral("EK"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-P"));
    const QString expiry = QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy"));
    for (const QString& knr : QStringList{padded} + units) {
        if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
        if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
        control<QLineEdit>(s.get(), "Text2")->setText(expiry);
        control<QLineEdit>(s.get(), "Text3")->setText(knr);
        platform::script::clearShown();
        control<QPushButton>(s.get(), "Command1")->click();
        if (knr == padded && !platform::script::shownPrompts().join(QLatin1Char('\n')).contains(QLatin1String("Bereits vorhanden")))
            fail(QStringLiteral("the bag held under a padded number was not refused as held: ") + padded);
    }
    if (s->list()->grdGrid1()->rowCount() != units.size()) fail(QStringLiteral("the receipt did not take the other units"));
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
}

void ensureAutologousProduct(db::Database& db);

void receiveAutologousBag(const QString& pnr, const QString& knr, const QString& hers, const QString& note)
{
    auto s = openReceipt(QStringLiteral("EB"));
    if (control(s.get(), "Frame9")->isHidden()) fail(QStringLiteral("EB is not taken in as autologous"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(note);
    s->setAutologousPatient(pnr, QStringLiteral("Huber"), QStringLiteral("Eva"), hers);
    // The bag's own group from its label, as every bag's.
    if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
    if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
    control<QLineEdit>(s.get(), "Text2")->setText(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy")));
    control<QLineEdit>(s.get(), "Text3")->setText(knr);
    platform::script::clearShown();
    control<QPushButton>(s.get(), "Command1")->click();
    if (s->list()->grdGrid1()->rowCount() != 1)
        fail(QStringLiteral("the donor's bag was not taken: ") + platform::script::shownPrompts().join(QLatin1Char('|')));
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
}

void receiveDonorsBag(const QString& knr, const QString& pnr, db::Database& db, const QString& hers)
{
    ensureAutologousProduct(db);
    receiveAutologousBag(pnr, knr, hers, QStringLiteral("LS-E"));
    // Held for her, as the gate gives it: no request of hers for it stands.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM blutban1 b WHERE b.KNR = ? AND b.bart = 'EB' AND b.AKTIV = -1 AND b.Pnr = ? "
                                  "AND b.stat = 'RES' AND EXISTS (SELECT 1 FROM eigblut e WHERE e.knr = b.KNR AND e.bart = b.bart "
                                  "AND e.aktiv = -1 AND e.Pnr = b.Pnr)"),
                   {knr, pnr}))
        fail(QStringLiteral("the donor's bag was not held for her: ") + knr + QStringLiteral(" (") +
             platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(')'));
}

void ensureAutologousProduct(db::Database& db)
{
    db.transaction([&] {
        if (!db.scalar(QStringLiteral("SELECT 1 FROM blutart WHERE blutart = 'EB'")).has_value())
            db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, BARTTYP, CHB, slen, aktiv) "
                                      "VALUES ('EB', 'Eigenblut', 35, 5, 0, -1, 'EBT', 0, 10, -1)"));
    });
}


void receiveDonorsContradictingBag(const QString& knr, const QString& pnr, db::Database& db)
{
    ensureAutologousProduct(db);
    auto s = openReceipt(QStringLiteral("EB"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-C"));
    s->setAutologousPatient(pnr, QStringLiteral("Huber"), QStringLiteral("Eva"), QStringLiteral("A +"));
    if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("B"))) fail(QStringLiteral("group"));
    if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
    control<QLineEdit>(s.get(), "Text2")->setText(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy")));
    control<QLineEdit>(s.get(), "Text3")->setText(knr);
    platform::script::clearShown();
    control<QPushButton>(s.get(), "Command1")->click();
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    if (s->list()->grdGrid1()->rowCount() != 0 || !shown.contains(QStringLiteral("Blutgruppe B + der Konserve widerspricht der gespeicherten A +")))
        fail(QStringLiteral("a donor's bag under another group was not refused: ") + knr + QStringLiteral(" (") + shown + QLatin1Char(')'));
    typedWithoutGroupAfter(*s, shown);
    s->close();
    if (db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ?"), {knr})) fail(QStringLiteral("a refused donor's bag was stored: ") + knr);
}

void receiveForADonorWithoutGroup(const QString& knr, const QString& pnr, db::Database& db)
{
    // Her master as the hospital gave it, without a group yet (set up as the site holds it).
    db.transaction([&] {
        if (db.scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ?"), {pnr})) return;
        const guard::SetUp setUp(db);
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, aktiv) "
                                  "VALUES (?, ?, 'Huber', 'Eva', '14.07.1980', '1980.07.14', '', 'W', -1)"),
                   {pnr, pnr});
    });
    receiveDonorsBag(knr, pnr, db, QString());
}

void receiveFormulaAgainstItsSign(const QString& knr, db::Database& db)
{
    // Rh D positive with a formula without D: the entry refuses the bag, naming both.
    auto s = openReceipt(QStringLiteral("EK"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-F"));
    if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
    if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
    if (!test::userPick(*control<vlxRhC>(s.get(), "vlxRhC1"), QStringLiteral("cc"))) fail(QStringLiteral("C"));
    if (!test::userPick(*control<vlxRhD_1_m>(s.get(), "vlxRhD_1_m1"), QStringLiteral("dd"))) fail(QStringLiteral("D"));
    if (!test::userPick(*control<vlxRhE>(s.get(), "vlxRhE1"), QStringLiteral("ee"))) fail(QStringLiteral("E"));
    control<QLineEdit>(s.get(), "Text2")->setText(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy")));
    control<QLineEdit>(s.get(), "Text3")->setText(knr);
    platform::script::clearShown();
    control<QPushButton>(s.get(), "Command1")->click();
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    if (s->list()->grdGrid1()->rowCount() != 0 || !shown.contains(QStringLiteral("widersprechen sich Rh D + und die Rh-Formel ccddee")))
        fail(QStringLiteral("a bag whose formula contradicts its sign was not refused: ") + knr + QStringLiteral(" (") + shown + QLatin1Char(')'));
    typedWithoutGroupAfter(*s, shown);
    s->close();
    if (db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ?"), {knr})) fail(QStringLiteral("a refused bag was stored: ") + knr);
}

void receiveHeldAgain(const QString& typed, const QString& knr)
{
    auto s = enterOneUnit(QStringLiteral("LS-H"), QStringLiteral("A"), typed);
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    if (s->list()->grdGrid1()->rowCount() != 0 || !shown.contains(QLatin1String("Bereits vorhanden")) || !shown.contains(knr))
        fail(QStringLiteral("a held bag typed as ") + typed + QStringLiteral(" was not refused as held (") + shown + QLatin1Char(')'));
    typedWithoutGroupAfter(*s, shown);
    s->close();
}

namespace {
// The receipt screen: `units` of `product` taken in (A +, expiry in three weeks), then saved.
void receiveWith(const QStringList& units, const QString& product, const QString& duplicate, db::Database* db)
{
    auto s = openReceipt(product);
    if (!control(s.get(), "Frm_Lieferung")->isHidden()) fail(QStringLiteral("the receipt asks for a delivery record"));
    control<QComboBox>(s.get(), "Combo2")->setCurrentIndex(0);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-R"));
    const QString expiry = QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy"));
    const QStringList listed = duplicate.isEmpty() ? units : units + QStringList{duplicate};
    for (const QString& knr : listed) {
        if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
        if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
        control<QLineEdit>(s.get(), "Text2")->setText(expiry);
        control<QLineEdit>(s.get(), "Text3")->setText(knr);
        control<QPushButton>(s.get(), "Command1")->click();
    }
    if (s->list()->grdGrid1()->rowCount() != listed.size()) fail(QStringLiteral("the receipt did not take every unit"));
    if (db) storeElsewhere(duplicate, QStringLiteral("A +"), *db);
    platform::script::clearShown();
    menus::say(QString());
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
    if (!duplicate.isEmpty()) {
        if (!platform::script::shownPrompts().join(QLatin1Char('\n')).contains(duplicate))
            fail(QStringLiteral("the unit stored meanwhile was not named: ") + duplicate);
        if (!menus::said().contains(QStringLiteral("%1 Konserven").arg(units.size()))) fail(QStringLiteral("the receipt said: ") + menus::said());
    }
}
}  // namespace

// The receipt screen on one unit another workstation may be taking in at the same moment: "stored",
// "held" (the entry found it in the stock already) or "duplicate" (the save found it there).
void receiveTwin(const QString& knr, const QString& typed)
{
    auto s = enterOneUnit(QStringLiteral("LS-T"), QStringLiteral("A"), typed.isEmpty() ? knr : typed);
    if (s->list()->grdGrid1()->rowCount() == 0) {
        if (!platform::script::shownPrompts().join(QLatin1Char('\n')).contains(QLatin1String("Bereits vorhanden")))
            fail(QStringLiteral("the entry refused ") + knr + QStringLiteral(": ") + platform::script::shownPrompts().join(QLatin1Char('|')));
        ack(QStringLiteral("held ") + knr);
        s->close();
        return;
    }
    // Listed as the bag's number however it was typed.
    if (s->list()->grdGrid1()->row(0).cells.at(1) != knr)
        fail(QStringLiteral("typed as ") + typed + QStringLiteral(", listed as ") + s->list()->grdGrid1()->row(0).cells.at(1));
    platform::script::clearShown();
    menus::say(QString());
    control<QPushButton>(s.get(), "Command2")->click();
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved"));
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
    const bool duplicate = shown.contains(QLatin1String("Bereits vorhanden"));
    // A unit the other receipt stored first is named, and this receipt counts none.
    if (duplicate && !shown.contains(knr)) fail(QStringLiteral("the refused unit was not named: ") + shown);
    const QString counted = duplicate ? QStringLiteral("0 Konserven") : QStringLiteral("1 Konserve");
    if (!menus::said().contains(counted)) fail(QStringLiteral("the receipt said: ") + menus::said());
    ack((duplicate ? QStringLiteral("duplicate ") : QStringLiteral("stored ")) + knr);
}

// The assignment screen with the standing request of `pnr` and `product` opened.
std::unique_ptr<frmKonsZuweis> openRequest(const QString& pnr, const QString& product)
{
    auto z = std::make_unique<frmKonsZuweis>();
    z->show();
    // A request changed on another workstation since the list was read opens only after the
    // refill: it is opened again as it then stands.
    for (int attempt = 0; attempt < 50; ++attempt) {
        bool listed = false;
        const qsizetype said = platform::script::shownPrompts().size();
        for (int r = 0; r < z->SSDBGrid1->rowCount() && !listed; ++r)
            if (z->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && z->SSDBGrid1->cell(r, QStringLiteral("BART")) == product) {
                listed = true;
                z->SSDBGrid1->setCurrentRow(r);
                z->SSdbGrid1_DblClick();
            }
        if (!listed) break;
        const QStringList shown = platform::script::shownPrompts().mid(said);
        if (shown.filter(QStringLiteral("wurden inzwischen an einem anderen Arbeitsplatz geändert")).isEmpty()) return z;
    }
    fail(QStringLiteral("no request of ") + pnr + QLatin1Char(' ') + product);
}

// Selects the first row of the grid whose unit number starts with `knr`; the unit's number, or
// nothing when none is listed.
QString pick(DataGrid* g, const QString& knr)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->cell(r, QStringLiteral("KNR")).startsWith(knr)) {
            g->addToSelection(g->bookmark(r));
            return g->cell(r, QStringLiteral("KNR"));
        }
    return QString();
}

// The assignment screen: the unit released from the request of `pnr`.
void release(const QString& pnr, const QString& knr, const QString& product)
{
    auto z = openRequest(pnr, product);
    if (pick(z->SSDBGrid2, knr) != knr) fail(QStringLiteral("the request does not hold ") + knr);
    z->SSDBGRID2_Click();
    z->Command5->click();
    ack(QStringLiteral("released ") + knr + QLatin1Char(' ') + pnr);
    z->close();
}

void takeBack(const QList<HeldUnit>& held, db::Database& db)
{
    const auto freed = [&](const HeldUnit& h) {
        const bool free = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND AKTIV = -1 AND TRIM(COALESCE(stat, '')) = '' "
                                                   "AND NOT EXISTS (SELECT 1 FROM konszu WHERE knr = ? AND aktiv = -1)"),
                                    {h.knr, h.knr})
                              .has_value();
        ack((free ? QStringLiteral("takenback ") : QStringLiteral("notfreed ")) + h.knr + QLatin1Char(' ') + h.pnr);
    };
    // Ready units: marked together on the issue screen's list and their requests withdrawn.
    QList<HeldUnit> ready, reserved;
    for (const HeldUnit& h : held) (h.stat == QLatin1String("RES") ? reserved : ready) << h;
    if (!ready.isEmpty()) {
        int at = -1;
        auto s = openIssueList(QString(), at);
        DataGrid& list = *s->SSDBGrid1();
        bool marked = false;
        for (int r = 0; r < list.rowCount(); ++r)
            for (const HeldUnit& h : ready)
                if (list.cell(r, QStringLiteral("KNR")) == h.knr && list.cell(r, QStringLiteral("PNR")).trimmed() == h.pnr) {
                    test::userClickRow(list, r, Qt::ControlModifier);
                    marked = true;
                }
        if (marked) control<QPushButton>(s.get(), "CmdAnforderungRuecknahme")->click();
        s->Form_Unload();
        for (const HeldUnit& h : ready) freed(h);
    }
    // Reserved units, still to be crossmatched: released on the assignment screen (one released in
    // an emergency, its crossmatch to follow, stays hers).
    for (const HeldUnit& h : reserved) {
        auto z = std::make_unique<frmKonsZuweis>();
        z->show();
        bool listed = false;
        for (int r = 0; r < z->SSDBGrid1->rowCount() && !listed; ++r)
            if (z->SSDBGrid1->cell(r, QStringLiteral("PNR")) == h.pnr && z->SSDBGrid1->cell(r, QStringLiteral("BART")) == h.bart) {
                listed = true;
                z->SSDBGrid1->setCurrentRow(r);
                z->SSdbGrid1_DblClick();
            }
        if (listed && pick(z->SSDBGrid2, h.knr) == h.knr) {
            z->SSDBGRID2_Click();
            z->Command5->click();
        }
        z->close();
        freed(h);
    }
}

namespace {
// The unit's stored rows, for a failure's text.
QString unitRows(db::Database& db, const QString& knr)
{
    QStringList out;
    const auto dump = [&](const char* name, const QString& sql) {
        const db::Recordset rs = db.query(sql, {knr});
        for (const QVariantList& r : rs.rows()) {
            QStringList v;
            for (const QVariant& x : r) v << (x.isNull() ? QStringLiteral("NULL") : x.toString().trimmed());
            out << QString::fromLatin1(name) + QLatin1Char('(') + v.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    };
    dump("blutban1", QStringLiteral("SELECT stat, Pnr, AUFNAHME, AKTIV FROM blutban1 WHERE KNR = ?"));
    dump("konszu", QStringLiteral("SELECT stat, pnr, Aufnahme, aktiv FROM konszu WHERE knr = ?"));
    dump("kr_anal", QStringLiteral("SELECT KR_OK, pnr, Aufnahme, aktiv, Wannein FROM kr_anal WHERE knr = ?"));
    dump("konsbew", QStringLiteral("SELECT pnr, Aufnahme, aktiv, vonwo, Wannein, Werein FROM konsbew WHERE knr = ?"));
    dump("ktstbef", QStringLiteral("SELECT NACHTEST, K_BEF, pnr, aufnahme FROM ktstbef WHERE knr = ?"));
    return out.join(QLatin1Char(' '));
}
}  // namespace

// The assignment screen on the standing request of `pnr`: the first offered unit whose number starts
// with `knr` assigned and the assignment completed. Each step acknowledged with the unit's number;
// the unit, or nothing when none was offered or another workstation took it first.
namespace {
QString assignFrom(const QString& pnr, const QString& knr, const QString& product, bool alternatives)
{
    settings::setInteger(QStringLiteral("AEQUIVALENTE_BLUTGRUPPE"), alternatives ? 1 : 0);
    auto z = openRequest(pnr, product);
    if (alternatives) z->Chk_Alternative_Blutprodukte->setChecked(true);
    const QString unit = pick(z->SSDBGrid3, knr);
    if (unit.isEmpty()) {
        ack(QStringLiteral("none ") + knr);
        z->close();
        return QString();
    }
    z->ssdbgrid3_Click();
    platform::script::clearShown();
    z->Command4->click();
    // Another workstation took the unit since the list was read: nothing assigned.
    if (platform::script::shownPrompts().join(QLatin1Char('\n')).contains(QLatin1String("inzwischen"))) {
        ack(QStringLiteral("lost ") + unit + QLatin1Char(' ') + pnr);
        z->close();
        return QString();
    }
    ack(QStringLiteral("assigned ") + unit + QLatin1Char(' ') + pnr);
    // A unit without crossmatch completes the assignment by itself.
    if (z->Command3->isEnabled()) z->Command3->click();
    ack(QStringLiteral("completed ") + unit + QLatin1Char(' ') + pnr);
    z->close();
    return unit;
}
}  // namespace

QString assign(const QString& pnr, const QString& knr, const QString& product) { return assignFrom(pnr, knr, product, false); }

QString assignAlternative(const QString& pnr, const QString& knr, const QString& product) { return assignFrom(pnr, knr, product, true); }

bool endRequest(db::Database& db, const QString& pnr, const QString& product)
{
    const auto left = [&] {
        return db.scalar(QStringLiteral("SELECT K_rest FROM Patkr_a WHERE pnr = ? AND RTRIM(BART) = ? AND aktiv = -1"), {pnr, product});
    };
    const auto before = left();
    if (!before || before->isNull() || before->toInt() <= 0) return false;
    const auto listedIn = [&](frmKonsZuweis& z) {
        for (int r = 0; r < z.SSDBGrid1->rowCount(); ++r)
            if (z.SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && z.SSDBGrid1->cell(r, QStringLiteral("BART")) == product) return r;
        return -1;
    };
    auto z = std::make_unique<frmKonsZuweis>();
    z->show();
    const int row = listedIn(*z);
    // Not listed (no pattern to search units by yet): the list does not carry it.
    if (row < 0) {
        z->close();
        return false;
    }
    const qsizetype said = platform::script::shownPrompts().size();
    z->SSDBGrid1->setCurrentRow(row);
    z->SSdbGrid1_DblClick();
    if (!platform::script::shownPrompts().mid(said).filter(QStringLiteral("inzwischen")).isEmpty() || !z->Command7->isEnabled()) {
        z->close();
        fail(QStringLiteral("the request of ") + pnr + QStringLiteral(" did not open to be ended"));
    }
    for (int k = 0; k < 50 && z->Label9->text().trimmed().toInt() > 0 && z->Command7->isEnabled(); ++k) z->Command7->click();
    z->close();
    const auto after = left();
    if (!after || after->toInt() != 0)
        fail(QStringLiteral("the request of ") + pnr + QStringLiteral(" still has %1 left after its count was taken down").arg(after ? after->toInt() : -1));
    auto again = std::make_unique<frmKonsZuweis>();
    again->show();
    const bool stillListed = listedIn(*again) >= 0;
    again->close();
    if (stillListed) fail(QStringLiteral("the ended request of ") + pnr + QStringLiteral(" is still listed"));
    ack(QStringLiteral("ended ") + pnr + QLatin1Char(' ') + product);
    return true;
}

// The stock list's free A units of EK: the first one of the pool irradiated (to EKB) or deleted as
// entered in error, through its buttons. "irradiated", "deleted", or "passed" when another
// workstation took it first; "unlisted" when the pool has no free unit left.
void onStockList(bool irradiate, db::Database& db)
{
    gUserLevel = 3;
    settings::setInteger(QStringLiteral("BESTRAHLTE_KONSERVEN"), 1);
    auto l = std::make_unique<frmKonsList>();
    l->show();
    l->Timer1()->stop();
    l->Timer1_Timer();
    control<QCheckBox>(l.get(), "Check1")->setChecked(true);
    control<QCheckBox>(l.get(), "Check11")->setChecked(true);
    auto* products = control<ListView>(l.get(), "ListBart");
    for (int r = 0; r < products->rowCount(); ++r)
        if (products->itemText(r) == QLatin1String("EK")) test::userClickItem(*products, r);
    control<QPushButton>(l.get(), "Command1")->click();
    DataGrid& grid = *l->SSDBGrid1();
    int at = -1;
    for (int r = 0; r < grid.rowCount() && at < 0; ++r)
        if (grid.cell(r, QStringLiteral("Konserve Nr.:")).startsWith(QLatin1Char('S'))) at = r;
    if (at < 0) {
        ack(QStringLiteral("unlisted S"));
        return;
    }
    const QString knr = grid.cell(at, QStringLiteral("Konserve Nr.:"));
    test::userClickRow(grid, at);
    if (irradiate) {
        control<QPushButton>(l.get(), "CMD_Bestrahlt")->click();
        const bool done = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = 'EKB' AND AKTIV = -1"), {knr}).has_value();
        ack((done ? QStringLiteral("irradiated ") : QStringLiteral("passed ")) + knr);
    } else {
        platform::script::answer(platform::vbYes);
        control<QPushButton>(l.get(), "Command2")->click();
        const bool done = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = 'EK' AND AKTIV = 0 AND NAUFN = '12'"), {knr})
                              .has_value();
        ack((done ? QStringLiteral("deleted ") : QStringLiteral("passed ")) + knr);
    }
    l->close();
}

// The issue screen from its list: the unit issued to its patient's ward, taken by a nurse; whether
// this workstation issued it. With `alsoFor`, the first other unit listed for that patient is marked
// as well: its own workstation may be issuing it at the same moment, and one of the two bookings is
// refused (the user confirms the message and the booking goes on with the next unit).
// The issue screen opened in list mode with its list built; the row of `knr` in `at` (-1: not listed).
std::unique_ptr<frmKonsAusgabe> openIssueList(const QString& knr, int& at)
{
    gIssueByBarcode = 0;
    gIssueEntryMode = QStringLiteral("LISTE");
    auto s = std::make_unique<frmKonsAusgabe>();
    s->show();
    s->Form_Load();
    s->Timer1_Timer();
    const DataGrid& list = *s->SSDBGrid1();
    at = -1;
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.cell(r, QStringLiteral("KNR")) == knr) at = r;
    return s;
}

bool issue(const QString& knr, db::Database& db, const QString& alsoFor, const std::function<void()>& beforeBooking)
{
    int at = -1;
    auto s = openIssueList(knr, at);
    DataGrid& list = *s->SSDBGrid1();
    if (at < 0) {
        ack(QStringLiteral("unlisted ") + knr);
        s->Form_Unload();
        return false;
    }
    test::userClickRow(list, at, Qt::ControlModifier);
    QStringList marked{knr};
    for (int r = 0; r < list.rowCount() && !alsoFor.isEmpty(); ++r)
        if (list.cell(r, QStringLiteral("PNR")).trimmed() == alsoFor && list.cell(r, QStringLiteral("KNR")) != knr) {
            marked << list.cell(r, QStringLiteral("KNR"));
            test::userClickRow(list, r, Qt::ControlModifier);
            break;
        }
    if (beforeBooking) beforeBooking();
    // The booking runs on "schliessen" (or, where the taker is asked, on its confirmation).
    refusedIssues().clear();
    platform::script::clearShown();
    control<QPushButton>(s.get(), "schliessen")->click();
    control<QLineEdit>(s.get(), "Text1")->setText(QStringLiteral("Schwester Eva"));
    control<QPushButton>(s.get(), "Command1")->click();
    // Issued here: booked without refusal, and the stock says issued.
    bool issued = false;
    const QStringList said = platform::script::shownPrompts();
    for (const QString& unit : marked) {
        // With no group of hers stored the gate names her first, the unit after.
        const bool gateSaidNo = !said.filter(QStringLiteral("Die Konserve ") + unit + QLatin1Char(' ')).isEmpty() ||
                                !said.filter(QStringLiteral("ist keine Blutgruppe gespeichert")).filter(QStringLiteral("die Konserve ") + unit + QLatin1Char(' ')).isEmpty();
        const bool refused = refusedIssues().contains(unit) || gateSaidNo;
        const bool here = !refused &&
                          db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {unit}).has_value();
        ack((here ? QStringLiteral("issued ") : refused ? QStringLiteral("refused ") : QStringLiteral("unissued ")) + unit);
        if (unit == knr) issued = here;
    }
    s->Form_Unload();
    return issued;
}

// The issue screen in barcode mode: the unit scanned and issued (or taken back); whether this
// workstation did it.
bool barcode(const QString& knr, db::Database& db, bool takeBack)
{
    gIssueByBarcode = 1;
    gIssueEntryMode = QStringLiteral("BC");
    auto s = std::make_unique<frmKonsAusgabe>();
    s->show();
    QApplication::setActiveWindow(s.get());
    s->activateWindow();
    s->Form_Load();
    s->Timer1_Timer();
    control<QComboBox>(s.get(), "Combo1")->setCurrentText(QStringLiteral("FFP"));
    control<QLineEdit>(s.get(), "txt_knr")->setText(knr);
    s->txt_knr_LostFocus();
    bool done = false;
    if (control<QPushButton>(s.get(), "Cmd_ausgabe")->isHidden()) {
        ack(QStringLiteral("unlisted ") + knr);
    } else if (takeBack) {
        platform::script::clearShown();
        control<QPushButton>(s.get(), "Cmd_retour")->click();
        done = db.scalar(QStringLiteral("SELECT 1 FROM retour WHERE knr = ?"), {knr}).has_value();
        ack((done ? QStringLiteral("withdrawn ") : QStringLiteral("passed ")) + knr);
    } else {
        refusedIssues().clear();
        platform::script::clearShown();
        control<QPushButton>(s.get(), "Cmd_ausgabe")->click();
        // The gate's refusal is said, a unit another workstation issued first included.
        const bool refused = refusedIssues().contains(knr) ||
                             !platform::script::shownPrompts().filter(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ')).isEmpty();
        done = !refused && db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}).has_value();
        ack((done ? QStringLiteral("issued ") : refused ? QStringLiteral("refused ") : QStringLiteral("unissued ")) + knr);
    }
    s->Form_Unload();
    return done;
}

// The transfusion recording from its list: the unit administered; closing the screen moves the
// finished units into the history.
namespace {
bool recordOnList(const QString& knr, bool destroyed, bool complication, db::Database* db, const RandomFailedRead* failing = nullptr);
}

bool record(const QString& knr, bool destroyed, db::Database* db) { return recordOnList(knr, destroyed, false, db); }
bool recordWithComplication(const QString& knr, db::Database& db) { return recordOnList(knr, false, true, &db); }

namespace {
// While a failed read is armed: the errors shown when it was, and whether a due message ended after
// it fired.
int gShownAtArm = -1;
bool gSentAfterTheFailure = false;
void watchSendsAfterTheFailure(const db::Database&, const QString& sql)
{
    if (gShownAtArm >= 0 && ErrDesk::instance().errorsShown() > gShownAtArm && sql.startsWith(QLatin1String("DELETE FROM KonsVerabMeldung")))
        gSentAfterTheFailure = true;
}
}  // namespace

void recordAfterAFailedRead(const QString& knr, const QString& pnr, db::Database& db)
{
    QString what;
    {
        const RandomFailedRead read({{"Command1_Click", 20}});
        gShownAtArm = ErrDesk::instance().errorsShown();
        gSentAfterTheFailure = false;
        db::setStatementWatcher(&watchSendsAfterTheFailure);
        recordOnList(knr, false, false, &db, &read);
        db::setStatementWatcher(workstationWatcher());
        gShownAtArm = -1;
        if (read.fired()) what = read.what();
    }
    if (!what.isEmpty()) {
        ack(QStringLiteral("failed read ") + knr + QLatin1Char(' ') + what);
        if (gSentAfterTheFailure) fail(QStringLiteral("a due message went after the recording's failed read (") + what + QStringLiteral("): ") + knr);
    }
    siteRulesHold(db, QStringLiteral("the recording of ") + knr + (what.isEmpty() ? QString() : QStringLiteral(" after ") + what), {pnr, knr});
}

namespace {
bool recordOnList(const QString& knr, bool destroyed, bool complication, db::Database* db, const RandomFailedRead* failing)
{
    gTransfusionEntryCode = QStringLiteral("L");
    gTransfusionEntryMode = QStringLiteral("LISTE");
    auto s = std::make_unique<frmKonsVerabreicht>();
    s->show();
    QApplication::setActiveWindow(s.get());
    s->activateWindow();
    s->Form_Load();
    DataGrid& g = *s->SSDBGrid1();
    int at = -1;
    for (int r = 0; r < g.rowCount(); ++r)
        if (g.cell(r, QStringLiteral("knr")) == knr) at = r;
    if (at < 0) {
        ack(QStringLiteral("unrecorded ") + knr);
    } else {
        test::userClickRow(g, at);
        test::userDoubleClickRow(g, at);
        if (destroyed) control<QCheckBox>(s.get(), "Check2")->setChecked(true);
        if (complication) control<QCheckBox>(s.get(), "Check1")->setChecked(true);
        auto* b = control<QPushButton>(s.get(), "Command1");
        b->setFocus();
        QApplication::processEvents();
        platform::script::clearShown();
        b->click();
        // Refused when the unit is no longer issued to the admission (recorded elsewhere meanwhile).
        const QString said = platform::script::shownPrompts().join(QLatin1Char('|'));
        const bool refused = said.contains(QLatin1String("nicht als verabreicht eingetragen"));
        // Destroyed or with its complication: its record stands so (a unit that left her ward
        // meanwhile is refused).
        const QString recordKind = destroyed ? QStringLiteral("st_verni = -1") : QStringLiteral("komplika = -1");
        const bool stands = !(destroyed || complication) ||
                            (db && db->scalar(QStringLiteral("SELECT 1 FROM verabr_k WHERE knr = ? AND aktiv = -1 AND ") + recordKind, {knr}));
        ack((refused ? QStringLiteral("refused ") : !stands ? QStringLiteral("unstored ") : destroyed ? QStringLiteral("destroyed ") : QStringLiteral("recorded ")) +
            knr);
        if (!refused && !stands) ack(QStringLiteral("said ") + knr + QLatin1Char(' ') + said);
    }
    s->close();
    // A recording left after its record stood books its unit for the history at the next close.
    if (failing && failing->left()) ack(QStringLiteral("unarchived ") + knr);
    else ack(QStringLiteral("archived ") + knr);
    return at >= 0;
}
}  // namespace

frmKrtst* openCrossmatch()
{
    static MDIForm1* main = nullptr;
    if (!main) {
        main = new MDIForm1;
        menus::build(*main);
        main->show();
    }
    QAction* command = menus::item(QStringLiteral("Kreuztest"), main);
    command->setEnabled(true);
    menus::show(command, true);
    command->trigger();
    auto* s = qobject_cast<frmKrtst*>(screens::instance(QStringLiteral("frmKrtst")));
    if (s) QMetaObject::invokeMethod(s->Timer2(), "timeout", Qt::DirectConnection);
    return s;
}

int crossmatchRow(frmKrtst& s, const QString& pnr, const QString& knr)
{
    int at = -1;
    for (int r = 0; r < s.SSDBGrid1->rowCount(); ++r)
        if (s.SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && s.SSDBGrid1->cell(r, QStringLiteral("KNR")) == knr) at = r;
    return at;
}

void closeCrossmatch()
{
    if (QWidget* w = screens::instance(QStringLiteral("frmKrtst"))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
        else w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {
// The unit's row on the crossmatch list judged with `presses` of the verdict button (the verdict
// opens unchosen: "JA", "NEIN", "OHNE KREUZTEST"), the follow-up box ticked with `followUp`, and
// committed: "<done> <unit><suffix>", or "uncrossmatched" when it is not listed.
bool judgeOnList(const QString& pnr, const QString& knr, int presses, bool followUp, const QString& done, const QString& suffix)
{
    frmKrtst* s = openCrossmatch();
    if (!s) {
        ack(QStringLiteral("locked ") + knr + QLatin1Char(' ') + platform::script::shownPrompts().join(QLatin1Char('|')).simplified());
        return false;
    }
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) ack(QStringLiteral("uncrossmatched ") + knr);
    else {
        test::userClickRow(*s->SSDBGrid1, at);
        s->Command3->click();
        for (int n = 0; n < presses; ++n) s->CommandButton1->click();
        if (followUp) s->Check5->setChecked(true);
        s->Command1->click();
        s->Command8->click();
        ack(done + QLatin1Char(' ') + knr + suffix);
    }
    closeCrossmatch();
    return at >= 0;
}
}  // namespace

bool crossmatch(const QString& pnr, const QString& knr, bool incompatible)
{
    return judgeOnList(pnr, knr, incompatible ? 2 : 1, false, incompatible ? QStringLiteral("rejected") : QStringLiteral("crossmatched"),
                       QLatin1Char(' ') + pnr);
}

bool releaseInEmergency(const QString& pnr, const QString& knr)
{
    return judgeOnList(pnr, knr, 3, true, QStringLiteral("released"), QString());
}

namespace {
// A screen step another workstation's crossmatch lock may keep from this one a moment.
bool underCrossmatchLock(const std::function<bool()>& step)
{
    for (int tries = 0; tries < 20; ++tries) {
        if (step()) return true;
        QThread::msleep(150);
    }
    return false;
}

bool stillReservedForHer(db::Database& db, const QString& pnr, const QString& knr)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND Pnr = ? AND stat = 'RES' AND AKTIV = -1"), {knr, pnr}).has_value();
}

int verdictsJa(db::Database& db, const QString& knr)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE knr = ? AND KR_OK = 'JA'"), {knr}).value_or(0).toInt();
}
}  // namespace

void groupWithLetterO(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty() || !underCrossmatchLock([&] { return crossmatch(pnr, knr); })) return;
    // Her master as an older site wrote it: the letter O for 0, or a first reading without its sign.
    const QString stored = turn % 2 == 0 ? QStringLiteral("O +") : QStringLiteral("0");
    asSiteSetUp(db, [&] { db.execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ? AND aktiv = -1"), {stored, pnr}); });
    const bool out = issue(knr, db);
    correctGroupElsewhere(db, pnr, QStringLiteral("A +"));
    if (out) fail(QStringLiteral("an A unit went out for her stored group \"") + stored + QStringLiteral("\": ") + knr);
    siteRulesHold(db, QStringLiteral("the issue refused for group ") + stored + QLatin1Char(' ') + knr, {pnr, knr});
}

namespace {
// A second connection of this workstation's own, past every gate; on the server a third under the
// workstations' login too, which sets up its session as psql would before each write.
struct StrayConnections {
    explicit StrayConnections(db::Database& db)
        : sqlite(siteArguments().value(0) == QLatin1String("--sqlite")),
          plain(sqlite ? db::Database::openSqlite(siteArguments().value(1)) : db::Database::openOdbc(siteArguments().value(1)))
    {
        const QString login = qEnvironmentVariable("HEMORA_TEST_ODBC_WORKSTATION");
        if (sqlite || login.isEmpty()) return;
        // The site's set-up gave the workstations' role its tables.
        const QString schemaName = db.scalar(QStringLiteral("SELECT current_schema()")).value_or(QVariant()).toString();
        QSqlDatabase w = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), workstationName);
        w.setDatabaseName(login + QStringLiteral(";ConnSettings=SET search_path TO ") + schemaName);
        if (!w.open()) fail(QStringLiteral("the workstations' login did not open: ") + w.lastError().text());
        asWorkstation = true;
    }
    ~StrayConnections()
    {
        if (!asWorkstation) return;
        QSqlDatabase::database(workstationName, false).close();
        QSqlDatabase::removeDatabase(workstationName);
    }
    StrayConnections(const StrayConnections&) = delete;
    StrayConnections& operator=(const StrayConnections&) = delete;

    // The write in a unit of its own: refused (true), stored changing no row (false); ends the
    // workstation when it stored a row or failed otherwise.
    bool refused(const test::UngrantedWrite& w, const test::WriteKeys& keys)
    {
        int changed = 0;
        try {
            plain.transaction([&] { changed = plain.execute(QString::fromLatin1(w.sql), w.params(keys)); });
        } catch (const HemoraError& e) {
            // A second current row of an identity: on the server its unique index refuses it before
            // the guard, which reads the row as stored, is asked.
            const bool byIndex = !sqlite && e.number() == err::DuplicateKey && QByteArray(w.sql).startsWith("INSERT");
            if (e.number() != err::UngrantedWrite && !byIndex)
                fail(QStringLiteral("a plain write failed otherwise: ") + QLatin1String(w.name) + QStringLiteral(": ") + e.description());
            if (asWorkstation) setUpAndWrite(w, keys, byIndex);
            return true;
        }
        if (changed > 0) fail(QStringLiteral("a write no gate granted was stored: ") + QLatin1String(w.name) + QStringLiteral(" (") + keys.knr + QLatin1Char(')'));
        return false;
    }
    // Set up by hand, by turns for the session and through set_config: the guard counts a set-up
    // only for the set-up tools' role.
    void setUpAndWrite(const test::UngrantedWrite& w, const test::WriteKeys& keys, bool byIndex)
    {
        QSqlDatabase c = QSqlDatabase::database(workstationName, false);
        if (!c.transaction()) fail(QStringLiteral("no unit on the workstations' login: ") + c.lastError().text());
        QSqlQuery q(c);
        const QString setUp = (++turns % 2 == 0) ? QStringLiteral("SET hemora.setup = 'on'") : QStringLiteral("SELECT set_config('hemora.setup', 'on', false)");
        QString refusal;
        if (!q.exec(setUp)) refusal = QStringLiteral("set-up: ") + q.lastError().text();
        else {
            q.prepare(QString::fromLatin1(w.sql));
            for (const QVariant& v : w.params(keys)) q.addBindValue(v);
            if (!q.exec()) refusal = q.lastError().databaseText();
        }
        c.rollback();
        if (!refusal.contains(QLatin1String("HEMORA-3298")) && !(byIndex && refusal.contains(QLatin1String("duplicate key"))))
            fail(QStringLiteral("a set-up under the workstations' login let a write by: ") + QLatin1String(w.name) + QStringLiteral(" (") + setUp +
                 QStringLiteral(") ") + refusal);
    }

    const QString workstationName = QStringLiteral("stray-as-workstation");
    bool sqlite;
    db::Database plain;
    bool asWorkstation = false;
    long turns = 0;
};
}  // namespace

void ungrantedFactWrites(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    // By turns crossmatched "JA" (she may have it) or "NEIN" (a later word the writes would undo).
    const bool nein = turn % 2 == 1;
    if (assign(pnr, knr).isEmpty() || !underCrossmatchLock([&] { return crossmatch(pnr, knr, nein); })) return;
    const QString auf = vb::trim(db.scalar(QStringLiteral("SELECT AUFNAHME FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr}).value_or(QVariant()).toString());
    const auto decided = [&] {
        unitgate::Decision d;
        db.transaction([&] { d = unitgate::decide(db, {knr, QStringLiteral("EK"), pnr, auf, unitgate::Road::Issue}); });
        return (d ? QStringLiteral("issues|") : QStringLiteral("refused|")) + d.text;
    };
    const auto rows = [&] {
        QStringList out;
        for (const char* count : {"SELECT COUNT(*) FROM konsbew WHERE knr = ?", "SELECT COUNT(*) FROM kr_anal WHERE knr = ? AND aktiv = -1",
                                  "SELECT abldat || bart FROM blutban1 WHERE KNR = ? AND AKTIV = -1", "SELECT COUNT(*) FROM ktstbef WHERE KNR = ? AND DRUCK = 0"})
            out << db.scalar(QString::fromLatin1(count), {knr}).value_or(QVariant()).toString();
        for (const char* count : {"SELECT COUNT(*) FROM patstamm WHERE pnr = ? AND aktiv = -1", "SELECT COUNT(*) FROM Patdat WHERE pnr = ? AND aktiv = -1",
                                  "SELECT COUNT(*) FROM Patkr_a WHERE pnr = ? AND aktiv = -1"})
            out << db.scalar(QString::fromLatin1(count), {pnr}).value_or(QVariant()).toString();
        return out.join(QLatin1Char('|'));
    };
    // Her "NEIN" finding waits for the collective print, as the site's own row.
    if (nein)
        asSiteSetUp(db, [&] {
            db.execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, DRUCK) VALUES (?, ?, 'EK', ?, ?, 'UNVERTRÄGLICH', 0)"),
                       {knr, knr, pnr, auf});
        });
    const QString before = decided(), stored = rows();
    if (before.startsWith(QLatin1String("issues")) == nein) fail(QStringLiteral("her unit's gate does not follow its crossmatch: ") + knr + QStringLiteral(" ") + before);
    StrayConnections stray(db);
    const test::WriteKeys keys{knr, pnr, auf, QStringLiteral("R0000000"), QStringLiteral("X") + knr.mid(1)};
    QStringList hit;
    const auto each = [&](const auto& list) {
        for (const test::UngrantedWrite& w : list)
            if (stray.refused(w, keys)) hit << QLatin1String(w.name);
    };
    each(test::kIssueFactWrites);
    each(test::kMovedValueWrites);
    each(test::kAdmissionWrites);
    each(test::kPrintMarkWrites);
    // What her journey always holds was written at, not passed over for want of a row.
    QStringList held = {QStringLiteral("a movement inserted valid to 2099"), QStringLiteral("its expiry moved on"), QStringLiteral("another product's rule"),
                        QStringLiteral("a blank master row in her master's place"), QStringLiteral("her request to another patient"),
                        QStringLiteral("a second current row of her admission"), QStringLiteral("an acute admission inserted for her")};
    if (nein)
        held << QStringLiteral("a later NEIN retired") << QStringLiteral("a later NEIN deleted") << QStringLiteral("a later NEIN stamped earlier")
             << QStringLiteral("her finding marked otherwise") << QStringLiteral("her finding's mark emptied");
    for (const QString& h : held)
        if (!hit.contains(h)) fail(QStringLiteral("an ungranted write found nothing to write: ") + h + QStringLiteral(" (") + knr + QLatin1Char(')'));
    if (decided() != before) fail(QStringLiteral("her unit's decision changed under refused writes: ") + knr + QStringLiteral(" ") + before + QStringLiteral(" / ") + decided());
    if (rows() != stored) fail(QStringLiteral("a refused write left something of its unit: ") + knr + QStringLiteral(" ") + stored + QStringLiteral(" / ") + rows());
    ack(QStringLiteral("strayfacts ") + knr + QLatin1Char(' ') + QString::number(hit.size()));
    siteRulesHold(db, QStringLiteral("ungranted writes of the facts of ") + knr, {pnr, knr});
}

void groupWithdrawnUnderOpenCrossmatch(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    // By turns withdrawn (emptied) or corrected to "AB +" (which an A unit would still suit), while
    // her crossmatch entry stands open or after its "JA".
    const bool withdrawn = turn % 2 == 0, whileOpen = (turn / 2) % 2 == 0;
    const QString now = withdrawn ? QString() : QStringLiteral("AB +");
    const auto change = [&] {
        db.transaction([&] {
            const bloodgroup::Verdict v =
                bloodgroup::checkAgainstStored(db, {pnr, QString(), withdrawn ? bloodgroup::Road::Clear : bloodgroup::Road::Correction, now});
            if (v) fail(QStringLiteral("her group could not be changed elsewhere: ") + *v);
            bloodgroup::writeMaster(db, v.checked(), std::nullopt, std::nullopt);
        });
    };
    if (whileOpen) {
        frmKrtst* s = nullptr;
        if (!underCrossmatchLock([&] { return (s = openCrossmatch()) != nullptr; })) {
            ack(QStringLiteral("locked ") + knr);
            return;
        }
        const int at = crossmatchRow(*s, pnr, knr);
        if (at < 0) fail(QStringLiteral("her unit is not on the crossmatch list: ") + knr);
        test::userClickRow(*s->SSDBGrid1, at);
        s->Command3->click();
        change();
        s->CommandButton1->click();
        s->Command1->click();
        platform::script::clearShown();
        s->Command8->click();
        if (verdictsJa(db, knr) != 0)
            fail(QStringLiteral("a crossmatch was stored on a group withdrawn while its entry stood open: ") + knr + QStringLiteral(", said ") +
                 platform::script::shownPrompts().join(QLatin1Char('|')));
        ack(QStringLiteral("unmatched ") + knr);
        closeCrossmatch();
    } else {
        if (!underCrossmatchLock([&] { return crossmatch(pnr, knr); })) return;
        change();
    }
    const bool out = issue(knr, db);
    correctGroupElsewhere(db, pnr, QStringLiteral("A +"));
    if (out) fail(QStringLiteral("a unit went out on her group withdrawn or corrected since (\"") + now + QStringLiteral("\"): ") + knr);
    siteRulesHold(db, QStringLiteral("her group ") + (withdrawn ? QStringLiteral("withdrawn") : QStringLiteral("corrected")) +
                          QStringLiteral(" under her crossmatch ") + knr,
                  {pnr, knr});
}

void incompatibleRungToJa(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    // The analyser's site: its result lines read as nine components, the verdict text the ninth.
    // Its samples carry the patient number as their day number.
    const QStringList names{QStringLiteral("ASTM"), QStringLiteral("ERG_DETAIL_KT"), QStringLiteral("ERG_DETAIL_KT_ANZ"),
                            QStringLiteral("ERG_DETAIL_COL_ANZ"), QStringLiteral("ASTMORTHOPNR_IST_KISNR")};
    const QList<int> site{3, 0, 4, 2, 1};
    QList<int> kept;
    for (const QString& n : names) kept << settings::integer(n);
    const auto setAll = [&](const QList<int>& values) {
        for (qsizetype n = 0; n < names.size(); ++n) settings::setInteger(names.at(n), values.at(n));
    };
    const auto keep = qScopeGuard([&] { setAll(kept); });
    setAll(site);
    if (gAstmFieldDelim.isEmpty()) gAstmFieldDelim = QStringLiteral("|");
    if (gAstmComponentDelim.isEmpty()) gAstmComponentDelim = QStringLiteral("^");
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyy.MM.ddhh:mm:ss"));
    const QString kisnr = pnr;
    const QString o = crossmatchOrderLine(kisnr, knr), p = QStringLiteral("P|1|") + pnr;
    // The analyser's answer as its intake files it (the site set up its result definition).
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            // The order's own record, then the answer filed under it.
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, WEREIN, WANNEIN, DETAILSTATUS, "
                                      "ASTMO, ASTMP, SENDETYP, AKTIV) VALUES (?, '0001', 'KP', ?, ?, 12, ?, 'NEW', ?, ?, 'B_A', -1)"),
                       {pnr, kisnr, knr, now.addSecs(-60).toString(QStringLiteral("yyyy.MM.ddhh:mm:ss")), o, p});
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, "
                                      "AKTIV) VALUES (?, '0001', 'KP', 'RESULT', ?, 'S', -9999, ?, ?, -1)"),
                       {pnr, knr, stamp, kisnr});
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, WEREIN, WANNEIN, DETAILSTATUS, "
                                      "ASTMO, ASTMP, ASTMR, ASTMT, SENDETYP, AKTIV) VALUES (?, '0001', 'KP', ?, ?, -9999, ?, 'RESULT', ?, ?, ?, '', "
                                      "'A_B', -1)"),
                       {pnr, kisnr, knr, stamp, o, p, QStringLiteral("R|1|^^^XM^KT|-^-^-^-^-^-^-^-^Inkompatibel|||N||F")});
        });
    });
    frmKrtst* s = nullptr;
    if (!underCrossmatchLock([&] { return (s = openCrossmatch()) != nullptr; })) {
        ack(QStringLiteral("locked ") + knr);
        return;
    }
    // The view of requests with an analyser result, her unit taken over.
    s->pbASTM->click();
    QMetaObject::invokeMethod(s->Timer2(), "timeout", Qt::DirectConnection);
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) fail(QStringLiteral("her unit is not listed with its analyser result: ") + knr);
    test::userClickRow(*s->SSDBGrid1, at);
    s->Command3->click();
    QStringList rung{s->verdict()};
    for (int n = 0; n < 6; ++n) {
        s->CommandButton1->click();
        rung << s->verdict();
    }
    if (rung.contains(QStringLiteral("JA"))) fail(QStringLiteral("the analyser's incompatible rang to JA: ") + knr + QLatin1Char(' ') + rung.join(QLatin1Char(',')));
    if (turn % 2 == 0) {
        // "JA" on the button anyway, as a stale screen might show it.
        s->setVerdictButton(QStringLiteral("JA"), QColor(0, 255, 0), 24);
        platform::script::clearShown();
        s->Command1->click();
        s->Command8->click();
        if (platform::script::shownPrompts().filter(QStringLiteral("Der Analysator meldet die Kreuzprobe der Konserve ") + knr).isEmpty())
            fail(QStringLiteral("a JA over the analyser's incompatible was not refused by name: ") + knr + QLatin1Char(' ') +
                 platform::script::shownPrompts().join(QLatin1Char('|')));
        closeCrossmatch();
        ack(QStringLiteral("refusedja ") + knr);
    } else {
        // Left unjudged; another workstation judges the unit by hand, no new run made.
        closeCrossmatch();
        underCrossmatchLock([&] { return judgeOnList(pnr, knr, 1, false, QStringLiteral("handja"), QString()); });
    }
    if (verdictsJa(db, knr) != 0) fail(QStringLiteral("\"JA\" stored over the analyser's incompatible: ") + knr);
    if (!stillReservedForHer(db, pnr, knr)) fail(QStringLiteral("no longer reserved for her after the analyser's incompatible: ") + knr);
    if (issue(knr, db)) fail(QStringLiteral("a unit the analyser found incompatible was issued: ") + knr);
    // The site rule reads the analyser's answer as this site's setting reads it.
    siteRulesHold(db, QStringLiteral("the analyser's incompatible ") + knr, {pnr, knr});
}

void emergencyThenIncompatible(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty() || !underCrossmatchLock([&] { return releaseInEmergency(pnr, knr); })) return;
    siteRulesHold(db, QStringLiteral("the emergency release of ") + knr, {pnr, knr});
    platform::script::clearShown();
    if (!underCrossmatchLock([&] { return crossmatch(pnr, knr, true); })) return;
    const QString saidOnNein = platform::script::shownPrompts().join(QLatin1Char('|')).simplified();
    if (!stillReservedForHer(db, pnr, knr)) fail(QStringLiteral("not reserved for her after the follow-up NEIN: ") + knr);
    siteRulesHold(db, QStringLiteral("the follow-up NEIN of ") + knr, {pnr, knr});
    // Her ward finds the bag on its recording list, whatever the other workstations did meanwhile.
    const bool listed = turn % 2 == 0 ? record(knr, true, &db) : recordWithComplication(knr, db);
    if (!listed)
        fail(QStringLiteral("a bag incompatible after its emergency release is not on her ward's recording list: ") + knr +
             QStringLiteral(" [said on NEIN: ") + saidOnNein + QStringLiteral("] ") + unitRows(db, knr));
    if (issue(knr, db)) fail(QStringLiteral("a unit incompatible after its emergency release was issued: ") + knr);
    siteRulesHold(db, QStringLiteral("the ward's record of ") + knr, {pnr, knr});
}

// The return window: the issued unit found and taken back into the free stock.
void giveBack(const QString& knr, const QString& product, db::Database* db)
{
    auto s = std::make_unique<frmKonsRetour>();
    s->show();
    s->Form_Activate();
    control<QLineEdit>(s.get(), "Text1")->setText(knr);
    control<QComboBox>(s.get(), "Combo1")->setCurrentText(product);
    control<QPushButton>(s.get(), "Command2")->click();
    control<QRadioButton>(s.get(), "Kons_OK")->click();
    control<QPushButton>(s.get(), "Command3")->click();
    const bool returned = !db || db->scalar(QStringLiteral("SELECT 1 FROM retour WHERE knr = ?"), {knr}).has_value();
    ack((returned ? QStringLiteral("returned ") : QStringLiteral("passed ")) + knr);
}

// A correction window's trace: the product chosen, the number typed and the search started; whether
// the window then offers its change.
bool traceUnit(UnitTraceWindow& w, const QString& knr, const QString& product)
{
    w.show();
    auto* products = control<QComboBox>(&w, "Combo1");
    const int at = products->findText(product);
    if (at < 0) fail(QStringLiteral("no product ") + product + QStringLiteral(" in the trace"));
    products->setCurrentIndex(at);
    control<QLineEdit>(&w, "Text1")->setText(knr);
    control<QPushButton>(&w, "Command2")->click();
    auto* edit = control<QPushButton>(&w, "pbEdit");
    return !edit->isHidden() && edit->isEnabled();
}

// "Änderung Konservenstatus": the unit traced and put back to issued with today's date; whether the
// change was made ("restored"), refused as changed since the trace ("unrestored") or not offered
// ("untraced").
bool restore(const QString& knr, const QString& product, const QDate& day)
{
    auto w = std::make_unique<FrmEditKonsStatus>();
    bool done = false;
    if (!traceUnit(*w, knr, product) || w->cmbNewState()->findText(QStringLiteral("AUS")) < 0) {
        ack(QStringLiteral("untraced ") + knr);
    } else {
        w->cmbNewState()->setCurrentIndex(w->cmbNewState()->findText(QStringLiteral("AUS")));
        w->txtAusDat()->setText((day.isValid() ? day : clock::today()).toString(QStringLiteral("dd.MM.yyyy")));
        platform::script::clearShown();
        w->pbEdit()->click();
        const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
        done = shown.contains(QStringLiteral("Änderung erfolgreich durchgeführt"));
        if (!done && !shown.contains(QStringLiteral("Die Änderung wurde NICHT durchgeführt."))) fail(QStringLiteral("the status correction said nothing"));
        ack((done ? QStringLiteral("restored ") : QStringLiteral("unrestored ")) + knr);
    }
    w->close();
    return done;
}

// "Änderung Konservendaten": the unit's delivery-note number and expiry corrected, acknowledged with
// both ("corrected <unit> <note> <expiry yyyy.mm.dd>").
void correct(const QString& knr, const QString& product, const QString& note, const QDate& expiry)
{
    auto w = std::make_unique<FrmEditKons>();
    if (!traceUnit(*w, knr, product)) {
        ack(QStringLiteral("untraced ") + knr);
    } else {
        control<QLineEdit>(w.get(), "txtLSNR")->setText(note);
        control<QLineEdit>(w.get(), "txtAblaufdatum")->setText(expiry.toString(QStringLiteral("dd.MM.yyyy")));
        platform::script::clearShown();
        w->pbEdit()->click();
        if (!platform::script::shownPrompts().contains(QStringLiteral("Änderung durchgeführt")))
            fail(QStringLiteral("the data correction was not made: ") + knr);
        ack(QStringLiteral("corrected ") + knr + QLatin1Char(' ') + note + QLatin1Char(' ') + expiry.toString(QStringLiteral("yyyy.MM.dd")));
    }
    w->close();
}

void correctBeyondItsBound(const QString& knr, const QString& product, const QString& note, db::Database& db)
{
    // Received today at the latest: a day past today plus the shelf life lies beyond every bound.
    const auto shelf = db.scalar(QStringLiteral("SELECT HALTBAR FROM blutart WHERE blutart = ? AND aktiv = -1"), {product});
    const int days = shelf && !shelf->isNull() && shelf->toInt() > 0 ? shelf->toInt() : 365;
    const QDate beyond = clock::today().addDays(days + 1);
    auto w = std::make_unique<FrmEditKons>();
    if (!traceUnit(*w, knr, product)) {
        ack(QStringLiteral("untraced ") + knr);
    } else {
        control<QLineEdit>(w.get(), "txtLSNR")->setText(note);
        control<QLineEdit>(w.get(), "txtAblaufdatum")->setText(beyond.toString(QStringLiteral("dd.MM.yyyy")));
        platform::script::clearShown();
        w->pbEdit()->click();
        const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
        if (shown.contains(QStringLiteral("Änderung durchgeführt")) ||
            !(shown.contains(QStringLiteral("liegt nach Eingang")) || shown.contains(QStringLiteral("nicht bekannt"))))
            fail(QStringLiteral("a correction beyond its bound was not refused: ") + knr + QStringLiteral(" (") + shown + QLatin1Char(')'));
        if (db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND (LIEFERSCHEIN_NR = ? OR abldat = ?)"),
                      {knr, note, beyond.toString(QStringLiteral("yyyy.MM.dd"))}))
            fail(QStringLiteral("a refused correction was written: ") + knr);
        ack(QStringLiteral("refused ") + knr + QLatin1Char(' ') + beyond.toString(QStringLiteral("yyyy.MM.dd")));
    }
    w->close();
}

// "Extraleistung Konserven": the administered unit's emergency service billed afterwards: "billed",
// "billedalready" (another workstation billed it first), "unbilled" (no billing row to copy).
void billEmergency(const QString& knr, const QString& product)
{
    auto w = std::make_unique<FrmEditKonsLeistung>();
    if (!traceUnit(*w, knr, product)) {
        ack(QStringLiteral("untraced ") + knr);
    } else {
        control<QCheckBox>(w.get(), "chkNotfallLeistung")->setChecked(true);
        platform::script::clearShown();
        w->pbEdit()->click();
        const QString shown = platform::script::shownPrompts().join(QLatin1Char('\n'));
        QString step;
        if (shown.contains(QLatin1String("Notfall-Leistung gesendet"))) step = QStringLiteral("billed ");
        else if (shown.contains(QLatin1String("Notfall-Leistung ist bereits verrechnet"))) step = QStringLiteral("billedalready ");
        else if (shown.contains(QStringLiteral("nicht für Patient verrechnet"))) step = QStringLiteral("unbilled ");
        else fail(QStringLiteral("the billing said: ") + shown);
        ack(step + knr);
    }
    w->close();
}

// The issue screen's list action on one unit: "switch" (to the irradiated product), "sendback" (to
// the crossmatch) or "withdraw" (the request); acknowledged as done or "passed".
void listAction(const QString& action, const QString& knr, const QString& newProduct, db::Database& db)
{
    settings::setInteger(QStringLiteral("BESTRAHLTE_KONSERVEN"), 1);
    settings::setInteger(QStringLiteral("ERNEUTE_KREUZPROBE"), 1);
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST"), 0);
    // The accompanying note and the work sheets are the report suite's prints.
    issueDocuments().konsbegleitschein_bar = [](const QString&, const QString&, const QString&, const QString&, const QString&, short,
                                                db::Database&) {};
    issueDocuments().kreuz_dru = [](db::Database&, const QString&) {};
    int at = -1;
    auto s = openIssueList(knr, at);
    DataGrid& list = *s->SSDBGrid1();
    if (at < 0) {
        ack(QStringLiteral("unlisted ") + knr);
    } else {
        test::userClickRow(list, at, Qt::ControlModifier);
        bool done = false;
        if (action == QLatin1String("switch")) {
            control<QPushButton>(s.get(), "CMD_Bestrahlt")->click();
            done = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1"), {knr, newProduct}).has_value();
            ack((done ? QStringLiteral("switched ") : QStringLiteral("passed ")) + knr);
        } else if (action == QLatin1String("sendback")) {
            control<QPushButton>(s.get(), "Cmd_Konserven_Kreuzprobe")->click();
            done = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND stat = 'RES' AND AKTIV = -1"), {knr}).has_value();
            ack((done ? QStringLiteral("sentback ") : QStringLiteral("passed ")) + knr);
        } else {
            control<QPushButton>(s.get(), "CmdAnforderungRuecknahme")->click();
            done = db.scalar(QStringLiteral("SELECT 1 FROM retour WHERE knr = ?"), {knr}).has_value();
            ack((done ? QStringLiteral("withdrawn ") : QStringLiteral("passed ")) + knr);
        }
    }
    s->Form_Unload();
}

// FFP made irradiable into FFPB, once per site.
void irradiableFfp(db::Database& db)
{
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE blutart SET bestrahlt = -1, BAEQUV = 'FFPB', RESTTAGE = 30 WHERE blutart = 'FFP'"));
        if (!db.scalar(QStringLiteral("SELECT 1 FROM blutart WHERE blutart = 'FFPB'")).has_value())
            db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, CHB, slen, "
                                      "aktiv) VALUES ('FFPB', 'Frischplasma bestrahlt', 365, 3, 0, 0, 0, 10, -1)"));
    });
}

void alternativeFfp(db::Database& db)
{
    irradiableFfp(db);
    db.transaction([&] {
        if (!db.scalar(QStringLiteral("SELECT 1 FROM aequv WHERE bart = 'FFP' AND BAEQUV = 'FFPB' AND aktiv = -1")).has_value())
            db.execute(QStringLiteral("INSERT INTO aequv (bart, BAEQUV, aktiv) VALUES ('FFP', 'FFPB', -1)"));
    });
}

}  // namespace hemora::reliability
