// The barcode panel of the issue screen: a scanned unit number is looked up in the issue list,
// its patient (chosen where the unit is prepared for several) and its last crossmatch shown, and
// the shown unit is issued through the list issue's one booking or taken back from its request.
#include "units/frmKonsAusgabe.h"

#include "controls/FocusLeave.h"
#include "controls/HeldPaints.h"
#include "core/MDIForm1_menus.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_sendkeys.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"
#include "units/Frm_Att_Kons_Retour.h"
#include "units/frmKonsausPatienten.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

QLabel* panelLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(160);
    QFont f = l->font();
    f.setPointSize(12);
    f.setBold(true);
    l->setFont(f);
    // The row keeps the height of its value before a scan fills it, so the window opens at it.
    l->setText(QStringLiteral("Xg"));
    // The size hint follows the font and text set at that moment, so the height has to be measured
    // after setFont and before clear.
    l->setMinimumHeight(l->sizeHint().height());
    l->clear();
    return l;
}

// One row for dataFrame. label is the address of a member pointer, so dataFrame can hand the label
// it creates back to the form.
struct PanelRow {
    const char* name;
    const char* caption;
    QLabel** label;
};

// A frame of captioned value labels, one row each, packed at the top.
QGroupBox* dataFrame(const char* name, const char* title, QWidget* parent, std::initializer_list<PanelRow> rows)
{
    auto* frame = new QGroupBox(QString::fromUtf8(title), parent);
    frame->setObjectName(QString::fromLatin1(name));
    auto* g = new QGridLayout(frame);
    int r = 0;
    for (const PanelRow& row : rows) {
        *row.label = panelLabel(row.name, frame);
        g->addWidget(new QLabel(QString::fromUtf8(row.caption), frame), r, 0);
        g->addWidget(*row.label, r++, 1);
    }
    // r now equals the number of rows, so the stretch falls on the empty row beneath them. With
    // four rows, as in Frame3, that is row 4, and buildBarcodePanel relies on this when it adds
    // its own row there.
    g->setColumnStretch(1, 1);
    g->setRowStretch(r, 1);
    return frame;
}

// One constant serves both as the text measured for the name row's height and as the message shown
// there. If the two differed, the reserved height would no longer fit the message.
const QString kNoUnitFound = QStringLiteral("KEINE ENTSPRECHENDE KONSERVENNUMMER/BLUTGRUPPE GEFUNDEN");

// A wrapped row that keeps, from its first layout on, the height a text needs at its width: the
// refusal is read whole and nothing below it moves when it comes.
struct KeepsHeightFor : QObject {
    QString text;
    // The label is the parent, so the filter is deleted with it and the callers need not keep the
    // pointer.
    explicit KeepsHeightFor(QLabel* label, QString t) : QObject(label), text(std::move(t)) { label->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) {
            auto* l = static_cast<QLabel*>(o);
            const QMargins m = l->contentsMargins();
            const int width = l->width() - m.left() - m.right();
            // The rectangle is far taller than any text here, so only the width decides where
            // lines break. The width is held at 1 or more because a label without a layout yet may
            // have no room inside its margins.
            const int need = l->fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text).height() + m.top() + m.bottom();
            // The minimum only ever grows. Raising it can cause another Resize, which then finds
            // the need already met and stops. A label that becomes wider again keeps its greater
            // height.
            if (need > l->minimumHeight()) l->setMinimumHeight(need);
        }
        // The event is only observed, so the label still handles its own resize.
        return false;
    }
};

}  // namespace

