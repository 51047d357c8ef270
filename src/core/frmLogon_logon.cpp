// The log-on: the handler of "&Weiter".
#include "core/PeerFolders.h"
#include "core/frmLogon.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Module10_locks.h"
#include "core/Module10_rights.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/modPWD.h"
#include "platform/Platform.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace hemora {

namespace {

using settings::integer;
using settings::text;

QString S(const char* s) { return QString::fromUtf8(s); }

void showItem(const char* name, bool on)
{
    menus::show(menus::item(QString::fromLatin1(name)), on);
}
void visibleItem(const char* name, bool visible)
{
    if (QAction* a = menus::item(QString::fromLatin1(name))) a->setVisible(visible);
}

// The rights group of a user level; "" for a level below 0.
QString groupOf(short level)
{
    static const char* const groups[] = {"C9", "nacht", "tag", "chef", "C1", "C2", "C3", "C4", "C5", "C6"};
    if (level < 0) return QString();
    if (level >= 10) return QStringLiteral("chef");
    return QString::fromLatin1(groups[level]);
}

QString logDate(const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd")); }
QString logTime(const QDateTime& t) { return t.toString(QStringLiteral("h:mm:ss")); }

const QString kRefused = QStringLiteral(
    "Der Anwendername und/oder das Passwort\n\rsind nicht richtig\n\r\n\rGeben Sie den richtigen Anwendernamen\n\r"
    "und das dazu gehörende Passwort ein\n\roder lassen Sie sich vom Systemadministrator\n\rregistrieren!");

}  // namespace

void frmLogon::writeLog(const QStringList& lines)
{
    // Each entry is one block of lines followed by an empty line, appended in one piece.
    appendAnsi(localPath(platform::ProgramFolder() + gLogError), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
}

const QStringList& frmLogon::switchRemovedItems()
{
    static const QStringList items = {QStringLiteral("mnuICTSGP"), QStringLiteral("rhesus"), QStringLiteral("ANTIGEN"),
                                      QStringLiteral("KONANTIGEN"), QStringLiteral("EB_LI_DRUCK"), QStringLiteral("NETKURS"),
                                      QStringLiteral("mnuLDGALSM"), QStringLiteral("mnuLiTagNr"),
                                      QStringLiteral("mnuASTMServerFreischalten"), QStringLiteral("mnuWaechterprogrammfreischalten"),
                                      QStringLiteral("mnuSAPCL"), QStringLiteral("KonsDupl")};
    return items;
}

void frmLogon::applySwitches(const QString& typedName)
{
    for (const char* name : {"Konserven", "Analysen", "PATIENT", "Routinen"}) visibleItem(name, true);
    if (integer(S("REAGENZIENMODUL")) == 1) visibleItem("Reagenz", true);
    visibleItem("ADMIN", !text(S("ADMINISTRATION_MENU_USER")).isEmpty() && typedName == text(S("ADMINISTRATION_MENU_USER")));
    if (integer(S("LS_DISKETTE")) == 1) visibleItem("Kons_lief", true);
    if (integer(S("AKUTER_BLUTAUSGANG")) == 1) showItem("akutaus", true);
    if (integer(S("THROMBO_FUNKTION")) == 1) showItem("Thrombo_f", true);
    if (integer(S("HEPARIN")) == 1) showItem("Hepa_f", true);
    if (integer(S("MUKI")) == 1) {
        showItem("mukizu", true);
        showItem("MuKiAend", true);
    }
    if (integer(S("KONS_RETOUR")) == 1) showItem("KonsRet", true);
    if (integer(S("DIAMED")) == 1) showItem("DiaMed", true);
    if (hemora::peerFolderSet(hemora::PeerFolder::EdiTrx400)) showItem("Trafu", true);
    showItem("mnuICTSGP", integer(S("ICTSGP_BEI_AUFNAHME")) == 1);
    showItem("rhesus", integer(S("RHFORMEL")) == 1);
    showItem("ANTIGEN", integer(S("AK4KONS")) == 1);
    showItem("KONANTIGEN", integer(S("AK4KONS")) == 1);
    if (integer(S("KREUZTESTDUPLIKAT")) == 1) showItem("KonsDupl", true);
    if (integer(S("BEFUND_LINDGAU")) == 1) showItem("KonsDupl", false);
    if (integer(S("KONSERVEN_ANMERKUNG")) == 1) showItem("Kons_anm", true);
    if (integer(S("EDIT_KONSSTATUS")) == 1) showItem("mnuEditKonsStatus", true);
    showItem("EB_LI_DRUCK", integer(S("E_BLUT_SPENDE")) != 0);
    const struct { const char* item; const char* key; } captions[] = {
        {"IGG_SUB", "IGG_SUBKLASSEN"}, {"DW_BEST", "DU_BESTIMMUNG"}, {"DW_SUCHE", "DU_SUCHE"}};
    for (const auto& c : captions) {
        const QString caption = hemora::vb::trim(text(S(c.key)));
        if (caption.isEmpty()) continue;
        if (QAction* a = menus::item(QString::fromLatin1(c.item))) a->setText(caption);
        showItem(c.item, true);
    }
    if (integer(S("BGR_VIDIERUNG_BERICHT")) > 0) {
        showItem("Berichte", true);
        showItem("Bbr_VID", true);
    }
    showItem("NETKURS", integer(S("BEFUND_LINDGAU")) == 1);
    showItem("mnuLDGALSM", integer(S("BEFUND_LINDGAU")) == 1);
    showItem("mnuLiTagNr", integer(S("SHOW_LISTE_TAGESNUMMERN")) > 0);
    showItem("mnuASTMServerFreischalten", integer(S("ASTMSERVERCHECK_NUR_EINMAL")) == 1);
    showItem("mnuWaechterprogrammfreischalten", integer(S("WAECHTERCHECK_NUR_EINMAL")) == 1);
    showItem("mnuSAPCL", integer(S("LDGASAPMAT_JA")) == 1);
}

void frmLogon::startJob()
{
    const QString job = hemora::vb::rtrim(text(S("HEMORASTARTJOB")));
    if (hemora::vb::trim(job).isEmpty()) return;
    if (!QFileInfo(localPath(job)).isFile()) return;
    const QString ws = hemora::vb::rtrim(gWorkstation);
    // The marker's name is built from the workstation name: it must stay a plain file name.
    if (ws.contains(QLatin1Char('/')) || ws.contains(QLatin1Char('\\'))) return;
    const QString marker = QDir::current().filePath(QStringLiteral("HMRJOB") + ws + clock::now().toString(QStringLiteral("yyyyMMdd"))
                                                    + QStringLiteral(".log"));
    if (QFileInfo::exists(marker)) return;
    // Started without a shell: the program and its argument apart.
    if (job.toUpper().endsWith(QLatin1String(".VBS"))) platform::StartProgram(QStringLiteral("wscript"), {job});
    else platform::StartProgram(localPath(job));
    QFile f(marker);
    if (!f.open(QIODevice::WriteOnly)) throw HemoraError(err::PathFileAccess);
}

void frmLogon::Command1_Click()
{
    Proc p("[frmLogon] Private Sub Command1_Click()");
    bool done = false;
    auto step = [&](int n, auto&& body) {
        if (!done) p(n, body);
    };
    QString typed;
    QString typedName;
    db::Recordset users;
    QVariant code;
    QVariant heuteOkend, heuteLfdnr, heuteDatum, heuteInt;
    QString daylyEnd = QStringLiteral("2000.01.01");

    step(1, [&] {
        ++presses_;
        namesTried_ += QLatin1Char(' ') + text1_->text();
        gUserArztCode.clear();
        typedName = text1_->text();
        typed = text2_->text();
    });
    // Step 2 of the old scheme rewrote matching rows into another reversible form at every press;
    // the hash that replaces an old form at a successful log-on takes its place.
    step(3, [&] {
        if (presses_ < 3) return;
        const QDateTime now = clock::now();
        writeLog({logDate(now) + QStringLiteral("  ") + logTime(now) + QLatin1Char(' ') + QString::number(LoadedWindowCount()),
                  QStringLiteral("\tDREI UNGÜLTIGE STARTVERSUCHE VON: ") + namesTried_,
                  QStringLiteral("\tS T A R T   ") + ProgramTitle()});
        done = true;
        programm_ende();
    });
    step(4, [&] {
        if (!typedName.isEmpty()) return;
        Module2::ResetHourglass(this);
        platform::MsgBox(QStringLiteral("Sie müssen einen Namen eingeben!"), platform::vbExclamation, ProgramTitle());
        text1_->setFocus();
        done = true;
    });
    step(5, [&] {
        Module2::SetHourglass(this);
        heldPassword_ = modPWD::ComparisonForm(typed);
        gUserArztCode.clear();
    });
    step(6, [&] {
        if (!heldPassword_.isEmpty()) return;
        Module2::ResetHourglass(this);
        platform::MsgBox(QStringLiteral("Sie müssen ein Passwort eingeben!"), platform::vbExclamation, ProgramTitle());
        text2_->setFocus();
        done = true;
    });
    step(7, [&] {
        // Names compare without regard to case, as the site's server did; the typed name is bound.
        users = db_.query(QStringLiteral("select * from pcode where UCASE(TRIM(NAME)) = UCASE(?) and aktiv = -1 order by CODE"),
                          {hemora::vb::trim(typedName)});
    });
    step(8, [&] {
        modPWD::Match match = modPWD::Match::No;
        for (; !users.isEOF(); users.MoveNext()) {
            match = modPWD::Verify(typed, users.text(QStringLiteral("passwort")), users.text(QStringLiteral("PWDV")));
            if (match != modPWD::Match::No) break;
        }
        heldPassword_.clear();
        if (match == modPWD::Match::No) {
            Module2::ResetHourglass(this);
            platform::MsgBox(kRefused, platform::vbExclamation, ProgramTitle());
            text1_->clear();
            text2_->clear();
            text1_->setFocus();
            done = true;
            return;
        }
        code = users.field(QStringLiteral("CODE"));
        // An old form is replaced by the hash at once, now that the password is known to be right.
        if (match == modPWD::Match::Legacy) modPWD::StoreHash(db_, code, typed);
        text2_->clear();
    });
    step(9, [&] {
        gUserCode = QString::number(settings::toInt16(code.toDouble()));
        gUserLevel = settings::toInt16(users.field(QStringLiteral("LABEL")).toDouble());
        if (!users.isNull(QStringLiteral("arztcode"))) gUserArztCode = hemora::vb::rtrim(users.text(QStringLiteral("arztcode")));
    });
    step(10, [&] {
        auto part = [&](const char* column) {
            const QString c = QString::fromLatin1(column);
            return users.isNull(c) ? std::optional<QString>() : std::optional<QString>(hemora::vb::trim(users.text(c)));
        };
        const auto titel = part("TITEL"), vorname = part("VORNAME"), name = part("NAME");
        QString display;
        if (gUserDisplayName == QLatin1String("0")) {
            if (titel) display += *titel + QLatin1Char(' ');
            if (vorname) display += *vorname + QLatin1Char(' ');
            if (name) display += *name;
        } else {
            if (name) display += *name + QLatin1Char(' ');
            if (vorname) display += *vorname + QLatin1Char(' ');
            if (titel) display += *titel + QLatin1Char(' ');
        }
        gUserDisplayName = display;
        if (name) gUserSurname = *name;
    });
    step(11, [&] { command1_->setEnabled(false); });
    step(12, [&] { applySwitches(typedName); });
    step(13, [&] {
        gUserGroup = groupOf(gUserLevel);
        Module10::setlevel(gUserGroup, db_);
    });
    step(14, [&] {
        main_.setWindowTitle(QStringLiteral("Hemora [") + hemora::vb::trim(gUserDisplayName) + QStringLiteral("]     ")
                             + QStringLiteral("    Version: A.") + QString::number(platform::VersionMajor()) + QLatin1Char('.')
                             + QString::number(platform::VersionMinor()) + QLatin1Char('.')
                             + QString::number(platform::VersionRevision()) + QStringLiteral("    ") + gWorkstation
                             + QStringLiteral(" (") + gDsn + QLatin1Char(')'));
    });
    step(15, [&] { command1_->setVisible(false); });
    step(16, [&] {
        db::Recordset h = db_.query(QStringLiteral("select * from heute"));
        heuteOkend = h.field(QStringLiteral("okend"));
        heuteLfdnr = h.field(QStringLiteral("lfdnr"));
        heuteDatum = h.field(QStringLiteral("datum"));
        heuteInt = h.field(QStringLiteral("intheute"));
        if (integer(S("BEFUND_LINDGAU")) == 1 && !h.isNull(QStringLiteral("DaylyEnd"))) daylyEnd = h.text(QStringLiteral("DaylyEnd"));
    });
    step(17, [&] {
        const QDateTime now = clock::now();
        writeLog({logDate(now) + QStringLiteral("  ") + logTime(now) + QLatin1Char(' ') + gUserCode + QLatin1Char(' ')
                      + QString::number(LoadedWindowCount()),
                  QStringLiteral("\tS T A R T   ") + ProgramTitle(),
                  QStringLiteral("\tLetztes Ende  = ") + QString::number(heuteOkend.toLongLong()),
                  QStringLiteral("\tDatum         = ") + heuteDatum.toString(),
                  QStringLiteral("\tLfdNr         = ") + QString::number(heuteLfdnr.toLongLong()),
                  QStringLiteral("\tIntHeute      = ") + heuteInt.toString()});
    });
    step(18, [&] {
        Module2::DBExecute(QStringLiteral("update heute set okend = 0 where lfdnr = ? and datum = ?"), db_, {heuteLfdnr, heuteDatum});
    });
    step(19, [&] {
        Module10::konszu_check_on_login();
        Module10::krtest_check_on_login();
    });
    step(20, [&] {
        const QDateTime now = clock::now();
        const short level = gUserLevel;
        const bool due = integer(S("DAYLY_SCHEDULER")) == 0
                         && now.toString(QStringLiteral("hh:mm:ss")) > text(S("DAYLY_TIME"))
                         && (level == 2 || level == 3 || level == integer(S("ZUSATZ_LEVEL")))
                         && (heuteDatum.toString() != now.toString(QStringLiteral("dd.MM.yyyy"))
                             || daylyEnd.left(10) != now.toString(QStringLiteral("yyyy.MM.dd")));
        if (!due) return;
        const bool lindgau = integer(S("BEFUND_LINDGAU")) == 1;
        if (integer(S("AUTO_DAYLY")) == 1) {
            const auto& check = dailyRunCheck();
            if (check) check(db_, lindgau);
        }
        Module10::akt_menuitems(db_);
    });
    step(22, [&] { startJob(); });
    step(23, [&] {
        Module2::ResetHourglass(this);
        form_ende();
        gLoggedOn = 1;
    });
}

}  // namespace hemora
