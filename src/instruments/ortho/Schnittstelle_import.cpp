// The AutoVue result file: its records read into the lists of patients and results, the small
// field routines, and the patient number that an analyser identifier stands for.
#include "instruments/ortho/Schnittstelle.h"

#include "core/AnsiFile.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/PersonMatch.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QFile>
#include <map>

namespace Schnittstelle {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;
namespace err = hemora::err;
namespace vb = hemora::vb;

std::vector<PATIENT> AV_Patient(1);
int AV_PatCount = 0;
std::vector<OrthoResult> AV_Result(1);
int AV_ResCount = 0;

namespace {

constexpr long kInputPastEnd = 62;  // the error table's "Einlesen hinter Dateiende"

// An open result file: its characters as the code page gives them (decoded once), read one at a time.
struct OpenFile {
    QString text;
    qsizetype pos = 0;
    bool ended = true;    // the record being read met its CR (so the next field 1 starts afresh)
    short nextField = 1;  // the field the reader stands before
    bool pastEnd = false;  // a read met the end: one error per file, later reads give ""
};
std::map<short, OpenFile>& openFiles()
{
    static std::map<short, OpenFile> files;
    return files;
}

// Opens the file and hands out its number; the number is free again once closed.
class ResultFile {
public:
    explicit ResultFile(const QString& path)
    {
        QFile f(hemora::localPath(path));
        if (!f.exists()) throw HemoraError(err::FileNotFound);
        if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::PermissionDenied);
        number_ = 1;
        while (openFiles().count(number_)) ++number_;
        openFiles()[number_].text = hemora::fromAnsi(f.readAll());
    }
    ~ResultFile() { openFiles().erase(number_); }
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;
    short number() const { return number_; }

private:
    short number_ = 0;
};

// The next character of the file, LF passed over; a read past the end raises (and ends the record).
QChar nextChar(OpenFile& f)
{
    for (;;) {
        if (f.pos >= f.text.size()) {
            f.ended = f.pastEnd = true;
            throw HemoraError(kInputPastEnd);
        }
        const QChar c = f.text.at(f.pos++);
        if (c != QLatin1Char('\n')) return c;
    }
}

// R field 2 as a 16-bit whole number.
short wholeNumber(const QString& text)
{
    bool ok = false;
    const double value = vb::trim(text).toDouble(&ok);
    if (!ok) throw HemoraError(err::TypeMismatch);
    if (value < -32768.5 || value >= 32767.5) throw HemoraError(err::Overflow);
    return static_cast<short>(qRound(value));
}

}  // namespace

QString ReadField(short Count, short FileNum)
{
    Proc p("[Schnittstelle] Public Function ReadField(Count As Integer, FileNum As Integer) As String",
           {{"Count", int(Count)}, {"FileNum", int(FileNum)}});
    QString field;
    short fieldOf = 0;  // the field whose characters `field` holds
    OpenFile* f = nullptr;
    p(1, [&] {
        const auto it = openFiles().find(FileNum);
        if (it == openFiles().end()) throw HemoraError(err::InvalidProcedureCall);
        f = &it->second;
    });
    p(2, [&] {
        if (!f || f->pastEnd) return;
        if (Count == 1) {
            // What is left of the record before is passed over.
            if (!f->ended)
                while (nextChar(*f) != QLatin1Char('\r')) {
                }
            f->ended = false;
            f->nextField = 1;
        }
        // A record that ended has no further fields.
        if (f->ended || Count < f->nextField) return;
        fieldOf = f->nextField;
        for (;;) {
            const QChar c = nextChar(*f);
            if (c == QLatin1Char('\r')) {
                f->ended = true;
                if (f->nextField != Count) field.clear();
                return;
            }
            if (c == QLatin1Char('|')) {
                if (f->nextField++ == Count) return;
                field.clear();
                fieldOf = f->nextField;
                continue;
            }
            field += c;
        }
    });
    // A read cut short by the end of the file keeps only what it has of the field asked for.
    if (fieldOf != Count) field.clear();
    return field;
}

