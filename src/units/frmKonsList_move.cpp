// Forwarding, return to the supplier and destruction of a stock unit.
#include "units/frmKonsList.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/CurrentRow.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "units/StockServices.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;

namespace hemora::stock {

namespace {

const QString kLeaving = QStringLiteral("('WTG', 'VRN', 'RET')");

QString cell(const db::Recordset& rs, const QVariantList& row, const char* column)
{
    const QVariant v = row.at(rs.indexOf(QString::fromLatin1(column)));
    return v.isNull() ? QString("") : v.toString();
}

bool externalHouses() { return settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1; }

}  // namespace

MoveResult moveUnitOutOfStock(const StockMove& move, db::Database& db, QString* lsnr)
{
    Proc p("[frmKonsList] Private Function KonsWeiterRetour(KNR As String, BART As String, Weg As Integer) As Boolean",
           {{"KNR", move.knr}, {"BART", move.bart}, {"Weg", move.way}});
    static const char* const kStatus[] = {"WTG", "RET", "VRN"};
    const QString newStat = QString::fromLatin1(kStatus[move.way]);
    const QString knr = hemora::vb::trim(move.knr), bart = hemora::vb::trim(move.bart);
    const QDateTime now = clock::now();
    const QString today = now.toString(QStringLiteral("yyyy.MM.dd")), time = now.toString(QStringLiteral("HH:mm:ss"));

    // The SAP bookings read the unit's stock row and its supplier, which the move does not change
    // before it deletes the row; they show their own messages, so they are planned before the unit
    // of work and their rows written in it, once the locked re-read accepted the unit.
    StockHooks::Booking booking;
    p(1, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1 || move.way == 0) return;
        // No booking for a unit another workstation has moved or taken meanwhile.
        const db::Recordset current = db.query(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
        const db::Recordset product = db.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        if (current.isEOF() || !mayLeaveStock(current.text(QStringLiteral("stat")),
                                          !product.isEOF() && product.field(QStringLiteral("EIGENBLUT")).toInt() == -1))
            return;
        if (move.way == 2) booking = stockHooks().SAPMATBuchung4KonsVernichten(bart, knr, db);
        else if (move.way == 1) booking = stockHooks().SAPMATBuchung4KonsRetour(bart, knr, db);
    });

