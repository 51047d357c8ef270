#include "data/LookupServices.h"
#include "data/Module5.h"
#include "hospital/Module7_hospital.h"
#include "hospital/exports/PcsWrite.h"

namespace Module7 {

void installHospitalServices()
{
    hemora::LookupServices& s = hemora::lookupServices();
    s.set_grid = &set_grid;
    s.get_kh_landxrb = &get_kh_landxrb;
    s.Patientenstamm_Aendern4BGR = &Patientenstamm_Aendern4BGR;
    s.Patientenstamm_Leeren4BGR = &Patientenstamm_Leeren4BGR;
    s.get_from_pcs = &get_from_pcs;
    s.get_from_pcs_merant = &get_from_pcs_merant;
    s.get_from_SAP = &get_from_SAP;
    s.get_from_HL7 = &get_from_HL7;
    s.get_from_duko_land_xrb = &get_from_duko_land_xrb;
    s.get_from_systema = &get_from_systema;
    s.write_konserven_to_pcs = &Write_spec_for_hemora::write_konserven_to_pcs;
    Module5::services().get_intpd = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        QString intpd;
        get_intpd(Pnr, AUFNAHME, intpd, db1);
        return intpd;
    };
}

}  // namespace Module7
