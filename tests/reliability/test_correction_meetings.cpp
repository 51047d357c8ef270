// A status correction meeting the recording's EDI line: a workstation records each unit as
// transfused with its EDI line while another puts it back to issued the moment its record stands.
#include "MeetingRaceTest.h"
#include "SiteChecks.h"

#include "core/AnsiFile.h"
#include "core/Db.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>

namespace hemora::reliability {
namespace {

// The WB08 lines of each unit in the registered EDI files.
QHash<QString, int> ediLines(db::Database& db, const QString& folder)
{
    QHash<QString, int> lines;
    const db::Recordset files = db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'TRANS'"));
    for (const QVariantList& r : files.rows()) {
        QFile file(QDir(folder).filePath(r.at(0).toString().trimmed() + QStringLiteral(".edi")));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : fromAnsi(file.readAll()).split(QStringLiteral("\r\n")))
            if (line.startsWith(QLatin1String("WB08"))) ++lines[line.section(QLatin1Char('\t'), 1, 1)];
    }
    return lines;
}

}  // namespace

// The line goes while its record stands, or never: a correction that found it still due ended it,
// and no line of that unit is in a file; none goes twice, and nothing of a record gone stays due.
TEST_P(MeetingRaceTest, ACorrectionMeetingTheEdiLineLeavesNoLineForARecordGone)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("recording:Y00000001:") + Site::requestPatient(1), QStringLiteral("restorewhenrecorded:Y00000001")}, each);
    figures("recordingcorrection", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const QHash<QString, int> lines = ediLines(db, site.sharedDir() + QStringLiteral("/edi"));
    int droppedLines = 0;
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("Y%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_LE(lines.value(knr), 1) << knr.toStdString() << ": the EDI line twice";
        bool droppedLine = false;
        for (const QString& a : acked.at(1))
            if (a.startsWith(QStringLiteral("dropped ") + knr + QLatin1Char(' ')) && a.contains(QLatin1String("EDI-Meldung"))) droppedLine = true;
        droppedLines += droppedLine;
        if (droppedLine) {
            EXPECT_EQ(lines.value(knr), 0) << knr.toStdString() << ": its line ended by the correction, yet in a file";
        }
        if (acked.at(1).contains(QStringLiteral("restored ") + knr)) {
            EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0) << knr.toStdString();
            EXPECT_EQ(rows(db, QStringLiteral("KonsVerabMeldung"), QStringLiteral("KNR = ?"), {knr}), 0)
                << knr.toStdString() << ": a message of a record corrected away still due";
        }
    }
    std::printf("[ FIGURES  ] lines ended by a correction: %d\n", droppedLines);
}

// Her master corrected (name, birth date) on another workstation after the unit's assignment, before
// (even rounds) or while (odd rounds) the crossmatch commits: the crossmatch document carries her
// head as stored when it was handed over: the corrected one or, on odd rounds, name and birth date
// each the corrected, the one before (the correction writes them one after the other) or, for a
// document that stayed due, the next round's.
TEST_P(MeetingRaceTest, HerMasterCorrectedBeforeTheCrossmatchCommitsIsTheDocumentsHead)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedArchiveHandOver(db);
    }
    const int each = rounds(6, 4);
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("xmmaster:A00000001:") + Site::requestPatient(1), QStringLiteral("mastercorrect:A00000001:") + Site::requestPatient(1)}, each);
    figures("xmmaster", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const auto shown = [](const QString& name, const QString& stored) {
        return name + QLatin1Char('|') + QDate::fromString(stored, QStringLiteral("yyyy.MM.dd")).toString(QStringLiteral("dd.MM.yyyy"));
    };
    QStringList units, heads;
    for (const QString& a : acked.at(1)) {
        if (!a.startsWith(QLatin1String("corrected "))) continue;
        const QStringList f = a.split(QLatin1Char(' '));
        units << f.at(1);
        heads << shown(f.at(2), f.at(3));
    }
    for (int r = 0; r < units.size(); ++r) {
        const QString& knr = units.at(r);
        const long i = knr.mid(1).toLong() - 1;
        const QStringList filed = tableRows(db, QStringLiteral("SELECT RTRIM(NAME) || '|' || RTRIM(GEBDAT) FROM LINDGAUKreuztest WHERE RTRIM(KNR) = '") + knr + QLatin1Char('\''));
        // The last round's document corrected while its PDF was made waits due for the next opening.
        if (filed.isEmpty() && r + 1 == units.size() && i % 2 == 1 &&
            rows(db, QStringLiteral("LINDGAUKreuztestVorgemerkt"), QStringLiteral("RTRIM(KNR) = ?"), {knr}) == 1)
            continue;
        ASSERT_EQ(filed.size(), 1) << knr.toStdString() << ": its crossmatch document";
        if (i % 2 == 0) {
            EXPECT_EQ(filed.at(0), heads.at(r)) << knr.toStdString() << ": the document carries a head her master no longer held";
            continue;
        }
        // Corrected while its PDF was made, it stayed due and went under her head at the next
        // opening: the next round's correction.
        const QStringList held{r > 0 ? heads.at(r - 1) : QString(), heads.at(r), r + 1 < heads.size() ? heads.at(r + 1) : QString()};
        for (int part : {0, 1}) {
            bool one = false;
            for (const QString& h : held) one = one || (!h.isEmpty() && filed.at(0).section(u'|', part, part) == h.section(u'|', part, part));
            EXPECT_TRUE(one) << knr.toStdString() << ": " << filed.at(0).toStdString();
        }
    }
}

}  // namespace hemora::reliability
