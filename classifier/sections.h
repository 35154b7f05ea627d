// The main program's sections, in the order Velsift() runs them.
#pragma once

namespace vs {

int Velsift();  // the whole run; returns the exit status

void Start_Log_and_Banner();   // log header and the three-page banner
void Read_Parameter_File();    // parameter-file question and its words
void Read_Input_Files();       // .GPS, .GP2 and misfit files
void Match_and_Eigen();        // matching, shrinking, eigen-analysis, d, d_on_EV, EV_scaled
void Read_Ellipsar_Log();      // perturbation table
void Group_Eigenvectors();     // pairing, groups, residual splitting
void Fit_Amplitudes();         // least squares and statistics reports
void Ellipse_Table();          // ellipse table, log closed, end of the section
void Graphics_Section();       // one map per class

}  // namespace vs
