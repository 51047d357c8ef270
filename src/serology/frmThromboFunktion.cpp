// frmThromboFunktion: the window and its three faces, the work list, the entry face with its
// graded boxes and date check, the commit with its print, the withdrawal, the old-findings search
// (the heparin screen's) and the duplicate print.
#include "serology/frmThromboFunktion.h"

#include "controls/ListView.h"
#include "controls/TypedDate.h"
#include "controls/FocusLeave.h"
#include "core/MainMenu.h"
#include "core/Clock.h"
#include "core/FormZuatzTexte.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_advListView.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_findings.h"
#include "serology/ReactionEntry.h"
#include "serology/frmHepaFunktion.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <optional>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;
using hemora::vb::trim;
namespace hs = serology::haemostasis;

namespace serology::haemostasis {
QString grade(double value, double lower, double upper)
{
    if (lower <= value && value <= upper) return QStringLiteral("N");
    return value < lower ? QStringLiteral("-") : QStringLiteral("+");
}
}  // namespace serology::haemostasis

// The Risto-Test has one lower bound, 896, for "N" and "-" alike.
const frmThromboFunktion::Test frmThromboFunktion::kTests[5] = {
    {"TRAP-Test", 941, 1563}, {"Aspl-Test", 945, 1361}, {"ADP HS-Test", 311, 1071}, {"Col-Test", 449, 1166}, {"Risto-Test", 896, 2013}};

namespace {

// The values are German numbers whatever the workstation's locale: "20,5", and "20.5" as the
// same number; no group separators. Nothing for any other text.
std::optional<double> typedNumber(const QString& typed)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+(?:[.,][0-9]+)?$"));
    QString t = trim(typed);
    if (!form.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok) return std::nullopt;
    return v;
}

QString shownNumber(double v)
{
    QLocale l(QLocale::German);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', QLocale::FloatingPointShortest);
}

using serology::namedLabel;

QLineEdit* edit(QWidget* parent, const QString& name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

const char* const kLostFocus[5] = {"[frmThromboFunktion] Private Sub text3_lostfocus()", "[frmThromboFunktion] Private Sub Text4_LostFocus()",
                                   "[frmThromboFunktion] Private Sub Text5_LostFocus()", "[frmThromboFunktion] Private Sub Text6_LostFocus()",
                                   "[frmThromboFunktion] Private Sub Text7_LostFocus()"};

}  // namespace

