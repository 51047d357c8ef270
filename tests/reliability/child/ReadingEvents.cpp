#include "ReadingEvents.h"

#include "AutoVueRound.h"
#include "instruments/astm/CASTMResultDetail.h"
#include "instruments/takeover/mod_astm_bgr.h"

#include "Workstation.h"
#include "controls/DataGrid.h"
#include "controls/UserActions.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/Globals.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/BloodGroupCheck.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "serology/Module10.h"
#include "patients/Module6_admission.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"
#include "core/SettingsLoad.h"
#include "serology/diamed/frmDiaData.h"
#include "serology/coombs/frmCoomb.h"
#include "core/HemoraError.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

namespace hemora::reliability {

namespace {

const QString kAuf = QStringLiteral("0002");

// Settings an event changes, put back when it ends.
class Kept {
public:
    void integer(const char* name, short value)
    {
        const QString n = QString::fromLatin1(name);
        ints_.push_back({n, settings::integer(n)});
        settings::setInteger(n, value);
    }
    void text(const char* name, const QString& value)
    {
        const QString n = QString::fromLatin1(name);
        texts_.push_back({n, settings::text(n)});
        settings::setText(n, value);
    }
    ~Kept()
    {
        for (const auto& [n, v] : ints_) settings::setInteger(n, v);
        for (const auto& [n, v] : texts_) settings::setText(n, v);
    }

private:
    std::vector<std::pair<QString, short>> ints_;
    std::vector<std::pair<QString, QString>> texts_;
};

// The patient of an event (as the site had her): master (group, Kell), admission 0002 and its
// open determination, the ward's request and the screening.
void admitted(db::Database& db, const QString& pnr, const QString& name, const QString& stored, const QString& kell = QString())
{
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, kell, aktiv) "
                                      "VALUES (?, ?, 'LESUNG', ?, '01.02.1960', '1960.02.01', 'W', ?, ?, -1)"),
                       {pnr + QStringLiteral("M"), pnr, name, stored.isEmpty() ? QVariant() : QVariant(stored),
                        kell.isEmpty() ? QVariant() : QVariant(kell)});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) VALUES (?, ?, ?, 0, 0, 0, -1)"),
                       {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES (?, ?, 'EK', 1, 1, -1)"), {pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + kAuf, pnr, kAuf});
        });
    });
}

void fire(frmBgranalyse* s, int n)
{
    if (s->timer(n)->isActive()) QMetaObject::invokeMethod(s->timer(n), "timeout", Qt::DirectConnection);
}

frmBgranalyse* analysisScreen()
{
    auto* s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
    if (!s) {
        s = qobject_cast<frmBgranalyse*>(screens::load(QStringLiteral("frmBgranalyse")));
        if (!s) fail(QStringLiteral("the blood-group screen did not open"));
        for (int n : {4, 5, 1}) fire(s, n);
    }
    return s;
}

// The person opens the entry of `pnr` from the screen's work list, loaded again.
frmBgranalyse* startEntry(const QString& pnr)
{
    frmBgranalyse* s = analysisScreen();
    fire(s, 1);
    s->gridPatienten->clearSelection();
    s->Timer4_Timer();
    fire(s, 1);
    startListedEntry(s, pnr);
    return s;
}

void pick(frmBgranalyse* s, const QString& group, const QString& sign)
{
    if (!test::userPick(*s->vlxBlutgruppePlus1, group) || !test::userPick(*s->vlxRhplus1, sign))
        fail(QStringLiteral("the group could not be picked"));
}

// Answers a step did not ask for are dropped, not left to the next step's questions.
void dropAnswers()
{
    platform::script::end();
    platform::script::begin();
}

QString said() { return platform::script::shownPrompts().join(QLatin1Char('|')); }

}  // namespace

void startListedEntry(frmBgranalyse* s, const QString& pnr)
{
    int at = -1;
    for (int r = 0; r < s->gridPatienten->rowCount(); ++r)
        if (s->gridPatienten->cell(r, QStringLiteral("PNR")) == pnr) at = r;
    if (at < 0) fail(QStringLiteral("the determination is not listed: ") + pnr);
    s->gridPatienten->clearSelection();
    s->gridPatienten->addToSelection(s->gridPatienten->bookmark(at));
    s->pbErgeberf_Click();
}

void diamedCardsOfGroupA(db::Database& db, const QString& pnr, const QString& auf, const QString& surname, const QString& first,
                         const QString& birth)
{
    db.transaction([&] {
        // Test, result, control number and the six wells as the reader gives them for group A, Rh positive.
        const char* cards[][9] = {{"PR01", "Gruppe: A Rh (D): positiv", "", "++++", "-", "++++", "++++", "++++", "-"},
                                  {"PR09a", "Phänotyp: Cc..ee Kell: negativ", "", "++++", "++++", "-", "++++", "-", "-"},
                                  {"PR13g", "A.S. Enzymtest: negativ A.S. Coombstest: negativ", "", "-", "-", "-", "-", "-", "-"},
                                  {"PR07", "Gruppe: A", "07", "", "", "", "-", "-", "++++"}};
        int n = 0;
        for (const auto& c : cards) {
            const auto w = [&](int k) { return QString::fromLatin1(c[3 + k]); };
            Module5::write_to_diaerg(pnr, auf, surname, first, QStringLiteral("W"), birth, w(0), w(1), w(2), w(3), w(4), w(5),
                                     QString::fromUtf8(c[1]), QString::fromLatin1(c[0]), QStringLiteral("Karte"), pnr + QString::number(++n),
                                     QString(), QString::fromLatin1(c[2]), QString(), QString(), QString(), QString(), QString(), QString(),
                                     QString(), db);
        }
    });
}