// Builds the widgets once and leaves the panel hidden. It has to run before the other methods of
// the panel, which use the member pointers set here without testing them.
void frmKonsAusgabe::buildBarcodePanel()
{
    Picture1_ = new QFrame(this);
    Picture1_->setObjectName(QStringLiteral("Picture1"));
    auto* label1 = new QLabel(QStringLiteral("Blutprodukt"), Picture1_);
    label1->setObjectName(QStringLiteral("Label1"));
    Combo1_ = new QComboBox(Picture1_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    // A typed product can be read through currentText like a chosen one, but Enter does not add it
    // to the list.
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    auto* label4 = new QLabel(QStringLiteral("Konserven Nr.:"), Picture1_);
    label4->setObjectName(QStringLiteral("Label4"));
    txt_knr_ = new QLineEdit(Picture1_);
    txt_knr_->setObjectName(QStringLiteral("txt_knr"));
    QFont big = txt_knr_->font();
    big.setPointSize(14);
    big.setBold(true);
    txt_knr_->setFont(big);
    Combo1_->setFont(big);

    Frame2_ = dataFrame("Frame2", "Patientendaten", Picture1_,
                        {{"L_NAME", "Name:", &L_NAME_},
                         {"L_VORNAME", "Vorname:", &L_VORNAME_},
                         {"L_GEBURTSDATUM", "Geburtsdatum:", &L_GEBURTSDATUM_},
                         {"L_GESCHLECHT", "Geschlecht:", &L_GESCHLECHT_},
                         {"L_PATIENTENBLUTGRUPPE", "Blutgruppe:", &L_PATIENTENBLUTGRUPPE_},
                         {"L_PNR", "PNR:", &L_PNR_},
                         {"L_AUFNAHME", "Aufnahme:", &L_AUFNAHME_},
                         {"L_OPDatum", "OP-Datum:", &L_OPDatum_}});
    // The name row also says why no unit is shown: wrapped, never cut, in the height it opened with.
    L_NAME_->setWordWrap(true);
    new KeepsHeightFor(L_NAME_, kNoUnitFound);
    Frame3_ = dataFrame("Frame3", "Blutproduktdaten", Picture1_,
                        {{"L_KNR", "Konserven Nr.:", &L_KNR_},
                         {"L_BLUTART", "Blutprodukt:", &L_BLUTART_},
                         {"L_Blutgruppe", "Blutgruppe:", &L_Blutgruppe_},
                         {"L_Ablaufdatum", "Ablaufdatum:", &L_Ablaufdatum_}});
    // Where a scanned unit that is on no issue list stands (number, product, status): in the frame
    // of the unit's data, under its rows, two lines kept from the opening.
    L_Standing_ = new QLabel(Frame3_);
    L_Standing_->setObjectName(QStringLiteral("L_Standing"));
    L_Standing_->setWordWrap(true);
    new KeepsHeightFor(L_Standing_, QStringLiteral("Konserve W0000000000000 EK:\nfrei, keinem Patienten bereitgestellt"));
    if (auto* g = qobject_cast<QGridLayout*>(Frame3_->layout())) {
        const int r = 4;  // the stretch row under the four values
        // Row 4 gives up the stretch that dataFrame gave it and the row below takes it over, so
        // the standing text sits directly under the expiry row. A fifth value row in Frame3 would
        // need r raised as well.
        g->setRowStretch(r, 0);
        g->addWidget(L_Standing_, r, 0, 1, 2);
        g->setRowStretch(r + 1, 1);
    }

    Frame5_ = new QGroupBox(QStringLiteral("Letzte Kreuzprobe wurde durchgeführt am:"), Picture1_);
    Frame5_->setObjectName(QStringLiteral("Frame5"));
    L_LastKreuzprobe_ = panelLabel("L_LastKreuzprobe", Frame5_);
    (new QHBoxLayout(Frame5_))->addWidget(L_LastKreuzprobe_);

    chk_NotfallausgabeBC_ = new QCheckBox(QStringLiteral("Notfall"), Picture1_);
    chk_NotfallausgabeBC_->setObjectName(QStringLiteral("chk_NotfallausgabeBC"));
    Cmd_ausgabe_ = new QPushButton(QStringLiteral("Ausgabe bestätigen"), Picture1_);
    Cmd_ausgabe_->setObjectName(QStringLiteral("Cmd_ausgabe"));
    Cmd_retour_ = new QPushButton(QStringLiteral("Anforderung Rücknahme"), Picture1_);
    Cmd_retour_->setObjectName(QStringLiteral("Cmd_retour"));
    HScroll1_ = new QScrollBar(Qt::Horizontal, Picture1_);
    HScroll1_->setObjectName(QStringLiteral("HScroll1"));
    // The text of this label is also a switch: retour_on_barcode takes a unit back only while it
    // reads "1". The label is not in panelLabels, so clearing the unit's data leaves the switch
    // alone.
    L_RETOUR_ = new QLabel(QStringLiteral("0"), Picture1_);
    L_RETOUR_->setObjectName(QStringLiteral("L_RETOUR"));
    // Shown once a unit is found: their row is kept meanwhile, so nothing moves or squeezes then.
    for (QWidget* w : std::initializer_list<QWidget*>{chk_NotfallausgabeBC_, Cmd_ausgabe_, Cmd_retour_, L_RETOUR_}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->hide();
    }

    auto* g = new QGridLayout(Picture1_);
    g->addWidget(label1, 0, 0);
    g->addWidget(Combo1_, 0, 1);
    g->addWidget(label4, 1, 0);
    g->addWidget(txt_knr_, 1, 1);
    g->addWidget(Frame2_, 2, 0, 1, 2);
    g->addWidget(Frame3_, 2, 2);
    g->addWidget(Frame5_, 3, 0, 1, 3);
    auto* actions = new QHBoxLayout;
    actions->addWidget(Cmd_ausgabe_);
    actions->addWidget(chk_NotfallausgabeBC_);
    actions->addWidget(Cmd_retour_);
    actions->addStretch(1);
    actions->addWidget(L_RETOUR_);
    g->addLayout(actions, 4, 0, 1, 3);
    g->addWidget(HScroll1_, 5, 0, 1, 3);
    g->setRowStretch(6, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(2, 1);
    Picture1_->hide();

    // Enter and the loss of focus both reach the form through eventFilter. Without this line a
    // scan would start no lookup.
    txt_knr_->installEventFilter(this);
    connect(Cmd_ausgabe_, &QPushButton::clicked, this, [this] { guarded("frmKonsAusgabe", "Cmd_ausgabe_Click", [this] { Cmd_ausgabe_Click(); }); });
    connect(Cmd_retour_, &QPushButton::clicked, this, [this] { guarded("frmKonsAusgabe", "Cmd_retour_Click", [this] { Cmd_retour_Click(); }); });
}

bool frmKonsAusgabe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_knr_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txt_knr_KeyPress(13);
                // The key is used up here, so the line edit does not see Enter. A FocusOut instead
                // runs on to the end of the function and is still handled by the field itself.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the field within the screen; a message box or a drop-down taking the focus
            // is no leaving.
            if (hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
                guarded("frmKonsAusgabe", "txt_knr_LostFocus", [this] { txt_knr_LostFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Enter does not look up the unit directly. It sends a Tab, the Tab moves the focus, the FocusOut
// reaches eventFilter, and that calls txt_knr_LostFocus. Leaving the field by mouse takes the same
// last steps, so there is one way into the lookup.
void frmKonsAusgabe::txt_knr_KeyPress(int keyAscii)
{
    if (keyAscii != 13) return;
    // The Tab reaches the field after this handler, so the lookup runs as an event of its own.
    QTimer::singleShot(0, this, [this] {
        // The target is chosen when the timer fires, not when the key is pressed, as the focus may
        // have moved in between. Without a focused widget the Tab goes to the number field.
        QWidget* target = QApplication::focusWidget();
        mod_sendkeys::SendKeyString(QStringLiteral("{TAB}"), target ? target : txt_knr_);
    });
}

// The labels that hold data of the shown unit or its patient. A new value label must be added
// here, or it would keep the previous patient's value when the next number is scanned.
QList<QLabel*> frmKonsAusgabe::panelLabels() const
{
    return {L_NAME_, L_VORNAME_, L_GEBURTSDATUM_, L_GESCHLECHT_, L_KNR_, L_BLUTART_, L_PNR_, L_AUFNAHME_, L_Ablaufdatum_,
            L_PATIENTENBLUTGRUPPE_, L_Blutgruppe_, L_OPDatum_, L_LastKreuzprobe_, L_Standing_};
}

// The labels themselves are the record of the shown unit, and this takes a copy of them. The
// values are matched to the struct by position: pnr, aufnahme, knr, bart, name. With no unit shown
// they are empty.
frmKonsAusgabe::PanelUnit frmKonsAusgabe::panelUnit() const
{
    return {trim(L_PNR_->text()), trim(L_AUFNAHME_->text()), trim(L_KNR_->text()), trim(L_BLUTART_->text()), trim(L_NAME_->text())};
}

void frmKonsAusgabe::reset_barcode()
{
    Proc p("[frmKonsAusgabe] Public Sub reset_barcode()");
    p(1, [&] {
        for (QLabel* l : panelLabels()) l->clear();
    });
    p(2, [&] { HScroll1_->hide(); });
    // The field starts with the configured default text rather than empty. The END key sent in the
    // last step puts the cursor behind it, so further input is appended.
    p(3, [&] { txt_knr_->setText(settings::text(QStringLiteral("KONSNR_VORGABE"))); });
    p(4, [&] {
        Cmd_ausgabe_->hide();
        Cmd_retour_->hide();
        chk_NotfallausgabeBC_->hide();
        // The last step of the lookup may have disabled the box, so it is enabled again for the
        // next unit.
        chk_NotfallausgabeBC_->setEnabled(true);
    });
    p(5, [&] { platform::DoEvents(); });
    p(6, [&] {
        // Focus events are delivered inside setFocus, so the flag has to be up around that call. A
        // FocusOut of the number field arriving then is ignored by txt_knr_LostFocus.
        resettingFocus_ = true;
        txt_knr_->setFocus();
        resettingFocus_ = false;
        mod_sendkeys::SendKeyString(QStringLiteral("{END}"), txt_knr_);
    });
}

// Looks up the number when the field is left. Each step may end the lookup. The buttons are hidden
// first and shown only after the unit's data is filled in, so an early end leaves nothing to
// issue.
void frmKonsAusgabe::txt_knr_LostFocus()
{
    // A question of the lookup may move the focus again; that is no second leaving.
    if (lookingUp_ || resettingFocus_ || gIssueByBarcode != 1) return;
    lookingUp_ = true;
    // Clears the flag on every way out, including the many early returns. A flag left set would
    // make all later scans do nothing.
    const auto done = qScopeGuard([this] { lookingUp_ = false; });
    Proc p("[frmKonsAusgabe] Private Sub txt_knr_LostFocus()");
    p(1, [&] {
        for (QLabel* l : panelLabels()) l->clear();
        // The buttons and the emergency mark belong to the unit shown: none is shown now.
        Cmd_ausgabe_->hide();
        Cmd_retour_->hide();
        chk_NotfallausgabeBC_->setChecked(false);
        chk_NotfallausgabeBC_->hide();
        // A pick left from the previous scan would otherwise narrow the query for this unit to the
        // wrong patient.
        gPickedPnr.clear();
        gPickedAufnahme.clear();
    });
    p(2, [&] {
        QString number = trim(txt_knr_->text());
        short test = 0;
        Module8::tstknr(number, trim(Combo1_->currentText()), test, db_);
        // What tstknr leaves in number goes back into the field. The following steps read the
        // field again, not this variable.
        txt_knr_->setText(number);
    });
    bool productOk = true;
    p.guard(3, [&] {
        productOk = mod_hemorauh::CheckKonserve4Maske(txt_knr_, Combo1_);
        // The focus moves to the product only when a number was entered. With an empty field it
        // stays where the user put it.
        if (!productOk && !rtrim(txt_knr_->text()).isEmpty()) Combo1_->setFocus();
    });
    if (!productOk || p.left()) return;
    // Number and product are read once, after the checks that may change the fields. All queries
    // below then use the same pair, even if a dialog is open in between.
    const QString knr = trim(txt_knr_->text());
    const QString bart = trim(Combo1_->currentText());
    QHash<QString, int> autologous;
    p.guard(4, [&] {
        const db::Recordset master = db_.query(QStringLiteral("SELECT blutart, EIGENBLUT FROM blutart WHERE aktiv = -1"));
        // Maps each active product to its EIGENBLUT value, with NULL stored as 0. The check in
        // step 9 treats -1 as autologous, and a product missing from the map also gives 0.
        for (const auto& r : master.rows()) autologous.insert(trim(r.at(0).toString()), r.at(1).isNull() ? 0 : r.at(1).toInt());
    });
    bool several = false;
    p.guard(5, [&] {
        if (knr.isEmpty() || !mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(knr, bart, db_)) return;
        frmKonsausPatienten choice(this);
        // COALESCE keeps rows whose Name is NULL, because a plain comparison with NULL would drop
        // them. The same condition is used for the unit itself below, so the dialog offers only
        // rows that query can find.
        const db::Recordset rs = db_.query(QStringLiteral("SELECT Pnr, Aufnahme, Name, Vorname, Gdat FROM blutaust WHERE "
                                                          "COALESCE(Name, '') <> '***' AND KNR = ? AND Bart = ?"),
                                           {knr, bart});
        for (const auto& r : rs.rows()) {
            QStringList cells;
            // The index follows the column order of the SELECT, so 4 is Gdat, the one cell
            // converted for display. Changing the order of the columns means changing this test
            // too.
            for (int i = 0; i < 5; ++i) {
                if (r.at(i).isNull()) cells << QStringLiteral(" ");
                else if (i == 4) cells << rtrim(Module8::ChangeDat2DDMMYYYY(trim(r.at(i).toString())));
                else cells << trim(r.at(i).toString());
            }
            choice.addPatient(cells.join(QLatin1Char('\t')));
        }
        platform::execModal(choice);
        // A unit prepared for several goes only to the patient picked: no pick ends the lookup.
        several = true;
    });
    if (p.left()) return;
    // Both parts of the pick are needed, since the query below narrows by patient only when both
    // are set. With one missing it would show the first patient's row instead.
    if (several && (rtrim(gPickedPnr).isEmpty() || rtrim(gPickedAufnahme).isEmpty())) return;
    db::Recordset unit;
    p.guard(6, [&] {
        QString sql = QStringLiteral("SELECT * FROM blutaust WHERE COALESCE(Name, '') <> '***' AND KNR = ? AND Bart = ?");
        db::Params keys{knr, bart};
        if (!rtrim(gPickedPnr).isEmpty() && !rtrim(gPickedAufnahme).isEmpty()) {
            sql += QStringLiteral(" AND Pnr = ? AND Aufnahme = ?");
            keys << trim(gPickedPnr) << trim(gPickedAufnahme);
        }
        // The first row is the one shown, so the order makes the result the same on each scan if
        // several rows match.
        unit = db_.query(sql + QStringLiteral(" ORDER BY Pnr, Aufnahme"), keys);
        if (!unit.isEOF()) return;
        // Whole, and with where the unit stands: the person sees why it is not offered for issue.
        QString standing;
        if (!knr.isEmpty()) {
            // No active stock row, a row with a blank status and a row with a status are told
            // apart. For number W0000000000000, product EK and status RES the label reads
            // "W0000000000000 EK: Status RES". With an empty number the label stays empty.
            const auto stat = db_.scalar(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1"), {knr, bart});
            standing = !stat ? QStringLiteral("nicht im Bestand")
                       : trim(stat->toString()).isEmpty() ? QStringLiteral("frei, keinem Patienten bereitgestellt")
                                                          : QStringLiteral("Status ") + trim(stat->toString());
            standing = knr + QLatin1Char(' ') + bart + QStringLiteral(": ") + standing;
        }
        L_NAME_->setText(kNoUnitFound);
        L_Standing_->setText(standing);
    });
    if (p.left() || unit.isEOF()) return;
    p.guard(7, [&] {
        // Copies one column of the current row to a label. A NULL leaves the label as it was,
        // which is empty after step 1.
        const auto put = [&](QLabel* l, const char* column, bool date = false) {
            const QString c = QString::fromLatin1(column);
            if (unit.isNull(c)) return;
            const QString v = trim(unit.text(c));
            l->setText(date ? trim(Module8::ChangeDat2DDMMYYYY(v)) : v);
        };
        put(L_NAME_, "Name");
        put(L_VORNAME_, "Vorname");
        put(L_GEBURTSDATUM_, "Gdat", true);
        put(L_GESCHLECHT_, "Geschlecht");
        put(L_KNR_, "KNR");
        put(L_BLUTART_, "Bart");
        put(L_PNR_, "Pnr");
        put(L_AUFNAHME_, "Aufnahme");
        // The expiry is the stock row's, the one the issue checks: the list's copy may be older.
        const auto stock = db_.scalar(QStringLiteral("SELECT abldat FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1"), {knr, bart});
        L_Ablaufdatum_->setText(stock ? unitExpiryShown(stock->toString()) : QString());
        put(L_PATIENTENBLUTGRUPPE_, "PatBgr");
        put(L_Blutgruppe_, "Bgr");
        put(L_OPDatum_, "opdatum");
        Cmd_ausgabe_->show();
        Cmd_retour_->show();
    });
    // Taken after the labels are filled, so the crossmatch is searched for the patient and
    // admission on the screen, not just for the scanned number.
    const PanelUnit shown = panelUnit();
    p(8, [&] {
        // The crossmatches in the order they were entered: the last one shows.
        const db::Recordset kr = db_.query(QStringLiteral("SELECT anadat, wannein FROM kr_anal WHERE bart = ? AND pnr = ? AND knr = ? "
                                                          "AND aufnahme = ? AND aktiv = -1 ORDER BY wannein"),
                                           {bart, shown.pnr, shown.knr, shown.aufnahme});
        if (kr.rows().empty()) return;
        const QVariantList& last = kr.rows().back();
        QString text;
        if (!last.at(0).isNull()) text = trim(last.at(0).toString());
        // Only the last eight characters are kept: a value ending in "10:15:30" adds that time
        // after the date. If anadat is NULL, the time stands alone after two spaces.
        if (!last.at(1).isNull()) text += QStringLiteral("  ") + trim(last.at(1).toString()).right(8);
        L_LastKreuzprobe_->setText(text);
    });
    bool goOn = true;
    // A return inside a step leaves only that step's lambda. goOn carries the refusal out, and it
    // is tested after each question so that no further one is asked once the panel has been
    // emptied.
    const auto decline = [&] {
        goOn = false;
        reset_barcode();
        mIssueRunning = 0;
    };
    p(9, [&] {
        const db::Recordset product =
            db_.query(QStringLiteral("SELECT eigenblut FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        // Goes on only when the scanned product's eigenblut is exactly 0. An unknown product or a
        // NULL value asks nothing.
        if (product.isEOF() || product.isNull(QStringLiteral("eigenblut")) || product.field(QStringLiteral("eigenblut")).toInt() != 0)
            return;
        const db::Recordset units =
            db_.query(QStringLiteral("SELECT bart FROM blutban1 WHERE pnr = ? AND (stat = 'RES' OR stat = 'BER') AND aktiv = -1"), {shown.pnr});
        for (const auto& u : units.rows()) {
            // The question comes once for each autologous unit reserved or ready for the patient.
            // With two such units, a Yes to the first leads to the second question, and a No ends
            // the lookup at once.
            if (autologous.value(trim(u.at(0).toString())) != -1) continue;
            const int answer = platform::MsgBox(QStringLiteral("In Ihrem Kühlschrank befinden sich noch autologe Konserven für ") +
                                                    QStringLiteral("Patient(in) ") + L_NAME_->text() + QLatin1Char(' ') +
                                                    L_VORNAME_->text() +
                                                    QStringLiteral(". Wollen Sie dennoch eine nicht Autologe-Konserve ausgeben?"),
                                                platform::vbYesNo);
            if (answer == platform::vbNo) {
                decline();
                return;
            }
        }
    });
    if (!goOn || p.left()) return;
    p(10, [&] {
        if (settings::integer("CHECK_EB_4_NAMENSGLEICHE_PATIENTEN") != 1) return;
        if (!Module8::Check4AuthologeKonservenWithName_Vorname(L_NAME_->text(), L_VORNAME_->text(), L_GEBURTSDATUM_->text(),
                                                               L_PNR_->text(), L_BLUTART_->text(), QStringLiteral("KONSAUS")))
            decline();
    });
    if (!goOn || p.left()) return;
    p(11, [&] {
        const int eb = settings::integer("LINDGAU_EIGENBLUT");
        // Both 1 and -1 count as switched on here, unlike the other settings in this function,
        // which are compared with 1 alone.
        if (eb != 1 && eb != -1) return;
        if (!service(lookupServices().EigenblutVorhanden4Patient, "EigenblutVorhanden4Patient")(L_PNR_->text(), db_)) return;
        if (platform::MsgBox(QStringLiteral("Für den Patienten sind bereits Eigenblut - Konserven im Eigenblutmodul vorhanden !!!!\r\n"
                                            "wollen Sie wirklich Fremdblutkonserven ausgeben ?"),
                             platform::vbInformation + platform::vbYesNo, QString::fromUtf8(kCaption)) == platform::vbNo)
            decline();
    });
    if (!goOn || p.left()) return;
    p(12, [&] {
        const bool notfall = settings::integer("KONSAUS_NOTFALL") == 1;
        // Reached only when no question was declined. Without the setting the box stays hidden and
        // disabled, and Cmd_ausgabe_Click tests the setting again before it counts the mark.
        chk_NotfallausgabeBC_->setEnabled(notfall);
        chk_NotfallausgabeBC_->setVisible(notfall);
    });
}

void frmKonsAusgabe::Cmd_ausgabe_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Cmd_ausgabe_Click()");
    const QString caption = QString::fromUtf8(kCaption);
    short notfall = 0;
    p(1, [&] { Module2::SetHourglass(this); });
    bool closeNow = false;
    p.guard(2, [&] { closeNow = !dailyRunDone(); });
    // Here only the hourglass has been set, so only that is undone. The end helper is for the
    // exits after step 3.
    if (closeNow || p.left()) {
        Module2::ResetHourglass(this);
        if (closeNow) pbExit_Click();
        return;
    }
    // The unit the panel shows now is the one booked, whatever the panel shows later.
    const PanelUnit unit = panelUnit();
    // Every exit after step 3 has to call this. Otherwise the issue button stays disabled and
    // mIssueRunning stays at -1.
    const auto end = [&] {
        mIssueRunning = 0;
        Cmd_ausgabe_->setEnabled(true);
        Module2::ResetHourglass(this);
    };
    p(3, [&] {
        Cmd_ausgabe_->setEnabled(false);
        mIssueRunning = -1;
    });
    bool refused = false;
    p.guard(4, [&] {
        // The admission must have exactly four characters once trailing blanks are cut: "0012"
        // passes, "012" is refused. An empty panel fails here too.
        if (rtrim(L_AUFNAHME_->text()).length() == 4 && !unit.knr.isEmpty()) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Hemora Aufnahme konnte nicht gelesen werden !! Bitte erneut mit Barcode bzw. Konservennummer "
                                        "versuchen"),
                         platform::vbCritical, caption);
    });
    if (refused || p.left()) {
        end();
        return;
    }
    p(5, [&] {
        if (settings::integer("KONSAUS_NOTFALL") == 1 && chk_NotfallausgabeBC_->isChecked()) notfall = -1;
        // The mark has been read into notfall and is taken off at once, so it cannot carry over to
        // another unit if the issue is refused further down.
        chk_NotfallausgabeBC_->setChecked(false);
    });
    p.guard(6, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1 || !Module8::IsStationExtern(unit.pnr, unit.aufnahme, db_)) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Die Ausgabe für ") + unit.bart + QLatin1Char(' ') + unit.knr +
                             QStringLiteral(" muss mittels Lieferscheinmodul erfolgen, da es eine Konservenausgabe nach extern ist!!"),
                         platform::vbInformation, caption);
    });
    if (refused || p.left()) {
        end();
        return;
    }
    p(7, [&] { gIssueTakenOverBy.clear(); });
    // From here the booking's update points paint nothing: the screen is painted once at its end.
    HeldPaints paints(this);
    // Nine cells, as wide as a row of mUnitTable, into which the entry is copied in step 11. It
    // must be filled before reset_barcode, because three cells are read from the labels here.
    const QStringList entry{unit.pnr,
                            unit.aufnahme,
                            unit.knr,
                            unit.bart,
                            unit.name,
                            trim(L_VORNAME_->text()),
                            trim(L_GEBURTSDATUM_->text()),
                            trim(L_GESCHLECHT_->text()),
                            QString()};
    bool booked = false;
    p(8, [&] {
        IssueWay way;
        way.notfall = notfall;
        QString lsnr, auf = unit.aufnahme;
        // Cleared just before the booking, so that a set flag in step 9 stems from this booking
        // and not from an earlier one.
        listOutdated_ = false;
        booked = bookUnit(entry, QString(), QString(), way, lsnr, auf);
    });
    p(9, [&] {
        if (listOutdated_) {
            listOutdated_ = false;
            Timer1_Timer();
        }
        status_end();
    });
    p(10, [&] {
        if (settings::integer("KONSAUS_NOTFALL") == 1) chk_NotfallausgabeBC_->setChecked(false);
    });
    p(11, [&] {
        // The issued unit's patient is asked for the serum's rack.
        if (!booked || settings::integer("PAT_S_FRIEREN") != 1) return;
        mUnitTable.assign(501, QStringList(9));
        // pat_frieren_status takes no arguments, so the unit is placed beforehand as the only
        // entry of the shared table. This replaces whatever the table held.
        mUnitTable[0] = entry;
        mUnitCount = 1;
        pat_frieren_status();
        // isHidden tells whether the widget itself was hidden, whatever the state of its parents.
        // If the rack panel was opened, the barcode panel makes room for it.
        if (!PictFrieren_->isHidden()) Picture1_->hide();
    });
    // Runs whether or not the unit was booked, so after an attempt the number must be scanned
    // again.
    p(12, [&] { reset_barcode(); });
    end();
    // Comes after end, so the button enabled again is part of the one repaint.
    paints.paintNow();
}

void frmKonsAusgabe::Cmd_retour_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Cmd_retour_Click()");
    // Set back first, so that a "1" left from an earlier take-back cannot count for this one.
    p(1, [&] { L_RETOUR_->setText(QStringLiteral("0")); });
    p(2, [&] {
        if (settings::integer("RETOURNAHME_CHECK") != 1) {
            // Without the check there is no dialog to confirm in, so the switch is set here
            // directly.
            L_RETOUR_->setText(QStringLiteral("1"));
            retour_on_barcode();
            return;
        }
        // The dialog holds the unit it shows; the take-back after it acts on that unit, and the
        // screen takes no input while it is open.
        const PanelUnit unit = panelUnit();
        {
            // The dialog gets the switch label along with the unit. The take-back afterwards does
            // nothing unless the label then reads "1". The inner block destroys the dialog before
            // the take-back starts.
            Frm_Att_Kons_Retour dialog(unit.knr, unit.bart, unit.name, L_RETOUR_, db_, this);
            platform::execModal(dialog);
        }
        retour_on_barcode(unit);
    });
}

void frmKonsAusgabe::retour_on_barcode() { retour_on_barcode(panelUnit()); }

void frmKonsAusgabe::retour_on_barcode(const PanelUnit& unit)
{
    Proc p("[frmKonsAusgabe] Public Sub retour_on_barcode()");
    QString auf = unit.aufnahme;
    // Without a unit there is nothing to take back.
    if (unit.knr.isEmpty() || unit.bart.isEmpty() || unit.pnr.isEmpty()) return;
    p(1, [&] {
        // The admission is sought in three places: the one shown, then an active crossmatch of
        // this unit and patient not marked NEIN, then the patient's master data.
        if (!auf.isEmpty()) return;
        const db::Recordset kr = db_.query(QStringLiteral("SELECT aufnahme FROM kr_anal WHERE aktiv = -1 AND bart = ? AND knr = ? AND pnr = ? "
                                                          "AND COALESCE(kr_OK, '') <> 'NEIN'"),
                                           {unit.bart, unit.knr, unit.pnr});
        if (!kr.isEOF() && !kr.isNull(QStringLiteral("aufnahme"))) auf = trim(kr.text(QStringLiteral("aufnahme")));
        if (!auf.isEmpty()) return;
        const db::Recordset pd =
            db_.query(QStringLiteral("SELECT aufnahme FROM patdat WHERE aktiv = -1 AND pnr = ? ORDER BY aufnahme"), {unit.pnr});
        // The rows are sorted ascending, so the last is the highest: from "0001" and "0003" it
        // takes "0003".
        if (!pd.rows().empty() && !pd.rows().back().at(0).isNull()) auf = trim(pd.rows().back().at(0).toString());
    });
    if (p.left() || L_RETOUR_->text() != QLatin1String("1")) return;
    // No admission found: the take-back runs with an empty one, never with NULL.
    if (auf.isNull()) auf = QStringLiteral("");
    HeldPaints paints(this);
    bool done = false, notListed = false;
    // Both admissions are passed on: the one shown, which may be empty, and the one found above.
    p(2, [&] { done = takeBackUnit(unit.pnr, unit.aufnahme, auf, unit.knr, unit.bart, false, notListed); });
    if (notListed)
        platform::MsgBox(QStringLiteral("Die Konserve ") + unit.knr + QLatin1Char(' ') + unit.bart + QStringLiteral(" ist für den Patienten ") +
                             unit.pnr + QStringLiteral(" nicht zur Ausgabe bereit und wurde nicht zurückgenommen."),
                         platform::vbCritical, QString::fromUtf8(kCaption));
    // If the unit was neither taken back nor reported as not listed, the panel keeps showing it
    // and can be used again.
    if (!done && !notListed) return;
    p(3, [&] {
        if (notListed) Timer1_Timer();
        status_end();
    });
    // The panel is emptied after a take-back and also when the unit was not listed, since what it
    // showed no longer holds in either case.
    p(4, [&] { reset_barcode(); });
    paints.paintNow();
}