    MoveResult result = MoveResult::Failed;
    QStringList logLines;
    QString drawn;
    p(2, [&] {
        // Known only once the unit of work has committed.
        MoveResult pending = MoveResult::Failed;
        Module9::frame::atomically(db, [&] {
            logLines.clear();
            drawn.clear();
            pending = MoveResult::Failed;
            const QString lockRead = QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") +
                                     db.forUpdate();
            const db::Recordset kept = db.query(lockRead, {knr, bart});
            if (kept.isEOF()) {
                pending = MoveResult::Gone;
                return;
            }
            const db::Recordset product =
                db.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
            const bool autologous = !product.isEOF() && product.field(QStringLiteral("EIGENBLUT")).toInt() == -1;
            if (!mayLeaveStock(kept.text(QStringLiteral("stat")), autologous)) {
                pending = MoveResult::NoLongerAllowed;
                return;
            }
            if (booking) booking(db);
            const QString keyOfUnit = knr + bart + today + time;
            // Forwarded to another house, through the gate: a unit still in stock for nobody.
            std::optional<unitgate::Decision> gate;
            if (unitgate::needsPermit(newStat)) {
                gate = unitgate::decide(db, {knr, bart, QString(), QString(), unitgate::Road::Forward});
                if (!*gate) {
                    pending = MoveResult::NoLongerAllowed;
                    return;
                }
            }
            DB_UPDATE::Update_Blutban1_Leaving(newStat, move.recipient.leftJustified(8, QLatin1Char(' '), true),
                                               QString::number(gUserCode.trimmed().toLongLong()), keyOfUnit, knr, bart, db,
                                               gate ? &*gate->permit : nullptr);
            const db::Recordset leaving = db.query(QStringLiteral("SELECT knr, bart FROM blutban1 WHERE stat IN ") + kLeaving);
            for (const auto& r : leaving.rows())
                Module5::wannaus_bei_Konserven(hemora::vb::trim(r.at(0).toString()), hemora::vb::trim(r.at(1).toString()), db);

            // Every row on its way out goes whole into the history, once, and leaves the stock; on
            // the server under lock, as another workstation may be moving the same rows.
            const db::Recordset rows = db::lockStockForHistory(db, {QStringLiteral("WTG"), QStringLiteral("VRN"), QStringLiteral("RET")});
            QStringList marks;
            for (int i = 0; i < rows.columns().size(); ++i) marks << QStringLiteral("?");
            const QString copy = QStringLiteral("INSERT INTO ban1old (") + rows.columns().join(QStringLiteral(", ")) +
                                 QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            QString remark = hemora::vb::trim(move.remark);
            if (!rows.rows().empty() && !remark.isEmpty()) {
                Module2::DBExecute(QStringLiteral("INSERT INTO kons_anm (intb1old, anmerkung) VALUES (?, ?)"), db,
                                   {keyOfUnit, remark});
            }
            for (const auto& r : rows.rows()) {
                Module2::DBExecute(copy, db, db::Params(r.begin(), r.end()));
                const bool theUnit = hemora::vb::trim(cell(rows, r, "KNR")) == knr && hemora::vb::trim(cell(rows, r, "bart")) == bart &&
                                     cell(rows, r, "AKTIV").toInt() == -1;
                if (theUnit && move.way == 2)
                    Module5::write_to_verab_verni(QStringLiteral("VERNI"), now.toString(QStringLiteral("yyMM")), cell(rows, r, "bart"),
                                                  cell(rows, r, "BGR").leftJustified(3, QLatin1Char(' '), true), QStringLiteral("BBANK"),
                                                  db);
                logLines << QStringLiteral("KONSVERBAR ") + cell(rows, r, "stat") + cell(rows, r, "KNR") + QLatin1Char(' ') +
                                cell(rows, r, "bart") + QLatin1Char(' ') + cell(rows, r, "BGR") + QLatin1Char('\t') +
                                cell(rows, r, "abldat") + QLatin1Char(' ') + cell(rows, r, "WEREIN") + QLatin1Char(' ') +
                                cell(rows, r, "WANNEIN") + QLatin1Char(' ') + gUserCode + QLatin1Char(' ') + today + time;
            }
            // Only the rows copied leave: on the server a row another workstation set on its way out
            // since the locked read (a bag destroyed at a ward) would go without its history row.
            for (const auto& r : rows.rows()) {
                QStringList where;
                db::Params key;
                for (const char* column : {"INTB1OLD", "KNR", "bart", "stat", "AKTIV"}) {
                    const QVariant v = r.at(rows.indexOf(QString::fromLatin1(column)));
                    if (v.isNull()) {
                        where << QString::fromLatin1(column) + QStringLiteral(" IS NULL");
                    } else {
                        where << QString::fromLatin1(column) + QStringLiteral(" = ?");
                        key << v;
                    }
                }
                Module2::DBExecute(QStringLiteral("DELETE FROM blutban1 WHERE ") + where.join(QStringLiteral(" AND ")), db, key);
            }

            if (!hemora::vb::trim(move.recipient).isEmpty() && externalHouses() && move.way == 0) {
                // The number is drawn under the same lock as the delivery notes, inside this unit of work.
                drawn.clear();
                if (Proc::outcomeOf([&] {
                        Write_spec_for_hemora::write_to_Lieferschein_neu(
                            drawn, knr, bart, hemora::vb::trim(move.contact), hemora::vb::trim(move.transportMeans),
                            hemora::vb::trim(move.transportNr), QString(""), QString(""), hemora::vb::trim(move.tempTaleNr), db);
                    }) != Proc::Completed ||
                    drawn.isEmpty())
                    throw HemoraError(err::InternalError, QStringLiteral("Keine Lieferscheinnummer erhalten"));
            }
            pending = MoveResult::Moved;
        });
        result = pending;
    });
    if (result != MoveResult::Moved) return p.left() ? MoveResult::Failed : result;
    if (lsnr) *lsnr = drawn;

