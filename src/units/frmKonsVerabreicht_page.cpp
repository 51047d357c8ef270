// The administration page of the transfusion recording: the unit and its patient, and the checks
// that run while the page is filled in.
#include "units/frmKonsVerabreicht.h"
#include "controls/TypedDate.h"

#include "controls/ListView.h"
#include "core/CDBVWOffeneVerabreicht.h"
#include "core/Clock.h"
#include "core/FormZuatzTexte.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// The decimal number at the start of a text; 0 when it starts with none.
double verabLeadingNumber(const QString& text)
{
    // Reads by hand so that text after the number does no harm: "12.5 ml" is cut to "12.5" and
    // gives 12.5. A comma ends the number, so "3,5" gives 3.
    const QString s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) ++i;
    while (i < s.size() && s[i].isDigit()) ++i;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (i < s.size() && s[i].isDigit()) ++i;
    }
    bool ok = false;
    const double v = s.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

// "dd.mm.yyyy" as "yyyymmdd" for comparing.
QString verabSortable(const QString& dmy) { return dmy.right(4) + dmy.mid(3, 2) + dmy.left(2); }

}  // namespace

// Loads one issued unit into the page. The steps build on each other through the labels and
// members: step 6 fills them from the view row, steps 7 to 10 query with the patient and admission
// shown there, and Command1_Click later reads the same labels as its data. Step 12 stands after
// the branches and resets what every page has in common, whether or not a unit was found.
void frmKonsVerabreicht::fillpage2(const QString& getknr, const QString& getbart)
{
    Proc p("[frmKonsVerabreicht] Private Sub fillpage2(getknr As String, getbart As String)",
           {{"getknr", getknr}, {"getbart", getbart}});
    p(1, [&] {
        FrmKons_unbekannt_->setVisible(settings::integer(QStringLiteral("KONS_STATUS_UBK")) == 1);
        FrmBedside_->setVisible(settings::integer(QStringLiteral("BEDSIDE_VERABREICHT_VISIBLE")) == 1);
        // Label and field switch together on one setting, and a value other than 1 hides both.
        const bool arzt = settings::integer(QStringLiteral("ARZT_VERABREICHT_VISIBLE")) == 1;
        LabelArzt_->setVisible(arzt);
        Text4_->setVisible(arzt);
        const bool indikation = settings::integer(QStringLiteral("INDIKATION_VERABREICHT_VISIBLE")) == 1;
        LabelIndikation_->setVisible(indikation);
        Text5_->setVisible(indikation);
    });
    // Step 9 sets the prefix only when it finds a movement row. Without this reset the prefix of
    // the unit shown before would stay and go into the statistics key of this one.
    p(2, [&] { mProduktPrefix_ = QString(""); });
    CDBVWOffeneVerabreicht gateway;
    CVWOffeneVerabrechts rows;
    // Kept apart from "no row found": after a failed read the user has already seen an error, and
    // step 11 must not add that the unit or patient does not exist.
    bool readFailed = false;
    p(3, [&] {
        CSQLWheres wheres;
        CSQLOrderBys orders;
        wheres.Add(QStringLiteral("knr = ? AND bart = ?"), QString(), {getknr, getbart});
        rows = gateway.Query(wheres, orders, mDb_);
        if (gateway.IsError()) {
            readFailed = true;
            platform::MsgBox(QStringLiteral("Fehler beim Lesen von View Offene Verabreicht"), platform::vbCritical,
                             QStringLiteral("frmKonsVerabreicht - fillpage2"));
        }
    });
    // A blank number or type counts as not found even if the view returned rows, which leads to
    // the matching text in step 11.
    const bool found = !readFailed && rows.Count() > 0 && !trim(getbart).isEmpty() && !trim(getknr).isEmpty();
    if (!readFailed && found) {
        const auto row = rows.Item(1);
        p(5, [&] {
            Konservendaten_->hide();
            Frame1_->hide();
            Tabelle_->hide();
            Frame2_->show();
            Frame3_->show();
            Command1_->show();
            Command4_->show();
            for (QCheckBox* c : {Check1_, Check2_, Check3_, Check4_}) c->setChecked(false);
            // The date field comes first because Command1_Click refuses to record until
            // Text2_LostFocus has accepted the date and set mDatumOk_ to 1.
            Text2_->setFocus();
            for (QLabel* l : {Label2_, Label3_, Label4_, Label6_, Label7_}) l->show();
        });
        // These labels are working data as well as display. Label2_ and Label6_ must be filled
        // before steps 7 to 10, which take patient and admission from them for their queries.
        p(6, [&] {
            Label7_->setText(row->Name + QLatin1Char(' ') + row->vorname);
            Label3_->setText(getknr);
            Label4_->setText(getbart);
            Label2_->setText(row->Pnr);
            Label6_->setText(row->AUFNAHME);
            mGebdat_ = row->gebdat;
            // The label shows the converted date, while mGebdat_ keeps the value as read for the
            // complications report.
            Label8_->setText(Module8::ChangeDat2DDMMYYYY(trim(row->gebdat)));
            Label9_->setText(row->BGR);
            mAbldat_ = row->abldat;
            mBgrKons_ = row->BGR_KONS;
        });
        p(7, [&] {
            // The stock table is asked only when the view gave no blood group for the unit. The
            // return leaves this step alone; the following steps still run. If neither source has
            // a group, mBgrKons_ stays blank and the statistics key falls back to the unit type.
            if (!trim(mBgrKons_).isEmpty()) return;
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT bgr FROM blutban1 WHERE knr = ? AND bart = ? AND pnr = ? "
                                                               "AND aufnahme = ? AND aktiv = -1"),
                                                {trim(getknr), trim(getbart), trim(Label2_->text()), trim(Label6_->text())});
            if (!rs.isEOF() && !rs.isNull(QStringLiteral("bgr"))) mBgrKons_ = trim(rs.text(QStringLiteral("bgr")));
        });
        p(8, [&] {
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                                {trim(Label2_->text()), trim(Label6_->text())});
            // No ward row empties the label, so the ward of the patient shown before cannot remain
            // on the page.
            L_Station_->setText(rs.isEOF() ? QString("") : QStringLiteral("Station = ") + trim(rs.text(QStringLiteral("stat"))));
        });
        // Tells step 10 whether an active movement row exists, because that decides whether
        // today's date may replace the date in the field.
        bool movement = false;
        p(9, [&] {
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT ausdatum, status FROM konsbew WHERE knr = ? AND bart = ? "
                                                               "AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                                {trim(getknr), trim(getbart), trim(Label2_->text()), trim(Label6_->text())});
            if (rs.isEOF()) return;
            movement = true;
            if (settings::text(QStringLiteral("VERABR_DATUM")) == QLatin1String("AUSGABE") && !rs.isNull(QStringLiteral("ausdatum")))
                Text2_->setText(rs.text(QStringLiteral("ausdatum")));
            // The prefix goes in front of the unit type in the statistics: with status FK, type
            // "BT" is counted as "FKBT".
            mProduktPrefix_ = rs.text(QStringLiteral("status")) == QLatin1String("FK") ? QStringLiteral("FK") : QString("");
        });
        p(10, [&] {
            const auto resetEntries = [&] {
                Text3_->clear();
                Text4_->clear();
                Text5_->clear();
                Combo2_->setCurrentIndex(0);
                if (settings::integer(QStringLiteral("OEBIG")) == 1) List_OEBIG_->setSelectedRow(0);
            };
            // Without the tick, each unit starts with empty entries, the date field is left alone
            // and the diagnosis is not fetched.
            if (!Chk_DATENUB_->isChecked()) {
                resetEntries();
                return;
            }
            // With the tick, the entries survive from one unit to the next as long as patient and
            // admission stay the same. A change in either one clears them, so that doctor,
            // indication and remark of one patient do not reach another's record.
            if (Label2_->text() != mLetztePnr_ || Label6_->text() != mLetzteAufnahme_) {
                mLetztePnr_ = Label2_->text();
                mLetzteAufnahme_ = Label6_->text();
                // Today's date is the default only where step 9 had no say. With a movement row
                // and VERABR_DATUM set to AUSGABE, the issue date put in by step 9 must stay.
                if (!movement || settings::text(QStringLiteral("VERABR_DATUM")).isEmpty())
                    Text2_->setText(clock::today().toString(QStringLiteral("dd.MM.yyyy")));
                resetEntries();
            }
            // Runs after the reset and also for an unchanged patient, so a stored diagnosis
            // replaces whatever the indication field holds.
            if (settings::integer(QStringLiteral("DATEUEBERNAHME_DIAGNOSE")) != 1) return;
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT Diagnose FROM Diagnose WHERE pnr = ? AND aufnahme = ?"),
                                                {trim(Label2_->text()), trim(Label6_->text())});
            // The diagnosis is the indication; the doctor field stays the doctor's.
            if (!rs.isEOF() && !rs.isNull(QStringLiteral("Diagnose"))) Text5_->setText(trim(rs.text(QStringLiteral("Diagnose"))));
        });
    } else if (!readFailed) {
        p(11, [&] {
            Frame2_->hide();
            Frame3_->hide();
            Command1_->hide();
            Command4_->show();
            // The type is tested before the number, so when both are blank the message names the
            // type. The last text covers a search that ran with both values and found nothing.
            if (trim(getbart).isEmpty()) Label5_->setText(QStringLiteral("Konservenbezeichnung ist 0-Zeichen lang!"));
            else if (trim(getknr).isEmpty()) Label5_->setText(QStringLiteral("Konservennummer ist 0-Zeichen lang!"));
            else Label5_->setText(QStringLiteral("Konserve oder Patient nicht gefunden!"));
            Frame1_->show();
            Label5_->show();
            for (QLabel* l : {Label2_, Label3_, Label4_, Label6_, Label7_}) l->hide();
        });
    }
    p(12, [&] {
        // A bedside test is on record only as a person ticked it: every page starts unticked.
        Check3_->setChecked(false);
        ChkPatient_->setChecked(false);
        for (QLineEdit* e : {Text6_, Text7_, Text8_, Text9_}) e->clear();
        // Every page starts with the held times at 0.
        mStartStd_ = mStartMin_ = mEndeStd_ = mEndeMin_ = 0;
        Konservendaten_->hide();
        Tabelle_->hide();
        Command2_->hide();
    });
}

