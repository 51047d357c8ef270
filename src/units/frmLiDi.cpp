/*
 * Lists the files of the configured folder and loads the chosen one into the work table KonsEin,
 * using the reader that the supplier setting selects. The constructor ends in Form_Load, which
 * fills the list; the button, a double click and the Return key all lead to cmdCommand1_Click.
 * That handler opens db1_, has importFile replace the rows, closes db1_ and then loads
 * konseinbest, which reads the rows over its own connection. The disabled button and the hourglass
 * are handed back in receiptClosed, which konseinbest calls while it unloads.
 */
#include "units/frmLiDi.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/PersonMatch.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "units/konseinbest.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

// Name of the working copy that cmdCommand1_Click makes of a cave_unverbindlich file, beside the
// original. The rows of such an import carry this name as lsfilenr, not the name the user picked.
const QString kCaveCopy = QStringLiteral("LSWorkCave.ORK");

QByteArray readWhole(const QString& path)
{
    // Opened without the text flag, so line ends and control bytes reach the reader unchanged. A
    // file that cannot be opened raises an error, because empty bytes would look like an empty
    // delivery.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw HemoraError(err::FileNotFound, QStringLiteral("Datei nicht gefunden: ") + path);
    return f.readAll();
}

// Whether LS_LIEFERANT (trimmed) names the ISBT 128 V2.2 format under either name: it picks the
// delivery file's reader, nothing else.
bool isbtSupplierSet()
{
    const QString supplier = vb::trim(settings::text(QStringLiteral("LS_LIEFERANT")));
    return supplier == QLatin1String(Module8::kIsbtSupplier) || supplier == QLatin1String(Module8::kIsbtSupplierNord);
}

}  // namespace

