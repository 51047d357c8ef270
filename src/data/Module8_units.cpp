// Unit numbers: the stored form of an entered or scanned number and the duplicate check at receipt.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "data/Isbt128.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Platform.h"

using namespace hemora;

namespace {

// The length of an ISBT 128 donation identification number.
constexpr int kIsbtDinLength = 13;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QString removeAll(const QString& s, const QString& setting)
{
    if (setting.size() != 1) return s;  // an empty or longer setting matches no single character
    QString out = s;
    out.remove(setting.at(0));
    return out;
}

}  // namespace

namespace Module8 {

void EnsureDatabaseOpen(db::Database& db)
{
    if (!db.isSet()) db = db::Database::open(gDbArt, gDbName, gDbConnect);
}

bool isbtSupplierSet()
{
    // Both names of the one ISBT 128 V2.2 format select it.
    const QString supplier = hemora::vb::trim(settings::text("LS_LIEFERANT"));
    return supplier == QLatin1String(kIsbtSupplier) || supplier == QLatin1String(kIsbtSupplierNord);
}

DinReading isbtDin(const QString& text)
{
    DinReading r;
    const QString shown = hemora::vb::trim(text);
    // Typed as the label prints it ("g1234 98 654321 h"): the same number, checked like a scan.
    QString n = shown.toUpper();
    n.remove(QLatin1Char(' '));
    if (n.startsWith(QLatin1Char('='))) n = n.mid(1);
    if (n.size() < kIsbtDinLength || n.size() > kIsbtDinLength + 2) return r;
    // The facility identification starts with a letter other than O or a digit other than 0.
    const QChar fin = n.at(0);
    if (!(isDigit(fin) || (fin >= QLatin1Char('A') && fin <= QLatin1Char('Z'))) || fin == QLatin1Char('O') ||
        fin == QLatin1Char('0'))
        return r;
    for (int i = 1; i < kIsbtDinLength; ++i)
        if (!isDigit(n.at(i))) return r;
    const QString din = n.left(kIsbtDinLength);
    const QString rest = n.mid(kIsbtDinLength);
    const QChar check = isbt::checkCharacter(isbt::checkValue(din));
    const QString wrongCheck =
        QStringLiteral("Die Spendennummer ") + shown + QStringLiteral(" passt nicht zu ihrem Prüfzeichen");
    if (rest.size() == 1) {
        // Typed from the label: the number and its boxed check character.
        if (rest.at(0) != check) {
            r.kind = DinReading::Refused;
            r.refusal = wrongCheck;
            return r;
        }
    } else if (rest.size() == 2) {
        const bool digits = isDigit(rest.at(0)) && isDigit(rest.at(1));
        const int flags = digits ? rest.toInt() : -1;
        if (flags < 0 || flags > 96) {
            r.kind = DinReading::Refused;
            r.refusal = QStringLiteral("Die Spendennummer ") + shown + QStringLiteral(" trägt ungültige Kennzeichen ") + rest;
            return r;
        }
        // 60 to 96 carry the check value; below 60 the flags say nothing of it.
        if (flags >= 60 && flags - 60 != isbt::checkValue(din)) {
            r.kind = DinReading::Refused;
            r.refusal = wrongCheck;
            return r;
        }
    }
    r.kind = DinReading::Din;
    r.din = din;
    return r;
}

QString knrTooShortText()
{
    return QStringLiteral("Sie haben eine falsche oder keine Konservennummer eingegeben!") + QStringLiteral("\r\n") +
           QStringLiteral("Die Konservennummer mindestens 6-stellig sein!");
}

KnrText tstknrText(const QString& txt3, bool isbtCut)
{
    KnrText out;
    QString n = hemora::vb::trim(txt3);
    if (!n.isEmpty() && n.at(0) == QChar(0x00C1)) n[0] = QLatin1Char('A');
    n = removeAll(n, settings::text("KONS_DELIMITER"));
    n = removeAll(n, settings::text("KONS_ELIMINATOR"));
    if (!n.isEmpty() && n.size() < 6) {
        out.tooShort = true;
    } else {
        const QString delimiter = settings::text("KONS_DELIMITER");
        const int pos = settings::integer("KONS_DELIMITER_POS");
        if (settings::integer("KONS_DELIMITER_INSERT") == 1 && pos >= 1 && n.size() == pos && n.mid(pos - 1, 1) != delimiter)
            n = n.left(pos - 1) + delimiter + n.mid(pos - 1);
    }
    if (isbtCut) {
        // Only the data identifier, the flags or the typed check character of a donation number go,
        // and only when they agree with it: any other longer number is another unit's, never a cut one.
        const DinReading din = isbtDin(n);
        if (din.kind == DinReading::Din) n = din.din;
        if (din.kind == DinReading::Refused) {
            out.refusal = din.refusal;
            n.clear();
        }
    }
    out.knr = n;
    return out;
}

void tstknr(QString& txt3, const QString& bart, short& test, db::Database& db1)
{
    Proc p("[Module8] Sub tstknr(txt3 As String, bart As String, test As Integer, db1 As Database)",
           {{"txt3", txt3}, {"bart", bart}, {"test", int(test)}, {"db1", objParam}});
    bool exempt = false;
    p(2, [&] {
        if (!tstknrText(txt3, false).tooShort) return;
        platform::MsgBox(knrTooShortText(), platform::vbOKOnly | platform::vbExclamation);
        test = 1;
    });
    p(3, [&] {
        const QString code = hemora::vb::trim(bart);
        if (code.isEmpty()) return;
        EnsureDatabaseOpen(db1);
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT barttyp FROM blutart WHERE blutart = ? AND aktiv = -1"), {code});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("barttyp"))) {
            const QString type = hemora::vb::trim(rs.text(QStringLiteral("barttyp")));
            exempt = type == QLatin1String("KNO") || type == QLatin1String("APO");
        }
    });
    const KnrText n = tstknrText(txt3, !exempt && isbtSupplierSet());
    txt3 = n.knr;
    if (!n.refusal.isEmpty()) {
        // A number its check character contradicts is no unit's: nobody looks it up or stores it.
        p(4, [&] {
            platform::MsgBox(n.refusal, platform::vbOKOnly | platform::vbExclamation);
            test = 1;
        });
    }
}

