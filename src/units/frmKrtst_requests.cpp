// frmKrtst: the buttons of the list panel that work on the marked requests without a result:
// "Anforderung zurückweisen" gives a reserved unit back to the stock and counts the request down;
// "Kreuztest-Anforderung Drucken" reprints the work sheet of the marked units.
#include "units/frmKrtst.h"

#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/Module9.h"
#include "data/Requests.h"
#include "platform/Platform.h"
#include "units/frmKrtst_documents.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace hemora;
using hemora::vb::trim;

void frmKrtst::Command5_Click()
{
    Proc p("[frmKrtst] Private Sub Command5_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command5->setEnabled(false);
    });
    if (SSDBGrid1->selectedCount() == 1) {
        QString pnr, aufnahme, knr, bart;
        int answer = platform::vbNo;
        p(2, [&] {
            const Bookmark b = SSDBGrid1->selectedBookmark(0);
            const auto cell = [&](const char* key) { return trim(SSDBGrid1->cell(b, QString::fromLatin1(key))); };
            pnr = cell("PNR");
            aufnahme = cell("AUFNAHME");
            knr = cell("KNR");
            bart = cell("BART");
            answer = platform::MsgBox(QStringLiteral("Wollen Sie die Konservenanforderung für ") + cell("NAME") +
                                          QLatin1Char(' ') + cell("VORNAME") + QStringLiteral(" Konservennummer ") + knr +
                                          QStringLiteral(" Blutart ") + bart + QStringLiteral(" zurücknehmen?"),
                                      platform::vbYesNo);
            platform::DoEvents();
        });
        p(3, [&] {
            if (answer != platform::vbYes) return;
            // The reservation, the stock row and the request change together or not at all.
            db.transaction([&] {
                const db::Params keys{pnr, aufnahme, knr, bart};
                const QString where = QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?");
                // Only the workstation that ends the reservation counts the request down.
                if (DB_UPDATE::End_Konszu_Reserved(pnr, aufnahme, knr, bart, db) == 0) return;
                // The request the reservation served, read before its row goes, shrinks by the unit.
                const requests::Served served = requests::served(db, knr, bart, pnr, aufnahme);
                db.execute(QStringLiteral("DELETE FROM konszu") + where + QStringLiteral(" AND stat = 'END'"), keys);
                DB_UPDATE::Free_Blutban1_Reserved(pnr, aufnahme, knr, bart, db);
                requests::count(db, served, requests::Change::Withdrawn);
            });
        });
        p(4, [&] { timer2_->start(); });
    } else {
        p(5, [&] {
            Module2::ResetHourglass(this);
            platform::MsgBox(QStringLiteral("Sie müssen eine Konserve markieren oder Sie haben mehr als eine Konserve markiert!"),
                             platform::vbOKOnly);
        });
    }
    p(6, [&] {
        Module2::ResetHourglass(this);
        Command5->setEnabled(true);
    });
}

void frmKrtst::Command2_Click()
{
    Proc p("[frmKrtst] Private Sub Command2_Click()");
    p(1, [&] {
        Command2->setEnabled(false);
        Command3->setEnabled(false);
        Module2::SetHourglass(this);
    });
    short flag = 0;
    p(2, [&] { markierung_check(flag); });
    p(3, [&] {
        if (flag != 0) return;
        for (const Bookmark b : SSDBGrid1->selectedBookmarks())
            DB_UPDATE::Update_Blutban1_druck0_BY_KNR_BART(trim(SSDBGrid1->cell(b, QStringLiteral("KNR"))),
                                                         trim(SSDBGrid1->cell(b, QStringLiteral("BART"))), db);
        krtstDocuments().kreuz_dru(db, Label14->text());
    });
    p(4, [&] {
        Command2->setEnabled(true);
        Command3->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}