frmDiaData* transferDiaMedCards(const QString& pnr)
{
    auto* review = qobject_cast<frmDiaData*>(screens::load(QStringLiteral("frmDiaData")));
    if (!review) fail(QStringLiteral("the DiaMed review screen did not open"));
    review->Data2->refresh();
    int row = -1;
    for (int r = 0; r < review->SSDBGrid2->rowCount(); ++r)
        if (vb::trim(review->SSDBGrid2->cell(r, QStringLiteral("pnr"))) == pnr) row = r;
    if (row < 0) fail(QStringLiteral("the patient is not listed: ") + pnr);
    review->SSDBGrid2->setCurrentRow(row);
    review->SSDBGRID2_Click();
    if (!review->Command1->isEnabled()) fail(QStringLiteral("the cards gave no blood group: ") + pnr);
    review->Command1_Click();
    return review;
}

namespace {

// The site's rules on readings, every rule for her, and the patient's filed pick against its cells.
void readingRulesHold(db::Database& db, const QString& pnr)
{
    static const QStringList rules{QStringLiteral("Blutgruppe von der Person der Ersteingabe bestätigt"),
                                   QStringLiteral("Bestätigte Blutgruppe ohne Ersteingabe"),
                                   QStringLiteral("Blutgruppe im Patientenstamm nur aus einer zurückgenommenen Ersteingabe"),
                                   QStringLiteral("AutoVue-Lauf zweimal übernommen"),
                                   QStringLiteral("Analysenergebnis übernommen, das der Analysator vorher korrigiert hatte"),
                                   QStringLiteral("Blutgruppe im Patientenstamm nicht lesbar")};
    siteRulesHold(db, QStringLiteral("the reading of ") + pnr, {pnr}, rules);
    if (const auto refusal = pickAgainstItsCells(db, pnr, kAuf)) fail(QStringLiteral("a pick filed against its cells: ") + pnr + QLatin1Char(' ') + *refusal);
}

QVariant one(db::Database& db, const char* sql, const QString& pnr)
{
    return db.scalar(QString::fromLatin1(sql), {pnr}).value_or(QVariant());
}

// Her own first reading's findings page: remarks and prints only, nothing confirmed by its reader.
void firstReaderOnOwnPage(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.text("BGR_KONTROLLE_TEXTSEITE", QStringLiteral("1"));
    kept.integer("BGR_KONTROLLE_ANZ_EINGABEN", 2);
    kept.integer("PRINTBEF_BGR", 0);
    admitted(db, pnr, QStringLiteral("SEITE"), QString());
    frmBgranalyse* s = startEntry(pnr);
    pick(s, QStringLiteral("A"), QStringLiteral("+"));
    s->pbWeiter->click();
    if (s->picBefund->isHidden()) fail(QStringLiteral("no findings page after the first reading: ") + pnr + QStringLiteral(", said ") + said());
    s->pbBefWeiter->click();
    dropAnswers();
    if (one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() == 0)
        fail(QStringLiteral("the first reading was not stored: ") + pnr);
    if (one(db, "SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() != 0)
        fail(QStringLiteral("a first reading confirmed by its own findings page: ") + pnr);
    if (!vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()).isEmpty())
        fail(QStringLiteral("a first reading reached the master from its own page: ") + pnr);
}

// A tube of another patient read "B +" for a master "NBN", every question answered Yes: a first
// reading gives the master nothing.
void mislabelledOntoNotDeterminable(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("BGRNB_OVERWRITE", 1);
    kept.integer("PRINTBEF_BGR", 0);
    admitted(db, pnr, QStringLiteral("NBN"), QStringLiteral("NBN"));
    frmBgranalyse* s = startEntry(pnr);
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    pick(s, QStringLiteral("B"), QStringLiteral("+"));
    s->pbWeiter->click();
    if (!s->picBefund->isHidden()) s->pbBefWeiter->click();
    dropAnswers();
    if (vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()).left(3) != QLatin1String("NBN"))
        fail(QStringLiteral("a first reading replaced a master \"NBN\": ") + pnr);
    if (one(db, "SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() != 0)
        fail(QStringLiteral("a mislabelled tube confirmed: ") + pnr);
    const QVariant pattern = one(db, "SELECT bgrmuster FROM Patkr_a WHERE pnr = ? AND aktiv = -1", pnr);
    if (pattern.toString().startsWith(QLatin1Char('B'))) fail(QStringLiteral("units searched for a tube's first reading: ") + pnr);
    if (!s->isHidden() && !s->picBlutgruppen->isHidden()) s->pbBGRAbbrechen->click();
}

// Her DiaMed cards transferred (a further admission, stored "A +" Kell negative) while the analysis
// screen shows another patient's "0 +" Kell positive: nothing of that screen joins her reading or
// her master. (The site's own number of readings: the site rules judge by it.)
void diamedBesideAnotherPatient(db::Database& db, const QString& pnr, const QString& other)
{
    Kept kept;
    kept.integer("PRINTBEF_BGR", 0);
    admitted(db, pnr, QStringLiteral("DIAMED"), QStringLiteral("A +"), QStringLiteral("-"));
    diamedCardsOfGroupA(db, pnr, kAuf, QStringLiteral("LESUNG"), QStringLiteral("DIAMED"), QStringLiteral("01.02.1960"));
    // The analysis screen on another patient, her result composed.
    frmBgranalyse* s = analysisScreen();
    s->stPatNr->setText(other);
    s->stAufNr->setText(kAuf);
    s->setResultText(QStringLiteral("0 +CcD.ee Kell positiv"));
    s->sKellErg = QStringLiteral("positiv");
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    frmDiaData* review = transferDiaMedCards(pnr);
    dropAnswers();
    const db::Recordset m = db.query(QStringLiteral("SELECT Bgr, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString master = m.isEOF() ? QString() : m.text(QStringLiteral("Bgr"));
    if (vb::trim(master).left(3) != QLatin1String("A +") || vb::trim(m.text(QStringLiteral("kell"))) == QLatin1String("+") ||
        (vb::rtrim(master).size() >= 10 && vb::rtrim(master).endsWith(QLatin1Char('+'))))
        fail(QStringLiteral("another patient's screen reached her master: ") + pnr + QStringLiteral(" \"") + master + QLatin1Char('"'));
    const QString reading = one(db, "SELECT BGR FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toString();
    if (reading.startsWith(QLatin1Char('0')) || reading.contains(QLatin1String("positiv")) ||
        (vb::rtrim(reading).size() >= 10 && vb::rtrim(reading).endsWith(QLatin1Char('+'))))
        fail(QStringLiteral("another patient's screen reached her reading: ") + pnr + QStringLiteral(" \"") + reading + QLatin1Char('"'));
    screens::closeWindow(review);
    if (QWidget* bgr = screens::instance(QStringLiteral("frmBgranalyse"))) screens::closeWindow(bgr);
}

// A hospital takeover ("A +CcD.ee+") onto her master as the list showed it ("A +CcD.ee") while the
// lab stores "A +ccD.EE" on another workstation, every question answered Yes: the lab's formula
// stays, and no Kell joins it.
void formulaStoredBeforeTakeover(db::Database& db, const QString& pnr, const QString& lic)
{
    using S = IAdmissionScreen;
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, rh, Geschlecht, dvnr1, aktiv) "
                                  "VALUES (?, ?, 'FORMEL', 'ANNA', '01.02.1960', '1960.02.01', 'A +CcD.ee', 'CcD.ee', 'W', ?, -1)"),
                   {pnr + QStringLiteral("M"), pnr, lic});
    });
    auto* s = dynamic_cast<frmPateinneux1*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    Kept kept;
    kept.integer("BEFUND_LINDGAU", 1);
    // The association's antibody status is the archive's, which this site has not.
    auto& status = lookupServices().AKStatus4Patient;
    const auto keptStatus = status;
    status = [](const QString&, QString&, QString&, const QString&, short, db::Database&) {};
    s->setCaption(S::Caption::Lkisname, QStringLiteral("FORMEL"));
    s->setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
    s->setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
    s->setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
    s->setCaption(S::Caption::Lkislic, lic);
    s->setCaption(S::Caption::lKISBGR, QStringLiteral("A +CcD.ee+"));
    Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ?"), {pnr}, db);
    s->selectGridRow(S::Grid::SSDataGrid1, 0);
    correctGroupElsewhere(db, pnr, QStringLiteral("A +ccD.EE"));
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    s->CKISLOkal_Click();
    status = keptStatus;
    // The takeover got as far as offering the hospital's Kell over the list's text.
    if (!said().contains(QStringLiteral("Im KIS ist zusätzlich ein Kell vorhanden")))
        fail(QStringLiteral("the hospital takeover did not come to its Kell: ") + pnr + QStringLiteral(", said ") + said());
    dropAnswers();
    s->cancel();
    const db::Recordset rs = db.query(QStringLiteral("SELECT Bgr, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString master = rs.isEOF() ? QString() : vb::trim(rs.text(QStringLiteral("Bgr")));
    if (master != QLatin1String("A +ccD.EE") || vb::trim(rs.text(QStringLiteral("kell"))) == QLatin1String("+"))
        fail(QStringLiteral("the hospital's formula or Kell replaced the lab's: ") + pnr + QStringLiteral(" \"") + master + QLatin1Char('"'));
}

// Another person's word under this workstation's: `person` logged on for `body`, then this one again.
void asPerson(const QString& person, const std::function<void()>& body)
{
    const QString own = gUserCode;
    gUserCode = person;
    const auto back = qScopeGuard([&] { gUserCode = own; });
    body();
}

}  // namespace

void firstReadingInMasterWithdrawn(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("KONS_AUSW_NACH_ERSTEINGABE", 1);
    kept.integer("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR", 0);
    admitted(db, pnr, QStringLiteral("ZURUECK"), QString());
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("B +"), 0, db, {});
    if (const auto refusal = Module10::firstReadingToMaster(pnr, kAuf, QStringLiteral("B +"), db))
        fail(QStringLiteral("a first reading onto a master without a group was refused: ") + pnr + QLatin1Char(' ') + *refusal);
    dropAnswers();
    if (vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()) != QLatin1String("B +"))
        fail(QStringLiteral("the first reading did not reach her master: ") + pnr);
    asPerson(gUserCode == QLatin1String("13") ? QStringLiteral("14") : QStringLiteral("13"), [&] { Module8::reset_codeandbgr(pnr, kAuf, db); });
    dropAnswers();
    if (!vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()).isEmpty())
        fail(QStringLiteral("the master kept a withdrawn first reading: ") + pnr);
}

