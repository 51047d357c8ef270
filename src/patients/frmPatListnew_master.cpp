// Correcting and deleting a patient's master record in the patient data window: edit mode, the
// field checks on leaving, the remark texts, the save as a new master version and the delete.
#include "patients/frmPatListnew.h"
#include "data/BloodGroupCheck.h"

#include "controls/ListView.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/FormZuatzTexte.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/CurrentRow.h"
#include "core/TableLock.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

bool msSettingOn(const char* key) { return settings::integer(QString::fromLatin1(key)) == 1; }

// The colours of the 16-colour palette the sex frame takes: 11 light cyan, 14 yellow.
QColor msQbColor(int n) { return n == 11 ? QColor(0x00, 0xFF, 0xFF) : QColor(0xFF, 0xFF, 0x00); }

// "dd.mm.yyyy" as "yyyymmdd", so two dates compare as texts.
QString msSortable(const QString& d) { return d.mid(6, 4) + d.mid(3, 2) + d.left(2); }

}  // namespace

namespace hemora::patlist {

namespace {

// The columns the master writer sets on a new version; every other column is carried from the old one.
QString upperTrim(const QString& s) { return vb::trim(s.toUpper()); }
QString sexOf(const QString& s) { return s == QLatin1String("M") || s == QLatin1String("W") ? s : QString(); }
QString rhMarkOf(const QString& s)
{
    const QString t = vb::trim(s);
    return t == QLatin1String("-1") || t == QLatin1String("1") ? QStringLiteral("-1") : QStringLiteral("0");
}

// The version to write from what the window gives, what it showed and the active row as it stands.
MasterVersion resolved(const MasterVersion& v, const db::Recordset& old, bool& bloodGroupFromRow, QString& rh, QString& kell)
{
    MasterVersion w = v;
    if (!v.shown) return w;
    // Deleted meanwhile: a save from the screen never brings the patient back.
    if (old.isEOF()) throw MasterChanged{{QStringLiteral("gelöscht")}};
    const MasterShown& shown = *v.shown;
    const auto row = [&](const char* c) {
        const QString name = QString::fromLatin1(c);
        if (!old.columns().contains(name, Qt::CaseInsensitive) || old.isNull(name)) return QString();
        return old.text(name);
    };
    QStringList changed;
    // The user's change stands only where the row still holds what was shown; a value the user left
    // as shown takes the row's.
    const auto pick = [&](QString& target, const QString& rowValue, const QString& wasShown, const QString& label,
                          const std::function<QString(const QString&)>& norm) {
        const bool userChanged = norm(target) != norm(wasShown);
        if (!userChanged) target = rowValue;
        else if (norm(rowValue) != norm(wasShown)) changed << label;
        return !userChanged;
    };
    const auto plain = [](const QString& s) { return vb::trim(s); };
    const auto right = [](const QString& s) { return vb::rtrim(s); };
    pick(w.name, row("Name"), shown.name, QStringLiteral("Name"), upperTrim);
    pick(w.vorname, row("Vorname"), shown.vorname, QStringLiteral("Vorname"), upperTrim);
    pick(w.gebdat, row("Gdat"), shown.gebdat, QStringLiteral("Geburtsdatum"), upperTrim);
    bloodGroupFromRow = pick(w.bgr, row("Bgr"), shown.bgr, QStringLiteral("Blutgruppe"), right);
    if (bloodGroupFromRow) {
        rh = row("rh");
        kell = row("kell");
    }
    pick(w.sex, row("Geschlecht"), shown.sex, QStringLiteral("Geschlecht"), sexOf);
    pick(w.svnr, row("svnr"), shown.svnr, QStringLiteral("SVNR"), plain);
    pick(w.lic, row("dvnr1"), shown.lic, QStringLiteral("LIC"), plain);
    // The weak-D text and the Rh mark are carried over with the row unless the user changed them.
    if (w.writeDwLang) w.writeDwLang = !pick(w.dwLang, row("DWLang"), shown.dwLang, QStringLiteral("DW-Langtext"), right);
    if (w.writeRhPosNeg) w.writeRhPosNeg = !pick(w.rhPosNeg, row("RHPosNeg"), shown.rhPosNeg, QStringLiteral("RH-Kennung"), rhMarkOf);
    if (!changed.isEmpty()) throw MasterChanged{changed};
    return w;
}

}  // namespace

void storeMasterVersion(db::Database& db1, const MasterVersion& given, const QString& caller)
{
    Module9::frame::atomically(db1, [&] {
        const db::Recordset old =
            db::readCurrentForUpdate(db1, QStringLiteral("patstamm"), {given.pnr}, QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {given.pnr});
        bool bloodGroupFromRow = false;
        QString rh, kell;
        const MasterVersion v = resolved(given, old, bloodGroupFromRow, rh, kell);
        // A group the person changed is a correction: it may differ from the stored one, never from
        // its own sign. One left as shown is the row's own.
        const bloodgroup::Verdict group =
            bloodgroup::checkAgainstStored(db1, {v.pnr, {}, bloodGroupFromRow ? bloodgroup::Road::Keep : bloodgroup::Road::Correction, v.bgr});
        if (group) throw GroupRefused{*group};
        // One hospital number, one patient: a number another active row carries is refused, decided
        // under the master's table lock so a new admission cannot take it in between.
        const person::NewPatient who = person::corrected(db1, v.pnr, v.lic);
        if (!who.taken) throw NumberCarried{who.refusal};
        DB_UPDATE::update_patstamm_aktiv(v.pnr, caller, db1);
        if (!bloodGroupFromRow) Module7::get_rh_and_kell(v.bgr, rh, kell);
        QString werein = QStringLiteral(" "), wannein = QStringLiteral(" ");
        Module5::write_to_patstamm(*who.taken, v.name, v.vorname, v.gebdat, v.gebdat, group.checked(), rh, kell, v.sex, v.svnr,
                                   werein, wannein, -1, db1);
        // Columns outside the writer's (weak-D text, Rh mark, ...) are not lost with the old version.
        Module5::carryOverMasterColumns(v.pnr, old, db1);
        if (v.writeDwLang) service(lookupServices().UpdateDWLang4Patstamm, "UpdateDWLang4Patstamm")(v.pnr, v.dwLang, db1);
        if (v.writeRhPosNeg) {
            // The person's correction of her master decides the mark, off -1 too.
            if (!vb::rtrim(v.rhPosNeg).isEmpty()) bloodgroup::openRecipientMark(db1, group.checked(), v.rhPosNeg.trimmed().toInt());
            service(lookupServices().UpdateRHPosNeg4Patstammm, "UpdateRHPosNeg4Patstammm")(v.pnr, v.rhPosNeg, db1);
        }
        // Service rows not yet exported follow the new name, first name, sex and birth date.
        const QString born = vb::rtrim(v.gebdat);
        QString sql = QStringLiteral("UPDATE patend SET name = ?, vorname = ?, geschlecht = ?");
        using Module9::frame::txt;
        db::Params params{txt(vb::rtrim(v.name)), txt(vb::rtrim(v.vorname)), txt(vb::rtrim(v.sex))};
        if (born.size() == 10) {
            sql += QStringLiteral(", gebdat = ?");
            params << (born.mid(4, 1) == QLatin1String(".")
                           ? born
                           : born.mid(6, 4) + QLatin1Char('.') + born.mid(3, 2) + QLatin1Char('.') + born.left(2));
        }
        sql += QStringLiteral(" WHERE pnr = ? AND komplika IS NULL AND aktiv = -1");
        params << v.pnr;
        db1.executePassThrough(sql, params);
    });
}

}  // namespace hemora::patlist

