#include "core/SettingsLoad.h"

#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <string>

namespace {

using namespace hemora;
using namespace hemora::settings;

// A row's key as the loads look it up: upper case, blanks around cut. Most keys are stored in
// upper case already; those skip the case mapping.
QString keyOf(const QString& bez)
{
    bool plain = true;
    for (QChar c : bez)
        if (c.unicode() >= 0x80 || (c >= u'a' && c <= u'z')) {
            plain = false;
            break;
        }
    return hemora::vb::trim(plain ? bez : bez.toUpper());
}

// The catalogue entry of a row's key when it belongs to the given list.
const Def* lookup(const QString& key, KeyTable table)
{
    const Def* d = find(key);
    return d && d->table == table ? d : nullptr;
}

// The key of an entry without copying its text.
QString keyText(const Def& d)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(d.key), static_cast<qsizetype>(std::char_traits<char16_t>::length(d.key)));
}

// One row of the loader's own list (d: its entry); false when the entry does not take it.
bool takeLoaderRow(const Def& def, const QString& bez, const QString& wert)
{
    const Def* d = &def;
    // These keys match only when the table holds them in upper case.
    if (d->has(F::CaseSensitiveKey) && hemora::vb::trim(bez) != keyText(*d)) return false;
    const QString trimmed = hemora::vb::trim(wert);
    if (d->has(F::OnlyIfNotEmptyOrNull) && (trimmed.isEmpty() || trimmed == QLatin1String("NULL"))) return false;

    switch (d->kind) {
    case Kind::Int: {
        short v = 0;
        if (d->has(F::StrictTrimmed)) v = strictInt16(trimmed);
        else if (d->has(F::StrictUntrimmed)) v = strictInt16(wert);
        else v = toInt16(readNumber(trimmed));
        setInteger(*d, v);
        if (d->has(F::SavedCopy)) setSaved(*d, v);
        if (d->has(F::DayLabelFlag)) gAnzahlTagesetikettenInTable = -1;
        break;
    }
    case Kind::Long:
        setLong(*d, toInt32(readNumber(trimmed)));
        break;
    case Kind::TextKeepLeading:
        setText(*d, hemora::vb::rtrim(wert));
        break;
    default: {
        QString v = trimmed;
        if (d->has(F::NumberAsText)) v = numberText(readNumber(trimmed));
        if (d->has(F::BlankEmpties) && v == QLatin1String("BLANK")) v.clear();
        setText(*d, v);
        break;
    }
    }
    return true;
}

// One row of the second key table (d: its entry).
void takeKeys2Row(const Def& def, const QString& wert)
{
    const Def* d = &def;
    const QString trimmed = hemora::vb::trim(wert);
    switch (d->kind) {
    case Kind::Int: {
        short v = toInt16(readNumber(trimmed));
        if (d->has(F::OnlyMinusOne)) v = v == -1 ? -1 : 0;
        setInteger(*d, v);
        if (d->has(F::AldruckFlag)) gAldruckStopInTable = -1;
        if (d->has(F::AldruckKpFlag)) gAldruckKpStopInTable = -1;
        break;
    }
    case Kind::Long:
        setLong(*d, toInt32(readNumber(trimmed)));
        break;
    case Kind::TextKeepLeading: {
        QString v = hemora::vb::rtrim(wert);
        if (d->has(F::BlankExactEmpty) && v == QLatin1String("BLANK")) v.clear();
        setText(*d, v);
        break;
    }
    case Kind::Fixed10:
    case Kind::Fixed30:
        setText(*d, trimmed);
        break;
    default:
        setText(*d, d->has(F::AppendBlank) ? trimmed + QLatin1Char(' ') : trimmed);
        break;
    }
}

// The analyser settings: their start values, then one row (d: its entry).
void analyserStartValues()
{
    setText(QStringLiteral("ASTMORTHORESULTTYP"), QStringLiteral("RM"));
    setInteger(QStringLiteral("ASTMORTHOPNR_IST_KISNR"), 0);
    setInteger(QStringLiteral("ASTMOID_IST_PID"), 0);
    setInteger(QStringLiteral("BGR_BGR2_ONLY_ONE_RECORD"), 0);
    setText(QStringLiteral("AUTOVUE_PATH"), QString());
}
void takeAnalyserRow(const Def& d, const QString& wert)
{
    const QString v = hemora::vb::trim(wert);
    if (d.kind == Kind::Int) setInteger(d, toInt16(readNumber(v)));
    else setText(d, v);
}