QString GetPartofField(const QString& Field, short Count)
{
    Proc p("[Schnittstelle] Public Function GetPartofField(Field As String, Count As Integer) As String",
           {{"Field", Field}, {"Count", int(Count)}});
    QString part;
    p(1, [&] {
        if (Field.isEmpty() || Count <= 0) return;
        part = Field.split(QLatin1Char('^')).value(Count - 1);
    });
    return part;
}

QString GetNumber(const QString& str)
{
    Proc p("[Schnittstelle] Public Function GetNumber(str As String) As String", {{"str", str}});
    QString number;
    p(1, [&] {
        for (const QChar c : str)
            if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) number += c;
    });
    return number;
}

QString get_from_duko_land_WXV(const QString& Tkisnr, Database& db1)
{
    Proc p("[Schnittstelle] Public Function get_from_duko_land_WXV(Tkisnr As String, db1 As Database) As String",
           {{"Tkisnr", Tkisnr}, {"db1", objParam}});
    QString result = QStringLiteral("-1");
    bool done = false;
    p(1, [&] {
        if (GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("PatNrTyp"), QStringLiteral("1"),
                              db1) != QLatin1String("2")) {
            result.clear();
            done = true;
        }
    });
    if (done) return result;
    // The case's present patient: the row carrying its hospital number, else a single namesake of
    // the birth date without another number; nobody otherwise (the file's identifier is then
    // nobody's, and its readings wait for a person).
    person::Case c;
    p(2, [&] { c = person::caseOf(db1, Tkisnr); });
    if (p.left()) return result;
    if (!c.found()) return QString();
    p(4, [&] {
        // A queued new patient has no master row the identifier could name yet.
        const person::Match m = person::decideAlone(db1, {c.lic, c.field("Name"), c.field("Vorname"), c.field("GebDatTTMMJJJJ"), QString()});
        if (!m.isPerson() || m.person()->queued()) result.clear();
        else if (!m.person()->pnr.isEmpty()) result = m.person()->pnr;
    });
    return result;
}

QString PatNrOfIdentifier(const QString& identifier, Database& db1)
{
    Proc p("[Schnittstelle] Public Function PatNrOfIdentifier(identifier As String, db1 As Database) As String",
           {{"identifier", identifier}, {"db1", objParam}});
    QString id, patNr;
    p(1, [&] { id = GetNumber(identifier); });
    p(2, [&] { patNr = get_from_duko_land_WXV(id, db1); });
    p(3, [&] {
        if (!patNr.isEmpty() && patNr != QLatin1String("-1")) return;
        // Only an identifier sent as the patient number may stand for one.
        patNr = GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("PatNrTyp"), QStringLiteral("1"),
                                  db1) == QLatin1String("1")
                    ? id
                    : QString();
    });
    return patNr;
}

QString RunDigest(const QString& text, const QString& identifier)
{
    // The records as the reader meets them: CR ends one, LF is passed over.
    QString plain = text;
    plain.remove(QLatin1Char('\n'));
    QStringList run, found;
    QString id;
    bool patient = false, version2 = false, seen = false;
    // Every run of the identifier: a run of hers appended after the file was read changes it.
    const auto close = [&] {
        if (patient && GetNumber(id) == identifier) {
            found << run;
            seen = true;
        }
        run.clear();
        patient = false;
    };
    for (const QString& record : plain.split(QLatin1Char('\r'))) {
        const QStringList fields = record.split(QLatin1Char('|'));
        const QString type = fields.value(0);
        // Comments and the maker's records say nothing of the run.
        if (type == QLatin1String("C") || type == QLatin1String("M")) continue;
        if (type == QLatin1String("P")) {
            close();
            patient = true;
            id = fields.value(2);
            version2 = id == QLatin1String("00000");
        } else if (!patient) {
            continue;
        } else if (type == QLatin1String("O")) {
            if (version2) id = GetPartofField(fields.value(2), 1);
        } else if (type != QLatin1String("R")) {
            close();
            continue;
        }
        run << record;
    }
    close();
    if (!seen) return QString();
    return QString::fromLatin1(QCryptographicHash::hash(found.join(QLatin1Char('\r')).toUtf8(), QCryptographicHash::Sha256).toBase64());
}

