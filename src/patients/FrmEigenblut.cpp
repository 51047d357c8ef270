/*
 * Takes in an autologous blood donation for one patient and admission, checks it, stores it and
 * has its labels printed. setHeader brings the patient and starts Form_Activate, which opens the
 * database, loads the requested analyses into the grid and sets up the fields; moving the scroll
 * bar replaces them with an earlier admission's donation. CWeiter_Click then runs the input check,
 * has the admission screen store the admission, and either writes a new donation in one unit of
 * work and closes, or writes changes to an earlier one and stays open. changeMode_ selects between
 * those two paths, storing_ holds off re-entry, closing and re-activation meanwhile, and shown_
 * keeps what was read of an earlier donation. Closing without a stored new donation deletes the
 * analysis rows that were waiting for results.
 */
#include "patients/FrmEigenblut.h"

#include <QDate>

#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "data/UnitGate.h"
#include "patients/AdmissionGlobals.h"
#include "patients/FrmAdress.h"
#include "platform/Platform.h"
#include "reports/FindingHead.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace hemora {

namespace {

// The probenr under which this screen's analysis rows stand. fill_anaerg reads by it,
// Update_Anaerg writes by it and Form_Unload deletes by it, so the three have to keep using the
// same value.
const QString kProbe = QStringLiteral("P10001");
// These texts serve both as column headings and as the keys with which cell() is asked for a
// value, so a column must be named through its constant.
const QString kNr = QStringLiteral("Analysen Nr.:");
const QString kBeschreibung = QStringLiteral("Beschreibung");
const QString kErgebnis = QStringLiteral("Ergebnis");
const QString kEinheit = QStringLiteral("Einheit");
const QString kMuss = QStringLiteral("MUSS");

// The number value of a text as the system reads typed numbers: leading blanks, a sign, digits and
// one decimal point; what follows is ignored; no number gives 0.
double numberValue(const QString& s)
{
    // "12.5x" gives 12.5 and "-3" gives -3, while "12,5" gives 12, because a comma ends the number
    // just as a letter does.
    QString t = vb::ltrim(s);
    int i = 0;
    QString n;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) n += t[i++];
    bool point = false;
    for (; i < t.size(); ++i) {
        // isDigit also accepts the digits of other scripts; the bound at 128 lets through 0 to 9
        // alone.
        if (t[i].isDigit() && t[i].unicode() < 128) n += t[i];
        else if (t[i] == QLatin1Char('.') && !point) {
            point = true;
            n += t[i];
        } else break;
    }
    bool ok = false;
    const double v = n.toDouble(&ok);
    return ok ? v : 0.0;
}

// The integer of a number value, raising the overflow a 16-bit column would.
short intValue(const QString& s)
{
    // Rounding comes before the range test. In the default rounding mode halves go to the even
    // neighbour, so "2.5" gives 2 and "3.5" gives 4; "32767.4" still fits, while "32767.5" rounds
    // to 32768 and throws.
    const double v = std::nearbyint(numberValue(s));
    if (v > 32767 || v < -32768) throw HemoraError(err::Overflow);
    return static_cast<short>(v);
}

// A whole number of digits only (after trimming), or -1.
long long wholeNumber(const QString& s)
{
    const QString t = vb::trim(s);
    // Eighteen digits always fit into 64 bits, so the conversion below cannot overflow. Since
    // signs are refused, -1 cannot be mistaken for a number that was read.
    if (t.isEmpty() || t.size() > 18) return -1;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    return t.toLongLong();
}

// "dd.mm.yyyy" becomes "yyyy.mm.dd"; any other text stays.
QString storageDate(const QString& d)
{
    // "05.03.2024" becomes "2024.03.05", a form that sorts by date when compared as text. A text
    // already in that form has a digit in third place and passes through unchanged.
    if (d.size() > 2 && d[2] == QLatin1Char('.')) return d.right(4) + QLatin1Char('.') + d.mid(3, 2) + QLatin1Char('.') + d.left(2);
    return d;
}

}  // namespace

// Holds the one set of print callbacks for the whole program, created at the first call. It is
// handed out by reference so that callbacks assigned to it are the ones CWeiter_Click finds later;
// that method tests each for being set before calling it.
EigenblutPrints& eigenblutPrints()
{
    static EigenblutPrints prints;
    return prints;
}

// Assigns a fresh set through the reference, so code that still holds a reference to the set sees
// the reset too.
void resetEigenblutPrints() { eigenblutPrints() = {}; }

// Collects what a label needs from stored rows, not from the screen's fields: the head from the
// patient master or else the queued admission row, number and date from eigspend. The two found
// flags are set independently, so a caller has to test both before using the texts.
DonationLabelFacts readDonationLabelFacts(const QString& pnr, const QString& knr, db::Database& db)
{
    DonationLabelFacts f;
    const HMLOCREP_1::finding::StoredPatient who = HMLOCREP_1::finding::readStoredPatient(pnr, db);
    f.patientFound = who.found;
    f.name = who.name;
    f.vorname = who.vorname;
    f.gebdat = who.gebDat;
    f.bgr = who.bgr;
    const auto text = [](const QVariant& v) { return v.isNull() ? QString() : vb::trim(v.toString()); };
    if (!f.patientFound) {
        // A new donor whose master waits for her group determination: the admission's queued row
        // of her, stored with the admission.
        db.forEachRow(QStringLiteral("SELECT Name, Vorname, Gebdat, Bgr FROM patein WHERE pnr = ? AND aktiv = -1 ORDER BY lfdnr"),
                      {vb::trim(pnr)}, [&](const QVariantList& row) {
                          // The callback runs for each queued row and overwrites the one before,
                          // so with several rows the one with the highest lfdnr is what remains.
                          f.patientFound = true;
                          f.name = text(row.at(0));
                          f.vorname = text(row.at(1));
                          const QString g = text(row.at(2));
                          // "1960.04.27" has its point at index 4 and becomes "27.04.1960";
                          // anything after the tenth character is dropped. A text that is shorter
                          // or built differently is taken as it stands.
                          f.gebdat = g.size() >= 10 && g.at(4) == QLatin1Char('.') ? g.mid(8, 2) + QLatin1Char('.') + g.mid(5, 2) + QLatin1Char('.') + g.left(4) : g;
                          f.bgr = text(row.at(3));
                      });
    }
    // Without a unit number all active donations of the patient are read in ascending order, and
    // the last row visited, the latest one, wins. That order relies on abnahmed being stored as
    // year, month, day. With a number, TRIM on the column makes stored padding irrelevant.
    const QString sql = vb::trim(knr).isEmpty()
                            ? QStringLiteral("SELECT knr, abnahmed FROM eigspend WHERE pnr = ? AND aktiv = -1 ORDER BY abnahmed, aufnahme")
                            : QStringLiteral("SELECT knr, abnahmed FROM eigspend WHERE pnr = ? AND TRIM(knr) = ? AND aktiv = -1");
    const QVariantList params = vb::trim(knr).isEmpty() ? QVariantList{vb::trim(pnr)} : QVariantList{vb::trim(pnr), vb::trim(knr)};
    db.forEachRow(sql, params, [&](const QVariantList& row) {
        f.donationFound = true;
        f.knr = text(row.at(0));
        f.abnahmed = text(row.at(1));
    });
    return f;
}

