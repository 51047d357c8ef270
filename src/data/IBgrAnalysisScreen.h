// What the blood-group display needs of the blood-group analysis screen. The screen implements it
// and registers itself while it is open; the display writes nothing while no screen is registered.
#pragma once
#include <QString>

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
};

// The open analysis screen, or nullptr.
IBgrAnalysisScreen* bgrAnalysisScreen();
void setBgrAnalysisScreen(IBgrAnalysisScreen* screen);

}  // namespace hemora
