// The release of the proposals: supplier orders from the proposal lines, the order letter, and the
// demand form closed.
#include "units/ordering/fKonsBedarf.h"

#include "controls/DataGrid.h"
#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "reports/HMLOCREP_1_daylists.h"
#include "units/ordering/Module11.h"
#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace hemora {

void fKonsBedarf::senden_Click()
{
    Proc p("[fKonsBedarf] Private Sub senden_Click()");
    if (SSDBGrid3->rowCount() == 0) return;
    // Lines of a product without a supplier cannot be ordered: named on the list shown, before any
    // lock, and ordered only on the user's Yes.
    bool declined = false;
    p(7, [&] {
        QStringList unordered;
        for (int r = 0; r < SSDBGrid3->rowCount(); ++r) {
            const QString bart = SSDBGrid3->cell(r, QStringLiteral("BART"));
            if (unordered.contains(vb::trim(bart))) continue;
            if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM bestinst WHERE bart = ?"), {bart})->toInt() == 0) unordered << vb::trim(bart);
        }
        if (unordered.isEmpty()) return;
        declined = platform::MsgBox(QStringLiteral("Die Bestellvorschläge für ") + unordered.join(QStringLiteral(", ")) +
                                        QStringLiteral(" werden nicht bestellt, da kein Lieferant eingetragen ist. "
                                                       "Die übrigen Vorschläge trotzdem bestellen?"),
                                    platform::vbQuestion + platform::vbYesNo + platform::vbDefaultButton2,
                                    QStringLiteral("Bestellung")) != platform::vbYes;
    });
    if (declined || p.left()) return;
    p(1, [&] { Module2::SetHourglass(this); });
    db::Database release;
    p(2, [&] { release = db::Database::open(gDbArt, gDbName, gDbConnect); });
    if (p.left()) {
        Module2::ResetHourglass(this);
        return;
    }
    bool created = false, current = true;
    p(3, [&] { created = Proc::outcomeOf([&] { current = temp2best(release, &shown_); }) == Proc::Completed; });
    // Changed or ordered elsewhere since the list was shown: nothing ordered, the form refilled and
    // left open for another look.
    if (!current) {
        release.close();
        Module2::ResetHourglass(this);
        platform::MsgBox(QStringLiteral("Die Bestellvorschläge wurden inzwischen an einem anderen Arbeitsplatz geändert oder bestellt."),
                         platform::vbExclamation, QStringLiteral("Bestellung"));
        guarded("fKonsBedarf", "senden_Click", [&] { refreshAfterChange(); });
        return;
    }
    // Orders that were not created whole are not transmitted.
    p(4, [&] {
        if (created && Option1[0]->isChecked()) bestBRIEF(QString(), release);
        else if (created && Option1[1]->isChecked()) bestEDI(release);
    });
    p(5, [&] {
        release.close();
        Module2::ResetHourglass(this);
    });
    p(6, [&] { screens::closeWindow(this); });
}

bool fKonsBedarf::temp2best(db::Database& db, const ShownProposals* shown)
{
    Proc p("[fKonsBedarf] Public Sub temp2best(db1 As Database)", {{"db1", objParam}});
    bool current = true;
    // Numbered and written in one unit: a second workstation's release waits and then numbers
    // after these orders, so no number is given twice and no header stands without its positions.
    // The proposals are locked with the orders, so the lines compared are the lines ordered.
    p(1, [&] {
        db.transaction([&] {
            current = true;
            hemora::db::lockTables(db, QStringList{QStringLiteral("besterf"), QStringLiteral("bestinst"), QStringLiteral("b_header")});
            const auto top = db.scalar(QStringLiteral("SELECT MAX(bnr) FROM b_header"));
            const long long highest = top && !top->isNull() ? top->toLongLong() : 0;
            if (shown) {
                QStringList now = activeProposalLines(db), then = shown->lines;
                now.sort();
                then.sort();
                if (highest != shown->highestBnr || now != then) {
                    current = false;
                    return;
                }
            }
            const db::Recordset lines = db.query(QStringLiteral(
                "SELECT e.bgr, e.bart, e.bartcode, e.rh_form, e.kell, e.menge, e.dringl, i.InstNr FROM besterf e "
                "INNER JOIN bestinst i ON i.bart = e.bart WHERE e.aktiv = -1 ORDER BY i.InstNr, e.bart, e.bgr, e.rh_form, e.kell"));
            QStringList suppliers;
            for (const auto& r : lines.rows())
                if (!suppliers.contains(r.at(7).toString())) suppliers << r.at(7).toString();
            // A number the 16-bit writers cannot hold fails the release before anything is written.
            if (highest + suppliers.size() > 32767) throw HemoraError(err::Overflow);
            short bnr = static_cast<short>(highest);
            short posnr = 0;
            QString current;
            bool first = true;
            for (const auto& r : lines.rows()) {
                const QString instnr = r.at(7).toString();
                if (first || instnr != current) {
                    first = false;
                    current = instnr;
                    ++bnr;
                    posnr = 1;
                    Module11::stored(db, [&] { Module5::write_to_b_header(bnr, instnr, QStringLiteral("BES"), 0, db); });
                }
                const short anz = static_cast<short>(r.at(5).toInt());
                Module11::stored(db, [&] {
                    Module5::write_to_b_pos(bnr, posnr, r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                                            r.at(4).toString(), anz, 0, r.at(6).toString(), QStringLiteral("BES"), db);
                });
                ++posnr;
            }
        });
    });
    return current;
}

