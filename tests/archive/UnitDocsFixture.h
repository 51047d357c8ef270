// Fixture of the unit documents handed to the archive and of their cancellation: the site's and
// the archive's tables, the user table, and rows of a patient, a unit and its reports.
#pragma once
#include "support/Released.h"
#include "ArchiveFixture.h"
#include "archive/Lindgau_konsverab.h"
#include "core/Globals.h"
#include "core/AnsiFile.h"
#include "core/StartupTables.h"

#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {

class UnitDocsTest : public ArchiveTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        ArchiveTest::addTables(c);
        if (!c.table(QStringLiteral("pcode"))) schema::addStartupTables(c);
    }
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped()) return;
        clearPrinted();
        recordPrints();
        gWorkstation = QStringLiteral(" WS7 ");
        gUserCode = QStringLiteral("12");
        gAppVersion = QStringLiteral("4.2.1");
        settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("KH1"));
        settings::setText(QStringLiteral("REPORT_COPY"), copies_.path());
    }
    void TearDown() override
    {
        Lindgau::setKonsVerabPrintForTest({});
        gWorkstation.clear();
        gUserCode.clear();
        ArchiveTest::TearDown();
    }
    // A transfusion report of unit EK/U1 for P1/0001 as the recording screen writes it; its archive
    // id when given, as the archive side fills it.
    void report(const QString& id, const QString& beginn, const QString& portwerkDokId = QString(), const QString& knr = QStringLiteral("U1"),
                db::Database* on = nullptr)
    {
        db::Database& into = on ? *on : db();
        hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKonsVerab(rel, {id,         QStringLiteral("KH1"), QStringLiteral("P1"), QStringLiteral("0001"),
                                  QStringLiteral("FERTIG"), QStringLiteral("START"), beginn, QStringLiteral("OPEN"), beginn,
                                  QString(),  QString(),  QString(),  QStringLiteral("2026.03.3010:00:00"), QStringLiteral("7"),
                                  QStringLiteral("Dr. Arzt"), QStringLiteral("1.0"), QStringLiteral("4.2.0"), QStringLiteral("Huber"),
                                  QStringLiteral("Eva"), QStringLiteral("1980.07.14"), QStringLiteral("W"), QStringLiteral("PID"),
                                  QStringLiteral("KH000001    0000AB12"), QStringLiteral("ST1"), QStringLiteral("EK"), knr,
                                  QStringLiteral("JA"), QStringLiteral("30.03.2026"), QStringLiteral("NEIN"),
                                  pdfName(id), QStringLiteral("gut vertragen  "),
                                  QString(), QStringLiteral("1234140780")},
                                 into); });
        if (!portwerkDokId.isNull())
            into.execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET PORTWERKDOKID = ? WHERE BEFUNDID = ?"), {portwerkDokId, id});
    }
    // The transfusion reports printed: one line a print, the arguments of the print in order
    // joined by "|" (the remark lines, their number, the flag as a number).
    QStringList printed() const { return printed_; }
    void clearPrinted() { printed_.clear(); }
    void recordPrints()
    {
        Lindgau::setKonsVerabPrintForTest([this](const QStringList& labels, const QStringList& lines, short count, const QString& file,
                                                 const QString& verabDatum, const QString& arzt, const QString& komplikationen,
                                                 const QString& anm, const QString& ktDatum, const QString& az, short storno, db::Database&) {
            QStringList line = labels;
            line << lines.mid(0, count) << QString::number(count) << file << verabDatum << arzt << komplikationen << anm << ktDatum
                 << az << QString::number(storno);
            printed_ << line.join(QLatin1Char('|'));
            // The report writes its PDF, unless the copy folder is unreachable.
            if (!pdfWritten_) return;
            QFile pdf(localPath(file));
            if (pdf.open(QIODevice::WriteOnly)) pdf.write("%PDF-1.4\n");
        });
    }
    // The PDF a document of this id names in the copy folder.
    QString pdfName(const QString& id) const { return copies_.path() + QStringLiteral("\\KVBEF") + id + QStringLiteral(".pdf"); }
    QTemporaryDir copies_;
    bool pdfWritten_ = true;
    QStringList printed_;
    QStringList column(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        db().forEachRow(sql, params, [&](const QVariantList& r) {
            QStringList f;
            for (const QVariant& v : r) f << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
            out << f.join(QLatin1Char('|'));
        });
        return out;
    }
};

}  // namespace hemora::test