void frmKonsVerabreicht::Text2_LostFocus()
{
    Proc p("[frmKonsVerabreicht] Private Sub Text2_LostFocus()");
    p(1, [&] {
        // The flag falls first and rises again only at the very end. Each early return below
        // therefore leaves the date unaccepted, and Command1_Click refuses it.
        mDatumOk_ = 0;
        QString date;
        if (!acceptTypedDate(Text2_, date)) return;
        short err = 0;
        Module8::datum_check(date, err);
        if (err != 0 || date.isEmpty()) return;
        const QDate today = clock::today();
        const QString upper = today.toString(QStringLiteral("yyyyMMdd"));
        const QString lower = today.addDays(Check4_->isChecked() ? -999 : -1365).toString(QStringLiteral("yyyyMMdd"));
        // Year, month and day in this order make plain text comparison follow the calendar:
        // "05.03.2024" becomes "20240305", which sorts after "20231231".
        const QString entered = verabSortable(date);
        if (entered > upper || entered < lower) {
            platform::MsgBox(QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum und größer als Datum - 365 sein!"),
                             platform::vbExclamation);
            Text2_->clear();
            return;
        }
        // The accepted form is written back before the flag is set, because Command1_Click cuts
        // day, month and year out of this field by position.
        Text2_->setText(date);
        mDatumOk_ = 1;
    });
}

