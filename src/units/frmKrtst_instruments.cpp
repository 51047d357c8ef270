// frmKrtst: the instrument side. The view of requests with a waiting analyser result, the start of
// the entry for the marked rows, and the Ortho result file with the verdict it may give.
#include "units/frmKrtst.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/ortho/Schnittstelle.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "platform/FileDialog.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

using namespace hemora;
using hemora::vb::trim;

namespace krtst {

WaitingCrossmatches waitingCrossmatchResults(db::Database& db)
{
    std::set<std::pair<QString, QString>> out;
    const db::Recordset rs = db.query(QStringLiteral(
        "SELECT DISTINCT PNR, KNR FROM ASTMSamples WHERE HEMORATEST = 'KP' AND ASTMSTATUS = 'RESULT' AND AKTIV = -1"));
    // A sample without either number matches no reservation, as "= ?" does not.
    for (const QVariantList& r : rs.rows())
        if (!r.at(0).isNull() && !r.at(1).isNull()) out.emplace(r.at(0).toString(), r.at(1).toString());
    return WaitingCrossmatches(std::move(out));
}

QString orthoFileVerdict(const QList<OrthoFileResult>& results, const QString& patientId, int openCrossmatches)
{
    // A result cannot be told apart from another unit's unless it is the patient's only one and
    // the patient waits for one crossmatch only.
    const OrthoFileResult* only = nullptr;
    int count = 0;
    for (const OrthoFileResult& r : results)
        if (r.patientId == patientId && r.testCode == QLatin1String("KRTST")) {
            only = &r;
            ++count;
        }
    if (count != 1 || openCrossmatches != 1) return {};
    bool isNumber = false;
    const double value = trim(only->value).toDouble(&isNumber);
    if (!isNumber || std::isnan(value)) throw HemoraError(err::TypeMismatch);
    if (value < -32768.5 || value > 32767.5) throw HemoraError(err::Overflow);
    // A 16-bit integer as the analyser's value converts: a half goes to the even number, so 0.5 is 0.
    return std::nearbyint(value) < 1 ? QStringLiteral("NEIN") : QStringLiteral("JA");
}

}  // namespace krtst

void frmKrtst::pbASTM_Click()
{
    if (bopenASTM == -1) {
        bopenASTM = 0;
        pbASTM->setText(settings::integer(QStringLiteral("ASTM")) == 3 ? QStringLiteral("prüfe Automaten Daten")
                                                                       : QStringLiteral("prüfe ASTM Daten"));
        stHinweis->clear();
    } else {
        bopenASTM = -1;
        pbASTM->setText(QStringLiteral("prüfe offene KP"));
        stHinweis->setText(QStringLiteral("Achtung Ansicht offene Kreuztest mit ASTM-Ergebnissen"));
    }
    timer2_->start();
}

void frmKrtst::loadResult4KP(const QString& pnr, const QString& aufnahme, const QString& knr)
{
    // The takeover writes through ICrossmatchScreen; its okay flag is not looked at here.
    bool okay = false;
    mod_astm::LoadResult4KP(pnr, aufnahme, knr, QString(), okay, db);
}

void frmKrtst::Command3_Click()
{
    Proc p("[frmKrtst] Private Sub Command3_Click()");
    short ok = 0;
    p(1, [&] {
        Module2::SetHourglass(this);
        Command3->setEnabled(false);
    });
    p(2, [&] { markierung_check(ok); });
    if (SSDBGrid1->selectedCount() == 0) {
        // Nothing marked: the message was shown and there is no row to enter.
        p(3, [&] { Command3->setEnabled(true); });
    } else if (ok == 0) {
        // The expired report rows went in the check just made.
        Bookmark first = 0;
        p(4, [&] {
            first = SSDBGrid1->selectedBookmark(0);
            // A run shown for an earlier entry is none of this one's.
            orthoRun_.reset();
            showNoVerdict();
            fill_label_picture1(first);
        });
        p(5, [&] {
            const QString pnr = trim(SSDBGrid1->cell(first, QStringLiteral("PNR")));
            if (settings::integer(QStringLiteral("ASTM")) > 0 && bopenASTM == -1)
                loadResult4KP(pnr, trim(SSDBGrid1->cell(first, QStringLiteral("AUFNAHME"))),
                              trim(SSDBGrid1->cell(first, QStringLiteral("KNR"))));
            else
                checkorthofile(pnr);
        });
        p(6, [&] { bKTAbbruch = 0; });
        p(7, [&] {
            Picture3->setVisible(false);
            Picture1->setVisible(true);
            Picture2->setVisible(true);
        });
    } else {
        p(8, [&] { SSDBGrid1->clearSelection(); });
    }
    p(9, [&] { Module2::ResetHourglass(this); });
}