// Proposes one more than the highest active unit number that consists of digits only. With "998",
// "1007" and "A12" stored it returns "1008" and puts "1007" into highest. The start value first is
// used only when no such number exists, and highest is then an empty text. Nothing is reserved
// here, so the number has to be checked again when the donation is stored.
QString nextUnitNumber(db::Database& db, long first, QString* highest)
{
    long long best = -1;
    QString bestText;
    db.forEachRow(QStringLiteral("SELECT knr FROM eigspend WHERE aktiv = -1"), {}, [&](const QVariantList& row) {
        if (row.at(0).isNull()) return;
        const long long n = wholeNumber(row.at(0).toString());
        // wholeNumber answers -1 for a number with letters, which cannot exceed the initial -1, so
        // such rows drop out here. Among equal values the first text read is kept.
        if (n > best) {
            best = n;
            bestText = vb::trim(row.at(0).toString());
        }
    });
    if (highest) *highest = bestText;
    return best < 0 ? QString::number(first) : QString::number(best + 1);
}

// Builds the fields and wires them up, but opens no database and knows no patient yet; both wait
// for setHeader. buildLayout has to run before the connections, which use the widgets it creates.
FrmEigenblut::FrmEigenblut(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Eigenbut-Abnahme"));
    // Standing alone (no main window): a fixed dialog border; inside the main window the child
    // window's border is set when it is shown.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The bold font must be set before buildLayout, which copies font() to derive the larger one
    // for the two name labels.
    QFont f = font();
    f.setBold(true);
    setFont(f);
    buildLayout();
    // toggled also fires when code ticks or unticks the box, so the incident field appears and
    // disappears when Aufnahme_change shows an earlier donation too.
    connect(Check1_, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(CWeiter_, &QPushButton::clicked, this, [this] { CWeiter_Click(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The change comes when the user lets go of the slider or steps, and when code sets the value.
    HScroll1_->setTracking(false);
    connect(HScroll1_, &QScrollBar::valueChanged, this,
            [this] { guarded("FrmEigenblut", "HScroll1_Change", [this] { HScroll1_Change(); }); });
    // Leaving one of these four fields triggers a check or a clean-up in eventFilter. A further
    // field with such a handler needs an entry both here and there.
    for (QLineEdit* e : {TKNR_, TDatum_, TMenge_, TGeschw_}) e->installEventFilter(this);
}

FrmEigenblut::~FrmEigenblut() = default;

void FrmEigenblut::buildLayout()
{
    auto* top = new QVBoxLayout(this);
    // Holds the window at the size its layout asks for, so it adapts by itself when Form_Activate
    // or the incident box shows or hides fields.
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* pic = new QWidget(this);
    pic->setObjectName(QStringLiteral("PicPatN2"));
    // A child widget does not paint its own background by default; without this the palette colour
    // set below would not show.
    pic->setAutoFillBackground(true);
    QPalette pal = pic->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
    pic->setPalette(pal);
    auto* head = new QGridLayout(pic);
    const auto label = [](const char* name, QWidget* owner) {
        auto* l = new QLabel(owner);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    LName2_ = label("LName2", pic);
    LVorname2_ = label("LVorname2", pic);
    QFont big = font();
    big.setPointSizeF(12);
    LName2_->setFont(big);
    LVorname2_->setFont(big);
    LGebDat2_ = label("LGebDat2", pic);
    LGeschl2_ = label("LGeschl2", pic);
    LBgr2_ = label("LBgr2", pic);
    LPnr2_ = label("LPnr2", pic);
    LAufnahme_ = label("LAufnahme", pic);
    LKisNr2_ = label("LKisNr2", pic);
    head->addWidget(LName2_, 0, 0, 1, 2);
    head->addWidget(LVorname2_, 0, 2, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("Geburtsdatum:"), pic), 1, 0);
    head->addWidget(LGebDat2_, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("Geschlecht:"), pic), 1, 2);
    head->addWidget(LGeschl2_, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("Blutgruppe:"), pic), 2, 0);
    head->addWidget(LBgr2_, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("Pat.Nr.:"), pic), 2, 2);
    head->addWidget(LPnr2_, 2, 3);
    head->addWidget(new QLabel(QStringLiteral("Aufnahme Nr.:"), pic), 3, 0);
    head->addWidget(LAufnahme_, 3, 1);
    head->addWidget(LKisNr2_, 3, 2);
    top->addWidget(pic);

    auto* frame = new QGroupBox(QStringLiteral("Abnahmedaten"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame);
    const auto field = [frame](const char* name, int maxLength) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        // The limit holds for setText as well as for typing. For the three-character amounts it
        // keeps a plain number at 999 or below, well inside the range of intValue.
        e->setMaxLength(maxLength);
        return e;
    };
    TKNR_ = field("TKNR", 20);
    TDatum_ = field("TDatum", 10);
    TZeit_ = field("TZeit", 5);
    TMenge_ = field("TMenge", 3);
    TGeschw_ = field("TGeschw", 3);
    TAbnPers_ = field("TAbnPers", 25);
    Text1_ = field("Text1", 3);
    Text2_ = field("Text2", 3);
    TAbnZw_ = field("TAbnZw", 80);
    TAbnZw_->setMinimumWidth(420);
    Label1_ = label("Label1", frame);
    Label1_->setText(QStringLiteral("Geschwindigkeit (ml/h)"));
    Label13_ = label("Label13", frame);
    Label13_->setText(QStringLiteral("Menge ERY (ml)"));
    Label14_ = label("Label14", frame);
    Label14_->setText(QStringLiteral("Menge PLASMA (ml)"));
    const auto caption = [frame](const QString& t, QLineEdit* buddy) {
        auto* l = new QLabel(t, frame);
        l->setBuddy(buddy);
        return l;
    };
    g->addWidget(caption(QStringLiteral("Konserve Nummer"), TKNR_), 0, 0);
    g->addWidget(TKNR_, 1, 0);
    g->addWidget(caption(QStringLiteral("Datum"), TDatum_), 0, 1);
    g->addWidget(TDatum_, 1, 1);
    g->addWidget(caption(QStringLiteral("Uhrzeit"), TZeit_), 0, 2);
    g->addWidget(TZeit_, 1, 2);
    g->addWidget(caption(QStringLiteral("Abnahmemenge (ml)"), TMenge_), 2, 0);
    g->addWidget(TMenge_, 3, 0);
    g->addWidget(Label1_, 2, 1);
    Label1_->setBuddy(TGeschw_);
    g->addWidget(TGeschw_, 3, 1);
    g->addWidget(caption(QStringLiteral("Abnehmende Person"), TAbnPers_), 2, 2);
    g->addWidget(TAbnPers_, 3, 2);
    g->addWidget(Label13_, 4, 0);
    g->addWidget(Text1_, 5, 0);
    g->addWidget(Label14_, 4, 1);
    g->addWidget(Text2_, 5, 1);
    Check1_ = new QCheckBox(QStringLiteral("Abnahmezwischenfall"), frame);
    Check1_->setObjectName(QStringLiteral("Check1"));
    g->addWidget(Check1_, 6, 0);
    g->addWidget(TAbnZw_, 7, 0, 1, 3);
    TAbnZw_->hide();
    top->addWidget(frame);

    auto* adm = new QHBoxLayout;
    HScroll1_ = new QScrollBar(Qt::Horizontal, this);
    HScroll1_->setObjectName(QStringLiteral("HScroll1"));
    // Starts disabled, and HScroll1_Change ignores a disabled scroll bar. Form_Activate can
    // therefore set range and value on the first opening without loading a donation, and enables
    // it afterwards if the setting allows editing.
    HScroll1_->setEnabled(false);
    HScroll1_->setSingleStep(1);
    // With the page step equal to the single step, a click beside the slider moves by one
    // admission just like a click on an arrow.
    HScroll1_->setPageStep(1);
    HScroll1_->hide();
    L_akt_aufnahme_ = label("L_akt_aufnahme", this);
    L_akt_aufnahme_->hide();
    adm->addWidget(HScroll1_, 1);
    adm->addWidget(L_akt_aufnahme_);
    top->addLayout(adm);

    SSDBGrid1_ = new DataGrid(QStringLiteral("SSDBGrid1"), this);
    SSDBGrid1_->setCaption(QStringLiteral("Analysendaten"));
    QList<GridColumn> cols;
    // The order of this list is also the order of the values in the addRow calls of fill_anaerg
    // and Aufnahme_change. A column inserted here has to be inserted in both.
    for (const QString& c : {kNr, kBeschreibung, kErgebnis, kEinheit, kMuss}) {
        GridColumn col;
        col.name = c;
        col.caption = c;
        col.editable = c == kErgebnis;
        cols << col;
    }
    SSDBGrid1_->setColumns(cols);
    SSDBGrid1_->setMinimumSize(560, 180);
    top->addWidget(SSDBGrid1_);

    auto* buttons = new QHBoxLayout;
    Command1_ = new QPushButton(QStringLiteral("Adreßdaten"), this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    CWeiter_ = new QPushButton(QStringLiteral("&Weiter"), this);
    CWeiter_->setObjectName(QStringLiteral("CWeiter"));
    QPalette green = CWeiter_->palette();
    green.setColor(QPalette::Button, QColor(0, 192, 0));
    CWeiter_->setPalette(green);
    CWeiter_->setAutoFillBackground(true);
    buttons->addWidget(Command1_);
    buttons->addStretch(1);
    buttons->addWidget(CWeiter_);
    top->addLayout(buttons);

    setTabOrder(TKNR_, TDatum_);
    setTabOrder(TDatum_, TZeit_);
    setTabOrder(TZeit_, TMenge_);
    setTabOrder(TMenge_, TGeschw_);
    setTabOrder(TGeschw_, TAbnPers_);
    setTabOrder(TAbnPers_, Text1_);
    setTabOrder(Text1_, Text2_);
    setTabOrder(Text2_, Check1_);
    setTabOrder(Check1_, TAbnZw_);
}

// ---- opening

void FrmEigenblut::setHeader(const Header& h)
{
    // From here on the labels are the screen's record of patient and admission: the queries, the
    // checks and the storing read pnr and aufnahme back from them, not from a separate member.
    LName2_->setText(h.name);
    LVorname2_->setText(h.vorname);
    LGebDat2_->setText(h.gebdat);
    LGeschl2_->setText(h.geschl);
    LBgr2_->setText(h.bgr);
    LPnr2_->setText(h.pnr);
    LAufnahme_->setText(h.aufnahme);
    // Must be set before Form_Activate, which does nothing as long as no header is there.
    headerSet_ = true;
    watchActivation();
    Form_Activate();
}

// Activation: only a return from another screen counts, not the end of a message box over this one.
void FrmEigenblut::watchActivation()
{
    // The dynamic property makes a second setHeader on the same window skip the connections.
    // Connected twice, one return to the screen would deliver the signal twice.
    static const char* watched = "eigenblutActivationWatched";
    if (property(watched).toBool()) return;
    setProperty(watched, true);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea()) {
        // A fixed dialog border: no minimise or maximise button.
        screens::fixedBorder(this);
        // A null window means that no child window is active now, which is not a move to another
        // screen, so it leaves leftToOther_ alone. A return counts only after a different child
        // window has been active in between.
        connect(sub->mdiArea(), &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
            if (!w) return;
            if (w != sub) {
                leftToOther_ = true;
            } else if (leftToOther_) {
                leftToOther_ = false;
                Form_Activate();
            }
        });
        return;
    }
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        // Null is reported when no window of this program has the focus, for example after
        // switching to another program. Coming back from there does not restart the entry.
        if (!w) return;
        if (window()->windowHandle() == w) {
            if (leftToOther_) {
                leftToOther_ = false;
                Form_Activate();
            }
        } else if (w->type() == Qt::Window && w->modality() == Qt::NonModal) {
            // Only an ordinary non-modal window gets here; a dialog or a modal window taking the
            // focus does not count as leaving.
            leftToOther_ = true;
        }
    });
}