void reportBadRow(const HemoraError& e, const QString& key, int row);

// One row of the settings load (syspara_lesen), by its entry; a failure is reported and skipped.
void loadRow(const Def* d, const QVariant& bez, const QString& wert, int row)
{
    try {
        if (bez.isNull()) throw HemoraError(err::InvalidUseOfNull);
        if (!d) return;
        // A row the loader's entry does not take goes to the second table, which has no entry for it.
        if (d->table == KeyTable::Loader) takeLoaderRow(*d, bez.toString(), wert);
        else if (d->table == KeyTable::Keys2) takeKeys2Row(*d, wert);
    } catch (const HemoraError& e) {
        reportBadRow(e, bez.isNull() ? QStringLiteral("[NULL]") : hemora::vb::trim(bez.toString()), row);
    }
}

// Reports a row that cannot be taken and lets the load go on with the next row; choice 3 ends
// the program. The value is not named: a row may hold a connect string with its password.
void reportBadRow(const HemoraError& e, const QString& key, int row)
{
    ErrDesk::CallStack(QStringLiteral("[Module10] Sub syspara_lesen(db As Database)"));
    ErrDesk::CallStackParam(QStringLiteral("BEZEICHNUN"), QVariant(key));
    ErrDesk& desk = ErrDesk::instance();
    desk.setCurrentError(e.number(), e.description() + QStringLiteral(" (syspara: ") + key + QLatin1Char(')'), row);
    if (ErrDesk::OnError(QStringLiteral("Module10"), QStringLiteral("syspara_lesen"), 255) == ErrDesk::EndProgram)
        desk.terminateProgram();
}

// Cuts a printer name after the first occurrence of the workstation name and the one character
// after it. A name that holds nothing after that stays as it is.
void cutPrinterName(const QString& key, bool needBackslash)
{
    const QString ws = gWorkstation;
    if (ws.isEmpty()) return;  // an empty name is contained in every name: nothing to cut by
    const QString name = text(key);
    const QString pattern = needBackslash ? ws + QLatin1Char('\\') : ws;
    const qsizetype pos = name.indexOf(pattern, 0, Qt::CaseInsensitive);
    if (pos < 0) return;
    const qsizetype from = pos + ws.size() + 1;
    if (from >= name.size()) return;
    setText(key, name.mid(from));
}

}  // namespace

