// Fixture of the unit documents: the blood-group finding's site with the status, external-house and
// SAP tables, the shipped templates with a text of their own in the fields a document may leave
// unset, recording printers, the site's printer roles, the unit log, a fixed antibody status, and
// helpers to put in units, products, crossmatch results and remark lines and to read the filled
// reports and the SAP provision rows.
#pragma once
#include "BefundFixture.h"
#include "FieldRecorder.h"

#include "data/CDBSAPORDER.h"
#include "data/LookupServices.h"
#include "data/SAPKonsbe.h"
#include "data/StatusTables.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace hemora::test {

using Fields = QMap<QString, QString>;

// Prepares a site on which unit documents can be printed and read back as plain text. SetUp builds
// on the base fixture: recording printers, patched template copies, printer roles, an empty log, a
// user and a replaced antibody lookup. A test then puts in rows with unit, product, crossmatch and
// remark, prints, and asks last, documents, sapRows or log what came out. The lookup and the two
// print switches are global, so TearDown resets them before the base clears up.
struct UnitDocs : BefundTest {
    void addTables(schema::Catalog& c) override
    {
        BefundTest::addTables(c);
        schema::addStatusTables(c);
        c.add(schema::extHausTable());
        c.add(schema::sapOrderTable());
        c.add(schema::sapKonsbeTable());
    }
    void SetUp() override
    {
        BefundTest::SetUp();
        // A skip raised in the base's SetUp ends only that function, so it is asked for here
        // before the remaining setup runs.
        if (IsSkipped()) return;
        recorder = std::make_shared<FieldRecorder>(QList<reports::InstalledPrinter>{
            {QStringLiteral("Laser1"), QStringLiteral("w"), QStringLiteral("P1")},
            {QStringLiteral("Laser2"), QStringLiteral("w"), QStringLiteral("P2")},
            {QStringLiteral("Etik4"), QStringLiteral("z"), QStringLiteral("U4")},
            {QStringLiteral("Etik5"), QStringLiteral("z"), QStringLiteral("U5")}},
            pdfDir.path());
        reports::setPrinterSystem(recorder);
        // The shipped templates, with a text of their own in the fields a document may leave unset.
        useShippedTemplatesIn(tpl.path());
        for (const QString& f : QDir(tpl.path()).entryList(QDir::Files)) {
            QByteArray t = readFile(tpl.filePath(f));
            // Only an element with nothing between its tags is changed, and a name the template
            // lacks is passed over. A recorded tpl then means the field was left alone, while an
            // empty value means it was set to empty.
            for (const char* name : {"AK-Suchtest", "ANTIKOERPERSUCHTEST", "ANTIKOERPERBESTIMMUNG", "Kreustest", "BKell", "BANM4",
                                     "Zustext1", "Zustext2", "Zustext3", "Zustext4", "Zustext5", "Zustext6", "Bergebnis",
                                     "Buser", "Ausgabe_user", "Ls_NR", "PatMAC"})
                t.replace(QByteArray("<formula name=\"") + name + "\"></formula>", QByteArray("<formula name=\"") + name + "\">tpl</formula>");
            writeFile(tpl.filePath(f), t);
        }
        for (int n : {1, 2, 4, 5}) {
            const QString i = QString::number(n);
            // Roles 1 and 2 get Laser1 and Laser2, roles 4 and 5 get Etik4 and Etik5. The names
            // must match those installed in the recorder above; role 3 is not set here.
            setText(("PRINTER_NAME_" + i).toLatin1().constData(), (n < 4 ? QStringLiteral("Laser") : QStringLiteral("Etik")) + i);
        }
        // Has to name the same file as logFile, which leaves out the leading backslash. The old
        // file is removed so that log starts empty for each test.
        gLogKonserven = QStringLiteral("\\PC07_kons.log");
        QFile::remove(logFile());
        gUserCode = QStringLiteral("7");
        gUserSurname = QStringLiteral("Berger");
        gSapBookOnUnitSlip = -1;
        gPrintUnitSlipReport = -1;
        // Saved before the next statement overwrites it, because TearDown restores from here.
        savedAk_ = lookupServices().AKStatus4Patient;
        // The answer spells out its arguments: patient 4711, admission 0001 and flag 0 give Anti-K
        // 4711|0001|0, so a printed field shows what the lookup was asked.
        lookupServices().AKStatus4Patient = [](const QString& pnr, QString& a, QString& b, const QString& az, short flag, db::Database&) {
            a = QStringLiteral("Anti-K ") + pnr + QLatin1Char('|') + az + QLatin1Char('|') + QString::number(flag);
            b = QStringLiteral("letzter AKS: neg 01.03.2024");
        };
    }
    void TearDown() override
    {
        lookupServices().AKStatus4Patient = savedAk_;
        gSapBookOnUnitSlip = -1;
        gPrintUnitSlipReport = -1;
        BefundTest::TearDown();
    }
    static QString logFile() { return platform::ProgramFile(QStringLiteral("PC07_kons.log")); }
    static QByteArray log() { return readFile(logFile()); }