void frmPatListnew::setSexFrameColour(int qbColour)
{
    for (QWidget* w : {static_cast<QWidget*>(Frame5_), static_cast<QWidget*>(Option5_[0]), static_cast<QWidget*>(Option5_[1])}) {
        w->setAutoFillBackground(true);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, msQbColor(qbColour));
        w->setPalette(pal);
    }
}

bool frmPatListnew::masterEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Text6_) hemora::guarded("frmPatListnew", "Text6_LostFocus", [this] { Text6_LostFocus(); });
        else if (watched == Text4_) hemora::guarded("frmPatListnew", "Text4_LostFocus", [this] { Text4_LostFocus(); });
        else if (watched == Text5_) hemora::guarded("frmPatListnew", "Text5_LostFocus", [this] { Text5_LostFocus(); });
        else if (watched == cmbDWLang_) cmbDWLang_LostFocus();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // Text_Anm_MouseDown, Text_IntAnm_MouseDown: the standard texts, appended to the field.
        QString token;
        if (watched == Text_Anm_ || watched == Text_Anm_->viewport()) token = QStringLiteral("frmpatlistnew.text_anm.text");
        else if (watched == Text_IntAnm_ || watched == Text_IntAnm_->viewport()) token = QStringLiteral("frmpatlistnew.text_intanm.text");
        if (token.isEmpty()) return false;
        if (hemora::FormZuatzTexte* list = hemora::FormZuatzTexte::openFor(hemora::FormZuatzTexte::Member::BGRInfo, token)) {
            list->move(0, list->y());
            list->raise();
        }
        return true;
    }
    return false;
}

