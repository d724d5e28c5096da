// Commands whose dialogs are not in the program yet: the File Report (10011), the Stakeout
// Report (10010) and the File Transfer dialog (10044). They show disabled and do nothing.
#pragma once

namespace quenby {

bool IsCommandAvailable(int id);

} // namespace quenby