void check_knr_in_blutban(const QString& KNR, const QString& bart, const QString& db, short& OK,
                          const QString& produktgruppe, db::Database& db1)
{
    Proc p("[Module8] Sub check_knr_in_blutban(KNR As String, bart As String, db As String, OK As Integer, "
           "produktgruppe As String, db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"db", db}, {"OK", int(OK)}, {"produktgruppe", produktgruppe}, {"db1", objParam}});
    db::Recordset rs;
    const QString table = hemora::vb::trim(db).toUpper();
    const bool apo = hemora::vb::trim(produktgruppe) == QLatin1String("APO");
    p(1, [&] {
        // The table name comes from the caller: only the stock and its history are read.
        if (table != QLatin1String("BLUTBAN1") && table != QLatin1String("BAN1OLD"))
            throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Konservental: ") + db);
        const QString from = table.toLower();
        if (apo) {
            rs = db1.query(QStringLiteral("SELECT knr FROM ") + from +
                               QStringLiteral(" WHERE aktiv = -1 AND bart = ? AND knr LIKE ? ESCAPE '!'"),
                           {hemora::vb::trim(bart), lookups::likeEscape(hemora::vb::trim(KNR)) + settings::text("SQL_DELI1")});
        } else {
            rs = db1.query(QStringLiteral("SELECT knr FROM ") + from +
                               QStringLiteral(" WHERE aktiv = -1 AND bart = ? AND knr = ?"),
                           {hemora::vb::trim(bart), hemora::vb::trim(KNR)});
        }
    });
    p(2, [&] {
        OK = -1;
        if (rs.isEOF()) return;
        if (apo) {
            OK = short(rs.RecordCount());
            return;
        }
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (table == QLatin1String("BLUTBAN1")) {
                OK = 0;
                platform::MsgBox(QStringLiteral("Konserve\nBlutart = ") + bart + QStringLiteral("\nKonservennummer: ") + KNR +
                                     QStringLiteral("\nBereits vorhanden"),
                                 platform::vbOKOnly | platform::vbExclamation);
            } else {
                const int answer = platform::MsgBox(
                    QStringLiteral("Konserve ist in der\nHistorien Datenbank bereits aufgenommen! Wollen Sie diese "
                                   "Konserve dennoch aufnehmen?"),
                    platform::vbYesNo | platform::vbExclamation);
                if (answer == platform::vbYes) return;
                OK = 0;
            }
        }
    });
}

}  // namespace Module8
