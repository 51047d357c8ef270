// The admission screen's field handlers that clean what the user typed as the focus leaves a
// field, check the birth date with the child presets, cycle the class value and filter the keys
// of the numeric request fields.
#include "patients/frmPateinneux1.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace hemora {

void frmPateinneux1::proposeSampleTime()
{
    // A proposal made at the last reset is as old as that store; a value the person typed stays.
    const QDateTime now = clock::now();
    const auto propose = [&](Field f, const char* setting, const QString& text) {
        QLineEdit* e = fields_[static_cast<size_t>(f)];
        if (!e || !isFieldEnabled(f) || e->isModified() || settings::integer(setting) != 1) return;
        e->setText(text);
    };
    propose(Field::txtAbDat, "PATAUF_ABDATUM_VORSCHLAGEN", now.date().toString(QStringLiteral("dd.MM.yyyy")));
    propose(Field::txtAbZeit, "PATAUF_ABZEIT_VORSCHLAGEN", now.time().toString(QStringLiteral("HH:mm")));
}

bool frmPateinneux1::fieldEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease) return false;
    const auto it = fieldOf_.constFind(watched);
    if (it == fieldOf_.constEnd()) return false;
    const Field f = *it;
    if (type == QEvent::MouseButtonRelease) {
        if (f == Field::TKlasse && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) TKlasse_click();
        return false;
    }
    const QString text = static_cast<QKeyEvent*>(event)->text();
    // Keys without a character (arrows, function keys) are the field's own.
    if (text.size() != 1) return false;
    int key = text.at(0).unicode();
    switch (f) {
    case Field::TKlasse: TKlasse_KeyPress(key); break;
    case Field::txtAbDat: mod_tools::only_number_point(key); break;
    case Field::txtAbZeit: mod_tools::Only_Number_doublepoint(key); break;
    case Field::txtHb: mod_tools::Only_Number_komma(key); break;
    case Field::txtThrombo: mod_tools::only_number(key); break;
    default: return false;
    }
    return key == 0;
}

void frmPateinneux1::TGebdat_lostfocus()
{
    Proc p("[frmPateinneux1] Private Sub TGebdat_lostfocus()");
    bool stop = false;
    p(1, [&] { stop = !isPanelVisible(Panel::PicNeuaufnahme); });
    if (stop) return;
    short errlog = 0;
    QString errtxt;
    p(2, [&] {
        QString date = fieldText(Field::TGebdat);
        Module8::gebdat_check(date, fieldText(Field::vorname), errlog, errtxt);
        setFieldText(Field::TGebdat, date);
    });
    if (p.left()) return;
    if (errlog != 0) {
        p(3, [&] {
            platform::MsgBox(errtxt, platform::vbExclamation);
            focusField(Field::TGebdat);
        });
        return;
    }
    p(4, [&] { Module8::kind_check(fieldText(Field::TGebdat)); });
    if (p.left() || gPatIsChild != -1) return;
    p(5, [&] {
        setBoxState(Box::CdirCoombs, 1);
        if (settings::integer("MCOOMBS_BEI_KIND") == 1) setBoxState(Box::CMonoCoombs, 1);
        setBoxEnabled(Box::C_AK_scr, true);
        setBoxState(Box::C_AK_scr, settings::integer("KIND_MIT_AKS") == 1 ? 1 : 0);
    });
}

void frmPateinneux1::TKlasse_click()
{
    Proc p("[frmPateinneux1] Private Sub TKlasse_click()");
    p(1, [&] {
        static const QString cycle[][2] = {{"", "-"},  {" ", "-"},  {"-", "S"},  {"S", "A"}, {"A", QStringLiteral("Ö")},
                                           {QStringLiteral("Ö"), "B"}, {"B", "P"}, {"P", "G"}, {"G", " "}};
        const QString now = fieldText(Field::TKlasse);
        for (const auto& step : cycle) {
            if (now != step[0]) continue;
            setFieldText(Field::TKlasse, step[1]);
            return;
        }
    });
}

void frmPateinneux1::TKlasse_KeyPress(int& keyAscii)
{
    Proc p("[frmPateinneux1] Private Sub TKlasse_KeyPress(KeyAscii As Integer)", {{"KeyAscii", keyAscii}});
    if (keyAscii < 31 || keyAscii > 127) return;
    p(1, [&] { TKlasse_click(); });
    // The field is full after the step: the typed character is never entered.
    keyAscii = 0;
}

void frmPateinneux1::vorname_LostFocus()
{
    Proc p("[frmPateinneux1] Private Sub vorname_LostFocus()");
    p(1, [&] {
        QString t = vb::trim(fieldText(Field::vorname)).toUpper();
        if (boxState(Box::Chk_Notfall) != 1) Module8::namencheck(t);
        setFieldText(Field::vorname, t);
    });
}

}  // namespace hemora
