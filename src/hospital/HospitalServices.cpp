#include "data/LookupServices.h"
#include "hospital/Module7_hospital.h"

namespace Module7 {

void installHospitalServices()
{
    hemora::LookupServices& s = hemora::lookupServices();
    s.set_grid = &set_grid;
    s.get_kh_landxrb = &get_kh_landxrb;
    s.Patientenstamm_Aendern4BGR = &Patientenstamm_Aendern4BGR;
}

}  // namespace Module7