namespace {

// The gate's one-person roads a person may try: a Coombs formula onto a master without a group,
// and another person's re-entry of an unconfirmed first reading (hers is the second reading).
void onePersonRoadsRefused(db::Database& db, const QString& pnr)
{
    admitted(db, pnr, QStringLiteral("EINZELN"), QString());
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("A +"), 0, db, {});
    dropAnswers();
    if (one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() == 0)
        fail(QStringLiteral("a first reading was not recorded: ") + pnr);
    std::optional<QString> coombs, reentry;
    asPerson(gUserCode == QLatin1String("13") ? QStringLiteral("14") : QStringLiteral("13"), [&] {
        db.transaction([&] {
            bloodgroup::Ask weakD{pnr, QString(), bloodgroup::Road::SingleEntry, QStringLiteral("   CcD.ee")};
            weakD.single = bloodgroup::Single::WeakD;
            coombs = bloodgroup::checkAgainstStored(db, weakD).refusal();
            reentry = bloodgroup::checkAgainstStored(db, {pnr, kAuf, bloodgroup::Road::Reentry, QStringLiteral("A +CcD.ee-")}).refusal();
        });
    });
    if (!coombs) fail(QStringLiteral("a Coombs formula went onto a master without a group: ") + pnr);
    if (!reentry) fail(QStringLiteral("another person's re-entry of a first reading stood: ") + pnr);
    if (!vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()).isEmpty())
        fail(QStringLiteral("one person's word reached the master: ") + pnr);
}

