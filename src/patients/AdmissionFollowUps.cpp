// The named operations of the admission store and commit whose work comes with later parts of the
// program: the requests written with an admission, its labels, prints and analyser orders, and
// the follow-ups after the store (SAP order rows, ward mail, instrument orders, analysis requests
// and work list, autologous and unit-request follow-ups). Until then an admission writes no
// blood-group determination, unit request or queue row.
#include "patients/Module6_store.h"

namespace Module6 {




}  // namespace Module6
