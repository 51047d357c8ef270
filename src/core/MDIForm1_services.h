// The main window's commands that open no working screen: the about box, the shipping of the
// transfusion messages, the maker's separate programs, the customer web application and the
// release of the instrument-server and watchdog markers.
#pragma once
#include <QString>
#include <QStringList>

namespace hemora::services {

void UEBER_Click();
void Trafu_Click();
void mnuHemoraVidierung_Click();
void MnuEigenblut_Click();
void mnuSAPCL_Click();
void mnuLDGALSM_Click();
void NETKURS_Click();
void mnuASTMServerFreischalten_Click();
void mnuWaechterprogrammfreischalten_Click();

// A separate program's start: the program file and its arguments, apart (no shell).
struct ProgramCall {
    QString program;
    QStringList arguments;
};
// The validation and autologous-blood programs below WIN7APP_PATH, with the user code.
ProgramCall validationProgram();
ProgramCall autologousProgram();
// The SAP clearing program and the delivery-note module named by their settings, with the user code.
ProgramCall sapClearingProgram();
ProgramCall deliveryNoteProgram();

}  // namespace hemora::services