void frmPatListnew::Text6_LostFocus()
{
    Proc p("[frmPatListnew] Private Sub Text6_LostFocus()");
    p(1, [&] { Text6_->setText(vb::trim(Text6_->text().toUpper())); });
}

void frmPatListnew::Text4_LostFocus()
{
    Proc p("[frmPatListnew] Private Sub Text4_LostFocus()");
    p(1, [&] { Text4_->setText(vb::trim(Text4_->text().toUpper())); });
}

void frmPatListnew::Text5_LostFocus()
{
    Proc p("[frmPatListnew] Private Sub Text5_LostFocus()");
    p(1, [&] {
        if (vb::trim(Text5_->text()).isEmpty()) return;
        QString typed = Text5_->text();
        short err = 0;
        Module8::datum_check(typed, err);
        if (!vb::trim(typed).isEmpty() && err == 0) {
            QString today = hemora::clock::now().toString(QStringLiteral("dd.MM.yyyy"));
            short todayErr = 0;
            Module8::datum_check(today, todayErr);
            if (msSortable(typed) <= msSortable(today)) {
                Text5_->setText(typed);
                CSpeichern_->setEnabled(true);
            } else {
                platform::MsgBox(QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum sein!"),
                                 platform::vbOKOnly | platform::vbExclamation);
                Text5_->clear();
                CSpeichern_->setEnabled(false);
            }
        } else {
            Text5_->clear();
            platform::MsgBox(QStringLiteral("Sie haben ein falsches Datumsformat eingegeben!"), platform::vbOKOnly | platform::vbExclamation);
            CSpeichern_->setEnabled(false);
        }
    });
}

void frmPatListnew::cmbDWLang_LostFocus()
{
    if (vb::rtrim(cmbDWLang_->currentText()).size() <= 50) return;
    platform::MsgBox(QStringLiteral("Eingabe bei DWLangtext ist zu lange max. 50 Zeichen erlaubt!"), platform::vbOKOnly | platform::vbCritical,
                     windowTitle());
    cmbDWLang_->setFocus();
}

