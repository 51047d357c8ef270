// The admission screen as the summaries see it: every field a value in a map.
#pragma once
#include "data/IAdmissionScreen.h"

#include <QMap>
#include <QStringList>
#include <utility>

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
        static const char* names[] = {"Lkisname", "LKISVorname", "LKISGEBDAT", "Lkismac20", "Lkislic", "LKisGeschl", "Lkissvnr"};
        return field.value(QString::fromLatin1(names[int(f)]));
    }
    QString matchingPatientCell(const QString& c) const override { return matching.value(c); }
    QString patientListCell(const QString& c) const override { return list.value(c); }
    void setRemarksNote(const QString& t) override { field["LabelInfo"] = t; }
    void setInternalRemarksNote(const QString& t) override { field["LIntAnm"] = t; }
    const ReactionRowReader& serumCheckCard() const override { return card; }

    // The rest of the screen: each value under its kind and enumerator number.
    db::Database* db = nullptr;
    QString bgrAkut, kreuzblutBis = QStringLiteral("0");
    bool differs = false;
    short kisNeu = 0, namePruefen = -1;
    using Key = std::pair<int, int>;  // kind, enumerator
    enum Kind { BoxK, ButtonK, FieldK, CaptionK, PanelK, TabK, ListK, GridK, EmergencyK, KindK, HintK };
    QMap<Key, QString> text;
    QMap<Key, int> state;
    QMap<Key, bool> enabled, visible;
    QMap<int, QStringList> entries;
    QMap<int, QList<QStringList>> rows;
    QMap<int, int> selected;
    QMap<int, bool> tabStops;
    int tab = 0;
    QString layout;
    bool blinking = true;
    QStringList calls;  // operations run, in order ("search", "startFurtherAdmission STD", ...)
    CommitOutcome commitOutcome = CommitOutcome::Stored;

    template <class E> static Key key(Kind k, E e) { return {k, int(e)}; }

    db::Database& database() override { return *db; }
    QString& sBgrAkut() override { return bgrAkut; }
    QString& sKreuzblutBis() override { return kreuzblutBis; }
    bool bPatUnterschiedlich() const override { return differs; }
    void setBPatUnterschiedlich(bool d) override { differs = d; }
    short iKisErweitertNeu() const override { return kisNeu; }
    void setIKisErweitertNeu(short v) override { kisNeu = v; }
    short bNamePruefen() const override { return namePruefen; }
    void setBNamePruefen(short v) override { namePruefen = v; }

    int boxState(Box b) const override { return state.value(key(BoxK, b)); }
    void setBoxState(Box b, int s) override
    {
        if (b == Box::ChBgrBest) bgrClicks << QString::number(s);
        state[key(BoxK, b)] = s;
    }
    bool isBoxEnabled(Box b) const override { return enabled.value(key(BoxK, b), true); }
    void setBoxEnabled(Box b, bool e) override { enabled[key(BoxK, b)] = e; }
    bool isBoxVisible(Box b) const override { return visible.value(key(BoxK, b), true); }
    void setBoxVisible(Box b, bool v) override { visible[key(BoxK, b)] = v; }
    QString boxCaption(Box b) const override { return text.value(key(BoxK, b)); }
    void setBoxCaption(Box b, const QString& t) override { text[key(BoxK, b)] = t; }

    bool isButtonEnabled(Button b) const override { return enabled.value(key(ButtonK, b), true); }
    void setButtonEnabled(Button b, bool e) override { enabled[key(ButtonK, b)] = e; }
    bool isButtonVisible(Button b) const override { return visible.value(key(ButtonK, b), true); }
    void setButtonVisible(Button b, bool v) override { visible[key(ButtonK, b)] = v; }

    QString fieldText(Field f) const override { return text.value(key(FieldK, f)); }
    void setFieldText(Field f, const QString& t) override { text[key(FieldK, f)] = t; }
    bool isFieldEnabled(Field f) const override { return enabled.value(key(FieldK, f), true); }
    void setFieldEnabled(Field f, bool e) override { enabled[key(FieldK, f)] = e; }
    bool isFieldVisible(Field f) const override { return visible.value(key(FieldK, f), true); }
    void setFieldVisible(Field f, bool v) override { visible[key(FieldK, f)] = v; }
    int fieldMaxLength(Field) const override { return 32767; }
    void focusField(Field) override {}
    void enterField(Field f) override { calls << QStringLiteral("enter %1").arg(int(f)); }
    void leaveField(Field f) override { calls << QStringLiteral("leave %1").arg(int(f)); }

    QString caption(Caption c) const override { return text.value(key(CaptionK, c)); }
    void setCaption(Caption c, const QString& t) override { text[key(CaptionK, c)] = t; }
    bool isCaptionVisible(Caption c) const override { return visible.value(key(CaptionK, c), true); }
    void setCaptionVisible(Caption c, bool v) override { visible[key(CaptionK, c)] = v; }

    bool isPanelVisible(Panel p) const override { return visible.value(key(PanelK, p), true); }
    void setPanelVisible(Panel p, bool v) override { visible[key(PanelK, p)] = v; }

    bool isTabEnabled(int t) const override { return enabled.value({TabK, t}, true); }
    void setTabEnabled(int t, bool e) override { enabled[{TabK, t}] = e; }
    int currentTab() const override { return tab; }
    void setCurrentTab(int t) override { tab = t; }

    QStringList listEntries(List l) const override { return entries.value(int(l)); }
    int listIndex(List l) const override { return selected.value(100 + int(l), -1); }
    QString listText(List l) const override { return entries.value(int(l)).value(listIndex(l)); }
    void setListIndex(List l, int i) override
    {
        selected[100 + int(l)] = i;
        calls << QStringLiteral("list %1 %2").arg(int(l)).arg(i);
    }
    bool chooseListEntry(List l, const QString& t) override
    {
        const int i = entries.value(int(l)).indexOf(t);
        if (i < 0) return false;
        setListIndex(l, i);
        return true;
    }

    QString gridCaption(Grid g) const override { return text.value(key(GridK, g)); }
    void setGridCaption(Grid g, const QString& t) override { text[key(GridK, g)] = t; }
    bool isGridVisible(Grid g) const override { return visible.value(key(GridK, g), true); }
    void setGridVisible(Grid g, bool v) override { visible[key(GridK, g)] = v; }
    int gridRowCount(Grid g) const override { return int(rows.value(int(g)).size()); }
    AdmissionGridRow gridRow(Grid g, int r) const override
    {
        AdmissionGridRow row;
        row.cells = rows.value(int(g)).value(r);
        for (int i = 0; i < row.cells.size(); ++i) row.names << QString::number(i);
        return row;
    }
    void clearGrid(Grid g) override { rows[int(g)].clear(); selected.remove(int(g)); }
    void addGridRow(Grid g, const QStringList& cells) override { rows[int(g)] << cells; }
    int selectedGridRow(Grid g) const override { return selected.value(int(g), -1); }
    int currentGridRow(Grid g) const override { return selected.value(int(g), -1); }
    void selectGridRow(Grid g, int r) override { selected[int(g)] = r; }

    QString emergencyValue(Emergency e) const override { return text.value(key(EmergencyK, e)); }
    void setEmergencyValue(Emergency e, const QString& v) override { text[key(EmergencyK, e)] = v; }
    void clearEmergency(Emergency e) override { text[key(EmergencyK, e)].clear(); }
    void setEmergencyHint(Emergency e, const QString& preset) override
    {
        const bool result = preset == QLatin1String("positiv") || preset == QLatin1String("negativ");
        text[key(HintK, e)] = result ? preset : QString();
        text[key(EmergencyK, e)] = result ? QString() : preset;
    }
    QString emergencyHint(Emergency e) const { return text.value(key(HintK, e)); }
    QString emergencyKind(Emergency e) const override { return text.value(key(KindK, e)); }
    void setEmergencyKind(Emergency e, const QString& k) override { text[key(KindK, e)] = k; }
    bool isEmergencyVisible(Emergency e) const override { return visible.value(key(EmergencyK, e), true); }
    void setEmergencyVisible(Emergency e, bool v) override { visible[key(EmergencyK, e)] = v; }
    bool setSerumCheckLayout(const QString& l) override { layout = l; return true; }
    QString serumCheckLayout() const override { return layout; }
    void setSerumCheckTitle(const QString& t) override { card.title = t; }
    void setSerumCheckReadings(const QString& r) override { card.summary = r; }

    bool isBlinking() const override { return blinking; }
    void setBlinking(bool on) override { blinking = on; }

    void search() override { calls << QStringLiteral("search"); }
    void startNewAdmission(const QString& w) override { calls << QStringLiteral("startNewAdmission ") + w; }
    void startFurtherAdmission(const QString& w) override { calls << QStringLiteral("startFurtherAdmission ") + w; }
    bool isPanelEnabled(Panel p) const override { return enabled.value(key(PanelK, p), true); }
    void setPanelEnabled(Panel p, bool e) override { enabled[key(PanelK, p)] = e; }
    bool isCaptionEnabled(Caption c) const override { return enabled.value(key(CaptionK, c), true); }
    void setCaptionEnabled(Caption c, bool e) override { enabled[key(CaptionK, c)] = e; }
    bool isFieldTabStop(Field f) const override { return tabStops.value(int(f), true); }
    void setFieldTabStop(Field f, bool on) override { tabStops[int(f)] = on; }
    void focusList(List) override {}
    bool isTitleVisible(Title t) const override { return flag.value(QStringLiteral("title%1.visible").arg(int(t))); }
    void setTitleVisible(Title t, bool v) override { flag[QStringLiteral("title%1.visible").arg(int(t))] = v; }
    bool isTitleEnabled(Title t) const override { return flag.value(QStringLiteral("title%1.enabled").arg(int(t)), true); }
    void setTitleEnabled(Title t, bool e) override { flag[QStringLiteral("title%1.enabled").arg(int(t))] = e; }
    void raiseTitle(Title) override {}
    unsigned captionColor(Caption c) const override { return colors.value(int(c)); }
    void setCaptionColor(Caption c, unsigned rgb) override { colors[int(c)] = rgb; }
    QString hospitalName() const override { return field.value(QStringLiteral("Combo1")); }
    QMap<int, unsigned> colors;
    CommitOutcome commit() override { calls << QStringLiteral("commit"); return commitOutcome; }
    void cancel() override { calls << QStringLiteral("cancel"); }
    void resetHospitalPanel() override { calls << QStringLiteral("resetHospitalPanel"); }
};

}  // namespace hemora::test