frmLiDi::frmLiDi(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLiDi"));
    setWindowTitle(QStringLiteral("Lieferscheindiskette - Dateiselektion"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    filFile1_ = new QListWidget(this);
    filFile1_->setObjectName(QStringLiteral("filFile1"));
    filFile1_->installEventFilter(this);
    cmdCommand1_ = new QPushButton(QStringLiteral("Daten übernehmen"), this);
    cmdCommand1_->setObjectName(QStringLiteral("cmdCommand1"));
    cmdCommand1_->setStyleSheet(QStringLiteral("background-color: #00C000;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filFile1_);
    layout->addWidget(cmdCommand1_);
    setFixedSize(360, 320);
    connect(cmdCommand1_, &QPushButton::clicked, this, [this] { guarded("frmLiDi", "cmdCommand1_Click", [this] { cmdCommand1_Click(); }); });
    connect(filFile1_, &QListWidget::itemDoubleClicked, this,
            [this] { guarded("frmLiDi", "filFile1_DblClick", [this] { cmdCommand1_Click(); }); });
    // Comes last because Form_Load fills the list and enables the button, so both must exist. It
    // can also wait in a message box before the constructor returns.
    Form_Load();
}

frmLiDi::~frmLiDi()
{
    // closeEvent has normally unloaded already; this covers a window destroyed without being
    // closed, so the menu entry still comes back.
    if (!unloaded_) Form_Unload();
}

bool frmLiDi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == filFile1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded("frmLiDi", "filFile1_KeyPress", [this] { cmdCommand1_Click(); });
            // Consumes the key, so the list does not handle it a second time. Key_Enter is the one
            // on the number pad.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmLiDi::Form_Load()
{
    Proc p("[frmLiDi] Private Sub Form_Load()");
    p(1, [&] { Module2::ResetHourglass(this); });
    sDiskPath_ = settings::text(QStringLiteral("LS_DISK_PATH"));
    // The folder may be a drive without its diskette: the user is asked to insert one and try again.
    for (;;) {
        const QDir dir(localPath(sDiskPath_));
        if (dir.exists() && dir.isReadable()) {
            // Stays empty when the user answers No, and step 4 then leaves the list empty without
            // a further message.
            folder_ = dir.path();
            break;
        }
        if (platform::MsgBox(QStringLiteral("Haben Sie eine Diskette eingelegt?"), platform::vbYesNo) != platform::vbYes) {
            menus::restore(QStringLiteral("Kons_lief"));
            folder_.clear();
            break;
        }
    }
    p(3, [&] { cmdCommand1_->setEnabled(true); });
    p(4, [&] {
        filFile1_->clear();
        if (folder_.isEmpty()) return;
        const QStringList files = QDir(folder_).entryList(QDir::Files, QDir::Name);
        filFile1_->addItems(files);
        if (!files.isEmpty()) {
            // No file is preselected, so a click without a choice ends in the "Keine Datei
            // Selektiert" message instead of importing the first file.
            filFile1_->setCurrentRow(-1);
            return;
        }
        platform::MsgBox(QStringLiteral("Keine Diskette oder Diskette unleserlich in Lauferk A:"), platform::vbOKOnly);
    });
}

delivery::Lookups frmLiDi::lookupsOn(db::Database& db)
{
    // The lambdas hold db by reference, so the database must outlive the returned Lookups.
    // importFile uses them up within its first step.
    delivery::Lookups l;
    l.productByCode = [&db](const QString& code) -> std::optional<delivery::Product> {
        const db::Recordset rs =
            db.query(QStringLiteral("SELECT Blutart, bezeichnun FROM blutart WHERE aktiv = -1 AND bartcode = ?"), {code});
        if (rs.isEOF()) return std::nullopt;
        return delivery::Product{rs.text(QStringLiteral("Blutart")), rs.text(QStringLiteral("bezeichnun"))};
    };
    l.blutartOf = [&db](const QString& code) { return Module7::GetBlutart(code, db); };
    l.bezeichnungOf = [&db](const QString& bart) { return Module7::GetBlutartBezeichnung(bart, db); };
    l.autologous = [&db](const QString& bart) {
        // The existence of a row is the answer; the selected 1 carries no meaning.
        return db.scalar(QStringLiteral("SELECT 1 FROM blutart WHERE Blutart = ? AND aktiv = -1 AND EIGENBLUT = -1"), {bart}).has_value();
    };
    l.patients = [&db](const QString& name, const QString& vorname, const QString& gebdat) {
        // gebdat is stored "yyyy.mm.dd"; the file may write "dd.mm.yyyy".
        // The delivery line names no hospital number: the gate's namesakes of the birth date.
        const person::Match m = person::decideAlone(db, {QString(), name, vorname, Module8::ChangeDat2YYYYMMDD(vb::trim(gebdat)), QString()});
        QStringList out;
        // A decided person gives exactly one number. Otherwise the candidates' numbers are
        // returned, so the reader can tell none, one and several apart by the length of the list.
        if (m.isPerson()) return QStringList{m.person()->pnr};
        for (const person::Candidate& c : m.candidates) out << c.pnr;
        return out;
    };
    // The one reader of a unit number: the file's setting picks its reader, never the number's form.
    l.normaliseKnr = [](const QString& knr) {
        const Module8::KnrText t = Module8::tstknrText(knr, QString());
        return delivery::KnrCheck{t.knr, t.tooShort, t.refusal};
    };
    return l;
}

void frmLiDi::importFile(Format format, const QString& path, const QString& lsfilenr, db::Database& db)
{
    // The whole file is read and checked before the table is touched. The database is used for
    // lookups in step 1 and written in step 2.
    Proc p("[frmLiDi] Sub importFile(path As String, lsfilenr As String)", {{"path", path}, {"lsfilenr", lsfilenr}});
    delivery::Reading r;
    p(1, [&] {
        const QByteArray bytes = readWhole(path);
        const delivery::Lookups l = lookupsOn(db);
        switch (format) {
        case Format::Nstob: r = delivery::NstobDeliveryFile(bytes, l); break;
        case Format::Isbt: r = delivery::IsbtDeliveryFile(bytes, l); break;
        case Format::FixedPosition: r = delivery::FixedPositionDeliveryFile(bytes, l); break;
        }
    });
    // Going on after a failed read would empty KonsEin and put nothing in its place.
    if (p.left()) return;
    // Shown before the transaction begins, so no transaction stays open while a message waits for
    // the user.
    for (const delivery::Message& m : r.messages) platform::MsgBox(m.text, m.buttons);
    // The file's units replace this workstation's last import as a whole, or not at all; the lines
    // another workstation imported (and may be receiving) stay.
    p(2, [&] {
        Module9::frame::atomically(db, [&] {
            Module5::delete_tabelle(QStringLiteral("KonsEin"), db);
            // The position is passed with a leading blank, as VB's Str writes a non-negative
            // number: position 3 becomes " 3".
            for (const delivery::Unit& u : r.units)
                Module5::write_to_konsein(u.knr, u.bgr, u.abldat, u.prod2, u.lsnr, lsfilenr, u.prod1, u.bart, u.bezeichnun,
                                          QLatin1Char(' ') + QString::number(u.position), u.prod6, db);
        });
    });
}

void frmLiDi::cmdCommand1_Click()
{
    Proc p("[frmLiDi] Private Sub cmdCommand1_Click()");
    p(1, [&] {
        menus::disable(QStringLiteral("Kons_lief"), QStringLiteral("frmLiDi"));
        Module2::SetHourglass(this);
        cmdCommand1_->setEnabled(false);
    });
    // The current item counts as chosen only while it is also selected; otherwise the name is
    // empty and step 2 stops.
    const QString name = filFile1_->currentItem() && filFile1_->currentItem()->isSelected() ? filFile1_->currentItem()->text() : QString();
    bool stop = false;
    p(2, [&] {
        // Three characters or fewer count as no file: "a.b" is turned away, "a.bc" goes on. The
        // return leaves just this step, which is why stop carries the result out of it.
        if (vb::trim(name).size() > 3) return;
        platform::MsgBox(QStringLiteral("Keine Datei Selektiert"), platform::vbOKOnly);
        stop = true;
    });
    if (stop || p.left()) return;
    p(3, [&] { db1_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(5, [&] {
        const QString supplier = vb::trim(settings::text(QStringLiteral("LS_LIEFERANT")));
        const bool isbt = isbtSupplierSet();
        const QString dir = folder_;
        const auto inFolder = [&dir](const QString& file) { return QDir(dir).filePath(file); };
        // The order of the branches decides. With an ISBT supplier, "L1.ork" goes to the ISBT
        // reader, "x_cave_unverbindlich" is copied first and then goes there too, and "list.txt"
        // falls through to the fixed-position reader, which also serves an empty supplier setting.
        if (supplier == QLatin1String("DRK-BLUTSPENDEDIENST NSTOB")) {
            importFile(Format::Nstob, inFolder(name), name, db1_);
        } else if (isbt && name.right(3).toUpper() == QLatin1String("ORK")) {
            importFile(Format::Isbt, inFolder(name), name, db1_);
        } else if (isbt && name.right(18).compare(QLatin1String("cave_unverbindlich"), Qt::CaseInsensitive) == 0) {
            const QString copy = inFolder(kCaveCopy);
            // QFile::copy does not overwrite an existing file, so a copy left by an earlier import
            // has to go first.
            QFile::remove(copy);
            if (!QFile::copy(inFolder(name), copy))
                throw HemoraError(err::PathNotFound, QStringLiteral("Datei kann nicht kopiert werden: ") + copy);
            importFile(Format::Isbt, copy, kCaveCopy, db1_);
        } else if (supplier.isEmpty() || isbt) {
            // Path and name are joined as they are, unlike in inFolder, so LS_DISK_PATH must bring
            // its own trailing separator here.
            importFile(Format::FixedPosition, localPath(sDiskPath_ + name), name, db1_);
        } else {
            // The receipt window opens after this branch too; emptying the table keeps it from
            // offering lines of this workstation's previous import.
            Module9::frame::atomically(db1_, [&] { Module5::delete_tabelle(QStringLiteral("KonsEin"), db1_); });
            platform::MsgBox(QStringLiteral("Unbekannter Lieferant"), platform::vbOKOnly);
        }
    });
    p(6, [&] { db1_.close(); });
    p(7, [&] {
        // Loading runs konseinbest's own Form_Load; setDeliveryFile then names the file and reads
        // the lines again, before the window is shown.
        auto* receipt = dynamic_cast<konseinbest*>(screens::load(QStringLiteral("konseinbest")));
        if (!receipt) return;
        receipt->setDeliveryFile(name);
        // Inside a parent frame it is the frame that has to move. At 15 twips to the pixel, 100
        // twips are 6.67, rounded to 7.
        QWidget* frame = receipt->parentWidget() ? receipt->parentWidget() : receipt;
        // 100 twips from the left.
        frame->move(7, frame->y());
        screens::show(QStringLiteral("konseinbest"));
    });
    p(8, [&] { menus::restore(QStringLiteral("Kons_lief")); });
}

void frmLiDi::receiptClosed()
{
    cmdCommand1_->setEnabled(true);
    Module2::ResetHourglass(this);
}

void frmLiDi::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void frmLiDi::Form_Unload()
{
    if (unloaded_) return;
    // Set before the work, so the destructor that follows a close finds nothing left to do.
    unloaded_ = true;
    menus::restore(QStringLiteral("Kons_lief"));
    db1_.close();
}