void frmKrtst::Command4_Click()
{
    Proc p("[frmKrtst] Private Sub Command4_Click()");
    QString file;
    p(1, [&] {
        file = platform::GetOpenFileName(QStringLiteral("Orthodatei einlesen"), localPath(settings::text(QStringLiteral("ORTHO_PATH"))),
                                         QStringLiteral("*.upl"), QStringLiteral("Importdatei (*.upl)|*.upl"))
                   .value_or(QString());
    });
    if (file.isEmpty() || file == QLatin1String("*.upl")) return;
    qint64 length = 0;
    p(2, [&] {
        const QFileInfo info(file);
        if (!info.isFile()) throw HemoraError(err::FileNotFound);
        length = info.size();
    });
    p(3, [&] {
        if (length > 0) daten_lesen(file);
    });
}

void frmKrtst::daten_lesen(const QString& file)
{
    Proc p("[frmKrtst] Public Sub daten_lesen(file As String)", {{"file", file}});
    bool read = false;
    p(1, [&] {
        Module2::SetHourglass(this);
        SSDBGrid1->setVisibleFlag(false);
        platform::DoEvents();
    });
    p(2, [&] {
        read = Schnittstelle::Import_from_Ortho(file);
        // The run is known by its records; when it was read in is only shown.
        orthoFile_ = file;
        orthoFileStamp_ = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    });
    if (!read) {
        // The list stays as it was and no verdict comes from the file.
        p(3, [&] { bOrthoFileRead = 0; });
    } else {
        p(4, [&] {
            translate_pnr();
            bOrthoFileRead = -1;
        });
        p(5, [&] {
            if (Schnittstelle::AV_PatCount < 1) return;
            // Entries without a patient number list nothing: with none left the list is empty.
            QStringList numbers;
            for (const auto& [id, translated] : orthoPatients)
                if (!translated.isEmpty() && !numbers.contains(translated)) numbers << translated;
            if (numbers.isEmpty()) {
                SSDBGrid1->removeAll();
                return;
            }
            short n = 0;
            frmKrtst_ssdbgrid1_fill(numbers, n);
        });
    }
    p(6, [&] {
        SSDBGrid1->setVisibleFlag(true);
        Module2::ResetHourglass(this);
        platform::DoEvents();
    });
}

void frmKrtst::translate_pnr()
{
    Proc p("[frmKrtst] Public Sub translate_pnr()");
    // The import's lists, copied so that another screen's import does not change this one's.
    p(1, [&] {
        orthoPatients.clear();
        orthoResults.clear();
        orthoDigests_.clear();
        for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i) {
            const QString id = Schnittstelle::GetNumber(Schnittstelle::AV_Patient[i].Pnr);
            orthoPatients.append({id, Schnittstelle::PatNrOfIdentifier(Schnittstelle::AV_Patient[i].Pnr, db)});
            orthoDigests_.insert(id, Schnittstelle::AV_Patient[i].Digest);
        }
    });
    for (int i = 1; i <= Schnittstelle::AV_ResCount && !p.left(); ++i)
        p(2, [&] {
            const Schnittstelle::OrthoResult& r = Schnittstelle::AV_Result[i];
            orthoResults.append({r.Pnr, Schnittstelle::GetTestCode(r.TestText.left(std::max<qsizetype>(0, r.TestText.size() - 3)), db),
                                 r.Wert});
        });
}

void frmKrtst::checkorthofile(const QString& p_PNr)
{
    Proc p("[frmKrtst] Public Sub checkorthofile(p_PNr As String)", {{"p_PNr", p_PNr}});
    if (bOrthoFileRead != -1) return;
    QString key;
    bool found = false;
    p(1, [&] {
        for (const auto& [id, translated] : orthoPatients)
            if (translated == p_PNr) {
                key = id;
                found = true;
            }
    });
    if (!found) return;
    int open = 0;
    p(2, [&] {
        for (int r = 0; r < SSDBGrid1->rowCount(); ++r)
            if (trim(SSDBGrid1->cell(r, QStringLiteral("PNR"))) == p_PNr) ++open;
    });
    p(3, [&] {
        const QString v = krtst::orthoFileVerdict(orthoResults, key, open);
        if (v.isEmpty()) return;
        // The file leaves no record: its "NEIN" holds as the analyser's refusal, its "JA" counts as
        // this request's reading of the lines it judged.
        analyserVerdict_ = v == QLatin1String("NEIN") ? unitgate::AnalyserVerdict::Refuses : unitgate::AnalyserVerdict::Confirms;
        orthoFileRead_ = v == QLatin1String("JA");
        // The commit takes the run by the records shown here, never by the file's name or time.
        orthoRun_ = OrthoRun{p_PNr, orthoFile_, key, orthoFileStamp_, orthoDigests_.value(key)};
        showVerdictLook(v);
        Check5->setVisible(false);
        Text1->clear();
    });
}
