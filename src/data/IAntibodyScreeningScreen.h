// The antibody-screening screen as the analyser result takeover sees it: the taken-over sample's
// five texts, the result field and the reaction cells of the open request. The screen implements it
// and registers itself while it is open; without an open screen current() is nullptr.
#pragma once
#include <QString>

namespace hemora {

class IAntibodyScreeningScreen {
public:
    virtual ~IAntibodyScreeningScreen() = default;

    // The analyser sample the shown request was taken over from (sASTMPNR, sASTMAUFNAHME,
    // sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST); all empty while none is.
    struct AstmSample {
        QString pnr, aufnahme, kisnr, wannein, hemoratest;
    };
    virtual AstmSample astmSample() const = 0;
    virtual void setAstmSample(const AstmSample& sample) = 0;
    virtual void ClearASTMVAR() = 0;

    // Text_AK_Screening; the result also becomes sAKSErgebnis, as a click on the field would leave it.
    virtual QString screeningResult() const = 0;
    virtual void setScreeningResult(const QString& text) = 0;

    // vlxKT_DetErg: cell = column + 5 x row, both from 0. Setting a cell runs no click handling.
    virtual QString reactionCell(int cell) const = 0;
    virtual void setReactionCell(int cell, const QString& reading) = 0;

    // The open screen, or nullptr.
    static IAntibodyScreeningScreen* current();
    static void setCurrent(IAntibodyScreeningScreen* screen);
};

}  // namespace hemora
