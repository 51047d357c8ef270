#include "OrderFilesRound.h"

#include "core/Clock.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMRequestFile.h"

#include <QDir>

namespace hemora::reliability {

void orderFilesRound(db::Database& db, const QString& home, const QString& first, long i, const std::function<void(const QString&)>& ack)
{
    const QString folder = home + QStringLiteral("/orders/");
    QDir().mkpath(folder);
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
    const QString pnr = QStringLiteral("O%1").arg(first.toLongLong() + i, 7, 10, QLatin1Char('0'));
    const QString stamp = clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    db.transaction([&] {
        for (const char* test : {"DCT", "AKST"}) {
            const QVariantList key{pnr, QString::fromLatin1(test)};
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, "
                                      "KISNR, AKTIV) VALUES (?, '0001', ?, 'NEW', '', 'S', 12, ?, ?, -1)"),
                       key + QVariantList{stamp, pnr});
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, "
                                      "WANNEIN, ASTMP, ASTMO, AKTIV) VALUES (?, '0001', ?, 'NEW', '', 'B_A', 12, ?, ?, ?, -1)"),
                       key + QVariantList{stamp, QStringLiteral("P|1|") + pnr, QStringLiteral("O|1|") + pnr + QStringLiteral("||^^^") +
                                                                                QString::fromLatin1(test)});
        }
    });
    short sent = 0;
    CASTMWork::WriteNewRequestfile(QStringLiteral("S"), folder + QStringLiteral("S.WRK"), sent, 0, db);
    ack(QStringLiteral("sent ") + pnr);
}

}  // namespace hemora::reliability
