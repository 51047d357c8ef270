// The admission screen as the summaries see it: every field a value in a map.
#pragma once
#include "data/IAdmissionScreen.h"

#include <QMap>
#include <QStringList>

namespace hemora::test {

// A reaction card: rows by index, each with caption, reaction and open flag.
struct CardDouble : ReactionRowReader {
    QString name = QStringLiteral("vlxKT_SGPErg");
    QString title = QStringLiteral("Serum-GP");
    QStringList labels, values;
    QList<bool> open;
    QString summary;
    QString controlName() const override { return name; }
    int cellCount() const override { return int(values.size()); }
    QString cellValue(int i) const override { return values.value(i); }
    QString cellLabel(int i) const override { return labels.value(i); }
    bool isCellOpen(int i) const override { return open.value(i, true); }
    QString groupText() const override { return title; }
    QString resultText() const override { return summary; }
};

struct AdmissionScreenDouble : IAdmissionScreen {
    CardDouble card;               // vlxKT_SGPErg(1)
    QMap<QString, QString> field;  // by the screen's control names
    QMap<QString, bool> flag;      // visibility, enabled and ticked states
    QMap<QString, QString> matching, list;
    QStringList bgrClicks;         // values written to ChBgrBest, in order

    void setAntibodyText(const QString& t) override { field["LAK"] = field["AK_TXT"] = t; }
    void setAntibodyHistoryNote(const QString& t) override { field["Label24"] = t; }
    void setScreeningText(const QString& t) override { field["L_AKST"] = t; }
    void setCoombsText(const QString& t) override { field["l_DCT"] = t; }
    void setIncidentText(const QString& t) override { field["L_Transfusionszwischenfall"] = t; }
    QString unitsText() const override { return field.value("lblEigenblut"); }
    void setUnitsText(const QString& t) override { field["lblEigenblut"] = t; }
    void setIssuedUnitsText(const QString& t) override { field["LblKonserveAusgegeben"] = t; }

    void enableFirstName() override { flag["vorname.enabled"] = true; }
    void setBloodGroupRequestEnabled(bool e) override { flag["ChBgrBest.enabled"] = e; }
    void setBloodGroupRequested(bool t) override
    {
        flag["ChBgrBest"] = t;
        bgrClicks << (t ? "1" : "0");
    }
    void setScreeningRequestEnabled(bool e) override { flag["C_AK_scr.enabled"] = e; }
    void setScreeningRequested(bool t) override { flag["C_AK_scr"] = t; }
    void showUnitRequest() override { flag["FrameKonservenanforderung.visible"] = true; }

    static QString knownName(Known f)
    {
        static const char* names[] = {"LName2", "LVorname2", "LGebDat2", "LBgr2", "LPnr2", "LKisNr2", "LKSvNr", "LGeschl2"};
        return QString::fromLatin1(names[int(f)]);
    }
    QString knownPatient(Known f) const override { return field.value(knownName(f)); }
    void setKnownPatient(Known f, const QString& t) override { field[knownName(f)] = t; }
    void setHospitalMac(const QString& t) override { field["tkisnr3"] = t; }
    bool isBloodGroupShown() const override { return flag.value("LBgr2.visible", true); }
    void setBloodGroupShown(bool s) override { flag["LBgr2.visible"] = s; }
    QString bloodGroupDisplay() const override { return field.value("L_BGR_Korr"); }
    void setBloodGroupDisplay(const QString& t) override { field["L_BGR_Korr"] = t; }
    void setBloodGroupDisplayShown(bool s) override { flag["L_BGR_Korr.visible"] = s; }
    QString hospitalPatient(Hospital f) const override
    {
        static const char* names[] = {"Lkisname", "LKISVorname", "LKISGEBDAT", "Lkismac20", "Lkislic", "LKisGeschl"};
        return field.value(QString::fromLatin1(names[int(f)]));
    }
    QString matchingPatientCell(const QString& c) const override { return matching.value(c); }
    QString patientListCell(const QString& c) const override { return list.value(c); }
    void setRemarksNote(const QString& t) override { field["LabelInfo"] = t; }
    void setInternalRemarksNote(const QString& t) override { field["LIntAnm"] = t; }
    const ReactionRowReader& serumCheckCard() const override { return card; }
};

}  // namespace hemora::test