// Runs on opening and on each return from another screen, and puts the window back to entering a
// new donation: slider on the own admission, changeMode_ 0, date and time of now. While storing_
// is set it must not run, because CWeiter_Click still depends on the mode and on the fields. The
// steps build on each other: the analyses and the number proposal need the database opened in step
// 3.
void FrmEigenblut::Form_Activate()
{
    if (storing_ || unloaded_ || !headerSet_) return;
    Proc p("[FrmEigenblut] Private Sub Form_Activate()");
    p(1, [&] { stored_ = 0; });
    p(2, [&] {
        // An admission "0003" gives a slider from 1 to 3 that stands on 3, the own admission. An
        // empty or non-numeric text gives 0, which is raised to 1 so that the range stays valid.
        const int n = static_cast<int>(numberValue(LAufnahme_->text()));
        HScroll1_->setMinimum(1);
        HScroll1_->setMaximum(std::max(1, n));
        // On a return with an earlier admission showing, the scroll bar is already enabled, so
        // this change of value runs Aufnahme_change and brings the own admission back.
        HScroll1_->setValue(HScroll1_->maximum());
        L_akt_aufnahme_->setText(LAufnahme_->text());
        changeMode_ = 0;
    });
    p(3, [&] {
        if (!db_.isSet() || !db_.isOpen()) db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
    });
    p(4, [&] { fill_anaerg(LAufnahme_->text()); });
    p(5, [&] {
        const bool rate = settings::integer(QStringLiteral("EB_GESCHWINDIGKEIT")) == 1;
        TGeschw_->setVisible(rate);
        Label1_->setVisible(rate);
        const bool split = settings::integer(QStringLiteral("EB_PLASMATRENNUNG")) == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{Text1_, Text2_, Label13_, Label14_}) w->setVisible(split);
        const bool edit = settings::integer(QStringLiteral("EIGENBLUT_EDIT")) == 1;
        HScroll1_->setVisible(edit);
        HScroll1_->setEnabled(edit);
        L_akt_aufnahme_->setVisible(edit);
        L_akt_aufnahme_->setEnabled(edit);
    });
    p(6, [&] {
        // One setting is both switch and start value: above 0 the numbers are given automatically,
        // the field is locked, and the value is the first number used when no numeric one is
        // stored yet.
        if (settings::longValue(QStringLiteral("EB_AUTOM_NUMMER")) > 0) {
            TKNR_->setEnabled(false);
            TMenge_->setFocus(Qt::OtherFocusReason);
            proposeUnitNumber();
        } else {
            TKNR_->setEnabled(true);
            TKNR_->setFocus(Qt::OtherFocusReason);
        }
    });
    p(7, [&] {
        // The clock is read once for both fields, so date and time cannot fall on different sides
        // of midnight.
        const QDateTime now = clock::now();
        TDatum_->setText(now.date().toString(QStringLiteral("dd.MM.yyyy")));
        TZeit_->setText(now.time().toString(QStringLiteral("HH:mm")));
    });
}

