// The search of the patient data window, its result list and the display of one patient.
#include "patients/frmPatListnew.h"

#include "controls/ListView.h"
#include "controls/vlxChoice.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module8_checks.h"
#include "data/IGoodsInScreen.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

// Opens another hospital's database. Its connect string holds the password: an error keeps only
// the driver's masked text.
db::Database openHospital(const QString& connect)
{
    // Both ways of opening lie inside the try, so an error from either has its text masked before
    // it is passed on.
    try {
        // An opener that has been set replaces the normal one and receives the connect string
        // unchanged, prefix included.
        if (const hemora::patlist::Opener o = hemora::patlist::currentOpener()) return o(connect);
        QString c = connect;
        // The prefix is five characters long, so "ODBC;DSN=x" becomes "DSN=x". Its case does not
        // matter, and a string without it is used as it is.
        if (c.startsWith(QLatin1String("ODBC;"), Qt::CaseInsensitive)) c = c.mid(5);
        return db::Database::openPeer(c);
    } catch (const hemora::HemoraError& e) {
        QString driver = e.description();
        // The text is cleared in three passes: the whole connect string, the string without its
        // first five characters, which is the form openPeer was given, and then maskConnect for
        // whatever parts remain. The length test keeps the second pass from running with an empty
        // text.
        driver.remove(connect);
        if (connect.size() > 5) driver.remove(connect.mid(5));
        // Error number and SQL state are carried over, so a caller can still tell the kinds of
        // failure apart; only the text is replaced.
        throw hemora::HemoraError(e.number(),
                                  QStringLiteral("Die Datenbank des gewählten Krankenhauses ist nicht erreichbar: ") +
                                      db::maskConnect(driver),
                                  e.sqlState());
    }
}

}  // namespace