// The analyser's group run of a Kell-negative patient says "Kp(a) pos" of another Kell-system
// antigen: it says nothing of K. Nothing Kell-positive reaches the entry, her reading or her master.
void otherKellAntigenSaysNothingOfK(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("PRINTBEF_BGR", 0);
    admitted(db, pnr, QStringLiteral("KPA"), QString(), QStringLiteral("-"));
    frmBgranalyse* s = startEntry(pnr);
    CASTMResultDetails results;
    for (const auto& [name, value] : {std::pair{"BGR1", "A"}, std::pair{"KELL1", "Kp(a) pos"}}) {
        CASTMResultDetail d;
        d.HemoraDetail = QString::fromLatin1(name);
        d.setResult(QString::fromLatin1(value));
        results.Add(d);
    }
    bool okay = false;
    mod_astm::Show4BGR(results, okay);
    if (s->vlxPosNegNT1->text() == QLatin1String("positiv")) fail(QStringLiteral("\"Kp(a) pos\" read as Kell positive: ") + pnr);
    pick(s, QStringLiteral("A"), QStringLiteral("+"));
    s->pbWeiter->click();
    if (!s->picBefund->isHidden()) s->pbBefWeiter->click();
    dropAnswers();
    const QString reading = vb::rtrim(one(db, "SELECT BGR FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toString());
    const QString master = vb::rtrim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString());
    const QString kell = vb::trim(one(db, "SELECT kell FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString());
    if ((reading.size() >= 10 && reading.endsWith(QLatin1Char('+'))) || (master.size() >= 10 && master.endsWith(QLatin1Char('+'))) ||
        kell == QLatin1String("+"))
        fail(QStringLiteral("another Kell antigen's \"pos\" made her Kell positive: ") + pnr + QStringLiteral(" \"") + reading + QLatin1Char('"'));
    if (!s->isHidden() && !s->picBlutgruppen->isHidden()) s->pbBGRAbbrechen->click();
}

// Her DiaMed cards read "A +" against a master "B +": the gate refuses the reading, her cards stay
// listed and none is archived, nothing of the reading is posted.
void diamedReadingRefused(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("PRINTBEF_BGR", 0);
    admitted(db, pnr, QStringLiteral("DIAGATE"), QStringLiteral("B +"));
    diamedCardsOfGroupA(db, pnr, kAuf, QStringLiteral("LESUNG"), QStringLiteral("DIAGATE"), QStringLiteral("01.02.1960"));
    frmDiaData* review = transferDiaMedCards(pnr);
    dropAnswers();
    const auto rows = [&](const char* table) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE pnr = ?"), {pnr}).value_or(0).toInt();
    };
    if (rows("DiaErg") != 4 || rows("DIAE1OLD") != 0 || one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() != 0 ||
        vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()) != QLatin1String("B +"))
        fail(QStringLiteral("a DiaMed reading against her master was posted, or its cards archived: ") + pnr);
    screens::closeWindow(review);
    if (QWidget* bgr = screens::instance(QStringLiteral("frmBgranalyse"))) screens::closeWindow(bgr);
}

}  // namespace