namespace Module10 {

void syspara_defaults()
{
    applyBuiltIns();
    gKisPatNr.clear();
    gKisSvNr.clear();
    gKisName.clear();
    gKisVorname.clear();
    gKisGebDat.clear();
    gKisGeschlecht.clear();
    gDbConnectCopy = gDbConnect;
    gDbNameCopy = gDbName;
    gEdiFieldSep = QString(QChar(9));
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    gPrintUnitSlipReport = -1;
    gLoggedOn = 0;
    gUserSurname.clear();
    gMpaFileName.clear();
    gReprintForMpa = 0;
    gDesktopWindowTitle = QStringLiteral("Program Manager");
    gDiaProfileCount = 4;
    for (auto& c : gDiaProfileCode) c.clear();
    gDiaProfileCode[1] = QStringLiteral("PR01");
    gDiaProfileCode[2] = QStringLiteral("PR09a");
    gDiaProfileCode[3] = QStringLiteral("PR13g");
    gDiaProfileCode[4] = QStringLiteral("PR07");
    for (auto& profile : gDiaProfileCaption)
        for (auto& line : profile) line.clear();
    gDiaProfileCaption[1][1] = QStringLiteral("Gruppe: ");
    gDiaProfileCaption[1][2] = QStringLiteral("Rh (D): ");
    gDiaProfileCaption[2][1] = QStringLiteral("Phänotyp: ");
    gDiaProfileCaption[2][2] = QStringLiteral("Kell: ");
    gDiaProfileCaption[3][1] = QStringLiteral("A.S. Enzymtest: ");
    gDiaProfileCaption[3][2] = QStringLiteral("A.S. Coombstest: ");
    gDiaProfileCaption[4][1] = QStringLiteral("Gruppe: ");
    gAnzahlTagesetikettenInTable = 0;
    gAldruckStopInTable = 0;
    gAldruckKpStopInTable = 0;
}

std::vector<SysparaRow> ReadSyspara(hemora::db::Database& db)
{
    std::vector<SysparaRow> rows;
    // Only the two columns the loads use; the descriptions beside them are not read.
    db.forEachRow(QStringLiteral("select BEZEICHNUN, WERT from syspara where wert is not null"), {},
                  [&](const QVariantList& r) { rows.push_back({r[0], r[1].isNull() ? QString() : r[1].toString()}); });
    return rows;
}

void LoadSettings(hemora::db::Database& db)
{
    // One read serves both loads: each row's entry is looked up once; the analyser rows wait
    // until the settings load has ended, as if the analyser settings were read afterwards.
    gAppVersion = QStringLiteral("%1.%2.%3")
                      .arg(platform::VersionMajor())
                      .arg(platform::VersionMinor())
                      .arg(platform::VersionRevision());
    std::vector<std::pair<const Def*, QString>> analyser;
    int row = 0;
    db.forEachRow(QStringLiteral("select BEZEICHNUN, WERT from syspara where wert is not null"), {}, [&](const QVariantList& r) {
        const QVariant& bez = r[0];
        const QString wert = r[1].isNull() ? QString() : r[1].toString();
        const Def* d = bez.isNull() ? nullptr : find(keyOf(bez.toString()));
        if (d && d->table == KeyTable::Analyser) analyser.emplace_back(d, wert);
        loadRow(d, bez, wert, ++row);
    });
    Module2::SysparaPostProcess();
    analyserStartValues();
    for (const auto& [d, wert] : analyser) takeAnalyserRow(*d, wert);
}

void syspara_lesen(hemora::db::Database& db) { syspara_lesen(ReadSyspara(db)); }

void syspara_lesen(const std::vector<SysparaRow>& rows)
{
    gAppVersion = QStringLiteral("%1.%2.%3")
                      .arg(platform::VersionMajor())
                      .arg(platform::VersionMinor())
                      .arg(platform::VersionRevision());
    int row = 0;
    for (const SysparaRow& r : rows)
        loadRow(r.bezeichnung.isNull() ? nullptr : find(keyOf(r.bezeichnung.toString())), r.bezeichnung, r.wert, ++row);
    Module2::SysparaPostProcess();
}

}  // namespace Module10

namespace Module2 {

void SysparaKeys2(const QString& bezeichnung, const QString& wert)
{
    if (const Def* d = lookup(keyOf(bezeichnung), KeyTable::Keys2)) takeKeys2Row(*d, wert);
}

void SysparaPostProcess()
{
    if (integer(QStringLiteral("MEHRFACHKREUZEN")) == 1) setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
    if (text(QStringLiteral("CLI")) == QLatin1String("CLI2.81TC2"))
        gReportLogon = platform::GetSetting(QStringLiteral("Hemora"), QStringLiteral("Start"), QStringLiteral("EXT_REP_LOGON"),
                                            QStringLiteral(" "));
    const short mode = integer(QStringLiteral("DRUCKNAMEN_AENDERUNG"));
    if (mode == 1) {
        const bool sameNames = integer(QStringLiteral("RECHNERNAMEN_GLEICH")) == 1;
        for (int i = 1; i <= 6; ++i) cutPrinterName(QStringLiteral("PRINTER_NAME_%1").arg(i), sameNames);
    } else if (mode == 5) {
        cutPrinterName(QStringLiteral("PRINTER_NAME_5"), false);
    }
}

}  // namespace Module2

namespace mod_ASTMGlob {

void LoadASTMSettings(hemora::db::Database& db) { LoadASTMSettings(Module10::ReadSyspara(db)); }

void LoadASTMSettings(const std::vector<Module10::SysparaRow>& rows)
{
    analyserStartValues();
    for (const Module10::SysparaRow& r : rows)
        if (const Def* d = lookup(keyOf(r.bezeichnung.toString()), KeyTable::Analyser)) takeAnalyserRow(*d, r.wert);
}

}  // namespace mod_ASTMGlob