void frmPatListnew::CAendern_Click()
{
    Proc p("[frmPatListnew] Private Sub CAendern_Click()");
    p(1, [&] { setSexFrameColour(11); });
    p(2, [&] {
        CSpeichern_->show();
        CLoeschen_->hide();
    });
    p(3, [&] {
        for (QLineEdit* e : {Text4_, Text5_, Text1_, Text8_, Text6_}) e->setEnabled(true);
        Text6_->setFocus();
    });
    p(4, [&] { Frame5_->setEnabled(true); });
    p(5, [&] {
        Blutgruppe_->show();
        Frame_Anmerkungen_->show();
    });
    p(6, [&] {
        Text_Anm_->clear();
        Text_IntAnm_->clear();
    });
    p(7, [&] {
        vlxPosNegNT1_->setText(QString());
        vlxRhC1_->setValue(QString());
        vlxRhD_1_m1_->setValue(QString());
        vlxRhE1_->setValue(QString());
        cmbDWLang_->setEditText(QString());
    });
}

void frmPatListnew::CSpeichern_Click()
{
    Proc p("[frmPatListnew] Private Sub CSpeichern_Click()");
    bool stop = false;
    p(1, [&] {
        const int needed = settings::integer(QStringLiteral("EDITPATIENT_ANM_PFLICHT"));
        if (needed > 0 && vb::rtrim(Text_Anm_->toPlainText()).size() < needed &&
            vb::rtrim(Text_IntAnm_->toPlainText()).size() < needed) {
            platform::MsgBox(QStringLiteral("Begründung für Änderung bei Anmerkung oder internen Anmerkung eingeben !!"),
                             platform::vbOKOnly | platform::vbInformation);
            stop = true;
        }
    });
    if (stop || p.left()) return;
    QString rhPosNeg;
    p.guard(2, [&] {
        rhPosNeg = chkRhPOsNegInfo_->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        if (rhPosNeg == QLatin1String("-1") && Text7_->text().mid(2, 1) != QLatin1String("-")) {
            platform::MsgBox(QStringLiteral("Eingaben für RH-Faktor und RH-Kennung Empfänger - / Spender + sind nicht plausibel"),
                             platform::vbOKOnly | platform::vbCritical, windowTitle());
            stop = true;
        }
    });
    if (stop || p.left()) return;
    p(3, [&] { Module2::SetHourglass(this); });
    p(4, [&] {
        for (QPushButton* b : {CLoeschen_, CSpeichern_, CAendern_}) b->hide();
        setSexFrameColour(14);
        for (QLineEdit* e : {Text6_, Text4_, Text5_, Text1_, Text8_}) e->setEnabled(false);
        Frame5_->setEnabled(false);
    });

    // Deactivation, new version, weak-D text, Rh mark, open service rows and remarks stand or fall
    // together: a failure leaves the patient exactly as before.
    const QString pnr = Pnr_->text();
    const QString lic = vb::trim(Text1_->text());
    bool saved = false;
    p(5, [&] {
        hemora::patlist::MasterVersion v;
        v.pnr = pnr;
        v.name = vb::trim(Text6_->text().toUpper());
        vorname_->setText(vb::trim(Text4_->text().toUpper()));
        v.vorname = vorname_->text();
        v.gebdat = vb::trim(Text5_->text().toUpper());
        bgr_->setText(Text7_->text());
        v.bgr = bgr_->text();
        v.svnr = vb::trim(Text8_->text());
        v.lic = lic;
        v.sex = Option5_[0]->isChecked() ? QStringLiteral("M") : Option5_[1]->isChecked() ? QStringLiteral("W") : QStringLiteral("");
        v.dwLang = vb::rtrim(txtDWLang_->text());
        v.rhPosNeg = rhPosNeg;
        v.writeDwLang = msSettingOn("DWLANG");
        v.writeRhPosNeg = msSettingOn("RHPOSNEG");
        v.shown = shownMaster_;
        try {
            Module9::frame::atomically(dbPatList_, [&] {
                hemora::patlist::storeMasterVersion(dbPatList_, v, QStringLiteral("frmPatListNew_CSpeichern_50240"));
                // The remarks belong to the patient's latest admission.
                const auto remark = [&](QPlainTextEdit* field, const char* table) {
                    if (vb::trim(field->toPlainText()).isEmpty()) return;
                    const QString text = field->toPlainText();
                    QString aufnahme;
                    Module7::get_last_aufnahme(pnr, aufnahme, dbPatList_);
                    Module5::write_to_anmerkung(pnr, aufnahme, vb::trim(text), QString::fromLatin1(table), dbPatList_);
                };
                remark(Text_Anm_, "Dat_An");
                remark(Text_IntAnm_, "IntAnm");
            });
        } catch (const hemora::patlist::GroupRefused& refused) {
            platform::MsgBox(refused.text, platform::vbOKOnly | platform::vbCritical, windowTitle());
            return;
        } catch (const hemora::patlist::MasterChanged& changed) {
            platform::MsgBox(QStringLiteral("Die Patientendaten wurden inzwischen an einem anderen Arbeitsplatz geändert (") +
                                 changed.values.join(QStringLiteral(", ")) +
                                 QStringLiteral(")!\rIhre Änderung wurde nicht gespeichert. Bitte rufen Sie den Patienten neu auf."),
                             platform::vbOKOnly | platform::vbExclamation, windowTitle());
            return;
        } catch (const hemora::patlist::NumberCarried& carried) {
            platform::MsgBox(carried.text, platform::vbOKOnly | platform::vbExclamation, windowTitle());
            return;
        }
        saved = true;
    });
    p(14, [&] {
        if (saved && msSettingOn("BEFUND_LINDGAU")) archiveHandOver(pnr, lic);
    });
    p(16, [&] {
        if (saved) showStoredMaster();
    });
    p(15, [&] {
        Blutgruppe_->hide();
        Frame_Anmerkungen_->hide();
        CLoeschen_->show();
        CAendern_->show();
        Module2::ResetHourglass(this);
    });
}

