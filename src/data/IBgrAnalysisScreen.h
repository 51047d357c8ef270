// The blood-group analysis screen as the code outside it sees it: the blood-group display, the
// readings, the Rh-formula display, the analyser result takeover and the Ortho import work on the
// open screen through this one interface, never on its widgets. The screen implements it and
// registers itself while it is open; without an open screen the label and the sets read empty and
// nothing is written. The members after astmSample answer as a closed screen unless overridden.
#pragma once
#include <QString>
#include <QStringList>

namespace hemora {

class IBgrAnalysisScreen {
public:
    virtual ~IBgrAnalysisScreen() = default;
    // The caption of the result label (L_erg), in the entry form of the analysis.
    virtual QString resultText() const = 0;
    // Hides the result label and shows the display label (L_BGR_DISP) with this caption.
    virtual void showDisplayForm(const QString& caption) = 0;

    // The analyser sample being taken over, one set per result kind (sASTMPNR, sASTMAUFNAHME,
    // sASTMHEMORATEST, sASTMKISNR, sASTMWANNEIN and the same names ending RHFO, ABD, AB0, SGP);
    // every field empty while no sample of that kind is taken over.
    enum class AstmSet { Bgr, Rhfo, Abd, Ab0, Sgp };
    struct AstmSample {
        QString pnr, aufnahme, hemoratest, kisnr, wannein;
    };
    virtual AstmSample astmSample(AstmSet set) const = 0;
    virtual void setAstmSample(AstmSet /*set*/, const AstmSample& /*sample*/) {}
    virtual void ClearASTMVAR() {}
    virtual void ClearASTMVARRHFO() {}
    virtual void ClearASTMABD() {}
    virtual void ClearASTMAB0() {}
    virtual void ClearASTMSGP() {}
    // The AutoVue run whose results the entry shows (its file, the patient identifier of the run,
    // the file's time): all empty while none. A run is never marked in a file; the takeover keeps it.
    // The AutoVue run the entry shows: its file's path, the patient identifier, the file's time
    // (shown only) and the digest of the patient's records as read.
    struct AutoVueRun {
        QString file, identifier, stamp, digest;
    };
    virtual AutoVueRun autoVueRun() const { return {}; }

    // Moves to the next marked patient, or back to the list after the last one.
    virtual void naechste_eintragung() {}

    // ---- the entry, written as the result takeover writes it (no click handler runs)
    virtual void setAboGroup(const QString& /*group*/) {}       // vlxBlutgruppePlus1
    virtual void setRhSign(const QString& /*sign*/) {}          // vlxRhplus1
    virtual void setRhC(const QString& /*pair*/) {}             // vlxRhC1
    virtual void setRhD(const QString& /*part*/) {}             // vlxRhD_1_m1
    virtual void setRhE(const QString& /*pair*/) {}             // vlxRhE1
    virtual void setKell(const QString& /*text*/) {}            // vlxPosNegNT1
    virtual void setScreening(const QString& /*text*/) {}       // vlxPosNegNT2
    virtual QString screening() const { return {}; }
    // Detail rows on the two pages (element 0 "ID", 1 "RÖ"); cells from 0.
    enum class DetailRow { Abo, Sgp, Rh };                    // vlxKT_BGErg, vlxKT_SGPErg, vlxKT_RhErg
    virtual void setDetailReading(DetailRow /*row*/, int /*element*/, int /*cell*/, const QString& /*reading*/) {}
    virtual QString detailReading(DetailRow /*row*/, int /*element*/, int /*cell*/) const { return {}; }
    virtual void setSgpResult(int /*element*/, const QString& /*result*/) {}  // result field of vlxKT_SGPErg
    virtual void setScreeningReading(int /*cell*/, const QString& /*reading*/) {}  // vlxKT_Erg, cell = line x 5 + medium
    virtual QString screeningReading(int /*cell*/) const { return {}; }
    virtual void setRhFormulaReading(int /*cell*/, const QString& /*reading*/) {}  // vlxBgrDetail1
    virtual QString rhFormulaReading(int /*cell*/) const { return {}; }
    virtual void setDetailPage(int /*page*/) {}                 // SSTab1; a change runs the page change
    virtual int detailPage() const { return 0; }
    virtual void setResultText(const QString& /*text*/) {}      // L_erg
    virtual void setAntibodyFrameVisible(bool /*on*/) {}        // FrAK
    virtual bool antibodyFrameVisible() const { return false; }

    // The hidden buttons; each press runs its operation to the end before it returns.
    enum class HiddenButton { Click, SetASTMLERG, ASTMBGRClick, CheckRhFo };  // pbClick, pbSetASTMLERG, pbASTMBGRClick, pbCheckRhFo
    virtual void press(HiddenButton /*button*/) {}

    // The Rh-formula display: the stored blood group on the Rh-formula entry.
    virtual void showAnaRhFormel(const QString& /*sbgr*/) {}

    // The Ortho import: the work list shows the imported patients (their numbers bound into the
    // screen's fixed list statement) until the mode is left.
    virtual void enterOrthoFileMode(const QStringList& /*patientNumbers*/) {}
    virtual void leaveOrthoFileMode() {}
};

// The open analysis screen, or nullptr.
IBgrAnalysisScreen* bgrAnalysisScreen();
void setBgrAnalysisScreen(IBgrAnalysisScreen* screen);

}  // namespace hemora
