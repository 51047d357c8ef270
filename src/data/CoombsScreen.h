// The Coombs screen as the menu commands and the analyser takeover reach it: the test mode (the
// hidden LTabelle), the analyser sample the open request was taken over from, the takeover's
// writes into the reaction boxes, and the public procedures of the screen. No widget types, so
// the lower folders can drive it.
#pragma once
#include "core/Db.h"

#include <QString>

namespace hemora {

class CoombsScreen {
public:
    virtual ~CoombsScreen() = default;

    // LTabelle: "DCoombs", "MCoombs", "Coombs", "IGG-Subklassen", "Dweak-Suche", "Dweak",
    // "Dweak-Bestimmung" or an extra test's name; read by the next refill of the work list.
    virtual void setTestMode(const QString& lTabelle) = 0;
    virtual QString testMode() const = 0;

    // sASTMPNR, sASTMAUFNAHME, sASTMKISNR, sASTMWANNEIN, sASTMHEMORATEST; all empty while the open
    // request was not taken over from a sample.
    struct AstmSample {
        QString pnr, aufnahme, kisnr, wannein, hemoratest;
    };
    virtual AstmSample astmSample() const = 0;
    virtual void setAstmSample(const AstmSample& sample) = 0;
    virtual void ClearASTMVAR() = 0;

    // The takeover's writes; no derivation runs on them until a box is clicked.
    virtual void setDetailReaction(int index, const QString& reading) = 0;   // T_Erg(0..1)
    virtual void setMonoReaction(int index, const QString& reading) = 0;     // T_ID(0..5)
    virtual void setICTSGPReaction(int cell, const QString& reading) = 0;   // vlxICTSGP cells 0..3
    virtual void showIdTab() = 0;                                            // SSIndexTab1 tab "ID"

    virtual void reset_vlxICTSGP() = 0;
    // A new master version for a complete Rh formula the master does not carry yet.
    virtual void aenderung_patstamm(const QString& Pnr, const QString& Rh_erg, db::Database& db1) = 0;

    // The open screen, or nullptr.
    static CoombsScreen* current();
    static void setCurrent(CoombsScreen* screen);
};

}  // namespace hemora