// Shared check for one hour or minute field. The caller passes the member to fill by reference,
// the highest value allowed and the text for a refusal; the lowest value is 0.
void frmKonsVerabreicht::timeField(QLineEdit* field, int maximum, int& held, const QString& message)
{
    guarded("frmKonsVerabreicht", "Text_LostFocus", [&] {
        // An emptied or refused field holds 0, so the stored time is what the fields show.
        if (trim(field->text()).isEmpty()) {
            held = 0;
            return;
        }
        const double v = verabLeadingNumber(field->text());
        // The range is tested before rounding, so with a maximum of 23 an entry of 23.4 is refused
        // and not rounded down to 23.
        if (v < 0 || v > maximum) {
            held = 0;
            platform::MsgBox(message, platform::vbExclamation);
            field->clear();
            return;
        }
        // Under the default rounding mode, nearbyint takes halves to the even neighbour: 2.5 is
        // held as 2 and 3.5 as 4.
        held = static_cast<int>(std::nearbyint(v));
    });
}

void frmKonsVerabreicht::Text1_LostFocus()
{
    Proc p("[frmKonsVerabreicht] Private Sub Text1_LostFocus()");
    p(1, [&] {
        QString number = Module8::StripLeadingEquals(Text1_->text());
        short err = 0;
        Module8::tstknr(number, trim(Combo1_->currentText()), err, mDb_);
        // The number is written back before step 2, since the mask check there works on the field
        // itself and not on this local text.
        Text1_->setText(number);
    });
    p(2, [&] {
        // A number that does not fit the mask sends the user to the unit type, as the two are
        // checked together. An empty number is let through, so the field can be left without
        // typing one.
        if (!mod_hemorauh::CheckKonserve4Maske(Text1_, Combo1_) && !rtrim(Text1_->text()).isEmpty()) Combo1_->setFocus();
        else platform::DoEvents();
    });
}

