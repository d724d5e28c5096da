// Commands whose dialogs are not in the program yet: the File Transfer dialog (10044). It
// shows disabled and does nothing.
#pragma once

namespace quenby {

bool IsCommandAvailable(int id);

} // namespace quenby