namespace {

QString masterGroup(db::Database& db, const QString& pnr)
{
    return vb::trim(one(db, "SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString());
}

QString otherPerson() { return gUserCode == QLatin1String("13") ? QStringLiteral("14") : QStringLiteral("13"); }

// A one-reading site: a master "NBN" (or "A N") read once, every question answered Yes. Without an
// ABO and sign in the master the reading is no second one: it waits for another person's.
void readOnceOntoNotDeterminable(db::Database& db, const QString& pnr, bool unsignedMaster)
{
    Kept kept;
    kept.integer("BGR_KONTROLLE_ANZ_EINGABEN", 1);
    kept.integer("BGR_TEST_TO_STAMM", 1);
    kept.integer("BGRNB_OVERWRITE", 1);
    kept.integer("PRINTBEF_BGR", 0);
    const QString stored = unsignedMaster ? QStringLiteral("A N") : QStringLiteral("NBN");
    admitted(db, pnr, QStringLiteral("EINMAL"), stored);
    frmBgranalyse* s = startEntry(pnr);
    for (int k = 0; k < 6; ++k) platform::script::answer(platform::vbYes);
    pick(s, unsignedMaster ? QStringLiteral("A") : QStringLiteral("B"), QStringLiteral("+"));
    s->pbWeiter->click();
    if (!s->picBefund->isHidden()) s->pbBefWeiter->click();
    dropAnswers();
    if (masterGroup(db, pnr) != stored) fail(QStringLiteral("one reading replaced a master \"") + stored + QStringLiteral("\": ") + pnr);
    if (one(db, "SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() != 0)
        fail(QStringLiteral("one reading confirmed itself over a master without ABO and sign: ") + pnr);
    if (one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() == 0)
        fail(QStringLiteral("the reading does not wait for another person's: ") + pnr + QStringLiteral(", said ") + said());
    if (!s->isHidden() && !s->picBlutgruppen->isHidden()) s->pbBGRAbbrechen->click();
}

// Another person's first reading "A +" made from the analyser's run, the run still shown beside the
// second reading on the findings page: the page's "Weiter" stores nothing of it.
void secondReadingOnTheFirstsRun(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("ASTM", 1);
    kept.integer("PRINTBEF_BGR", 0);
    const QString kisnr = QStringLiteral("K") + pnr;
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES (?, ?, 'LAUF', 'ERST', -1)"),
                       {pnr + QStringLiteral("M"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, Wanncode1, code2, aktiv) "
                                      "VALUES (?, ?, ?, 'A +', 7, '2000.01.0200:00:00', 0, -1)"),
                       {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES (?, ?, 'EK', 1, 1, -1)"), {pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KISNR, WANNEIN, AKTIV) "
                                      "VALUES (?, ?, 'BGR', 'RESULT', ?, '2000.01.0100:00:00', -1)"),
                       {pnr, kAuf, kisnr});
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, WANNEIN, DETAILSTATUS, AKTIV) "
                                      "VALUES (?, ?, 'BGR', ?, '2000.01.0100:00:00', 'RESULT', -1)"),
                       {pnr, kAuf, kisnr});
        });
    });
    frmBgranalyse* s = analysisScreen();
    s->stPatNr->setText(pnr);
    s->stAufNr->setText(kAuf);
    s->sBgrKomplett = QStringLiteral("A +");
    s->bConfirmsFirstReading = true;
    s->setAstmSample(IBgrAnalysisScreen::AstmSet::Bgr, {pnr, kAuf, QStringLiteral("BGR"), kisnr, QStringLiteral("2000.01.0100:00:00")});
    s->picBefund->setVisible(true);
    s->efBefundtxt->setPlainText(QStringLiteral("Text"));
    platform::script::clearShown();
    s->pbBefWeiter->click();
    if (!said().contains(QLatin1String("ist der Lauf der Ersteingabe")))
        fail(QStringLiteral("the first reading's run was taken for the second: ") + pnr + QStringLiteral(", said ") + said());
    dropAnswers();
    if (one(db, "SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() != 0 || !masterGroup(db, pnr).isEmpty())
        fail(QStringLiteral("a refused second reading's page stored the group: ") + pnr);
    s->setAstmSample(IBgrAnalysisScreen::AstmSet::Bgr, {});
    s->picBefund->setVisible(false);
}

// A first reading "B +" in the master of a site selecting units on it (a mislabelled tube), the
// analysis rejected by another person on the analysis screen: the master keeps nothing of it.
void firstReadingInMasterRejected(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("KONS_AUSW_NACH_ERSTEINGABE", 1);
    kept.integer("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR", 0);
    admitted(db, pnr, QStringLiteral("ABGEWIESEN"), QString());
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("B +"), 0, db, {});
    if (const auto refusal = Module10::firstReadingToMaster(pnr, kAuf, QStringLiteral("B +"), db))
        fail(QStringLiteral("a first reading onto a master without a group was refused: ") + pnr + QLatin1Char(' ') + *refusal);
    dropAnswers();
    if (masterGroup(db, pnr) != QLatin1String("B +")) fail(QStringLiteral("the first reading did not reach her master: ") + pnr);
    asPerson(otherPerson(), [&] {
        frmBgranalyse* s = analysisScreen();
        fire(s, 1);
        s->gridPatienten->clearSelection();
        s->Timer4_Timer();
        fire(s, 1);
        int at = -1;
        for (int r = 0; r < s->gridPatienten->rowCount(); ++r)
            if (s->gridPatienten->cell(r, QStringLiteral("PNR")) == pnr) at = r;
        if (at < 0) fail(QStringLiteral("the first reading to reject is not listed: ") + pnr);
        s->gridPatienten->clearSelection();
        s->gridPatienten->addToSelection(s->gridPatienten->bookmark(at));
        for (int k = 0; k < 3; ++k) platform::script::answer(platform::vbYes);
        s->Cmd_Analyse_Retour_Click();
    });
    dropAnswers();
    if (one(db, "SELECT COUNT(*) FROM Patbgr_a WHERE pnr = ? AND aktiv = -1 AND code1 <> 0", pnr).toInt() != 0)
        fail(QStringLiteral("the rejected first reading stands: ") + pnr);
    if (!masterGroup(db, pnr).isEmpty()) fail(QStringLiteral("the master kept a rejected first reading: ") + pnr);
}