void frmKonsVerabreicht::Text3_MouseDown(int button)
{
    Proc p("[frmKonsVerabreicht] Private Sub Text3_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", button}});
    p(1, [&] {
        // Button 2 is the right mouse button in VB numbering; other buttons do nothing here. The
        // string passed on names the field that the text window is opened for.
        if (button != 2) return;
        FormZuatzTexte::openFor(FormZuatzTexte::Member::Verabreicht, QStringLiteral("frmKonsVerabreicht.Text3.text"));
    });
}

void frmKonsVerabreicht::Text4_LostFocus()
{
    Proc p("[frmKonsVerabreicht] Private Sub Text4_LostFocus()");
    // Command1_Click trims the doctor's entry but keeps its case, so the upper case seen here is
    // what gets recorded. toUpper also turns "ß" into "SS", which can lengthen the text.
    p(1, [&] { Text4_->setText(Text4_->text().toUpper()); });
}

void frmKonsVerabreicht::Check1_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Check1_Click()");
    p(1, [&] { Label10_->setVisible(Check1_->isChecked()); });
}

void frmKonsVerabreicht::Check2_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Check2_Click()");
    p(1, [&] {
        // Destroyed and unknown exclude each other. The box clicked last is the one taken back,
        // and Check4_Click does the same from the other side, so the rule holds in whichever order
        // they are ticked.
        if (Check4_->isChecked() && Check2_->isChecked()) {
            platform::MsgBox(QStringLiteral("Sie können nicht gleichzeitig Vernichtet und Unbekannt markieren!"));
            Check2_->setChecked(false);
        }
    });
    p(2, [&] {
        // Read again after step 1, which may just have removed the tick; the fields then follow
        // the final state and not the click.
        const bool on = Check2_->isChecked();
        if (!on) {
            // Command1_Click hands both texts to the record without asking for the tick. Clearing
            // them here keeps an amount or reason from being stored for a unit that was not
            // destroyed.
            txtmlverni_->clear();
            txtvernibegr_->clear();
        }
        txtmlverni_->setEnabled(on);
        txtvernibegr_->setEnabled(on);
    });
}

void frmKonsVerabreicht::Check4_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Check4_Click()");
    p(1, [&] {
        if (Check4_->isChecked() && Check2_->isChecked()) {
            platform::MsgBox(QStringLiteral("Sie können nicht gleichzeitig Vernichtet und Unbekannt markieren!"));
            // Destroyed wins wherever Command1_Click picks a status, so a second tick left
            // standing here would be lost without a word.
            Check4_->setChecked(false);
        }
    });
}
