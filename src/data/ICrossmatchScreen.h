// The crossmatch screen (frmKrtst) as the code outside it sees it: the analyser result takeover and
// the commit read and write the entry through this one interface, never through its widgets. The
// screen registers itself while it is open; current() is nullptr otherwise. Each member names the
// control or variable it stands for. Setters raise no click handling of the control they set.
#pragma once
#include "data/UnitGate.h"

#include <QColor>
#include <QString>

namespace hemora {

class ICrossmatchScreen {
public:
    virtual ~ICrossmatchScreen() = default;

    // The analyser sample whose result is in the entry (sASTMPNR ... sASTMBART).
    struct AstmSample {
        QString pnr, aufnahme, kisnr, wannein, hemoratest, knr, bart;
    };
    virtual AstmSample astmSample() const = 0;
    virtual void setAstmSample(const AstmSample& sample) = 0;
    virtual void ClearASTMVAR() = 0;
    // The analyser's own answer (refuses, unclear, confirms) for this request, kept beside the
    // cells it came with; a new run replaces it, each request starts without one.
    virtual unitgate::AnalyserVerdict analyserVerdict() const = 0;
    virtual void setAnalyserVerdict(unitgate::AnalyserVerdict verdict) = 0;

    // The verdict button CommandButton1: caption, back colour, font size, Visible and Enabled.
    virtual QString verdict() const = 0;
    virtual void setVerdictButton(const QString& caption, const QColor& back, int fontSize) = 0;
    virtual void setVerdictButtonShown(bool visible, bool enabled) = 0;
    virtual bool verdictButtonVisible() const = 0;
    virtual void setWeiterFontSize(int size) = 0;  // Command1

    // Check5 "Nachträgliche Kreuztestung".
    virtual bool followUpChecked() const = 0;
    virtual void setFollowUpVisible(bool visible) = 0;

    // Text1, the finding text; TIntAnm, the internal remark.
    virtual QString findingText() const = 0;
    virtual void setFindingText(const QString& text) = 0;
    virtual QString internalRemark() const = 0;

    // The reaction cells of vlxKT_Detail1 (crossmatch) and vlxKT_Detail2 (auto-control) by test
    // line (from 0) and column 0 "ID" or 1 "ROE"; the test and column captions.
    enum class Detail { Crossmatch, AutoControl };
    virtual QString detailCell(Detail control, int testLine, int column) const = 0;
    virtual void setDetailCell(Detail control, int testLine, int column, const QString& reading) = 0;
    virtual QString testCaption(Detail control, int testLine) const = 0;
    virtual QString columnCaption(Detail control, int column) const = 0;

    // The labels of the unit and patient panel by their names (Label9, Label23, Label7, Label8,
    // Label28, Labldat, Label4, Label1, Label2, Label3, LGeschl, Label26, LStation, LKonto, LAK);
    // "" for any other name.
    virtual QString label(const QString& name) const = 0;
    virtual void setLabel28(const QString& text) = 0;

    // Check1 to Check3 (0-based) and the finding lines LBeftext(0) to (5).
    virtual bool findingBlockChecked(int block) const = 0;
    virtual QString findingLine(int line) const = 0;

    // Results of the Kell (vlxPosNegNT1) and antibody-screening (vlxPosNegNT2) entries.
    virtual QString kellResult() const = 0;
    virtual QString screeningResult() const = 0;

    virtual QString sPatRhFormel() const = 0;
    virtual int bKellEntry() const = 0;
    virtual int bJaVisible() const = 0;
    virtual void setBJaVisible(int value) = 0;
    // The number of marked rows of SSDBGrid1.
    virtual int markedRowCount() const = 0;

    // The open screen, or nullptr.
    static ICrossmatchScreen* current();
    static void setCurrent(ICrossmatchScreen* screen);
};

}  // namespace hemora