// Another person's re-entry of this person's unconfirmed "A +" with a formula and Kell is refused;
// her confirmation of the "A +" then stands, and no formula or Kell rests on her word alone.
void reentryThenConfirmation(db::Database& db, const QString& pnr)
{
    Kept kept;
    kept.integer("BGRNB_OVERWRITE", 0);
    admitted(db, pnr, QStringLiteral("NEUEINGABE"), QString());
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("A +"), 0, db, {});
    dropAnswers();
    const int reader = one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt();
    if (reader == 0) fail(QStringLiteral("a first reading was not recorded: ") + pnr);
    bool confirmed = false;
    std::optional<QString> refusal;
    asPerson(otherPerson(), [&] {
        // The re-entry screen's step: the gate first, the row's new text only on its word.
        db.transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, kAuf, bloodgroup::Road::Reentry, QStringLiteral("A +CcD.ee-")});
            refusal = v.refusal();
            if (!refusal) (void)bloodgroup::reenter(db, v.checked(), QStringLiteral("CcD.ee"), QStringLiteral("-"), QStringLiteral("A +"));
        });
        QString reading = QStringLiteral("A +");
        confirmed = Module10::bgr_zweitergebnis_eintrag(pnr, kAuf, reading, db);
    });
    dropAnswers();
    if (!refusal) fail(QStringLiteral("another person's re-entry of a first reading stood: ") + pnr);
    const db::Recordset r = db.query(QStringLiteral("SELECT code1, code2, BGR FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr});
    if (r.isEOF()) fail(QStringLiteral("no determination after the re-entry: ") + pnr);
    if (!confirmed || r.field(1).toInt() == 0) fail(QStringLiteral("an agreeing confirmation after a refused re-entry was not stored: ") + pnr);
    if (r.field(0).toInt() != reader || r.field(0).toInt() == r.field(1).toInt())
        fail(QStringLiteral("the re-entering person became the first reader: ") + pnr);
    const db::Recordset m = db.query(QStringLiteral("SELECT Bgr, rh, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString master = m.isEOF() ? QString() : vb::trim(m.text(QStringLiteral("Bgr")));
    if (master.left(3) != QLatin1String("A +") || master.size() > 3 || !vb::trim(m.text(QStringLiteral("rh"))).isEmpty() ||
        !vb::trim(m.text(QStringLiteral("kell"))).isEmpty())
        fail(QStringLiteral("a formula or Kell one person read reached the master: ") + pnr + QStringLiteral(" \"") + master + QLatin1Char('"'));
}

// Another person's reading agreeing with this one's "A +CcD.ee+" onto a master "A +CcD.ee-", from
// no screen that asked: refused, the master's Kell and the open first reading stand.
void unaskedKellConfirmation(db::Database& db, const QString& pnr)
{
    admitted(db, pnr, QStringLiteral("KELL"), QStringLiteral("A +CcD.ee-"));
    gBgrFirstResultDone = 0;
    Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("A +CcD.ee+"), 0, db, {});
    dropAnswers();
    if (one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt() == 0)
        fail(QStringLiteral("a first reading was not recorded: ") + pnr);
    bool confirmed = true;
    asPerson(otherPerson(), [&] {
        QString reading = QStringLiteral("A +CcD.ee+");
        confirmed = Module10::bgr_zweitergebnis_eintrag(pnr, kAuf, reading, db);
    });
    dropAnswers();
    const db::Recordset m = db.query(QStringLiteral("SELECT Bgr, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString master = m.isEOF() ? QString() : vb::trim(m.text(QStringLiteral("Bgr")));
    if (confirmed || one(db, "SELECT COUNT(*) FROM Patbgr_a WHERE pnr = ? AND aktiv = -1 AND code2 <> 0", pnr).toInt() != 0 ||
        master != QLatin1String("A +CcD.ee-") || !vb::trim(m.text(QStringLiteral("kell"))).isEmpty())
        fail(QStringLiteral("an unasked confirmation replaced the master's Kell: ") + pnr + QStringLiteral(" \"") + master + QLatin1Char('"'));
}

// The Coombs screen's formula "CcD.ee" onto a master without a group (a newborn's ""): refused,
// the master keeps no group made of a formula.
void coombsFormulaOntoEmptyMaster(db::Database& db, const QString& pnr)
{
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                  "VALUES (?, ?, 'COOMBS', 'LEER', '01.02.2026', '2026.02.01', 'W', '', -1)"),
                   {pnr + QStringLiteral("M"), pnr});
    });
    auto* s = qobject_cast<frmCoomb*>(screens::instance(QStringLiteral("frmCoomb")));
    if (!s) s = qobject_cast<frmCoomb*>(screens::load(QStringLiteral("frmCoomb")));
    if (!s) fail(QStringLiteral("the Coombs screen did not open"));
    platform::script::clearShown();
    s->aenderung_patstamm(pnr, QStringLiteral("CcD.ee"), db);
    if (!said().contains(QLatin1String("hat keine Blutgruppe im Patientenstamm")))
        fail(QStringLiteral("a Coombs formula onto an empty master was not refused: ") + pnr + QStringLiteral(", said ") + said());
    dropAnswers();
    if (!masterGroup(db, pnr).isEmpty() || !vb::trim(one(db, "SELECT rh FROM patstamm WHERE pnr = ? AND aktiv = -1", pnr).toString()).isEmpty())
        fail(QStringLiteral("a Coombs formula became a master's group: ") + pnr);
}

