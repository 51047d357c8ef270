// The site's result presets switched on at random: what a workstation stores must be what its
// person entered, never a preset nobody read.
#pragma once
#include "core/Db.h"

#include <QRandomGenerator>
#include <QString>

namespace hemora {
class IAdmissionScreen;
}

namespace hemora::reliability {

// What an acute issue's person entered: a Kell ("", "positiv", "negativ") and a screening ("" or
// "negativ", only when the site shows it), besides the group "A +".
struct AcuteEntry {
    QString kell, screening;
    bool screeningShown = false;
    // Kept in the first name, so a check after a kill knows what was entered:
    // "AKUT-K<P|N|0>-S<N|0|X>" (X: the screening not shown).
    QString firstName() const
    {
        return QStringLiteral("AKUT-K") + code(kell) + QStringLiteral("-S") + (screeningShown ? code(screening) : QStringLiteral("X"));
    }
    static AcuteEntry fromFirstName(const QString& name)
    {
        AcuteEntry e;
        e.kell = value(name.at(6));
        e.screeningShown = name.at(9) != QLatin1Char('X');
        e.screening = value(name.at(9));
        return e;
    }

private:
    static QString code(const QString& v) { return v.isEmpty() ? QStringLiteral("0") : v.left(1).toUpper(); }
    static QString value(QChar c)
    {
        if (c == QLatin1Char('P')) return QStringLiteral("positiv");
        if (c == QLatin1Char('N')) return QStringLiteral("negativ");
        return {};
    }
};

// Acute issue mode on, the acute presets (Kell and screening, "positiv", "negativ" or none) and
// the screening's display set at random; the entry to make drawn. Call before the screen is reset
// for the new patient.
AcuteEntry acutePresetsAtRandom(QRandomGenerator& rng);

// The acute issue's entry made on the screen reset for a new patient.
void enterAcute(IAdmissionScreen& s, const AcuteEntry& e);

// After the store: the stored Kell, screening and first reading of `pnr` are what was entered;
// ends the workstation otherwise. Acute issue mode and the presets are switched off again.
void expectAcuteAsEntered(db::Database& db, const QString& pnr, const AcuteEntry& e);
void acuteOff();

// A direct Coombs reading: the person's clicks on each of the two boxes (0 none, 1 "++++" … 5 "-",
// 6 clicked through to blank), kept in the patient's first name "DCT-<clicks><clicks>".
struct CoombsEntry {
    int clicks[2] = {0, 0};
    QString firstName() const { return QStringLiteral("DCT-%1%2").arg(clicks[0]).arg(clicks[1]); }
    static CoombsEntry fromFirstName(const QString& name)
    {
        CoombsEntry e;
        for (int b = 0; b < 2; ++b) e.clicks[b] = name.mid(4 + b, 1).toInt();
        return e;
    }
    // The box's reading after its clicks ("" none).
    QString box(int b) const
    {
        static const char* const cycle[] = {"", "++++", "+++", "++", "+", "-", ""};
        return QString::fromLatin1(cycle[clicks[b]]);
    }
    // The result the readings give: "positiv" when a box reacts, "negativ" when every read box is
    // "-", none when no box was read.
    QString result() const
    {
        const QString a = box(0), b = box(1);
        if (a.startsWith(QLatin1Char('+')) || b.startsWith(QLatin1Char('+'))) return QStringLiteral("positiv");
        return a.isEmpty() && b.isEmpty() ? QString() : QStringLiteral("negativ");
    }
};

// Patient `pnr`'s direct Coombs request read on the Coombs screen with the box and result presets
// set at random and the clicks drawn; after the commit the stored result, its raw readings and its
// bookings are those of the clicks. Ends the workstation otherwise.
void coombsUnderPresets(db::Database& db, const QString& pnr, QRandomGenerator& rng);

// A first blood-group reading of `pnr` on the blood-group screen with its detail cells shown and
// the control-cell presets (BGRABD_ALL, RHFORM_DETAILERGEBNISSE, DEFAULT_CTRL) set at random: the
// person reads a few of the ABO cells (0 to 3, drawn; kept in the first name "BGR-<cells>") for
// group A and picks "A +"; every cell clicked is filed, and no cell that showed a preset. Ends the
// workstation otherwise.
void controlCellsUnderPresets(db::Database& db, const QString& pnr, QRandomGenerator& rng);

}  // namespace hemora::reliability