void frmPatListnew::captureShownMaster()
{
    hemora::patlist::MasterShown m;
    m.name = Text6_->text();
    m.vorname = Text4_->text();
    m.gebdat = Text5_->text();
    m.bgr = Text7_->text();
    m.svnr = Text8_->text();
    m.lic = Text1_->text();
    m.sex = Option5_[0]->isChecked() ? QStringLiteral("M") : Option5_[1]->isChecked() ? QStringLiteral("W") : QString();
    m.dwLang = vb::rtrim(txtDWLang_->text());
    m.rhPosNeg = chkRhPOsNegInfo_->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
    shownMaster_ = m;
}

void frmPatListnew::showStoredMaster()
{
    const db::Recordset rs = dbPatList_.query(
        QStringLiteral("SELECT Name, Vorname, Gdat, Bgr, Geschlecht, svnr, dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"),
        {Pnr_->text()});
    if (rs.isEOF()) return;
    const auto text = [&](const char* c) { return rs.isNull(QString::fromLatin1(c)) ? QString() : rs.text(QString::fromLatin1(c)); };
    Text6_->setText(vb::trim(text("Name")));
    Text4_->setText(vb::trim(text("Vorname")));
    Text5_->setText(vb::trim(text("Gdat")));
    Text7_->setText(text("Bgr"));
    bgr_->setText(Text7_->text());
    Text8_->setText(vb::trim(text("svnr")));
    Text1_->setText(vb::trim(text("dvnr1")));
    const QString sex = vb::trim(text("Geschlecht"));
    for (QRadioButton* o : Option5_) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    if (sex == QLatin1String("M")) Option5_[0]->setChecked(true);
    else if (sex == QLatin1String("W")) Option5_[1]->setChecked(true);
    if (msSettingOn("DWLANG")) txtDWLang_->setText(vb::rtrim(HMLOCREP_1::GetDWLang(Pnr_->text(), dbPatList_)));
    if (msSettingOn("RHPOSNEG")) {
        const QString mark = HMLOCREP_1::GetRHPosNeg(Pnr_->text(), dbPatList_);
        chkRhPOsNegInfo_->setChecked(mark == QLatin1String("-1") || mark == QLatin1String("1"));
    }
    captureShownMaster();
}