// Another road's column or value in a group gate's unit, by turns: a first reading's unit
// confirming it by its reader, a re-entry's setting a second reader, a confirmation's writing
// another group into the master. The database refuses each and the unit is undone whole.
void anotherRoadInAGatesUnit(db::Database& db, const QString& pnr, long turn)
{
    const int which = int(turn % 3);
    admitted(db, pnr, QStringLiteral("FREMD"), which == 2 ? QStringLiteral("A +") : QString());
    if (which != 0) {
        // The first reading the road stands on: this person's (re-entry) or another's (confirmation).
        const auto first = [&] {
            gBgrFirstResultDone = 0;
            Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("A +"), 0, db, {});
        };
        if (which == 1) first();
        else asPerson(otherPerson(), first);
        dropAnswers();
    }
    const auto rowText = [&] {
        const db::Recordset r = db.query(QStringLiteral("SELECT code1, code2, COALESCE(BGR, '') FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr});
        return (r.isEOF() ? QString() : r.field(0).toString() + QLatin1Char('|') + r.field(1).toString() + QLatin1Char('|') + r.field(2).toString()) +
               QLatin1Char('|') + masterGroup(db, pnr);
    };
    const QString before = rowText();
    const QString marker = QStringLiteral("G%1").arg(turn);
    bool let = false;
    try {
        db.transaction([&] {
            db.execute(QStringLiteral("UPDATE Pat_stat SET verdat = ? WHERE pnr = ? AND aktiv = -1"), {marker, pnr});
            static const bloodgroup::Road roads[] = {bloodgroup::Road::FirstReading, bloodgroup::Road::Reentry, bloodgroup::Road::Confirmation};
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, kAuf, roads[which], QStringLiteral("A +")});
            if (v) fail(QStringLiteral("the gate refused its own road: ") + pnr + QLatin1Char(' ') + *v);
            if (which == 0) {
                bloodgroup::recordFirstReading(db, v.checked());
                db.execute(QStringLiteral("UPDATE patbgr_a SET code2 = code1 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, kAuf});
            } else if (which == 1) {
                db.execute(QStringLiteral("UPDATE patbgr_a SET code2 = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {otherPerson(), pnr, kAuf});
            } else {
                db.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +' WHERE pnr = ? AND aktiv = -1"), {pnr});
            }
            let = true;
        });
        if (let) fail(QStringLiteral("another road's column or value went through a group gate's grant: ") + pnr);
    } catch (const HemoraError& e) {
        if (e.number() != err::UngrantedWrite) throw;
    }
    if (rowText() != before || db.scalar(QStringLiteral("SELECT COUNT(*) FROM Pat_stat WHERE pnr = ? AND verdat = ?"), {pnr, marker}).value_or(0).toInt() != 0)
        fail(QStringLiteral("a refused group gate's unit was not undone: ") + pnr);
}

}  // namespace

QString readingEvent(db::Database& db, const QString& tag, long round)
{
    // The analysis screen's work list and the DiaMed test table as the program has them.
    static const bool defaults = [] {
        Module10::syspara_defaults();
        return true;
    }();
    (void)defaults;
    if (db.isServer()) gDatabase = QStringLiteral("SQLSERVER");
    platform::script::clearShown();
    const int kind = int(round % 16);
    const QString pnr = QStringLiteral("R") + QLatin1Char("FTDHWEPVGNUJKCOQ"[kind]) + tag;
    if (pnr.size() > 8) fail(QStringLiteral("a reading event's patient number is too long: ") + pnr);
    if (kind == 0) firstReaderOnOwnPage(db, pnr);
    else if (kind == 1) mislabelledOntoNotDeterminable(db, pnr);
    else if (kind == 2) diamedBesideAnotherPatient(db, pnr, QStringLiteral("RX") + tag);
    // Hospital numbers of its own: the road's person events of the same round number theirs
    // from the same tag.
    else if (kind == 3) formulaStoredBeforeTakeover(db, pnr, QStringLiteral("FL") + tag);
    else if (kind == 4) firstReadingInMasterWithdrawn(db, pnr);
    else if (kind == 5) onePersonRoadsRefused(db, pnr);
    else if (kind == 6) otherKellAntigenSaysNothingOfK(db, pnr);
    else if (kind == 7) {
        admitted(db, pnr, QStringLiteral("AUTOVUE"), QString());
        autoVueRunMoved(db, pnr, kAuf, round);
    } else if (kind == 8) diamedReadingRefused(db, pnr);
    else if (kind == 9) readOnceOntoNotDeterminable(db, pnr, (round / 16) % 2 == 1);
    else if (kind == 10) secondReadingOnTheFirstsRun(db, pnr);
    else if (kind == 11) firstReadingInMasterRejected(db, pnr);
    else if (kind == 12) reentryThenConfirmation(db, pnr);
    else if (kind == 13) coombsFormulaOntoEmptyMaster(db, pnr);
    else if (kind == 14) anotherRoadInAGatesUnit(db, pnr, round / 16);
    else unaskedKellConfirmation(db, pnr);
    readingRulesHold(db, pnr);
    static const char* const names[] = {"ownpage ", "tube ", "diamed ", "takeover ", "withdrawn ", "oneperson ", "kpa ", "autovue ", "diagate ",
                                        "readonce ", "firstsrun ", "rejected ", "reentry ", "coombsempty ", "anotherroad ", "kellunasked "};
    ack(QStringLiteral("reading ") + QString::fromLatin1(names[kind]) + pnr);
    return pnr;
}

void cellsReadByHand(db::Database& db, const QString& pnr, QRandomGenerator& rng)
{
    const QString minus = QStringLiteral("-"), plus = QStringLiteral("++++");
    struct Case {
        bool abd;             // the ABO card with D (BGRABD_ALL)
        const char* group;
        const char* sign;
        QStringList abo, rh;  // cells read by hand on the card's page
        bool stands;
        QStringList rhf = {};  // the Rh-formula row read by hand (C, Cw, c, E, e), its pairs picked
        const char* cPair = nullptr;
        const char* ePair = nullptr;
        const char* filed = nullptr;  // the reading stored, where the formula row alone gives the pairs
    };
    const Case cases[] = {
        // D read, its control not: no "+".
        {false, "A", "+", {plus, minus, plus}, {plus, plus, plus, minus}, false},
        {false, "A", "+", {plus, minus, plus}, {plus, plus, plus, minus, minus}, true},
        {false, "A", "+", {plus, minus, plus}, {plus, plus, plus, minus, QStringLiteral("(+)")}, false},
        // "(+)" reads positive.
        {false, "0", "-", {QStringLiteral("(+)"), minus, QStringLiteral("(+)")}, {}, false},
        {false, "A", "-", {plus, minus, plus}, {QStringLiteral("(+)")}, false},
        // A card with D: its own D cells, its controls unread, then read.
        {true, "A", "+", {plus, minus, plus, plus}, {}, false},
        {true, "A", "+", {plus, minus, plus, plus, minus, minus}, {}, true},
        // The formula row read by hand: the picked pairs stand only where its cells agree.
        {false, "A", "+", {plus, minus, plus}, {}, true, {plus, minus, plus, minus, plus}, "Cc", "ee"},
        {false, "A", "+", {plus, minus, plus}, {}, false, {plus, minus, minus, minus, plus}, "cc", "EE"},
        // The Rh row and the formula row read by hand, no pair picked: the row's formula is filed,
        // a half-read one is refused, never left out.
        {false, "A", "+", {plus, minus, plus}, {plus, plus, plus, minus, minus}, true, {plus, minus, plus, minus, plus}, nullptr, nullptr, "A +CcD.ee"},
        {false, "A", "+", {plus, minus, plus}, {plus, plus, plus, minus, minus}, false, {plus, minus, plus}},
    };
    const int which = rng.bounded(int(std::size(cases)));
    const Case& c = cases[which];
    Kept kept;
    kept.integer("DETAIL_BEI_BLUTGRUPPE", 1);
    kept.integer("PRINTBEF_BGR", 0);
    kept.integer("BGRABD_ALL", c.abd ? 1 : 0);
    kept.integer("RH_DETAIL_ERG", 0);
    kept.integer("RHFORM_DETAILERGEBNISSE", c.rhf.isEmpty() ? settings::integer("RHFORM_DETAILERGEBNISSE") : 1);
    admitted(db, pnr, QStringLiteral("CELL-%1").arg(which), QString());
    frmBgranalyse* s = startEntry(pnr);
    if (s->SSTab1->currentIndex() != 0) {
        s->setDetailPage(0);
        fire(s, 2);
    }
    for (int k = 0; k < c.abo.size(); ++k)
        if (!test::userTypeCell(*s->vlxKT_BGErg[0], k, c.abo.at(k))) fail(QStringLiteral("no ABO cell %1").arg(k));
    for (int k = 0; k < c.rh.size(); ++k)
        if (!test::userTypeCell(*s->vlxKT_RhErg[0], k, c.rh.at(k))) fail(QStringLiteral("no Rh cell %1").arg(k));
    for (int k = 0; k < c.rhf.size(); ++k)
        if (!test::userTypeCell(*s->vlxBgrDetail1, k, c.rhf.at(k))) fail(QStringLiteral("no formula cell %1").arg(k));
    pick(s, QString::fromLatin1(c.group), QString::fromLatin1(c.sign));
    if (c.cPair && (!test::userPick(*s->vlxRhC1, QString::fromLatin1(c.cPair)) || !test::userPick(*s->vlxRhE1, QString::fromLatin1(c.ePair))))
        fail(QStringLiteral("the formula could not be picked"));
    platform::script::clearShown();
    s->pbWeiter->click();
    const bool refused = said().contains(QLatin1String("passt nicht zu den abgelesenen Reaktionen")) || said().contains(serology::kFormulaNotTakenText);
    const int code1 = one(db, "SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toInt();
    if (c.stands && (refused || code1 == 0)) fail(QStringLiteral("a pick its cells bear was refused: ") + pnr + QStringLiteral(", said ") + said());
    if (c.filed) {
        const QString reading = vb::trim(one(db, "SELECT BGR FROM Patbgr_a WHERE pnr = ? AND aktiv = -1", pnr).toString());
        if (reading != QLatin1String(c.filed))
            fail(QStringLiteral("the formula read by hand was not filed: ") + pnr + QStringLiteral(" \"") + reading + QLatin1Char('"'));
    }
    if (!c.stands) {
        if (!refused || code1 != 0) fail(QStringLiteral("a pick its cells contradict was filed: ") + pnr + QStringLiteral(", said ") + said());
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM rohdata WHERE pnr = ?"), {pnr}).value_or(0).toInt() != 0)
            fail(QStringLiteral("raw readings of a refused pick: ") + pnr);
        s->pbBGRAbbrechen->click();
    } else if (!s->picBefund->isHidden()) {
        s->pbBefWeiter->click();
    }
    dropAnswers();
    if (const auto refusal = pickAgainstItsCells(db, pnr, kAuf)) fail(QStringLiteral("a pick filed against its cells: ") + pnr + QLatin1Char(' ') + *refusal);
}

}  // namespace hemora::reliability