// Runs one search from start to finish: choose the database, open it, settle the input fields,
// decide whether there is anything to search for, query, and fill the list. Steps 7 to 9 depend on
// the flags search and ran, so a rejected input passes through them without effect and still
// reaches the closing lines that restore focus and pointer.
void frmPatListnew::CSuchen_Click()
{
    Proc p("[frmPatListnew] Private Sub CSuchen_Click()");
    db::Database source;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        // Starts from the site's own connect string at each search. With no hospital chosen,
        // GET_FROM_DUKO not 1 or no matching landxrb row the search therefore stays local,
        // whatever was chosen the time before.
        sSuchConnect_ = hemora::gDbConnect;
        const QString choice = vb::trim(Combo1_->currentText());
        if (choice.isEmpty() || settings::integer(QStringLiteral("GET_FROM_DUKO")) != 1) return;
        db::Database local = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
        const db::Recordset rs = local.query(
            QStringLiteral("select khnr, dsn, database, host, service, protocol, uid1, pwd from landxrb "
                           "where hemora_duko = 'B' and khname = ? and aktiv = -1 order by pos"),
            {choice});
        local.close();
        if (!rs.isEOF()) {
            // All eight columns are checked before the connect string is built, so a null in the
            // table stops the step instead of entering the string as an empty part. An empty text
            // that is not null passes.
            for (const char* c : {"khnr", "dsn", "database", "host", "service", "protocol", "uid1", "pwd"})
                if (rs.isNull(QString::fromLatin1(c))) throw hemora::HemoraError(hemora::err::InvalidUseOfNull, hemora::err::text(hemora::err::InvalidUseOfNull));
            sSuchConnect_ = hemora::patlist::hospitalConnect(rs.text(QStringLiteral("dsn")), rs.text(QStringLiteral("database")),
                                                     rs.text(QStringLiteral("host")), rs.text(QStringLiteral("service")),
                                                     rs.text(QStringLiteral("protocol")), rs.text(QStringLiteral("uid1")),
                                                     rs.text(QStringLiteral("pwd")));
            // Kept beyond this search: ListView1_DblClick writes it to logland when a patient of
            // that hospital is viewed.
            sSuchKhnr_ = rs.text(QStringLiteral("khnr"));
        }
        platform::DoEvents();
    });
    p(3, [&] {
        if (searchIsLocal()) {
            source = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
        } else {
            source = openHospital(sSuchConnect_);
            // Another hospital's patients are only read.
            source.setReadOnly();
        }
    });
    p(4, [&] {
        // The two handlers are called directly, so whatever they do to their fields is done before
        // steps 6 and 7 read the input, even if the cursor never left a field.
        text3_lostfocus();
        TVname_LostFocus();
    });
    p(5, [&] {
        // The old result is put out of reach before the new search is decided: if the input is
        // rejected or nothing is found, rowChosen sees the hidden list and the edit buttons stay
        // off.
        CPatBearbeiten_->setEnabled(false);
        pbPatedit1_->setEnabled(false);
        patdat_->hide();
    });

    // Whether to search, and the number searched for.
    bool search = false;
    QString number;
    p(6, [&] {
        // A patient number takes precedence over the other fields in deciding whether to search,
        // and it must pass checkPatientNumber. If that returns a message, search stays false and
        // no query is run.
        if (!vb::trim(MaskEdit1_->text()).isEmpty()) {
            const hemora::patlist::PnrCheck c = hemora::patlist::checkPatientNumber(MaskEdit1_->text());
            // The upper-case form is written back only from three characters on; a shorter entry
            // stays as typed.
            if (vb::trim(MaskEdit1_->text()).size() >= 3) MaskEdit1_->setText(c.upper);
            if (!c.message.isEmpty()) {
                if (c.focusField) MaskEdit1_->setFocus();
                platform::MsgBox(c.message, platform::vbOKOnly | platform::vbExclamation);
                return;
            }
            number = c.searchNumber;
            search = true;
        } else {
            // Name, case number, social insurance number or a complete date of birth is enough. A
            // date counts only with ten characters, as in 01.02.1990. A first name alone starts no
            // search, though it narrows one in step 7.
            search = !vb::trim(Text2_->text()).isEmpty() || !vb::trim(Text3_->text()).isEmpty() ||
                     vb::rtrim(txtGDAT_->text()).size() == 10 || !vb::trim(txtSVNR_->text()).isEmpty();
        }
    });

    db::Recordset rs;
    // Tells "no search was made" from "the search found nothing": rs is without rows in both
    // cases, but only the second may show the message in step 8.
    bool ran = false;
    p(7, [&] {
        if (!search) return;
        const QString any = settings::text(QStringLiteral("SQL_DELI1"));
        QStringList where;
        db::Params params;
        // Adds one condition and its bound value together, so the question marks and the
        // parameters stay in the same order. The value from the settings is appended as the LIKE
        // wildcard: with "%" the entry 123 is matched as "123%".
        const auto match = [&](const char* column, const QString& value) {
            where << QString::fromLatin1(column) + QStringLiteral(" LIKE ?");
            params << value + any;
        };
        // "ß" and "SS" both: she is found whichever road stored her name.
        if (!vb::trim(Text3_->text()).isEmpty())
            where << hemora::lookups::nameBegins(QStringLiteral("patstamm.name"), vb::trim(Text3_->text().toUpper()), any, params);
        if (!vb::trim(TVname_->text()).isEmpty()) match("patstamm.vorname", vb::trim(TVname_->text()));
        if (!vb::trim(number).isEmpty()) match("patstamm.pnr", vb::trim(number.toUpper()));
        if (!vb::trim(txtSVNR_->text()).isEmpty()) match("patstamm.svnr", vb::rtrim(txtSVNR_->text().toUpper()));
        if (vb::trim(txtGDAT_->text()).size() == 10) {
            where << QStringLiteral("patstamm.gdat = ?");
            params << vb::rtrim(txtGDAT_->text().toUpper());
        }
        if (!vb::trim(Text2_->text()).isEmpty()) {
            QString kis = vb::trim(Text2_->text());
            // A number of 16 characters gets four blanks in the middle: 1234567887654321 becomes
            // "12345678    87654321". That has 20 characters, so searching again with the text
            // written back to the field does not split it a second time.
            if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1 && kis.size() == 16)
                kis = kis.left(8) + QStringLiteral("    ") + kis.mid(8, 8);
            Text2_->setText(kis);
            match("patdat.kisnr", vb::trim(kis.toUpper()));
        }
        // Without the tick both the master row and the admission must be active. With it old
        // versions are listed too, and the last column shows them as "NEIN".
        if (!CheckBox1_->isChecked()) where << QStringLiteral("patstamm.aktiv = -1") << QStringLiteral("patdat.aktiv = -1");
        // The join gives a row per admission, so DISTINCT reduces it to one per master version; a
        // patient without any patdat row is not listed. Step 9 reads the columns by position, so
        // their order here must not change alone.
        rs = source.query(QStringLiteral("SELECT DISTINCT patstamm.pnr, patstamm.aktiv, patstamm.name, patstamm.vorname, "
                                         "patstamm.gdat, patstamm.bgr, patstamm.geschlecht, patstamm.svnr "
                                         "FROM patstamm INNER JOIN patdat ON patstamm.pnr = patdat.pnr") +
                              (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
                              QStringLiteral(" ORDER BY patstamm.name, patstamm.vorname"),
                          params);
        ran = true;
    });
    p(8, [&] {
        if (!ran) return;
        // The card is read from the site's own patient master and findings: for a patient listed from
        // another hospital's database it would print the local namesake's blood group.
        frbgrausweis_->setVisible(settings::integer(QStringLiteral("PRINT_BGRAUSWEIS")) == 1 && searchIsLocal());
        // So are the day-number and DiaMed labels: the same patient number is another person there.
        pbNachdruckTagetik_->setEnabled(searchIsLocal());
        // This line can only switch the button off. It is switched on by ListView1_Click, once a
        // row has been clicked.
        Command2_->setEnabled(searchIsLocal() && Command2_->isEnabled());
        if (!rs.isEOF()) return;
        patdat_->hide();
        Picture1_->hide();
        Frame3_->hide();
        Label1_->setText(QStringLiteral("Kein Patient entspricht Ihrer Anfrage!"));
        Label1_->show();
    });
    p(9, [&] {
        if (!ran || rs.isEOF()) return;
        if (searchIsLocal()) {
            Picture1_->show();
            Frame3_->setVisible(settings::integer(QStringLiteral("EIGENBLUT_ETIKETTE")) > 0);
        } else {
            Picture1_->hide();
            Frame3_->hide();
        }
        patdat_->show();
        ListView1_->clear();
        platform::DoEvents();
        ListView1_->setEnabled(true);
        const auto cell = [](const QVariant& v) { return v.isNull() ? QString() : v.toString(); };
        // The list keeps its sort column from the search before and moves a row when that column
        // is set: it is set last, so the row number holds for the others.
        const int sorted = ListView1_->sortColumn();
        for (const auto& r : rs.rows()) {
            QStringList cells;
            // Columns 2 to 7 become cells 0 to 5, and the active mark is added as cell 6. Sub-item
            // n shows cell n - 1: the name is sub-item 1, the social insurance number 6 and the
            // active mark 7, positions that daten_anzeige and ListView1_DblClick rely on.
            for (int c = 2; c < 8; ++c) cells << cell(r.value(c));
            // A null counts as not active, so such a row is treated as an old version and cannot
            // be edited.
            cells << (!r.value(1).isNull() && r.value(1).toInt() == -1 ? QStringLiteral("JA") : QStringLiteral("NEIN"));
            const int row = ListView1_->addItem(cell(r.value(0)));
            for (int sub = 1; sub <= 7; ++sub)
                if (sub != sorted) ListView1_->setSubItem(row, sub, cells.at(sub - 1));
            if (sorted >= 1) ListView1_->setSubItem(row, sorted, cells.at(sorted - 1));
        }
        ListView1_->sortBy(1);
        if (auto* tree = qobject_cast<QTreeView*>(ListView1_->view()))
            for (int c = 0; c < 8; ++c) {
                const int wanted = ListView1_->view()->sizeHintForColumn(c) + 4;
                // Columns are only widened, never narrowed, so a width the user has drawn larger
                // survives the next search.
                if (tree->columnWidth(c) < wanted) tree->setColumnWidth(c, wanted);
            }
        Label1_->hide();
    });
    // In every outcome.
    Text3_->setFocus();
    Text3_->selectAll();
    // The connection is unset if step 3 failed, hence the test.
    if (source.isSet()) source.close();
    Module2::ResetHourglass(this);
}

