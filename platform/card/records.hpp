// The card's records in their wire layout (little-endian, byte-packed).
#pragma once

#include "card_state.hpp"

namespace card_model {

Bytes encode(const DeviceId& id);
Bytes encode(const MainLogRecord& record);
Bytes encode(const IntegrityLogRecord& record);
Bytes encode(const UserRecord& record);
Bytes encode(const ListLocation& location);
// cur_userinfo_rec: the current user's slot in the user database and the session's own fields.
Bytes encode_current_user(const CurrentUser& current, const UserRecord& user);

// integrity_control_params as the host sends it; the size is checked by the caller.
ListLocation decode_list_location(const Bytes& bytes);

} // namespace card_model