void fKonsBedarf::bestBRIEF(const QString& bnr, db::Database& db)
{
    Proc p("[fKonsBedarf] Public Sub bestBRIEF(bnr As String, db1 As Database)", {{"bnr", bnr}, {"db1", objParam}});
    // The orders the letter lists, read before it prints: one created meanwhile elsewhere stays
    // unsent for the next letter (printed twice, never lost).
    db::Params unsent;
    p(1, [&] {
        const db::Recordset rs = db.query(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = 0"));
        for (const auto& r : rs.rows()) unsent << r.at(0).toInt();
    });
    if (p.left()) return;
    bool printed = false;
    p(2, [&] { printed = Proc::outcomeOf([&] { HMLOCREP_1::kons_best_druck(bnr); }) == Proc::Completed; });
    if (!printed || unsent.isEmpty()) return;
    p.release(3, [&](const hemora::Released& r) {
        QStringList marks;
        for (int i = 0; i < unsent.size(); ++i) marks << QStringLiteral("?");
        db.transaction([&] {
            for (const QVariant& bnr : unsent) r.grant(db, QStringLiteral("b_header"), {bnr});
            Module2::DBExecute(QStringLiteral("UPDATE b_header SET gesendet = -1 WHERE gesendet = 0 AND bnr IN (") + marks.join(QLatin1Char(',')) +
                                   QLatin1Char(')'),
                               db, unsent);
        });
    });
}

namespace {

QString ediValue(const QVariant& v)
{
    if (v.isNull()) return QString();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Short ||
        v.typeId() == QMetaType::Double)
        return QString::number(v.toLongLong());
    return v.toString();
}

QString ediStamp()
{
    return clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
}

// The first row of a read the record needs; none is an error.
db::Recordset ediFirstRow(db::Database& db, const QString& sql, const db::Params& params = {})
{
    db::Recordset rs = db.query(sql, params);
    if (rs.isEOF()) throw HemoraError(err::NoCurrentRecord);
    return rs;
}

QString ediFields(const QString& sep, const QStringList& fields)
{
    return fields.join(sep) + QStringLiteral("\r\n");
}

// Equal as the code tables compare: exact; Null equal to Null only where `nullMatches`.
bool ediSame(const QVariant& code, const QVariant& value, bool nullMatches)
{
    if (code.isNull() || value.isNull()) return nullMatches && code.isNull() && value.isNull();
    return code.toString() == value.toString();
}

}  // namespace

