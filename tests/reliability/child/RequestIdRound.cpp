#include "RequestIdRound.h"
#include "support/Released.h"

#include "data/RequestIds.h"
#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"

#include <QFile>
#include <QUuid>

namespace hemora::reliability {

void requestIdRound(db::Database& db, const QString& window, const std::function<void(const QString&)>& ack)
{
    const QString id = claimRequestId(db, QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("CHKR00000010001"), window,
                                               [&](const QString& drawn) {
                                                   db.execute(QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK) "
                                                                             "VALUES (?, ?, ?)"),
                                                              {vb::rtrim(drawn), QStringLiteral("AZ1"), QStringLiteral("WAIT")});
                                               });
    ack(QStringLiteral("id ") + vb::rtrim(id));
}

void documentIdRound(db::Database& db, const QString& folder, const std::function<void(const QString&)>& ack)
{
    const QString made = folder + QStringLiteral("/~KVBEF") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".pdf");
    QFile pdf(made);
    if (!pdf.open(QIODevice::WriteOnly) || pdf.write(QByteArray("%PDF ") + made.toUtf8()) <= 0) throw HemoraError(err::PathFileAccess, made);
    pdf.close();
    QString id;
    test::withRelease([&](const Released& released) {
    id = claimDocumentId(
        released, db, QStringLiteral("LINDGAUKonserveVerab"), QStringLiteral("R00000010001"), QStringLiteral("WSD"), made,
        [&](const QString& drawn) { return folder + QStringLiteral("/KVBEF") + drawn + QStringLiteral(".pdf"); },
        [&](const QString& drawn, const QString& file) {
            // The row says which PDF it was made as, so a PDF put under another row's name shows.
            db.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, BEFUNDDATEI, ANM, VALIDSTATUS, SENDESTATUS) "
                                      "VALUES (?, 1, ?, ?, 'FERTIG', 'DONE')"),
                       {drawn, file, QStringLiteral("%PDF ") + made});
        });
    });
    ack(QStringLiteral("doc ") + vb::rtrim(id));
}

}  // namespace hemora::reliability