// Fills TKNR_ with the next free-running number. It is called on activation and again when
// Eingaben_check finds the proposed number taken, as the user cannot type another into the locked
// field.
void FrmEigenblut::proposeUnitNumber()
{
    Proc p("[FrmEigenblut] Private Sub proposeUnitNumber()");
    QString highest, next;
    p(1, [&] { next = nextUnitNumber(db_, settings::longValue(QStringLiteral("EB_AUTOM_NUMMER")), &highest); });
    // If step 1 brought no number, next is still empty and must not be written over what the field
    // holds.
    if (p.left()) return;
    p(2, [&] {
        TKNR_->setText(next);
        if (highest.isEmpty() || settings::integer(QStringLiteral("TRACE")) != 1) return;
        platform::MsgBox(highest);
        platform::MsgBox(next);
        platform::MsgBox(TKNR_->text());
    });
}

// ---- field handlers

bool FrmEigenblut::eventFilter(QObject* watched, QEvent* event)
{
    // The handlers run before the field itself sees the event, and the call to the base class at
    // the end lets the event go on to the field, so its own focus handling still takes place.
    if (event->type() == QEvent::FocusOut) {
        if (hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this)) {
            // A field disabled while it had the focus was not left by the user.
            if (watched == TKNR_) {
                if (TKNR_->isEnabled()) TKNR_LostFocus();
            }
            else if (watched == TDatum_) TDatum_LostFocus();
            else if (watched == TMenge_) TMenge_LostFocus();
            else if (watched == TGeschw_) TGeschw_LostFocus();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// tstknr works on a local text, and what it leaves there goes back into the field. Its result in
// test is not evaluated here; whether a number is accepted is decided by Eingaben_check when
// storing.
void FrmEigenblut::TKNR_LostFocus()
{
    Proc p("[FrmEigenblut] Private Sub TKNR_LostFocus()");
    p(1, [&] {
        QString t = TKNR_->text();
        short test = 0;
        Module8::tstknr(t, QString(""), test, db_);
        TKNR_->setText(t);
    });
}

// The text comes back into the field only when datum_check reports no error. Otherwise the typed
// text stays visible for correction, and Eingaben_check refuses it if it is still no date.
void FrmEigenblut::TDatum_LostFocus()
{
    Proc p("[FrmEigenblut] Private Sub TDatum_LostFocus()");
    p(1, [&] {
        QString t = TDatum_->text();
        short err = 0;
        Module8::datum_check(t, err);
        if (err == 0) TDatum_->setText(t);
    });
}

namespace {
// Reduces an amount to its number when the field is left: "12x" becomes "12" and an empty field
// becomes "0". A value above 999 empties the field.
void amountLostFocus(QLineEdit* e, const char* signature)
{
    Proc p(signature);
    p(1, [&] {
        const double v = numberValue(e->text());
        e->setText(v > 999 ? QString() : QString::number(v));
    });
}
}  // namespace

void FrmEigenblut::TMenge_LostFocus() { amountLostFocus(TMenge_, "[FrmEigenblut] Private Sub TMenge_LostFocus()"); }
void FrmEigenblut::TGeschw_LostFocus() { amountLostFocus(TGeschw_, "[FrmEigenblut] Private Sub TGeschw_LostFocus()"); }

// Hiding the field does not clear it, so the text is there again when the box is ticked once more.
void FrmEigenblut::Check1_Click() { TAbnZw_->setVisible(Check1_->isChecked()); }

// An address window already open for the same patient is left open, while one for another patient
// is closed before the registry is asked to show the screen. The cast relies on the name
// FrmAdress::Name being registered for windows of that class alone.
void FrmEigenblut::Command1_Click()
{
    Proc p("[FrmEigenblut] Private Sub Command1_Click()");
    p(1, [&] {
        // An address window still open for an earlier donor is not this donor's: it opens afresh.
        if (auto* open = static_cast<FrmAdress*>(screens::instance(FrmAdress::Name));
            open && open->patientNumber() != patientNumber())
            screens::closeWindow(open);
        screens::requireRegistered(FrmAdress::Name);
        screens::show(FrmAdress::Name);
    });
}

QString FrmEigenblut::patientNumber() const { return vb::trim(LPnr2_->text()); }

// ---- earlier donations

void FrmEigenblut::HScroll1_Change()
{
    if (!HScroll1_->isEnabled()) return;
    Aufnahme_change(HScroll1_->value());
}

// Shows the admission the slider points to. The own admission clears the fields for a new
// donation; an earlier one with a unit number is loaded with changeMode_ 1 and remembered in
// shown_; an earlier one without a number leaves empty fields and changeMode_ 0. CWeiter_Click
// relies on changeMode_ matching what is on the page, so each way out has to set it.
void FrmEigenblut::Aufnahme_change(int an)
{
    Proc p("[FrmEigenblut] Private Sub Aufnahme_change(an As Integer)", {{"an", an}});
    QString s;
    p.guard(1, [&] {
        // 7 becomes "00007" and then "0007", 12 becomes "0012". The result is compared as text
        // with LAufnahme_ and used as a key in the queries, so it needs the leading zeros.
        s = (QStringLiteral("0000") + QString::number(an)).right(4);
        L_akt_aufnahme_->setText(s);
        L_akt_aufnahme_->repaint();
    });
    if (p.left()) return;

    if (s == LAufnahme_->text()) {
        // Back to the own admission: the entry of a new donation.
        p(10, [&] {
            const QDateTime now = clock::now();
            TDatum_->setText(now.date().toString(QStringLiteral("dd.MM.yyyy")));
            TZeit_->setText(now.time().toString(QStringLiteral("HH:mm")));
            // The split amounts too: an earlier donation's would otherwise be stored with the new one.
            for (QLineEdit* e : {TKNR_, TAbnPers_, TMenge_, TGeschw_, Text1_, Text2_}) e->clear();
            TKNR_->setEnabled(true);
            changeMode_ = 0;
            // The own admission's incident comes back as it was before an earlier one was shown.
            if (ownIncidentKept_) {
                ownIncidentKept_ = false;
                TAbnZw_->setText(ownIncident_);
                Check1_->setChecked(ownIncidentTicked_);
            }
        });
        // Loads the requested analyses of the own admission again, with empty results, in place of
        // the earlier admission's rows.
        p(11, [&] { fill_anaerg(LAufnahme_->text()); });
        return;
    }

    // An earlier admission.
    const QString pnr = LPnr2_->text();
    QString datum, knr, zeit, person;
    short menge = 0, geschwind = 0, zwfall = 0, ery = 0, plasma = 0;
    bool read = false;
    p(2, [&] {
        changeMode_ = 1;
        TKNR_->clear();
    });
    p(3, [&] {
        read = Proc::outcomeOf([&] {
                   Module7::get_from_eigspend(pnr, s, datum, knr, menge, zeit, geschwind, zwfall, person, ery, plasma, db_);
               }) == Proc::Completed;
    });
    // What the page shows of the earlier donation: its change is written only on these rows.
    shown_ = {};
    // Starting from an empty shown_ matters as much as the values: results and incident text of
    // the admission shown before would otherwise remain as the basis for comparing this one.
    shown_.datum = datum, shown_.knr = knr, shown_.zeit = zeit, shown_.person = person;
    shown_.menge = menge, shown_.geschwind = geschwind, shown_.zwfall = zwfall, shown_.ery = ery, shown_.plasma = plasma;
    if (!read) {
        // A donation that could not be read is neither changed nor given a second one: back to the
        // own admission (the error was shown).
        changeMode_ = 0;
        TKNR_->setEnabled(true);
        // Moving the slider fires its signal, so Aufnahme_change runs a second time, for the own
        // admission, before this call returns. That inner run resets the fields and the grid.
        HScroll1_->setValue(HScroll1_->maximum());
        return;
    }
    if (vb::trim(knr).isEmpty()) {
        p(20, [&] {
            TKNR_->setEnabled(true);
            TKNR_->clear();
            // With mode 0 the next "&Weiter" takes the path for a new donation instead of looking
            // for one to change.
            changeMode_ = 0;
            for (QLineEdit* e : {TDatum_, TZeit_, TAbnPers_}) e->clear();
            platform::MsgBox(QStringLiteral("Zu Patient ") + pnr + QStringLiteral(" und Aufnahme ") + s +
                             QStringLiteral(" gibt es keine Konservennummer!"));
        });
        return;
    }
    p(4, [&] {
        // The incident is kept once, on leaving the own admission. Going from 0003 to 0002 and on
        // to 0001 keeps the text of 0003 at the first step; without the test the second step would
        // replace it with that of 0002.
        if (!ownIncidentKept_) {
            ownIncident_ = TAbnZw_->text();
            ownIncidentTicked_ = Check1_->isChecked();
            ownIncidentKept_ = true;
        }
        TKNR_->setText(knr);
        TKNR_->setEnabled(false);
        TDatum_->setText(datum);
        TZeit_->setText(zeit);
        TAbnPers_->setText(person);
        // Amounts are filled in below only when they are above 0, so the fields must be emptied
        // first or the donation shown before would leave its amounts behind.
        for (QLineEdit* e : {TMenge_, TGeschw_, Text1_, Text2_}) e->clear();
        // Unticked first for the same reason, then ticked again only if an incident is stored; the
        // toggled signal shows or hides the text field accordingly.
        Check1_->setChecked(false);
        if (menge > 0) TMenge_->setText(QString::number(menge));
        if (geschwind > 0) TGeschw_->setText(QString::number(geschwind));
        if (zwfall != 0) Check1_->setChecked(true);
        if (ery > 0) Text1_->setText(QString::number(ery));
        if (plasma > 0) Text2_->setText(QString::number(plasma));
    });
    // The stored incident text, so that storing this donation again keeps it.
    p(5, [&] {
        QString text;
        const db::Recordset rs = db_.query(QStringLiteral("SELECT descr FROM eigzw WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                           {pnr, s});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("descr"))) text = rs.text(QStringLiteral("descr"));
        TAbnZw_->setText(text);
        // Kept trimmed, as the basis for deciding later whether the incident text was changed.
        shown_.incident = vb::trim(text);
    });
    p(6, [&] {
        db::Recordset rs = db_.query(QStringLiteral("SELECT ananr, anashort, ergebnis, anaunit, muss FROM anaerg "
                                                    "WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                     {pnr, s});
        if (rs.isEOF()) {
            platform::MsgBox(QStringLiteral("Zu Aufnahme ") + s + QStringLiteral(" gibt es keine Analysendaten!"));
            return;
        }
        SSDBGrid1_->removeAll();
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString result = rs.isNull(QStringLiteral("ergebnis")) ? QString() : vb::trim(rs.text(QStringLiteral("ergebnis")));
            // The stored result is remembered under the trimmed anashort, next to the text the
            // grid shows, so that a change can be compared with what was read.
            shown_.results.insert(vb::trim(rs.text(QStringLiteral("anashort"))), shownResult(rs));
            // A NULL counts as 0, that is, as not mandatory; Eingaben_check insists on a result
            // only where this cell holds -1.
            const QString muss = rs.isNull(QStringLiteral("muss")) ? QStringLiteral("0")
                                                                  : QString::number(rs.field(QStringLiteral("muss")).toInt());
            SSDBGrid1_->addRow({rs.text(QStringLiteral("ananr")), rs.text(QStringLiteral("anashort")), result,
                                rs.text(QStringLiteral("anaunit")), muss});
        }
    });
}

// ---- the analyses

void FrmEigenblut::fill_anaerg(const QString& AUFNAHME)
{
    Proc p("[FrmEigenblut] Private Sub fill_anaerg(AUFNAHME As String)", {{"AUFNAHME", AUFNAHME}});
    db::Recordset rs;
    p(1, [&] {
        // Both callers pass the text of LAufnahme_, which is also what the query reads, so these
        // are always the rows of the own admission, even after an earlier one was shown.
        rs = db_.query(QStringLiteral("SELECT ananr, anashort, anaunit, muss FROM anaerg WHERE pnr = ? AND aufnahme = ? "
                                      "AND probenr = ? AND aktiv = -1"),
                       {LPnr2_->text(), LAufnahme_->text(), kProbe});
    });
    p(2, [&] {
        if (rs.isEOF()) return;
        SSDBGrid1_->removeAll();
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString muss = rs.isNull(QStringLiteral("muss")) ? QStringLiteral("0")
                                                                  : QString::number(rs.field(QStringLiteral("muss")).toInt());
            // The result cell starts empty because ergebnis is not read here: this grid is for
            // entering results, unlike the one Aufnahme_change fills with stored ones.
            SSDBGrid1_->addRow({rs.text(QStringLiteral("ananr")), rs.text(QStringLiteral("anashort")), QString(),
                                rs.text(QStringLiteral("anaunit")), muss});
        }
    });
}

// Writes one result and the user's code into the active row that already exists for this analysis.
// It inserts nothing, so an analysis without such a row stays without a result. The caller passes
// the database on which its unit of work is running, so that the update is undone together with
// the rest.
void FrmEigenblut::Update_Anaerg(const QString& ergebnis, const QString& pnr, const QString& aufnahme,
                                 const QString& sAnaNr, db::Database& db1)
{
    Proc p("[FrmEigenblut] Private Sub Update_Anaerg(ergebnis As String, pnr As String, aufnahme As String, sAnaNr As "
           "String, db1 As Database)",
           {{"ergebnis", ergebnis}, {"pnr", pnr}, {"aufnahme", aufnahme}, {"sAnaNr", sAnaNr}, {"db1", objParam}});
    p(1, [&] {
        Module2::DBExecute(QStringLiteral("UPDATE anaerg SET ergebnis = ?, werein = ? WHERE pnr = ? AND aufnahme = ? "
                                          "AND ananr = ? AND probenr = ? AND aktiv = -1"),
                           db1, {Module9::frame::txt(ergebnis), gUserCode, pnr, aufnahme, sAnaNr, kProbe});
    });
}

// ---- the input check

bool FrmEigenblut::unitNumberTaken(const QString& knr, const QString& pnr, const QString& aufnahme)
{
    // The donation of the same patient and admission does not count. If the number stands on
    // patient 100, admission 0002, the answer is false for exactly that pair and true for 100 with
    // 0003 or for any other patient. Both sides are trimmed, so padding cannot make one donation
    // look like two.
    bool taken = false;
    db_.forEachRow(QStringLiteral("SELECT pnr, aufnahme FROM eigspend WHERE aktiv = -1 AND TRIM(knr) = ?"), {vb::trim(knr)},
                   [&](const QVariantList& row) {
                       if (vb::trim(row.at(0).toString()) != vb::trim(pnr) || vb::trim(row.at(1).toString()) != vb::trim(aufnahme))
                           taken = true;
                   });
    return taken;
}

// Runs four checks: number, number already in use, date, mandatory analyses. A failed check does
// not stop the later ones, so one press can bring several messages, and the focus ends in the last
// field that was refused. eing_err is raised to 1 but never reset, so the caller has to pass it in
// as 0.
void FrmEigenblut::Eingaben_check(short& eing_err, const QString& sTempKNR, const QString& sTempDatum, short& iE1)
{
    Proc p("[FrmEigenblut] Private Sub Eingaben_check(eing_err As Integer, sTempKNR As String, sTempDatum As String, "
           "iE1 As Integer)",
           {{"eing_err", int(eing_err)}, {"sTempKNR", sTempKNR}, {"sTempDatum", sTempDatum}, {"iE1", int(iE1)}});
    const auto wrongUnit = [&] {
        eing_err = 1;
        platform::MsgBox(QStringLiteral("Fehlerhafte Konservennummer"), platform::vbExclamation);
        // With automatic numbers, or with an earlier donation on the page, the field is disabled
        // and cannot take the focus.
        if (TKNR_->isEnabled()) TKNR_->setFocus(Qt::OtherFocusReason);
    };
    bool shortNumber = false;
    p(1, [&] {
        shortNumber = vb::trim(sTempKNR).size() < 5;
        if (shortNumber) wrongUnit();
    });
    // A number that another patient's or admission's donation already carries could send the unit
    // to the wrong patient.
    p(2, [&] {
        // A number already refused as too short is not looked up, which spares a second message
        // about the same field.
        if (shortNumber || !unitNumberTaken(sTempKNR, LPnr2_->text(), L_akt_aufnahme_->text())) return;
        wrongUnit();
        // Another workstation may have used the proposed number meanwhile. The field is locked in
        // this mode, so a fresh proposal is the way on.
        if (settings::longValue(QStringLiteral("EB_AUTOM_NUMMER")) > 0) proposeUnitNumber();
    });
    p(3, [&] {
        // A day of the calendar as the field shows it (typed, or an earlier donation's as stored):
        // another form would be stored as it stands.
        const QString d = vb::trim(sTempDatum);
        // The calendar decides, not just the pattern: "31.02.2024" has the right form but is no
        // valid date and is refused.
        if (QDate::fromString(d, QStringLiteral("dd.MM.yyyy")).isValid() || QDate::fromString(d, QStringLiteral("yyyy.MM.dd")).isValid())
            return;
        eing_err = 1;
        platform::MsgBox(QStringLiteral("Fehlerhaftes Datum"), platform::vbExclamation);
        TDatum_->setFocus(Qt::OtherFocusReason);
    });
    p(4, [&] {
        iE1 = 0;
        for (int i = 0; i < SSDBGrid1_->rowCount(); ++i) {
            // Only -1 marks a mandatory analysis. The search stops at the first one without a
            // result, so missing analyses are reported one per press.
            if (static_cast<int>(numberValue(SSDBGrid1_->cell(i, kMuss))) != -1) continue;
            if (!vb::trim(SSDBGrid1_->cell(i, kErgebnis)).isEmpty()) continue;
            iE1 = 1;
            eing_err = 1;
            platform::MsgBox(QStringLiteral("Analyse ") + vb::trim(SSDBGrid1_->cell(i, kBeschreibung)) + QStringLiteral(" fehlt!"),
                             platform::vbExclamation);
            break;
        }
    });
    // A check that could not run refuses, so nothing is stored unchecked.
    if (p.outcome() != Proc::Completed) eing_err = 1;
}

// ---- storing

void FrmEigenblut::busy(bool on)
{
    // Hourglass and button are switched together. An exit from CWeiter_Click that leaves this
    // switched on would leave the button disabled for good.
    if (on) Module2::SetHourglass(this);
    else Module2::ResetHourglass(this);
    CWeiter_->setEnabled(!on);
}

// Stores what the page shows, in a fixed order: check the input, have the admission stored, then
// either change an earlier donation and stay open, or write a new one, print its labels and close.
// storing_ is set first because message boxes and the admission's commit can let further events
// in; a second press, a close and a re-activation are all turned away until it is cleared.
void FrmEigenblut::CWeiter_Click()
{
    if (storing_ || unloaded_) return;
    storing_ = true;
    Proc p("[FrmEigenblut] Private Sub CWeiter_Click()");
    short ery = 0, plasma = 0, menge = 0, geschwind = 0, zwfall = 0;
    QString datum, knr, abnahmed, aufnahme, pnr, knrAsTyped, person, zeit, incident;
    short eing_err = 0, iE1 = 0;
    IAdmissionScreen* adm = admissionScreen();
    // Undoes the preparations when nothing was stored, so the user can press again. The admission
    // screen is asked for anew instead of relying on the pointer fetched at the start.
    const auto giveBack = [&] {
        busy(false);
        if (IAdmissionScreen* a = admissionScreen()) a->setBoxEnabled(IAdmissionScreen::Box::C_E_BLUT_SPENDE, true);
        storing_ = false;
    };
    p(1, [&] { busy(true); });
    // What the checks and the rows below take: read whole, or the press ends here.
    p.guard(2, [&] {
        // A result still being typed belongs to the rows read next.
        SSDBGrid1_->commitEdit();
        ery = intValue(vb::trim(Text1_->text()));
        plasma = intValue(vb::trim(Text2_->text()));
        datum = vb::trim(TDatum_->text());
        knr = vb::trim(TKNR_->text());
        abnahmed = storageDate(datum);
    });
    p(3, [&] { Eingaben_check(eing_err, knr, datum, iE1); });
    if (eing_err != 0 || p.left()) {
        // giveBack is not needed here, since the box on the admission screen is switched off only
        // after the checks.
        busy(false);
        storing_ = false;
        return;
    }
    // The admission is stored by the admission screen; the donation follows only this screen's own
    // admission, stored now or at an earlier "&Weiter" of this screen.
    p(5, [&] {
        if (adm) adm->setBoxEnabled(IAdmissionScreen::Box::C_E_BLUT_SPENDE, false);
        if (ownStored_ || !adm) return;
        const IAdmissionScreen::CommitOutcome outcome = adm->commit();
        // A successful commit alone is not enough: the admission just stored must carry this
        // window's patient and admission number, or the donation would hang on somebody else's.
        // ownStored_ then stays set, so a later press does not commit a second time.
        if (outcome == IAdmissionScreen::CommitOutcome::Stored && vb::trim(gAdmPnr) == vb::trim(LPnr2_->text()) &&
            vb::trim(gAdmAufnahme) == vb::trim(LAufnahme_->text()))
            ownStored_ = true;
    });
    // A new donation needs its admission. An earlier one belongs to an admission that is already
    // stored, so its change goes on even if the own admission was not.
    if (!ownStored_ && changeMode_ == 0) {
        giveBack();
        return;
    }
    p.guard(6, [&] {
        // This is the admission on display, which after scrolling differs from the own one in
        // LAufnahme_.
        aufnahme = L_akt_aufnahme_->text();
        pnr = LPnr2_->text();
        // The number the bag is labelled with: without the blanks a scanner or a typist left around it.
        knrAsTyped = vb::trim(TKNR_->text());
        menge = intValue(TMenge_->text());
        geschwind = intValue(TGeschw_->text());
        person = TAbnPers_->text();
        zeit = TZeit_->text();
        incident = TAbnZw_->text();
        // An incident counts only when the box is ticked and a text is there; a tick without text
        // is stored as no incident. -1 stands for true, and the test before write_to_eigzw below
        // expects exactly that value.
        zwfall = Check1_->isChecked() && !vb::trim(incident).isEmpty() ? -1 : 0;
    });
    if (p.left()) {
        giveBack();
        return;
    }
    // An earlier donation: its changes as new versions, and the screen stays open.
    if (changeMode_ == 1) {
        // One unit of work on the rows as they stand; what another workstation changed since the
        // page showed it is kept and named.
        p(7, [&] {
            Module9::frame::atomically(db_, [&] {
                // Emptied inside the unit of work, so that the message below names what this press
                // kept and nothing from an earlier one.
                keptElsewhere_.clear();
                nextShown_ = shown_;
                Analysen_Aenderung(pnr, aufnahme, db_);
                Konserven_Aenderung(pnr, abnahmed, knrAsTyped, menge, aufnahme, zeit, geschwind, zwfall, person, ery, plasma,
                                    db_);
                Zw_Fall_Aenderung(pnr, aufnahme, incident, db_);
            });
            // Reached only when the whole unit of work went through. After a failure shown_ still
            // describes the rows as they were read, and the next press compares with the right
            // state.
            shown_ = nextShown_;
            if (!keptElsewhere_.isEmpty())
                platform::MsgBox(QStringLiteral("Diese Angaben wurden inzwischen an einem anderen Arbeitsplatz geändert und nicht "
                                                "überschrieben:\r\n") +
                                     keptElsewhere_.join(QStringLiteral("\r\n")),
                                 platform::vbExclamation);
        });
        if (ownStored_) {
            busy(false);
            storing_ = false;
        } else {
            giveBack();
        }
        return;
    }
    // The results, the unit rows, the donation, its incident and the service stand or fall together.
    bool recorded = false;
    p(8, [&] {
        Module9::frame::atomically(db_, [&] {
            // Two workstations typing one number for two donors: the second waits here and then
            // finds the first's donation.
            db::lockKey(db_, QStringLiteral("eigspend"), {vb::trim(knrAsTyped)});
            // Eingaben_check asked the same question without the lock, so its answer may be out of
            // date by now.
            if (unitNumberTaken(knrAsTyped, pnr, aufnahme))
                throw HemoraError(err::DuplicateKey, QStringLiteral("Fehlerhafte Konservennummer"));
            // Her donation rows name the bag only as the gate records it drawn from her.
            const bool twoProducts = settings::integer(QStringLiteral("EB_ETIK")) == 2;
            // With two products the number "12345" is granted as "12345-E" for AERY and "12345-P"
            // for AFFP, otherwise as "12345" alone. An empty answer means granted. The names must
            // be the same as those passed to write_to_eigblut further down.
            QString refused = twoProducts ? unitgate::grantCollectedDonation(db_, knrAsTyped + QStringLiteral("-E"), {QStringLiteral("AERY")}, pnr)
                                          : unitgate::grantCollectedDonation(db_, knrAsTyped, {QString()}, pnr);
            if (twoProducts && refused.isEmpty())
                refused = unitgate::grantCollectedDonation(db_, knrAsTyped + QStringLiteral("-P"), {QStringLiteral("AFFP")}, pnr);
            if (!refused.isEmpty()) throw HemoraError(err::DuplicateKey, refused);
            // The service is booked only for a donation whose rows all stand.
            const Proc::Outcome rows = Proc::outcomeOf([&] {
                // Update_Anaerg runs in a Proc of its own, so a failed step need not arrive here
                // as an exception. That is why the outcome of all rows is tested afterwards, and
                // anything but Completed is thrown to take the unit of work back.
                for (int i = 0; i < SSDBGrid1_->rowCount(); ++i)
                    Update_Anaerg(vb::trim(SSDBGrid1_->cell(i, kErgebnis)), pnr, LAufnahme_->text(),
                                  vb::trim(SSDBGrid1_->cell(i, kNr)), db_);
                if (settings::integer(QStringLiteral("EB_ETIK")) == 2) {
                    Module5::write_to_eigblut(pnr, QStringLiteral("AERY"), knrAsTyped + QStringLiteral("-E"), 0, aufnahme, db_);
                    Module5::write_to_eigblut(pnr, QStringLiteral("AFFP"), knrAsTyped + QStringLiteral("-P"), 0, aufnahme, db_);
                } else {
                    Module5::write_to_eigblut(pnr, QString(""), knrAsTyped, 0, aufnahme, db_);
                }
                Module5::write_to_eigspend(pnr, abnahmed, knrAsTyped, menge, aufnahme, zeit, geschwind, zwfall, person, ery,
                                           plasma, db_);
                if (zwfall == -1) Module5::write_to_eigzw(pnr, aufnahme, incident, db_);
            });
            if (rows != Proc::Completed)
                throw HemoraError(err::InternalError, QStringLiteral("Änderung zurückgenommen: ein Teilschritt ist fehlgeschlagen"));
            if (IAdmissionScreen* a = admissionScreen()) a->setBoxEnabled(IAdmissionScreen::Box::C_E_BLUT_SPENDE, false);
            // The booking callback is optional. It comes last within the unit of work, so if it
            // throws, the rows written before it do not stand either.
            if (auto& book = Module5::services().Write_Leistung) book(pnr, aufnahme, QStringLiteral("EB"), 1, db_);
        });
        recorded = true;
    });
    if (!recorded) {
        giveBack();
        return;
    }
    // The bag is labelled only now that its donation stands, once, from what was stored: her head
    // from her master, the number and date from the donation's row.
    const short copies = settings::integer(QStringLiteral("EIGENBLUT_ETIKETTE"));
    const bool unitLabels = settings::integer(QStringLiteral("EB_ETIK")) == 2;
    if (copies > 0 || unitLabels) {
        DonationLabelFacts facts;
        bool labelled = false;
        p(9, [&] {
            facts = readDonationLabelFacts(pnr, knrAsTyped, db_);
            if (!facts.patientFound || !facts.donationFound)
                throw HemoraError(err::NoCurrentRecord, QStringLiteral("Keine gespeicherte Eigenblutspende ") + vb::trim(knrAsTyped) +
                                                            QStringLiteral(" für Patient ") + vb::trim(pnr));
        });
        p.release(10, [&] {
            EigenblutPrints& prints = eigenblutPrints();
            // A callback that is not set is passed over without an error; labelled then still
            // becomes true.
            if (copies > 0 && prints.EIGENBLUT_ETIKETTE)
                prints.EIGENBLUT_ETIKETTE(facts.name, facts.vorname, facts.gebdat, facts.bgr, copies);
            if (unitLabels && prints.EIGENBLUT_ETIKETTE_ERY_PLASMA)
                prints.EIGENBLUT_ETIKETTE_ERY_PLASMA(facts.name, facts.vorname, facts.gebdat, facts.bgr, facts.abnahmed, facts.knr);
            labelled = true;
        });
        // The donation is already stored at this point, so a failed print does not undo it. The
        // user is told to reprint instead of entering it again, and the window closes as usual.
        if (!labelled)
            platform::MsgBox(QStringLiteral("Die Eigenblutspende ") + vb::trim(knrAsTyped) +
                                 QStringLiteral(" ist gespeichert, ihre Etiketten wurden nicht gedruckt: bitte im Patientenfenster mit "
                                                "\"Nachdruck\" drucken."),
                             platform::vbExclamation);
    }
    p(14, [&] {
        // Must be set before the window closes: with stored_ still 0, Form_Unload would delete the
        // analysis rows just filled with results.
        stored_ = 1;
        busy(false);
    });
    // Cleared before closeWindow, because closeEvent refuses to close while it is set.
    storing_ = false;
    screens::closeWindow(this);
}

// ---- closing

void FrmEigenblut::closeEvent(QCloseEvent* event)
{
    // CWeiter_Click is still working with this window's fields and database, so a close arriving
    // in the middle is refused, not postponed; the user has to close again.
    if (storing_) {
        event->ignore();
        return;
    }
    Form_Unload();
    QWidget::closeEvent(event);
}

// Clears up once per window; unloaded_ turns a second call away and also keeps Form_Activate and
// CWeiter_Click from starting again. After a stored donation it stops right there. Otherwise it
// deletes the waiting analysis rows, closes the database and sets the admission screen's box back
// to 0.
void FrmEigenblut::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[FrmEigenblut] Private Sub Form_Unload(Cancel As Integer)");
    if (stored_ != 0) return;
    p(1, [&] {
        // Without a header the labels are empty and there is no patient whose rows could be
        // deleted.
        if (!headerSet_) return;
        // The connection is opened here if necessary, since the rows have to go even when the
        // database is not open at this point.
        if (!db_.isSet() || !db_.isOpen()) db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
        // The admission comes from LAufnahme_, not from the one on display, so closing while an
        // earlier donation is shown leaves that donation's results alone.
        Module2::DBExecute(QStringLiteral("DELETE FROM anaerg WHERE pnr = ? AND aufnahme = ? AND probenr = ? AND aktiv = -1"),
                           db_, {LPnr2_->text(), LAufnahme_->text(), kProbe});
    });
    p(2, [&] {
        if (db_.isSet() && db_.isOpen()) db_.close();
    });
    p(3, [&] {
        if (IAdmissionScreen* a = admissionScreen()) a->setBoxState(IAdmissionScreen::Box::C_E_BLUT_SPENDE, 0);
    });
}

// Gives the registry a factory under the screen's name. A window created this way has no parent
// and no patient, and stays inactive until setHeader is called on it.
void registerEigenblutScreen()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new FrmEigenblut); };
    screens::registerScreen(FrmEigenblut::Name, h);
}

}  // namespace hemora
