#include "DonationChecks.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace hemora::reliability {

QStringList donationPrintLog(const QString& siteFolder)
{
    QStringList out;
    for (const QFileInfo& home : QDir(siteFolder).entryInfoList({QStringLiteral("home-*")}, QDir::Dirs)) {
        QFile log(home.filePath() + QStringLiteral("/prints.log"));
        if (!log.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out << line;
    }
    return out;
}

void expectDonationLabels(db::Database& db, const QStringList& printed, const QStringList& acked)
{
    QHash<QString, QStringList> storedFor;  // unit -> the names of the patients whose donation carries it
    QHash<QString, int> donationsOf;        // name -> her stored donations
    // Her master, or a new donor's queued row until her group is determined.
    const db::Recordset rs = db.query(QStringLiteral(
        "SELECT TRIM(e.knr), TRIM(COALESCE((SELECT p.Name FROM patstamm p WHERE p.pnr = e.pnr AND p.aktiv = -1), "
        "(SELECT MIN(q.Name) FROM patein q WHERE q.pnr = e.pnr AND q.aktiv = -1), '')) FROM eigspend e WHERE e.aktiv = -1 AND e.knr LIKE 'D%'"));
    for (const QVariantList& r : rs.rows()) {
        storedFor[r.at(0).toString()] << r.at(1).toString();
        ++donationsOf[r.at(1).toString()];
    }
    for (auto it = storedFor.cbegin(); it != storedFor.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": one number, several donations: " << it.value().join(u' ').toStdString();
    QHash<QString, int> unitLabels, patientLabels;
    for (const QString& line : printed) {
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        const QStringList f = line.section(QLatin1Char(' '), 1).split(QLatin1Char('|'));
        if (kind == QLatin1String("unitlabel")) {
            ++unitLabels[f.at(0)];
            EXPECT_TRUE(storedFor.value(f.at(0)).contains(f.value(1))) << line.toStdString() << ": a bag labelled without her stored donation";
        } else if (kind == QLatin1String("label")) {
            ++patientLabels[f.at(0)];
            EXPECT_GT(donationsOf.value(f.at(0)), 0) << line.toStdString() << ": her label without a stored donation";
        }
    }
    for (auto it = unitLabels.cbegin(); it != unitLabels.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": bag labels twice";
    for (auto it = patientLabels.cbegin(); it != patientLabels.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": her label twice";
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("stored D"))) continue;
        const QString knr = a.section(QLatin1Char(' '), 1, 1), name = a.section(QLatin1Char(' '), 2, 2);
        EXPECT_EQ(storedFor.value(knr), QStringList{name}) << a.toStdString() << ": an acknowledged donation is lost";
        EXPECT_EQ(unitLabels.value(knr), 1) << a.toStdString() << ": acknowledged without its bag labels";
        EXPECT_EQ(patientLabels.value(name), 1) << a.toStdString() << ": acknowledged without her label";
    }
}

}  // namespace hemora::reliability