bool Import_from_Ortho(const QString& file)
{
    Proc p("[Schnittstelle] Public Function Import_from_Ortho(file As String) As Boolean", {{"file", file}});
    bool result = false;
    bool version2 = false;
    std::unique_ptr<ResultFile> in;
    QString type;
    p(1, [&] {
        AV_Patient.assign(1, PATIENT());
        AV_Result.assign(1, OrthoResult());
        AV_PatCount = 0;
        AV_ResCount = 0;
    });
    p(2, [&] { in = std::make_unique<ResultFile>(file); });
    if (!in) return false;
    const short fn = in->number();
    p(3, [&] {
        if (ReadField(1, fn) != QLatin1String("H")) platform::MsgBox(QStringLiteral("Ungültige Datei!"), platform::vbOKOnly);
    });
    // The next record's type; comment (C) and manufacturer (M) records carry no reading and are passed over.
    const auto next = [&] {
        type = ReadField(1, fn);
        while (type == QLatin1String("C") || type == QLatin1String("M")) type = ReadField(1, fn);
    };
    p(4, next);
    // After the header only a patient goes on.
    while (type == QLatin1String("P") && !p.left()) {
        p(5, [&] {
            ++AV_PatCount;
            AV_Patient.resize(AV_PatCount + 1);
            AV_Patient[AV_PatCount].Pnr = ReadField(3, fn);
            version2 = AV_Patient[AV_PatCount].Pnr == QLatin1String("00000");
        });
        p(6, next);
        while (type == QLatin1String("O") && !p.left()) {
            p(7, [&] {
                if (!version2) return;
                AV_Patient[AV_PatCount].Pnr = GetPartofField(ReadField(3, fn), 1);
                platform::MsgBox(QStringLiteral("Version 2 wurde aktiv: ") + AV_Patient[AV_PatCount].Pnr, platform::vbOKOnly);
            });
            p(8, next);
            while (type == QLatin1String("R") && !p.left()) {
                QString pos;
                p(9, [&] {
                    ++AV_ResCount;
                    AV_Result.resize(AV_ResCount + 1);
                    OrthoResult& r = AV_Result[AV_ResCount];
                    r.Pnr = GetNumber(AV_Patient[AV_PatCount].Pnr);
                    pos = ReadField(2, fn);
                    r.TestText = ReadField(3, fn);
                    r.Wert = ReadField(4, fn);
                });
                p(10, [&] { AV_Result[AV_ResCount].Pos = wholeNumber(pos); });
                p(11, next);
            }
        }
    }
    // Any other record type ends the reading; only the end record makes it complete.
    p(12, [&] {
        result = type == QLatin1String("L");
        // A file refused is said: its readings are not taken, and the user knows why.
        if (!result) {
            platform::MsgBox(QStringLiteral("Die Datei ") + QFileInfo(file).fileName() + QStringLiteral(" konnte nicht gelesen werden: Satzart ") + type,
                             platform::vbOKOnly);
            return;
        }
        // The readings are shown by identifier: a second run of one patient would fill the cells the
        // first left empty and keep the first's where it has none.
        QStringList seen;
        for (int i = 1; i <= AV_PatCount && result; ++i) {
            const QString id = GetNumber(AV_Patient[i].Pnr);
            result = !seen.contains(id);
            seen << id;
        }
        if (!result)
            platform::MsgBox(QStringLiteral("Nicht übernommen: zwei Läufe desselben Patienten in der Datei ") + QFileInfo(file).fileName(),
                             platform::vbOKOnly);
        // Each patient's run as read, for the takeover to know it again.
        for (int i = 1; i <= AV_PatCount && result; ++i)
            AV_Patient[i].Digest = RunDigest(openFiles()[fn].text, GetNumber(AV_Patient[i].Pnr));
    });
    p(13, [&] { in.reset(); });
    return result;
}

}  // namespace Schnittstelle