    // The one abldat fills both date columns, and pnr is a variant so that a unit can be stored
    // without a patient. The table name is joined into the text because a placeholder cannot stand
    // for it.
    void unit(const QString& knr, const QString& bart, const QVariant& pnr, const QString& stat, int druck,
              const QString& abldat = QStringLiteral("2024.12.31"), const QString& bgr = QStringLiteral("A +ccddee-"),
              const QString& auf = QStringLiteral("0001"), const char* table = "blutban1")
    {
        db().execute(QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) +
                         QStringLiteral(" (knr, pnr, aufnahme, bgr, abldat, abldatum, stat, druck, bart, aktiv) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                     {knr, pnr, auf, bgr, abldat, abldat, stat, druck, bart});
    }
    // Without a konsben the column is stored as NULL. The barttyp is EK whatever bart says.
    void product(const QString& bart, int krTest, const QVariant& konsben = QVariant(), int eigenblut = 0)
    {
        db().execute(QStringLiteral("INSERT INTO blutart (blutart, bezeichnun, kr_test, eigenblut, barttyp, konsben, aktiv) "
                                    "VALUES (?, ?, ?, ?, 'EK', ?, -1)"),
                     {bart, QStringLiteral("Erythrozyten ") + bart, krTest, eigenblut, konsben});
    }
    // The row key is patient, unit and wann run together, so a second result for the same pair
    // needs another wann to get its own key. The anadat stays 04.03.2024 whatever wann is.
    void crossmatch(const QString& knr, const QString& bart, const QString& pnr, const QString& ok, int werein = 3,
                    const QString& wann = QStringLiteral("2024.03.0409:00:00"))
    {
        db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, kr_ok, anadat, werein, wannein, aktiv) "
                                    "VALUES (?, ?, '0001', ?, ?, ?, '04.03.2024', ?, ?, -1)"),
                     {pnr + knr + wann, pnr, knr, bart, ok, werein, wann});
    }
    void remark(const QString& key, const QString& pnr, const QString& auf, const QString& knr, const QVariant& anm)
    {
        db().execute(QStringLiteral("INSERT INTO kt_bef_a (intktbefa, pnr, aufnahme, knr, bart, anm, aktiv) VALUES (?, ?, ?, ?, 'EK', ?, -1)"),
                     {key, pnr, auf, knr, anm});
    }
    // The formula values of the last job on a template, by name.
    Fields last(const QString& document) const
    {
        // Goes backwards so that the newest job wins. One index serves both lists because each
        // print call appends one entry to filled; without a match the map is empty.
        for (int i = recorder->jobs().size() - 1; i >= 0; --i)
            if (recorder->jobs().at(i).document.compare(document, Qt::CaseInsensitive) == 0) {
                Fields f;
                const auto& formulas = recorder->filled.at(i).formulas;
                for (auto it = formulas.begin(); it != formulas.end(); ++it) f.insert(it.key(), it.value());
                return f;
            }
        return {};
    }
    void clearJobs()
    {
        // Both lists are emptied together, or last would pair a new job with the values of an
        // older one.
        recorder->clear();
        recorder->filled.clear();
    }
    QStringList documents() const
    {
        QStringList d;
        for (const auto& j : recorder->jobs()) d << j.document;
        return d;
    }
    QStringList sapRows()
    {
        QStringList out;
        // Rows equal in both sort columns have no fixed order. The cells follow the list below and
        // not the table, so the twelfth is SENDESTATUS.
        db::Recordset rs = db().query(QStringLiteral("SELECT * FROM SAPKONSBE ORDER BY sendestatus, blutkodat"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            for (const char* c : {"EINRICHTUNG", "ORDERID", "BLUTDEBG", "BLUTKODAT", "BLUTKOUHR", "BLUTKONS", "BLUTKOAM",
                                  "BLUTKOBGM", "BLUTBARCOD", "BLUTDERH", "BLUTSTORN", "SENDESTATUS", "LFDNR", "LFDDAY",
                                  "BART", "PNR", "AUFNAHME", "WEREIN"})
                cells << rs.text(QString::fromLatin1(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir tpl;
    std::shared_ptr<FieldRecorder> recorder;
    decltype(LookupServices::AKStatus4Patient) savedAk_;
};

}  // namespace hemora::test