void fKonsBedarf::bestEDI(db::Database& db)
{
    Proc p("[fKonsBedarf] Private Sub bestEDI()");
    const QString sep = gEdiFieldSep.isEmpty() ? QStringLiteral("\t") : gEdiFieldSep;
    p.release(1, [&](const hemora::Released& r) {
        // The open file is found or a new one numbered and registered, the batch assembled, its
        // orders marked and the file written, all in one unit: two releases never draw one number
        // nor interleave their batches, and a failed write leaves the orders unsent.
        db.transaction([&] {
            hemora::db::lockTables(db, QStringList{QStringLiteral("edidatei"), QStringLiteral("b_header")});
            QString datei;
            bool newFile = false;
            const db::Recordset open = db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'BEST' AND gesendet = 0"));
            if (!open.isEOF()) {
                datei = open.text(QStringLiteral("datei"));
            } else {
                const auto top = db.scalar(QStringLiteral("SELECT MAX(nr) FROM edidatei WHERE art = 'BEST'"));
                const long long next = (top && !top->isNull() ? top->toLongLong() : 0) + 1;
                if (next > 32767) throw HemoraError(err::Overflow);
                datei = QStringLiteral("B%1").arg(next, 7, 10, QLatin1Char('0'));
                Module11::stored(db, [&] { Module5::write_to_edidatei(static_cast<short>(next), QStringLiteral("BEST"), datei, 0, 0, db); });
                newFile = true;
            }
            QString text;
            if (newFile) {
                const auto person = [&] {
                    const db::Recordset r = ediFirstRow(db, QStringLiteral("SELECT NAME, VORNAME, TITEL, CODE FROM pcode WHERE CODE = ? AND aktiv = -1"),
                                                        {gUserCode.trimmed().toInt()});
                    return QStringList{ediValue(r.field(0)), ediValue(r.field(1)), ediValue(r.field(2)), ediValue(r.field(3)), ediStamp()};
                };
                const auto address = [&] { return ediFirstRow(db, QStringLiteral("SELECT * FROM edibest_adresse")); };
                const auto cols = [](const db::Recordset& a, std::initializer_list<const char*> names) {
                    QStringList out;
                    for (const char* n : names) out << (*n ? ediValue(a.field(QString::fromLatin1(n))) : QString());
                    return out;
                };
                QStringList wb00 = QStringList{QStringLiteral("WB00")} + person();
                wb00 += cols(address(), {"instname", "abteilung", "pob", "strasse", "plz", "ort", "land", "", "tel", "fax", "", "ctrcode", "",
                                         "instnr", "acc", "bank", "bankcode"});
                text += ediFields(sep, wb00);
                QStringList wb04 = QStringList{QStringLiteral("WB04")} + person();
                wb04 += cols(address(), {"lainstname", "laabt", "pob", "lastrasse", "laplz", "laort", "laland", "", "latel", "lafax", "",
                                         "ctrcode", "", "instnr", "acc", "bank", "bankcode"});
                text += ediFields(sep, wb04);
                QStringList wb07 = QStringList{QStringLiteral("WB07")} + person();
                const db::Recordset a07 = address();
                wb07 += cols(a07, {"rpversich", "rpinstname", "rpabt", "pob", "rpstrasse", "rpplz", "rport", "rpland", "", "rptel", "rpfax", "",
                                   "ctrcode", "", "", "rpktonr", "rpbankbez", "rpblz"});
                text += ediFields(sep, wb07);
                QStringList wb10{QStringLiteral("WB10")};
                wb10 += cols(a07, {"tname", "tabt", "", "tstrasse", "tplz", "tort", "tland", "", "", "", "", "", "ttel", "tfax", "", "", "", "",
                                   "tart", "tincoterm"});
                text += ediFields(sep, wb10);
                QStringList wb06 = QStringList{QStringLiteral("WB06")} + person();
                wb06 += cols(address(), {"rtversich", "rtinstname", "rtabt", "pob", "rtstrasse", "rtplz", "rtort", "rtland", "", "rttel", "rtfax",
                                         "", "ctrcode", "", "", "rtktonr", "rtbankbez", "rtblz"});
                text += ediFields(sep, wb06);
            }
            const auto fileOf = [](const QString& name) {
                return localPath(peerFolder(PeerFolder::EdiSend) + name + QStringLiteral(".edi"));
            };
            const auto whole = [](const QString& path) {
                QByteArray content;
                if (!QFileInfo::exists(path)) return content;
                QFile old(path);
                if (!old.open(QIODevice::ReadOnly)) throw HemoraError(err::PathFileAccess, old.errorString());
                content = old.readAll();
                if (old.error() != QFileDevice::NoError) throw HemoraError(err::PathFileAccess, old.errorString());
                return content;
            };
            const QString target = fileOf(datei);
            QByteArray bytes;
            if (!newFile) bytes = whole(target);
            // A try whose rename went in but whose commit did not left its orders' lines in the file
            // then open, the orders unmarked: that file is still open, or the transfer has shipped
            // it since. Those orders are marked now and not written again.
            QByteArray placed = bytes;
            const db::Recordset shipped =
                db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'BEST' AND gesendet <> 0 ORDER BY nr DESC"));
            if (!shipped.isEOF()) placed += whole(fileOf(vb::trim(shipped.text(QStringLiteral("datei")))));
            bool placedBefore = false;
            const db::Recordset bgrCodes = db.query(QStringLiteral("SELECT bgr, ab0d2 FROM edibest_bgrcode"));
            const db::Recordset rhCodes = db.query(QStringLiteral("SELECT rhc, rhe, kell, abod3 FROM edibest_rhkellcode"));
            const db::Recordset orders = db.query(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = 0 ORDER BY bnr"));
            db::Params batch;
            for (const auto& o : orders.rows()) {
                batch << o.at(0);
                QString lines;
                const db::Recordset positions = db.query(
                    QStringLiteral("SELECT bnr, posnr, anz, bgr, rhform, kell, dringl, blutart FROM b_pos WHERE bnr = ? AND aktiv = -1 ORDER BY posnr"),
                    {o.at(0)});
                for (const auto& pos : positions.rows()) {
                    QStringList f{QStringLiteral("WB01"), ediValue(pos.at(0)), ediValue(pos.at(1)), QString(), ediValue(pos.at(2))};
                    const QVariant rh = pos.at(4);
                    // A formula shorter than two characters is compared whole.
                    const QVariant first = rh.isNull() ? QVariant() : QVariant(rh.toString().left(2));
                    const QVariant last = rh.isNull() ? QVariant() : QVariant(rh.toString().right(2));
                    const QVariantList* bgrRow = nullptr;
                    for (const auto& c : bgrCodes.rows())
                        if (ediSame(c.at(0), pos.at(3), false)) { bgrRow = &c; break; }
                    const QVariantList* rhRow = nullptr;
                    for (const auto& c : rhCodes.rows())
                        if (ediSame(c.at(0), first, true) && ediSame(c.at(1), last, true) && ediSame(c.at(2), pos.at(5), true)) { rhRow = &c; break; }
                    if (bgrRow && rhRow)
                        f << ediValue(bgrRow->at(1)) + ediValue(rhRow->at(3)) << ediValue(bgrRow->at(1)) << ediValue(rhRow->at(3));
                    else
                        f << QStringLiteral("?") << QStringLiteral("?") << QStringLiteral("?");
                    f << QString() << QString() << QString() << QString();
                    const db::Recordset product = ediFirstRow(db, QStringLiteral("SELECT bartcode, bezeichnun FROM blutart WHERE blutart = ?"), {pos.at(7)});
                    f << ediValue(product.field(0)) << ediValue(product.field(1));
                    for (int i = 0; i < 25; ++i) f << QString();
                    // The priority as a plain number; the column keeps the writer's leading blank.
                    f << vb::trim(ediValue(pos.at(6)));
                    lines += ediFields(sep, f);
                }
                if (!lines.isEmpty() && placed.contains(toAnsi(QStringLiteral("\r\n") + lines))) placedBefore = true;
                else text += lines;
            }
            // A batch wholly placed by an earlier try has its empty line there too.
            if (!placedBefore || text.contains(QLatin1String("WB01"))) text += QStringLiteral("\r\n");
            // Exactly the orders of this batch are marked sent.
            if (!batch.isEmpty()) {
                QStringList marks;
                for (int i = 0; i < batch.size(); ++i) marks << QStringLiteral("?");
                for (const QVariant& bnr : batch) r.grant(db, QStringLiteral("b_header"), {bnr});
                db.execute(QStringLiteral("UPDATE b_header SET gesendet = -1 WHERE gesendet = 0 AND bnr IN (") + marks.join(QLatin1Char(',')) +
                               QLatin1Char(')'),
                           batch);
            }
            // The file is written beside its place (the old batch and this one) and renamed over it as
            // the unit's last act: the transfer never collects half a batch, and a failed write rolls
            // the marks back. A commit that fails after the rename leaves the orders unsent in the file
            // they already stand in: the rerun, or the next release, only marks them.
            if (text.isEmpty()) return;
            bytes += toAnsi(text);
            BesideFile file(target);
            file.write(bytes);
            file.replace(r);
        });
    });
}

}  // namespace hemora