frmThromboFunktion::frmThromboFunktion(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmThromboFunktion"));
    setWindowTitle(QStringLiteral("Thrombozyten Funktionsuntersuchung"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setFixedSize(775, 560);
    auto* outer = new QVBoxLayout(this);

    // ---- list face, the old-findings face behind its grid and buttons
    hs::buildListFaces(this, outer, *this, QStringLiteral("Label27"), QStringLiteral("Label25"));

    // ---- entry face
    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* entry = new QVBoxLayout(Frame1);
    entry->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGridLayout;
    serology::FaceControl<QLabel>* values[] = {&Label1, &Label4, &Label2, &Label3, &Label5, &Label6, &Label7};
    const char* valueNames[] = {"Label1", "Label4", "Label2", "Label3", "Label5", "Label6", "Label7"};
    for (int i = 0; i < 7; ++i) *values[i] = namedLabel(Frame1, QString::fromLatin1(valueNames[i]), QString(), true);
    for (QLabel* big : std::initializer_list<QLabel*>{Label2, Label3}) {
        QFont f = big->font();
        f.setPointSize(12);
        f.setItalic(true);
        big->setFont(f);
    }
    header->addWidget(namedLabel(Frame1, QStringLiteral("LPNR"), QStringLiteral("PNr.:")), 0, 0);
    header->addWidget(Label1, 0, 1);
    header->addWidget(namedLabel(Frame1, QStringLiteral("LAufnahme"), QStringLiteral("Aufnahme:")), 0, 2);
    header->addWidget(Label4, 0, 3);
    header->addWidget(Label2, 1, 0, 1, 2);
    header->addWidget(Label3, 1, 2, 1, 4);
    header->addWidget(namedLabel(Frame1, QStringLiteral("LGebDat"), QStringLiteral("Geb.Dat.:")), 2, 0);
    header->addWidget(Label5, 2, 1);
    header->addWidget(namedLabel(Frame1, QStringLiteral("LGeschlecht"), QStringLiteral("Geschlecht:")), 2, 2);
    header->addWidget(Label6, 2, 3);
    header->addWidget(namedLabel(Frame1, QStringLiteral("LBgr"), QStringLiteral("Blutgruppe:")), 2, 4);
    header->addWidget(Label7, 2, 5);
    header->setColumnStretch(5, 1);
    entry->addLayout(header);

    FAKErgebnis = new QGroupBox(QStringLiteral("Ergebnis"), Frame1);
    FAKErgebnis->setObjectName(QStringLiteral("FAKErgebnis"));
    auto* rows = new QGridLayout(FAKErgebnis);
    rows->setVerticalSpacing(2);
    // The value boxes take at most 50 characters, the width of their columns.
    Txt_Thromboanzahl = edit(FAKErgebnis, QStringLiteral("Txt_Thromboanzahl"), 50);
    rows->addWidget(namedLabel(FAKErgebnis, QStringLiteral("Label_TCA"), QStringLiteral("Thrombozytenzahl:")), 0, 0);
    rows->addWidget(Txt_Thromboanzahl, 0, 1);
    rows->addWidget(namedLabel(FAKErgebnis, QStringLiteral("Label_TCA_unit"), QStringLiteral("10^3/ul")), 0, 2);
    for (int i = 0; i < 6; ++i) {
        const bool cofactor = i == 5;
        QLabel* caption = namedLabel(FAKErgebnis, QStringLiteral("Label_Test%1").arg(i),
                                     cofactor ? QStringLiteral("Ristocetin-Co-Faktor:") : QString::fromLatin1(kTests[i].caption));
        value[i] = edit(FAKErgebnis, QStringLiteral("Text%1").arg(3 + i), 50);
        QLabel* unit = namedLabel(FAKErgebnis, QStringLiteral("Label_Unit%1").arg(i),
                                  cofactor ? QStringLiteral("%     Befund:") : QStringLiteral("AU*min     Befund:"));
        gradeBox[i] = edit(FAKErgebnis, QStringLiteral("Text%1").arg(10 + i));
        gradeBox[i]->setEnabled(false);
        // Disabled takes no input, but the grade stays readable.
        gradeBox[i]->setStyleSheet(QStringLiteral("QLineEdit:disabled { color: black; }"));
        gradeBox[i]->setMaximumWidth(60);
        rows->addWidget(caption, 1 + i, 0);
        rows->addWidget(value[i], 1 + i, 1);
        rows->addWidget(unit, 1 + i, 2);
        rows->addWidget(gradeBox[i], 1 + i, 3);
        // The range the grade is read against, beside it.
        if (!cofactor)
            rows->addWidget(namedLabel(FAKErgebnis, QStringLiteral("Label_Range%1").arg(i),
                                       QStringLiteral("Normbereich %1 - %2").arg(kTests[i].lower).arg(kTests[i].upper)),
                            1 + i, 4);
        if (cofactor) {
            for (QWidget* w : std::initializer_list<QWidget*>{caption, value[i], unit, gradeBox[i]}) {
                w->setVisible(false);
                w->setEnabled(false);
            }
        } else {
            value[i]->installEventFilter(this);
        }
    }
    Text9 = edit(FAKErgebnis, QStringLiteral("Text9"));
    QLabel* hipa = namedLabel(FAKErgebnis, QStringLiteral("Label_Hipa"), QStringLiteral("Hipa-Test:"));
    for (QWidget* w : std::initializer_list<QWidget*>{Text9, hipa}) {
        w->setVisible(false);
        w->setEnabled(false);
    }
    rows->addWidget(hipa, 7, 0);
    rows->addWidget(Text9, 7, 1);
    Text17 = edit(FAKErgebnis, QStringLiteral("Text17"));
    rows->addWidget(namedLabel(FAKErgebnis, QStringLiteral("Label_Datum"), QStringLiteral("Analysedatum")), 8, 0);
    rows->addWidget(Text17, 8, 1);
    rows->setColumnStretch(4, 1);
    entry->addWidget(FAKErgebnis);
    Txt_Thromboanzahl->installEventFilter(this);
    Text17->installEventFilter(this);

    auto* remarks = new QGridLayout;
    Text1 = new QPlainTextEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setTabChangesFocus(true);
    Text1->setMinimumHeight(48);
    Text2 = edit(Frame1, QStringLiteral("Text2"));
    remarks->addWidget(namedLabel(Frame1, QStringLiteral("Label_Befund"), QStringLiteral("Befund / Zusammenfassung:")), 0, 0, Qt::AlignTop);
    remarks->addWidget(Text1, 0, 1);
    remarks->addWidget(namedLabel(Frame1, QStringLiteral("Label_Intern"), QStringLiteral("Interne Anmerkungen:")), 1, 0);
    remarks->addWidget(Text2, 1, 1);
    // The summary box takes the room the rows leave.
    entry->addLayout(remarks, 1);
    auto* entryButtons = new QHBoxLayout;
    CAbbrechen = serology::namedButton(Frame1, "CAbbrechen", QStringLiteral("Ab&brechen / Storno"));
    CWeiter = serology::namedButton(Frame1, "CWeiter", QStringLiteral("&Weiter"));
    hs::green(CWeiter, 1.4);
    entryButtons->addWidget(CAbbrechen);
    entryButtons->addStretch(1);
    entryButtons->addWidget(CWeiter);
    entry->addLayout(entryButtons);
    outer->addWidget(Frame1);
    Frame1->setVisible(false);

    hs::connectListFaces(this);
    serology::attachStandardTexts(Text1->viewport(), FormZuatzTexte::Member::Antibody, QStringLiteral("frmthrombofunktion.Text1.text"));
}

frmThromboFunktion::~frmThromboFunktion() = default;

QString frmThromboFunktion::today() const { return clock::now().date().toString(QStringLiteral("dd.MM.yyyy")); }

bool frmThromboFunktion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
        if (watched == Txt_Thromboanzahl) Txt_Thromboanzahl_LostFocus();
        else if (watched == Text17) Text17_LostFocus();
        else if (watched == Text16 || watched == TVname) {
            auto* e = static_cast<QLineEdit*>(watched);
            Proc p(watched == Text16 ? "[frmThromboFunktion] Private Sub Text16_LostFocus()" : "[frmThromboFunktion] Private Sub TVname_LostFocus()");
            p(1, [&] { e->setText(trim(lookups::ucase(e->text()))); });
        } else {
            for (int i = 0; i < 5; ++i)
                if (watched == value[i]) gradedLostFocus(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- list face -------------------------------------------------------------------------------

void frmThromboFunktion::Form_Load()
{
    Proc p("[frmThromboFunktion] Private Sub Form_Load()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { hs::dockSubWindow(this); });
    // The configured database only: no account of the program's own.
    p(3, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] { hs::prepareOldFindingsList(this, *this); });
    p(5, [&] { ssdbgrid_fill(db); });
    p(6, [&] { Text17->setText(today()); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

void frmThromboFunktion::ssdbgrid_fill(db::Database& db1)
{
    Proc p("[frmThromboFunktion] Public Sub ssdbgrid_fill(db1 As Database)", {{"db1", objParam}});
    hs::fillWorkList(p, db1, QStringLiteral("thr_befun"), *SSDBGrid1);
}

void frmThromboFunktion::ssdbgrid1_Click()
{
    Proc p("[frmThromboFunktion] Private Sub ssdbgrid1_Click()");
    p(1, [&] {
        if (SSDBGrid1->rowCount() == 0) Command4->setEnabled(false);
    });
}

void frmThromboFunktion::ssdbgrid1_dblclick()
{
    Proc p("[frmThromboFunktion] Private Sub ssdbgrid1_dblclick()");
    hs::openSelectedRequest(p, db, QStringLiteral("thr_befun"), *this);
    // Every request starts from empty boxes and held state.
    p(7, [&] {
        for (int i = 0; i < 6; ++i) {
            heldValue[i] = 0;
            heldGrade[i].clear();
            value[i]->clear();
            gradeBox[i]->clear();
        }
        heldCount.clear();
        Txt_Thromboanzahl->clear();
        Text9->clear();
        Text1->clear();
        Text2->clear();
    });
}

void frmThromboFunktion::Command2_Click()
{
    Proc p("[frmThromboFunktion] Private Sub Command2_Click()");
    p(1, [&] { ssdbgrid1_dblclick(); });
}

void frmThromboFunktion::Command4_Click()
{
    Proc p("[frmThromboFunktion] Private Sub Command4_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { hs::withdrawMarkedRequests(db, QStringLiteral("thr_befun"), *SSDBGrid1); });
    p(3, [&] { ssdbgrid_fill(db); });
    p(4, [&] { Module2::ResetHourglass(this); });
}

// ---- entry face ------------------------------------------------------------------------------

void frmThromboFunktion::Txt_Thromboanzahl_LostFocus()
{
    Proc p("[frmThromboFunktion] Private Sub Txt_Thromboanzahl_LostFocus()");
    p(1, [&] { heldCount = Txt_Thromboanzahl->text(); });
}

void frmThromboFunktion::gradedLostFocus(int test)
{
    Proc p(kLostFocus[test]);
    const Test& t = kTests[test];
    QLineEdit* box = value[test];
    const bool typed = !trim(box->text()).isEmpty();
    p(1, [&] { heldGrade[test].clear(); });
    bool number = true;
    p(2, [&] {
        if (!typed) return;
        const std::optional<double> v = typedNumber(box->text());
        number = v.has_value();
        // No number: said in a message, the box emptied, so no grade stands for it.
        heldValue[test] = v.value_or(0);
        if (!number)
            platform::MsgBox(QStringLiteral("\"") + trim(box->text()) + QStringLiteral("\" ist keine Zahl! Bitte geben Sie den Wert als Zahl ein, z. B. 20,5."),
                             platform::vbExclamation);
    });
    p(3, [&] {
        if (typed && number) heldGrade[test] = hs::grade(heldValue[test], t.lower, t.upper);
    });
    p(4, [&] { gradeBox[test]->setText(heldGrade[test]); });
    p(5, [&] { box->setText(shownNumber(heldValue[test])); });
    // A value of 0 counts as no value: both boxes and the held grade empty.
    p(6, [&] {
        if (box->text() != QLatin1String("0")) return;
        box->clear();
        gradeBox[test]->clear();
        heldGrade[test].clear();
    });
}

void frmThromboFunktion::Text17_LostFocus()
{
    Proc p("[frmThromboFunktion] Private Sub Text17_LostFocus()");
    QString normalised;
    bool stop = false;
    p(1, [&] { stop = trim(Text17->text()).isEmpty(); });
    if (stop) return;
    // A text that is no date is said and emptied, never kept for the commit.
    p.guard(2, [&] { stop = !acceptTypedDate(Text17, normalised); });
    if (stop || p.left()) return;
    p.guard(3, [&] {
        short err = 0;
        Module8::datum_check(normalised, err);
        stop = err != 0 || trim(normalised).isEmpty();
    });
    if (stop || p.left()) return;
    p(4, [&] {
        const auto key = [](const QString& d) { return d.right(4) + d.mid(3, 2) + d.left(2); };
        const QDateTime now = clock::now();
        const QString earliest = now.addDays(-365).date().toString(QStringLiteral("dd.MM.yyyy"));
        if (key(normalised) > key(today()) || key(normalised) < key(earliest)) {
            platform::MsgBox(QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum und größer als Datum - 365 sein!"),
                             platform::vbExclamation);
            Text17->clear();
        } else {
            Text17->setText(normalised);
        }
    });
}

void frmThromboFunktion::CWeiter_Click()
{
    Proc p("[frmThromboFunktion] Private Sub CWeiter_Click()");
    const QString pnr = trim(Label1->text());
    const QString aufnahme = trim(Label4->text());
    const auto text = [](const QString& t) { return QVariant(trim(t).isNull() ? QStringLiteral("") : trim(t)); };
    const QString datum = trim(Text17->text()).left(10);
    // The analysis date is a date, or nothing is stored.
    {
        QString typed = Text17->text(), out;
        short err = 0;
        const QString refusal = Module8::f_Datum_Check(typed, out, err);
        if (err != 0 || out.isEmpty()) {
            platform::MsgBox(refusal, platform::vbExclamation);
            Text17->clear();
            return;
        }
    }
    // Only the admission's open requests take the values: a stored finding keeps them, and a request
    // withdrawn or stored elsewhere meanwhile is never printed as stored.
    p.guard(2, [&] {
        db::Params values{text(Text1->toPlainText()), text(heldCount)};
        for (int i = 0; i < 6; ++i) values << text(value[i]->text()) << text(heldGrade[i]);
        values << text(datum) << Module5::frame::userCode() << Module5::frame::stamp() << pnr << aufnahme;
        const int stored = db.execute(
            QStringLiteral("UPDATE thr_befun SET s_ANMERKUNG = ?, s_TCA = ?, d_ADP = ?, b_ADP = ?, d_Kollagen = ?, b_Kollagen = ?, "
                           "d_Epinephrin = ?, b_Epinephrin = ?, d_Ristocetin12 = ?, b_Ristocetin12 = ?, d_Ristocetin06 = ?, "
                           "b_Ristocetin06 = ?, d_Ristocetin_Co_F = ?, b_Ristocetin_Co_F = ?, ANALYSEDATUM = ?, s_Hipa_Test = 'NEU', "
                           "werein = ?, wannein = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND werein IS NULL"),
            values);
        if (stored == 0)
            throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord) + QStringLiteral(": keine offene Thrombo-Anforderung für ") +
                                                        pnr + QLatin1Char('/') + aufnahme);
    });
    if (p.left()) {
        ssdbgrid_fill(db);
        CAbbrechen_Click();
        Module2::ResetHourglass(this);
        return;
    }
    // Said once stored, before the print adds its own note.
    menus::say(windowTitle() + QStringLiteral(": Befund gespeichert für Patient ") + pnr + QStringLiteral(", Aufnahme ") + aufnahme);
    p(3, [&] { hs::fileInternalRemark(Text2, pnr, aufnahme, db); });
    p(4, [&] { ssdbgrid_fill(db); });
    QString station;
    p(5, [&] { station = hs::station(pnr, aufnahme, db); });
    p.release(6, [&](const hemora::Released& r) { HMLOCREP_1::thrombo_dru(r, pnr, aufnahme, station, datum, QStringLiteral("NEU"), 0, db); });
    p(7, [&] { CAbbrechen_Click(); });
    p(8, [&] { Module2::ResetHourglass(this); });
}

void frmThromboFunktion::CAbbrechen_Click()
{
    Proc p("[frmThromboFunktion] Private Sub CAbbrechen_Click()");
    p(1, [&] { hs::showListFace(*this); });
    p(2, [&] {
        Text1->clear();
        Text2->clear();
    });
    p(3, [&] { Text17->setText(today()); });
}

// ---- old findings --------------------------------------------------------------------------

void frmThromboFunktion::Command1_Click()
{
    Proc p("[frmThromboFunktion] Private Sub Command1_Click()");
    p(1, [&] { hs::showOldFindings(*this); });
}

void frmThromboFunktion::Command3_Click()
{
    Proc p("[frmThromboFunktion] Private Sub Command3_Click()");
    p(1, [&] {
        Frame3->setVisible(false);
        Frame2->setVisible(true);
        Frame2->raise();
    });
}

void frmThromboFunktion::CSuchen_Click()
{
    Proc p("[frmThromboFunktion] Private Sub CSuchen_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    hs::searchOldFindingsInto(p, 2, db, QStringLiteral("thr_befun"), Text16, TVname, *ListView1);
    p(8, [&] { Module2::ResetHourglass(this); });
}

void frmThromboFunktion::CBefDrucken_Click()
{
    Proc p("[frmThromboFunktion] Private Sub CBefDrucken_Click()");
    // Without a selected hit there is nothing to print.
    if (ListView1->selectedRow() < 0) return;
    QStringList v;
    p.guard(1, [&] {
        for (int sub = 0; sub <= 6; ++sub) v << trim(ListView1->selectedText(sub));
    });
    db::Recordset rs;
    p.guard(2, [&] {
        rs = db.query(QStringLiteral("SELECT s_Hipa_Test, ANALYSEDATUM FROM thr_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                      {v.at(0), v.at(1)});
    });
    if (p.left()) return;
    if (rs.isEOF()) {
        p(3, [&] {
            platform::MsgBox(QStringLiteral("Keinen Thrombo-Befund für ") + v.at(2) + QLatin1Char(' ') + v.at(3) + QStringLiteral(" und Aufnahme ") +
                             v.at(1) + QStringLiteral(" gefunden!"));
        });
        return;
    }
    QString variant, datum;
    p(4, [&] {
        if (!rs.isNull(QStringLiteral("s_Hipa_Test")) && trim(rs.text(QStringLiteral("s_Hipa_Test"))).toUpper() == QLatin1String("NEU"))
            variant = QStringLiteral("NEU");
        if (!rs.isNull(QStringLiteral("ANALYSEDATUM")) && trim(rs.text(QStringLiteral("ANALYSEDATUM"))).size() == 10)
            datum = trim(rs.text(QStringLiteral("ANALYSEDATUM")));
    });
    QString station;
    p(5, [&] { station = hs::station(v.at(0), v.at(1), db); });
    p.release(6, [&](const hemora::Released& r) { HMLOCREP_1::thrombo_dru(r, v.at(0), v.at(1), station, datum, variant, -1, db); });
}

// ---- closing -----------------------------------------------------------------------------------

void frmThromboFunktion::closeEvent(QCloseEvent* event)
{
    if (!closing_) {
        closing_ = true;
        Proc p("[frmThromboFunktion] Private Sub Form_Unload(Cancel As Integer)");
        p(1, [&] {
            if (db.isSet() && db.isOpen()) db.close();
        });
    }
    QWidget::closeEvent(event);
}