void frmPatListnew::CLoeschen_Click()
{
    Proc p("[frmPatListnew] Private Sub CLoeschen_Click()");
    const QString verb = settings::text(QStringLiteral("DELETE_PATIENT_TEXT"));
    const QString pnr = Pnr_->text();
    bool stop = false;
    const auto unitsInStock = [&] {
        platform::MsgBox(QStringLiteral("Für diesen Patienten sind in der aktuellen Blutbank Konserven zugeteilt!\r"
                                        "Die Referenz zu diesen Konserven geht mit der Löschung/Deaktivierung der Daten verloren!\r"
                                        "Ein ") +
                             verb + QStringLiteral(" des Patienten ist hier nicht möglich. Arbeiten Sie die Konserven für ") +
                             QStringLiteral("diesen Patienten zuerst ab, dann können Sie den Patienten ") + verb + QLatin1Char('.'),
                         platform::vbOKOnly);
    };
    const QString stockRows = QStringLiteral("SELECT pnr FROM blutban1 WHERE pnr = ? AND aktiv = -1");
    p.guard(1, [&] {
        const db::Recordset rs = dbPatList_.query(stockRows, {pnr});
        if (rs.isEOF()) return;
        unitsInStock();
        stop = true;
    });
    if (stop || p.left()) return;
    p.guard(2, [&] {
        const db::Recordset rs = dbPatList_.query(QStringLiteral("SELECT pnr FROM ban1old WHERE pnr = ? AND aktiv = -1"), {pnr});
        if (rs.isEOF()) return;
        stop = platform::MsgBox(QStringLiteral("Für diesen Patienten sind in der historischen Blutbank Konserven zugeteilt!\r"
                                               "Die Referenz zu diesen Konserven geht mit der Löschung / Deaktivierung der Daten verloren!\r"
                                               "Wollen Sie dennoch ") +
                                    verb + QLatin1Char('?'),
                                platform::vbYesNo | platform::vbQuestion) != platform::vbYes;
    });
    if (stop || p.left()) return;
    p.guard(3, [&] {
        stop = platform::MsgBox(QStringLiteral("ACHTUNG: Das ") + verb +
                                    QStringLiteral(" eines Patienten kann nicht mehr rückgängig gemacht werden!!\r\r"
                                                   "Wollen Sie diesen Patienten wirklich ") +
                                    verb + QLatin1Char('?'),
                                platform::vbYesNo | platform::vbQuestion) != platform::vbYes;
    });
    if (stop || p.left()) return;
    // A unit reserved for the patient on another workstation while the questions were open stops the
    // delete: the stock rows are read again under lock in the unit of work that deactivates.
    p(4, [&] {
        Module9::frame::atomically(dbPatList_, [&] {
            stop = !dbPatList_.query(stockRows + dbPatList_.forUpdate(), {pnr}).isEOF();
            // The master row leaves current only as the row locked here.
            if (!stop)
                db::readCurrentForUpdate(dbPatList_, QStringLiteral("patstamm"), {pnr},
                                         QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (!stop) DB_UPDATE::update_patstamm_aktiv(pnr, QStringLiteral("frmPatListNew_CLoeschen_50060"), dbPatList_);
        });
        if (stop) unitsInStock();
    });
    if (stop || p.left()) return;
    p(5, [&] { CSchliessen2_Click(); });
}

void frmPatListnew::CPatBearbeiten_Click()
{
    Proc p("[frmPatListnew] Private Sub CPatBearbeiten_Click()");
    p(1, [&] { ListView1_DblClick(); });
}
