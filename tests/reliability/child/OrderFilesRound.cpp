/*
 * Plays one round of order output: it stores the orders, has the program write them to files below
 * the given home folder, and reports each half through ack once the export or release in it has
 * succeeded. Patient number and order number both come from first + i, so the two halves of a
 * round can be matched. The rows are committed before the call that turns them into a file, and a
 * refused export or release ends the round without its ack.
 */
#include "OrderFilesRound.h"
#include "support/Released.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMRequestFile.h"
#include "instruments/ortho/Schnittstelle.h"
#include "units/ordering/fKonsBedarf.h"

#include <QDir>

namespace hemora::reliability {

// first must hold a decimal number, because text that does not parse counts as 0 and the numbers
// would then come from i alone. Nothing is returned: a missing ack is how the caller learns that a
// half did not finish.
void orderFilesRound(db::Database& db, const QString& home, const QString& first, long i, const std::function<void(const QString&)>& ack)
{
    const QString folder = home + QStringLiteral("/orders/");
    QDir().mkpath(folder);
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
    // Padded to seven digits: first "100" and i 3 give "O0000103".
    const QString pnr = QStringLiteral("O%1").arg(first.toLongLong() + i, 7, 10, QLatin1Char('0'));
    // Date and time stand without a blank, as in "2024.03.1514:22:01", so sorting the text also
    // sorts by time.
    const QString stamp = clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    // Both tests go into both tables in one unit, committed before S.WRK is written.
    db.transaction([&] {
        for (const char* test : {"DCT", "AKST"}) {
            const QVariantList key{pnr, QString::fromLatin1(test)};
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, "
                                      "KISNR, AKTIV) VALUES (?, '0001', ?, 'NEW', '', 'S', 12, ?, ?, -1)"),
                       key + QVariantList{stamp, pnr});
            // The last two values are the record texts, for example "P|1|O0000103" and
            // "O|1|O0000103||^^^DCT".
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, "
                                      "WANNEIN, ASTMP, ASTMO, AKTIV) VALUES (?, '0001', ?, 'NEW', '', 'B_A', 12, ?, ?, ?, -1)"),
                       key + QVariantList{stamp, QStringLiteral("P|1|") + pnr, QStringLiteral("O|1|") + pnr + QStringLiteral("||^^^") +
                                                                                QString::fromLatin1(test)});
        }
    });
    short sent = 0;
    test::withRelease([&](const Released& released) { CASTMWork::WriteNewRequestfile(released, QStringLiteral("S"), folder + QStringLiteral("S.WRK"), sent, 0, db); });
    // The same patient's orders as an AutoVue order file in the same folder.
    db.transaction([&] {
        // Inserted only when missing, so later rounds on the same database keep the first folder
        // instead of adding a second row.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM syspara WHERE BEZEICHNUN = 'AUTOVUE_PATH'")).value_or(0).toInt() == 0)
            db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('AUTOVUE_PATH', ?, -1)"), {folder});
    });
    Schnittstelle::PATIENT patient{pnr, QString(), QStringLiteral("Muster"), QStringLiteral("Max"), QStringLiteral("01.02.1960"),
                                   QStringLiteral("M"), QString(), QStringLiteral("0001"), QString()};
    const std::vector<Schnittstelle::Order> orders{{pnr, QStringLiteral("ABO"), QStringLiteral("ABO"), QStringLiteral("R"), QString()},
                                                   {pnr, QStringLiteral("AKS"), QStringLiteral("AKS"), QStringLiteral("R"), QString()}};
    // A refused export also skips the EDI half, so "ordered" is never reported without "sent"
    // before it.
    if (!Schnittstelle::Export_to_Ortho({clock::now()}, {patient}, orders, db)) return;
    ack(QStringLiteral("sent ") + pnr);
    // The round's order of red cells, released to the supplier's EDI file.
    const qlonglong bnr = first.toLongLong() + i;
    db.transaction([&] {
        // The sender's address and the releasing person, which the file's head records name.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM edibest_adresse")).value_or(0).toInt() == 0)
            db.execute(QStringLiteral("INSERT INTO edibest_adresse (instname) VALUES ('Spital')"));
        // Check and insert convert the user code alike, so a blank or non-numeric code becomes 0
        // in both.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pcode WHERE CODE = ? AND aktiv = -1"), {gUserCode.trimmed().toInt()}).value_or(0).toInt() == 0)
            db.execute(QStringLiteral("INSERT INTO pcode (CODE, NAME, aktiv) VALUES (?, 'ORDERS', -1)"), {gUserCode.trimmed().toInt()});
        db.execute(QStringLiteral("INSERT INTO b_header (bnr, instnr, status, gesendet, aktiv) VALUES (?, '100', 'BES', 0, -1)"), {bnr});
        db.execute(QStringLiteral("INSERT INTO b_pos (bnr, posnr, anz, bgr, erhalten, dringl, blutart, status, aktiv) "
                                  "VALUES (?, 1, 2, 'A +', 0, ' 1', 'EK', 'BES', -1)"),
                   {bnr});
    });
    const QString send = home + QStringLiteral("/edisend/");
    QDir().mkpath(send);
    // Both globals are set in each round before bestEDI runs, which is handed only the database.
    gEdiSendPath = send;
    gEdiFieldSep = QStringLiteral("\t");
    // Anything but a completed release ends the round here, with "sent" already reported.
    if (Proc::outcomeOf([&] { fKonsBedarf::bestEDI(db); }) != Proc::Completed) return;
    ack(QStringLiteral("ordered %1").arg(bnr));
}

}  // namespace hemora::reliability