    p(3, [&] {
        // The log is opened once for all the moved units' lines.
        const Module5::frame::KeepLogsOpen keepLog;
        for (const QString& line : logLines) Module5::frame::appendLog(gLogKonserven, line);
    });
    p(4, [&] {
        if (drawn.isEmpty()) return;
        const db::Recordset inst = db.query(QStringLiteral("SELECT refinst FROM inst WHERE INSTNr = ?"), {hemora::vb::trim(move.recipient)});
        if (inst.isEOF() || hemora::vb::trim(inst.text(QStringLiteral("refinst"))).isEmpty()) return;
        stockHooks().LS_WTG_DRUCK_START(knr, bart, hemora::vb::trim(move.remark), hemora::vb::trim(inst.text(QStringLiteral("refinst"))), hemora::vb::trim(move.taker), db);
    });
    return result;
}

}  // namespace hemora::stock

namespace {

QLineEdit* frameLine(const QString& name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

QLabel* frameLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// The recipient number of a box text: behind its first TAB, trimmed; a text without TAB whole.
QString recipientOf(const QString& text)
{
    const int tab = text.indexOf(QLatin1Char('\t'));
    return hemora::vb::trim(tab < 0 ? text : text.mid(tab + 1));
}

}  // namespace

void frmKonsList::buildFrame2()
{
    Frame2_ = new QGroupBox(QStringLiteral("Weiter- / Retourgabe oder Vernichtung von Konserven"), this);
    Frame2_->setObjectName(QStringLiteral("Frame2"));
    Frame2_->setAutoFillBackground(true);
    Label3_ = frameLabel(QStringLiteral("Label3"), QString(), Frame2_);
    const char* const captions[] = {"WEITERGABE", "RETOURSENDUNG", "Vernichtung im Bludepot"};
    auto* ways = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        Option1_[i] = new QRadioButton(QString::fromUtf8(captions[i]), Frame2_);
        Option1_[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        ways->addWidget(Option1_[i]);
    }
    Option1_[0]->setChecked(true);
    Label4_ = frameLabel(QStringLiteral("Label4"), QStringLiteral("Weiter-Retourgabe an:"), Frame2_);
    Combo1_ = new QComboBox(Frame2_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    auto* Label2 = frameLabel(QStringLiteral("Label2"), QStringLiteral("Anmerkungen:"), Frame2_);
    Txt_Anmerkungen_ = new QPlainTextEdit(Frame2_);
    Txt_Anmerkungen_->setObjectName(QStringLiteral("Txt_Anmerkungen"));

    Frame4_ = new QGroupBox(QStringLiteral("Selektionen für externe Häuser"), Frame2_);
    Frame4_->setObjectName(QStringLiteral("Frame4"));
    Txt_TT_Nr_ = frameLine(QStringLiteral("Txt_TT_Nr"), 10, Frame4_);
    Txt_Transportmittel_ = frameLine(QStringLiteral("Txt_Transportmittel"), 40, Frame4_);
    Txt_Kontaktperson_ = frameLine(QStringLiteral("Txt_Kontaktperson"), 40, Frame4_);
    Txt_Uebernehmer_ = frameLine(QStringLiteral("Txt_Uebernehmer"), 40, Frame4_);
    Txt_TransportNr_ = frameLine(QStringLiteral("Txt_TransportNr"), 40, Frame4_);
    auto* Label9 = frameLabel(QStringLiteral("Label9"), QStringLiteral("Transport Nr:"), Frame4_);
    Txt_TransportNr_->hide();
    Label9->hide();
    auto* f4 = new QGridLayout(Frame4_);
    f4->addWidget(frameLabel(QStringLiteral("Label6"), QStringLiteral("TempTale Nummer:"), Frame4_), 0, 0);
    f4->addWidget(Txt_TT_Nr_, 0, 1);
    f4->addWidget(frameLabel(QStringLiteral("Label7"), QStringLiteral("Transportmittel:"), Frame4_), 1, 0);
    f4->addWidget(Txt_Transportmittel_, 1, 1);
    f4->addWidget(frameLabel(QStringLiteral("Label8"), QStringLiteral("Kontaktperson:"), Frame4_), 2, 0);
    f4->addWidget(Txt_Kontaktperson_, 2, 1);
    f4->addWidget(frameLabel(QStringLiteral("Label5"), QStringLiteral("Übernommen von:"), Frame4_), 3, 0);
    f4->addWidget(Txt_Uebernehmer_, 3, 1);
    f4->addWidget(Label9, 4, 0);
    f4->addWidget(Txt_TransportNr_, 4, 1);
    Frame4_->hide();

    Cmnd_W_R_BEST_ = new QPushButton(QStringLiteral("Weiter-/Retourgabe Vernichtung bestätigen"), Frame2_);
    Cmnd_W_R_BEST_->setObjectName(QStringLiteral("Cmnd_W_R_BEST"));
    Command5_ = new QPushButton(QStringLiteral("ABBRECHEN"), Frame2_);
    Command5_->setObjectName(QStringLiteral("Command5"));

    auto* left = new QVBoxLayout;
    left->addWidget(Label3_);
    left->addLayout(ways);
    left->addWidget(Label4_);
    left->addWidget(Combo1_);
    left->addWidget(Label2);
    left->addWidget(Txt_Anmerkungen_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Cmnd_W_R_BEST_);
    buttons->addWidget(Command5_);
    left->addLayout(buttons);
    auto* f2 = new QHBoxLayout(Frame2_);
    f2->addLayout(left, 2);
    f2->addWidget(Frame4_, 1);
    Frame2_->hide();
}

void frmKonsList::Cmnd_Weiter_Retour_Click()
{
    Proc p("[frmKonsList] Private Sub Cmnd_Weiter_Retour_Click()");
    if (grid_->selectedCount() < 1) return;
    QString stat;
    p(1, [&] {
        const hemora::Bookmark b = grid_->selectedBookmark(0);
        keptBart_ = hemora::vb::trim(grid_->cell(b, QStringLiteral("Blutart")));
        keptKnr_ = hemora::vb::trim(grid_->cell(b, QStringLiteral("Konserve Nr.:")));
        stat = hemora::vb::trim(grid_->cell(b, QStringLiteral("Status")));
        keptBgr_ = hemora::vb::trim(grid_->cell(b, QStringLiteral("Blutgruppe")));
    });
    p(2, [&] { mod_SAPMAT::GetInstNr4Kons(keptKnr_, keptBart_, db_); });
    p(3, [&] { keptBgr_ = keptBgr_.left(3); });
    p(4, [&] {
        keptEigenblut_ = 0;
        const db::Recordset rs = db_.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {keptBart_});
        if (!rs.isEOF()) keptEigenblut_ = rs.field(QStringLiteral("EIGENBLUT")).toInt();
    });
    if (p.left()) return;
    if (!hemora::stock::mayLeaveStock(stat, keptEigenblut_ == -1)) {
        platform::MsgBox(QStringLiteral("Sie können nur Konserven aus dem freien Bestand oder Autologe mit den Status <RES> weitergeben!"));
        return;
    }
    p(6, [&] {
        Frame2_->show();
        Frame2_->raise();
        Label3_->setText(QStringLiteral("Konserve mit Konserve Nr.: ") + keptKnr_ + QStringLiteral(" und Blutart: ") + keptBart_ +
                         QStringLiteral(" und Blutgruppe: ") + keptBgr_);
    });
    p(7, [&] {
        const int way = settings::integer("BEFUND_LINDGAU") == 1 ? 1 : 0;
        Option1_[way]->setChecked(true);
        Option1_Click(way);
    });
    p(8, [&] {
        selectSupplier();
        Txt_Anmerkungen_->setFocus();
    });
}

void frmKonsList::selectSupplier()
{
    const QString supplier = mod_SAPMAT::GetInstNr4Kons(keptKnr_, keptBart_, db_);
    for (int i = 0; i < Combo1_->count(); ++i) {
        const QString item = hemora::vb::rtrim(Combo1_->itemText(i));
        const int tab = item.indexOf(QLatin1Char('\t'));
        if (tab >= 0 && item.mid(tab + 1) == supplier) Combo1_->setCurrentIndex(i);
    }
}

void frmKonsList::Option1_Click(int index)
{
    Proc p("[frmKonsList] Private Sub Option1_Click(Index As Integer)", {{"Index", index}});
    p(1, [&] {
        Label4_->setVisible(index != 2);
        Combo1_->setVisible(index != 2);
    });
    p(2, [&] {
        if (index == 0 && settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1) {
            combo1_fill(QString(""));
            Frame4_->show();
            for (QLineEdit* e : {Txt_TT_Nr_, Txt_TransportNr_, Txt_Kontaktperson_, Txt_Uebernehmer_}) e->clear();
            Txt_Anmerkungen_->clear();
            Txt_Anmerkungen_->setFocus();
        } else if (index == 0) {
            Frame4_->hide();
            combo1_fill(QStringLiteral("STANDARD"));
            Txt_Anmerkungen_->setFocus();
        } else {
            combo1_fill(QStringLiteral("STANDARD"));
            Frame4_->hide();
        }
    });
    p(3, [&] { selectSupplier(); });
}

void frmKonsList::Cmnd_W_R_BEST_Click()
{
    Proc p("[frmKonsList] Private Sub Cmnd_W_R_BEST_Click()");
    int way = 0;
    for (int i = 0; i < 3; ++i)
        if (Option1_[i]->isChecked()) way = i;
    const QString boxText = Combo1_->currentText();
    const QString recipient = recipientOf(boxText);
    const auto refuse = [&](const QString& text) {
        platform::MsgBox(text);
        Command1_Click();
        Command5_Click();
    };
    if (way != 2 && recipient.isEmpty()) {
        refuse(QStringLiteral("Sie müssen in der Box Weiter-Retourgabe ein Ziel selektieren"));
        return;
    }
    if (hemora::vb::trim(boxText).isEmpty() && (way == 0 || way == 2)) {
        refuse(QStringLiteral("Sie müssen einen Empfänger selektieren!)"));
        return;
    }
    hemora::stock::StockMove move;
    move.way = way;
    move.knr = keptKnr_;
    move.bart = keptBart_;
    move.recipient = recipient;
    move.remark = Txt_Anmerkungen_->toPlainText();
    move.contact = Txt_Kontaktperson_->text();
    move.transportMeans = Txt_Transportmittel_->text();
    move.transportNr = Txt_TransportNr_->text();
    move.tempTaleNr = Txt_TT_Nr_->text();
    move.taker = Txt_Uebernehmer_->text();
    hemora::stock::MoveResult result = hemora::stock::MoveResult::Failed;
    p(1, [&] {
        Module2::SetHourglass(this);
        result = hemora::stock::moveUnitOutOfStock(move, db_);
        Module2::ResetHourglass(this);
    });
    if (result == hemora::stock::MoveResult::NoLongerAllowed)
        platform::MsgBox(QStringLiteral("Sie können nur Konserven aus dem freien Bestand oder Autologe mit den Status <RES> weitergeben!"));
    p(2, [&] { Command1_Click(); });
    p(3, [&] { Command5_Click(); });
}

void frmKonsList::Command5_Click()
{
    Proc p("[frmKonsList] Private Sub Command5_Click()");
    p(1, [&] {
        Frame2_->hide();
        Cmnd_Weiter_Retour_->setEnabled(false);
        Command2_->setEnabled(false);
    });
}
