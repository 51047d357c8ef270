// Patient master rows and admission rows.
#include "data/Requests.h"
#include "core/VbStrings.h"
#include "data/Module5_Frame.h"
#include "data/SqlDialect.h"
#include "core/Settings.h"

#include <QThread>

namespace Module5 {

using namespace frame;
using hemora::objParam;
using hemora::Proc;

namespace {

// Birth date in both forms for patstamm: gdat day first, gebdat year first. This is the reverse of
// bgr_az, where gebdat holds the day-first form.
struct MasterRow {
    QString gdat, gebdat;
};

// Steps 3 to 6 of the master-row writers; `dayFromNinth` takes the day of a "yyyy.mm.dd" Gdatd from
// characters 9 and 10 (the version writer's form).
void masterRow(Proc* p, const QString& Pnr, const QString& zuname, const QString& vorname, const QString& Gdatd,
               const QString& Gdats, const bloodgroup::Checked& checked,
               const QString& geschl, const QString& SVNR, const QString& LIC, QString& werein, QString& WannEin,
               short aktivflag, Database& db1, bool dayFromNinth)
{
    // With a Proc the body runs as its numbered step; without one it runs directly, and an
    // exception goes straight to the caller.
    auto step = [&](int n, const std::function<void()>& body) {
        if (p) (*p)(n, body);
        else body();
    };
    // Both checks stand before the first step, so if one raises, neither the defaults, the row nor
    // the log line has been touched.
    checked.require(db1, Pnr);
    checked.requireMaster(db1);
    const QString& bgr = checked.group();
    // Her rh and kell as the gate decided them with her group, never a feed's own beside it.
    const QString rh = checked.masterRh(), kellSign = checked.masterKell();
    MasterRow dates;
    // Tells the code after step 5 whether the insert really came through.
    bool inserted = false;
    // Fills in user and time when they are blank; a caller's own values are kept. Both are
    // references, so the caller sees the text that goes into the row and can use it further.
    step(3, [&] {
        if (hemora::vb::trim(werein).isEmpty()) werein = userCodeText();
        if (hemora::vb::trim(WannEin).isEmpty()) WannEin = stamp();
    });
    // The two dates are turned in opposite directions, each recognised by where its first dot
    // stands. "24.12.1980" in Gdats becomes "1980.12.24" and "1980.12.24" in Gdatd becomes
    // "24.12.1980". Text without the expected dot passes unchanged. Both ways of taking the day
    // agree on ten characters and differ when more text follows.
    step(4, [&] {
        dates.gebdat = Gdats.mid(2, 1) == QLatin1String(".") ? dmyToYmd(Gdats) : Gdats;
        if (Gdatd.mid(4, 1) == QLatin1String("."))
            dates.gdat = (dayFromNinth ? Gdatd.mid(8, 2) : Gdatd.right(2)) + QLatin1Char('.') + Gdatd.mid(5, 2) +
                         QLatin1Char('.') + Gdatd.left(4);
        else
            dates.gdat = Gdatd;
    });
    step(5, [&] {
        // Her recipient mark stays as the gate read it with her master.
        bloodgroup::openNewMasterRow(db1, checked);
        // An aktivflag other than -1 is stored as -2, so no third state can enter the table.
        // werein has to hold a 16-bit number: shortNumber raises while the row is being built,
        // before the insert runs. LIC goes into dvnr1.
        Row(QStringLiteral("patstamm"))("intPST", Pnr + today() + timeOfDay())("pnr", Pnr)("Name", zuname)(
            "Vorname", vorname)("Gdat", dates.gdat)("Gebdat", dates.gebdat)("Bgr", bgr)("rh", rh)("kell", kellSign)(
            "dvnr1", LIC)("svnr", SVNR)("Geschlecht", geschl)("Werein", shortNumber(werein))("Wannein", WannEin)(
            "aktiv", aktivflag == -1 ? -1 : -2)("RHPosNeg", checked.storedMark())
            .insert(db1);
        // Set after the insert has returned, so an exception on the way leaves it false.
        inserted = true;
    });
    // Without an error dialog a failed insert ends the writer before the log line.
    if (!p && !inserted) return;
    // The line records both dates as they were passed in, before step 4 converted them, but group,
    // rh and kell as stored.
    step(6, [&] {
        const QStringList fields{QStringLiteral("PATSTAMM ADD | ") + userCodeDigits(), Pnr, zuname, vorname, Gdatd, Gdats,
                                 bgr, rh, kellSign, geschl, SVNR, LIC, werein, stamp()};
        appendLog(hemora::gLogPatstamm, fields.join(QStringLiteral(" | ")));
    });
}

}  // namespace

// Adds a master row for a patient who has no active one. rhesus and kell are reported to Proc but
// not stored; the row takes these values from checked. Step 2 is done here and masterRow continues
// with steps 3 to 6 on the same Proc.
void write_to_patstamm(const person::Taken& who, const QString& zuname, const QString& vorname, const QString& Gdatd,
                       const QString& Gdats, const bloodgroup::Checked& checked, const QString& rhesus, const QString& kell,
                       const QString& geschl, const QString& SVNR, QString& werein, QString& WannEin, short aktivflag,
                       Database& db1)
{
    // Patient number and LIC come from the gate's result, so the row cannot be written under a
    // number the gate did not hand out.
    const QString& Pnr = who.pnr();
    const QString& LIC = who.lic();
    const QString& bgr = checked.group();
    Proc p("[Module5] Sub write_to_patstamm(Pnr As String, zuname As String, vorname As String, Gdatd As String, "
           "Gdats As String, bgr As String, rhesus As String, kell As String, geschl As String, SVNR As String, "
           "LIC As String, werein As String, WannEin As String)",
           {{"Pnr", Pnr}, {"zuname", zuname}, {"vorname", vorname}, {"Gdatd", Gdatd}, {"Gdats", Gdats}, {"bgr", bgr},
            {"rhesus", rhesus}, {"kell", kell}, {"geschl", geschl}, {"SVNR", SVNR}, {"LIC", LIC}, {"werein", werein},
            {"WannEin", WannEin}});
    bool active = false;
    // Looks for active rows alone: a patient whose rows all carry another aktiv value still gets a
    // new one.
    p(2, [&] {
        active = exists(db1, QStringLiteral("SELECT pnr, aktiv FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                        {hemora::vb::trim(Pnr)});
    });
    // With an active row present, nothing is written or logged, and werein and WannEin go back as
    // they came.
    if (active || p.left()) return;
    masterRow(&p, Pnr, zuname, vorname, Gdatd, Gdats, checked, geschl, SVNR, LIC, werein, WannEin, aktivflag,
              db1, false);
}

// Writes a further master row without asking whether an active one exists. Without a Proc, errors
// reach the caller, who can undo the surrounding work. The parameter bgr is the whole gate result
// here, and rhesus and kell are ignored.
void write_to_patstamm_version(const person::Taken& who, const QString& zuname, const QString& vorname, const QString& Gdatd,
                               const QString& Gdats, const bloodgroup::Checked& bgr, const QString& /*rhesus*/,
                               const QString& /*kell*/, const QString& geschl, const QString& SVNR, QString& werein, QString& WannEin, short aktivflag,
                               Database& db1)
{
    const QString& LIC = who.lic();
    masterRow(nullptr, who.pnr(), zuname, vorname, Gdatd, Gdats, bgr, geschl, SVNR, LIC, werein, WannEin,
              aktivflag, db1, true);
}

// Copies the columns the master-row writer does not fill from an earlier row to the patient's
// active row. The new row must be stored with aktiv -1 before this call, as the update reaches
// active rows alone.
void carryOverMasterColumns(const QString& Pnr, const hemora::db::Recordset& old, Database& db1)
{
    // Columns that keep the new row's value. A column added to the insert in masterRow belongs
    // here as well, or the old value replaces the new one. RHPosNeg is not listed, so it is taken
    // over from the old row if that row has it.
    static const char* own[] = {"intPST", "pnr",   "Name", "Vorname",    "Gdat",   "Gebdat",  "Bgr", "rh",
                                "kell",   "dvnr1", "svnr", "Geschlecht", "Werein", "Wannein", "aktiv"};
    // Case is ignored because the recordset's column names may be spelled differently from this
    // list.
    const auto writers = [](const QString& c) {
        for (const char* o : own)
            if (c.compare(QLatin1String(o), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    // Without an earlier row there is nothing to carry over, and the new row stays as inserted.
    if (old.isEOF()) return;
    QStringList sets;
    hemora::db::Params values;
    // sets and values grow together, one entry each per column, so the nth placeholder meets the
    // nth value.
    for (const QString& c : old.columns()) {
        if (writers(c)) continue;
        // Column names are joined into the statement text, where no parameter can stand, so each
        // passes checkedName first.
        sets << hemora::schema::Catalog::checkedName(c) + QStringLiteral(" = ?");
        values << old.field(c);
    }
    // An empty list would leave SET without an assignment, which is not valid SQL.
    if (sets.isEmpty()) return;
    // Added last, because the placeholder for pnr follows those of the SET list.
    values << Pnr;
    db1.execute(QStringLiteral("UPDATE patstamm SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE pnr = ? AND aktiv = -1"),
                values);
}

// The name hangs on the intpst given, not on the patient number, so it belongs to one particular
// master row.
void write_to_prename(const QString& intpst, const QString& prename, Database& db1)
{
    Proc p("[Module5] Sub write_to_prename(intpst As String, prename As String)",
           {{"intpst", intpst}, {"prename", prename}});
    p(1, [&] { Row(QStringLiteral("prename"))("intpst", intpst)("prename", prename)("aktiv", -1).insert(db1); });
}

// Stored under intpst like the first name, but without an aktiv column.
void write_to_titel(const QString& intpst, const QString& titel, Database& db1)
{
    Proc p("[Module5] Sub write_to_titel(intpst As String, titel As String)", {{"intpst", intpst}, {"titel", titel}});
    p(1, [&] { Row(QStringLiteral("titel"))("intpst", intpst)("titel", titel).insert(db1); });
}

namespace {
// The last admission row this thread stored, with the unit it stands or falls in.
struct WrittenAdmission {
    // Serial of the unit of work in which the row was written; 0 stands for none.
    quint64 unit = 0;
    QString pnr, aufnahme, key;
};
// One entry per thread, overwritten by each admission write_to_Patdat stores, so it answers for
// the latest one alone.
thread_local WrittenAdmission tWritten;
}  // namespace

// Gives the key of the admission row that write_to_Patdat stored last in the unit now open, which
// saves reading it back. An empty result means "not known here", not that the admission is
// missing.
QString writtenAdmissionKey(const Database& db1, const QString& Pnr, const QString& aufnahme)
{
    const quint64 unit = db1.unitSerial();
    // The unit has to match because a row of an earlier unit may have been rolled back or replaced
    // since. Numbers are compared exactly: "4711" and "4711 " differ here, and the result is then
    // empty.
    if (unit == 0 || tWritten.unit != unit || tWritten.pnr != Pnr || tWritten.aufnahme != aufnahme) return {};
    return tWritten.key;
}

// Replaces the current row of an admission: log line, normalised values, key, then the old rows
// are deactivated and the new one inserted in one transaction. tagesnummer and hbValue are changed
// for the caller too.
void write_to_Patdat(const person::Taken& who, const QString& aufnahme, const QString& Klasse, const QString& bestrahlt,
                     short eigenblut, QString& tagesnummer, const QString& optermin,
                     const QString& endValue, QString& hbValue, const QString& thromboValue, const QString& abdatumValue,
                     const QString& abzeitValue, const QString& akstatusValue, Database& db1)
{
    const QString& Pnr = who.pnr();
    const QString& kisnr = who.caseNo();
    // The short case number is the one the gate decided on, never a caller's.
    QString intnumm = who.internal();
    Proc p("[Module5] Sub write_to_Patdat(Pnr As String, aufnahme As String, Klasse As String, bestrahlt As String, "
           "kisnr As String, eigenblut As Integer, tagesnummer As String, optermin As String, intnumm As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"Klasse", Klasse}, {"bestrahlt", bestrahlt}, {"kisnr", kisnr},
            {"eigenblut", static_cast<int>(eigenblut)}, {"tagesnummer", tagesnummer}, {"optermin", optermin},
            {"intnumm", intnumm}});
    // Runs before the values are normalised, so the line shows the day number and short case
    // number as they arrived.
    p(1, [&] {
        const QStringList fields{QStringLiteral("PDAT ADD | ") + userCodeDigits(), Pnr, aufnahme, kisnr, tagesnummer,
                                 optermin, intnumm, stamp()};
        appendLog(hemora::gLogPatdat, fields.join(QStringLiteral(" | ")));
    });
    short akut = 0;
    p(2, [&] {
        // Blank numbers are stored as one blank, not as empty text. The caller sees this for
        // tagesnummer, while intnumm is a local copy.
        if (hemora::vb::trim(tagesnummer).isEmpty()) tagesnummer = QStringLiteral(" ");
        if (hemora::vb::trim(intnumm).isEmpty()) intnumm = QStringLiteral(" ");
        akut = hemora::gAcuteIssueMode != 0 ? -1 : 0;
        // number() takes a decimal point and raises on a comma, so "12,5" has to become "12.5"
        // before step 4 converts it.
        const int comma = hbValue.indexOf(QLatin1Char(','));
        if (comma >= 0) hbValue[comma] = QLatin1Char('.');
    });
    QString key;
    // Built once, so the stored row and the key remembered for writtenAdmissionKey are the same
    // even if the second changes in between.
    p(3, [&] { key = Pnr + aufnahme + today() + timeOfDay(); });
    // Deactivating the old rows and inserting the new one stand or fall together: an admission is
    // never left without its current row.
    p(4, [&] {
        const QString pnr = Pnr;
        const QString auf = aufnahme;
        // Rows match without regard to trailing blanks; the index on pnr still finds the patient's
        // rows instead of a scan of every admission of the site.
        QString match = QStringLiteral(" WHERE RTRIM(pnr) = RTRIM(?) AND RTRIM(aufnahme) = RTRIM(?)");
        // The values stand in the order of the placeholders in match. Condition and values are
        // handed on together, so that a narrowed key range keeps both in step.
        hemora::db::Params keys{pnr, auf};
        hemora::sqldialect::rtrimKeyRange(db1, match, keys, QStringLiteral("Patdat"), QStringLiteral("pnr"), pnr);
        Row row(QStringLiteral("Patdat"));
        // The row is put together before the transaction starts. If bestrahlt or one of the
        // measured values holds no number, the conversion raises while the old admission row is
        // still current.
        row("intPd", key)("pnr", Pnr)("Aufnahme", aufnahme)("INTNUMMER", intnumm)("TAGESNUMM", tagesnummer)(
            "Eindat", today())("Eindatum", todayDisplay())("Klasse", Klasse)("opdatum", optermin)("kisnr", kisnr)(
            "akut", akut)("bestrahlt", shortNumber(bestrahlt))("eigenblut", eigenblut);
        // Optional values are added as columns only when present; a blank one is left out of the
        // insert instead of being stored as zero. The end value also needs KREUZBLUT above 0.
        const QString end = QString(endValue).remove(QLatin1Char(' '));
        if (hemora::settings::integer("KREUZBLUT") > 0 && !end.isEmpty()) row("end", number(end));
        row("Werein", userCode())("Wannein", stamp());
        if (!hemora::vb::trim(hbValue).isEmpty()) row("HB", number(hbValue));
        if (!hemora::vb::trim(thromboValue).isEmpty()) row("THROMBO", number(thromboValue));
        if (!hemora::vb::trim(abdatumValue).isEmpty()) row("ABDATUM", hemora::vb::rtrim(abdatumValue));
        if (!hemora::vb::trim(abzeitValue).isEmpty()) row("ABZEIT", hemora::vb::rtrim(abzeitValue));
        // Unlike the optional values above, the setting alone decides here, so a blank status is
        // written as well.
        if (hemora::settings::integer("BEFUND_LINDGAU") == 1) row("AKSTATUS", hemora::vb::rtrim(akstatusValue));
        row("aktiv", -1);
        // No row of this admission can come in between: the person gate's grant this unit holds
        // locked the patient's master row (a new patient's number is this unit's own), every writer
        // of her admission rows needs that grant, and the store holds the admissions' table lock too.
        db1.transaction([&] {
            // Stands inside the transaction and ahead of the update, so an exception here leaves
            // the earlier row in force.
            if (akut != 0) person::acuteAdmission(db1, who, aufnahme);
            // Has to run before the insert: the condition names just patient and admission and
            // would deactivate the new row too.
            exec(db1, QStringLiteral("UPDATE Patdat SET aktiv = 0") + match, keys);
            row.insert(db1);
            // The admission's one current row now, under the grant's lock: its key needs no read back.
            tWritten = {db1.unitSerial(), Pnr, aufnahme, key};
        });
    });
}

// Records the ward of an admission. Deactivating and inserting share one transaction, so a failed
// insert does not leave a first admission without its active ward.
void write_to_Pat_stat(const QString& Pnr, const QString& aufnahme, const QString& stat, Database& db1)
{
    Proc p("[Module5] Sub write_to_Pat_stat(Pnr As String, aufnahme As String, stat As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"stat", stat}});
    p(1, [&] {
        db1.transaction([&] {
            // Only a first admission replaces its ward here; later admissions are moved by the station change.
            if (aufnahme == QLatin1String("0001"))
                exec(db1, QStringLiteral("UPDATE Pat_stat SET aktiv = 0 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                     {Pnr, aufnahme});
            // Follows the update, whose condition would otherwise match this new active row as
            // well.
            Row(QStringLiteral("Pat_stat"))("Intpstat", Pnr + aufnahme + today() + timeOfDay())("pnr", Pnr)(
                "Aufnahme", aufnahme)("stat", stat)("Werein", userCode())("Wannein", stamp())("aktiv", -1)
                .insert(db1);
        });
    });
}

// Stores a blood request as one row, or as two when antigen_konserven is -1. The rows differ in
// K_rest, aktiv and the time in their key.
void write_to_patkr_a(const QString& Pnr, const QString& aufnahme, short kanz, short k_rest, const QString& kellog,
                      const QString& bart, const QString& bgrmuster, short autosearch, short antigen_konserven, Database& db1)
{
    Proc p("[Module5] Sub write_to_patkr_a(Pnr As String, aufnahme As String, kanz As Integer, k_rest As Integer, "
           "kellog As String, bart As String, bgrmuster As String, autosearch As Integer)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"kanz", static_cast<int>(kanz)}, {"k_rest", static_cast<int>(k_rest)},
            {"kellog", kellog}, {"bart", bart}, {"bgrmuster", bgrmuster}, {"autosearch", static_cast<int>(autosearch)}});
    // The key takes the clock at the moment of the call, so when request() is called decides which
    // second a row carries.
    auto request = [&](short rest, short aktiv) {
        return Row(QStringLiteral("Patkr_a"))("pnr", Pnr)("Aufnahme", aufnahme)("Kanz", kanz)("Kellog", kellog)(
            "BART", bart)("bgrMuster", bgrmuster)("autosearch", autosearch)("K_rest", rest)(
            "intPD", Pnr + aufnahme + today() + timeOfDay())("aktiv", aktiv);
    };
    p(1, [&] {
        // Built before the wait below, so this row keeps the earlier second even though both are
        // inserted later.
        const Row first = request(k_rest, -1);
        // Values other than -1 mean a single row; no time is spent waiting then.
        if (antigen_konserven != -1) {
            db1.transaction([&] {
                requests::grantOwnRow(db1, Pnr, aufnahme, bart);
                first.insert(db1);
            });
            return;
        }
        // The antigen row's key must be at least one second later; both rows stand or fall together.
        const QString second = timeOfDay();
        while (timeOfDay() == second) QThread::msleep(20);
        // The clock has left the second noted after the first row was built, so the two keys
        // differ. K_rest -9999 and aktiv -2 set this row apart from the request itself.
        const Row antigen = request(-9999, -2);
        // Opened after the wait, so this transaction holds no locks while the clock runs on. The
        // grant comes before both inserts, and an exception from any of the three undoes the
        // others.
        db1.transaction([&] {
            requests::grantOwnRow(db1, Pnr, aufnahme, bart);
            first.insert(db1);
            antigen.insert(db1);
        });
    });
}

// Creates the admission's blood-group row in its starting state, with no codes entered yet.
void write_to_Patbgr_a(const QString& Pnr, const QString& aufnahme, Database& db1)
{
    Proc p("[Module5] Sub write_to_Patbgr_a(Pnr As String, aufnahme As String)", {{"Pnr", Pnr}, {"aufnahme", aufnahme}});
    p(1, [&] {
        const QString pnr = hemora::vb::trim(Pnr);
        const QString auf = hemora::vb::trim(aufnahme);
        // Times not yet set are stored as one blank, next to codes of 0. AB0D2 starts as "DT" when
        // DETAIL_BEI_BLUTGRUPPE is 1 and as empty text otherwise.
        const QString blank = QStringLiteral(" ");
        Row(QStringLiteral("Patbgr_a"))("Intpatbgr", pnr + auf + today() + timeOfDay())("pnr", pnr)("Aufnahme", auf)(
            "code1", 0)("code2", 0)("code3", 0)("Wanncode1", blank)("Wanncode2", blank)("Wanncode3", blank)(
            "AB0D2", hemora::settings::integer("DETAIL_BEI_BLUTGRUPPE") == 1 ? QStringLiteral("DT") : QString(""))("AB0D3", QString(""))(
            "Druck", 0)("aktiv", -1)
            .insert(db1);
    });
}

}  // namespace Module5