// Switches the edit buttons off first and on again only for a local patient while neither of the
// two calling flags is set. If a step fails in between, editing stays off.
void frmPatListnew::ListView1_Click()
{
    Proc p("[frmPatListnew] Private Sub ListView1_Click()");
    p(1, [&] {
        CPatBearbeiten_->setEnabled(false);
        pbPatedit1_->setEnabled(false);
    });
    p(2, [&] {
        if (hemora::gPatListFromKonsEin == 0 && hemora::gPatListFromAntikUnt == 0 && searchIsLocal()) {
            CPatBearbeiten_->setEnabled(true);
            pbPatedit1_->setEnabled(true);
        }
    });
    p(3, [&] {
        if (settings::integer(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN")) > 0 && searchIsLocal()) Command2_->setEnabled(true);
    });
}

void frmPatListnew::ListView1_ColumnClick(int column)
{
    Proc p("[frmPatListnew] Private Sub ListView1_ColumnClick(ByVal ColumnHeader As MSComctlLib.ColumnHeader)",
           {{"ColumnHeader", column}});
    // Always ascending, also on a second click on the same header.
    p(1, [&] { ListView1_->sortBy(column); });
}

// Shows the marked patient, sets the buttons by the user's rights and logs the view of another
// hospital's patient. If gPatListFromAntikUnt is set, the display part is skipped and only steps 8
// and 9 run.
void frmPatListnew::ListView1_DblClick()
{
    Proc p("[frmPatListnew] Private Sub ListView1_DblClick()");
    if (ListView1_->selectedRow() < 0) {
        platform::MsgBox(QStringLiteral("Sie müssen ganz links eine Zeile markieren!"), platform::vbOKOnly);
        return;
    }
    if (hemora::gPatListFromAntikUnt == 0) {
        p(3, [&] {
            Module2::SetHourglass(this);
            daten_anzeige();
            CSchliessen2_->setFocus();
        });
        const bool other = !searchIsLocal();
        const hemora::patlist::EditButtons rule =
            hemora::patlist::editButtons(hemora::gUserLevel, settings::integer(QStringLiteral("PATEDIT_EXTRALEVEL1")),
                                 settings::integer(QStringLiteral("PATEDIT_EXTRALEVEL2")), other);
        // An old version (AKTIV "NEIN") is shown, never changed, deleted or saved over the current one.
        const int marked = ListView1_->selectedRow();
        // Sub-item 7 is the active mark filled in by CSuchen_Click.
        const bool inactive = marked >= 0 && ListView1_->subItem(marked, 7) == QLatin1String("NEIN");
        p(4, [&] {
            // For a current version Keep leaves the three buttons as they are, Show shows them and
            // Hide hides them. An old version hides them under every rule, which is why Keep
            // returns early only when the row is not inactive.
            if (rule == hemora::patlist::EditButtons::Keep && !inactive) return;
            const bool show = rule == hemora::patlist::EditButtons::Show && !inactive;
            for (QPushButton* b : {CAendern_, CLoeschen_, CSpeichern_}) b->setVisible(show);
        });
        p(5, [&] {
            if (rule != hemora::patlist::EditButtons::Hide || !other) return;
            // Who looked at which patient of which hospital.
            Module2::DBExecute(QStringLiteral("INSERT INTO logland (pnr, aufnahme, khnr, werein, wannein, aktiv) "
                                              "VALUES (?, ?, ?, ?, ?, -1)"),
                               dbPatList_,
                               {ListView1_->selectedText(), sSuchKhnr_, sSuchKhnr_, hemora::gUserCode.toInt(), mod_tools::CreateWannein()});
        });
        p(7, [&] { Frame1_->hide(); });
    }
    p(8, [&] {
        if (settings::integer(QStringLiteral("MUKI")) != 1) return;
        // The patient may be the mother or the child of a pair, so the same number is bound to
        // both columns. One active row is enough to offer Command3_.
        const db::Recordset rs = dbPatList_.query(
            QStringLiteral("SELECT PNRMU, PNRKI FROM muki WHERE (PNRKI = ? OR PNRMU = ?) AND AKTIV = -1"),
            {Pnr_->text(), Pnr_->text()});
        Command3_->setVisible(!rs.isEOF());
        Command3_->setEnabled(!rs.isEOF());
    });
    p(9, [&] {
        Command1_->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

// Fills the detail view in two layers: first the marked row's own cells, then, for local patients
// only, values read from the master by patient number. The row is taken once in step 2 and used by
// the steps after it.
void frmPatListnew::daten_anzeige()
{
    Proc p("[frmPatListnew] Private Sub daten_anzeige()");
    p(1, [&] {
        // The later steps write a field only if a value is found, so without this clearing the
        // previous patient's value would remain in it.
        for (QLineEdit* e : {Text1_, Text4_, Text5_, Text6_, Text7_, Text8_, txtDWLang_}) e->clear();
        chkRHPosNeg_->setChecked(false);
    });
    int row = -1;
    p(2, [&] {
        row = ListView1_->selectedRow();
        if (row < 0) throw hemora::HemoraError(hemora::err::ObjectNotSet, hemora::err::text(hemora::err::ObjectNotSet));
    });
    p(3, [&] {
        Text5_->setText(ListView1_->subItem(row, 3));
        Text7_->setText(ListView1_->subItem(row, 4));
        // The labels are copied from the edit fields just filled, so both show the same text. The
        // sub-items are 1 name, 2 first name, 3 date of birth and 4 blood group, as CSuchen_Click
        // stored them.
        bgr_->setText(Text7_->text());
        Text4_->setText(ListView1_->subItem(row, 2));
        Pnr_->setText(ListView1_->itemText(row));
        Text6_->setText(ListView1_->subItem(row, 1));
        name1_->setText(Text6_->text());
        vorname_->setText(Text4_->text());
        gebdat_->setText(Text5_->text());
    });
    p(4, [&] {
        LblBGR_->clear();
        LblBGR_->hide();
        Command1_->hide();
    });
    p(5, [&] {
        // A row without "M" or "W" shows no sex: never the sex of the patient shown before.
        for (QRadioButton* o : Option5_) {
            // Qt does not let the checked button of an exclusive group be unchecked by code, so
            // exclusivity is lifted for the moment of clearing.
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
        const QString sex = ListView1_->subItem(row, 5);
        if (sex == QLatin1String("M")) Option5_[0]->setChecked(true);
        else if (sex == QLatin1String("W")) Option5_[1]->setChecked(true);
    });
    // The site's own master rows belong to the site's patients: a patient listed from another
    // hospital shows that hospital's social insurance number and no LIC, weak-D text or Rh mark of a
    // local namesake with the same number.
    const bool local = searchIsLocal();
    p(6, [&] {
        if (!local) {
            Text8_->setText(vb::trim(ListView1_->subItem(row, 6)));
            return;
        }
        const db::Recordset rs =
            dbPatList_.query(QStringLiteral("SELECT svnr, dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr_->text()});
        // Without an active master row, or with a null column, the fields keep the empty text from
        // step 1.
        if (rs.isEOF()) return;
        if (!rs.isNull(QStringLiteral("svnr"))) Text8_->setText(vb::trim(rs.text(QStringLiteral("svnr"))));
        if (!rs.isNull(QStringLiteral("dvnr1"))) Text1_->setText(vb::trim(rs.text(QStringLiteral("dvnr1"))));
    });
    p(7, [&] {
        if (!local || settings::integer(QStringLiteral("DWLANG")) != 1) return;
        const QString dw = HMLOCREP_1::GetDWLang(Pnr_->text(), dbPatList_);
        if (!vb::rtrim(dw).isEmpty()) txtDWLang_->setText(vb::rtrim(dw));
    });
    p(8, [&] {
        if (!local || settings::integer(QStringLiteral("RHPOSNEG")) != 1) return;
        QString mark = HMLOCREP_1::GetRHPosNeg(Pnr_->text(), dbPatList_);
        // Both "1" and "-1" stand for a set mark and are brought to one form before the
        // comparison; any other text, an empty one included, unticks the box.
        if (mark == QLatin1String("1")) mark = QStringLiteral("-1");
        chkRhPOsNegInfo_->setChecked(mark == QLatin1String("-1"));
    });
    p(9, [&] {
        Picture11_->show();
        Frame1_->hide();
    });
    // What the save compares with: the values as they stand on the screen now.
    shownMaster_.reset();
    // For another hospital's patient nothing is captured, so shownMaster_ stays empty after the
    // reset above.
    if (local) captureShownMaster();
    p(10, [&] {
        // The entry controls for a new group start empty for each patient. The click handler is
        // called by hand once both choices are cleared, so it works on the empty state.
        LblBGR_->clear();
        vlxBlutgruppePlus1_->clear();
        vlxRhplus1_->clear();
        vlxBlutgruppePlus1_Click();
    });
}
